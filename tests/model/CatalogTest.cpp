// The catalog: product order, snapshot, and the cache sections in the profile store.
#include <gtest/gtest.h>

#include <tuple>

#include "model/Blowfish.h"
#include "model/Catalog.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds a product with only the name and sort order set and everything else at its defaults.
std::unique_ptr<CProduct> Product(const std::string& name, int sortOrder) {
  auto p = std::make_unique<CProduct>();
  p->Name = name;
  p->iSortOrder = sortOrder;
  return p;
}

// Product names in vector order, so one comparison checks both membership and order.
std::vector<std::string> Names(const std::vector<std::unique_ptr<CProduct>>& products) {
  std::vector<std::string> names;
  for (const auto& p : products) names.push_back(p->Name);
  return names;
}

struct SortCase {
  const char* Name;
  std::vector<int> Orders;
  std::vector<std::string> Expected;  // products are named a, b, c, ... in input order
};

class SortProducts : public ::testing::TestWithParam<SortCase> {};

// Each product is named by its input position, so Expected shows where each input went. Equal sort
// orders must keep their input order.
TEST_P(SortProducts, AscendingAndStable) {
  CCatalog catalog;
  for (std::size_t i = 0; i < GetParam().Orders.size(); ++i) {
    catalog.Products.push_back(Product(std::string(1, static_cast<char>('a' + i)), GetParam().Orders[i]));
  }
  catalog.SortProducts();
  EXPECT_EQ(Names(catalog.Products), GetParam().Expected);
}

// Orders 3, 1, 3, 2 sort to b (1), d (2), a (3), c (3), with a before c because it came first. The
// Descending row shows a negative order sorts ahead of all others.
INSTANTIATE_TEST_SUITE_P(Orders, SortProducts,
                         ::testing::Values(SortCase{"ThreeOneThreeTwo", {3, 1, 3, 2}, {"b", "d", "a", "c"}},
                                           SortCase{"AllEqual", {5, 5, 5}, {"a", "b", "c"}},
                                           SortCase{"Descending", {3, 2, 1, -1}, {"d", "c", "b", "a"}},
                                           SortCase{"Empty", {}, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ProductPages, TenProductsPerPageAndOneWhenEmpty) {
  // Past 500 products no page is added: those products have no slot and are not shown.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {500, 50}, {501, 50}, {600, 50}};
  for (const auto& [products, pages] : cases) {
    CCatalog catalog;
    for (int i = 0; i < products; ++i) catalog.Products.push_back(Product("p", 0));
    EXPECT_EQ(catalog.ComputeProductPages(), pages) << products << " products";
  }
}

// Each test gets its own folder, so the stores written by different tests never meet.
class CatalogCache : public ::testing::Test {
 protected:
  std::string StorePath() const { return (m_folder / "store.ini").string(); }

  CTempFolder m_folder;
};

// Writes a cache by hand through the store's own interface, then loads it.
TEST_F(CatalogCache, LoadsEverySectionFromHandWrittenValues) {
  {
    // The writes sit in an inner block, so the writing store and its batch are gone before a
    // second store opens the same path. The load therefore sees what was written to the file.
    CProfileStore s(StorePath());
    CProfileStore::CBatch batch(s);
    s.WriteInt("WebServices", "LastModTime", 1234);
    s.WriteString("WebServices", "LastUser", "shop1");
    s.WriteInt("WebServices", "InternalVersion", 1276);
    s.WriteInt("LogoFile", "Size", 11);
    s.WriteInt("LogoFile", "DateTime", 12);
    s.WriteInt("LeftLogoFile", "Size", 13);
    s.WriteInt("LeftLogoFile", "DateTime", 14);
    s.WriteInt("WebServices", "iNumProducts", 2);
    s.WriteString("Product0", "Name", "5x7");
    s.WriteInt("Product0", "iSortOrder", 2);
    s.WriteString("Product1", "Name", "4x6");
    s.WriteString("Product1", "DisplayName", "4 x 6");
    s.WriteString("Product1", "Description", "Glossy");
    s.WriteString("Product1", "SKU", "K1");
    s.WriteString("Product1", "MFG", "M1");
    s.WriteInt("Product1", "iSortOrder", 1);
    s.WriteInt("Product1", "iUnitPricePennies", 29);
    s.WriteInt("Product1", "iWeightOunces100", 50);
    s.WriteInt("Product1", "iMediaWidthInches1000", 6000);
    s.WriteInt("Product1", "iMediaHeightInches1000", 4000);
    s.WriteInt("Product1", "iDefSizing", 0);
    s.WriteInt("Product1", "bUsePriceBreaks", 1);
    s.WriteInt("Product1", "iProductType", 3);
    s.WriteInt("Product1", "iBasePricePennies", 7);
    s.WriteInt("Product1", "iNumPriceBreaks", 2);
    s.WriteInt("Product1_Break1", "iFrom", 11);
    s.WriteInt("Product1_Break1", "iTo", 99);
    s.WriteInt("Product1_Break1", "iPricePennies", 19);
    s.WriteInt("WebServices", "iCCSupported", 3);
    s.WriteInt("WebServices", "iNumPickupLocations", 2);
    s.WriteString("WebServices", "Pickup0", "Main St");
    s.WriteString("WebServices", "Pickup1", "Mall");
    s.WriteInt("WebServices", "iNumShipTypes", 1);
    s.WriteString("ShipType0", "Name", "Ground");
    s.WriteInt("ShipType0", "iBasePricePennies", 495);
    s.WriteInt("ShipType0", "iWeightBreakCnt", 1);
    s.WriteInt("ShipType0_WeightBreak0", "iFromOz100", 0);
    s.WriteInt("ShipType0_WeightBreak0", "iToOz100", 1600);
    s.WriteInt("ShipType0_WeightBreak0", "iPricePennies", 100);
    s.WriteInt("WebServices", "bOfferCD", 1);
    s.WriteInt("WebServices", "bDefaultCD", 1);
    s.WriteInt("WebServices", "iWeightOz100_CD", 300);
    s.WriteInt("WebServices", "iPricePennies_CD", 999);
    s.WriteString("WebServices", "csDescription_CD", "Photo CD");
    s.WriteInt("WebServices", "bTaxShipping", 1);
    s.WriteInt("WebServices", "iTaxPercent", 6250);
    s.WriteString("WebServices", "csTaxStates", "PA");
    s.WriteInt("Merchant", "Enabled", 1);
    s.WriteInt("Merchant", "CaptureMethod", 1);
    s.WriteString("Merchant", "LoginID", ScrambleHex("login1"));
    s.WriteString("Merchant", "TransactionKey", ScrambleHex("key-12345"));
    s.WriteInt("WebServices", "iNumPromotions", 1);
    s.WriteString("Promotion0", "csName", "Spring");
    s.WriteString("Promotion0", "csCode", "SPRING");
    s.WriteString("Promotion0", "csApplyTo", "4x6");
    s.WriteInt("Promotion0", "iType", 2);
    s.WriteInt("Promotion0", "iAmount", 5);
    s.WriteInt("Promotion0", "iMinOrder", 100);
    s.WriteInt("Promotion0", "ctStart", 1000);
    s.WriteInt("Promotion0", "ctEnd", 2000);
    s.WriteInt("WebServices", "Promotion0_NumApplyTo", 2);
    s.WriteString("WebServices", "Promotion0_ApplyTo0", "4x6");
    s.WriteString("WebServices", "Promotion0_ApplyTo1", "CD");
    s.WriteInt("WebServices", "iNumProductGroups2", 1);
    s.WriteString("WebServices", "ProductGroup0", "Prints");
    s.WriteInt("WebServices", "ProductGroup0_Default", 1);
    s.WriteInt("WebServices", "ProductGroup0_NumProducts", 1);
    s.WriteString("WebServices", "ProductGroup0_Product0", "4x6");
    s.WriteInt("WebServices", "iNumProductGroups", 1);  // ignored while groups exist
    s.WriteInt("WebServices", "iNumNewCDProducts", 1);
    s.WriteInt("WebServices", "NewCDProductStyle_0", 2);
    s.WriteInt("WebServices", "NewCDProductThumbsPerIndexPage_0", 24);
    s.WriteString("WebServices", "NewCDProductCDDVDName_0", "My Disc");
    s.WriteString("WebServices", "NewCDProductDVDDVDInsertAddress2_0", "Suite 5");
  }
  // A fresh store on the same file, so nothing from the writing store's memory can reach the load.
  CProfileStore store(StorePath());
  CCatalog c;
  c.LoadCatalogCache(store);

  EXPECT_EQ(c.CacheStamp, 1234);
  EXPECT_EQ(c.CacheUser, "shop1");
  EXPECT_EQ(c.BannerLogo.Size, 11);
  EXPECT_EQ(c.BannerLogo.DateTime, 12);
  EXPECT_EQ(c.SideLogo.Size, 13);
  EXPECT_EQ(c.SideLogo.DateTime, 14);
  // Product1 (4x6, sort 1) comes before Product0 (5x7, sort 2), so the load sorts. p is therefore
  // the product stored in Product1.
  ASSERT_EQ(Names(c.Products), (std::vector<std::string>{"4x6", "5x7"}));  // sorted
  const CProduct& p = *c.Products[0];
  EXPECT_EQ(p.DisplayName, "4 x 6");
  EXPECT_EQ(p.Description, "Glossy");
  EXPECT_EQ(p.SKU, "K1");
  EXPECT_EQ(p.MFG, "M1");
  EXPECT_EQ(p.iUnitPricePennies, 29);
  EXPECT_EQ(p.iWeightOunces100, 50);
  EXPECT_EQ(p.iMediaWidthInches1000, 6000);
  EXPECT_EQ(p.iMediaHeightInches1000, 4000);
  EXPECT_EQ(p.iDefSizing, 0);
  EXPECT_EQ(p.bUsePriceBreaks, 1);
  EXPECT_EQ(p.iProductType, 3);
  EXPECT_EQ(p.iBasePricePennies, 7);
  EXPECT_EQ(p.iNumPriceBreaks, 2);
  EXPECT_EQ(p.iFrom[0], 0);  // a missing break reads as 0, not the product default
  EXPECT_EQ(p.iFrom[1], 11);
  EXPECT_EQ(p.iTo[1], 99);
  EXPECT_EQ(p.iPricePennies[1], 19);
  EXPECT_EQ(p.iPricePennies[2], 100);  // rows beyond the count keep the defaults
  // The other product stored no break count, so it has none.
  EXPECT_EQ(c.Products[1]->iNumPriceBreaks, 0);
  EXPECT_EQ(c.CardsAccepted, 3);
  EXPECT_EQ(c.PickupLocations, (std::vector<std::string>{"Main St", "Mall"}));
  ASSERT_EQ(c.ShipMethods.size(), 1u);
  EXPECT_EQ(c.ShipMethods[0]->Name, "Ground");
  EXPECT_EQ(c.ShipMethods[0]->BasePricePennies, 495);
  EXPECT_EQ(c.ShipMethods[0]->NumWeightBreaks, 1);
  EXPECT_EQ(c.ShipMethods[0]->Breaks[0].To, 1600);
  EXPECT_EQ(c.ShipMethods[0]->Breaks[0].Price, 100);
  EXPECT_EQ(c.CDOffer.Offer, 1);
  EXPECT_EQ(c.CDOffer.DefaultChosen, 1);
  EXPECT_EQ(c.CDOffer.WeightOunces100, 300);
  EXPECT_EQ(c.CDOffer.PricePennies, 999);
  EXPECT_EQ(c.CDOffer.Description, "Photo CD");
  EXPECT_EQ(c.Tax.TaxShipping, 1);
  EXPECT_EQ(c.Tax.Percent, 6250);
  EXPECT_EQ(c.Tax.States, "PA");
  EXPECT_EQ(c.Merchant.Enabled, 1);
  EXPECT_EQ(c.Merchant.CaptureMethod, 1);
  // LoginID and TransactionKey were stored through ScrambleHex and come back as plain text, so the
  // load unscrambles them.
  EXPECT_EQ(c.Merchant.LoginID, "login1");
  EXPECT_EQ(c.Merchant.TransactionKey, "key-12345");
  ASSERT_EQ(c.Promotions.size(), 1u);
  const CPromotion& promo = *c.Promotions[0];
  EXPECT_EQ(promo.Name, "Spring");
  EXPECT_EQ(promo.Code, "SPRING");
  EXPECT_EQ(promo.ApplyTo, "4x6");
  EXPECT_EQ(promo.Type, 2);
  EXPECT_EQ(promo.Amount, 5);
  EXPECT_EQ(promo.MinOrder, 100);
  EXPECT_EQ(promo.Start, 1000);
  EXPECT_EQ(promo.End, 2000);
  EXPECT_EQ(promo.ApplyToList, (std::vector<std::string>{"4x6", "CD"}));
  ASSERT_EQ(c.Groups.size(), 1u);
  EXPECT_EQ(c.Groups[0]->Name, "Prints");
  EXPECT_EQ(c.Groups[0]->Default, 1);
  EXPECT_EQ(c.Groups[0]->Products, (std::vector<std::string>{"4x6"}));
  // The plain-name list stays empty because named groups were present in the store.
  EXPECT_TRUE(c.GroupNames.empty());
  ASSERT_EQ(c.CDProducts.size(), 1u);
  EXPECT_EQ(c.CDProducts[0]->Style, 2);
  EXPECT_EQ(c.CDProducts[0]->ThumbsPerIndexPage, 24);
  EXPECT_EQ(c.CDProducts[0]->DiscName, "My Disc");
  EXPECT_EQ(c.CDProducts[0]->InsertAddress2, "Suite 5");
}

// InternalVersion 0 stands for a key not written at all.
struct StampCase {
  const char* Name;
  int InternalVersion;  // 0 = not written
  int ExpectedStamp;
};

class CacheVersion : public CatalogCache, public ::testing::WithParamInterface<StampCase> {};

// The stamp 777 survives only next to InternalVersion 1276. An older or missing version resets the
// stamp to 0 but does not stop the load.
TEST_P(CacheVersion, AnotherInternalVersionClearsTheStamp) {
  {
    CProfileStore s(StorePath());
    s.WriteInt("WebServices", "LastModTime", 777);
    if (GetParam().InternalVersion != 0)
      s.WriteInt("WebServices", "InternalVersion", GetParam().InternalVersion);
    s.WriteInt("WebServices", "iNumProducts", 1);
    s.WriteString("Product0", "Name", "4x6");
  }
  CProfileStore store(StorePath());
  CCatalog c;
  c.LoadCatalogCache(store);
  EXPECT_EQ(c.CacheStamp, GetParam().ExpectedStamp);
  // LastUser was never written, so CacheUser falls back to "na".
  EXPECT_EQ(c.CacheUser, "na");
  EXPECT_EQ(c.Products.size(), 1u);  // loaded all the same
}

INSTANTIATE_TEST_SUITE_P(Versions, CacheVersion,
                         ::testing::Values(StampCase{"Current", 1276, 777}, StampCase{"Older", 1275, 0},
                                           StampCase{"Missing", 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CountCase {
  const char* Name;
  int Stored;
  std::size_t Loaded;
};

class ProductCount : public CatalogCache, public ::testing::WithParamInterface<CountCase> {};

// The stored count is written as given, but the cap of 500 and the floor of 0 come from the load.
TEST_P(ProductCount, IsLimitedToFiveHundredAndNeverNegative) {
  {
    CProfileStore s(StorePath());
    CProfileStore::CBatch batch(s);
    s.WriteInt("WebServices", "iNumProducts", GetParam().Stored);
    // The min keeps the Huge row from writing two billion sections. A negative count makes the
    // loop run zero times.
    for (int i = 0; i < std::min(GetParam().Stored, 600); ++i)
      s.WriteString("Product" + std::to_string(i), "Name", "p");
  }
  CProfileStore store(StorePath());
  CCatalog c;
  c.LoadCatalogCache(store);
  EXPECT_EQ(c.Products.size(), GetParam().Loaded);
}

// 600 and 0x7FFFFFFF both come back as 500, and -3 comes back as no products.
INSTANTIATE_TEST_SUITE_P(Counts, ProductCount,
                         ::testing::Values(CountCase{"SixHundred", 600, 500},
                                           CountCase{"FiveHundred", 500, 500}, CountCase{"Negative", -3, 0},
                                           CountCase{"Huge", 0x7FFFFFFF, 500}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every count here is far above what the store holds. The load must not trust a count for its
// size, and break counts above 10 are cut to 10.
TEST_F(CatalogCache, HostileCountsAreCutToWhatTheStoreHolds) {
  {
    CProfileStore s(StorePath());
    s.WriteInt("WebServices", "iNumPickupLocations", 0x7FFFFFFF);
    s.WriteInt("WebServices", "iNumPromotions", 3);
    s.WriteInt("WebServices", "Promotion0_NumApplyTo", 0x7FFFFFFF);
    s.WriteInt("WebServices", "iNumShipTypes", 1);
    s.WriteInt("ShipType0", "iWeightBreakCnt", 12);
    s.WriteInt("WebServices", "iNumProducts", 1);
    s.WriteInt("Product0", "iNumPriceBreaks", 12);
  }
  CProfileStore store(StorePath());
  CCatalog c;
  c.LoadCatalogCache(store);
  // Only an upper bound is checked here: the pickup count is 0x7FFFFFFF, but no Pickup keys exist.
  EXPECT_LT(c.PickupLocations.size(), 2000u);
  ASSERT_EQ(c.ShipMethods.size(), 1u);
  ASSERT_EQ(c.Products.size(), 1u);
  EXPECT_EQ(c.ShipMethods[0]->NumWeightBreaks, 10);
  EXPECT_EQ(c.Products[0]->iNumPriceBreaks, 10);
}

// A full catalog for save tests.
void Fill(CCatalog& c) {
  // Sets fields away from their defaults so the save tests can see each one written. SKU and MFG
  // carry text that must not appear in the store.
  c.CacheStamp = 4321;
  c.BannerLogo.Size = 1;
  c.SideLogo.DateTime = 2;
  auto p = Product("4x6", 1);
  p->iNumPriceBreaks = 2;
  p->iFrom[1] = 11;
  p->SKU = "never written";
  p->MFG = "never written";
  c.Products.push_back(std::move(p));
  c.PickupLocations = {"Mall"};
  auto m = std::make_unique<CShipMethod>();
  m->Name = "Ground";
  m->NumWeightBreaks = 1;
  // From 0, To 1600 and price 100, in the field order the load test reads back as To and Price.
  m->Breaks[0] = {0, 1600, 100};
  c.ShipMethods.push_back(std::move(m));
  c.CDOffer.DefaultChosen = 1;
  c.Merchant.LoginID = "login1";
  c.Merchant.TransactionKey = "key-12345";
  auto promo = std::make_unique<CPromotion>();
  promo->Name = "Spring";
  promo->ApplyToList = {"4x6"};
  c.Promotions.push_back(std::move(promo));
  auto cd = std::make_unique<CNewCDProduct>();
  cd->InsertAddress2 = "Suite 5";
  c.CDProducts.push_back(std::move(cd));
}

TEST_F(CatalogCache, SaveWritesTheKeysAndScramblesTheSecrets) {
  CProfileStore store(StorePath());
  CCatalog c;
  Fill(c);
  // The second argument becomes LastUser in the store.
  ASSERT_TRUE(c.SaveCatalogCache(store, "shop1"));

  // A separate store on the same path, so the checks read the file and not the writing store's
  // memory.
  const CProfileStore s(StorePath());  // what reached the disk
  EXPECT_EQ(s.GetInt("WebServices", "LastModTime", 0), 4321);
  EXPECT_EQ(s.GetString("WebServices", "LastUser", ""), "shop1");
  // The save writes the same version the load requires, so a saved cache keeps its stamp when
  // loaded again.
  EXPECT_EQ(s.GetInt("WebServices", "InternalVersion", 0), 1276);
  EXPECT_EQ(s.GetInt("OrderForm", "cdqty", -1), 1);
  EXPECT_EQ(s.GetInt("LogoFile", "Size", 0), 1);
  EXPECT_EQ(s.GetInt("LeftLogoFile", "DateTime", 0), 2);
  EXPECT_EQ(s.GetInt("WebServices", "iNumProducts", 0), 1);
  EXPECT_EQ(s.GetString("Product0", "Name", ""), "4x6");
  // SKU and MFG are read on load but never saved, so the "never written" text must not appear.
  EXPECT_FALSE(s.Has("Product0", "SKU"));
  EXPECT_FALSE(s.Has("Product0", "MFG"));
  // Only breaks 0 and 1 are saved because iNumPriceBreaks is 2, so Break2 is absent.
  EXPECT_EQ(s.GetInt("Product0_Break1", "iFrom", 0), 11);
  EXPECT_FALSE(s.Has("Product0_Break2", "iFrom"));
  EXPECT_EQ(s.GetString("WebServices", "Pickup0", ""), "Mall");
  EXPECT_EQ(s.GetInt("ShipType0_WeightBreak0", "iToOz100", 0), 1600);
  EXPECT_EQ(s.GetString("Merchant", "LoginID", ""), ScrambleHex("login1"));
  // "key-12345" is 9 characters, two blocks, so its scrambled form is 32 hex digits.
  EXPECT_EQ(s.GetString("Merchant", "TransactionKey", "").size(), 32u);
  EXPECT_EQ(s.GetString("WebServices", "Promotion0_ApplyTo0", ""), "4x6");
  EXPECT_EQ(s.GetString("WebServices", "NewCDProductDVDDVDInsertAddress2_0", ""), "Suite 5");
  EXPECT_EQ(s.GetInt("WebServices", "iNumNewCDProducts", 0), 1);
}

TEST_F(CatalogCache, GroupsOrPlainNamesButNeverBoth) {
  CProfileStore store(StorePath());
  CCatalog withGroups;
  withGroups.GroupNames = {"Old"};
  auto g = std::make_unique<CProductGroup>();
  g->Name = "Prints";
  g->Products = {"4x6", "5x7"};
  withGroups.Groups.push_back(std::move(g));
  ASSERT_TRUE(withGroups.SaveCatalogCache(store, "u"));
  // Named groups are saved under the 2-suffixed keys, and the plain count is left out even though
  // GroupNames held "Old".
  EXPECT_EQ(store.GetInt("WebServices", "iNumProductGroups2", 0), 1);
  EXPECT_EQ(store.GetString("WebServices", "ProductGroup0", ""), "Prints");
  EXPECT_EQ(store.GetString("WebServices", "ProductGroup0_Product1", ""), "5x7");
  EXPECT_FALSE(store.Has("WebServices", "iNumProductGroups"));

  // Later the store has plain names only: the old group count must not bring the group back.
  CCatalog plain;
  plain.GroupNames = {"Prints", "Cards"};
  // Saving plain names into the same store must also delete iNumProductGroups2 from the first
  // save. Otherwise the load below would bring "Prints" back as a named group.
  ASSERT_TRUE(plain.SaveCatalogCache(store, "u"));
  EXPECT_EQ(store.GetInt("WebServices", "iNumProductGroups", 0), 2);
  EXPECT_FALSE(store.Has("WebServices", "iNumProductGroups2"));

  CCatalog loaded;
  loaded.LoadCatalogCache(store);
  EXPECT_TRUE(loaded.Groups.empty());
  EXPECT_EQ(loaded.GroupNames, (std::vector<std::string>{"Prints", "Cards"}));
}

TEST_F(CatalogCache, SnapshotKeepsWizardChangesOutOfTheCache) {
  CProfileStore store(StorePath());
  CCatalog c;
  c.Products.push_back(Product("4x6", 0));
  c.Products[0]->iUnitPricePennies = 29;
  // The snapshot taken here is what the save writes, not the products as the wizard later changes
  // them.
  c.TakeSnapshot();
  // What the wizard does to the products while it runs.
  c.Products[0]->iUnitPricePennies = 1;
  c.Products[0]->CopyMultiplier = 2;
  c.Products[0]->ProductTotal = 500;
  c.Products.push_back(Product("extra", 0));
  ASSERT_TRUE(c.SaveCatalogCache(store, "u"));

  // The save wrote the snapshot: one product at its old price of 29.
  EXPECT_EQ(store.GetInt("WebServices", "iNumProducts", 0), 1);
  EXPECT_EQ(store.GetInt("Product0", "iUnitPricePennies", 0), 29);
  // After the save Products again holds the single snapshot product, with CopyMultiplier back to 1
  // and ProductTotal to 0.
  ASSERT_EQ(c.Products.size(), 1u);
  EXPECT_EQ(c.Products[0]->CopyMultiplier, 1);
  EXPECT_EQ(c.Products[0]->ProductTotal, 0);
}

TEST_F(CatalogCache, SaveThenLoadGivesTheSameCatalogAndLoadingTwiceDoublesNothing) {
  CProfileStore store(StorePath());
  CCatalog saved;
  Fill(saved);
  ASSERT_TRUE(saved.SaveCatalogCache(store, "shop1"));
  CCatalog c;
  c.LoadCatalogCache(store);
  // A second load must replace the lists rather than append, so every count below stays 1.
  c.LoadCatalogCache(store);
  EXPECT_EQ(c.CacheStamp, 4321);
  EXPECT_EQ(c.CacheUser, "shop1");
  EXPECT_EQ(c.Products.size(), 1u);
  EXPECT_EQ(c.Promotions.size(), 1u);
  EXPECT_EQ(c.Promotions[0]->ApplyToList, (std::vector<std::string>{"4x6"}));
  // Start is compared with the saved default rather than a literal, so only the round trip is
  // checked.
  EXPECT_EQ(c.Promotions[0]->Start, saved.Promotions[0]->Start);
  EXPECT_EQ(c.CDProducts.size(), 1u);
  EXPECT_EQ(c.Merchant.TransactionKey, "key-12345");
  // SKU comes back empty because the save never writes it.
  EXPECT_EQ(c.Products[0]->SKU, "");
}

// A catalog with products a (sort 1, shown as "Classic Prints"), b, c, and the group kind the case asks for.
struct GroupCase {
  // Expected values for one Show choice: the offered choices, the default index and the products
  // left visible.
  const char* Name;
  bool NamedGroups;  // else plain group names
  int Group;         // the "Show:" choice
  std::vector<std::string> ExpectedChoices;
  int ExpectedDefault;
  std::vector<std::string> ExpectedVisible;
};

class ProductGroups : public ::testing::TestWithParam<GroupCase> {
 protected:
  // This static helper hides the namespace-level Fill inside the fixture. Gifts lists a name with
  // no product, and both Prints and Late are marked default.
  static void Fill(CCatalog& c, bool named) {
    c.Products.push_back(Product("a4x6", 1));
    c.Products.back()->DisplayName = "Classic Prints";
    c.Products.push_back(Product("mug", 2));
    c.Products.back()->DisplayName = "Coffee Mug";
    c.Products.push_back(Product("PRINT5x7", 3));
    if (named) {
      for (auto [name, isDefault, members] :
           {std::tuple{"Gifts", 0, std::vector<std::string>{"mug", "nosuch"}},
            std::tuple{"Prints", 1, std::vector<std::string>{"PRINT5x7", "a4x6"}},
            std::tuple{"Late", 1, std::vector<std::string>{"mug"}}}) {
        auto g = std::make_unique<CProductGroup>();
        g->Name = name;
        g->Default = isDefault;
        g->Products = members;
        c.Groups.push_back(std::move(g));
      }
    } else {
      // The plain names differ in case from the products they are meant to match.
      c.GroupNames = {"print", "Mug"};
    }
  }
};

TEST_P(ProductGroups, ChoicesDefaultAndVisibleList) {
  const GroupCase& t = GetParam();
  CCatalog c;
  Fill(c, t.NamedGroups);
  // Choices are "All Products" followed by each named group, or by each plain name with " only"
  // appended.
  EXPECT_EQ(ProductGroupChoices(c), t.ExpectedChoices);
  // With named groups the default is 2, the choice index of Prints, the first group marked
  // default; Late is also marked but does not win. Plain names give 0.
  EXPECT_EQ(DefaultProductGroup(c), t.ExpectedDefault);
  // A filter first, then the asked group: the second rebuild must start from the whole snapshot.
  RebuildVisibleProducts(c, 1);
  RebuildVisibleProducts(c, t.Group);
  EXPECT_EQ(Names(c.Products), t.ExpectedVisible);
  // Snapshot lists all three products in catalog order after both rebuilds, although the test
  // never calls TakeSnapshot.
  EXPECT_EQ(Names(c.Snapshot), (std::vector<std::string>{"a4x6", "mug", "PRINT5x7"}));
}

// Choice 0 shows all products; choice n picks group n - 1.
const std::vector<std::string> kNamedChoices{"All Products", "Gifts", "Prints", "Late"};
const std::vector<std::string> kPlainChoices{"All Products", "print only", "Mug only"};

// A choice of 9 lies beyond the list and falls back to showing every product.
INSTANTIATE_TEST_SUITE_P(
    Catalog, ProductGroups,
    ::testing::Values(
        GroupCase{"NamedAll", true, 0, kNamedChoices, 2, {"a4x6", "mug", "PRINT5x7"}},
        // Members are kept in catalog order, not list order; a name without a product adds nothing.
        GroupCase{"NamedPrintsInCatalogOrder", true, 2, kNamedChoices, 2, {"a4x6", "PRINT5x7"}},
        GroupCase{"NamedGiftsSkipsUnknownName", true, 1, kNamedChoices, 2, {"mug"}},
        GroupCase{"NamedChoiceBeyondListShowsAll", true, 9, kNamedChoices, 2, {"a4x6", "mug", "PRINT5x7"}},
        // Plain names match inside Name or DisplayName without regard to case.
        GroupCase{"PlainPrintMatchesNameOrDisplayName", false, 1, kPlainChoices, 0, {"a4x6", "PRINT5x7"}},
        GroupCase{"PlainMug", false, 2, kPlainChoices, 0, {"mug"}},
        GroupCase{"PlainAll", false, 0, kPlainChoices, 0, {"a4x6", "mug", "PRINT5x7"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// With neither kind of group there are no choices, the default is 0, and rebuilding with 0 keeps
// the whole list.
TEST(ProductGroups, NoGroupsOfEitherKindOffersNoChoice) {
  CCatalog c;
  c.Products.push_back(Product("only", 0));
  EXPECT_TRUE(ProductGroupChoices(c).empty());
  EXPECT_EQ(DefaultProductGroup(c), 0);
  RebuildVisibleProducts(c, 0);
  EXPECT_EQ(Names(c.Products), (std::vector<std::string>{"only"}));
}

}  // namespace
