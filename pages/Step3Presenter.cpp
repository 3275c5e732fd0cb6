// The customer form: saved entries, delivery choices, the card section, saving and the checks of Next.
#include "pages/Step3Presenter.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/FormRules.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"

namespace {

using P = CStep3Presenter;

// Each text field of the page with its entry (card number and security code are kept apart).
struct CTextControl {
  int Control;
  // Each of TextField, LoadEntries, ShowAll and Save reaches the same COrderForm string through
  // this pointer to member, so a row added to kTextControls wires a field into all four at once.
  std::string COrderForm::*Field;
};

// The card number and security code have no row here; TextField sends them to m_card instead, so
// they never pass through the text loops or the keys that Save writes.
constexpr CTextControl kTextControls[] = {
    {P::kEmail, &COrderForm::email},
    {P::kBillFirstName, &COrderForm::namefirst},
    {P::kBillLastName, &COrderForm::namelast},
    {P::kBillCompany, &COrderForm::company},
    {P::kBillAddress, &COrderForm::address},
    {P::kBillAddress2, &COrderForm::address2},
    {P::kBillCity, &COrderForm::city},
    {P::kBillZip, &COrderForm::zip},
    {P::kBillPhone, &COrderForm::phone},
    {P::kShipFirstName, &COrderForm::namefirst_s},
    {P::kShipLastName, &COrderForm::namelast_s},
    {P::kShipCompany, &COrderForm::company_s},
    {P::kShipAddress, &COrderForm::address_s},
    {P::kShipAddress2, &COrderForm::address2_s},
    {P::kShipCity, &COrderForm::city_s},
    {P::kShipZip, &COrderForm::zip_s},
    {P::kShipPhone, &COrderForm::phone_s},
    {P::kPromo, &COrderForm::m_promo},
};

// The saved ship-to texts with the bill-to text each takes when the order goes to the billing
// address.
struct CShipText {
  std::string COrderForm::*Ship;
  std::string COrderForm::*Bill;
};

// Save walks this table. While m_usebill is set, each ship-to entry of the form takes its bill-to
// partner. m_fields keeps the customer's own ship-to texts, so they reappear if the box is cleared
// again.
constexpr CShipText kShipTexts[] = {
    {&COrderForm::address_s, &COrderForm::address},   {&COrderForm::address2_s, &COrderForm::address2},
    {&COrderForm::company_s, &COrderForm::company},   {&COrderForm::namefirst_s, &COrderForm::namefirst},
    {&COrderForm::namelast_s, &COrderForm::namelast}, {&COrderForm::phone_s, &COrderForm::phone},
    {&COrderForm::city_s, &COrderForm::city},         {&COrderForm::zip_s, &COrderForm::zip},
};

// The ship-to controls shown only while the order is shipped to an address of its own.
constexpr int kShipToControls[] = {P::kShipFirstName, P::kShipLastName, P::kShipCompany, P::kShipAddress,
                                   P::kShipAddress2,  P::kShipCountry,  P::kShipCity,    P::kShipState,
                                   P::kShipZip,       P::kShipPhone};

// ChoiceChanged and ShowAll use a combo position directly as the stored month index, so January is
// 0 and CardPasses adds 1 to get the calendar month.
constexpr const char* kMonthChoices[] = {"01 (Jan)", "02 (Feb)", "03 (Mar)", "04 (Apr)",
                                         "05 (May)", "06 (Jun)", "07 (Jul)", "08 (Aug)",
                                         "09 (Sep)", "10 (Oct)", "11 (Nov)", "12 (Dec)"};
// This must equal the size of kMonthChoices; a month index is accepted only from 0 to kMonths - 1.
constexpr int kMonths = 12;

// StateChoices puts a blank entry before these and sorts the result, so a combo position is not a
// position in this array. For example, "AL" sits at 0 here but at 2 in the combo, after " " and
// "AK".
constexpr const char* kUnitedStates[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI",
                                         "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI",
                                         "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC",
                                         "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT",
                                         "VT", "VA", "WA", "WV", "WI", "WY", "DC", "PR"};
constexpr const char* kCanada[] = {"AB", "BC", "MB", "NB", "NL", "NS", "NT",
                                   "NU", "ON", "PE", "QC", "SK", "YT"};
constexpr const char* kAustralia[] = {"ACT", "NSW", "NT", "QLD", "SA", "TAS", "VIC", "WA"};

// A coupon check without a coupon service: promotions still count, the service never answers.
class CNoCouponService : public CPricingServices {
 public:
  // This service is used only when the context has no pricing service, as the fallback in OnNext.
  // Returning false reports that no coupon information was found.
  bool GetCouponInfo(const std::string&, CCouponInfo&) override { return false; }
  // An empty rule set, since there is no service to supply tax rules.
  CTaxRuleSet GetTaxRules() override { return {}; }
};

// The coupon field takes letters in upper case only.
std::string UpperCaseLetters(std::string text) {
  // Only the ASCII letters a to z change; digits, punctuation and other bytes pass through
  // unchanged, so "sp10x" becomes "SP10X".
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

template <class T>
bool Within(int index, const std::vector<T>& list) {
  // Every index taken from a combo or the stored form is checked here before it indexes a list;
  // both -1 (no selection) and an index past the end fail.
  return index >= 0 && index < static_cast<int>(list.size());
}

int ClampIndex(int index, std::size_t count) {
  // Brings a stored index into the range 0 to count - 1. With an empty list it returns 0 rather
  // than calling std::clamp with an upper bound below the lower one. For example, 7 with 3 entries
  // gives 2, and -1 gives 0.
  return count == 0 ? 0 : std::clamp(index, 0, static_cast<int>(count) - 1);
}

}  // namespace

// Country indices 1 to 6 pick their own lists. Every other value, including -1, falls to the
// default list. Save and FillStates call this again to turn a stored position into state text, so
// the list must come out the same for the same country.
std::vector<std::string> StateChoices(int country) {
  std::vector<std::string> entries;
  auto blankThen = [&entries](const auto& list) {
    entries.emplace_back(" ");
    entries.insert(entries.end(), std::begin(list), std::end(list));
  };
  switch (country) {
    case 1:
      blankThen(kCanada);
      break;
    case 2:
      blankThen(kAustralia);
      break;
    case 3:
      entries = {"NZ"};
      break;
    case 4:
      entries = {"Bermuda"};
      break;
    case 5:
    case 6:
      entries = {" "};
      break;
    default:
      blankThen(kUnitedStates);
      break;
  }
  // The combo sorts its entries, which puts the blank entry first.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Brand ids from kCardVisa to kCardDiscover are visited in order, so m_brands maps a card combo
// position to a brand id in ascending id order.
std::vector<int> AcceptedBrands(int paymentOptions) {
  std::vector<int> brands;
  for (int brand = kCardVisa; brand <= kCardDiscover; ++brand) {
    if (IsBrandAccepted(paymentOptions, brand)) brands.push_back(brand);
  }
  return brands;
}

CStep3Presenter::CStep3Presenter(CWizardContext& context, CSheetRequests& sheet, CStep3View& view)
    : CPagePresenter(context, sheet), m_view(view) {}

// The pricing service's clock is used when there is one, so the same Now() decides both the listed
// expiry years and the card check. tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 0
// gives month 1.
CStep3Presenter::CToday CStep3Presenter::Today() const {
  const std::time_t now = m_context.Pricing != nullptr ? m_context.Pricing->Now() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1};
}

// Controls that are not text fields give nullptr, which TextChanged ignores.
std::string* CStep3Presenter::TextField(int control) {
  if (control == kCardNumber) return &m_card.Number;
  if (control == kSecurityCode) return &m_card.SecurityCode;
  for (const CTextControl& t : kTextControls) {
    if (t.Control == control) return &(m_fields.*t.Field);
  }
  return nullptr;
}

// ---- page protocol ----

void CStep3Presenter::OnInitialise() {
  // Both country combos get the same list; a position in it is what countrylist and countrylist_s
  // store.
  const std::vector<std::string> countries(std::begin(kCountryChoices), std::end(kCountryChoices));
  m_view.SetChoices(kBillCountry, countries);
  m_view.SetChoices(kShipCountry, countries);
  m_view.SetChoices(kExpiryMonth,
                    std::vector<std::string>(std::begin(kMonthChoices), std::end(kMonthChoices)));
}

bool CStep3Presenter::OnActivate() {
  // The entries are loaded first because FillStates may reset a stale state index to -1. The lists
  // are filled before ShowAll selects positions in them.
  LoadEntries();
  FillStates(kBillState, m_fields.countrylist, m_fields.statelist);
  FillStates(kShipState, m_fields.countrylist_s, m_fields.statelist_s);

  const CCatalog& catalog = m_context.Catalog;
  // With no pickup locations the order must ship; with no ship methods it must be picked up. If
  // both lists are empty, the second test wins and pickup ends as 1.
  if (catalog.PickupLocations.empty()) m_fields.pickup = 0;
  if (catalog.ShipMethods.empty()) m_fields.pickup = 1;
  if (!catalog.PickupLocations.empty()) m_view.SetChoices(kPickupLocation, catalog.PickupLocations);
  if (!catalog.ShipMethods.empty()) {
    std::vector<std::string> names;
    for (const auto& method : catalog.ShipMethods) names.push_back(method->Name);
    m_view.SetChoices(kShipMethod, names);
  }

  // Cards expire; the list starts with the year of today's date, wherever the stored index starts.
  m_listed = Today();
  std::vector<std::string> years;
  // Suppose today's year is 5 above kFirstStoredYear. Then combo position 2 stores year index 7,
  // and m_listed keeps that offset for ChoiceChanged and ExpiryYearPosition.
  for (int i = 0; i < kExpiryYears; ++i) years.push_back(std::to_string(m_listed.Year + i));
  m_view.SetChoices(kExpiryYear, years);
  m_brands = AcceptedBrands(catalog.CardsAccepted);
  std::vector<std::string> brandNames;
  // kCardTypeChoices is indexed by brand id, so the names line up with m_brands.
  for (int brand : m_brands) brandNames.emplace_back(kCardTypeChoices[brand]);
  m_view.SetChoices(kCardType, brandNames);

  // ShowCardSection fills m_card before ShowAll puts it into the controls.
  ShowDelivery();
  ShowCardSection();
  ShowAll();
  m_sheet.SetWizardButtons(kWizardBack | kWizardNext);
  return true;
}

CPageMove CStep3Presenter::OnBack() {
  Save();
  return CPageMove::Back();
}

CPageMove CStep3Presenter::OnNext() {
  // These are cleared on every Next before any check runs.
  m_context.Order.CouponItemsUsed = 0;
  m_context.Order.CouponCodeUsed.clear();
  Save();

  // The required entries are checked on the saved form, where ship-to texts already carry the
  // billing ones if m_usebill is set. Passing false leaves the controls as the customer typed
  // them.
  const CFormRefusal missing = CheckRequiredEntries(m_context.Form);
  if (missing) return Refuse(missing.Message, missing.Control, false);

  CNoCouponService noService;
  // noService lives only for this call, and it is used only while the context has no pricing
  // service.
  CPricingServices& services = m_context.Pricing != nullptr ? *m_context.Pricing : noService;
  m_context.Ui.BeginWaitCursor();
  const bool couponOk = CheckCoupon(m_context.Catalog, m_fields.m_promo, services);
  m_context.Ui.EndWaitCursor();
  if (!couponOk) {
    // The code leaves the field; the next Next finds it empty and lets the customer on.
    m_fields.m_promo.clear();
    m_context.Form.m_promo.clear();
    return Refuse(kInvalidCouponText, kPromo, true);
  }

  const int options = m_context.Catalog.CardsAccepted;
  // When no card is needed, the card fields are not looked at. Otherwise the brand, number and
  // expiry are checked before the security code.
  if (!IsCardNeeded(options, m_fields.pickup != 0)) return CPageMove::Forward();
  if (!CardPasses()) return Refuse(kInvalidCardText, kCardNumber, true);
  // ShowCardSection shows the security code field under this same option bit.
  if ((options & kPaymentSecurityCodeRequired) != 0 && m_card.SecurityCode.empty()) {
    return Refuse(kNoSecurityCodeText, kSecurityCode, true);
  }
  return CPageMove::Forward();
}

// ---- what the customer changes ----

void CStep3Presenter::TextChanged(int control, const std::string& text) {
  // Edits land only in m_fields or m_card. Nothing reaches the context's form or the store until
  // Save.
  std::string* field = TextField(control);
  if (field == nullptr) return;
  *field = control == kPromo ? UpperCaseLetters(text) : text;
}

void CStep3Presenter::ChoiceChanged(int control, int index) {
  switch (control) {
    case kBillCountry:
    case kShipCountry: {
      const bool bill = control == kBillCountry;
      int& country = bill ? m_fields.countrylist : m_fields.countrylist_s;
      int& state = bill ? m_fields.statelist : m_fields.statelist_s;
      // Choosing the same country again keeps the state; only a real change clears it.
      if (index == country) return;
      country = index;
      // A state of the country before means nothing in the new one (and would pick its tax).
      state = -1;
      FillStates(bill ? kBillState : kShipState, country, state);
      // The combo's selection is cleared to match the -1 stored above.
      m_view.SelectChoice(bill ? kBillState : kShipState, -1);
      return;
    }
    case kBillState:
      m_fields.statelist = index;
      return;
    case kShipState:
      m_fields.statelist_s = index;
      return;
    case kPickupLocation:
      m_fields.pickuploc = index;
      return;
    case kShipMethod:
      m_fields.shipmethod = index;
      return;
    case kCardType:
      // The combo position becomes a brand id through m_brands. A position of -1 or one out of
      // range stores -1.
      m_card.Type = Within(index, m_brands) ? m_brands[index] : -1;
      return;
    case kExpiryMonth:
      m_card.ExpiryMonthIndex = index >= 0 && index < kMonths ? index : -1;
      return;
    case kExpiryYear:
      // The stored value counts from kFirstStoredYear, not from the first listed year, so it stays
      // meaningful when the list starts in a later year.
      m_card.ExpiryYearIndex =
          index >= 0 && index < kExpiryYears ? m_listed.Year - kFirstStoredYear + index : -1;
      return;
    default:
      return;
  }
}

void CStep3Presenter::CheckChanged(int control, bool checked) {
  if (control == kPickup) {
    // Card visibility is worked out before and after the change. The section is reloaded from the
    // saved card unless it was shown both times.
    const bool cardWasShown = IsCardNeeded(m_context.Catalog.CardsAccepted, m_fields.pickup != 0);
    m_fields.pickup = checked ? 1 : 0;
    ShowDelivery();
    // A card section that was on view keeps what the customer chose in it; one that comes back
    // shows the card last saved.
    if (!cardWasShown || !IsCardNeeded(m_context.Catalog.CardsAccepted, m_fields.pickup != 0)) {
      ShowCardSection();
    }
    ShowAll();
  } else if (control == kUseBilling) {
    m_fields.m_usebill = checked ? 1 : 0;
    ShowShipTo();
  }
}

// ---- loading and showing ----

void CStep3Presenter::LoadEntries() {
  // The promo code survives the reload; otherwise the kPromo row of kTextControls would overwrite
  // it, and so would the reset branch.
  const std::string promo = m_fields.m_promo;
  if (ShouldReuseUserData(m_context.Store, m_context.ReuseUserData)) {
    // A returning customer whose choice of delivery was never saved starts on pickup.
    const COrderForm saved = COrderForm::Read(m_context.Store, 1);
    for (const CTextControl& t : kTextControls) m_fields.*t.Field = saved.*t.Field;
    for (int COrderForm::*n : {&COrderForm::pickup, &COrderForm::pickuploc, &COrderForm::shipmethod,
                               &COrderForm::statelist, &COrderForm::statelist_s, &COrderForm::countrylist,
                               &COrderForm::countrylist_s, &COrderForm::m_usebill}) {
      m_fields.*n = saved.*n;
    }
    // The catalog lists may have changed since the entries were saved, so each saved index is
    // clamped into the current list. An empty list gives 0.
    m_fields.pickuploc = ClampIndex(m_fields.pickuploc, m_context.Catalog.PickupLocations.size());
    m_fields.shipmethod = ClampIndex(m_fields.shipmethod, m_context.Catalog.ShipMethods.size());
  } else {
    // Without reuse, every entry goes back to the COrderForm defaults.
    m_fields = COrderForm();
  }
  m_fields.m_promo = promo;
}

void CStep3Presenter::FillStates(int stateControl, int country, int& stateIndex) {
  const std::vector<std::string> entries = StateChoices(country);
  m_view.SetChoices(stateControl, entries);
  // A state index outside the new list becomes -1, so ShowAll selects nothing rather than a state
  // of another country.
  if (!Within(stateIndex, entries)) stateIndex = -1;
}

void CStep3Presenter::ShowDelivery() {
  const CCatalog& catalog = m_context.Catalog;
  const bool pickup = m_fields.pickup != 0;
  // The pickup box is offered only when there are pickup locations; the billing-address box is
  // hidden on pickup, since nothing is shipped.
  m_view.ShowControl(kPickup, !catalog.PickupLocations.empty());
  m_view.ShowControl(kPickupLocation, !catalog.PickupLocations.empty() && pickup);
  m_view.ShowControl(kShipMethod, !catalog.ShipMethods.empty() && !pickup);
  m_view.ShowControl(kUseBilling, !pickup);
  ShowShipTo();
}

void CStep3Presenter::ShowShipTo() {
  // The ship-to controls hide both for pickup and when the billing address is used.
  const bool shown = m_fields.pickup == 0 && m_fields.m_usebill == 0;
  for (int control : kShipToControls) m_view.ShowControl(control, shown);
}

void CStep3Presenter::ShowCardSection() {
  const int options = m_context.Catalog.CardsAccepted;
  const bool needed = IsCardNeeded(options, m_fields.pickup != 0);
  // Type, expiry and security code come from the card that Save last put in the context's form.
  // Number is not copied, so m_card.Number keeps what it held.
  if (needed) {
    const CCardData& handed = m_context.Form.Card;
    m_card.Type = handed.Type;
    m_card.ExpiryMonthIndex = handed.ExpiryMonthIndex;
    m_card.ExpiryYearIndex = handed.ExpiryYearIndex;
    m_card.SecurityCode = handed.SecurityCode;
  } else {
    // A section that is not needed gets type 0 and indices 0, not -1.
    m_card.Type = 0;
    m_card.ExpiryMonthIndex = 0;
    m_card.ExpiryYearIndex = 0;
    m_card.SecurityCode.clear();
  }
  for (int control : {kCardType, kCardNumber, kExpiryMonth, kExpiryYear}) m_view.ShowControl(control, needed);
  m_view.ShowControl(kSecurityCode, needed && (options & kPaymentSecurityCodeRequired) != 0);
}

int CStep3Presenter::CardTypePosition() const {
  const auto at = std::find(m_brands.begin(), m_brands.end(), m_card.Type);
  // A brand that is not in m_brands gives -1, shown as no selection.
  return at == m_brands.end() ? -1 : static_cast<int>(at - m_brands.begin());
}

int CStep3Presenter::ExpiryYearPosition() const {
  // This is the inverse of ChoiceChanged's conversion. A stored year before today's year, or past
  // the listed range, shows as no selection.
  const int position = m_card.ExpiryYearIndex + kFirstStoredYear - m_listed.Year;
  return position >= 0 && position < kExpiryYears ? position : -1;
}

void CStep3Presenter::ShowAll() {
  for (const CTextControl& t : kTextControls) m_view.SetText(t.Control, m_fields.*t.Field);
  m_view.SetText(kCardNumber, m_card.Number);
  m_view.SetText(kSecurityCode, m_card.SecurityCode);
  m_view.SetChecked(kPickup, m_fields.pickup != 0);
  m_view.SetChecked(kUseBilling, m_fields.m_usebill != 0);
  const int countries = static_cast<int>(std::size(kCountryChoices));
  // A country index outside kCountryChoices is shown as no selection but stays in m_fields as it
  // was.
  auto country = [countries](int index) { return index >= 0 && index < countries ? index : -1; };
  m_view.SelectChoice(kBillCountry, country(m_fields.countrylist));
  m_view.SelectChoice(kShipCountry, country(m_fields.countrylist_s));
  // FillStates has already turned stale state indices into -1.
  m_view.SelectChoice(kBillState, m_fields.statelist);
  m_view.SelectChoice(kShipState, m_fields.statelist_s);
  const CCatalog& catalog = m_context.Catalog;
  if (!catalog.PickupLocations.empty()) {
    m_view.SelectChoice(kPickupLocation,
                        Within(m_fields.pickuploc, catalog.PickupLocations) ? m_fields.pickuploc : -1);
  }
  if (!catalog.ShipMethods.empty()) {
    m_view.SelectChoice(kShipMethod,
                        Within(m_fields.shipmethod, catalog.ShipMethods) ? m_fields.shipmethod : -1);
  }
  m_view.SelectChoice(kCardType, CardTypePosition());
  m_view.SelectChoice(kExpiryMonth, m_card.ExpiryMonthIndex >= 0 && m_card.ExpiryMonthIndex < kMonths
                                        ? m_card.ExpiryMonthIndex
                                        : -1);
  m_view.SelectChoice(kExpiryYear, ExpiryYearPosition());
}

// ---- saving and checking ----

void CStep3Presenter::Save() {
  COrderForm& form = m_context.Form;
  const bool useBill = m_fields.m_usebill != 0;
  for (const CTextControl& t : kTextControls) form.*t.Field = m_fields.*t.Field;
  // When the billing address is used, the form's ship-to texts take the bill-to ones, while
  // m_fields keeps the customer's own.
  for (const CShipText& s : kShipTexts) form.*s.Ship = useBill ? m_fields.*s.Bill : m_fields.*s.Ship;
  form.pickup = m_fields.pickup;
  form.pickuploc = m_fields.pickuploc;
  form.shipmethod = m_fields.shipmethod;
  form.statelist = m_fields.statelist;
  // The ship-to state and country follow the billing ones under the same rule as the texts above.
  form.statelist_s = useBill ? m_fields.statelist : m_fields.statelist_s;
  form.countrylist_s = useBill ? m_fields.countrylist : m_fields.countrylist_s;
  form.countrylist = m_fields.countrylist;
  form.m_usebill = m_fields.m_usebill;
  form.Card = m_card;

  // The state texts are always written: no state chosen is an empty state, never the one an earlier
  // order left behind (the tax goes by it).
  const std::vector<std::string> billStates = StateChoices(m_fields.countrylist);
  const std::vector<std::string> shipStates = StateChoices(m_fields.countrylist_s);
  form.state = Within(m_fields.statelist, billStates) ? billStates[m_fields.statelist] : "";
  if (useBill) {
    form.state_s = form.state;
  } else {
    form.state_s = Within(m_fields.statelist_s, shipStates) ? shipStates[m_fields.statelist_s] : "";
  }

  // Each name is a member written to the store. The two _str keys are added below only when their
  // index is valid, so an invalid index leaves the stored text unwritten.
  std::vector<std::string_view> keys = {
      "email",       "namefirst",     "namelast",    "company",    "address",   "address2",    "city",
      "zip",         "phone",         "address_s",   "address2_s", "company_s", "namefirst_s", "namelast_s",
      "phone_s",     "city_s",        "zip_s",       "pickup",     "pickuploc", "shipmethod",  "statelist",
      "statelist_s", "countrylist_s", "countrylist", "m_usebill",  "m_promo",   "state",       "state_s"};
  const CCatalog& catalog = m_context.Catalog;
  if (Within(m_fields.pickuploc, catalog.PickupLocations)) {
    form.m_pickup_str = catalog.PickupLocations[m_fields.pickuploc];
    keys.emplace_back("m_pickup_str");
  }
  if (Within(m_fields.shipmethod, catalog.ShipMethods)) {
    form.m_shipmethod_str = catalog.ShipMethods[m_fields.shipmethod]->Name;
    keys.emplace_back("m_shipmethod_str");
  }
  // The card goes no further than the context's form: WriteKeys never writes it.
  form.WriteKeys(m_context.Store, keys);
}

// A showAll refresh puts every control back from m_fields and m_card; after a refused coupon, for
// example, it shows the now-empty promo field.
CPageMove CStep3Presenter::Refuse(const std::string& text, int focus, bool showAll) {
  m_context.Ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Warning);
  if (showAll) ShowAll();
  m_view.FocusControl(focus);
  return CPageMove::StayHere();
}

// Month index 0 and year index 3 reach CheckCard as month 1 and year kFirstStoredYear + 3, checked
// against today's year and month. A month index out of range or a negative year index fails before
// CheckCard is called.
bool CStep3Presenter::CardPasses() const {
  const CToday today = Today();
  if (!IsBrandAccepted(m_context.Catalog.CardsAccepted, m_card.Type)) return false;
  if (m_card.ExpiryMonthIndex < 0 || m_card.ExpiryMonthIndex >= kMonths || m_card.ExpiryYearIndex < 0)
    return false;
  return CheckCard(m_card.Type, m_card.Number, m_card.ExpiryMonthIndex + 1,
                   m_card.ExpiryYearIndex + kFirstStoredYear, today.Year, today.Month) == ECardCheck::kCardOk;
}
