// Start-up in offline mode: the catalog comes from server.xml in the stand-alone folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CatalogRefresh.h"
#include "app/LumoraApp.h"
#include "appcore/Config.h"
#include "model/Catalog.h"
#include "platform/ProfileStore.h"
#include "tests/rules/RulesTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixed zone as in the rules tests, plus a temporary folder that acts as the stand-alone folder
// and an empty catalog that each test fills.
class OfflineCatalogTest : public CFiveHoursBehindUtc {
 protected:
  // Folder() is joined to file names with no separator in the error checks below, so it ends with
  // one. The logo paths set here reach the catalog through LoadOfflineCatalog.
  CXConnectSettings Settings() const {
    CXConnectSettings s;
    s.Enable = true;
    s.Folder = m_temp.Folder();
    s.TopLogo = "/logos/top.jpg";
    s.LeftLogo = "/logos/left.jpg";
    return s;
  }

  CTempFolder m_temp;
  CCatalog m_catalog;
};

// The same fixture that LocalRulesTest parses yields the same counts here, but the catalog lists
// products by sort order instead of document order.
TEST_F(OfflineCatalogTest, ReadsServerXmlSortsProductsAndTakesLogoPaths) {
  WriteFileBytes(m_temp / "server.xml", RulesFixture("local-every-element.xml"));
  ASSERT_TRUE(LoadOfflineCatalog(m_catalog, Settings()));

  // "Poster" has sort order 1, "4x6" sort order 3.
  ASSERT_EQ(m_catalog.Products.size(), 2u);
  EXPECT_EQ(m_catalog.Products[0]->Name, "Poster");
  EXPECT_EQ(m_catalog.Products[1]->Name, "4x6");
  ASSERT_EQ(m_catalog.ShipMethods.size(), 1u);
  EXPECT_EQ(m_catalog.ShipMethods[0]->Name, "Ground");
  ASSERT_EQ(m_catalog.Promotions.size(), 1u);
  ExpectSpringPromotion(*m_catalog.Promotions[0], kMarch1Utc + 5 * kHour);
  ASSERT_EQ(m_catalog.TaxRules.size(), 1u);
  ASSERT_EQ(m_catalog.CDProducts.size(), 1u);
  EXPECT_THAT(m_catalog.PickupLocations, ElementsAre("Main Street Store"));
  // Parsed scalars land in catalog fields under other names: TaxPercent becomes Tax.Percent and
  // CardsSupported becomes CardsAccepted.
  EXPECT_EQ(m_catalog.Tax.Percent, 7000);
  EXPECT_EQ(m_catalog.Tax.TaxShipping, 1);
  EXPECT_EQ(m_catalog.Tax.States, "NJ");
  EXPECT_EQ(m_catalog.CardsAccepted, 3);
  EXPECT_EQ(m_catalog.BannerLogo.Path, "/logos/top.jpg");
  EXPECT_EQ(m_catalog.SideLogo.Path, "/logos/left.jpg");
}

// With no server.xml the load fails, the error names the full path and Products stays empty. The
// banner logo path from the settings is set anyway, so logos do not depend on the file being read.
TEST_F(OfflineCatalogTest, MissingServerXmlIsReportedWithItsPath) {
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(m_catalog, Settings(), &error));
  EXPECT_THAT(error, HasSubstr(m_temp.Folder() + "server.xml"));
  EXPECT_TRUE(m_catalog.Products.empty());
  EXPECT_EQ(m_catalog.BannerLogo.Path, "/logos/top.jpg");
}

// A directory at the file's path fails the same way as a missing file, with the path in the
// message, and loads no products.
TEST_F(OfflineCatalogTest, ServerXmlThatIsAFolderIsReportedLikeAMissingOne) {
  std::filesystem::create_directory(m_temp / "server.xml");
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(m_catalog, Settings(), &error));
  EXPECT_THAT(error, HasSubstr(m_temp.Folder() + "server.xml"));
  EXPECT_TRUE(m_catalog.Products.empty());
}

// The document ends inside the third product's name. The load reports failure with a message, but
// the two complete products are kept and still sorted, A (order 1) before B (order 2); the
// unfinished C is not kept.
TEST_F(OfflineCatalogTest, DocumentCutHalfWayKeepsTheProductsBeforeTheCut) {
  WriteFileBytes(m_temp / "server.xml",
                 "<server><product><name>B</name><SortOrder>2</SortOrder></product>"
                 "<product><name>A</name><SortOrder>1</SortOrder></product><product><name>C");
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(m_catalog, Settings(), &error));
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(m_catalog.Products.size(), 2u);
  EXPECT_EQ(m_catalog.Products[0]->Name, "A");
}

// One start-up case: the folder written into profile.ini, how InitInstance must end, and how many
// products the wizard hook must see.
struct OfflineStartCase {
  const char* Label;
  const char* Folder;  // "TEMP" stands for the test's folder
  EStartupEnd End;
  std::size_t ProductsShown;
};

// TearDown clears the app folder override before the base TearDown restores TZ, so later tests do
// not read this test's profile.ini.
class OfflineStartUpTest : public OfflineCatalogTest, public ::testing::WithParamInterface<OfflineStartCase> {
 protected:
  void TearDown() override {
    SetAppFolderForTests("");
    OfflineCatalogTest::TearDown();
  }
};

// Writes a profile.ini, under a per-test app folder, that turns offline mode on with the case's
// folder, then starts the app with the "/nu" argument.
TEST_P(OfflineStartUpTest, RunsTheWizardOnlyWithAFolder) {
  const auto app = m_temp / "app";
  std::filesystem::create_directories(app);
  SetAppFolderForTests(app.string());
  std::string folder = GetParam().Folder;
  if (folder == "TEMP") folder = m_temp.Folder();
  WriteFileBytes(app / "profile.ini",
                 "[XConnect]\r\nEnable=1\r\nFolder=" + folder + "\r\nTopLogo=/logos/top.jpg\r\n");
  WriteFileBytes(m_temp / "server.xml", RulesFixture("local-every-element.xml"));

  CScriptedUserInterface ui;
  CLumoraApp lumora(ui, (m_temp / "store.ini").string(), (m_temp / "run").string());
  CStartupHooks hooks;
  std::size_t shown = 0;
  std::string banner;
  // The hook copies the catalog's state at the moment the wizard would be shown; the banner is
  // compared only when products were loaded.
  hooks.RunWizard = [&](const std::string&) {
    shown = m_catalog.Products.size();
    banner = m_catalog.BannerLogo.Path;
  };
  SetCatalogHooks(hooks, lumora, m_catalog);
  EXPECT_EQ(lumora.InitInstance({"/nu"}, hooks), GetParam().End);
  EXPECT_EQ(shown, GetParam().ProductsShown);
  if (shown > 0) {
    EXPECT_EQ(banner, "/logos/top.jpg");
  }
  // In both cases the catalog must be empty again once InitInstance has returned, so the loaded
  // products are only visible while the wizard runs.
  EXPECT_TRUE(m_catalog.Products.empty());
}

// With the temporary folder the wizard runs and sees both fixture products. With an empty Folder
// line the catalog is not loaded, and the hook records 0 products.
INSTANTIATE_TEST_SUITE_P(
    Folders, OfflineStartUpTest,
    ::testing::Values(OfflineStartCase{"WithFolder", "TEMP", EStartupEnd::WizardClosed, 2},
                      OfflineStartCase{"EmptyFolder", "", EStartupEnd::CatalogNotLoaded, 0}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
