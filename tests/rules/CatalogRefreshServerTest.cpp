// Start-up catalog loading against the reference order server on loopback: a first start fetches the
// store into the cache, a second start with an unchanged account downloads nothing, and refused or
// broken answers end in the error message with the cache stamp cleared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CatalogRefresh.h"
#include "app/LumoraApp.h"
#include "appcore/Config.h"
#include "model/Blowfish.h"
#include "model/Catalog.h"
#include "platform/ProfileStore.h"
#include "server/ReferenceServer.h"
#include "tests/rules/RulesTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* kProducts =
    "<PRODUCTS>"
    "<PRODUCT><PRODUCTNAME>Poster</PRODUCTNAME><PRODUCTDESC>20x30 "
    "||fit||poster</PRODUCTDESC><PRICE>1999</PRICE>"
    "<PRODUCTWIDTH>30000</PRODUCTWIDTH><PRODUCTHEIGHT>20000</PRODUCTHEIGHT><PRODUCTWEIGHT>400</PRODUCTWEIGHT>"
    "<PRODUCTSORTORDER>9</PRODUCTSORTORDER></PRODUCT>"
    "<PRODUCT><PRODUCTNAME>4x6</PRODUCTNAME><PRODUCTDESC>Glossy</PRODUCTDESC><PRICE>39</PRICE>"
    "<PRODUCTSORTORDER>1</PRODUCTSORTORDER><PRODUCTPRICEBREAKS>1 9 39 10 49 29 "
    "50</PRODUCTPRICEBREAKS></PRODUCT>"
    "</PRODUCTS>";

class CatalogRefreshServerTest : public CFiveHoursBehindUtc {
 protected:
  // Builds a store tree on disk, seeds and starts the reference server from it, then points the
  // program at a fresh app folder and writes a profile for the "shop" account; an ASSERT failing
  // here ends the test before its body runs.
  void SetUp() override {
    CFiveHoursBehindUtc::SetUp();
    const auto store = m_temp / "store";
    const auto account = store / "accounts/shop";
    std::filesystem::create_directories(account / "binfiles");
    std::filesystem::create_directories(account / "albums/Logos");
    // The group, name and password here match the Order section that WriteProfile("shoppass")
    // writes, and WrongPasswordEndsInTheErrorMessage breaks the match on the password alone.
    WriteFileBytes(store / "logins.txt", "shopgroup:shopname:shoppass\n");
    WriteFileBytes(account / "products.xml", kProducts);
    // The two names listed here are the two files placed under binfiles/ just below, so the
    // account offers exactly those two downloads.
    WriteFileBytes(account / "binfiles.txt",
                   "shop_bizrules.xml\t1\tBusiness rules\nbizrulesssl\t1\tMerchant keys\n");
    // The rules fixture and the merchant keys fixture are where FirstStartFetchesTheStore's tax of
    // 6250, single ship method and merchant LoginID "lab123" come from.
    WriteFileBytes(account / "binfiles/shop_bizrules.xml", RulesFixture("rules-every-element.xml"));
    WriteFileBytes(account / "binfiles/bizrulesssl", RulesFixture("merchant-keys.xml"));
    // A second account with products only: no rules, no merchant keys, no logos.
    std::filesystem::create_directories(store / "accounts/plain");
    WriteFileBytes(store / "accounts/plain/products.xml", kProducts);
    // The store's logos are the program's own pictures swapped, so a download is told from a fallback.
    WriteFileBytes(account / "albums/Logos/WebPage.jpg", std::string(DefaultSideLogo()));
    WriteFileBytes(account / "albums/Logos/WebPageLeft.jpg", std::string(DefaultBannerLogo()));
    // Seeding comes before Start, and WriteProfile runs only after Start because it embeds
    // m_server.Port() in the profile.
    ASSERT_TRUE(m_server.Seed(store)) << m_server.LastError();
    ASSERT_TRUE(m_server.Start()) << m_server.LastError();

    std::filesystem::create_directories(m_temp / "app");
    // The trailing slash is needed because file paths are built by plain concatenation, as in
    // m_appFolder + "profile.ini".
    m_appFolder = (m_temp / "app").string() + "/";
    SetAppFolderForTests(m_appFolder);
    WriteProfile("shoppass");
  }
  // Undoes SetUp in reverse order, and the empty app folder keeps this test's folder from reaching
  // later tests.
  void TearDown() override {
    m_server.Stop();
    SetAppFolderForTests("");
    CFiveHoursBehindUtc::TearDown();
  }

  // Writes profile.ini with CRLF line ends: the Profile section names the user and the loopback
  // server with its port, and the Order section holds the group, name and password. Tests pass a
  // different password or user to break one value or switch accounts.
  void WriteProfile(const std::string& password, const std::string& user = "shop") {
    WriteFileBytes(m_appFolder + "profile.ini",
                   "[Profile]\r\nUser=" + user +
                       "\r\nServer=127.0.0.1\r\nStdPort=" + std::to_string(m_server.Port()) +
                       "\r\n[Order]\r\nGroup=shopgroup\r\nName=shopname\r\nPassword=" + password + "\r\n");
  }
  // One start of the program: cache loaded, refreshed, saved again when the refresh succeeded.
  bool Start(CCatalog& catalog, CScriptedUserInterface& ui) {
    // The profile store lives in a file under the temp folder and outside the app folder. Each
    // Start reopens that same file, so the cache saved by one start is what the next one loads.
    CProfileStore store((m_temp / "profile-store.ini").string());
    const bool ok = LoadCatalog(catalog, store, ui, m_appFolder);
    // The cache is saved only after a successful load, so a failed start adds nothing to it.
    // EXPECT rather than ASSERT lets Start still return the load result.
    if (ok) {
      EXPECT_TRUE(catalog.SaveCatalogCache(store, "shop"));
    }
    return ok;
  }

  CTempFolder m_temp;
  // Members are built in declaration order, so m_temp already exists when the server is given its
  // data folder under it.
  CReferenceServer m_server{m_temp / "data"};
  std::string m_appFolder;
};

TEST_F(CatalogRefreshServerTest, FirstStartFetchesTheStore) {
  CCatalog catalog;
  CScriptedUserInterface ui;
  ASSERT_TRUE(Start(catalog, ui));
  EXPECT_THAT(ui.Texts(), IsEmpty());
  EXPECT_THAT(ui.ProgressTexts,
              ElementsAre("Retrieving pricing, products and business rules, please wait..."));

  ASSERT_EQ(catalog.Products.size(), 2u);
  EXPECT_EQ(catalog.Products[0]->Name, "4x6");
  // The breaks "1 9 39 10 49 29 50" split into (1,9,39) and (10,49,29), which gives a second price
  // of 29, and the trailing 50 is dropped.
  EXPECT_EQ(catalog.Products[0]->iNumPriceBreaks, 2);  // the incomplete third triple is ignored
  EXPECT_EQ(catalog.Products[0]->iPricePennies[1], 29);
  // The "||fit||" marker is cut out of "20x30 ||fit||poster" and gives sizing 0. The 4x6 product
  // has no marker.
  EXPECT_EQ(catalog.Products[1]->Description, "20x30 poster");
  EXPECT_EQ(catalog.Products[1]->iDefSizing, 0);
  ASSERT_EQ(catalog.ShipMethods.size(), 1u);
  EXPECT_EQ(catalog.ShipMethods[0]->NumWeightBreaks, 2);
  EXPECT_EQ(catalog.Tax.Percent, 6250);
  ASSERT_EQ(catalog.Groups.size(), 1u);
  EXPECT_EQ(catalog.Merchant.LoginID, "lab123");
  EXPECT_EQ(catalog.Merchant.CaptureMethod, 1);
  // A nonzero stamp marks the cache as filled from the server for user "shop".
  EXPECT_NE(catalog.CacheStamp, 0);
  EXPECT_EQ(catalog.CacheUser, "shop");
  EXPECT_EQ(ReadFileBytes(m_appFolder + "~logo.jpg"), std::string(DefaultSideLogo()));
  EXPECT_EQ(ReadFileBytes(m_appFolder + "~leftlogo.jpg"), std::string(DefaultBannerLogo()));
  EXPECT_GT(catalog.BannerLogo.Size, 0);
}

TEST_F(CatalogRefreshServerTest, SecondStartWithAnUnchangedAccountDownloadsNothing) {
  CCatalog first;
  CScriptedUserInterface ui;
  ASSERT_TRUE(Start(first, ui));

  // Every download now fails: the second start must not need one.
  for (const char* type : {"LISTPRODUCTS", "GETBINFILE", "LISTBINFILES", "LISTALBUM", "GETIMAGE"})
    m_server.State().FailNext(type, 50, 500);
  CCatalog second;
  ASSERT_TRUE(Start(second, ui));
  EXPECT_THAT(ui.Texts(), IsEmpty());
  ASSERT_EQ(second.Products.size(), 2u);
  EXPECT_EQ(second.Products[0]->Name, "4x6");
  // An equal stamp shows the second catalog came from the saved cache and not from a fresh fetch.
  EXPECT_EQ(second.CacheStamp, first.CacheStamp);
  EXPECT_EQ(second.Merchant.LoginID, "lab123");
  EXPECT_EQ(second.BannerLogo.Path, m_appFolder + "~logo.jpg");
}

TEST_F(CatalogRefreshServerTest, AccountWithoutRulesFilesLoadsWithoutRules) {
  WriteProfile("shoppass", "plain");
  CCatalog catalog;
  CScriptedUserInterface ui;
  ASSERT_TRUE(Start(catalog, ui));
  EXPECT_THAT(ui.Texts(), IsEmpty());
  EXPECT_EQ(catalog.Products.size(), 2u);
  EXPECT_THAT(catalog.ShipMethods, IsEmpty());
  EXPECT_EQ(catalog.Merchant.LoginID, "");
  EXPECT_EQ(catalog.CacheUser, "plain");
  // No logos on the server: the built-in ones stand in.
  EXPECT_EQ(ReadFileBytes(m_appFolder + "~logo.jpg"), std::string(DefaultBannerLogo()));
}

// The server's logins.txt holds "shoppass", so this password is refused. The load fails with the
// one message, no stamp and no products.
TEST_F(CatalogRefreshServerTest, WrongPasswordEndsInTheErrorMessage) {
  WriteProfile("not-the-password");
  CCatalog catalog;
  CScriptedUserInterface ui;
  EXPECT_FALSE(Start(catalog, ui));
  EXPECT_THAT(ui.Texts(), ElementsAre("Error connecting to server!"));
  EXPECT_EQ(catalog.CacheStamp, 0);
  EXPECT_TRUE(catalog.Products.empty());
}

// Cuts the next rules file download part way. The whole load then fails rather than keeping a
// partial store.
TEST_F(CatalogRefreshServerTest, RulesDownloadCutHalfWayIsNotTakenAsTheStore) {
  m_server.State().CutNext("GETBINFILE", 50);
  CCatalog catalog;
  CScriptedUserInterface ui;
  EXPECT_FALSE(Start(catalog, ui));
  EXPECT_THAT(ui.Texts(), ElementsAre("Error connecting to server!"));
  EXPECT_EQ(catalog.CacheStamp, 0);
}

TEST_F(CatalogRefreshServerTest, WholeStartUpShowsTheWizardAndCachesTheCatalogAsItWasThen) {
  CScriptedUserInterface ui;
  CLumoraApp app(ui, (m_temp / "profile-store.ini").string(), (m_temp / "run").string());
  CCatalog catalog;
  CStartupHooks hooks;
  std::size_t productsShown = 0;
  // The hook records the product count while the wizard runs. Its price change shows up nowhere in
  // the saved cache: the store below still reads 39, the server price.
  hooks.RunWizard = [&](const std::string&) {
    productsShown = catalog.Products.size();
    catalog.Products[0]->iUnitPricePennies = 1;  // what the wizard changes never reaches the cache
  };
  SetCatalogHooks(hooks, app, catalog);
  // The run ends when the wizard closes, and the catalog is empty afterwards, so only the profile
  // store keeps what was loaded.
  EXPECT_EQ(app.InitInstance({"/nu"}, hooks), EStartupEnd::WizardClosed);
  EXPECT_EQ(productsShown, 2u);
  EXPECT_EQ(app.ProductPages, 1);
  EXPECT_TRUE(catalog.Products.empty());

  CProfileStore store((m_temp / "profile-store.ini").string());
  EXPECT_EQ(store.GetInt("WebServices", "iNumProducts", 0), 2);
  EXPECT_EQ(store.GetString("Product0", "Name", ""), "4x6");
  EXPECT_EQ(store.GetInt("Product0", "iUnitPricePennies", 0), 39);
  EXPECT_NE(store.GetInt("WebServices", "LastModTime", 0), 0);
  // The merchant LoginID is stored as ScrambleHex of the value, not as plain text.
  EXPECT_EQ(store.GetString("Merchant", "LoginID", ""), ScrambleHex("lab123"));
}

// The session opens without reaching the server; the first answers that fail tell the user.
TEST_F(CatalogRefreshServerTest, ServerThatIsNotThereEndsInTheErrorMessage) {
  // The port is read before Stop, so the profile points at a loopback port where nothing listens.
  // This profile also has no Order section.
  const int port = m_server.Port();
  m_server.Stop();
  WriteFileBytes(m_appFolder + "profile.ini",
                 "[Profile]\r\nUser=shop\r\nServer=127.0.0.1\r\nStdPort=" + std::to_string(port) + "\r\n");
  CCatalog catalog;
  CScriptedUserInterface ui;
  EXPECT_FALSE(Start(catalog, ui));
  EXPECT_THAT(ui.Texts(), ElementsAre("Error connecting to server!"));
}

}  // namespace
