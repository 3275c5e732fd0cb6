// The review page without a window: the order lines and "(more)", the amounts, the payment line,
// pickup against shipping, a saved order shown as charged, the print-quality list, and Next placing
// one order while the sheet refuses to move.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Pricing.h"
#include "submit/OrderPlacement.h"
#include "tests/pages/ReviewBed.h"

namespace fs = std::filesystem;

namespace {

// Gives each parameterized case its Name as the suffix gtest prints, such as
// SummaryLines/TwelveProducts, so each name must be unique within its suite and usable as an
// identifier.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
  return info.param.Name;
}

// Each TEST_F and TEST_P gets a fresh fixture, so the catalog, order, form, views and temp files
// that CReviewBed holds start anew for every case.
class Step4Test : public ::testing::Test, protected CReviewBed {};

// --- Order lines ------------------------------------------------------------------------------

struct CLinesCase {
  const char* Name;
  int Products;          // each ordered once, at 100 + index pennies
  int UsedLines;         // summary lines marked present
  const char* LastLine;  // the product text of the last used line
};

class SummaryLines : public Step4Test, public ::testing::WithParamInterface<CLinesCase> {};

// Product i costs 100 + i pennies and is ordered once on a single photo, so twelve products give
// 12 × 100 + (0 + … + 11) = 1266 pennies. Ten lines fit: nine products, with the tenth slot turned
// into "(more)" as soon as a tenth product exists, which is why ten products also end on "(more)".
TEST_P(SummaryLines, NineLinesThenMoreWhileTheTotalsCoverEveryProduct) {
  const CLinesCase& c = GetParam();
  int subtotal = 0;
  auto photo = std::make_unique<CPhoto>();
  for (int i = 0; i < c.Products; ++i) {
    // Quantity[i] pairs with the i-th product added, since products are added in index order.
    AddProduct("p" + std::to_string(i), 100 + i);
    photo->Quantity[i] = 1;
    subtotal += 100 + i;
  }
  Order.Photos.push_back(std::move(photo));
  OpenReview();

  const CReviewContent& review = ReviewView.Review;
  int used = 0;
  // Summing Used counts the marked lines; with the next check this pins where the list ends, e.g.
  // 10 marked lines with Lines[9] reading "(more)" for twelve products.
  for (const CProductSummaryItem& line : review.Lines) used += line.Used;
  EXPECT_EQ(used, c.UsedLines);
  EXPECT_EQ(review.Lines[c.UsedLines - 1].DisplayName, c.LastLine);
  // 100 pennies show as "1.00" both as the unit price and as the line price of one copy.
  EXPECT_EQ(review.Lines[0], (CProductSummaryItem{"1", "p0", "1.00", "1.00", 1}));
  if (c.Products > 9) {
    // The "(more)" line carries no quantity or prices, only its marker and Used set.
    EXPECT_EQ(review.Lines[9], (CProductSummaryItem{"", "(more)", "", "", 1}));
  }
  // The amounts count every product, including the ones folded into "(more)"; with no tax,
  // shipping or promotion set up, the total equals the subtotal.
  EXPECT_EQ(review.Subtotal, FormatPrice(subtotal, false, false));
  EXPECT_EQ(review.Total, FormatPrice(subtotal, false, false));
  EXPECT_EQ(Order.Priced.Totals.Copies, c.Products);
  // The session record holds the lines the order was reviewed with, in its file too.
  CLMSession saved;
  // Loading a fresh CLMSession from SessionPath checks what opening the review wrote to disk, not
  // only the record in memory.
  ASSERT_TRUE(saved.Load(SessionPath()));
  EXPECT_EQ(saved.Summary, review.Lines);
  EXPECT_EQ(saved.Subtotal, subtotal);
  EXPECT_EQ(saved.Copies, c.Products);
}

// The four cases sit around the nine-line limit: above it, at the first count that needs "(more)",
// exactly full, and a single line.
INSTANTIATE_TEST_SUITE_P(Cases, SummaryLines,
                         ::testing::Values(CLinesCase{"TwelveProducts", 12, 10, "(more)"},
                                           CLinesCase{"TenProducts", 10, 10, "(more)"},
                                           CLinesCase{"NineProductsFitTheLines", 9, 9, "p8"},
                                           CLinesCase{"OneProduct", 1, 1, "p0"}),
                         CaseName<CLinesCase>);

// --- Amounts ----------------------------------------------------------------------------------

struct CAmountsCase {
  const char* Name;
  int FixedDiscount;  // a whole-order promotion of this many pennies; 0: no promotion code
  int CDCopies;
  bool ShowDiscount;
  const char* Discount;
  bool ShowCD;
  const char* Subtotal;
  const char* Total;
};

class ReviewAmounts : public Step4Test, public ::testing::WithParamInterface<CAmountsCase> {};

// Three 4x6 prints at 300 pennies make a 9.00 subtotal. A fixed 250 penny whole-order promotion
// lowers only the total, 9.00 − 2.50 = 6.50, shown as "(2.50)"; without one the discount line is
// hidden and its text empty. Two CDs at 500 pennies add 10.00 to the subtotal, giving 19.00.
TEST_P(ReviewAmounts, DiscountInParenthesesOnlyAboveZeroAndTheCDLine) {
  const CAmountsCase& c = GetParam();
  AddProduct("4x6", 300);
  auto photo = std::make_unique<CPhoto>();
  photo->Quantity[0] = 3;
  Order.Photos.push_back(std::move(photo));
  Catalog.CDOffer.Description = "Photo CD";
  Catalog.CDOffer.PricePennies = 500;
  Order.CDQuantity = c.CDCopies;
  if (c.FixedDiscount > 0) {
    auto promotion = std::make_unique<CPromotion>();
    promotion->Code = "SAVE";
    promotion->Type = kPromoFixed | kPromoWholeOrder;
    promotion->Amount = c.FixedDiscount;
    // The window runs from an hour ago to an hour ahead, so the promotion is current whenever the
    // test runs.
    promotion->Start = std::time(nullptr) - 3600;
    promotion->End = std::time(nullptr) + 3600;
    Catalog.Promotions.push_back(std::move(promotion));
    // The form holds "save" in lower case while the code is "SAVE"; the DiscountOf250 case still
    // expects the discount, so the match must ignore case.
    Context.Form.m_promo = "save";
  }
  OpenReview();

  const CReviewContent& review = ReviewView.Review;
  EXPECT_EQ(review.ShowDiscount, c.ShowDiscount);
  EXPECT_EQ(review.Discount, c.Discount);
  EXPECT_EQ(review.ShowCD, c.ShowCD);
  if (c.ShowCD) {
    // Quantity 2 at a 5.00 unit price gives the 10.00 line price.
    EXPECT_EQ(review.CD, (CProductSummaryItem{"2", "Photo CD", "5.00", "10.00", 1}));
  }
  EXPECT_EQ(review.Subtotal, c.Subtotal);
  EXPECT_EQ(review.Tax, "0.00") << "no pricing services: no tax rules";
  EXPECT_EQ(review.Total, c.Total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewAmounts,
    ::testing::Values(CAmountsCase{"NoDiscountHidesItsLine", 0, 0, false, "", false, "9.00", "9.00"},
                      CAmountsCase{"DiscountOf250", 250, 0, true, "(2.50)", false, "9.00", "6.50"},
                      CAmountsCase{"TwoCDs", 0, 2, false, "", true, "19.00", "19.00"}),
    CaseName<CAmountsCase>);

// --- Payment line -----------------------------------------------------------------------------

struct CPaymentCase {
  const char* Name;
  const char* Number;
  int CardsAccepted;
  bool Pickup;
  const char* PaymentLine;
  const char* Masked;
  const char* Expiry;
};

class PaymentLine : public Step4Test, public ::testing::WithParamInterface<CPaymentCase> {};

// Numbers of six or more characters show as ten X's plus their last four (550001 gives
// XXXXXXXXXX0001); a five-character number keeps the brand line but gets no mask or expiry, and an
// empty number shows nothing. Two cases add an extra bit to CardsAccepted: one empties the block
// in every case, the other only when pickup is set.
TEST_P(PaymentLine, BrandMaskAndExpiryWhenTheCardCounts) {
  const CPaymentCase& c = GetParam();
  Catalog.CardsAccepted = c.CardsAccepted;
  Context.Form.pickup = c.Pickup ? 1 : 0;
  Context.Form.Card = {1, c.Number, 2, 5, "737"};  // Mastercard, March 2012
  OpenReview();

  EXPECT_EQ(ReviewView.Review.PaymentLine, c.PaymentLine);
  // The mask is ten X's whatever the length, so 16- and 6-character numbers give masks of the same
  // width.
  EXPECT_EQ(ReviewView.Review.MaskedCard, c.Masked);
  EXPECT_EQ(ReviewView.Review.Expiry, c.Expiry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentLine,
    ::testing::Values(CPaymentCase{"FullNumber", "5500000000000004", 3, false, "Payment Type: Mastercard",
                                   "XXXXXXXXXX0004", "Mar/2012"},
                      CPaymentCase{"FiveCharactersNoMaskNoExpiry", "55000", 3, false,
                                   "Payment Type: Mastercard", "", ""},
                      CPaymentCase{"SixCharactersMasked", "550001", 3, false, "Payment Type: Mastercard",
                                   "XXXXXXXXXX0001", "Mar/2012"},
                      CPaymentCase{"NoNumber", "", 3, false, "", "", ""},
                      CPaymentCase{"CardsNeverSent", "5500000000000004", 3 | 0x2000, false, "", "", ""},
                      CPaymentCase{"NoCardForPickup", "5500000000000004", 3 | 0x1000, true, "", "", ""},
                      CPaymentCase{"NoCardForPickupButShipped", "5500000000000004", 3 | 0x1000, false,
                                   "Payment Type: Mastercard", "XXXXXXXXXX0004", "Mar/2012"}),
    CaseName<CPaymentCase>);

// The card reaches the session when the customer places the order, not when the review is shown.
TEST_F(Step4Test, ActivationRecordsTheFiguresButNotTheCard) {
  // The form holds a full card, yet after the review opens neither the saved file nor the session
  // in memory holds its number or security code.
  Catalog.CardsAccepted = 3;
  Context.Form.Card = {0, "4111111111111111", 2, 5, "737"};
  OpenReview();

  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath()));
  EXPECT_EQ(saved.CardNumber, "");
  EXPECT_EQ(saved.CardSecurityCode, "");
  // Checking the session in memory as well shows the card was not merely skipped when the file was
  // written.
  EXPECT_EQ(Order.Session.CardNumber, "");
}

// --- Pickup and shipping ----------------------------------------------------------------------

struct CDeliveryCase {
  const char* Name;
  bool Pickup;
  const char* Shipping;
  const char* Total;
};

class Delivery : public Step4Test, public ::testing::WithParamInterface<CDeliveryCase> {};

// One 1.00 print plus Ground at 400 pennies: shipped totals 1.00 + 4.00 = 5.00, pickup charges
// 0.00 and totals 1.00. The ship-to fields are filled in both cases, so pickup must blank them
// rather than find them empty.
TEST_P(Delivery, PickupShowsItsPlaceAndNoShipToOrShippingEvenWithShipToKeys) {
  const CDeliveryCase& c = GetParam();
  AddProduct("4x6", 100);
  auto photo = std::make_unique<CPhoto>();
  photo->Quantity[0] = 1;
  Order.Photos.push_back(std::move(photo));
  auto ground = std::make_unique<CShipMethod>();
  ground->Name = "Ground";
  ground->BasePricePennies = 400;
  Catalog.ShipMethods.push_back(std::move(ground));
  COrderForm& form = Context.Form;
  form.pickup = c.Pickup ? 1 : 0;
  form.m_pickup_str = "Main Street";
  // The method is picked by name, matching the "Ground" entry added above.
  form.m_shipmethod_str = "Ground";
  form.namefirst_s = "Bo";
  form.namelast_s = "Ray";
  form.city_s = "Troy";
  OpenReview();

  const CReviewContent& review = ReviewView.Review;
  EXPECT_EQ(review.ShowShipTo, !c.Pickup);
  EXPECT_EQ(review.ShowShipping, !c.Pickup);
  EXPECT_EQ(review.ShowPickup, c.Pickup);
  EXPECT_EQ(review.PickupAt, c.Pickup ? "Main Street" : "");
  EXPECT_EQ(review.ShipVia, c.Pickup ? "" : "Ground");
  EXPECT_EQ(review.ShipName, c.Pickup ? "" : "Bo Ray");
  EXPECT_EQ(review.ShipCity, c.Pickup ? "" : "Troy");
  EXPECT_EQ(review.Shipping, c.Shipping);
  EXPECT_EQ(review.Total, c.Total);
}

INSTANTIATE_TEST_SUITE_P(Cases, Delivery,
                         ::testing::Values(CDeliveryCase{"Pickup", true, "0.00", "1.00"},
                                           CDeliveryCase{"Shipped", false, "4.00", "5.00"}),
                         CaseName<CDeliveryCase>);

// --- A saved order ----------------------------------------------------------------------------

struct CSavedCase {
  const char* Name;
  bool Resubmission;  // opened at start from the saved session
  bool Paid;          // the session records the payment of its order
};

class SavedOrder : public Step4Test, public ::testing::WithParamInterface<CSavedCase> {};

// The session holds an earlier pricing: 1200 − 250 + 400 + 66 = 1416. The review must show those
// figures instead of repricing the changed catalog, leave the session and its file alone, and
// offer only Next.
TEST_P(SavedOrder, ShowsTheSavedLinesAndChargedFiguresAndOffersOnlyNext) {
  const CSavedCase& c = GetParam();
  CLMSession& session = Order.Session;
  session.Subtotal = 1200;
  session.PromotionDiscount = 250;
  session.Shipping = 400;
  session.Tax = 66;
  session.Total = 1416;
  session.Copies = 12;
  session.CDQuantity = 1;
  session.CDUnitPrice = 500;
  session.CDDescription = "Photo CD";
  session.Summary[0] = {"12", "4x6 glossy", "0.58", "7.00", 1};
  session.Items.push_back(std::make_unique<CUploadItem>());
  session.CardNumber = "4111111111111111";
  session.ExpiryMonthIndex = 2;
  session.ExpiryYearIndex = 5;
  // In the second case Resubmission is false, so only the recorded payment can make the review
  // treat the order as saved.
  if (c.Paid) RecordPaymentInSession(session, {"T1", "Paid", "Transaction Approved"});
  Order.Resubmission = c.Resubmission;
  Catalog.CardsAccepted = 1;
  // The catalog changed since: pricing it now would give other figures.
  AddProduct("4x6", 999);
  auto photo = std::make_unique<CPhoto>();
  photo->Quantity[0] = 3;
  Order.Photos.push_back(std::move(photo));
  OpenReview();

  const CReviewContent& review = ReviewView.Review;
  EXPECT_TRUE(Review.ShowsSavedOrder());
  EXPECT_EQ(review.Lines[0], session.Summary[0]);
  // Only the one saved line is marked; the next is unused.
  EXPECT_EQ(review.Lines[1].Used, 0);
  EXPECT_EQ(review.Subtotal, "12.00");
  EXPECT_EQ(review.Discount, "(2.50)");
  EXPECT_EQ(review.Shipping, "4.00");
  EXPECT_EQ(review.Tax, "0.66");
  EXPECT_EQ(review.Total, "14.16");
  EXPECT_EQ(review.CD, (CProductSummaryItem{"1", "Photo CD", "5.00", "5.00", 1}));
  EXPECT_EQ(review.MaskedCard, "XXXXXXXXXX1111");
  EXPECT_EQ(Order.Priced.Totals.Total, 1416);
  EXPECT_EQ(session.Subtotal, 1200) << "the session keeps what was charged";
  EXPECT_FALSE(fs::exists(SessionPath())) << "a saved order is not written over";
  // OfferedButtons is a bit mask, and only the Next bit may be set.
  EXPECT_EQ(Flow.OfferedButtons(), unsigned{kWizardNext});
  Flow.Back();
  // Back is refused, so the page stays on Step 4.
  EXPECT_EQ(Flow.CurrentPage(), kStep4Page);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedOrder,
                         ::testing::Values(CSavedCase{"ResubmittedAtStart", true, false},
                                           CSavedCase{"PaidOrderSentAgainFromTheForm", false, true}),
                         CaseName<CSavedCase>);

// --- Print quality ----------------------------------------------------------------------------

// Only the prints below the quality rule are listed: a 600 × 400 photo gives 100 pixels per inch on
// 6 × 4 inches (listed) and 200 on 3 × 2 (not); a 1200 × 800 one 200 on 6 × 4 (not).
TEST_F(Step4Test, ListsThePrintsThatWouldCarryTheQualityWarningWithThumbnails) {
  AddProduct("6x4", 100, 6000, 4000);
  AddProduct("3x2", 50, 3000, 2000);
  // Photo 0 is ordered once on each size and photo 1 twice on 6x4 only; each list follows the
  // order in which the products were added.
  AddPhoto(600, 400, {1, 1});
  AddPhoto(1200, 800, {2, 0});
  OpenReview();

  // A single entry, photo0 on 6x4, the only pairing below the rule; the 1200 × 800 photo adds
  // none.
  ASSERT_EQ(ReviewView.Preflight, (std::vector<CPreflightEntry>{{0, 0, "photo0.jpg on 6x4"}}));
  CRaster thumbnail;
  std::string why;
  // The 600 × 400 photo shrinks into the 96-pixel square keeping 3:2, so 96 × 64.
  ASSERT_TRUE(Review.RenderThumbnail(0, 96, thumbnail, why)) << why;
  EXPECT_EQ(thumbnail.Width(), 96) << "a landscape print takes the square's width";
  EXPECT_EQ(thumbnail.Height(), 64);
  // With one entry listed, index 1 is refused.
  EXPECT_FALSE(Review.RenderThumbnail(1, 96, thumbnail, why));
}

// --- Placing the order ------------------------------------------------------------------------

// Presses during the placement: Next again (the sheet's and a direct one), Back, Cancel and a
// return to the start. Only one order is placed; the return waits for the placement and then runs.
TEST_F(Step4Test, PressesDuringThePlacementStartNothingAndAreRefusedOrDeferred) {
  // The order takes export number 7, which Done shows, and the counter then stands at 8.
  StandAlone(7);
  AddProduct("6x4", 100);
  AddPhoto(900, 600, {1});
  AddPhoto(900, 600, {2});
  OpenReview();
  int pageDuring = -1;
  bool closedDuring = true;
  CPageMove secondNext;
  // The hook runs while the placement started by Flow.Next below is still in progress, and records
  // each press's outcome for the checks after it.
  Ui.DuringPlacement = [&] {
    // A direct second OnNext must answer StayHere instead of starting a second placement.
    secondNext = Review.OnNext();
    Flow.Next();
    Flow.Back();
    // QueryCancel refuses to close while busy, and asks no quit question either.
    closedDuring = Flow.QueryCancel();
    // The return is held back: the page still reads Step 4 right after it, and the welcome page
    // comes only once the placement ends.
    Flow.ReturnToStart();
    pageDuring = Flow.CurrentPage();
  };

  Flow.Next();

  EXPECT_EQ(secondNext, CPageMove::StayHere());
  EXPECT_EQ(pageDuring, kStep4Page);
  EXPECT_FALSE(closedDuring);
  // One placement despite the sheet's Next and the direct OnNext pressed during it.
  EXPECT_EQ(Review.Placements(), 1);
  EXPECT_TRUE(Review.Result().Succeeded) << ::testing::PrintToString(Ui.Texts());
  EXPECT_TRUE(Ui.Texts().empty()) << "no quit question while busy";
  EXPECT_TRUE(fs::exists(Temp / "orders" / "orders.xml"));
  // A second export would have landed in orders1.xml.
  EXPECT_FALSE(fs::exists(Temp / "orders" / "orders1.xml")) << "one order only";
  EXPECT_EQ(Flow.CurrentPage(), kWelcomePage) << "the return to the start ran once the placement ended";
  EXPECT_EQ(Context.Placement.Xconnect.CurrentOrderNum, 8) << "the next export takes the next number";
}

TEST_F(Step4Test, StandAloneOrderGoesToDoneWithItsExportNumber) {
  StandAlone(7);
  AddProduct("6x4", 100);
  // Three copies of the one product, which Done shows as "3".
  AddPhoto(900, 600, {3});
  Context.Form.namefirst = "Ann";
  Context.Form.namelast = "Lee";
  OpenReview();

  Flow.Next();

  ASSERT_EQ(Flow.CurrentPage(), kDonePage) << ::testing::PrintToString(Ui.Texts());
  EXPECT_EQ(DoneView.Done.Confirmation, "7");
  EXPECT_EQ(DoneView.Done.ActionText, "Start Again");
  EXPECT_EQ(DoneView.Done.Copies, "3");
  EXPECT_EQ(DoneView.Done.Name, "Ann Lee");
  EXPECT_FALSE(DoneView.Done.DateText.empty());
}

// The order server cannot be reached and the customer cancels the retry box: the order waits in
// its session file and the Done page offers to send it again from the form.
TEST_F(Step4Test, CancelInTheRetryBoxLeadsToDoneWithResubmit) {
  AddProduct("6x4", 100);
  AddPhoto(900, 600, {1});
  int opened = 0;
  // Every attempt to open the proxy session fails with -1; the counter proves at least one attempt
  // was made.
  Context.Clients.OpenProxySession = [&](CProxyClient&, bool) {
    ++opened;
    return -1;
  };
  // The single scripted answer cancels the retry box, and the test expects exactly one message
  // shown.
  Ui.Answers = {IDCANCEL};
  OpenReview();

  Flow.Next();

  EXPECT_GE(opened, 1);
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{kSubmitProblemText});
  ASSERT_EQ(Flow.CurrentPage(), kDonePage);
  EXPECT_EQ(DoneView.Done.Confirmation, "Error submitting order!");
  EXPECT_EQ(DoneView.Done.ActionText, "Resubmit");
  EXPECT_EQ(DoneView.Done.ActionToolTip, "Re-submit the print order");
  // Resubmit leads back to Step 3, the form, from which the order is sent again.
  Done.ActionPressed();
  EXPECT_EQ(Flow.CurrentPage(), kStep3Page);
}

// A preparation that fails keeps the customer on the review page with Back.
TEST_F(Step4Test, PlacementThatDoesNotStartStaysOnTheReview) {
  StandAlone(7);
  AddProduct("6x4", 100);
  // The photo's source file is deleted before the review, so preparing the order fails before
  // anything is sent.
  CPhoto& gone = AddPhoto(900, 600, {1});
  fs::remove(gone.SourcePath);
  OpenReview();

  Flow.Next();

  EXPECT_EQ(Flow.CurrentPage(), kStep4Page);
  ASSERT_FALSE(Ui.Texts().empty());
  EXPECT_EQ(Ui.Texts().back(), kPreparationErrorText);
  // Unlike a saved order, a failed preparation offers both Back and Next again.
  EXPECT_EQ(Flow.OfferedButtons(), unsigned{kWizardBack | kWizardNext});
  Flow.Back();
  EXPECT_EQ(Flow.CurrentPage(), kStep3Page);
}

}  // namespace
