// The review page's rules: pricing, the session record, the texts shown, the pre-flight list and the
// placement.
#include "pages/Step4Presenter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/LogSink.h"
#include "submit/OrderDocument.h"
#include "submit/OrderPlacement.h"

namespace {

// Without pricing services there is no coupon service and no tax rules to be had.
class CNoPricingServices : public CPricingServices {
 public:
  bool GetCouponInfo(const std::string&, CCouponInfo&) override { return false; }
  CTaxRuleSet GetTaxRules() override { return {}; }
};

std::string Joined(const std::string& first, const std::string& last) { return first + " " + last; }

std::string Number(long long value) { return std::to_string(value); }

std::string Price(std::int32_t amount) { return FormatPrice(amount, false, false); }

// A session whose order was charged (or is being charged) and whose files are listed is placed again
// as it stands: the placement neither charges nor prepares it twice, so the page must not price it
// afresh either.
bool SessionHoldsPlacedOrder(const CLMSession& session) {
  return (SessionRecordsPayment(session) || SessionRecordsChargeUnderWay(session)) && !session.Items.empty();
}

// The picture size in the photo's file: a JPEG's header is enough; other files are decoded at the
// cache's reduced scale.
bool PhotoSize(CPreviewCache& cache, const CPhoto& photo, int& width, int& height) {
  if (CRaster::PeekJpegSize(photo.SourcePath, width, height)) return true;
  std::string why;
  return cache.PhotoSize(photo, width, height, why);
}

// The current local time in format.
std::string LocalTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  return std::strftime(text, sizeof text, format, &local) > 0 ? std::string(text) : std::string();
}

}  // namespace

std::string MaskedCardText(const std::string& number) {
  const std::size_t shown = std::min<std::size_t>(number.size(), 4);
  return kMaskedCardPrefix + number.substr(number.size() - shown);
}

std::string CardExpiryText(int monthIndex, int yearIndex) {
  std::tm when{};
  when.tm_mday = 1;
  when.tm_mon = std::clamp(monthIndex, 0, 11);
  when.tm_year = yearIndex + 2007 - 1900;
  char text[64];
  return std::strftime(text, sizeof text, kExpiryFormat, &when) > 0 ? std::string(text) : std::string();
}

CStep4Presenter::CStep4Presenter(CWizardContext& context, CSheetRequests& sheet, CStep4View& view)
    : CPagePresenter(context, sheet), m_view(view) {}

bool CStep4Presenter::OnActivate() {
  m_placing = false;
  m_content = {};
  m_preflight.clear();
  m_thumbnails.Clear();
  const CLMSession& session = m_context.Order.Session;
  m_savedOrder = m_context.Order.Resubmission || SessionHoldsPlacedOrder(session);
  if (m_savedOrder) {
    RestoreSavedOrder();
  } else {
    PriceNewOrder();
  }
  FillAddresses();
  const bool pickup = m_context.Form.pickup != 0;
  if (m_savedOrder) {
    FillPayment(CCardData{session.CardType, session.CardNumber, session.ExpiryMonthIndex,
                          session.ExpiryYearIndex, ""},
                pickup);
  } else {
    FillPayment(m_context.Form.Card, pickup);
  }
  FillAmounts();
  if (!m_savedOrder) CheckPrintQuality();
  m_view.ShowReview(m_content);
  m_view.ShowPreflight(m_preflight);
  // A saved order has no earlier pages to go back to: they describe an order that is gone.
  m_sheet.SetWizardButtons(m_savedOrder ? kWizardNext : kWizardBack | kWizardNext);
  return true;
}

void CStep4Presenter::PriceNewOrder() {
  CNoPricingServices none;
  CPricingServices& services = m_context.Pricing != nullptr ? *m_context.Pricing : none;
  COrder& order = m_context.Order;
  const CPricedOrder& priced = PriceOrder(m_context.Catalog, order, m_context.Form, services);

  CLMSession& session = order.Session;
  session.PromotionDiscount = priced.Totals.Discount;
  session.Shipping = priced.Totals.Shipping;
  session.Tax = priced.Totals.Tax;
  session.Subtotal = priced.Totals.Subtotal;
  session.Total = priced.Totals.Total;
  session.Copies = priced.Totals.Copies;
  session.CDUnitPrice = priced.CD.UnitPrice;
  session.CDDescription = priced.CD.Name;
  session.CDQuantity = priced.CD.Quantity;
  session.CouponCode = order.CouponCodeUsed;
  session.CouponAmount = order.CouponItemsUsed;
  FillLines();
  if (!m_context.Placement.SessionPath.empty()) session.Save(m_context.Placement.SessionPath);
}

void CStep4Presenter::RestoreSavedOrder() {
  COrder& order = m_context.Order;
  const CLMSession& session = order.Session;
  CPricedOrder priced;
  priced.Totals.Discount = session.PromotionDiscount;
  priced.Totals.Shipping = session.Shipping;
  priced.Totals.Tax = session.Tax;
  priced.Totals.Subtotal = session.Subtotal;
  priced.Totals.Total = session.Total;
  priced.Totals.Copies = session.Copies;
  priced.CD.Name = session.CDDescription;
  priced.CD.Quantity = session.CDQuantity;
  priced.CD.UnitPrice = session.CDUnitPrice;
  priced.CD.Total = static_cast<std::int32_t>(std::clamp<long long>(
      static_cast<long long>(session.CDQuantity) * session.CDUnitPrice, INT32_MIN, INT32_MAX));
  order.Priced = priced;
  order.Totals = priced.Totals;
  order.CDQuantity = session.CDQuantity;
  order.CouponCodeUsed = session.CouponCode;
  order.CouponItemsUsed = session.CouponAmount;
  m_content.Lines = session.Summary;
}

void CStep4Presenter::FillAddresses() {
  const COrderForm& form = m_context.Form;
  CReviewContent& c = m_content;
  c.BillName = Joined(form.namefirst, form.namelast);
  c.BillCompany = form.company;
  c.BillAddress1 = form.address;
  c.BillAddress2 = form.address2;
  c.BillCity = form.city;
  c.BillState = form.state;
  c.BillZip = form.zip;
  c.BillPhone = form.phone;
  c.Email = form.email;
  const bool pickup = form.pickup != 0;
  c.ShowShipTo = !pickup;
  c.ShowShipping = !pickup;
  c.ShowPickup = pickup;
  if (pickup) {
    c.PickupAt = form.m_pickup_str;
    return;
  }
  c.ShipName = Joined(form.namefirst_s, form.namelast_s);
  c.ShipCompany = form.company_s;
  c.ShipAddress1 = form.address_s;
  c.ShipAddress2 = form.address2_s;
  c.ShipCity = form.city_s;
  c.ShipState = form.state_s;
  c.ShipZip = form.zip_s;
  c.ShipPhone = form.phone_s;
  c.ShipVia = form.m_shipmethod_str;
}

void CStep4Presenter::FillPayment(const CCardData& card, bool pickup) {
  // The card counts unless the store never takes card details, or takes none for pickup orders.
  if (card.Number.empty() || !CardDetailsAllowed(m_context.Catalog.CardsAccepted, pickup)) return;
  m_content.PaymentLine = kPaymentTypePrefix + PaymentOptionName(card.Type);
  // A number this short is no card number to mask.
  if (card.Number.size() <= 5) return;
  m_content.MaskedCard = MaskedCardText(card.Number);
  m_content.Expiry = CardExpiryText(card.ExpiryMonthIndex, card.ExpiryYearIndex);
}

void CStep4Presenter::FillLines() {
  const CPricedOrder& priced = m_context.Order.Priced;
  CLMSession& session = m_context.Order.Session;
  for (CProductSummaryItem& line : session.Summary) line = {};
  std::size_t l = 0;
  for (const CPricedLine& line : priced.Lines) {
    if (l >= session.Summary.size()) break;
    CProductSummaryItem& item = session.Summary[l];
    item.Used = 1;
    if (l + 1 == session.Summary.size()) {
      // The last line only says that there are more products than lines.
      item.DisplayName = kMoreLinesText;
    } else {
      item.Copies = Number(line.Copies);
      item.DisplayName = line.DisplayName.empty() ? line.Name : line.DisplayName;
      item.UnitPrice = Price(line.UnitPrice);
      item.LineTotal = Price(line.LineTotal);
    }
    ++l;
  }
  m_content.Lines = session.Summary;
}

void CStep4Presenter::FillAmounts() {
  const CPricedOrder& priced = m_context.Order.Priced;
  const COrderTotals& t = priced.Totals;
  CReviewContent& c = m_content;
  c.ShowCD = priced.CD.Quantity >= 1;
  if (c.ShowCD) {
    c.CD = {Number(priced.CD.Quantity), priced.CD.Name, Price(priced.CD.UnitPrice), Price(priced.CD.Total),
            1};
  }
  c.ShowDiscount = t.Discount > 0;
  if (c.ShowDiscount) c.Discount = FormatPrice(t.Discount, true, false);
  c.Subtotal = Price(t.Subtotal);
  c.Shipping = Price(t.Shipping);
  c.Tax = Price(t.Tax);
  c.Total = Price(t.Total);
}

void CStep4Presenter::CheckPrintQuality() {
  const CCatalog& catalog = m_context.Catalog;
  const COrder& order = m_context.Order;
  const int slots = static_cast<int>(std::min<std::size_t>(catalog.Products.size(), CPhoto::kSlots));
  for (std::size_t p = 0; p < order.Photos.size(); ++p) {
    const CPhoto* photo = order.Photos[p].get();
    if (!photo) continue;
    int width = 0, height = 0;
    bool sized = false, known = false;
    for (int slot = 0; slot < slots; ++slot) {
      if (photo->Quantity[slot] <= 0) continue;
      if (!sized) {
        known = PhotoSize(m_thumbnails, *photo, width, height);
        sized = true;
      }
      // A photo that cannot be decoded is reported by Step 1's preview, not here.
      if (!known) break;
      const CProduct& product = *catalog.Products[slot];
      if (PreviewQualityGood(*photo, slot, &product, width, height)) continue;
      const std::string photoName = photo->FileName.empty()
                                        ? std::filesystem::path(photo->SourcePath).filename().string()
                                        : photo->FileName;
      const std::string productName = product.DisplayName.empty() ? product.Name : product.DisplayName;
      m_preflight.push_back({static_cast<int>(p), slot, photoName + " on " + productName});
    }
  }
}

bool CStep4Presenter::RenderThumbnail(std::size_t entry, int side, CRaster& out, std::string& why) {
  if (entry >= m_preflight.size() || side <= 0) return false;
  const CPreflightEntry& e = m_preflight[entry];
  const COrder& order = m_context.Order;
  const CCatalog& catalog = m_context.Catalog;
  if (e.Photo < 0 || static_cast<std::size_t>(e.Photo) >= order.Photos.size() || !order.Photos[e.Photo] ||
      e.Product < 0 || static_cast<std::size_t>(e.Product) >= catalog.Products.size())
    return false;
  const CPhoto& photo = *order.Photos[e.Photo];
  const CProduct& product = *catalog.Products[e.Product];
  int width = 0, height = 0;
  if (!m_thumbnails.PhotoSize(photo, width, height, why)) return false;
  const CPreviewRect frame = PreviewFrame({0, 0, side, side}, width, height, product.iMediaWidthInches1000,
                                          product.iMediaHeightInches1000, photo.Turn != 0, photo.Rotation);
  const CPreviewRect painted = PaintedFrame(frame, photo.Rotation);
  if (painted.IsEmpty()) return false;
  return RenderPreview(m_thumbnails, photo, e.Product, product, m_context.Sepia, painted.Width,
                       painted.Height, out, why);
}

CPageMove CStep4Presenter::OnNext() {
  // A press that arrives while the order is being placed (the progress window lets events through)
  // starts nothing.
  if (m_placing) return CPageMove::StayHere();
  m_placing = true;
  // Back, Next, Cancel, the close box and a return to the start wait until the placement is over.
  CSheetBusy busy(m_sheet);
  ++m_placements;

  COrderForm& form = m_context.Form;
  const CLMSession& session = m_context.Order.Session;
  // The card the order goes out with, for the confirmation (a placed order's session is reset).
  CCardData card = m_savedOrder ? CCardData{session.CardType, session.CardNumber, session.ExpiryMonthIndex,
                                            session.ExpiryYearIndex, ""}
                                : form.Card;
  card.SecurityCode.clear();
  const CPlacementSettings& settings = m_context.Placement;
  const int exportNumber = settings.Xconnect.CurrentOrderNum;
  COrderPlacement placement(m_context.Catalog, m_context.Order, form, settings, m_context.Ui,
                            m_context.Log != nullptr ? *m_context.Log : NullLogSink(), m_context.Clients);
  const int result = placement.PlaceOrder();
  // The card's security code is kept only until the gateway has answered.
  if (placement.GatewayAnswered()) form.Card.SecurityCode.clear();
  // The stand-alone order number advanced with the export; the next order takes the next one.
  m_context.Placement.Xconnect.CurrentOrderNum = placement.Settings().Xconnect.CurrentOrderNum;
  m_placing = false;
  if (result == -1) return CPageMove::StayHere();

  m_result = {};
  m_result.Succeeded = placement.Succeeded();
  m_result.OrderNumber = placement.OrderNumber();
  m_result.ExportNumber = exportNumber;
  m_result.OrderTimeText = placement.OrderTimeText();
  if (m_result.OrderTimeText.empty() && m_result.Succeeded)
    m_result.OrderTimeText = LocalTimeText(kOrderTimeFormat);
  m_result.GatewayText = placement.Payment().TransactionDetails;
  m_result.Card = card;
  return CPageMove::Forward();
}
