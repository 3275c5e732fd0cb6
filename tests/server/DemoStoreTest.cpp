// The demo store served by the reference server and read through the proxy client's rule accessors.
#include <gtest/gtest.h>

#include "net/ProxyClient.h"
#include "rules/BusinessRules.h"
#include "server/ReferenceServer.h"
#include "tests/support/TestSupport.h"

namespace {

// Demo store folder, found through the build's source directory.
const std::string kStore = std::string(LUMORA_SOURCE_DIR) + "/demo/store";

class DemoStoreTest : public ::testing::Test {
 protected:
  // Seeds the server's data folder from the demo store, starts it, and opens a TLS session that
  // trusts the server's own CA file. The sleeper does nothing, so any pause the client asks for
  // takes no time.
  void SetUp() override {
    m_server = std::make_unique<CReferenceServer>(m_folder / "data");
    ASSERT_TRUE(m_server->Seed(kStore)) << m_server->LastError();
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    m_client.SetSleeper([](int) {});
    m_client.SetCaFile(m_server->CaFile());
    // Every client call here returns 0 on success and a named code otherwise.
    ASSERT_EQ(m_client.OpenSession("127.0.0.1", "/Base/Quenby/ProxyServ", "tarnexhost", "lumora", "vkqxxjz",
                                   "rvb275", m_server->TlsPort(), true),
              0);
  }
  CTempFolder m_folder;
  std::unique_ptr<CReferenceServer> m_server;
  CProxyClient m_client;
};

TEST_F(DemoStoreTest, CatalogAndRulesOfTheDemoLab) {
  int n = 0;
  ASSERT_EQ(m_client.GetProductCount("demolab", n), 0) << m_client.LastError();
  EXPECT_EQ(n, 12);
  ASSERT_EQ(m_client.GetShipMethodCount("demolab", n), 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(m_client.GetWeightBreakCount("demolab", "Standard Mail", n), 0);
  EXPECT_EQ(n, 3);
  int from = 0, to = 0, price = 0;
  // Index 1 is zero-based, so this is Standard Mail's second weight break: from 801 to 1600,
  // priced 250.
  ASSERT_EQ(m_client.GetWeightBreak("demolab", "Standard Mail", 1, from, to, price), 0);
  EXPECT_EQ(from, 801);
  EXPECT_EQ(to, 1600);
  EXPECT_EQ(price, 250);
  // An unknown ship method gives its own code instead of success with a count of 0.
  EXPECT_EQ(m_client.GetWeightBreakCount("demolab", "Carrier pigeon", n), kProxyNoShipMethod);
  ASSERT_EQ(m_client.GetPromotionCount("demolab", n), 0);
  EXPECT_EQ(n, 5);
  CPromotion promo;
  ASSERT_EQ(m_client.GetPromotion("demolab", 2, promo), 0);
  EXPECT_EQ(promo.Code, "BIGGER");
  EXPECT_EQ(promo.ApplyToList, (std::vector<std::string>{"8x10", "11x14"}));
  // With five promotions, index 5 is one past the end and gives kProxyNoPromotion instead of an
  // empty promotion.
  EXPECT_EQ(m_client.GetPromotion("demolab", 5, promo), kProxyNoPromotion);
  ASSERT_EQ(m_client.GetTaxRuleCount("demolab", n), 0);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) {
    CTaxRule rule;
    ASSERT_EQ(m_client.GetTaxRule("demolab", i, rule), 0);
    // The four rules come back in order, with SubType equal to the index, 0 to 3.
    EXPECT_EQ(rule.SubType, i);
  }
  std::string name;
  int isDefault = 0;
  std::vector<std::string> products;
  ASSERT_EQ(m_client.GetProductGroup("demolab", 0, name, isDefault, products), 0);
  EXPECT_EQ(name, "Prints");
  EXPECT_EQ(isDefault, 1);
  EXPECT_EQ(products.size(), 5u);
  int offer = 0, byDefault = 0, cdPrice = 0, weight = 0;
  std::string description;
  ASSERT_EQ(m_client.GetCDOffer("demolab", offer, byDefault, description, cdPrice, weight), 0);
  EXPECT_EQ(offer, 1);
  EXPECT_EQ(cdPrice, 499);
  int enabled = 0, capture = 0, process = 0;
  std::string login, key;
  ASSERT_EQ(m_client.GetMerchantInfo("demolab", enabled, login, key, capture, process), 0);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(login, "demolab-sandbox");
  EXPECT_EQ(capture, 1);
  // After these reads, neither the rules slot nor the merchant slot is marked dirty.
  EXPECT_FALSE(m_client.SlotDirty(kSlotRules));
  EXPECT_FALSE(m_client.SlotDirty(kSlotMerchant));

  // The published build sits at the program's own version.
  std::string file, desc;
  int version = 0;
  ASSERT_EQ(m_client.GetBinFileInfo("Public", 0, file, desc, version), 0);
  EXPECT_EQ(file, "Lumora_Brindle.exe");
  EXPECT_EQ(version, 1276);
}

TEST_F(DemoStoreTest, AnAccountWithoutRulesLoadsNothingAndStaysDirty) {
  int percent = -1;
  // percent starts at -1, which shows that the call wrote 0. The call succeeds, but the rules slot
  // stays dirty, so the next accessor loads again.
  EXPECT_EQ(m_client.GetTaxPercent("nobody", percent), 0);
  EXPECT_EQ(percent, 0);
  EXPECT_TRUE(m_client.SlotDirty(kSlotRules));
  // A later accessor for the demo account loads its rules.
  ASSERT_EQ(m_client.GetTaxPercent("demolab", percent), 0);
  EXPECT_EQ(percent, 6250);
  EXPECT_FALSE(m_client.SlotDirty(kSlotRules));
  // An account without binary files has empty merchant keys and counts as loaded.
  int enabled = 1, capture = 0, process = 0;
  std::string login, key;
  ASSERT_EQ(m_client.GetMerchantInfo("nobody", enabled, login, key, capture, process), 0);
  // enabled starts at 1, which shows that the call overwrote it with 0.
  EXPECT_EQ(enabled, 0);
  EXPECT_FALSE(m_client.SlotDirty(kSlotMerchant));
}

// Reads the stand-alone file with ParseLocalRules, without the server. The product count matches
// the served store, while the ship method and promotion counts fixed here differ from the served
// ones checked above.
TEST(DemoStoreFiles, StandAloneServerXmlHoldsTheSameStore) {
  std::string bytes = ReadFileBytes(kStore + "/server.xml");
  ASSERT_FALSE(bytes.empty());
  CLocalRules rules;
  std::string error;
  ASSERT_TRUE(ParseLocalRules(bytes, rules, &error)) << error;
  EXPECT_EQ(rules.Products.size(), 12u);
  EXPECT_EQ(rules.ShipMethods.size(), 2u);
  EXPECT_EQ(rules.PickupLocations.size(), 2u);
  EXPECT_EQ(rules.Promotions.size(), 2u);
  EXPECT_EQ(rules.TaxRules.size(), 2u);
  EXPECT_EQ(rules.CardsSupported, 31);
}

}  // namespace
