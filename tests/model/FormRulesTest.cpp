// Copy counts, e-mail addresses and the required entries of the customer form.
#include <gtest/gtest.h>

#include "model/FormRules.h"
#include "model/OrderForm.h"

namespace {

// Message ParseCount gives for text that is all digits but falls outside 0 to 999, including digit
// runs too long for an int, as in OneOverTop and FarPastIntRange.
constexpr const char* kRange = "Please enter an integer between 0 and 999.";
// Message for any text that is not a bare digit run after outer blanks are trimmed: empty, blanks
// only, a sign, a letter, an inner blank or a decimal point.
constexpr const char* kNotNumber = "Please enter a positive integer.";

// One row of the count table: Value is compared only when Ok is true, and Message is the exact
// text expected, empty on success.
struct CCountCase {
  const char* Name;
  const char* Text;
  bool Ok;
  int Value;
  const char* Message;
};

class CountTest : public ::testing::TestWithParam<CCountCase> {};

TEST_P(CountTest, ParsesOrRefusesWithTheFieldMessage) {
  const CCountCase& c = GetParam();
  // The outputs are seeded with -7 and "stale" so the checks show that ParseCount empties the
  // message on success and leaves the value untouched on refusal.
  int value = -7;
  std::string message = "stale";
  EXPECT_EQ(ParseCount(c.Text, value, message), c.Ok);
  EXPECT_EQ(message, c.Message);
  // On refusal the value must still be the seed -7, so the table's Value column is ignored for
  // those rows.
  EXPECT_EQ(value, c.Ok ? c.Value : -7);
}

// Each Name becomes the gtest parameter name, so names must be unique and hold only letters and
// digits; for example "  12 " parses to 12 because outer blanks are allowed, while "1 2" is
// refused with kNotNumber.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    ::testing::Values(CCountCase{"Zero", "0", true, 0, ""}, CCountCase{"Top", "999", true, 999, ""},
                      CCountCase{"BlanksAround", "  12 ", true, 12, ""},
                      CCountCase{"LeadingZeros", "0007", true, 7, ""},
                      CCountCase{"OneOverTop", "1000", false, 0, kRange},
                      CCountCase{"FarPastIntRange", "99999999999999999999", false, 0, kRange},
                      CCountCase{"Empty", "", false, 0, kNotNumber},
                      CCountCase{"OnlyBlanks", "   ", false, 0, kNotNumber},
                      CCountCase{"Negative", "-1", false, 0, kNotNumber},
                      CCountCase{"PlusSign", "+3", false, 0, kNotNumber},
                      CCountCase{"TrailingLetter", "12a", false, 0, kNotNumber},
                      CCountCase{"InnerBlank", "1 2", false, 0, kNotNumber},
                      CCountCase{"Decimal", "2.5", false, 0, kNotNumber}),
    [](const auto& info) { return info.param.Name; });

struct CEmailCase {
  const char* Name;
  const char* Email;
  bool Valid;
};

class EmailTest : public ::testing::TestWithParam<CEmailCase> {};

TEST_P(EmailTest, NeedsFiveCharactersADotAndAnAt) {
  EXPECT_EQ(IsEmailValid(GetParam().Email), GetParam().Valid);
}

INSTANTIATE_TEST_SUITE_P(Emails, EmailTest,
                         ::testing::Values(CEmailCase{"FiveWithDotAndAt", "a@b.c", true},
                                           CEmailCase{"FourCharacters", "a@.c", false},
                                           CEmailCase{"NoAt", "ab.cde", false},
                                           CEmailCase{"NoDot", "ab@cde", false},
                                           CEmailCase{"Ordinary", "ann@example.org", true},
                                           CEmailCase{"Empty", "", false}),
                         [](const auto& info) { return info.param.Name; });

// A form with every required entry filled.
COrderForm FullForm() {
  // Every entry that CheckRequiredEntries looks at is filled, for bill-to and ship-to alike, so
  // each case changes only what it tests; the AllFilled row shows that short values such as phone
  // "555" pass.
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

// Change edits the full form; Message and Control are the expected refusal, with "" and 0 meaning
// the form passes.
struct CRequiredCase {
  const char* Name;
  void (*Change)(COrderForm&);
  const char* Message;
  int Control;
};

class RequiredTest : public ::testing::TestWithParam<CRequiredCase> {};

TEST_P(RequiredTest, FirstMissingEntryWins) {
  COrderForm form = FullForm();
  GetParam().Change(form);
  // CheckRequiredEntries reports only the first failing entry in its own order, so cases that
  // spoil two entries pin down that order.
  const CFormRefusal refusal = CheckRequiredEntries(form);
  EXPECT_EQ(refusal.Message, GetParam().Message);
  EXPECT_EQ(refusal.Control, GetParam().Control);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RequiredTest,
    ::testing::Values(CRequiredCase{"AllFilled", [](COrderForm&) {}, "", 0},
                      CRequiredCase{"BadEmailBeforeName",
                                    [](COrderForm& f) {
                                      // "a@b" is under five characters and has no dot, so the
                                      // e-mail check fails; because the first name is cleared too,
                                      // the e-mail message shows e-mail is checked before the
                                      // billing name.
                                      f.email = "a@b";
                                      f.namefirst.clear();
                                    },
                                    "You must enter a valid email", 1027},
                      CRequiredCase{"BillLastName", [](COrderForm& f) { f.namelast.clear(); },
                                    "You must enter a billing name", 1096},
                      CRequiredCase{"BillPhoneBeforeAddress",
                                    [](COrderForm& f) {
                                      // Both are cleared and the phone message is expected, so the
                                      // phone is checked ahead of the address.
                                      f.phone.clear();
                                      f.address.clear();
                                    },
                                    "You must enter a billing phone number", 1105},
                      CRequiredCase{"BillAddress", [](COrderForm& f) { f.address.clear(); },
                                    "You must enter an billing address", 1101},
                      CRequiredCase{"BillZip", [](COrderForm& f) { f.zip.clear(); },
                                    "You must enter a billing zip", 1097},
                      CRequiredCase{"BlankCountsAsFilled", [](COrderForm& f) { f.city = " "; }, "", 0},
                      CRequiredCase{"ShipFirstName", [](COrderForm& f) { f.namefirst_s.clear(); },
                                    "You must enter a shipping name", 1094},
                      CRequiredCase{"ShipCity", [](COrderForm& f) { f.city_s.clear(); },
                                    "You must enter a shipping city", 1098},
                      CRequiredCase{"ShipZip", [](COrderForm& f) { f.zip_s.clear(); },
                                    "You must enter a shipping zip", 1100},
                      CRequiredCase{"PickupSkipsShipTo",
                                    [](COrderForm& f) {
                                      // With pickup set, cleared ship-to entries no longer refuse
                                      // the form.
                                      f.pickup = 1;
                                      f.namefirst_s.clear();
                                      f.zip_s.clear();
                                    },
                                    "", 0},
                      CRequiredCase{"BillingAddressSkipsShipTo",
                                    [](COrderForm& f) {
                                      // m_usebill set also skips every ship-to check, so an empty
                                      // shipping address passes.
                                      f.m_usebill = 1;
                                      f.address_s.clear();
                                    },
                                    "", 0},
                      CRequiredCase{"PickupStillNeedsBillTo",
                                    [](COrderForm& f) {
                                      // Pickup skips only ship-to checks: a cleared billing city
                                      // is still refused.
                                      f.pickup = 1;
                                      f.city.clear();
                                    },
                                    "You must enter a billing city", 1095}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
