// Start-up in offline mode: the catalog comes from server.xml in the stand-alone folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CatalogRefresh.h"
#include "app/Config.h"
#include "model/Catalog.h"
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

}  // namespace
