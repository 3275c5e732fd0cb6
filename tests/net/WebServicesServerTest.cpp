// Every web-service method against the reference server's web-service host, plain and over verified TLS.
#include <gtest/gtest.h>

#include "net/WebServices.h"
#include "server/ReferenceServer.h"
#include "tests/support/TestSupport.h"

namespace {

// A 36-character id placed in the members table; lookups are expected to hand it back wrapped in
// braces.
const std::string kMemberId = "6b1e2f3a-4c5d-4e6f-8a9b-0c1d2e3f4a5b";

class WebServiceHostTest : public ::testing::Test {
 protected:
  // The three pipe-separated tables are written into the server's state before Start, so the
  // service host reads them from the first request on.
  void SetUp() override {
    ASSERT_TRUE(m_server.State().WriteFile("webservice/member-accounts.txt", "lm1|AB-1001\n"));
    ASSERT_TRUE(m_server.State().WriteFile("webservice/members.txt",
                                           "# e-mail|member id\njo@example.com|" + kMemberId + "\n"));
    ASSERT_TRUE(m_server.State().WriteFile("webservice/coupons.txt",
                                           "FREE2|2|0|4x6 Print|5x7 Print\nONCE1|1|1|Poster & Frame\n"));
    // On failure the server's own LastError text is attached to the assertion.
    ASSERT_TRUE(m_server.Start()) << m_server.LastError();
    // The client is built only after Start, because it needs the port the started server reports.
    m_services = CWebServices("127.0.0.1:" + std::to_string(m_server.Port()));
  }

  // Number of events the server recorded under one method name, used to prove which calls reached
  // it.
  size_t EventCount(const std::string& kind) { return m_server.State().EventsOf(kind).size(); }

  CTempFolder m_folder;
  // Declared after m_folder because its initializer uses m_folder.Path(), and members are built in
  // declaration order.
  CReferenceServer m_server{m_folder.Path()};
  CWebServices m_services;
  CScriptedUserInterface m_ui;
  // The album copy leaves its fourth field empty; the share tests show a fresh 32-character id
  // sent in that place.
  CAlbumCopy m_copy{"AB-1001", "lm1", "order-album-1", "", "Summer", "{" + kMemberId + "}"};
  // The second field (album id) and the last (recipient) start empty and are filled per share and
  // per recipient.
  CAlbumMail m_mail{"AB-1001", "", "jo@example.com", "Jo", "Our photos", "Have a look", ""};
};

TEST_F(WebServiceHostTest, MemberAccountIsFoundForKnownOrderAccountOnly) {
  EXPECT_EQ(m_services.GetABAcctForLMAcct("lm1"), "AB-1001");
  EXPECT_EQ(m_services.GetABAcctForLMAcct("nobody"), "");
}

TEST_F(WebServiceHostTest, MemberIsLookedUpByEmail) {
  std::string memberId;
  ASSERT_TRUE(LookUpMember(m_services, m_ui, "Jo@Example.com", memberId));
  EXPECT_EQ(memberId, "{" + kMemberId + "}");
  EXPECT_FALSE(LookUpMember(m_services, m_ui, "stranger@example.com", memberId));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Can't find member with the email: stranger@example.com"});
}

TEST_F(WebServiceHostTest, BrokenReplyFromHostRejectsMember) {
  // The next GetMemberID call gets a 500 once, so the lookup fails and shows exactly one message.
  m_server.State().FailNext("GetMemberID", 1, 500);
  std::string memberId;
  EXPECT_FALSE(LookUpMember(m_services, m_ui, "jo@example.com", memberId));
  EXPECT_EQ(m_ui.Texts().size(), 1u);
}

TEST_F(WebServiceHostTest, AlbumIsCopiedAndMailedToEveryRecipient) {
  ASSERT_TRUE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"ann@example.com", "bob@example.com"}));
  ASSERT_EQ(EventCount("CopyToAB"), 1u);
  // A CopyToAB event starts with the 32-character album id, and each mail event is that id, a
  // space, then the recipient, in list order.
  const std::string id = m_server.State().EventsOf("CopyToAB")[0].substr(0, 32);
  EXPECT_EQ(m_server.State().EventsOf("SendAlbumMail"),
            (std::vector<std::string>{id + " ann@example.com", id + " bob@example.com"}));
  EXPECT_TRUE(m_ui.Texts().empty());
}

TEST_F(WebServiceHostTest, SecondMailIsNotSentAfterFailedFirst) {
  // The copy still happens, but the invalid first address stops the mailing, so bob never gets a
  // mail.
  EXPECT_FALSE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"not an address", "bob@example.com"}));
  EXPECT_EQ(EventCount("CopyToAB"), 1u);
  EXPECT_EQ(EventCount("SendAlbumMail"), 0u);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Sharing Photos"});
}

TEST_F(WebServiceHostTest, CopyForUnknownMemberFailsWithoutMails) {
  // A member id absent from the members table makes the copy itself fail, so no mail is attempted.
  m_copy.MemberId = "{00000000-0000-0000-0000-000000000000}";
  EXPECT_FALSE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"ann@example.com"}));
  EXPECT_EQ(EventCount("CopyToAB"), 0u);
  EXPECT_EQ(EventCount("SendAlbumMail"), 0u);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Sharing Photos"});
}

// The coupon row's amount, one-time flag and products appear as Amt, OneTime and anyType elements,
// with no carriage returns.
TEST_F(WebServiceHostTest, CouponDocumentCarriesCopiesAndProducts) {
  std::string document;
  ASSERT_TRUE(m_services.GetCouponInfo("FREE2", document));
  EXPECT_NE(document.find("<Amt>2</Amt>"), std::string::npos) << document;
  EXPECT_NE(document.find("<OneTime>0</OneTime>"), std::string::npos);
  EXPECT_NE(document.find("<anyType>4x6 Print</anyType>"), std::string::npos);
  EXPECT_NE(document.find("<anyType>5x7 Print</anyType>"), std::string::npos);
  EXPECT_EQ(document.find('\r'), std::string::npos);
}

TEST_F(WebServiceHostTest, OneTimeCouponOffersNothingOnceUsed) {
  std::string document;
  ASSERT_TRUE(m_services.GetCouponInfo("ONCE1", document));
  EXPECT_NE(document.find("<Amt>1</Amt>"), std::string::npos);
  // The "&" in the product name is escaped inside the document.
  EXPECT_NE(document.find("<anyType>Poster &amp; Frame</anyType>"), std::string::npos);
  // Using one copy records an event as "code account amount" and drops this one-time coupon's
  // amount from 1 to 0.
  ASSERT_TRUE(UseCoupon(m_services, m_ui, "ONCE1", "lm1", 1));
  EXPECT_EQ(m_server.State().EventsOf("UpdateCoupon"), std::vector<std::string>{"ONCE1 lm1 1"});
  ASSERT_TRUE(m_services.GetCouponInfo("ONCE1", document));
  EXPECT_NE(document.find("<Amt>0</Amt>"), std::string::npos);
}

TEST_F(WebServiceHostTest, UnusedCouponIsNotReported) {
  // A zero amount is not reported: UseCoupon returns false and the host sees no UpdateCoupon.
  EXPECT_FALSE(UseCoupon(m_services, m_ui, "FREE2", "lm1", 0));
  EXPECT_EQ(EventCount("UpdateCoupon"), 0u);
}

// The form encoding sends every white-space byte as "+", so line ends arrive as blanks.
TEST_F(WebServiceHostTest, OrderDocumentIsLoggedWithMarkupIntact) {
  // Each CRLF pair turns into two spaces, while "&" and "%" survive because the encoder sent them
  // as %26 and %25.
  const std::string xml = "<Order>\r\n<Name>A & B%</Name>\r\n<Total>12.50</Total>\r\n</Order>\r\n";
  ASSERT_TRUE(m_services.LogLumoraOrder("ORD-77", "lm1", xml));
  std::string stored;
  ASSERT_TRUE(m_server.State().ReadFile("webservice/order-logs/ORD-77.xml", stored));
  EXPECT_EQ(stored, "<Order>  <Name>A & B%</Name>  <Total>12.50</Total>  </Order>  ");
  EXPECT_EQ(m_server.State().EventsOf("LogLumoraOrder"), std::vector<std::string>{"ORD-77 lm1"});
}

// Whatever a client sends, the host keeps no whole card number and no security code.
TEST_F(WebServiceHostTest, OrderLogIsStoredWithTheCardMasked) {
  // Only the last four card digits are kept and the rest become "*". The security code is emptied,
  // and the other fields stay as sent.
  const std::string xml =
      "<laborder><CreditCardNumber>4111111111111111</CreditCardNumber><CCExpMonth>3</CCExpMonth>"
      "<CCSecurityCode>737</CCSecurityCode></laborder>";
  ASSERT_TRUE(m_services.LogLumoraOrder("ORD-79", "lm1", xml));
  std::string stored;
  ASSERT_TRUE(m_server.State().ReadFile("webservice/order-logs/ORD-79.xml", stored));
  EXPECT_EQ(stored,
            "<laborder><CreditCardNumber>************1111</CreditCardNumber><CCExpMonth>3</CCExpMonth>"
            "<CCSecurityCode></CCSecurityCode></laborder>");
}

TEST_F(WebServiceHostTest, SecureHostIsUsedWhenItsCaIsTrusted) {
  // Passing the server's CA file lets the TLS connection verify, so the answer matches the
  // plain-port case.
  CWebServices secure("127.0.0.1:" + std::to_string(m_server.TlsPort()), true, m_server.CaFile());
  EXPECT_EQ(secure.GetABAcctForLMAcct("lm1"), "AB-1001");
}

TEST_F(WebServiceHostTest, SecureHostWithUnknownCaIsRefusedBeforeSending) {
  // Without the CA file the certificate is refused before any form is sent: CertificateRefused is
  // set and no event is logged.
  CWebServices secure("127.0.0.1:" + std::to_string(m_server.TlsPort()), true);
  EXPECT_FALSE(secure.LogLumoraOrder("ORD-78", "lm1", "<Order/>"));
  EXPECT_TRUE(secure.CertificateRefused());
  EXPECT_EQ(EventCount("LogLumoraOrder"), 0u);

  std::string memberId;
  EXPECT_FALSE(LookUpMember(secure, m_ui, "jo@example.com", memberId));
  EXPECT_FALSE(ShareAlbum(secure, m_ui, m_copy, m_mail, {"ann@example.com"}));
  // Each helper's usual message gets kUnverifiedWebServiceText appended, so the user sees why the
  // host was not used.
  EXPECT_EQ(m_ui.Texts(),
            (std::vector<std::string>{
                std::string("Can't find member with the email: jo@example.com") + kUnverifiedWebServiceText,
                std::string("Error Sharing Photos") + kUnverifiedWebServiceText}));
  // None of the refused calls reached the host.
  EXPECT_EQ(EventCount("GetMemberID") + EventCount("CopyToAB") + EventCount("SendAlbumMail"), 0u);
}

}  // namespace

namespace {

// The demo store's tables reach the host through the server's seeding.
TEST(WebServiceHostSeedTest, DemoStoreMembersAndCouponsAreServed) {
  CTempFolder folder;
  CReferenceServer server(folder.Path());
  // Seeding copies the demo store's tables into the server state and must happen before Start.
  ASSERT_TRUE(server.Seed(std::string(LUMORA_SOURCE_DIR) + "/demo/store")) << server.LastError();
  ASSERT_TRUE(server.Start()) << server.LastError();
  CWebServices services("127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(services.GetABAcctForLMAcct("shop"), "AB-SHOP-0001");
  // The demo store's own account has a member-service account, so its window offers sharing.
  EXPECT_EQ(services.GetABAcctForLMAcct("demolab"), "AB-DEMO-0001");
  std::string answer;
  // GetMemberID returns 0 with the bare 36-character id; only LookUpMember adds braces.
  EXPECT_EQ(services.GetMemberID("ann@example.com", answer), 0);
  EXPECT_EQ(answer.size(), 36u);
  std::string document;
  ASSERT_TRUE(services.GetCouponInfo("FREE4X6", document));
  EXPECT_NE(document.find("<Amt>3</Amt>"), std::string::npos);
  std::string merchants;
  ASSERT_TRUE(server.State().ReadFile("gateway/merchants.txt", merchants));
  // The keys the headless demo names, and the keys the store's own business rules hand the window.
  EXPECT_EQ(merchants, "demologin|demokey\ndemolab-sandbox|SANDBOXKEY0000\n");
}

}  // namespace
