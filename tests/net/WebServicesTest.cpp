// The web-service methods against a loopback host with canned replies: fields sent, replies read, share and
// coupon rules.
#include <gtest/gtest.h>

#include <functional>

#include "net/WebServices.h"
#include "tests/net/WebTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

// Administrator fields that open the body of every method here except the order log.
const std::string kAdmin = "admin_name=kqorder&admin_pwd=5tqd318&host=tarnexhost&group=tarnexgroup";

class WebServicesTest : public ::testing::Test {
 protected:
  CWebTestServer m_server;
  // Built after m_server is declared, since its initializer takes m_server.HostAndPort().
  CWebServices m_services{m_server.HostAndPort()};
  CScriptedUserInterface m_ui;

  // Returns what the server saw so far, as a fresh vector on each call.
  std::vector<CSeenRequest> Requests() const { return m_server.Requests(); }
};

struct MethodCase {
  const char* Name;
  std::function<void(CWebServices&)> Call;
  // The method name is appended to the fixed service path; Body is the exact expected form body.
  const char* Path;
  std::string Body;
};

class WebServiceFieldsTest : public WebServicesTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(WebServiceFieldsTest, SendsFieldsInOrderToMethodPath) {
  // The reply content does not matter here; only the one request sent is checked.
  m_server.Reply({200, "<string>ok</string>"});
  GetParam().Call(m_services);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Path, std::string("/orvanet/QBWebService.asmx/") + GetParam().Path);
  EXPECT_EQ(Requests()[0].Body, GetParam().Body);
}

// The cases show field order per method. The coupon read sends strAcct empty, and the mail repeats
// the sender address as EmailOwner. "!" becomes %21, and the order log alone omits the
// administrator fields.
INSTANTIATE_TEST_SUITE_P(
    Methods, WebServiceFieldsTest,
    ::testing::Values(
        MethodCase{"MemberAccount", [](CWebServices& s) { s.GetABAcctForLMAcct("store 1"); },
                   "GetABAcctForLMAcct", kAdmin + "&lm_acct=store+1"},
        MethodCase{"MemberId",
                   [](CWebServices& s) {
                     std::string a;
                     s.GetMemberID("jo@x.org", a);
                   },
                   "GetMemberID", kAdmin + "&member_email=jo%40x%2Eorg"},
        MethodCase{"AlbumCopy",
                   [](CWebServices& s) {
                     std::vector<std::string> m;
                     // Field order matches the sent body: qbAccount, lmAccount, LMAlbumID,
                     // ABAlbumID, AlbumName, MemberID.
                     s.CopyToAB({"ab1", "lm1", "alb", "0123abcd", "My Trip", "{M-1}"}, m);
                   },
                   "CopyToAB",
                   kAdmin + "&qbAccount=ab1&lmAccount=lm1&LMAlbumID=alb&ABAlbumID=0123abcd&AlbumName=My+Trip&"
                            "MemberID=%7BM%2D1%7D"},
        MethodCase{"AlbumMail",
                   [](CWebServices& s) {
                     std::string m;
                     // Field order matches the sent body: qbAccount, AlbumID, EmailSrc, NameSrc,
                     // Subject, Msg, then EmailDest last.
                     s.SendAlbumMail({"ab1", "id9", "me@x.org", "Jo", "Look", "Hi!", "you@y.org"}, m);
                   },
                   "SendAlbumMail",
                   kAdmin +
                       "&qbAccount=ab1&AlbumID=id9&EmailSrc=me%40x%2Eorg&NameSrc=Jo&Subject=Look&Msg=Hi%21"
                       "&EmailOwner=me%40x%2Eorg&EmailDest=you%40y%2Eorg"},
        MethodCase{"CouponRead",
                   [](CWebServices& s) {
                     std::string d;
                     s.GetCouponInfo("FREE-5", d);
                   },
                   "GetCouponInfo", kAdmin + "&couponcode=FREE%2D5&strAcct="},
        MethodCase{"CouponUse", [](CWebServices& s) { s.UpdateCoupon("FREE-5", "lm1", 3); }, "UpdateCoupon",
                   kAdmin + "&couponcode=FREE%2D5&strAcct=lm1&iDeltaAmt=3"},
        MethodCase{"OrderLogHasNoAdministrator",
                   [](CWebServices& s) { s.LogLumoraOrder("A17", "lm1", "<Order n=\"1\">x y</Order>"); },
                   "LogLumoraOrder",
                   "strOrderID=A17&strAcct=lm1&strXML=%3COrder+n%3D%221%22%3Ex+y%3C%2FOrder%3E"}),
    [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.Name); });

struct AccountCase {
  const char* Name;
  std::string Reply;
  std::string Account;
};

class MemberAccountTest : public WebServicesTest, public ::testing::WithParamInterface<AccountCase> {};

TEST_P(MemberAccountTest, KeepsAccountOnlyForOkReply) {
  m_server.Reply({200, GetParam().Reply});
  EXPECT_EQ(m_services.GetABAcctForLMAcct("lm1"), GetParam().Account);
}

// An "error" word and a non-XML reply both give an empty account, just as an unreachable host
// does.
INSTANTIATE_TEST_SUITE_P(Replies, MemberAccountTest,
                         ::testing::Values(AccountCase{"Known", "<string>AB-77</string>", "AB-77"},
                                           AccountCase{"ErrorWord", "<string>error</string>", ""},
                                           AccountCase{"NotXml", "Service Unavailable", ""}),
                         [](const ::testing::TestParamInfo<AccountCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(WebServicesTest, UnreachableHostGivesNoAccount) {
  // Port 1 on loopback is expected to refuse the connection. GetMemberID then returns -1 with
  // "Unknown error" as its answer.
  CWebServices nowhere("127.0.0.1:1");
  EXPECT_EQ(nowhere.GetABAcctForLMAcct("lm1"), "");
  std::string answer;
  EXPECT_EQ(nowhere.GetMemberID("a@b.c", answer), -1);
  EXPECT_EQ(answer, "Unknown error");
}

// 36 characters long: substr(1) gives 35 and appending "0" gives 37.
const std::string kMember36 = "0f8fad5b-d9cb-469f-a165-70867728950e";

struct MemberCase {
  const char* Name;
  std::string Answer;
  bool Accepted;
};

class MemberLookupTest : public WebServicesTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(MemberLookupTest, AcceptsOnlyThirtySixCharacterIds) {
  m_server.Reply({200, "<string>" + GetParam().Answer + "</string>"});
  // A placeholder value that lets the test see whether a refused lookup left the output untouched.
  std::string memberId = "unchanged";
  EXPECT_EQ(LookUpMember(m_services, m_ui, "jo@x.org", memberId), GetParam().Accepted);
  if (GetParam().Accepted) {
    EXPECT_EQ(memberId, "{" + GetParam().Answer + "}");
    EXPECT_TRUE(m_ui.Texts().empty());
  } else {
    EXPECT_EQ(memberId, "unchanged");
    EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Can't find member with the email: jo@x.org"});
  }
}

// Length alone is not enough. Each "error"/"Error" text is exactly 36 characters long, yet it is
// refused because it starts with the error word.
INSTANTIATE_TEST_SUITE_P(
    Answers, MemberLookupTest,
    ::testing::Values(MemberCase{"ThirtySix", kMember36, true},
                      MemberCase{"ThirtyFive", kMember36.substr(1), false},
                      MemberCase{"ThirtySeven", kMember36 + "0", false},
                      MemberCase{"ThirtySixHoldingLowerError", "error: no member with that address..", false},
                      MemberCase{"ThirtySixHoldingCapitalError", "Error: no member with that address..",
                                 false},
                      MemberCase{"ErrorWordAlone", "error", false}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.Name); });

TEST_F(WebServicesTest, MemberLookupOnUnreachableHostShowsMemberMessage) {
  CWebServices nowhere("127.0.0.1:1");
  std::string memberId;
  EXPECT_FALSE(LookUpMember(nowhere, m_ui, "jo@x.org", memberId));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Can't find member with the email: jo@x.org"});
}

// Field value of a form body, decoded only as far as the tests need (no "+" or "%" in the values).
std::string FieldOf(const std::string& body, const std::string& name) {
  // The "&" prefix lets the first field match the same "&name=" pattern as the rest.
  const std::string padded = "&" + body;
  const size_t at = padded.find("&" + name + "=");
  if (at == std::string::npos) return "<missing>";
  // Skips the "&" and "=". With body "a=1&b=2" and name "b", padded is "&a=1&b=2", at is 4 and
  // start is 7. No later "&" is found, so substr takes the rest, "2".
  const size_t start = at + name.size() + 2;
  return padded.substr(start, padded.find('&', start) - start);
}

bool IsLowerHexId(const std::string& id) {
  // The form of the album id ShareAlbum creates: exactly 32 digits 0-9 or letters a-f.
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class AlbumShareTest : public WebServicesTest {
 protected:
  // The album copy id and the mail's album id and recipient start empty; ShareAlbum fills them in.
  CAlbumCopy m_copy{"ab1", "lm1", "upload-album", "", "Trip", "{M}"};
  CAlbumMail m_mail{"ab1", "", "me@x.org", "Jo", "Look", "Hi", ""};
};

TEST_F(AlbumShareTest, CopiesThenMailsEveryRecipientWithTheSameNewId) {
  // A single queued reply answers all three requests here.
  m_server.Reply({200, "<string>ok</string>"});
  ASSERT_TRUE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"a@x.org", "b@x.org"}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Path, "/orvanet/QBWebService.asmx/CopyToAB");
  // The id is taken from the copy request, and every later mail must carry the same one.
  const std::string id = FieldOf(requests[0].Body, "ABAlbumID");
  EXPECT_TRUE(IsLowerHexId(id)) << id;
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(requests[i].Path, "/orvanet/QBWebService.asmx/SendAlbumMail");
    EXPECT_EQ(FieldOf(requests[i].Body, "AlbumID"), id);
  }
  // Recipients are mailed in list order, and each address is sent encoded.
  EXPECT_EQ(FieldOf(requests[1].Body, "EmailDest"), "a%40x%2Eorg");
  EXPECT_EQ(FieldOf(requests[2].Body, "EmailDest"), "b%40x%2Eorg");
  EXPECT_TRUE(m_ui.Texts().empty());
}

TEST_F(AlbumShareTest, FailedFirstMailStopsTheMailing) {
  // Replies are used in order: the copy succeeds, the first mail gets Error, and the third reply
  // is never requested.
  m_server.Reply({200, "<string>ok</string>"});
  m_server.Reply({200, "<string>Error</string>"});
  m_server.Reply({200, "<string>ok</string>"});
  EXPECT_FALSE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"a@x.org", "b@x.org"}));
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Sharing Photos"});
}

TEST_F(AlbumShareTest, FailedCopySendsNoMail) {
  // A non-XML reply to the copy fails the share before any mail request.
  m_server.Reply({200, "not xml"});
  EXPECT_FALSE(ShareAlbum(m_services, m_ui, m_copy, m_mail, {"a@x.org"}));
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Sharing Photos"});
}

TEST_F(WebServicesTest, CouponIsMarkedUsedOnlyWhenItWasUsed) {
  // A zero amount returns false without contacting the host; a positive amount sends it as
  // iDeltaAmt.
  EXPECT_FALSE(UseCoupon(m_services, m_ui, "FREE5", "lm1", 0));
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(UseCoupon(m_services, m_ui, "FREE5", "lm1", 2));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(FieldOf(Requests()[0].Body, "iDeltaAmt"), "2");
}

TEST_F(WebServicesTest, CouponDocumentIsTheWholeReply) {
  // The document is returned whole, with only its carriage returns removed.
  const std::string document = "<Coupon>\r\n<Amt>2</Amt><anyType>4x6</anyType></Coupon>";
  m_server.Reply({200, document});
  std::string got;
  ASSERT_TRUE(m_services.GetCouponInfo("FREE5", got));
  EXPECT_EQ(got, "<Coupon>\n<Amt>2</Amt><anyType>4x6</anyType></Coupon>");
  CWebServices nowhere("127.0.0.1:1");
  got = "before";
  // On failure the output string keeps its previous value.
  EXPECT_FALSE(nowhere.GetCouponInfo("FREE5", got));
  EXPECT_EQ(got, "before");
}

}  // namespace
