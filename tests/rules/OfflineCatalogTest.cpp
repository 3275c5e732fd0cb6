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

class OfflineCatalogTest : public CFiveHoursBehindUtc {
 protected:
  CXConnectSettings Settings() const {
    CXConnectSettings s;
    s.m_enable = true;
    s.m_folder = temp.Folder();
    s.m_topLogo = "/logos/top.jpg";
    s.m_leftLogo = "/logos/left.jpg";
    return s;
  }

  CTempFolder temp;
  CCatalog catalog;
};

TEST_F(OfflineCatalogTest, ReadsServerXmlSortsProductsAndTakesLogoPaths) {
  WriteFileBytes(temp / "server.xml", RulesFixture("local-every-element.xml"));
  ASSERT_TRUE(LoadOfflineCatalog(catalog, Settings()));

  // "Poster" has sort order 1, "4x6" sort order 3.
  ASSERT_EQ(catalog.Products.size(), 2u);
  EXPECT_EQ(catalog.Products[0]->Name, "Poster");
  EXPECT_EQ(catalog.Products[1]->Name, "4x6");
  ASSERT_EQ(catalog.ShipMethods.size(), 1u);
  EXPECT_EQ(catalog.ShipMethods[0]->Name, "Ground");
  ASSERT_EQ(catalog.Promotions.size(), 1u);
  ExpectSpringPromotion(*catalog.Promotions[0], kMarch1Utc + 5 * kHour);
  ASSERT_EQ(catalog.TaxRules.size(), 1u);
  ASSERT_EQ(catalog.CDProducts.size(), 1u);
  EXPECT_THAT(catalog.PickupLocations, ElementsAre("Main Street Store"));
  EXPECT_EQ(catalog.Tax.Percent, 7000);
  EXPECT_EQ(catalog.Tax.TaxShipping, 1);
  EXPECT_EQ(catalog.Tax.States, "NJ");
  EXPECT_EQ(catalog.CardsAccepted, 3);
  EXPECT_EQ(catalog.BannerLogo.Path, "/logos/top.jpg");
  EXPECT_EQ(catalog.SideLogo.Path, "/logos/left.jpg");
}

TEST_F(OfflineCatalogTest, MissingServerXmlIsReportedWithItsPath) {
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(catalog, Settings(), &error));
  EXPECT_THAT(error, HasSubstr(temp.Folder() + "server.xml"));
  EXPECT_TRUE(catalog.Products.empty());
  EXPECT_EQ(catalog.BannerLogo.Path, "/logos/top.jpg");
}

TEST_F(OfflineCatalogTest, ServerXmlThatIsAFolderIsReportedLikeAMissingOne) {
  std::filesystem::create_directory(temp / "server.xml");
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(catalog, Settings(), &error));
  EXPECT_THAT(error, HasSubstr(temp.Folder() + "server.xml"));
  EXPECT_TRUE(catalog.Products.empty());
}

TEST_F(OfflineCatalogTest, DocumentCutHalfWayKeepsTheProductsBeforeTheCut) {
  WriteFileBytes(temp / "server.xml",
                 "<server><product><name>B</name><SortOrder>2</SortOrder></product>"
                 "<product><name>A</name><SortOrder>1</SortOrder></product><product><name>C");
  std::string error;
  EXPECT_FALSE(LoadOfflineCatalog(catalog, Settings(), &error));
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(catalog.Products.size(), 2u);
  EXPECT_EQ(catalog.Products[0]->Name, "A");
}

struct OfflineStartCase {
  const char* label;
  const char* folder;  // "TEMP" stands for the test's folder
  EStartupEnd end;
  std::size_t productsShown;
};

class OfflineStartUpTest : public OfflineCatalogTest, public ::testing::WithParamInterface<OfflineStartCase> {
 protected:
  void TearDown() override {
    SetAppFolderForTests("");
    OfflineCatalogTest::TearDown();
  }
};

TEST_P(OfflineStartUpTest, RunsTheWizardOnlyWithAFolder) {
  const auto app = temp / "app";
  std::filesystem::create_directories(app);
  SetAppFolderForTests(app.string());
  std::string folder = GetParam().folder;
  if (folder == "TEMP") folder = temp.Folder();
  WriteFileBytes(app / "profile.ini",
                 "[XConnect]\r\nEnable=1\r\nFolder=" + folder + "\r\nTopLogo=/logos/top.jpg\r\n");
  WriteFileBytes(temp / "server.xml", RulesFixture("local-every-element.xml"));

  CScriptedUserInterface ui;
  CLumoraApp lumora(ui, (temp / "store.ini").string(), (temp / "run").string());
  CStartupHooks hooks;
  std::size_t shown = 0;
  std::string banner;
  hooks.runWizard = [&](const std::string&) {
    shown = catalog.Products.size();
    banner = catalog.BannerLogo.Path;
  };
  SetCatalogHooks(hooks, lumora, catalog);
  EXPECT_EQ(lumora.InitInstance({"/nu"}, hooks), GetParam().end);
  EXPECT_EQ(shown, GetParam().productsShown);
  if (shown > 0) {
    EXPECT_EQ(banner, "/logos/top.jpg");
  }
  EXPECT_TRUE(catalog.Products.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OfflineStartUpTest,
    ::testing::Values(OfflineStartCase{"WithFolder", "TEMP", EStartupEnd::WizardClosed, 2},
                      OfflineStartCase{"EmptyFolder", "", EStartupEnd::CatalogNotLoaded, 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
