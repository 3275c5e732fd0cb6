// Step 4, the review: the whole order priced and shown once more, the photos that would print poorly,
// and the placement of the order on Next.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model/LMSession.h"
#include "model/OrderForm.h"
#include "pages/PagePresenter.h"
#include "pages/PhotoPreview.h"

class CRaster;

// Everything the review shows, as texts and which parts are shown.
struct CReviewContent {
  // Bill-to.
  std::string BillName, BillCompany, BillAddress1, BillAddress2, BillCity, BillState, BillZip, BillPhone;
  std::string Email;
  // Payment: "Payment Type: " + brand, the masked number and the expiry; empty when no card counts.
  std::string PaymentLine, MaskedCard, Expiry;
  // Ship-to block with its heading and "SHIP VIA:" with the method, or "PICKUP AT:" with the place.
  bool ShowShipTo = true;
  std::string ShipName, ShipCompany, ShipAddress1, ShipAddress2, ShipCity, ShipState, ShipZip, ShipPhone;
  std::string ShipVia;
  bool ShowPickup = false;
  std::string PickupAt;
  // The ten order lines (Used: shown) and the CD line.
  std::array<CProductSummaryItem, CLMSession::kSummaryLines> Lines;
  bool ShowCD = false;
  CProductSummaryItem CD;
  // Amounts without the currency symbol; the discount in parentheses, shown only above 0.
  std::string Subtotal;
  bool ShowDiscount = false;
  std::string Discount;
  bool ShowShipping = true;  // the shipping heading and amount
  std::string Shipping, Tax, Total;
  bool operator==(const CReviewContent&) const = default;
};

// A photo whose print on a product would carry the print-quality warning.
struct CPreflightEntry {
  int Photo = -1;    // in the order's photo list
  int Product = -1;  // in the catalog
  std::string Text;  // "<photo> on <product>"
  bool operator==(const CPreflightEntry&) const = default;
};

// What the last placement left for the confirmation page.
struct CPlacementResult {
  bool Succeeded = false;
  std::string OrderNumber;    // the server's order id; empty for an export or a failure
  int ExportNumber = 0;       // the stand-alone order number the export was written under
  std::string OrderTimeText;  // when the order went through, as the customer reads it
  std::string GatewayText;    // the card gateway's answer (its transaction details)
  CCardData Card;             // the card the order was placed with (security code wiped)
};

// What the review page shows; the Qt page implements it, tests record it.
class CStep4View {
 public:
  virtual ~CStep4View() = default;
  virtual void ShowReview(const CReviewContent& content) = 0;
  // The photos and products whose prints would carry the quality warning; empty hides the list.
  virtual void ShowPreflight(const std::vector<CPreflightEntry>& entries) = 0;
};

inline constexpr const char* kMoreLinesText = "(more)";
inline constexpr const char* kPaymentTypePrefix = "Payment Type: ";
inline constexpr const char* kMaskedCardPrefix = "XXXXXXXXXX";
inline constexpr const char* kExpiryFormat = "%b/%Y";

// The masked card number: "XXXXXXXXXX" and the number's last four characters.
std::string MaskedCardText(const std::string& number);
// A card's expiry month and year indexes (month = index + 1, year = index + 2007) as "%b/%Y".
std::string CardExpiryText(int monthIndex, int yearIndex);

// The review. A new order is priced on every activation (with the context's pricing services; without
// them no coupon service and no tax rules), its figures and summary lines are copied into the
// order's session and the session file is saved; the card stays out of the session until the order
// is placed. A saved order being resubmitted, or a session whose payment was taken, is shown from
// the session as it was charged and never priced again. Next places the order while the sheet is
// held busy; a second Next during a placement starts nothing.
class CStep4Presenter : public CPagePresenter {
 public:
  // Side of the square the pre-flight thumbnails are decoded for.
  static constexpr int kThumbnailSide = 96;

  CStep4Presenter(CWizardContext& context, CSheetRequests& sheet, CStep4View& view);

  bool OnActivate() override;
  // Places the order: stays on the page when it did not start (-1), else goes to the Done page.
  CPageMove OnNext() override;

  // The photo of a pre-flight entry as it will print, in a square of side pixels. false with a
  // reason when it cannot be shown.
  bool RenderThumbnail(std::size_t entry, int side, CRaster& out, std::string& why);

  const CReviewContent& Content() const { return m_content; }
  const std::vector<CPreflightEntry>& Preflight() const { return m_preflight; }
  // Whether the page shows a saved order as it was charged (and offers only Next).
  bool ShowsSavedOrder() const { return m_savedOrder; }
  bool Placing() const { return m_placing; }
  // Placements started by Next (for the confirmation page and for tests).
  int Placements() const { return m_placements; }
  const CPlacementResult& Result() const { return m_result; }

 private:
  void PriceNewOrder();
  void RestoreSavedOrder();
  void FillAddresses();
  void FillPayment(const CCardData& card, bool pickup);
  void FillLines();
  void FillAmounts();
  void CheckPrintQuality();

  CStep4View& m_view;
  CReviewContent m_content;
  std::vector<CPreflightEntry> m_preflight;
  CPreviewCache m_thumbnails{kThumbnailSide};
  bool m_savedOrder = false;
  bool m_placing = false;
  int m_placements = 0;
  CPlacementResult m_result;
};
