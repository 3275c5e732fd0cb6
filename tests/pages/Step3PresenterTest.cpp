// The customer form driven without a window: a recording view, a scripted user interface, a clock
// fixed on 15 June 2025 and a profile store in the test's own folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "pages/Step3Presenter.h"
#include "platform/ProfileStore.h"
#include "tests/pages/RecordingSheet.h"
#include "tests/pages/Step3RecordingView.h"
#include "tests/pages/WizardTestBed.h"

namespace {

using P = CStep3Presenter;

// The clock and the coupon service: "FREE3" gives three free copies, every other code none.
class CFixedServices : public CPricingServices {
 public:
  // Every code the page asked about, in order; the coupon test expects it upper-cased.
  std::vector<std::string> Asked;
  // Succeeds for every code but gives free copies only for FREE3; ServiceDoesNotKnowIt shows that
  // a code with none is refused, and the passing lower-case "free3" shows the page upper-cases
  // before asking.
  bool GetCouponInfo(const std::string& code, CCouponInfo& info) override {
    Asked.push_back(code);
    info.FreeCopies = code == "FREE3" ? 3 : 0;
    return true;
  }
  CTaxRuleSet GetTaxRules() override { return {}; }
  // Every call returns the same local noon, so expiry lists and checks depend on this fixed day
  // and not on when the tests run.
  std::time_t Now() override { return LocalTime(2025, 6, 15); }
  long UtcOffsetSeconds() override { return 0; }

  // tm_isdst -1 lets mktime decide daylight saving, and noon keeps the result on the same calendar
  // day if that adjustment shifts the hour.
  static std::time_t LocalTime(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
};

// Bits 0 to 4 set; accepted brands are bits 1 << brand, as kVisaOnly shows, and the payment flags
// are or-ed into the same mask.
constexpr int kAllBrands = 0x1f;
// The stored expiry year index of 2025 (year = index + 2007).
constexpr int kYear2025 = 18;

// Each test gets a fresh page bound to the test bed's context, the sheet and the view, built in
// that order because members are initialised as declared.
class Step3 : public ::testing::Test, protected CWizardTestBed {
 protected:
  CFixedServices m_services;
  CRecordingSheet m_sheet;
  CStep3RecordingView m_view;
  P m_page{Context, m_sheet, m_view};

  void SetUp() override {
    // The page reaches the clock and coupons through this pointer; CouponCheck sets it to null to
    // run without a service.
    Context.Pricing = &m_services;
    Catalog.CardsAccepted = kAllBrands;
    // Two locations and two ship methods, so saved indexes clamp to 0 or 1 and ship method 1 is
    // stored by the name "Air".
    Catalog.PickupLocations = {"Main Street", "Harbour"};
    AddShipMethod("Ground");
    AddShipMethod("Air");
  }

  // The catalog owns its ship methods through unique_ptr.
  void AddShipMethod(const std::string& name) {
    auto method = std::make_unique<CShipMethod>();
    method->Name = name;
    Catalog.ShipMethods.push_back(std::move(method));
  }
  // Saved entries from an earlier run, to be offered for reuse.
  void SaveEarlierEntries(const COrderForm& form) {
    // The reuse marker is what lets Open offer these entries; without it the first run starts
    // empty, as FirstRunShowsEmptyFieldsThenTheSavedOnes shows.
    form.Write(Store);
    TakeFormReuseMarker(Store);
  }
  // Re-activations later call OnActivate alone.
  void Open() {
    m_page.OnInitialise();
    m_page.OnActivate();
  }
  // What the customer does: each reports the one control that changed.
  void Type(int control, const std::string& text) {
    // The view holds the new value before the page is told, as a real control would.
    m_view.Texts[control] = text;
    m_page.TextChanged(control, text);
  }
  void Choose(int control, int index) {
    m_view.Selected[control] = index;
    m_page.ChoiceChanged(control, index);
  }
  void Click(int control, bool checked) {
    m_view.Checked[control] = checked;
    m_page.CheckChanged(control, checked);
  }
  // Fills every billing entry Next requires, leaving company, second line, country and state as
  // they are.
  void FillBillTo() {
    Type(P::kEmail, "jo@example.com");
    Type(P::kBillFirstName, "Jo");
    Type(P::kBillLastName, "Bloggs");
    Type(P::kBillAddress, "1 High St");
    Type(P::kBillCity, "Springfield");
    Type(P::kBillZip, "12345");
    Type(P::kBillPhone, "555 0100");
  }
  // Fills every required ship-to entry, for cases that check the ship side.
  void FillShipTo() {
    Type(P::kShipFirstName, "Ann");
    Type(P::kShipLastName, "Other");
    Type(P::kShipAddress, "2 Low Rd");
    Type(P::kShipCity, "Shelbyville");
    Type(P::kShipZip, "54321");
    Type(P::kShipPhone, "555 0199");
  }
  // A Visa that passes, expiring in December 2026.
  void FillCard() {
    // Brand position 0 of the full list, month index 11 and year position 1, the year after the
    // clock's; the number passes the checksum.
    Choose(P::kCardType, 0);
    Type(P::kCardNumber, "4111111111111111");
    Choose(P::kExpiryMonth, 11);
    Choose(P::kExpiryYear, 1);
  }
};

// ---- required entries ----

struct RequiredCase {
  const char* Name;
  std::vector<std::pair<int, std::string>> Typed;  // over a complete form
  bool Pickup;
  bool UseBilling;
  const char* Message;  // nullptr: Next goes on
  // Control id the view should report focused after a refusal; ignored when Message is null.
  int Focus;
};
void PrintTo(const RequiredCase& c, std::ostream* os) { *os << c.Name; }

class RequiredEntries : public Step3, public ::testing::WithParamInterface<RequiredCase> {};

// Payment is switched off so only the address rules decide; a complete form is typed first and the
// case's entries then overwrite it, so each case isolates the entries it names.
TEST_P(RequiredEntries, FirstMissingEntryIsRefusedWithItsFocus) {
  const RequiredCase& c = GetParam();
  Catalog.CardsAccepted = kPaymentNoCard;
  Open();
  FillBillTo();
  FillShipTo();
  for (const auto& [control, text] : c.Typed) Type(control, text);
  if (c.Pickup) Click(P::kPickup, true);
  if (c.UseBilling) Click(P::kUseBilling, true);

  // Only the first failing rule is reported: exactly one Ok warning box, with its control focused.
  const CPageMove move = m_page.OnNext();

  if (c.Message == nullptr) {
    EXPECT_EQ(move, CPageMove::Forward());
    EXPECT_TRUE(Ui.Messages.empty());
    return;
  }
  EXPECT_EQ(move, CPageMove::StayHere());
  ASSERT_EQ(Ui.Texts(), std::vector<std::string>{c.Message});
  EXPECT_EQ(Ui.Messages[0].Icon, EMsgIcon::Warning);
  EXPECT_EQ(Ui.Messages[0].Buttons, EMsgButtons::Ok);
  EXPECT_EQ(m_view.Focused, c.Focus);
}

// Blanks every required ship-to entry, for the cases where pickup or use-billing must make them
// unnecessary.
const std::vector<std::pair<int, std::string>> kNoShipTo = {{P::kShipFirstName, ""}, {P::kShipLastName, ""},
                                                            {P::kShipAddress, ""},   {P::kShipCity, ""},
                                                            {P::kShipZip, ""},       {P::kShipPhone, ""}};

INSTANTIATE_TEST_SUITE_P(
    Step3, RequiredEntries,
    ::testing::Values(
        RequiredCase{"CompleteFormGoesOn", {}, false, false, nullptr, 0},
        RequiredCase{"EmailOfFiveWithAtAndDot", {{P::kEmail, "a@b.c"}}, false, false, nullptr, 0},
        RequiredCase{
            "EmailOfFour", {{P::kEmail, "a@b."}}, false, false, "You must enter a valid email", 1027},
        RequiredCase{
            "EmailWithoutAt", {{P::kEmail, "ab.cde"}}, false, false, "You must enter a valid email", 1027},
        RequiredCase{"EmailBeforeEverythingElse",
                     {{P::kEmail, ""}, {P::kBillFirstName, ""}, {P::kShipZip, ""}},
                     false,
                     false,
                     "You must enter a valid email",
                     1027},
        RequiredCase{
            "BillFirstName", {{P::kBillFirstName, ""}}, false, false, "You must enter a billing name", 1093},
        RequiredCase{
            "BillLastName", {{P::kBillLastName, ""}}, false, false, "You must enter a billing name", 1096},
        RequiredCase{"PhoneBeforeAddress",
                     {{P::kBillPhone, ""}, {P::kBillAddress, ""}},
                     false,
                     false,
                     "You must enter a billing phone number",
                     1105},
        RequiredCase{
            "BillAddress", {{P::kBillAddress, ""}}, false, false, "You must enter an billing address", 1101},
        RequiredCase{"BillCity", {{P::kBillCity, ""}}, false, false, "You must enter a billing city", 1095},
        RequiredCase{"BillZip", {{P::kBillZip, ""}}, false, false, "You must enter a billing zip", 1097},
        RequiredCase{"ABlankCountsAsFilled", {{P::kBillFirstName, " "}}, false, false, nullptr, 0},
        RequiredCase{"CompanyAndSecondLineNotRequired",
                     {{P::kBillCompany, ""}, {P::kBillAddress2, ""}, {P::kShipCompany, ""}},
                     false,
                     false,
                     nullptr,
                     0},
        RequiredCase{
            "ShipFirstName", {{P::kShipFirstName, ""}}, false, false, "You must enter a shipping name", 1094},
        RequiredCase{
            "ShipLastName", {{P::kShipLastName, ""}}, false, false, "You must enter a shipping name", 1099},
        RequiredCase{
            "ShipPhone", {{P::kShipPhone, ""}}, false, false, "You must enter a shipping phone number", 1106},
        RequiredCase{
            "ShipAddress", {{P::kShipAddress, ""}}, false, false, "You must enter a shipping address", 1104},
        RequiredCase{"ShipCity", {{P::kShipCity, ""}}, false, false, "You must enter a shipping city", 1098},
        RequiredCase{"ShipZip", {{P::kShipZip, ""}}, false, false, "You must enter a shipping zip", 1100},
        RequiredCase{"PickupSkipsShipTo", kNoShipTo, true, false, nullptr, 0},
        RequiredCase{"UseBillingSkipsShipTo", kNoShipTo, false, true, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- delivery: pickup, shipping and the ship-to fields ----

TEST_F(Step3, PickupShowsItsLocationAndHidesShippingAndShipTo) {
  // Before any click: pickup offered with its location hidden, shipping and ship-to shown.
  Open();
  EXPECT_TRUE(m_view.IsShown(P::kPickup));
  EXPECT_FALSE(m_view.IsShown(P::kPickupLocation));
  EXPECT_TRUE(m_view.IsShown(P::kShipMethod));
  EXPECT_TRUE(m_view.IsShown(P::kUseBilling));
  EXPECT_TRUE(m_view.IsShown(P::kShipZip));

  // Pickup hides shipping, the use-billing box and all ten ship-to controls.
  Click(P::kPickup, true);
  EXPECT_TRUE(m_view.IsShown(P::kPickupLocation));
  EXPECT_FALSE(m_view.IsShown(P::kShipMethod));
  EXPECT_FALSE(m_view.IsShown(P::kUseBilling));
  for (int control : {P::kShipFirstName, P::kShipLastName, P::kShipCompany, P::kShipAddress, P::kShipAddress2,
                      P::kShipCountry, P::kShipCity, P::kShipState, P::kShipZip, P::kShipPhone}) {
    EXPECT_FALSE(m_view.IsShown(control)) << control;
  }

  // Off pickup, use-billing hides only the ship-to fields, keeping the ship method and the box
  // itself.
  Click(P::kPickup, false);
  Click(P::kUseBilling, true);
  EXPECT_TRUE(m_view.IsShown(P::kShipMethod));
  EXPECT_TRUE(m_view.IsShown(P::kUseBilling));
  EXPECT_FALSE(m_view.IsShown(P::kShipFirstName));
  Click(P::kUseBilling, false);
  EXPECT_TRUE(m_view.IsShown(P::kShipFirstName));
}

struct DeliveryCase {
  const char* Name;
  std::vector<std::string> Locations;
  int Methods;
  bool SavedPickup;  // the saved entries' pickup flag
  bool Pickup;       // the flag the page shows
  // Whether the pickup box is offered, which needs at least one location.
  bool CheckShown;
};
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.Name; }

class DeliveryChoices : public Step3, public ::testing::WithParamInterface<DeliveryCase> {};

// Saved pickup is kept only while both lists are non-empty: no locations forces shipping, no
// methods forces pickup, and with neither the page picks up with the box hidden.
TEST_P(DeliveryChoices, ListsDecideBetweenPickupAndShipping) {
  const DeliveryCase& c = GetParam();
  Catalog.PickupLocations = c.Locations;
  Catalog.ShipMethods.clear();
  for (int i = 0; i < c.Methods; ++i) AddShipMethod("method" + std::to_string(i));
  COrderForm saved;
  saved.pickup = c.SavedPickup ? 1 : 0;
  SaveEarlierEntries(saved);
  Open();
  // The decided flag is in the page's own fields, not just on the view.
  EXPECT_EQ(m_page.Fields().pickup, c.Pickup ? 1 : 0);
  EXPECT_EQ(m_view.Checked[P::kPickup], c.Pickup);
  EXPECT_EQ(m_view.IsShown(P::kPickup), c.CheckShown);
  EXPECT_EQ(m_view.IsShown(P::kPickupLocation), c.Pickup && !c.Locations.empty());
  EXPECT_EQ(m_view.IsShown(P::kShipMethod), !c.Pickup && c.Methods > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Step3, DeliveryChoices,
    ::testing::Values(DeliveryCase{"BothListsKeepTheSavedPickup", {"A"}, 1, true, true, true},
                      DeliveryCase{"BothListsKeepSavedShipping", {"A"}, 1, false, false, true},
                      DeliveryCase{"NoLocationsMeansShipping", {}, 1, true, false, false},
                      DeliveryCase{"NoMethodsMeansPickup", {"A"}, 0, false, true, true},
                      DeliveryCase{"NeitherListMeansPickup", {}, 0, false, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- saved entries ----

TEST_F(Step3, FirstRunShowsEmptyFieldsThenTheSavedOnes) {
  // Nothing here is offered on the first Open.
  COrderForm earlier;
  earlier.email = "old@example.com";
  earlier.namefirst = "Old";
  earlier.pickup = 1;
  earlier.Write(Store);  // from an earlier installation: the first-run marker is not set
  Open();
  EXPECT_EQ(m_view.Texts[P::kEmail], "");
  EXPECT_EQ(m_view.Texts[P::kBillFirstName], "");
  EXPECT_FALSE(m_view.Checked[P::kPickup]);

  // Back saves what is on the page; the next activation offers it.
  Type(P::kEmail, "new@example.com");
  EXPECT_EQ(m_page.OnBack(), CPageMove::Back());
  // The untyped first name comes back empty, not with the older saved one.
  m_page.OnActivate();
  EXPECT_EQ(m_view.Texts[P::kEmail], "new@example.com");
  EXPECT_EQ(m_view.Texts[P::kBillFirstName], "");
}

TEST_F(Step3, ReuseSwitchedOffStartsEmptyButKeepsCouponAndCardNumber) {
  // With reuse off, activation empties the entries except the promo code and the card number.
  Context.ReuseUserData = 0;
  COrderForm earlier;
  earlier.email = "old@example.com";
  SaveEarlierEntries(earlier);
  Open();
  Type(P::kPromo, "SPRING");
  Type(P::kCardNumber, "4111111111111111");
  Type(P::kBillCity, "Springfield");
  m_page.OnBack();
  m_page.OnActivate();
  EXPECT_EQ(m_view.Texts[P::kEmail], "");
  EXPECT_EQ(m_view.Texts[P::kBillCity], "");
  EXPECT_EQ(m_view.Texts[P::kPromo], "SPRING");
  EXPECT_EQ(m_view.Texts[P::kCardNumber], "4111111111111111");
}

// Only the e-mail key is stored; a missing pickup key starts on pickup with its location shown.
TEST_F(Step3, ReusedEntriesWithoutAPickupKeyStartOnPickup) {
  COrderForm earlier;
  earlier.email = "old@example.com";
  earlier.WriteKeys(Store, {"email"});
  TakeFormReuseMarker(Store);
  Open();
  EXPECT_EQ(m_view.Texts[P::kEmail], "old@example.com");
  EXPECT_TRUE(m_view.Checked[P::kPickup]);
  EXPECT_TRUE(m_view.IsShown(P::kPickupLocation));
}

struct ClampCase {
  const char* Name;
  int SavedLocation, SavedMethod;
  int Location, Method;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.Name; }

class SavedIndexes : public Step3, public ::testing::WithParamInterface<ClampCase> {};

// With two entries in each list, 7 and 2 become the last index 1, and -1 and -5 become 0.
TEST_P(SavedIndexes, AreClampedToTheLists) {
  const ClampCase& c = GetParam();
  COrderForm earlier;
  earlier.pickuploc = c.SavedLocation;
  earlier.shipmethod = c.SavedMethod;
  SaveEarlierEntries(earlier);
  Open();
  EXPECT_EQ(m_view.Selected[P::kPickupLocation], c.Location);
  EXPECT_EQ(m_view.Selected[P::kShipMethod], c.Method);
}

INSTANTIATE_TEST_SUITE_P(Step3, SavedIndexes,
                         ::testing::Values(ClampCase{"WithinTheLists", 1, 1, 1, 1},
                                           ClampCase{"PastTheEnd", 7, 2, 1, 1},
                                           ClampCase{"Negative", -1, -5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- countries and states ----

struct StateListCase {
  const char* Name;
  int Country;
  std::size_t Entries;
  std::vector<std::string> First;
};
void PrintTo(const StateListCase& c, std::ostream* os) { *os << c.Name; }

class StateLists : public ::testing::TestWithParam<StateListCase> {};

// The blank entry sorts first because a space is below every letter; countries 3 and 4 have one
// named entry, 5 and 6 a single blank, and an unknown country 9 falls back to the 53-entry list of
// country 0.
TEST_P(StateLists, AreSortedWithTheBlankFirst) {
  const StateListCase& c = GetParam();
  const std::vector<std::string> list = StateChoices(c.Country);
  ASSERT_EQ(list.size(), c.Entries);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + c.First.size()), c.First);
}

INSTANTIATE_TEST_SUITE_P(
    Step3, StateLists,
    ::testing::Values(
        StateListCase{"UnitedStates", 0, 53, {" ", "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC"}},
        StateListCase{"Canada", 1, 14, {" ", "AB", "BC", "MB"}},
        StateListCase{"Australia", 2, 9, {" ", "ACT", "NSW", "NT", "QLD"}},
        StateListCase{"NewZealand", 3, 1, {"NZ"}}, StateListCase{"Bermuda", 4, 1, {"Bermuda"}},
        StateListCase{"SouthAfrica", 5, 1, {" "}}, StateListCase{"Jamaica", 6, 1, {" "}},
        StateListCase{"UnknownCountryIsUnitedStates", 9, 53, {" ", "AK"}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CountryCase {
  const char* Name;
  int SavedCountry, SavedState;
  std::vector<int> Chosen;  // countries chosen in turn on the billing side
  int State;                // the selection shown afterwards
  const char* StoredState;  // `state` after Back
};
void PrintTo(const CountryCase& c, std::ostream* os) { *os << c.Name; }

class CountryAndState : public Step3, public ::testing::WithParamInterface<CountryCase> {};

// The earlier entries carry a stale state text so that Back must store the text of the shown
// selection instead.
TEST_P(CountryAndState, StateChoiceFollowsItsCountry) {
  const CountryCase& c = GetParam();
  COrderForm earlier;
  earlier.countrylist = c.SavedCountry;
  earlier.statelist = c.SavedState;
  earlier.state = "stale";
  SaveEarlierEntries(earlier);
  Open();
  for (int country : c.Chosen) Choose(P::kBillCountry, country);
  EXPECT_EQ(m_view.Selected[P::kBillState], c.State);
  // The choices follow the page's current country, rebuilt on every change.
  EXPECT_EQ(m_view.Choices[P::kBillState], StateChoices(m_page.Fields().countrylist));
  m_page.OnBack();
  EXPECT_EQ(Store.GetString(kOrderFormSection, "state", "missing"), c.StoredState);
  // The index is stored as shown, -1 meaning no selection; 99 is only the default for a missing
  // key.
  EXPECT_EQ(Store.GetInt(kOrderFormSection, "statelist", 99), c.State);
  EXPECT_EQ(Context.Form.state, c.StoredState);
}

// Index 13 fits the 14-entry list of country 1 and reads YT; index 20 exceeds the 9 entries of
// country 2 and becomes -1 with an empty state. Choosing another country clears the selection even
// if the first is chosen back afterwards, while choosing the same country keeps it. A blank entry
// is stored as a single space.
INSTANTIATE_TEST_SUITE_P(Step3, CountryAndState,
                         ::testing::Values(CountryCase{"SavedStateWithinItsList", 1, 13, {}, 13, "YT"},
                                           CountryCase{"SavedStateBeyondItsList", 2, 20, {}, -1, ""},
                                           CountryCase{"ChangeClearsTheState", 0, 5, {1}, -1, ""},
                                           CountryCase{"ChangeAndBackStaysCleared", 0, 5, {1, 0}, -1, ""},
                                           CountryCase{"SameCountryAgainKeepsTheState", 0, 5, {0}, 5, "CA"},
                                           CountryCase{"BlankEntryIsStoredAsShown", 0, 0, {}, 0, " "}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Choosing country 2, with 9 states, on the ship side clears only the ship state; the bill index 5
// still stores CA.
TEST_F(Step3, ShipCountryChangeClearsOnlyTheShipState) {
  COrderForm earlier;
  earlier.statelist = 5;
  earlier.statelist_s = 6;
  SaveEarlierEntries(earlier);
  Open();
  Choose(P::kShipCountry, 2);
  EXPECT_EQ(m_view.Selected[P::kShipState], -1);
  EXPECT_EQ(m_view.Choices[P::kShipState].size(), 9u);
  EXPECT_EQ(m_view.Selected[P::kBillState], 5);
  m_page.OnBack();
  EXPECT_EQ(Context.Form.state, "CA");
  EXPECT_EQ(Context.Form.state_s, "");
}

// ---- what Save writes ----

TEST_F(Step3, UseBillingSavesTheBillToAsShipTo) {
  // Use-billing makes Save copy each bill-to entry and the billing country and state index into
  // the ship-to keys, overwriting the ship state 3 chosen before; it also stores the names of ship
  // method 1 and the first pickup location and upper-cases the promo.
  Open();
  FillBillTo();
  Type(P::kBillCompany, "Acme");
  Choose(P::kBillCountry, 1);
  Choose(P::kBillState, 9);  // ON
  FillShipTo();              // typed, then superseded by the billing address
  Choose(P::kShipState, 3);
  Click(P::kUseBilling, true);
  Choose(P::kShipMethod, 1);
  Type(P::kPromo, "spring");
  m_page.OnBack();

  const COrderForm stored = COrderForm::Read(Store);
  EXPECT_EQ(stored.namefirst_s, "Jo");
  EXPECT_EQ(stored.namelast_s, "Bloggs");
  EXPECT_EQ(stored.company_s, "Acme");
  EXPECT_EQ(stored.address_s, "1 High St");
  EXPECT_EQ(stored.city_s, "Springfield");
  EXPECT_EQ(stored.zip_s, "12345");
  EXPECT_EQ(stored.phone_s, "555 0100");
  EXPECT_EQ(stored.countrylist_s, 1);
  EXPECT_EQ(stored.statelist_s, 9);
  EXPECT_EQ(stored.state, "ON");
  EXPECT_EQ(stored.state_s, "ON");
  EXPECT_EQ(stored.m_usebill, 1);
  EXPECT_EQ(stored.pickup, 0);
  EXPECT_EQ(stored.shipmethod, 1);
  EXPECT_EQ(stored.m_shipmethod_str, "Air");
  EXPECT_EQ(stored.m_pickup_str, "Main Street");
  EXPECT_EQ(stored.m_promo, "SPRING");
  // The page keeps the ship-to the customer typed, for when the box is cleared again.
  EXPECT_EQ(m_page.Fields().namefirst_s, "Ann");
  // The context's form is what the review and the placement read.
  EXPECT_EQ(Context.Form.namefirst_s, "Jo");
  EXPECT_EQ(Context.Form.state_s, "ON");
}

// Save writes only this page's entries: the instructions and CD count held in the context's form
// and the stored instructions key stay as they were.
TEST_F(Step3, SaveLeavesTheOtherPagesEntriesAlone) {
  Context.Form.SpecialInstructions = "glossy please";
  Context.Form.cdqty = 2;
  Store.WriteString(kOrderFormSection, "SpecialInstructions", "glossy please");
  Open();
  FillBillTo();
  m_page.OnBack();
  EXPECT_EQ(Context.Form.SpecialInstructions, "glossy please");
  EXPECT_EQ(Context.Form.cdqty, 2);
  EXPECT_EQ(Store.GetString(kOrderFormSection, "SpecialInstructions", ""), "glossy please");
}

// After a passing Next and a Back the store holds the e-mail but neither the card number nor the
// security code.
TEST_F(Step3, CardStaysOutOfTheStore) {
  Catalog.CardsAccepted = kAllBrands | kPaymentSecurityCodeRequired;
  Open();
  FillBillTo();
  Click(P::kUseBilling, true);
  FillCard();
  Type(P::kSecurityCode, "7319");
  ASSERT_EQ(m_page.OnNext(), CPageMove::Forward());
  m_page.OnBack();

  // Reads the raw file, so the number is found under any key it might be written with.
  const std::string file = ReadFileBytes(Store.Path());
  EXPECT_NE(file.find("jo@example.com"), std::string::npos);
  EXPECT_EQ(file.find("4111111111111111"), std::string::npos);
  EXPECT_EQ(file.find("7319"), std::string::npos);
  // The card is handed on in memory, for the review and the payment.
  EXPECT_EQ(Context.Form.Card.Number, "4111111111111111");
  EXPECT_EQ(Context.Form.Card.SecurityCode, "7319");
}

// ---- the card ----

TEST_F(Step3, ExpiryYearsStartThisYearAndKeepTheStoredMeaning) {
  // Ten years from the clock's year, and months 01 to 12 with short names.
  Open();
  const std::vector<std::string> years = m_view.Choices[P::kExpiryYear];
  ASSERT_EQ(years.size(), 10u);
  EXPECT_EQ(years.front(), "2025");
  EXPECT_EQ(years.back(), "2034");
  EXPECT_EQ(m_view.Choices[P::kExpiryMonth].front(), "01 (Jan)");
  EXPECT_EQ(m_view.Choices[P::kExpiryMonth].back(), "12 (Dec)");

  // Stored as an index from 2007: position 3, three years after the clock's, gives 2028 - 2007 =
  // 21.
  Choose(P::kExpiryYear, 3);  // 2028
  m_page.OnBack();
  EXPECT_EQ(Context.Form.Card.ExpiryYearIndex + 2007, 2028);

  // A year the card data holds is shown at its place in the list.
  Context.Form.Card.ExpiryYearIndex = 2030 - 2007;
  m_page.OnActivate();
  EXPECT_EQ(m_view.SelectedText(P::kExpiryYear), "2030");
}

// Only accepted brands are listed, in brand order, and the choice is stored as the brand constant
// rather than the position: position 1 here stores kCardDiscover.
TEST_F(Step3, CardTypeIsStoredAsItsBrand) {
  Catalog.CardsAccepted = (1 << kCardMastercard) | (1 << kCardDiscover);
  Open();
  EXPECT_EQ(m_view.Choices[P::kCardType], (std::vector<std::string>{"Mastercard", "Discover"}));
  // The card data's Visa is not accepted here: nothing is chosen.
  EXPECT_EQ(m_view.Selected[P::kCardType], -1);
  Choose(P::kCardType, 1);
  m_page.OnBack();
  EXPECT_EQ(Context.Form.Card.Type, kCardDiscover);
  m_page.OnActivate();
  EXPECT_EQ(m_view.SelectedText(P::kCardType), "Discover");
}

struct CardCase {
  const char* Name;
  int Options;
  // Position in the listed brands; -1 chooses none.
  int TypePosition;
  const char* Number;
  // 0-based, so 11 is the twelfth month.
  int MonthIndex;
  int YearPosition;  // 0 is 2025
  bool Passes;
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.Name; }

class CardCheck : public Step3, public ::testing::WithParamInterface<CardCase> {};

// Every card failure gives one message, focuses the card control and leaves the typed number in
// place.
TEST_P(CardCheck, NextChecksTheCardAsTyped) {
  const CardCase& c = GetParam();
  Catalog.CardsAccepted = c.Options;
  Open();
  FillBillTo();
  Click(P::kUseBilling, true);
  Choose(P::kCardType, c.TypePosition);
  Type(P::kCardNumber, c.Number);
  Choose(P::kExpiryMonth, c.MonthIndex);
  Choose(P::kExpiryYear, c.YearPosition);

  const CPageMove move = m_page.OnNext();

  if (c.Passes) {
    EXPECT_EQ(move, CPageMove::Forward());
    EXPECT_TRUE(Ui.Messages.empty());
    return;
  }
  EXPECT_EQ(move, CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"The Credit Card you entered is invalid or out of date"});
  EXPECT_EQ(m_view.Focused, 1107);
  EXPECT_EQ(m_view.Texts[P::kCardNumber], c.Number);
}

// One brand bit only, so that brand is the single entry at position 0.
constexpr int kVisaOnly = 1 << kCardVisa;

// Month index 5 of the clock's year still passes and index 4 fails, so a card holds until its
// expiry month ends. Spaces between groups are not stripped; the second brand takes a 51 start but
// not 56; the third brand needs 15 digits; and a wrong last digit fails the checksum.
INSTANTIATE_TEST_SUITE_P(
    Step3, CardCheck,
    ::testing::Values(CardCase{"VisaExpiringThisMonth", kAllBrands, 0, "4111111111111111", 5, 0, true},
                      CardCase{"VisaExpiredLastMonth", kAllBrands, 0, "4111111111111111", 4, 0, false},
                      CardCase{"VisaInALaterYear", kAllBrands, 0, "4111111111111111", 0, 1, true},
                      CardCase{"SpacesBetweenGroups", kAllBrands, 0, "4111 1111 1111 1111", 11, 1, false},
                      CardCase{"MastercardStartingWith56", kAllBrands, 1, "5611111111111113", 11, 1, false},
                      CardCase{"MastercardStartingWith51", kAllBrands, 1, "5105105105105100", 11, 1, true},
                      CardCase{"AmericanExpressOf16Digits", kAllBrands, 2, "3782822463100052", 11, 1, false},
                      CardCase{"AmericanExpressOf15Digits", kAllBrands, 2, "378282246310005", 11, 1, true},
                      CardCase{"ChecksumOff", kAllBrands, 0, "4111111111111112", 11, 1, false},
                      CardCase{"NoTypeChosen", kAllBrands, -1, "4111111111111111", 11, 1, false},
                      CardCase{"NoYearChosen", kAllBrands, 0, "4111111111111111", 11, -1, false},
                      // The only entry of a Visa-only store is Visa itself.
                      CardCase{"OnlyAcceptedBrandListed", kVisaOnly, 0, "4111111111111111", 11, 1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// With the code flag set, a complete card still stays until a code is typed; after the flag is
// dropped, re-activation hides the field but keeps the card number shown.
TEST_F(Step3, SecurityCodeAskedForOnlyWhenRequired) {
  Catalog.CardsAccepted = kAllBrands | kPaymentSecurityCodeRequired;
  Open();
  EXPECT_TRUE(m_view.IsShown(P::kSecurityCode));
  FillBillTo();
  Click(P::kUseBilling, true);
  FillCard();
  EXPECT_EQ(m_page.OnNext(), CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"You must enter a credit card security code"});
  EXPECT_EQ(m_view.Focused, 1112);
  Type(P::kSecurityCode, "123");
  EXPECT_EQ(m_page.OnNext(), CPageMove::Forward());

  Catalog.CardsAccepted = kAllBrands;
  m_page.OnActivate();
  EXPECT_FALSE(m_view.IsShown(P::kSecurityCode));
  EXPECT_TRUE(m_view.IsShown(P::kCardNumber));
}

struct PaymentCase {
  const char* Name;
  int Options;
  bool Pickup;
  bool CardShown;
};
void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.Name; }

class PaymentOptions : public Step3, public ::testing::WithParamInterface<PaymentCase> {};

// Card controls show unless payment is off entirely or pickup meets the no-card-for-pickup flag;
// with no card typed, Next goes on only when none is asked.
TEST_P(PaymentOptions, DecideWhetherACardIsAskedFor) {
  const PaymentCase& c = GetParam();
  Catalog.CardsAccepted = c.Options;
  Open();
  FillBillTo();
  Click(P::kUseBilling, true);
  Click(P::kPickup, c.Pickup);
  for (int control : {P::kCardType, P::kCardNumber, P::kExpiryMonth, P::kExpiryYear}) {
    EXPECT_EQ(m_view.IsShown(control), c.CardShown) << control;
  }
  if (!c.CardShown) {
    EXPECT_FALSE(m_view.IsShown(P::kSecurityCode));
  }
  // Without a card typed, Next goes on exactly when none is asked for.
  EXPECT_EQ(m_page.OnNext(), c.CardShown ? CPageMove::StayHere() : CPageMove::Forward());
}

// kPaymentNoCard hides the security code even when the code is required.
INSTANTIATE_TEST_SUITE_P(
    Step3, PaymentOptions,
    ::testing::Values(
        PaymentCase{"CardForShipping", kAllBrands, false, true},
        PaymentCase{"CardForPickup", kAllBrands, true, true},
        PaymentCase{"NoCardForPickupWhenShipped", kAllBrands | kPaymentNoCardForPickup, false, true},
        PaymentCase{"NoCardForPickupWhenPickedUp", kAllBrands | kPaymentNoCardForPickup, true, false},
        PaymentCase{"NoCardAtAll", kAllBrands | kPaymentNoCard, false, false},
        PaymentCase{"NoCardAtAllNotEvenTheSecurityCode",
                    kAllBrands | kPaymentNoCard | kPaymentSecurityCodeRequired, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The card in Context.Form.Card fills the controls on Open: month index 2 shows "03 (Mar)" and
// year index 19 shows 2026, since 19 + 2007 = 2026. Hiding the section through pickup and showing
// it again restores these choices and drops the month picked in between.
TEST_F(Step3, CardSectionComingBackShowsTheCardLastHandedOn) {
  Catalog.CardsAccepted = kAllBrands | kPaymentNoCardForPickup | kPaymentSecurityCodeRequired;
  // Brand, number, month index, year index, security code.
  Context.Form.Card = {kCardMastercard, "5105105105105100", 2, 19, "321"};
  Open();
  EXPECT_EQ(m_view.SelectedText(P::kCardType), "Mastercard");
  EXPECT_EQ(m_view.SelectedText(P::kExpiryMonth), "03 (Mar)");
  EXPECT_EQ(m_view.SelectedText(P::kExpiryYear), "2026");
  EXPECT_EQ(m_view.Texts[P::kSecurityCode], "321");

  Choose(P::kExpiryMonth, 6);
  Click(P::kPickup, true);
  EXPECT_FALSE(m_view.IsShown(P::kCardNumber));
  EXPECT_FALSE(m_view.IsShown(P::kSecurityCode));
  Click(P::kPickup, false);
  EXPECT_TRUE(m_view.IsShown(P::kSecurityCode));
  EXPECT_EQ(m_view.SelectedText(P::kExpiryMonth), "03 (Mar)");
  EXPECT_EQ(m_view.Texts[P::kSecurityCode], "321");
}

// Without the no-card-for-pickup flag the section stays shown on pickup, so the customer's month
// and brand choices survive the click.
TEST_F(Step3, PickupClickKeepsTheCardChoicesOfASectionStillShown) {
  Context.Form.Card = {kCardMastercard, "", 2, 19, ""};
  Open();
  Choose(P::kExpiryMonth, 6);
  Choose(P::kCardType, 3);
  Click(P::kPickup, true);
  EXPECT_EQ(m_view.SelectedText(P::kExpiryMonth), "07 (Jul)");
  EXPECT_EQ(m_view.SelectedText(P::kCardType), "Diners Club");
}

// ---- the coupon ----

TEST_F(Step3, RefusedCouponEmptiesItsFieldAndTheNextTryPasses) {
  // Payment is off, so only the coupon can stop Next; the page asks about the upper-cased code and
  // on refusal empties the field, focuses it and clears the coupon result left on the order.
  Catalog.CardsAccepted = kPaymentNoCard;
  Order.CouponItemsUsed = 4;
  Order.CouponCodeUsed = "FREE3";
  Open();
  FillBillTo();
  Click(P::kUseBilling, true);
  Type(P::kPromo, "nope");
  EXPECT_EQ(m_view.Texts[P::kPromo], "nope");

  EXPECT_EQ(m_page.OnNext(), CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(),
            std::vector<std::string>{"The Coupon/Promotion you entered is invalid or out of date"});
  EXPECT_EQ(m_services.Asked, std::vector<std::string>{"NOPE"});
  EXPECT_EQ(m_view.Focused, 1120);
  EXPECT_EQ(m_view.Texts[P::kPromo], "");
  // An earlier check's result is gone with it.
  EXPECT_EQ(Order.CouponItemsUsed, 0);
  EXPECT_EQ(Order.CouponCodeUsed, "");

  // The field now empty, the second Next goes on without a new message and saves an empty promo.
  EXPECT_EQ(m_page.OnNext(), CPageMove::Forward());
  EXPECT_EQ(Ui.Messages.size(), 1u);
  EXPECT_EQ(Context.Form.m_promo, "");
}

struct CouponCase {
  const char* Name;
  bool Service;
  const char* Code;
  bool Passes;
};
void PrintTo(const CouponCase& c, std::ostream* os) { *os << c.Name; }

class CouponCheck : public Step3, public ::testing::WithParamInterface<CouponCase> {};

// A catalog promotion passes even without a service; a coupon needs the service to report free
// copies; an empty code always passes.
TEST_P(CouponCheck, CodeIsAcceptedByPromotionOrService) {
  const CouponCase& c = GetParam();
  if (!c.Service) Context.Pricing = nullptr;
  Catalog.CardsAccepted = kPaymentNoCard;
  auto promotion = std::make_unique<CPromotion>();  // in force from today for a week
  promotion->Code = "SPRING";
  Catalog.Promotions.push_back(std::move(promotion));
  Open();
  FillBillTo();
  Click(P::kUseBilling, true);
  Type(P::kPromo, c.Code);
  EXPECT_EQ(m_page.OnNext(), c.Passes ? CPageMove::Forward() : CPageMove::StayHere());
}

INSTANTIATE_TEST_SUITE_P(Step3, CouponCheck,
                         ::testing::Values(CouponCase{"EmptyCode", true, "", true},
                                           CouponCase{"ServiceKnowsTheCoupon", true, "free3", true},
                                           CouponCase{"ServiceDoesNotKnowIt", true, "other", false},
                                           CouponCase{"NoServiceRefusesACoupon", false, "FREE3", false},
                                           CouponCase{"NoServiceStillTakesAPromotion", false, "spring", true},
                                           CouponCase{"NoServiceWithEmptyCode", false, "", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
