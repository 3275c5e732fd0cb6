// Pricing against the outside world: coupon answers of the web service and tax rules downloaded
// from the order server, both served by the reference server on loopback.
#include <gtest/gtest.h>

#include "model/Catalog.h"
#include "model/Order.h"
#include "net/ProxyClient.h"
#include "net/WebServices.h"
#include "server/ReferenceServer.h"
#include "submit/PricingServices.h"
#include "tests/support/TestSupport.h"

namespace {

struct CouponDocCase {
  const char* Name;
  const char* Document;
  bool Parsed;
  int FreeCopies;
  std::vector<std::string> Products;
};

class CouponDocument : public ::testing::TestWithParam<CouponDocCase> {};

TEST_P(CouponDocument, FreeCopiesAndProductNames) {
  const CouponDocCase& c = GetParam();
  CCouponInfo info;
  // ParseCouponInfo's return value is checked first; the fields of info are compared only for rows
  // that are expected to parse.
  EXPECT_EQ(ParseCouponInfo(c.Document, info), c.Parsed);
  // A failed parse returns here, so the FreeCopies and Products of failing rows are never looked
  // at.
  if (!c.Parsed) return;
  EXPECT_EQ(info.FreeCopies, c.FreeCopies);
  EXPECT_EQ(info.ProductNames, c.Products);
}

// "AmountReadLikeAtoi" and "AmountNotANumber" show that Amt takes its leading digits: "5 copies"
// gives 5, and "many" gives 0 while the document still parses. "TextsCleaned" puts anyType
// directly under the root, so product names are collected wherever anyType appears. A document
// that is cut short, or is not XML, fails. A DOCTYPE that declares an entity fails too, so its
// entity is never expanded.
INSTANTIATE_TEST_SUITE_P(
    Cases, CouponDocument,
    ::testing::Values(
        CouponDocCase{
            "ServiceAnswer",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CouponInfo xmlns=\"http://tarnex.com/orvanet/\">"
            "<Amt>3</Amt><OneTime>1</OneTime><Products><anyType>4x6</anyType><anyType>5x7</anyType>"
            "</Products></CouponInfo>",
            true,
            3,
            {"4x6", "5x7"}},
        // The parser makes CR LF one line feed; the line feed becomes a blank.
        CouponDocCase{"TextsCleaned",
                      "<c><Amt> 2 </Amt><anyType>\t4x6\r\nGlossy </anyType></c>",
                      true,
                      2,
                      {"4x6 Glossy"}},
        CouponDocCase{"AmountReadLikeAtoi", "<c><Amt>5 copies</Amt></c>", true, 5, {}},
        CouponDocCase{"AmountNotANumber", "<c><Amt>many</Amt><anyType>4x6</anyType></c>", true, 0, {"4x6"}},
        CouponDocCase{"CutHalfWay", "<c><Amt>3</Amt><anyType>4x6</any", false, 0, {}},
        CouponDocCase{"NotXml", "error", false, 0, {}},
        CouponDocCase{
            "DoctypeRefused", "<!DOCTYPE c [<!ENTITY x \"9\">]><c><Amt>&x;</Amt></c>", false, 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// One store account "shop" whose business rules tax shipped orders 6.25 % and whose web service
// knows the coupon FREE3 (three free 4x6 or 5x7 prints).
class PricingServicesServer : public ::testing::Test {
 protected:
  // SetRules seeds the server from the store, so the login file and the binfiles index must be
  // written before it. Start must succeed before Port and TlsPort are read for the web client and
  // the session.
  void SetUp() override {
    WriteFileBytes(m_store / "logins.txt", "shopgroup:shopname:shoppass\n");
    std::filesystem::create_directories(m_store / "accounts/shop/binfiles");
    WriteFileBytes(m_store / "accounts/shop/binfiles.txt", "shop_bizrules.xml\t1\tBusiness rules\n");
    // TAXRULEPERCENT is in thousandths of a percent: 10,000 × 6250 / 100,000 gives the 625
    // expected below.
    SetRules(
        "<BIZRULES><TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>3</TAXRULESUBTYPE>"
        "<TAXRULEALL>1</TAXRULEALL><TAXRULEPERCENT>6250</TAXRULEPERCENT></TAXRULE></BIZRULES>");
    ASSERT_TRUE(m_server.State().WriteFile("webservice/coupons.txt", "FREE3|3|0|4x6|5x7\n"));
    ASSERT_TRUE(m_server.Start()) << m_server.LastError();
    m_web = std::make_unique<CWebServices>("127.0.0.1:" + std::to_string(m_server.Port()));
    m_session.User = "shop";
    m_session.Server = "127.0.0.1";
    m_session.StdPort = m_server.Port();
    m_session.SslPort = m_server.TlsPort();
    m_session.Group = "shopgroup";
    m_session.Name = "shopname";
    m_session.Password = "shoppass";
  }
  // SetRules seeds again after writing the file, so calling it while the server runs changes the
  // rules the next download returns.
  void SetRules(const std::string& document) {
    WriteFileBytes(m_store / "accounts/shop/binfiles/shop_bizrules.xml", document);
    ASSERT_TRUE(m_server.Seed(m_store.Path())) << m_server.LastError();
  }
  // Every proxy client the services make gets a sleeper that does nothing and fixed timeouts.
  // Without these, tests against a stopped or refusing server could wait out real pauses.
  CNetworkPricingServices Services(bool standAlone = false) {
    CNetworkPricingServices services(m_catalog, standAlone, m_web.get(), m_session);
    services.SetClientPreparation([](CProxyClient& client) {
      client.SetSleeper([](int) {});
      client.SetTimeouts(2000, 5000);
    });
    return services;
  }
  // Tax of a shipped order whose subtotal less discount is 10,000.
  int TaxOnTenThousand(CPricingServices& services) {
    COrder order;
    order.Totals.Subtotal = 10000;
    COrderForm form;
    form.state_s = "NY";
    form.zip_s = "10001";
    form.m_shipmethod_str = "Ground";
    // ComputeTax fills order.Totals.Tax. For a NY Ground order it uses whatever rules the services
    // supply at this moment.
    ComputeTax(order, form, services);
    return order.Totals.Tax;
  }

  CTempFolder m_data;
  CTempFolder m_store;
  CReferenceServer m_server{m_data.Path()};
  std::unique_ptr<CWebServices> m_web;
  CProxySessionSettings m_session;
  CCatalog m_catalog;
};

TEST_F(PricingServicesServer, TaxRulesDownloadedAfresh) {
  // Both pricings below use one services object, so a rate cached from the first call would make
  // the second expectation fail.
  CNetworkPricingServices services = Services();
  EXPECT_EQ(TaxOnTenThousand(services), 625);
  // The account's rules change between two pricings: the second sees the new rate.
  SetRules(
      "<BIZRULES><TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>3</TAXRULESUBTYPE>"
      "<TAXRULEALL>1</TAXRULEALL><TAXRULEPERCENT>8000</TAXRULEPERCENT></TAXRULE></BIZRULES>");
  // 10,000 × 8000 / 100,000 = 800. The new rate shows the rules were downloaded again rather than
  // kept.
  EXPECT_EQ(TaxOnTenThousand(services), 800);
}

TEST_F(PricingServicesServer, ServerDownGivesNoTax) {
  CNetworkPricingServices services = Services();
  m_server.Stop();
  // An unreachable server yields a tax of 0 rather than an error.
  EXPECT_EQ(TaxOnTenThousand(services), 0);
}

TEST_F(PricingServicesServer, RefusedLoginGivesNoTax) {
  m_session.Password = "wrong";
  CNetworkPricingServices services = Services();
  // A login the server refuses also yields a tax of 0.
  EXPECT_EQ(TaxOnTenThousand(services), 0);
}

TEST_F(PricingServicesServer, BrokenRulesDocumentGivesNoTax) {
  // The rule is complete before the document breaks off; it must not be used.
  SetRules(
      "<BIZRULES><TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>3</TAXRULESUBTYPE>"
      "<TAXRULEALL>1</TAXRULEALL><TAXRULEPERCENT>6250</TAXRULEPERCENT></TAXRULE><SHIPMETHOD><SHIP");
  CNetworkPricingServices services = Services();
  // A document cut off partway gives a tax of 0, not 625, so nothing from a broken download is
  // applied.
  EXPECT_EQ(TaxOnTenThousand(services), 0);
}

TEST_F(PricingServicesServer, StandAloneUsesTheCatalogRulesWithTheirRounding) {
  auto rule = std::make_unique<CTaxRule>();
  rule->Type = 1;
  rule->SubType = 3;
  rule->Percent = 7000;
  // The catalog rule is 7 %: 2150 × 7000 / 100,000 = 150.5.
  m_catalog.TaxRules.push_back(std::move(rule));
  // Stopping the server means any network request would fail. The 150 expected below can only come
  // from the catalog's rules.
  m_server.Stop();  // nothing is asked of the server
  CNetworkPricingServices services = Services(true);
  COrder order;
  order.Totals.Subtotal = 2150;  // 7 % is 150.5; the stand-alone rounding gives 150
  COrderForm form;
  form.m_shipmethod_str = "Ground";
  ComputeTax(order, form, services);
  EXPECT_EQ(order.Totals.Tax, 150);
}

TEST_F(PricingServicesServer, CouponFromTheWebService) {
  auto product = std::make_unique<CProduct>();
  product->Name = "5x7";
  product->iUnitPricePennies = 80;
  m_catalog.Products.push_back(std::move(product));
  COrder order;
  order.Photos.push_back(std::make_unique<CPhoto>());
  // Quantity[0] refers to catalog slot 0, the 5x7 product added above. ComputeSubtotal must run
  // before ApplyCoupon so the order has priced items.
  order.Photos[0]->Quantity[0] = 5;
  CNetworkPricingServices services = Services();
  ComputeSubtotal(m_catalog, order);
  EXPECT_TRUE(CheckCoupon(m_catalog, "FREE3", services));
  EXPECT_FALSE(CheckCoupon(m_catalog, "NOSUCH", services));
  // Five copies are ordered but FREE3 grants only three, so the discount is 3 × 80 = 240 pennies.
  EXPECT_EQ(ApplyCoupon(m_catalog, order, "FREE3", services), 3 * 80);
  EXPECT_EQ(order.CouponItemsUsed, 3);
  EXPECT_EQ(order.CouponCodeUsed, "FREE3");
}

TEST_F(PricingServicesServer, FailingCouponServiceGivesNoDiscount) {
  // The next one GetCouponInfo request answers with status 500. The first call returns false only
  // if it does not retry after the failure; the second call then succeeds.
  m_server.State().FailNext("GetCouponInfo", 1, 500);
  CNetworkPricingServices services = Services();
  CCouponInfo info;
  EXPECT_FALSE(services.GetCouponInfo("FREE3", info));
  EXPECT_TRUE(services.GetCouponInfo("FREE3", info));
  EXPECT_EQ(info.FreeCopies, 3);
}

}  // namespace
