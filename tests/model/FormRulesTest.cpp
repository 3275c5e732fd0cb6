// Copy counts, e-mail addresses and the required entries of the customer form.
#include "model/FormRules.h"

#include <gtest/gtest.h>

#include "model/OrderForm.h"

namespace {

constexpr const char* kRange = "Please enter an integer between 0 and 999.";
constexpr const char* kNotNumber = "Please enter a positive integer.";

struct SCountCase {
  const char* name;
  const char* text;
  bool ok;
  int value;
  const char* message;
};

class CountTest : public ::testing::TestWithParam<SCountCase> {};

TEST_P(CountTest, ParsesOrRefusesWithTheFieldMessage) {
  const SCountCase& c = GetParam();
  int value = -7;
  std::string message = "stale";
  EXPECT_EQ(ParseCount(c.text, value, message), c.ok);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(value, c.ok ? c.value : -7);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    ::testing::Values(SCountCase{"Zero", "0", true, 0, ""}, SCountCase{"Top", "999", true, 999, ""},
                      SCountCase{"BlanksAround", "  12 ", true, 12, ""},
                      SCountCase{"LeadingZeros", "0007", true, 7, ""},
                      SCountCase{"OneOverTop", "1000", false, 0, kRange},
                      SCountCase{"FarPastIntRange", "99999999999999999999", false, 0, kRange},
                      SCountCase{"Empty", "", false, 0, kNotNumber}, SCountCase{"OnlyBlanks", "   ", false, 0, kNotNumber},
                      SCountCase{"Negative", "-1", false, 0, kNotNumber},
                      SCountCase{"PlusSign", "+3", false, 0, kNotNumber},
                      SCountCase{"TrailingLetter", "12a", false, 0, kNotNumber},
                      SCountCase{"InnerBlank", "1 2", false, 0, kNotNumber},
                      SCountCase{"Decimal", "2.5", false, 0, kNotNumber}),
    [](const auto& info) { return info.param.name; });

struct SEmailCase {
  const char* name;
  const char* email;
  bool valid;
};

class EmailTest : public ::testing::TestWithParam<SEmailCase> {};

TEST_P(EmailTest, NeedsFiveCharactersADotAndAnAt) {
  EXPECT_EQ(IsEmailValid(GetParam().email), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Emails, EmailTest,
                         ::testing::Values(SEmailCase{"FiveWithDotAndAt", "a@b.c", true},
                                           SEmailCase{"FourCharacters", "a@.c", false},
                                           SEmailCase{"NoAt", "ab.cde", false}, SEmailCase{"NoDot", "ab@cde", false},
                                           SEmailCase{"Ordinary", "ann@example.org", true},
                                           SEmailCase{"Empty", "", false}),
                         [](const auto& info) { return info.param.name; });

// A form with every required entry filled.
COrderForm FullForm() {
  COrderForm f;
  f.email = "ann@example.org";
  f.namefirst = "Ann";
  f.namelast = "Bell";
  f.phone = "555";
  f.address = "1 Main St";
  f.city = "Burlington";
  f.zip = "05401";
  f.namefirst_s = "Cy";
  f.namelast_s = "Dee";
  f.phone_s = "556";
  f.address_s = "2 Elm St";
  f.city_s = "Essex";
  f.zip_s = "05452";
  return f;
}

struct SRequiredCase {
  const char* name;
  void (*change)(COrderForm&);
  const char* message;
  int control;
};

class RequiredTest : public ::testing::TestWithParam<SRequiredCase> {};

TEST_P(RequiredTest, FirstMissingEntryWins) {
  COrderForm form = FullForm();
  GetParam().change(form);
  const CFormRefusal refusal = CheckRequiredEntries(form);
  EXPECT_EQ(refusal.message, GetParam().message);
  EXPECT_EQ(refusal.control, GetParam().control);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RequiredTest,
    ::testing::Values(
        SRequiredCase{"AllFilled", [](COrderForm&) {}, "", 0},
        SRequiredCase{"BadEmailBeforeName", [](COrderForm& f) { f.email = "a@b"; f.namefirst.clear(); },
                      "You must enter a valid email", 1027},
        SRequiredCase{"BillLastName", [](COrderForm& f) { f.namelast.clear(); }, "You must enter a billing name", 1096},
        SRequiredCase{"BillPhoneBeforeAddress", [](COrderForm& f) { f.phone.clear(); f.address.clear(); },
                      "You must enter a billing phone number", 1105},
        SRequiredCase{"BillAddress", [](COrderForm& f) { f.address.clear(); }, "You must enter an billing address", 1101},
        SRequiredCase{"BillZip", [](COrderForm& f) { f.zip.clear(); }, "You must enter a billing zip", 1097},
        SRequiredCase{"BlankCountsAsFilled", [](COrderForm& f) { f.city = " "; }, "", 0},
        SRequiredCase{"ShipFirstName", [](COrderForm& f) { f.namefirst_s.clear(); }, "You must enter a shipping name", 1094},
        SRequiredCase{"ShipCity", [](COrderForm& f) { f.city_s.clear(); }, "You must enter a shipping city", 1098},
        SRequiredCase{"ShipZip", [](COrderForm& f) { f.zip_s.clear(); }, "You must enter a shipping zip", 1100},
        SRequiredCase{"PickupSkipsShipTo",
                      [](COrderForm& f) { f.pickup = 1; f.namefirst_s.clear(); f.zip_s.clear(); }, "", 0},
        SRequiredCase{"BillingAddressSkipsShipTo", [](COrderForm& f) { f.m_usebill = 1; f.address_s.clear(); }, "", 0},
        SRequiredCase{"PickupStillNeedsBillTo", [](COrderForm& f) { f.pickup = 1; f.city.clear(); },
                      "You must enter a billing city", 1095}),
    [](const auto& info) { return info.param.name; });

}  // namespace
