// The customer form (e-mail, bill-to, pickup or shipping with ship-to, coupon and card) without a
// window: every rule of the page, told to a small view by control id.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/OrderForm.h"
#include "pages/PagePresenter.h"

// What the page shows; the Qt page implements it, tests record it. Controls are named by their
// ids (CStep3Presenter::EControl). Nothing the presenter puts into a control comes back to it as
// the customer's change.
class CStep3View {
 public:
  virtual ~CStep3View() = default;

  // A text field's contents.
  virtual void SetText(int control, const std::string& text) = 0;
  // A combo's entries, in order (the presenter sorts where the list must be sorted).
  virtual void SetChoices(int control, const std::vector<std::string>& entries) = 0;
  // A combo's selected entry; -1 selects none.
  virtual void SelectChoice(int control, int index) = 0;
  virtual void SetChecked(int control, bool checked) = 0;
  // Shows or hides a control together with its label. "Use Billing Address" carries the "Ship To:"
  // heading with it, the expiry year the "/" between month and year, the security code its tool tip.
  virtual void ShowControl(int control, bool show) = 0;
  virtual void FocusControl(int control) = 0;
};

inline constexpr const char* kInvalidEmailText = "You must enter a valid email";
inline constexpr const char* kInvalidCouponText =
    "The Coupon/Promotion you entered is invalid or out of date";
inline constexpr const char* kInvalidCardText = "The Credit Card you entered is invalid or out of date";
inline constexpr const char* kNoSecurityCodeText = "You must enter a credit card security code";

// The countries of both country combos, in their order (the index is what is stored).
inline constexpr const char* kCountryChoices[] = {"United States", "Canada",       "Australia", "New Zealand",
                                                  "Bermuda",       "South Africa", "Jamaica"};
// The card brands in their fixed order; the list shows those the store accepts.
inline constexpr const char* kCardTypeChoices[] = {"Visa", "Mastercard", "American Express", "Diners Club",
                                                   "Discover"};

// The state entries of a country index as the state combo shows them: sorted, so a single blank
// entry (no state) comes first. Any index outside the countries gives the United States' list.
std::vector<std::string> StateChoices(int country);

// The brand codes the store accepts under its payment options, in the list's order.
std::vector<int> AcceptedBrands(int paymentOptions);

// The page holds the customer's entries for the whole run. On activation they come from the saved
// entries (or start empty, see ShouldReuseUserData); Back and Next save them into the context's
// form and the profile store (the card only into the context's form); Next then checks the
// required entries, the coupon and the card and goes on only when all pass.
class CStep3Presenter : public CPagePresenter {
 public:
  enum EControl : int {
    kEmail = 1027,
    kBillFirstName = 1093,
    kBillLastName = 1096,
    kBillCompany = 1102,
    kBillAddress = 1101,
    kBillAddress2 = 1121,
    kBillCountry = 1113,
    kBillCity = 1095,
    kBillState = 1110,
    kBillZip = 1097,
    kBillPhone = 1105,
    kPickup = 1059,
    kPickupLocation = 1092,
    kUseBilling = 1119,
    kShipMethod = 1090,
    kShipFirstName = 1094,
    kShipLastName = 1099,
    kShipCompany = 1103,
    kShipAddress = 1104,
    kShipAddress2 = 1122,
    kShipCountry = 1118,
    kShipCity = 1098,
    kShipState = 1111,
    kShipZip = 1100,
    kShipPhone = 1106,
    kPromo = 1120,
    kCardType = 1091,
    kCardNumber = 1107,
    kExpiryMonth = 1108,
    kExpiryYear = 1109,
    kSecurityCode = 1112,
  };
  // The expiry-year list: this many years from the current one.
  static constexpr int kExpiryYears = 10;
  // The stored expiry year is an index from this year on.
  static constexpr int kFirstStoredYear = 2007;

  CStep3Presenter(CWizardContext& context, CSheetRequests& sheet, CStep3View& view);

  void OnInitialise() override;
  bool OnActivate() override;
  CPageMove OnBack() override;
  CPageMove OnNext() override;

  // The customer changed a text field (the coupon is kept in upper case).
  void TextChanged(int control, const std::string& text);
  // The customer chose a combo entry (-1: none).
  void ChoiceChanged(int control, int index);
  // The customer clicked "Pickup Order" or "Use Billing Address".
  void CheckChanged(int control, bool checked);

  // The entries as the page holds them (ship-to fields as typed, even while shipping to the
  // billing address), and the card as the page holds it (Type a brand code, -1 for none chosen).
  const COrderForm& Fields() const { return m_fields; }
  const CCardData& Card() const { return m_card; }

 private:
  // The calendar month in which the page checks cards and lists expiry years.
  struct CToday {
    int Year;
    int Month;  // 1..12
  };
  CToday Today() const;

  std::string* TextField(int control);
  void LoadEntries();
  void FillStates(int stateControl, int country, int& stateIndex);
  void ShowDelivery();
  void ShowShipTo();
  void ShowCardSection();
  void ShowAll();
  void Save();
  // Shows a refusal (exclamation icon), puts every value back into view when asked, focuses the
  // field at fault and keeps the page.
  CPageMove Refuse(const std::string& text, int focus, bool showAll);
  int CardTypePosition() const;
  int ExpiryYearPosition() const;
  bool CardPasses() const;

  CStep3View& m_view;
  COrderForm m_fields;  // the page's entries (its card is unused: see m_card)
  CCardData m_card;     // Type: brand code, -1 when none is chosen
  std::vector<int> m_brands;
  CToday m_listed{0, 0};  // the year the expiry list starts from
};
