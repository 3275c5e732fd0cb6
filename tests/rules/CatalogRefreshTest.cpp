// The start-up catalog refresh against a scripted order server: the cache shortcut, logos, products,
// groups, rules, merchant keys and the failure path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/CatalogRefresh.h"
#include "model/Catalog.h"
#include "rules/BusinessRules.h"
#include "tests/rules/RulesTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers like the order server would; records what it was asked.
class CScriptedCatalogSource : public CCatalogSource {
 public:
  int Open(std::string& user) override {
    calls.push_back("Open");
    user = account;
    return openResult;
  }
  void Close() override { calls.push_back("Close"); }
  int GetAccountModTime(const std::string&, int selection, std::int32_t& time) override {
    calls.push_back("GetAccountModTime " + std::to_string(selection));
    time = modTime;
    return 0;
  }
  int GetLogoInfo(const std::string&, const std::string& photo, std::int32_t& size,
                  std::int32_t& dateTime) override {
    auto it = logoInfo.find(photo);
    if (it == logoInfo.end()) return -13;
    size = it->second.first;
    dateTime = it->second.second;
    return 0;
  }
  int DownloadLogo(const std::string&, const std::string& photo, const std::string& localFile) override {
    calls.push_back("DownloadLogo " + photo);
    auto it = logoBytes.find(photo);
    if (it == logoBytes.end()) return -4;
    WriteFileBytes(localFile, it->second);
    return 0;
  }
  int GetProducts(const std::string&, std::vector<CServerProduct>& out) override {
    calls.push_back("GetProducts");
    out = products;
    return productsResult;
  }
  int GetBusinessRules(const std::string&, const CBusinessRules*& out) override {
    out = &rules;
    return rulesResult;
  }
  int GetMerchantInfo(const std::string&, CMerchantInfo& out) override {
    out = merchant;
    return merchantResult;
  }

  std::string account = "store1";
  int openResult = 0;
  std::int32_t modTime = 5000;
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> logoInfo{{"WebPage", {100, 7}},
                                                                        {"WebPageLeft", {200, 8}}};
  std::map<std::string, std::string> logoBytes{{"WebPage", "banner"}, {"WebPageLeft", "side"}};
  std::vector<CServerProduct> products;
  int productsResult = 0;
  CBusinessRules rules;
  int rulesResult = 0;
  CMerchantInfo merchant;
  int merchantResult = 0;
  std::vector<std::string> calls;
};

CServerProduct ServerProduct(const std::string& name, int sortOrder, const std::string& description = "") {
  CServerProduct p;
  p.Name = name;
  p.SortOrder = sortOrder;
  p.Description = description;
  return p;
}

class CatalogRefreshTest : public CFiveHoursBehindUtc {
 protected:
  void SetUp() override {
    CFiveHoursBehindUtc::SetUp();
    ASSERT_TRUE(ParseBusinessRules(RulesFixture("rules-every-element.xml"), server.rules));
    server.products = {ServerProduct("Poster", 9, "Big ||fit||print"), ServerProduct("4x6", 1, "Glossy")};
    CServerProduct& poster = server.products[0];
    poster.PricePennies = 1999;
    poster.WidthInches1000 = 20000;
    poster.HeightInches1000 = 30000;
    poster.WeightOunces100 = 400;
    poster.Breaks = {{1, 9, 1999}, {10, 99, 1499}};
    server.merchant.Enabled = 1;
    server.merchant.LoginID = "lab123";
    server.merchant.TransactionKey = "k3y";
    server.merchant.CaptureMethod = 1;
    server.merchant.ProcessOption = 2;
  }

  bool Refresh() { return RefreshCatalog(catalog, server, ui, temp.Folder()); }
  std::string Banner() const { return (temp / "~logo.jpg").string(); }
  std::string Side() const { return (temp / "~leftlogo.jpg").string(); }
  // A catalog as the cache would have left it after a refresh of this account.
  void PrimeCache() {
    catalog.CacheStamp = 5000;
    catalog.CacheUser = "store1";
    catalog.Products.push_back(std::make_unique<CProduct>());
    catalog.Products.back()->Name = "Cached";
    WriteFileBytes(Banner(), "old banner");
    WriteFileBytes(Side(), "old side");
  }
  bool Asked(const std::string& call) const {
    return std::find(server.calls.begin(), server.calls.end(), call) != server.calls.end();
  }

  CTempFolder temp;
  CScriptedCatalogSource server;
  CScriptedUserInterface ui;
  CCatalog catalog;
};

TEST_F(CatalogRefreshTest, FullRefreshFillsTheCatalogAndStampsIt) {
  ASSERT_TRUE(Refresh());
  EXPECT_THAT(ui.Texts(), IsEmpty());
  EXPECT_EQ(catalog.CacheStamp, 5000);
  EXPECT_EQ(catalog.CacheUser, "store1");
  EXPECT_EQ(server.calls.front(), "Open");
  EXPECT_EQ(server.calls[1], "GetAccountModTime 5");
  EXPECT_EQ(server.calls.back(), "Close");

  EXPECT_EQ(ReadFileBytes(Banner()), "banner");
  EXPECT_EQ(ReadFileBytes(Side()), "side");
  EXPECT_EQ(catalog.BannerLogo.Path, Banner());
  EXPECT_EQ(catalog.BannerLogo.Size, 100);
  EXPECT_EQ(catalog.BannerLogo.DateTime, 7);
  EXPECT_EQ(catalog.SideLogo.Size, 200);

  // Sorted by sort order; the fit marker is cut out and selects fitting.
  ASSERT_EQ(catalog.Products.size(), 2u);
  EXPECT_EQ(catalog.Products[0]->Name, "4x6");
  EXPECT_EQ(catalog.Products[0]->iDefSizing, 1);
  EXPECT_EQ(catalog.Products[0]->bUsePriceBreaks, 0);
  const CProduct& poster = *catalog.Products[1];
  EXPECT_EQ(poster.Name, "Poster");
  EXPECT_EQ(poster.DisplayName, "Poster");
  EXPECT_EQ(poster.Description, "Big print");
  EXPECT_EQ(poster.iDefSizing, 0);
  EXPECT_EQ(poster.iUnitPricePennies, 1999);
  EXPECT_EQ(poster.iMediaWidthInches1000, 20000);
  EXPECT_EQ(poster.iMediaHeightInches1000, 30000);
  EXPECT_EQ(poster.iWeightOunces100, 400);
  EXPECT_EQ(poster.bUsePriceBreaks, 1);
  ASSERT_EQ(poster.iNumPriceBreaks, 2);
  EXPECT_EQ(poster.iFrom[1], 10);
  EXPECT_EQ(poster.iTo[1], 99);
  EXPECT_EQ(poster.iPricePennies[1], 1499);

  ASSERT_EQ(catalog.Groups.size(), 1u);
  EXPECT_EQ(catalog.Groups[0]->Name, "Wallets");
  EXPECT_EQ(catalog.Groups[0]->Default, 1);
  EXPECT_THAT(catalog.Groups[0]->Products, ElementsAre("Wallet", "4x6"));
  EXPECT_THAT(catalog.GroupNames, IsEmpty());

  EXPECT_EQ(catalog.CardsAccepted, 0x1013);
  EXPECT_THAT(catalog.PickupLocations, ElementsAre("Main Street Store", "Mall Kiosk"));
  ASSERT_EQ(catalog.ShipMethods.size(), 1u);
  EXPECT_EQ(catalog.ShipMethods[0]->Name, "Ground");
  EXPECT_EQ(catalog.ShipMethods[0]->NumWeightBreaks, 2);
  EXPECT_EQ(catalog.ShipMethods[0]->Breaks[1].price, 250);
  EXPECT_EQ(catalog.CDOffer.Offer, 1);
  EXPECT_EQ(catalog.CDOffer.DefaultChosen, 1);
  EXPECT_EQ(catalog.CDOffer.Description, "Photo CD");
  EXPECT_EQ(catalog.CDOffer.PricePennies, 799);
  EXPECT_EQ(catalog.CDOffer.WeightOunces100, 150);
  EXPECT_EQ(catalog.Tax.TaxShipping, 1);
  EXPECT_EQ(catalog.Tax.Percent, 6250);
  EXPECT_EQ(catalog.Tax.States, "PA NJ");
  ASSERT_EQ(catalog.Promotions.size(), 1u);
  EXPECT_EQ(catalog.Promotions[0]->Code, "SPRING10");
  ASSERT_EQ(catalog.CDProducts.size(), 1u);
  EXPECT_EQ(catalog.CDProducts[0]->DiscName, "Memories");
  EXPECT_EQ(catalog.Merchant.Enabled, 1);
  EXPECT_EQ(catalog.Merchant.LoginID, "lab123");
  EXPECT_EQ(catalog.Merchant.TransactionKey, "k3y");
  EXPECT_EQ(catalog.Merchant.CaptureMethod, 1);
  EXPECT_EQ(catalog.Merchant.ProcessOption, 2);
}

TEST_F(CatalogRefreshTest, UnchangedAccountDownloadsNothing) {
  PrimeCache();
  ASSERT_TRUE(Refresh());
  EXPECT_THAT(server.calls, ElementsAre("Open", "GetAccountModTime 5", "Close"));
  ASSERT_EQ(catalog.Products.size(), 1u);
  EXPECT_EQ(catalog.Products[0]->Name, "Cached");
  EXPECT_EQ(ReadFileBytes(Banner()), "old banner");
  EXPECT_EQ(catalog.BannerLogo.Path, Banner());
  EXPECT_EQ(catalog.SideLogo.Path, Side());
}

struct StaleCase {
  const char* label;
  std::int32_t serverTime;
  const char* cacheUser;
  bool removeSideLogo;
};

class CatalogRefreshStaleTest : public CatalogRefreshTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(CatalogRefreshStaleTest, FetchesEverythingAgain) {
  PrimeCache();
  server.modTime = GetParam().serverTime;
  catalog.CacheUser = GetParam().cacheUser;
  if (GetParam().removeSideLogo) std::filesystem::remove(Side());
  ASSERT_TRUE(Refresh());
  EXPECT_TRUE(Asked("GetProducts"));
  ASSERT_EQ(catalog.Products.size(), 2u);
  EXPECT_EQ(catalog.CacheStamp, GetParam().serverTime);
  EXPECT_EQ(catalog.CacheUser, "store1");
}

INSTANTIATE_TEST_SUITE_P(Stamps, CatalogRefreshStaleTest,
                         ::testing::Values(StaleCase{"AccountChanged", 5001, "store1", false},
                                           StaleCase{"UnknownAccountTime", 0, "store1", false},
                                           StaleCase{"OtherUser", 5000, "store2", false},
                                           StaleCase{"LogoFileMissing", 5000, "store1", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CatalogRefreshTest, LogosAreFetchedOnlyWhenMissingOrChanged) {
  PrimeCache();
  server.modTime = 6000;  // the account changed, so the refresh runs
  catalog.BannerLogo.Size = 100;
  catalog.BannerLogo.DateTime = 7;  // banner unchanged on the server
  catalog.SideLogo.Size = 200;
  catalog.SideLogo.DateTime = 1;  // side logo changed
  ASSERT_TRUE(Refresh());
  EXPECT_FALSE(Asked("DownloadLogo WebPage"));
  EXPECT_TRUE(Asked("DownloadLogo WebPageLeft"));
  EXPECT_EQ(ReadFileBytes(Banner()), "old banner");
  EXPECT_EQ(ReadFileBytes(Side()), "side");
  EXPECT_EQ(catalog.SideLogo.DateTime, 8);
}

TEST_F(CatalogRefreshTest, FailedLogoDownloadWritesTheBuiltInLogo) {
  server.logoBytes.clear();
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(ReadFileBytes(Banner()), std::string(DefaultBannerLogo()));
  EXPECT_EQ(ReadFileBytes(Side()), std::string(DefaultSideLogo()));
  // A JPEG: start-of-image and end-of-image markers.
  EXPECT_EQ(DefaultBannerLogo().substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(DefaultSideLogo().substr(DefaultSideLogo().size() - 2), "\xFF\xD9");
  // The server's values are not kept for a logo that was not downloaded.
  EXPECT_EQ(catalog.BannerLogo.Size, 0);
}

TEST_F(CatalogRefreshTest, SessionThatCannotOpenFailsSilently) {
  server.openResult = -1;
  PrimeCache();
  EXPECT_FALSE(Refresh());
  EXPECT_THAT(ui.Texts(), IsEmpty());
  EXPECT_THAT(server.calls, ElementsAre("Open"));
  EXPECT_EQ(catalog.CacheStamp, 5000);
}

struct FailureCase {
  const char* label;
  int products;
  int rules;
  int merchant;
};

class CatalogRefreshFailureTest : public CatalogRefreshTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CatalogRefreshFailureTest, ShowsTheErrorClearsTheStampAndKeepsTheLists) {
  PrimeCache();
  server.modTime = 6000;
  server.productsResult = GetParam().products;
  server.rulesResult = GetParam().rules;
  server.merchantResult = GetParam().merchant;
  EXPECT_FALSE(Refresh());
  EXPECT_THAT(ui.Texts(), ElementsAre("Error connecting to server!"));
  EXPECT_EQ(catalog.CacheStamp, 0);
  ASSERT_EQ(catalog.Products.size(), 1u);
  EXPECT_EQ(catalog.Products[0]->Name, "Cached");
  EXPECT_EQ(server.calls.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Accessors, CatalogRefreshFailureTest,
                         ::testing::Values(FailureCase{"ProductList", -4, 0, 0},
                                           FailureCase{"BusinessRules", 0, -62, 0},
                                           FailureCase{"MerchantKeys", 0, 0, -52}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CatalogRefreshTest, PlainGroupNamesAreTakenWhenThereAreNoGroups) {
  server.rules.ProductGroups.clear();
  server.rules.ProductGroupNames = {"Prints", "Gifts"};
  ASSERT_TRUE(Refresh());
  EXPECT_THAT(catalog.Groups, IsEmpty());
  EXPECT_THAT(catalog.GroupNames, ElementsAre("Prints", "Gifts"));
}

TEST_F(CatalogRefreshTest, PromotionApplyToAndItsListAgree) {
  server.rules.Promotions.clear();
  auto listed = std::make_unique<CPromotion>();
  listed->ApplyTo = "5x7";  // the last entry the document named
  listed->ApplyToList = {"4x6", "5x7"};
  auto single = std::make_unique<CPromotion>();
  single->ApplyTo = "Poster";
  auto none = std::make_unique<CPromotion>();
  server.rules.Promotions.push_back(std::move(listed));
  server.rules.Promotions.push_back(std::move(single));
  server.rules.Promotions.push_back(std::move(none));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(catalog.Promotions.size(), 3u);
  EXPECT_EQ(catalog.Promotions[0]->ApplyTo, "4x6");
  EXPECT_THAT(catalog.Promotions[0]->ApplyToList, ElementsAre("4x6", "5x7"));
  EXPECT_THAT(catalog.Promotions[1]->ApplyToList, ElementsAre("Poster"));
  EXPECT_THAT(catalog.Promotions[2]->ApplyToList, IsEmpty());
}

TEST_F(CatalogRefreshTest, WeightBreaksOfAMethodAreFoundByItsName) {
  // Two methods of the same name (the second had no SHIPNAME): both show the first one's breaks.
  ASSERT_TRUE(ParseBusinessRules(
      "<R><SHIPMETHOD><SHIPNAME>Ground</SHIPNAME><SHIPBASEPRICEPENNIES>495</SHIPBASEPRICEPENNIES>"
      "<WEIGHTBREAK><WEIGHTBREAKPRICE>7</WEIGHTBREAKPRICE></WEIGHTBREAK></SHIPMETHOD>"
      "<SHIPMETHOD><SHIPBASEPRICEPENNIES>900</SHIPBASEPRICEPENNIES></SHIPMETHOD></R>",
      server.rules));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(catalog.ShipMethods.size(), 2u);
  EXPECT_EQ(catalog.ShipMethods[1]->Name, "Ground");
  EXPECT_EQ(catalog.ShipMethods[1]->BasePricePennies, 900);
  EXPECT_EQ(catalog.ShipMethods[1]->NumWeightBreaks, 1);
  EXPECT_EQ(catalog.ShipMethods[1]->Breaks[0].price, 7);
}

TEST_F(CatalogRefreshTest, AtMostFiveHundredProductsAreKept) {
  server.products.clear();
  for (int i = 0; i < 503; ++i) server.products.push_back(ServerProduct("P" + std::to_string(i), 0));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(catalog.Products.size(), 500u);
  EXPECT_EQ(catalog.Products.back()->Name, "P499");
}

}  // namespace
