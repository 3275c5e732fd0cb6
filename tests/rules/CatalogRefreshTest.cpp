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
  // Logs the call, hands back the scripted account name and returns OpenResult, so a nonzero value
  // makes the session fail to open.
  int Open(std::string& user) override {
    Calls.push_back("Open");
    user = Account;
    return OpenResult;
  }
  void Close() override { Calls.push_back("Close"); }
  // Logs the selection number it was asked for, which FullRefresh expects to be 5, and always
  // reports ModTime with success.
  int GetAccountModTime(const std::string&, int selection, std::int32_t& time) override {
    Calls.push_back("GetAccountModTime " + std::to_string(selection));
    time = ModTime;
    return 0;
  }
  // Not logged in Calls, so Calls never shows whether logo info was asked. A photo missing from
  // LogoInfo returns -13.
  int GetLogoInfo(const std::string&, const std::string& photo, std::int32_t& size,
                  std::int32_t& dateTime) override {
    auto it = LogoInfo.find(photo);
    if (it == LogoInfo.end()) return -13;
    size = it->second.first;
    dateTime = it->second.second;
    return 0;
  }
  // Logged whether or not it succeeds. It writes the scripted bytes to localFile, or returns -4
  // without writing when the photo has no bytes, which is how
  // FailedLogoDownloadWritesTheBuiltInLogo empties LogoBytes.
  int DownloadLogo(const std::string&, const std::string& photo, const std::string& localFile) override {
    Calls.push_back("DownloadLogo " + photo);
    auto it = LogoBytes.find(photo);
    if (it == LogoBytes.end()) return -4;
    WriteFileBytes(localFile, it->second);
    return 0;
  }
  int GetProducts(const std::string&, std::vector<CServerProduct>& out) override {
    Calls.push_back("GetProducts");
    out = Products;
    return ProductsResult;
  }
  // Hands out a pointer to this source's own Rules member and not a copy, so the pointer is good
  // only while the source lives. Like GetMerchantInfo, it is not logged.
  int GetBusinessRules(const std::string&, const CBusinessRules*& out) override {
    out = &Rules;
    return RulesResult;
  }
  int GetMerchantInfo(const std::string&, CMerchantInfo& out) override {
    out = Merchant;
    return MerchantResult;
  }

  std::string Account = "store1";
  int OpenResult = 0;
  // Equals the stamp PrimeCache sets, so a primed cache counts as current until a test changes
  // ModTime or CacheUser.
  std::int32_t ModTime = 5000;
  // The size and time pairs (100,7) and (200,8) are what LogosAreFetchedOnlyWhenMissingOrChanged
  // compares against the catalog's logo values.
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> LogoInfo{{"WebPage", {100, 7}},
                                                                        {"WebPageLeft", {200, 8}}};
  std::map<std::string, std::string> LogoBytes{{"WebPage", "banner"}, {"WebPageLeft", "side"}};
  std::vector<CServerProduct> Products;
  int ProductsResult = 0;
  CBusinessRules Rules;
  int RulesResult = 0;
  CMerchantInfo Merchant;
  int MerchantResult = 0;
  std::vector<std::string> Calls;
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
    ASSERT_TRUE(ParseBusinessRules(RulesFixture("rules-every-element.xml"), m_server.Rules));
    // Poster comes first with sort order 9 and 4x6 with sort order 1, so a refresh that sorts puts
    // 4x6 at index 0.
    m_server.Products = {ServerProduct("Poster", 9, "Big ||fit||print"), ServerProduct("4x6", 1, "Glossy")};
    CServerProduct& poster = m_server.Products[0];
    poster.PricePennies = 1999;
    poster.WidthInches1000 = 20000;
    poster.HeightInches1000 = 30000;
    poster.WeightOunces100 = 400;
    // Each break is from, to and price in pennies: 1 to 9 cost 1999 each and 10 to 99 cost 1499.
    poster.Breaks = {{1, 9, 1999}, {10, 99, 1499}};
    m_server.Merchant.Enabled = 1;
    m_server.Merchant.LoginID = "lab123";
    m_server.Merchant.TransactionKey = "k3y";
    m_server.Merchant.CaptureMethod = 1;
    m_server.Merchant.ProcessOption = 2;
  }

  // The temp folder serves as the app folder, so ~logo.jpg and ~leftlogo.jpg are written there.
  bool Refresh() { return RefreshCatalog(m_catalog, m_server, m_ui, m_temp.Folder()); }
  std::string Banner() const { return (m_temp / "~logo.jpg").string(); }
  std::string Side() const { return (m_temp / "~leftlogo.jpg").string(); }
  // A catalog as the cache would have left it after a refresh of this account.
  void PrimeCache() {
    m_catalog.CacheStamp = 5000;
    m_catalog.CacheUser = "store1";
    m_catalog.Products.push_back(std::make_unique<CProduct>());
    m_catalog.Products.back()->Name = "Cached";
    WriteFileBytes(Banner(), "old banner");
    WriteFileBytes(Side(), "old side");
  }
  bool Asked(const std::string& call) const {
    return std::find(m_server.Calls.begin(), m_server.Calls.end(), call) != m_server.Calls.end();
  }

  CTempFolder m_temp;
  CScriptedCatalogSource m_server;
  CScriptedUserInterface m_ui;
  CCatalog m_catalog;
};

TEST_F(CatalogRefreshTest, FullRefreshFillsTheCatalogAndStampsIt) {
  ASSERT_TRUE(Refresh());
  EXPECT_THAT(m_ui.Texts(), IsEmpty());
  EXPECT_EQ(m_catalog.CacheStamp, 5000);
  EXPECT_EQ(m_catalog.CacheUser, "store1");
  EXPECT_EQ(m_server.Calls.front(), "Open");
  // The mod time is asked for right after Open and before any download.
  EXPECT_EQ(m_server.Calls[1], "GetAccountModTime 5");
  EXPECT_EQ(m_server.Calls.back(), "Close");

  EXPECT_EQ(ReadFileBytes(Banner()), "banner");
  EXPECT_EQ(ReadFileBytes(Side()), "side");
  EXPECT_EQ(m_catalog.BannerLogo.Path, Banner());
  EXPECT_EQ(m_catalog.BannerLogo.Size, 100);
  EXPECT_EQ(m_catalog.BannerLogo.DateTime, 7);
  EXPECT_EQ(m_catalog.SideLogo.Size, 200);

  // Sorted by sort order; the fit marker is cut out and selects fitting.
  ASSERT_EQ(m_catalog.Products.size(), 2u);
  EXPECT_EQ(m_catalog.Products[0]->Name, "4x6");
  EXPECT_EQ(m_catalog.Products[0]->iDefSizing, 1);
  EXPECT_EQ(m_catalog.Products[0]->bUsePriceBreaks, 0);
  const CProduct& poster = *m_catalog.Products[1];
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

  ASSERT_EQ(m_catalog.Groups.size(), 1u);
  EXPECT_EQ(m_catalog.Groups[0]->Name, "Wallets");
  EXPECT_EQ(m_catalog.Groups[0]->Default, 1);
  EXPECT_THAT(m_catalog.Groups[0]->Products, ElementsAre("Wallet", "4x6"));
  // GroupNames stays empty here because the rules carry full groups, in contrast with
  // PlainGroupNamesAreTakenWhenThereAreNoGroups.
  EXPECT_THAT(m_catalog.GroupNames, IsEmpty());

  EXPECT_EQ(m_catalog.CardsAccepted, 0x1013);
  EXPECT_THAT(m_catalog.PickupLocations, ElementsAre("Main Street Store", "Mall Kiosk"));
  ASSERT_EQ(m_catalog.ShipMethods.size(), 1u);
  EXPECT_EQ(m_catalog.ShipMethods[0]->Name, "Ground");
  EXPECT_EQ(m_catalog.ShipMethods[0]->NumWeightBreaks, 2);
  EXPECT_EQ(m_catalog.ShipMethods[0]->Breaks[1].Price, 250);
  EXPECT_EQ(m_catalog.CDOffer.Offer, 1);
  EXPECT_EQ(m_catalog.CDOffer.DefaultChosen, 1);
  EXPECT_EQ(m_catalog.CDOffer.Description, "Photo CD");
  EXPECT_EQ(m_catalog.CDOffer.PricePennies, 799);
  EXPECT_EQ(m_catalog.CDOffer.WeightOunces100, 150);
  EXPECT_EQ(m_catalog.Tax.TaxShipping, 1);
  EXPECT_EQ(m_catalog.Tax.Percent, 6250);
  EXPECT_EQ(m_catalog.Tax.States, "PA NJ");
  ASSERT_EQ(m_catalog.Promotions.size(), 1u);
  EXPECT_EQ(m_catalog.Promotions[0]->Code, "SPRING10");
  ASSERT_EQ(m_catalog.CDProducts.size(), 1u);
  EXPECT_EQ(m_catalog.CDProducts[0]->DiscName, "Memories");
  EXPECT_EQ(m_catalog.Merchant.Enabled, 1);
  EXPECT_EQ(m_catalog.Merchant.LoginID, "lab123");
  EXPECT_EQ(m_catalog.Merchant.TransactionKey, "k3y");
  EXPECT_EQ(m_catalog.Merchant.CaptureMethod, 1);
  EXPECT_EQ(m_catalog.Merchant.ProcessOption, 2);
}

TEST_F(CatalogRefreshTest, UnchangedAccountDownloadsNothing) {
  PrimeCache();
  ASSERT_TRUE(Refresh());
  // Only these three calls are logged. GetLogoInfo, GetBusinessRules and GetMerchantInfo never
  // log, so this list alone does not show that they went unasked.
  EXPECT_THAT(m_server.Calls, ElementsAre("Open", "GetAccountModTime 5", "Close"));
  ASSERT_EQ(m_catalog.Products.size(), 1u);
  EXPECT_EQ(m_catalog.Products[0]->Name, "Cached");
  EXPECT_EQ(ReadFileBytes(Banner()), "old banner");
  EXPECT_EQ(m_catalog.BannerLogo.Path, Banner());
  EXPECT_EQ(m_catalog.SideLogo.Path, Side());
}

struct StaleCase {
  const char* Label;
  std::int32_t ServerTime;
  const char* CacheUser;
  bool RemoveSideLogo;
};

class CatalogRefreshStaleTest : public CatalogRefreshTest, public ::testing::WithParamInterface<StaleCase> {};

// Each case breaks one cache condition while the rest still match: server time 5001 against 5000,
// a server time of 0, cache user store2 against account store1, or the side logo file deleted.
// Each one forces a full fetch, restamps with the server time and takes the account name.
TEST_P(CatalogRefreshStaleTest, FetchesEverythingAgain) {
  PrimeCache();
  m_server.ModTime = GetParam().ServerTime;
  m_catalog.CacheUser = GetParam().CacheUser;
  if (GetParam().RemoveSideLogo) std::filesystem::remove(Side());
  ASSERT_TRUE(Refresh());
  EXPECT_TRUE(Asked("GetProducts"));
  ASSERT_EQ(m_catalog.Products.size(), 2u);
  EXPECT_EQ(m_catalog.CacheStamp, GetParam().ServerTime);
  EXPECT_EQ(m_catalog.CacheUser, "store1");
}

INSTANTIATE_TEST_SUITE_P(Stamps, CatalogRefreshStaleTest,
                         ::testing::Values(StaleCase{"AccountChanged", 5001, "store1", false},
                                           StaleCase{"UnknownAccountTime", 0, "store1", false},
                                           StaleCase{"OtherUser", 5000, "store2", false},
                                           StaleCase{"LogoFileMissing", 5000, "store1", true}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(CatalogRefreshTest, LogosAreFetchedOnlyWhenMissingOrChanged) {
  PrimeCache();
  m_server.ModTime = 6000;  // the account changed, so the refresh runs
  // The banner's 100 and 7 equal the server's pair, so it is skipped. The side logo's time 1
  // differs from the server's 8, so it is downloaded and the catalog takes the 8.
  m_catalog.BannerLogo.Size = 100;
  m_catalog.BannerLogo.DateTime = 7;  // banner unchanged on the server
  m_catalog.SideLogo.Size = 200;
  m_catalog.SideLogo.DateTime = 1;  // side logo changed
  ASSERT_TRUE(Refresh());
  EXPECT_FALSE(Asked("DownloadLogo WebPage"));
  EXPECT_TRUE(Asked("DownloadLogo WebPageLeft"));
  EXPECT_EQ(ReadFileBytes(Banner()), "old banner");
  EXPECT_EQ(ReadFileBytes(Side()), "side");
  EXPECT_EQ(m_catalog.SideLogo.DateTime, 8);
}

// With no logo bytes, every DownloadLogo returns -4, and the built-in JPEGs are written in place
// of both logos.
TEST_F(CatalogRefreshTest, FailedLogoDownloadWritesTheBuiltInLogo) {
  m_server.LogoBytes.clear();
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(ReadFileBytes(Banner()), std::string(DefaultBannerLogo()));
  EXPECT_EQ(ReadFileBytes(Side()), std::string(DefaultSideLogo()));
  // A JPEG: start-of-image and end-of-image markers.
  EXPECT_EQ(DefaultBannerLogo().substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(DefaultSideLogo().substr(DefaultSideLogo().size() - 2), "\xFF\xD9");
  // The server's values are not kept for a logo that was not downloaded.
  EXPECT_EQ(m_catalog.BannerLogo.Size, 0);
}

// A failed Open ends the refresh at once: no message, no Close and no other call. The cached stamp
// 5000 is kept.
TEST_F(CatalogRefreshTest, SessionThatCannotOpenFailsSilently) {
  m_server.OpenResult = -1;
  PrimeCache();
  EXPECT_FALSE(Refresh());
  EXPECT_THAT(m_ui.Texts(), IsEmpty());
  EXPECT_THAT(m_server.Calls, ElementsAre("Open"));
  EXPECT_EQ(m_catalog.CacheStamp, 5000);
}

// The results that GetProducts, GetBusinessRules and GetMerchantInfo return. Each case makes only
// one of them fail.
struct FailureCase {
  const char* Label;
  int Products;
  int Rules;
  int Merchant;
};

class CatalogRefreshFailureTest : public CatalogRefreshTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

// A failure in any one accessor shows the single error text, clears the stamp and keeps the cached
// product list, and the session is still closed last.
TEST_P(CatalogRefreshFailureTest, ShowsTheErrorClearsTheStampAndKeepsTheLists) {
  PrimeCache();
  m_server.ModTime = 6000;
  m_server.ProductsResult = GetParam().Products;
  m_server.RulesResult = GetParam().Rules;
  m_server.MerchantResult = GetParam().Merchant;
  EXPECT_FALSE(Refresh());
  EXPECT_THAT(m_ui.Texts(), ElementsAre("Error connecting to server!"));
  EXPECT_EQ(m_catalog.CacheStamp, 0);
  ASSERT_EQ(m_catalog.Products.size(), 1u);
  EXPECT_EQ(m_catalog.Products[0]->Name, "Cached");
  EXPECT_EQ(m_server.Calls.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Accessors, CatalogRefreshFailureTest,
                         ::testing::Values(FailureCase{"ProductList", -4, 0, 0},
                                           FailureCase{"BusinessRules", 0, -62, 0},
                                           FailureCase{"MerchantKeys", 0, 0, -52}),
                         [](const auto& info) { return std::string(info.param.Label); });

// Plain group names are taken only when the rules have no groups, and the Groups list then stays
// empty.
TEST_F(CatalogRefreshTest, PlainGroupNamesAreTakenWhenThereAreNoGroups) {
  m_server.Rules.ProductGroups.clear();
  m_server.Rules.ProductGroupNames = {"Prints", "Gifts"};
  ASSERT_TRUE(Refresh());
  EXPECT_THAT(m_catalog.Groups, IsEmpty());
  EXPECT_THAT(m_catalog.GroupNames, ElementsAre("Prints", "Gifts"));
}

// When a list exists, ApplyTo becomes the list's first entry. A lone ApplyTo becomes a one-entry
// list, and a promotion with neither gets an empty list.
TEST_F(CatalogRefreshTest, PromotionApplyToAndItsListAgree) {
  m_server.Rules.Promotions.clear();
  auto listed = std::make_unique<CPromotion>();
  listed->ApplyTo = "5x7";  // the last entry the document named
  listed->ApplyToList = {"4x6", "5x7"};
  auto single = std::make_unique<CPromotion>();
  single->ApplyTo = "Poster";
  auto none = std::make_unique<CPromotion>();
  m_server.Rules.Promotions.push_back(std::move(listed));
  m_server.Rules.Promotions.push_back(std::move(single));
  m_server.Rules.Promotions.push_back(std::move(none));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(m_catalog.Promotions.size(), 3u);
  EXPECT_EQ(m_catalog.Promotions[0]->ApplyTo, "4x6");
  EXPECT_THAT(m_catalog.Promotions[0]->ApplyToList, ElementsAre("4x6", "5x7"));
  EXPECT_THAT(m_catalog.Promotions[1]->ApplyToList, ElementsAre("Poster"));
  EXPECT_THAT(m_catalog.Promotions[2]->ApplyToList, IsEmpty());
}

// The unnamed second method keeps its own base price of 900 but gets the single 7-penny break of
// the first Ground method.
TEST_F(CatalogRefreshTest, WeightBreaksOfAMethodAreFoundByItsName) {
  // Two methods of the same name (the second had no SHIPNAME): both show the first one's breaks.
  ASSERT_TRUE(ParseBusinessRules(
      "<R><SHIPMETHOD><SHIPNAME>Ground</SHIPNAME><SHIPBASEPRICEPENNIES>495</SHIPBASEPRICEPENNIES>"
      "<WEIGHTBREAK><WEIGHTBREAKPRICE>7</WEIGHTBREAKPRICE></WEIGHTBREAK></SHIPMETHOD>"
      "<SHIPMETHOD><SHIPBASEPRICEPENNIES>900</SHIPBASEPRICEPENNIES></SHIPMETHOD></R>",
      m_server.Rules));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(m_catalog.ShipMethods.size(), 2u);
  EXPECT_EQ(m_catalog.ShipMethods[1]->Name, "Ground");
  EXPECT_EQ(m_catalog.ShipMethods[1]->BasePricePennies, 900);
  EXPECT_EQ(m_catalog.ShipMethods[1]->NumWeightBreaks, 1);
  EXPECT_EQ(m_catalog.ShipMethods[1]->Breaks[0].Price, 7);
}

// 503 products all share sort order 0. Only 500 are kept, and P499 coming last shows the first 500
// stay in server order.
TEST_F(CatalogRefreshTest, AtMostFiveHundredProductsAreKept) {
  m_server.Products.clear();
  for (int i = 0; i < 503; ++i) m_server.Products.push_back(ServerProduct("P" + std::to_string(i), 0));
  ASSERT_TRUE(Refresh());
  ASSERT_EQ(m_catalog.Products.size(), 500u);
  EXPECT_EQ(m_catalog.Products.back()->Name, "P499");
}

}  // namespace
