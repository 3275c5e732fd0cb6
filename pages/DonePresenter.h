// The Done page (confirmation): what became of the order, the receipt's facts and the way on.
#pragma once

#include <string>

#include "pages/PagePresenter.h"
#include "submit/Receipt.h"

struct CPlacementResult;

// Everything the Done page shows.
struct CDoneContent {
  std::string Confirmation;  // the order number, or the failure text
  std::string DateText;
  std::string Name;
  std::string Email;
  std::string Copies;       // "%d"
  std::string Total;        // a price with the currency symbol
  bool ShowPickup = false;  // "Pickup At:" and its text, else "Ship Via:" and its text
  std::string PickupAt;
  std::string ShipVia;
  std::string CardLine;     // masked number, three spaces, expiry; empty without a card number
  std::string GatewayText;  // the card gateway's result text; empty without a card number
  bool Failed = false;      // the button reads "Resubmit" instead of "Start Again"
  std::string ActionText;
  std::string ActionToolTip;
  bool operator==(const CDoneContent&) const = default;
};

// What the Done page shows; the Qt page implements it, tests record it.
class CDoneView {
 public:
  virtual ~CDoneView() = default;
  virtual void ShowDone(const CDoneContent& content) = 0;
};

inline constexpr const char* kOrderFailedText = "Error submitting order!";
inline constexpr const char* kStartAgainText = "Start Again";
inline constexpr const char* kStartAgainTip = "Re-start the Wizard to place another print order";
inline constexpr const char* kResubmitText = "Resubmit";
inline constexpr const char* kResubmitTip = "Re-submit the print order";
inline constexpr const char* kPrintSummaryTip = "Print a summary of your order";

// Offers only Finish, labelled "Close", and hides Cancel; Cancel, Escape and the close box are
// refused without a word, Finish ends the sheet. The order failed when a saved session with items
// is left behind (outside stand-alone mode): the page then offers to resubmit it from the form.
class CDonePresenter : public CPagePresenter {
 public:
  static constexpr const char* kCloseText = "Close";

  // result: what the review's last placement left (owned by the review page, outliving this).
  CDonePresenter(CWizardContext& context, CSheetRequests& sheet, CDoneView& view,
                 const CPlacementResult& result);

  bool OnActivate() override;
  bool OnFinish() override { return true; }
  bool OnQueryCancel() override { return false; }

  // "Start Again" goes to the Welcome page, "Resubmit" to the form.
  void ActionPressed();

  const CDoneContent& Content() const { return m_content; }
  // The facts of this order for its printed or saved receipt.
  const CReceiptFacts& ReceiptFacts() const { return m_facts; }

 private:
  CDoneView& m_view;
  const CPlacementResult& m_result;
  CDoneContent m_content;
  CReceiptFacts m_facts;
};
