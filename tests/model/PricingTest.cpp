// Order pricing: price breaks, subtotal, promotions and coupons, shipping by weight, tax rules, price text.
#include <gtest/gtest.h>

#include <optional>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

// One band of a price or weight table: From, To and the price in pennies. In these tables a To of
// 0 marks the open-ended last band, as in {50, 0, 19} where 500 copies still price at 19.
struct Break {
  int From;
  int To;
  int Price;
};

// A catalog and an order built up case by case; every amount in the expectations is worked by hand.
class PricingFixture {
 public:
  // Turns price breaks on only when some are given, then copies them into the product's break
  // arrays by position. The returned reference points into an owning pointer held by
  // Catalog.Products, so it stays valid when later products grow the vector.
  CProduct& AddProduct(const std::string& name, int unitPrice, const std::vector<Break>& breaks = {},
                       int weight = 0) {
    auto product = std::make_unique<CProduct>();
    product->Name = name;
    product->iUnitPricePennies = unitPrice;
    product->iWeightOunces100 = weight;
    product->bUsePriceBreaks = breaks.empty() ? 0 : 1;
    product->iNumPriceBreaks = static_cast<int>(breaks.size());
    for (std::size_t i = 0; i < breaks.size(); ++i) {
      product->iFrom[i] = breaks[i].From;
      product->iTo[i] = breaks[i].To;
      product->iPricePennies[i] = breaks[i].Price;
    }
    // The product is appended, so its catalog position is the order of AddProduct calls; AddPhoto
    // quantities and the coupon service's catalog-order walk both depend on that position.
    Catalog.Products.push_back(std::move(product));
    return *Catalog.Products.back();
  }
  // One photo with the given quantity for each product, by catalog position.
  void AddPhoto(const std::vector<int>& quantities) {
    auto photo = std::make_unique<CPhoto>();
    // Index i is the catalog position of the product, so {5, 3, 0} means 5 copies of the first
    // product, 3 of the second and none of the third.
    for (std::size_t i = 0; i < quantities.size(); ++i) photo->Quantity[i] = quantities[i];
    Order.Photos.push_back(std::move(photo));
  }
  // Each promotion is live from one hour before kNow to one hour after, so it applies under the
  // default FixedNow. Tests that probe the window or the minimum order overwrite those fields
  // through the returned reference.
  CPromotion& AddPromotion(const std::string& code, int type, int amount,
                           std::vector<std::string> applyTo = {}) {
    auto promotion = std::make_unique<CPromotion>();
    promotion->Code = code;
    promotion->Type = type;
    promotion->Amount = amount;
    promotion->ApplyToList = std::move(applyTo);
    promotion->Start = kNow - 3600;
    promotion->End = kNow + 3600;
    Catalog.Promotions.push_back(std::move(promotion));
    return *Catalog.Promotions.back();
  }
  // The CD quantity belongs to the order, while its price and weight belong to the catalog's
  // single CD offer; 2 CDs at 995 add 1,990 to the subtotal.
  void SetCD(int quantity, int price, int weight = 0) {
    Order.CDQuantity = quantity;
    Catalog.CDOffer.PricePennies = price;
    Catalog.CDOffer.WeightOunces100 = weight;
  }

  // This is the fixed clock that promotion windows are built around and that
  // CScriptedPricingServices::Now returns by default. 3600 is one hour in seconds.
  static constexpr std::time_t kNow = 1'300'000'000;

  CCatalog Catalog;
  COrder Order;
};

// Answers from what the test sets and records what pricing asked.
class CScriptedPricingServices : public CPricingServices {
 public:
  // Every code is recorded before answering, even when the lookup fails, so tests can check
  // whether the service was asked and with which text. An empty Coupon makes the lookup fail.
  bool GetCouponInfo(const std::string& code, CCouponInfo& info) override {
    CouponAsks.push_back(code);
    if (!Coupon) return false;
    info = *Coupon;
    return true;
  }
  // Counts each fetch so a test can prove the rules are fetched even when they are not marked
  // available.
  CTaxRuleSet GetTaxRules() override {
    ++TaxAsks;
    return TaxRules;
  }
  std::time_t Now() override { return FixedNow; }
  // This is the UTC offset in seconds; CouponCheck sets it as hours times 3600.
  long UtcOffsetSeconds() override { return Offset; }

  std::optional<CCouponInfo> Coupon;
  CTaxRuleSet TaxRules;
  std::time_t FixedNow = PricingFixture::kNow;
  long Offset = 0;
  std::vector<std::string> CouponAsks;
  int TaxAsks = 0;
};

// Uses the case's Name as the suffix of the generated test name, so names must be unique within a
// suite and use only letters, digits and underscores.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
  return info.param.Name;
}

// --- Price breaks -------------------------------------------------------------------------------

const std::vector<Break> kThreeBreaks = {{1, 9, 39}, {10, 49, 29}, {50, 0, 19}};

// Each entry of CopiesPerPhoto becomes its own photo ordering only this product. The break is
// chosen by the copies summed over all photos: {4, 6} counts as 10, which lands on 29. The table
// kThreeBreaks has the bands 1–9 at 39, 10–49 at 29 and 50 and up at 19.
struct BreakCase {
  const char* Name;
  std::vector<Break> Breaks;
  std::vector<int> CopiesPerPhoto;  // of the one product
  int UnitPrice;
  int ProductTotal;
};

class PriceBreaks : public ::testing::TestWithParam<BreakCase> {};

// Worked examples: 9 copies fall in 1–9, so 9 × 39 = 351. 49 copies sit on the upper edge of
// 10–49, so 49 × 29 = 1,421. 3 copies are below the first band 5–9, so they keep the unit price of
// 45, giving 135. With no CD, the subtotal equals the product total.
TEST_P(PriceBreaks, FirstFittingBreakPricesEveryCopy) {
  const BreakCase& c = GetParam();
  PricingFixture f;
  CProduct& product = f.AddProduct("4x6", 45, c.Breaks);
  for (int copies : c.CopiesPerPhoto) f.AddPhoto({copies});
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(product.AppliedUnitPrice, c.UnitPrice);
  EXPECT_EQ(product.ProductTotal, c.ProductTotal);
  EXPECT_EQ(f.Order.Totals.Subtotal, c.ProductTotal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceBreaks,
    ::testing::Values(BreakCase{"NineCopiesFirstBreak", kThreeBreaks, {9}, 39, 351},
                      BreakCase{"TenCopiesOnLowerEdge", kThreeBreaks, {10}, 29, 290},
                      BreakCase{"TenCopiesOverTwoPhotos", kThreeBreaks, {4, 6}, 29, 290},
                      BreakCase{"FortyNineOnUpperEdge", kThreeBreaks, {49}, 29, 1421},
                      BreakCase{"FiftyOpenEndedLast", kThreeBreaks, {50}, 19, 950},
                      BreakCase{"FiveHundredOpenEndedLast", kThreeBreaks, {500}, 19, 9500},
                      BreakCase{"BelowEveryBreakKeepsUnitPrice", {{5, 9, 39}, {10, 0, 29}}, {3}, 45, 135},
                      BreakCase{"NoCopies", kThreeBreaks, {0}, 45, 0},
                      BreakCase{"NoBreaksUnitPrice", {}, {7}, 45, 315}),
    CaseName<BreakCase>);

TEST(PriceBreakFlag, FlagOffIgnoresBreaks) {
  PricingFixture f;
  CProduct& product = f.AddProduct("4x6", 45, kThreeBreaks);
  // AddProduct turned the flag on because breaks were given; clearing it afterwards must make 10
  // copies pay 45 instead of the 29 from the 10–49 band.
  product.bUsePriceBreaks = 0;
  f.AddPhoto({10});
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(product.AppliedUnitPrice, 45);
}

// --- Subtotal -----------------------------------------------------------------------------------

TEST(ComputeSubtotal, SumsProductsCdWeightAndCopiesWithMultipliers) {
  // Weights per copy are 50 for 4x6 and 400 for Poster, and 120 for the CD. The photos give 4x6 2
  // + 3 = 5 copies at 30, which is 150.
  PricingFixture f;
  f.AddProduct("4x6", 30, {}, 50);
  CProduct& poster = f.AddProduct("Poster", 500, {}, 400);
  // A multiplier of 2 makes the poster's one ordered copy count as 2. That doubles its copies, its
  // price (2 × 500 = 1,000) and its weight (2 × 400).
  poster.CopyMultiplier = 2;
  f.AddPhoto({2, 1});
  f.AddPhoto({3, 0});
  f.SetCD(1, 995, 120);
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(f.Catalog.Products[0]->TotalCopies, 5);
  EXPECT_EQ(poster.TotalCopies, 2);
  EXPECT_EQ(poster.ProductTotal, 1000);
  EXPECT_EQ(f.Order.Totals.Subtotal, 150 + 1000 + 995);
  // 250 + 800 + 120 = 1,170. Copies count only product copies, 5 + 2 = 7; the CD is not counted.
  EXPECT_EQ(f.Order.Totals.Weight, 5 * 50 + 2 * 400 + 120);
  EXPECT_EQ(f.Order.Totals.Copies, 7);
}

// A second run must give 60, not 120. Product and order totals are rebuilt from zero on each call
// rather than added to.
TEST(ComputeSubtotal, RunAgainStartsFromZero) {
  PricingFixture f;
  f.AddProduct("4x6", 30);
  f.AddPhoto({2});
  ComputeSubtotal(f.Catalog, f.Order);
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(f.Catalog.Products[0]->ProductTotal, 60);
  EXPECT_EQ(f.Order.Totals.Subtotal, 60);
}

// 4,000,000,000 copies, and the same count times 1,000 pennies, both exceed the int limit
// 2,147,483,647. The expectation is that both totals stop at that limit rather than wrapping
// negative.
TEST(ComputeSubtotal, HugeQuantityPinsInsteadOfWrapping) {
  PricingFixture f;
  f.AddProduct("4x6", 1000);
  f.AddPhoto({2'000'000'000});
  f.AddPhoto({2'000'000'000});
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(f.Order.Totals.Subtotal, 2147483647);
  EXPECT_EQ(f.Order.Totals.Copies, 2147483647);
}

TEST(ResetCopyMultipliers, SetsEveryMultiplierToOne) {
  PricingFixture f;
  f.AddProduct("a", 1).CopyMultiplier = 2;
  f.AddProduct("b", 1).CopyMultiplier = 7;
  // PriceOrder relies on this reset: after an order priced with a doubling code, pricing again
  // without the code returns to single copies.
  ResetCopyMultipliers(f.Catalog);
  EXPECT_EQ(f.Catalog.Products[0]->CopyMultiplier, 1);
  EXPECT_EQ(f.Catalog.Products[1]->CopyMultiplier, 1);
}

// --- Promotions ---------------------------------------------------------------------------------

struct PromotionCase {
  // Typed is what the customer entered. ServiceAsked is whether the coupon service was consulted,
  // which in these cases happens exactly when a non-empty code yields no promotion discount.
  const char* Name;
  const char* PromoCode;
  int Type;
  int Amount;
  std::vector<std::string> ApplyTo;
  int MinOrder;
  const char* Typed;
  int ExpectedDiscount;
  bool ServiceAsked;
};

// The order of every promotion case: product "4x6" 12 copies at 50 (600), product "8x10" 1 copy at
// 405, and 2 CDs at 995 (1,990): subtotal 2,995.
class Promotions : public ::testing::TestWithParam<PromotionCase> {};

TEST_P(Promotions, DiscountOfTheFirstCandidate) {
  const PromotionCase& c = GetParam();
  PricingFixture f;
  f.AddProduct("4x6", 50);
  f.AddProduct("8x10", 405);
  f.AddPhoto({12, 1});
  f.SetCD(2, 995);
  // The subtotal must exist before ApplyCoupon, because percentages, caps and the minimum order
  // are all measured against it. The ASSERT stops the case if the hand-worked 600 + 405 + 1,990 =
  // 2,995 does not hold.
  ComputeSubtotal(f.Catalog, f.Order);
  ASSERT_EQ(f.Order.Totals.Subtotal, 2995);
  f.AddPromotion(c.PromoCode, c.Type, c.Amount, c.ApplyTo).MinOrder = c.MinOrder;
  CScriptedPricingServices services;
  // The discount is both returned and stored in Totals.Discount, and the test checks both.
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, c.Typed, services), c.ExpectedDiscount);
  EXPECT_EQ(f.Order.Totals.Discount, c.ExpectedDiscount);
  EXPECT_EQ(!services.CouponAsks.empty(), c.ServiceAsked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Promotions,
    ::testing::Values(
        // 10 % of 2,995 is 299.5 exactly; the float factor makes it 299.4999... and so 299.
        PromotionCase{"WholeOrderPercent", "SAVE", 17, 10, {}, 0, "SAVE", 299, false},
        PromotionCase{"WholeOrderFixed", "SAVE", 18, 250, {}, 0, "SAVE", 250, false},
        PromotionCase{"LowerCaseTypedFindsCapitals", "SAVE", 18, 250, {}, 0, "save", 250, false},
        PromotionCase{"MixedCasePromotionNeverFound", "Save", 18, 250, {}, 0, "Save", 0, true},
        PromotionCase{"OtherCodeNotFound", "SAVE", 18, 250, {}, 0, "SAV", 0, true},
        PromotionCase{"BelowMinimumOrderAsksService", "SAVE", 18, 250, {}, 3000, "SAVE", 0, true},
        PromotionCase{"OnMinimumOrder", "SAVE", 18, 250, {}, 2995, "SAVE", 250, false},
        // 1,990 x 15 % is 298.5 exactly; the float factor gives 298.49999... and so 298.
        PromotionCase{"PercentOnCdEntry", "CDDEAL", 1, 15, {"CD"}, 0, "CDDEAL", 298, false},
        PromotionCase{"FixedOnCdPerDisc", "CDDEAL", 2, 300, {"CD"}, 0, "CDDEAL", 600, false},
        PromotionCase{"FixedOnCdCappedAtCdLine", "CDDEAL", 2, 1500, {"CD"}, 0, "CDDEAL", 1990, false},
        PromotionCase{"CdEntryIsCaseSensitive", "CDDEAL", 1, 15, {"cd"}, 0, "CDDEAL", 0, true},
        PromotionCase{"FixedPerCopyOfListedProduct", "PRINTS", 2, 20, {"4x6"}, 0, "PRINTS", 240, false},
        PromotionCase{"FixedPerCopyCappedAtProductTotal", "PRINTS", 2, 80, {"4x6"}, 0, "PRINTS", 600, false},
        // 405 x 25 % = 101.25 -> 101; 600 x 25 % = 150.
        PromotionCase{
            "PercentOnTwoListedProducts", "PRINTS", 1, 25, {"8x10", "4x6"}, 0, "PRINTS", 251, false},
        PromotionCase{"ProductNamesExact", "PRINTS", 1, 25, {"4X6"}, 0, "PRINTS", 0, true},
        PromotionCase{"PercentBitWinsOverFixed", "SAVE", 16 | 2 | 1, 10, {}, 0, "SAVE", 299, false},
        PromotionCase{"NoKindBitGivesNothing", "SAVE", 16, 10, {}, 0, "SAVE", 0, true},
        PromotionCase{"DiscountLimitedToSubtotal", "SAVE", 18, 5000, {}, 0, "SAVE", 2995, false},
        PromotionCase{"NegativeAmountGivesNothing", "SAVE", 18, -400, {}, 0, "SAVE", 0, true},
        PromotionCase{"EmptyCodeAsksNobody", "", 18, 250, {}, 0, "", 0, false}),
    CaseName<PromotionCase>);

TEST(PromotionCorners, WholeOrderOnASingleProduct) {
  // Each case is a single product ordered once at a price equal to the subtotal, with a promotion
  // typed as "deal" against the code "DEAL".
  struct Case {
    int Subtotal;
    int Type;
    int Amount;
    int Discount;
  };
  const Case cases[] = {
      {1005, 17, 10, 100},  // 100.5 exactly, but the float factor gives 100.49999...
      {300, 18, 500, 300},  // fixed amount above the subtotal
  };
  for (const Case& c : cases) {
    PricingFixture f;
    f.AddProduct("4x6", c.Subtotal);
    f.AddPhoto({1});
    ComputeSubtotal(f.Catalog, f.Order);
    f.AddPromotion("DEAL", c.Type, c.Amount);
    CScriptedPricingServices services;
    EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "deal", services), c.Discount) << "subtotal " << c.Subtotal;
  }
}

// The first promotion ended one second before now, so the scan moves on to the second. Its window
// is Start == End == kNow and it still applies, so both window edges count as inside. One second
// later neither applies, and the failing service leaves 0.
TEST(PromotionCorners, WindowEdgesAndLaterCandidate) {
  PricingFixture f;
  f.AddProduct("4x6", 100);
  f.AddPhoto({10});
  ComputeSubtotal(f.Catalog, f.Order);
  CPromotion& expired = f.AddPromotion("WEEK", 18, 100);
  expired.End = PricingFixture::kNow - 1;
  CPromotion& current = f.AddPromotion("WEEK", 18, 200);
  current.Start = PricingFixture::kNow;
  current.End = PricingFixture::kNow;
  CScriptedPricingServices services;
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "WEEK", services), 200);
  services.FixedNow = PricingFixture::kNow + 1;
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "WEEK", services), 0);
}

// A match on code alone ends the scan. The first "WEEK" misses its 5,000 minimum against a
// subtotal of 1,000, and the second, which has no minimum, is never tried. The service is then
// asked exactly once.
TEST(PromotionCorners, FirstCandidateBelowMinimumStopsTheScan) {
  PricingFixture f;
  f.AddProduct("4x6", 100);
  f.AddPhoto({10});
  ComputeSubtotal(f.Catalog, f.Order);
  f.AddPromotion("WEEK", 18, 100).MinOrder = 5000;
  f.AddPromotion("WEEK", 18, 200);
  CScriptedPricingServices services;
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "WEEK", services), 0);
  EXPECT_EQ(services.CouponAsks, std::vector<std::string>{"WEEK"});
}

// Discount is the expected discount, Subtotal is the subtotal after doubling, and Multipliers
// holds the expected CopyMultiplier per catalog position.
struct DoublesCase {
  const char* Name;
  int Type;
  std::vector<std::string> ApplyTo;
  int Discount;
  int Subtotal;
  std::vector<int> Multipliers;
};

// 10 copies of "4x6" at 29 with the break (20 and up: 19), and 3 copies of "5x7" at 100.
class FreeDoubles : public ::testing::TestWithParam<DoublesCase> {};

// In these cases a promotion of type 4 sets a multiplier of 2 on the listed products (or on every
// product when bit 16 is also set). The subtotal is recomputed, so doubled copies can reach a new
// break. The discount equals what those products cost before doubling. Worked: 4x6 is 10 × 29 =
// 290 before and 20 × 19 = 380 after.
TEST_P(FreeDoubles, DoublesCopiesAndRepricesThroughBreaks) {
  const DoublesCase& c = GetParam();
  PricingFixture f;
  f.AddProduct("4x6", 29, {{20, 0, 19}});
  f.AddProduct("5x7", 100);
  f.AddPhoto({10, 3});
  ComputeSubtotal(f.Catalog, f.Order);
  ASSERT_EQ(f.Order.Totals.Subtotal, 590);
  // The amount is 0 because the doubling cases take the discount from the pre-doubling product
  // totals, not from Amount.
  f.AddPromotion("TWICE", c.Type, 0, c.ApplyTo);
  CScriptedPricingServices services;
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "TWICE", services), c.Discount);
  EXPECT_EQ(f.Order.Totals.Subtotal, c.Subtotal);
  EXPECT_EQ(f.Catalog.Products[0]->CopyMultiplier, c.Multipliers[0]);
  EXPECT_EQ(f.Catalog.Products[1]->CopyMultiplier, c.Multipliers[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeDoubles,
                         ::testing::Values(
                             // 4x6: 290 before; 20 x 19 = 380 after. 5x7 unchanged at 300.
                             DoublesCase{"ListedProductOnly", 4, {"4x6"}, 290, 380 + 300, {2, 1}},
                             // Everything: 590 before; 380 + 600 after.
                             DoublesCase{"WholeOrder", 4 | 16, {}, 590, 380 + 600, {2, 2}},
                             DoublesCase{"UnknownNameDoublesNothing", 4, {"Poster"}, 0, 590, {1, 1}}),
                         CaseName<DoublesCase>);

// The customer pays 380 − 290 = 90 for twenty copies. Doubling pushes the count onto the 20-and-up
// break, so the net charge falls below the 290 the ten copies cost.
TEST(FreeDoublesCorner, ProductsNetNinetyOnTwentyCopiesAtTheBreak) {
  PricingFixture f;
  f.AddProduct("4x6", 29, {{20, 0, 19}});
  f.AddPhoto({10});
  ComputeSubtotal(f.Catalog, f.Order);
  f.AddPromotion("TWICE", 4, 0, {"4x6"});
  CScriptedPricingServices services;
  const int discount = ApplyCoupon(f.Catalog, f.Order, "TWICE", services);
  EXPECT_EQ(discount, 290);
  EXPECT_EQ(f.Order.Totals.Subtotal, 380);
  EXPECT_EQ(f.Catalog.Products[0]->TotalCopies, 20);
  EXPECT_EQ(f.Order.Totals.Subtotal - discount, 90);
}

// --- Coupon service -----------------------------------------------------------------------------

struct CouponCase {
  // FreeCopies and Names are the service's answer. Discount and ItemsUsed are what ApplyCoupon
  // should return and store in CouponItemsUsed.
  const char* Name;
  bool Answered;
  int FreeCopies;
  std::vector<std::string> Names;
  int Discount;
  int ItemsUsed;
};

// "A" 5 copies at 30, "B" 3 copies at 50, "C" no copies at 70, in that catalog order.
class CouponService : public ::testing::TestWithParam<CouponCase> {};

// Free copies are spent walking the catalog in catalog order, skipping products not named or
// without copies, each at the product's applied unit price. Worked: 7 free copies take all 5 of A
// (150) and then 2 of B (100), giving 250. 20 free copies stop at the 8 that exist, giving 150 +
// 150.
TEST_P(CouponService, FreeCopiesTakenInCatalogOrder) {
  const CouponCase& c = GetParam();
  PricingFixture f;
  f.AddProduct("A", 30);
  f.AddProduct("B", 50);
  f.AddProduct("C", 70);
  f.AddPhoto({5, 3, 0});
  ComputeSubtotal(f.Catalog, f.Order);
  // Stale values are set here so the test proves that a service lookup overwrites both fields,
  // even when it fails and leaves 0 items.
  f.Order.CouponItemsUsed = 99;
  f.Order.CouponCodeUsed = "OLD";
  CScriptedPricingServices services;
  if (c.Answered) services.Coupon = CCouponInfo{c.FreeCopies, 0, c.Names};
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "gift-7", services), c.Discount);
  EXPECT_EQ(services.CouponAsks, std::vector<std::string>{"gift-7"});  // as typed, not upper-cased
  EXPECT_EQ(f.Order.CouponItemsUsed, c.ItemsUsed);
  EXPECT_EQ(f.Order.CouponCodeUsed, "gift-7");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CouponService,
    ::testing::Values(CouponCase{"CatalogOrderNotListOrder", true, 4, {"B", "A"}, 4 * 30, 4},
                      CouponCase{"SpillsIntoNextProduct", true, 7, {"B", "A"}, 5 * 30 + 2 * 50, 7},
                      CouponCase{"MoreFreeThanCopies", true, 20, {"A", "B", "C"}, 150 + 150, 8},
                      CouponCase{"ProductWithoutCopiesSkipped", true, 2, {"C", "B"}, 2 * 50, 2},
                      CouponCase{"NamesCompareExactly", true, 2, {"a"}, 0, 0},
                      CouponCase{"NameListedTwiceFreesCopiesOnce", true, 10, {"A", "A"}, 5 * 30, 5},
                      CouponCase{"ZeroFreeCopies", true, 0, {"A"}, 0, 0},
                      CouponCase{"NegativeFreeCopies", true, -3, {"A"}, 0, 0},
                      CouponCase{"ServiceFails", false, 0, {}, 0, 0}),
    CaseName<CouponCase>);

TEST(CouponServiceCorners, FreeCopiesPayTheBreakPrice) {
  PricingFixture f;
  // 12 copies fall in the 10–49 band, so the applied unit price is 29, not 45.
  f.AddProduct("A", 45, kThreeBreaks);
  f.AddPhoto({12});
  ComputeSubtotal(f.Catalog, f.Order);
  CScriptedPricingServices services;
  services.Coupon = CCouponInfo{2, 1, {"A"}};
  // The free copies are valued at the applied break price: 2 × 29 = 58.
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "X", services), 2 * 29);
}

TEST(CouponServiceCorners, NotAskedKeepsPreviousItemsAndCode) {
  PricingFixture f;
  f.AddProduct("A", 100);
  f.AddPhoto({1});
  ComputeSubtotal(f.Catalog, f.Order);
  // A fixed promotion of 10 on a 100 subtotal gives its discount without consulting the service.
  f.AddPromotion("SAVE", 18, 10);
  f.Order.CouponItemsUsed = 3;
  f.Order.CouponCodeUsed = "EARLIER";
  CScriptedPricingServices services;
  EXPECT_EQ(ApplyCoupon(f.Catalog, f.Order, "SAVE", services), 10);
  EXPECT_TRUE(services.CouponAsks.empty());
  // Only a service lookup writes these two fields, so a discount found among the promotions leaves
  // the earlier values in place.
  EXPECT_EQ(f.Order.CouponItemsUsed, 3);
  EXPECT_EQ(f.Order.CouponCodeUsed, "EARLIER");
}

// --- CheckCoupon --------------------------------------------------------------------------------

struct CheckCase {
  // OffsetHours becomes services.Offset in seconds. An empty ServiceFreeCopies makes the lookup
  // fail. Acceptable is the expected CheckCoupon result.
  const char* Name;
  const char* Typed;
  long OffsetHours;
  std::optional<int> ServiceFreeCopies;  // none: the service fails
  bool Acceptable;
  bool ServiceAsked;
};

// One promotion "SPRING" from kNow + 2 h to kNow + 4 h, with a minimum order the empty order misses.
class CouponCheck : public ::testing::TestWithParam<CheckCase> {};

// The window is compared against Now plus the UTC offset. An offset of 3 h gives kNow + 3 h,
// inside 2–4 h; 2 h lands on Start and is accepted; 0 h is before the window and 5 h is past it.
// The 100,000 minimum does not block acceptance. Outside the window the service decides: one free
// copy is accepted, while zero copies or a failed lookup are not.
TEST_P(CouponCheck, PromotionInShiftedWindowOrServiceCopies) {
  const CheckCase& c = GetParam();
  PricingFixture f;
  // No products or photos are added, so the order is empty while the promotion's minimum is
  // 100,000.
  CPromotion& spring = f.AddPromotion("SPRING", 17, 10);
  spring.Start = PricingFixture::kNow + 2 * 3600;
  spring.End = PricingFixture::kNow + 4 * 3600;
  spring.MinOrder = 100000;
  CScriptedPricingServices services;
  services.Offset = c.OffsetHours * 3600;
  if (c.ServiceFreeCopies) services.Coupon = CCouponInfo{*c.ServiceFreeCopies, 0, {}};
  EXPECT_EQ(CheckCoupon(f.Catalog, c.Typed, services), c.Acceptable);
  EXPECT_EQ(!services.CouponAsks.empty(), c.ServiceAsked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CouponCheck,
    ::testing::Values(CheckCase{"EmptyIsAcceptable", "", 0, std::nullopt, true, false},
                      CheckCase{"ShiftedIntoWindow", "spring", 3, std::nullopt, true, false},
                      CheckCase{"ShiftOnStart", "SPRING", 2, std::nullopt, true, false},
                      CheckCase{"UnshiftedBeforeWindow", "SPRING", 0, std::nullopt, false, true},
                      CheckCase{"ShiftedPastWindow", "SPRING", 5, std::nullopt, false, true},
                      CheckCase{"ServiceWithCopies", "gift", 0, 1, true, true},
                      CheckCase{"ServiceWithNoCopies", "gift", 0, 0, false, true},
                      CheckCase{"ServiceFails", "gift", 0, std::nullopt, false, true}),
    CaseName<CheckCase>);

// --- Shipping -----------------------------------------------------------------------------------

class Shipping : public ::testing::Test {
 protected:
  // Ground is a 500 base plus 0, 250 or 500 by weight band. Express is a flat 900 with no bands.
  // The order of these calls fixes the method indexes: 0 is Ground and 1 is Express.
  void SetUp() override {
    AddMethod("Ground", 500, {{0, 1600, 0}, {1600, 3200, 250}, {3200, 0, 500}});
    AddMethod("Express", 900, {});
  }
  // The breaks are copied by position into the method's Breaks array, reusing Break as From, To
  // and an added charge in pennies.
  void AddMethod(const std::string& name, int base, const std::vector<Break>& breaks) {
    auto method = std::make_unique<CShipMethod>();
    method->Name = name;
    method->BasePricePennies = base;
    method->NumWeightBreaks = static_cast<int>(breaks.size());
    for (std::size_t i = 0; i < breaks.size(); ++i)
      method->Breaks[i] = {breaks[i].From, breaks[i].To, breaks[i].Price};
    m_f.Catalog.ShipMethods.push_back(std::move(method));
  }
  // The weight is written straight into the totals so shipping is tested without ComputeSubtotal.
  // The index selects a method in catalog order, and the function returns the charge
  // ComputeShipping stores.
  int ShippingFor(int weight, int index) {
    m_f.Order.Totals.Weight = weight;
    ComputeShipping(m_f.Catalog, m_f.Order, index);
    return m_f.Order.Totals.Shipping;
  }
  PricingFixture m_f;
};

// Each band covers the weights above From up to and including To. 1600 still pays 500, 1601 moves
// up to 750, 3200 stays at 750, and 3201 enters the open-ended band at 1,000.
TEST_F(Shipping, WeightBreaksExcludeTheirFrom) {
  const std::pair<int, int> cases[] = {{0, 500},    {1, 500},     {1600, 500},  {1601, 750},
                                       {3200, 750}, {3201, 1000}, {99999, 1000}};
  for (const auto& [weight, charge] : cases) EXPECT_EQ(ShippingFor(weight, 0), charge) << "weight " << weight;
}

// A weight of 2000 puts Ground in its second band: 500 + 250 = 750. An index of −1 is treated as
// 0, and any index past the end picks the last method, Express at 900.
TEST_F(Shipping, IndexClampedToTheList) {
  const std::pair<int, int> cases[] = {{-1, 750}, {0, 750}, {1, 900}, {2, 900}, {500, 900}};
  for (const auto& [index, charge] : cases) EXPECT_EQ(ShippingFor(2000, index), charge) << "index " << index;
}

TEST_F(Shipping, NoMethodsLeavesTheCharge) {
  m_f.Catalog.ShipMethods.clear();
  // Shipping is preset to 0 here; with no methods the stored charge is left as it was, so the
  // expected 0 is that preset value.
  m_f.Order.Totals.Shipping = 0;
  EXPECT_EQ(ShippingFor(2000, 0), 0);
}

// --- Tax ----------------------------------------------------------------------------------------

CTaxRule Rule(int type, int subType, int percent) {
  // In these tests Type 1 rules apply to shipped orders and Type 0 rules to pickups. Percent is in
  // thousandths of a percent: 5000 is 5 %, 6250 is 6.25 %, and 10000 is 10 %.
  CTaxRule rule;
  rule.Type = type;
  rule.SubType = subType;
  rule.Percent = percent;
  return rule;
}

CTaxRule ZipPatternRule(const std::string& pattern) {
  // Subtype 1 compares the zip with the pattern. The cases show '?' accepting any one character,
  // the length having to match exactly, and letters compared without regard to case.
  CTaxRule rule = Rule(1, 1, 5000);
  rule.ZipPattern = pattern;
  return rule;
}

CTaxRule ZipRangeRule(const std::string& from, const std::string& to) {
  // Subtype 2 needs the zip within ZipFrom..ZipTo. "1500" is numerically inside 10000–19999 yet
  // taxed 0, so a zip of a different length does not match.
  CTaxRule rule = Rule(1, 2, 5000);
  rule.ZipFrom = from;
  rule.ZipTo = to;
  return rule;
}

CTaxRule RegionRule(std::vector<std::string> regions) {
  // Subtype 0 compares the order's state with each listed region, ignoring case. An empty state
  // matches nothing, even an empty entry.
  CTaxRule rule = Rule(1, 0, 5000);
  rule.Regions = std::move(regions);
  return rule;
}

CTaxRule MethodRule(std::vector<std::string> methods, int subType, int percent) {
  CTaxRule rule = Rule(1, subType, percent);
  // All = 0 restricts the rule to the listed shipping methods; the subtype still chooses the place
  // test.
  rule.All = 0;
  rule.List = std::move(methods);
  return rule;
}

CTaxRule PickupRule(std::vector<std::string> locations, int percent) {
  CTaxRule rule = Rule(0, 0, percent);
  // All = 0 limits a pickup rule to the listed locations, which are compared with the pickup
  // location ignoring case.
  rule.All = 0;
  rule.List = std::move(locations);
  return rule;
}

// The customer's form of a shipped order, and of one picked up (whose ship-to entries stay filled).
COrderForm Shipped(const std::string& method, const std::string& state, const std::string& zip) {
  // Only the ship method, ship-to state and zip are filled. Every other entry keeps its default,
  // so pickup stays off.
  COrderForm form;
  form.m_shipmethod_str = method;
  form.state_s = state;
  form.zip_s = zip;
  return form;
}

COrderForm PickedUp(const std::string& location) {
  // The ship-to entries stay filled so the cases prove that a pickup order ignores them.
  COrderForm form = Shipped("", "NY", "12345");
  form.pickup = 1;
  form.m_pickup_str = location;
  return form;
}

struct TaxCase {
  const char* Name;
  std::vector<CTaxRule> Rules;
  COrderForm Entries;
  // Base is the amount taxed in pennies; Tax is the expected result.
  int Base;
  int Tax;
};

// Every rule taxes 5 % unless the row says otherwise; base 10,000 gives 500.
class TaxRules : public ::testing::TestWithParam<TaxCase> {};

TEST_P(TaxRules, FirstMatchingRuleTaxesTheBase) {
  const TaxCase& c = GetParam();
  // Shipping is a fixed 700 in every case and is taxed only by a rule with TaxShipping. false
  // selects the non-local rounding that TaxFactor compares with the local one.
  EXPECT_EQ(TaxFromRules(c.Rules, false, c.Entries, c.Base, 700), c.Tax);
}

CTaxRule TaxingShipping(CTaxRule rule) {
  // The rule is taken by value so the helper can wrap any other helper's rule.
  rule.TaxShipping = 1;
  return rule;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaxRules,
    ::testing::Values(
        TaxCase{"SixPointTwoFivePercent", {Rule(1, 3, 6250)}, Shipped("Ground", "NY", "10001"), 10000, 625},
        TaxCase{"HalfPennyRoundsUp", {Rule(1, 3, 500)}, Shipped("Ground", "", ""), 100, 1},
        TaxCase{
            "PatternMatchesSameStart", {ZipPatternRule("123??")}, Shipped("Ground", "", "12399"), 10000, 500},
        TaxCase{"PatternOtherStart", {ZipPatternRule("123??")}, Shipped("Ground", "", "12499"), 10000, 0},
        TaxCase{"PatternShorterZip", {ZipPatternRule("123??")}, Shipped("Ground", "", "1239"), 10000, 0},
        TaxCase{"PatternLongerZip", {ZipPatternRule("123??")}, Shipped("Ground", "", "123456"), 10000, 0},
        TaxCase{"PatternEmptyZip", {ZipPatternRule("?????")}, Shipped("Ground", "", ""), 10000, 0},
        TaxCase{"PatternWholeTextNoCase",
                {ZipPatternRule("K1A0B1")},
                Shipped("Ground", "", "k1a0b1"),
                10000,
                500},
        TaxCase{"RegionNoCase", {RegionRule({"CA", "ny"})}, Shipped("Ground", "NY", "10001"), 10000, 500},
        TaxCase{"RegionOtherState", {RegionRule({"CA"})}, Shipped("Ground", "NY", "10001"), 10000, 0},
        TaxCase{"RegionEmptyState", {RegionRule({""})}, Shipped("Ground", "", "10001"), 10000, 0},
        TaxCase{"RangeInside", {ZipRangeRule("10000", "19999")}, Shipped("Ground", "", "19999"), 10000, 500},
        TaxCase{"RangeBelow", {ZipRangeRule("10000", "19999")}, Shipped("Ground", "", "09999"), 10000, 0},
        TaxCase{"RangeZipOfOtherLength",
                {ZipRangeRule("10000", "19999")},
                Shipped("Ground", "", "1500"),
                10000,
                0},
        TaxCase{"MethodListNoCase",
                {MethodRule({"Express", "ground"}, 3, 5000)},
                Shipped("GROUND", "", ""),
                10000,
                500},
        TaxCase{"MethodNotListed", {MethodRule({"Express"}, 3, 5000)}, Shipped("Ground", "", ""), 10000, 0},
        // The first rule matches the method but not the place; the method flag stays set, so the
        // second rule applies although its list does not name the method.
        TaxCase{"MethodFlagStaysSet",
                {MethodRule({"Ground"}, 1, 9000), MethodRule({"Express"}, 3, 4000)},
                Shipped("Ground", "", "99999"),
                10000,
                400},
        TaxCase{
            "FirstMatchWins", {Rule(1, 3, 4000), Rule(1, 3, 9000)}, Shipped("Ground", "", ""), 10000, 400},
        TaxCase{"TaxShippingWhenShipped",
                {TaxingShipping(Rule(1, 3, 10000))},
                Shipped("Ground", "", ""),
                10000,
                1070},
        TaxCase{"PickupNeverUsesShippedRule", {Rule(1, 3, 9000)}, PickedUp("Main Street"), 10000, 0},
        TaxCase{"PickupLocationNoCase",
                {Rule(1, 3, 9000), PickupRule({"main street"}, 5000)},
                PickedUp("Main Street"),
                10000,
                500},
        TaxCase{"PickupAllFlag", {Rule(0, 0, 5000)}, PickedUp("Anywhere"), 10000, 500},
        TaxCase{"PickupDoesNotTaxShipping",
                {TaxingShipping(Rule(0, 0, 10000))},
                PickedUp("Main Street"),
                10000,
                1000},
        TaxCase{"ShippedNeverUsesPickupRule", {Rule(0, 0, 5000)}, Shipped("Ground", "", ""), 10000, 0},
        TaxCase{"NeitherMode", {Rule(1, 3, 5000), Rule(0, 0, 5000)}, COrderForm{}, 10000, 0},
        TaxCase{"UnknownTypeSkipped",
                {Rule(2, 3, 9000), Rule(1, 3, 5000)},
                Shipped("Ground", "", ""),
                10000,
                500},
        TaxCase{"NoRules", {}, Shipped("Ground", "", ""), 10000, 0}),
    CaseName<TaxCase>);

struct FactorCase {
  const char* Name;
  int Percent;
  int Base;
  int ServerTax;
  int LocalTax;
};

class TaxFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(TaxFactor, LocalRulesRoundWithTheFloatFactor) {
  // Each case prices one rule on one base twice. The two results differ only on exact half
  // pennies: 150.5 becomes 151 with the non-local flag and 150 with the local one.
  const FactorCase& c = GetParam();
  const std::vector<CTaxRule> rules = {Rule(1, 3, c.Percent)};
  EXPECT_EQ(TaxFromRules(rules, false, Shipped("Ground", "", ""), c.Base, 0), c.ServerTax);
  EXPECT_EQ(TaxFromRules(rules, true, Shipped("Ground", "", ""), c.Base, 0), c.LocalTax);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaxFactor,
                         ::testing::Values(FactorCase{"SixPointTwoFiveOnTenThousand", 6250, 10000, 625, 625},
                                           // 0.5 exactly: the float factor makes it 0.49999998...
                                           FactorCase{"HalfPennyServerUpLocalDown", 500, 100, 1, 0},
                                           // 8.25 % of 1,234 = 101.805
                                           FactorCase{"OrdinaryFraction", 8250, 1234, 102, 102},
                                           // 7 % of 2,150 = 150.5
                                           FactorCase{"AnotherExactHalf", 7000, 2150, 151, 150}),
                         CaseName<FactorCase>);

TEST(ComputeTax, BaseIsSubtotalLessDiscountAndPickupHidesTheMethod) {
  PricingFixture f;
  // The tax base is 12,000 − 2,000 = 10,000. The shipped rule also taxes the 500 shipping, giving
  // 1,050. Once pickup is set, the shipped rule is skipped and the pickup rule applies 5 % to
  // 10,000 with no shipping.
  f.Order.Totals.Subtotal = 12000;
  f.Order.Totals.Discount = 2000;
  f.Order.Totals.Shipping = 500;
  CScriptedPricingServices services;
  services.TaxRules.Available = true;
  services.TaxRules.Rules = {TaxingShipping(Rule(1, 3, 10000)), Rule(0, 0, 5000)};
  COrderForm both = Shipped("Ground", "NY", "10001");
  // Both a ship method and a pickup location are filled, so only the pickup flag decides which
  // rule applies.
  both.m_pickup_str = "Main Street";
  ComputeTax(f.Order, both, services);
  EXPECT_EQ(f.Order.Totals.Tax, 1050);  // 10 % of 10,000 + 500
  both.pickup = 1;
  ComputeTax(f.Order, both, services);
  EXPECT_EQ(f.Order.Totals.Tax, 500);  // the pickup rule: 5 % of 10,000
}

TEST(ComputeTax, RulesUnavailableGiveZero) {
  PricingFixture f;
  f.Order.Totals.Subtotal = 12000;
  // A stale tax of 77 proves the tax is overwritten with 0, not left as it was, when the rules are
  // unavailable.
  f.Order.Totals.Tax = 77;
  CScriptedPricingServices services;
  services.TaxRules.Rules = {Rule(1, 3, 10000)};  // not available: must not be used
  ComputeTax(f.Order, Shipped("Ground", "", ""), services);
  EXPECT_EQ(f.Order.Totals.Tax, 0);
  EXPECT_EQ(services.TaxAsks, 1);
}

// --- Whole order --------------------------------------------------------------------------------

TEST(PriceOrder, ShippedOrderTotal) {
  // 4x6 weighs 25 per copy. The CD weighs 300, and Ground charges a 400 base plus 300 above a
  // weight of 500. The typed "twice" finds "TWICE" once upper-cased.
  PricingFixture f;
  f.AddProduct("4x6", 29, {{20, 0, 19}}, 25);
  f.AddPhoto({10});
  f.SetCD(1, 500, 300);
  f.AddPromotion("TWICE", 4, 0, {"4x6"});
  auto ground = std::make_unique<CShipMethod>();
  ground->BasePricePennies = 400;
  ground->NumWeightBreaks = 2;
  ground->Breaks[0] = {0, 500, 0};
  ground->Breaks[1] = {500, 0, 300};
  f.Catalog.ShipMethods.push_back(std::move(ground));
  CScriptedPricingServices services;
  services.TaxRules.Available = true;
  services.TaxRules.Rules = {TaxingShipping(Rule(1, 3, 10000))};
  COrderForm form = Shipped("Ground", "NY", "10001");
  form.m_promo = "twice";
  // PriceOrder runs the whole chain against the form: subtotal, the coupon in m_promo, shipping,
  // tax, and then the total.
  PriceOrder(f.Catalog, f.Order, form, services);
  // Doubled: 20 x 19 = 380 + CD 500 = 880; discount 290 (the ten copies at 29).
  EXPECT_EQ(f.Order.Totals.Subtotal, 880);
  EXPECT_EQ(f.Order.Totals.Discount, 290);
  // Weight 20 x 25 + 300 = 800, above 500: 400 + 300.
  EXPECT_EQ(f.Order.Totals.Weight, 800);
  EXPECT_EQ(f.Order.Totals.Shipping, 700);
  // 10 % of (880 - 290 + 700) = 129.
  EXPECT_EQ(f.Order.Totals.Tax, 129);
  EXPECT_EQ(f.Order.Totals.Total, 129 + 700 + 880 - 290);

  // Pricing again without the code starts from single copies.
  form.m_promo.clear();
  PriceOrder(f.Catalog, f.Order, form, services);
  EXPECT_EQ(f.Catalog.Products[0]->CopyMultiplier, 1);
  // With single copies, 10 × 29 = 290 and the CD 500 make 790; the 20-copy break no longer
  // applies.
  EXPECT_EQ(f.Order.Totals.Subtotal, 790);
}

TEST(PriceOrder, PickupPaysNoShippingAndNoShippedTax) {
  PricingFixture f;
  // Each copy weighs 2000, which would be charged under Ground; only the pickup flag removes the
  // charge.
  f.AddProduct("4x6", 100, {}, 2000);
  f.AddPhoto({5});
  auto ground = std::make_unique<CShipMethod>();
  ground->BasePricePennies = 400;
  f.Catalog.ShipMethods.push_back(std::move(ground));
  CScriptedPricingServices services;
  services.TaxRules.Available = true;
  services.TaxRules.Rules = {Rule(1, 3, 10000)};
  // A stale 123 proves pickup sets shipping to 0 rather than keeping the old value.
  f.Order.Totals.Shipping = 123;
  COrderForm form = PickedUp("Main Street");
  form.m_shipmethod_str = "Ground";
  PriceOrder(f.Catalog, f.Order, form, services);
  EXPECT_EQ(f.Order.Totals.Shipping, 0);
  EXPECT_EQ(f.Order.Totals.Tax, 0);
  // The total is 5 × 100 with no shipping, no discount and no tax, because the only rule is for
  // shipped orders.
  EXPECT_EQ(f.Order.Totals.Total, 500);
}

// The priced order is one value: every product with copies as a line (doubled copies included),
// the order the photos first use them, the CD line and the totals it was priced with. What it holds
// does not change when the counts change afterwards; only pricing again does.
TEST(PriceOrder, ReturnsTheWholeOrderAsOneValueThatTheOrderKeeps) {
  PricingFixture f;
  f.AddProduct("4x6", 29, {{20, 0, 19}}, 25);
  f.AddProduct("5x7", 99, {}, 60);
  f.AddProduct("8x10", 399);  // no copies: no line
  f.AddPhoto({0, 2});
  f.AddPhoto({10, 1});
  f.SetCD(2, 500);
  f.Catalog.CDOffer.Description = "Photo CD";
  f.AddPromotion("TWICE", 4, 0, {"4x6"});
  CScriptedPricingServices services;
  COrderForm form = Shipped("Ground", "", "");
  form.m_promo = "TWICE";

  // The returned value is also stored in f.Order.Priced, which the test compares further down.
  const CPricedOrder priced = PriceOrder(f.Catalog, f.Order, form, services);

  ASSERT_EQ(priced.Lines.size(), 2u);
  // 4x6 doubled: 20 copies on the break at 19 = 380, weighing 20 x 25.
  EXPECT_EQ(priced.Lines[0], (CPricedLine{0, "4x6", "", "", 20, 19, 380, 500}));
  EXPECT_EQ(priced.Lines[1], (CPricedLine{1, "5x7", "", "", 3, 99, 297, 180}));
  EXPECT_EQ(priced.FirstUse, (std::vector<int>{1, 0})) << "the first photo orders only 5x7";
  // 2 CDs at 500 make a 1,000 line. The copies total of 23 counts the doubled 20 plus 3.
  EXPECT_EQ(priced.CD, (CPricedCD{"Photo CD", 2, 500, 1000}));
  // 380 + 297 + 1,000; the discount is the ten 4x6 copies at 29.
  EXPECT_EQ(priced.Totals.Subtotal, 1677);
  EXPECT_EQ(priced.Totals.Discount, 290);
  EXPECT_EQ(priced.Totals.Copies, 23);
  EXPECT_EQ(priced.Totals.Total, 1677 - 290);
  EXPECT_EQ(f.Order.Priced, priced);

  // The second photo's 5x7 count changes from 1 to 7 and the subtotal is recomputed; the stored
  // priced order must keep its earlier content.
  f.Order.Photos[0]->Quantity[1] = 7;
  ComputeSubtotal(f.Catalog, f.Order);
  EXPECT_EQ(f.Order.Priced, priced) << "a running subtotal leaves the priced order alone";
}

TEST(ComputeTax, FormReadFromTheProfileStoreIsTaxedByItsShipToEntries) {
  // The store writes to a file in a temporary folder. Keys in the "OrderForm" section carry
  // COrderForm member names, and COrderForm::Read loads them.
  CTempFolder folder;
  CProfileStore store((folder / "store.ini").string());
  store.WriteString("OrderForm", "state_s", "NY");
  store.WriteString("OrderForm", "zip_s", "10001");
  store.WriteString("OrderForm", "m_shipmethod_str", "Ground");
  store.WriteString("OrderForm", "state", "CA");  // the bill-to state is not the ship-to one
  store.WriteString("OrderForm", "zip", "90001");
  PricingFixture f;
  f.Order.Totals.Subtotal = 10000;
  CScriptedPricingServices services;
  services.TaxRules.Available = true;
  CTaxRule shipTo = RegionRule({"NY"});
  shipTo.Percent = 2000;
  // The first two rules would match the bill-to CA and 90001, which must be ignored. Only the
  // third rule, for ship-to NY at 2000 (2 %), applies: 2 % of 10,000 = 200.
  services.TaxRules.Rules = {RegionRule({"CA"}), ZipRangeRule("90000", "90099"), shipTo};
  ComputeTax(f.Order, COrderForm::Read(store), services);
  EXPECT_EQ(f.Order.Totals.Tax, 200) << "the rule of the ship-to state NY: 2 %";
}

// --- Price text ---------------------------------------------------------------------------------

struct FormatCase {
  // Amount is in pennies. Deduction wraps the text in parentheses, WithSymbol puts Symbol in
  // front, and Separator goes between units and cents.
  const char* Name;
  int Amount;
  bool Deduction;
  bool WithSymbol;
  const char* Symbol;
  const char* Separator;
  const char* Expected;
};

class PriceText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PriceText, SymbolTwoDecimalsAndSeparator) {
  const FormatCase& c = GetParam();
  // An empty symbol falls back to "$". No thousands grouping is added. The symbol is cut to at
  // most nine bytes. The euro sign is three bytes in UTF-8, so "AB" plus two euro signs is 8
  // bytes, and the cut stops there rather than inside the third sign. A negative amount shows its
  // minus after the symbol, without parentheses.
  EXPECT_EQ(FormatPriceWith(c.Amount, c.Deduction, c.WithSymbol, c.Symbol, c.Separator), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceText,
    ::testing::Values(FormatCase{"Dollars", 1234, false, true, "$", ".", "$12.34"},
                      FormatCase{"Deduction", 1234, true, true, "$", ".", "($12.34)"},
                      FormatCase{"NoSymbol", 1234, false, false, "$", ".", "12.34"},
                      FormatCase{"NoSymbolDeduction", 5, true, false, "$", ".", "(0.05)"},
                      FormatCase{"LocaleWithoutSymbol", 100, false, true, "", ".", "$1.00"},
                      FormatCase{"NoThousandsSeparator", 123456789, false, true, "$", ".", "$1234567.89"},
                      FormatCase{"CommaSeparator", 1005, false, true, "EUR", ",", "EUR10,05"},
                      FormatCase{"NineCharacterSymbol", 1, false, true, "ABCDEFGHIJKL", ".", "ABCDEFGHI0.01"},
                      FormatCase{"CutNeverSplitsUtf8", 0, false, true, "AB\u20ac\u20ac\u20ac", ".",
                                 "AB\u20ac\u20ac0.00"},
                      FormatCase{"Negative", -250, false, true, "$", ".", "$-2.50"}),
    CaseName<FormatCase>);

}  // namespace
