// Form requests: encoding, body, reading XML-text and whole-text replies, status words.
#include <gtest/gtest.h>

#include "net/WebFormRequest.h"
#include "tests/net/WebTestServer.h"

namespace {

struct EncodeCase {
  const char* name;
  std::string text;
  const char* encoded;
};

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, EncodesByteWise) {
  EXPECT_EQ(CWebFormRequest::UrlEncode(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlEncodeTest,
    ::testing::Values(EncodeCase{"LettersAndDigitsKept", "AZaz09", "AZaz09"},
                      EncodeCase{"SpaceAndAmpersand", "a b&c", "a+b%26c"}, EncodeCase{"FullStop", ".", "%2E"},
                      EncodeCase{"UnreservedMarksEncodedToo", "-_.*~", "%2D%5F%2E%2A%7E"},
                      EncodeCase{"EveryWhiteSpaceByte", "\t\n\v\f\r ", "++++++"},
                      EncodeCase{"MarkupInOrderDocument", "<a>1</a>", "%3Ca%3E1%3C%2Fa%3E"},
                      EncodeCase{"PercentAndPlus", "%+=", "%25%2B%3D"},
                      EncodeCase{"HighByteUpperCaseHex", "caf\xE9", "caf%E9"},
                      EncodeCase{"NulByte", std::string("a\0b", 3), "a%00b"}, EncodeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(WebFormBodyTest, JoinsFieldsInOrderWithEncodedValuesOnly) {
  CWebFormRequest request("h", "/p");
  EXPECT_EQ(request.Body(), "");
  request.AddField("b_name", "x y");
  request.AddField("a.name", -42);
  request.AddField("empty", "");
  EXPECT_EQ(request.Body(), "b_name=x+y&a.name=%2D42&empty=");
}

struct XmlCase {
  const char* name;
  std::string reply;
  std::string previousText;
  std::vector<std::string> results;
};

class XmlTextTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlTextTest, GivesStatusWordAndLastText) {
  std::string lastText = GetParam().previousText;
  EXPECT_EQ(CWebFormRequest::InterpretXmlText(GetParam().reply, lastText), GetParam().results);
}

const std::string kLongText(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Replies, XmlTextTest,
    ::testing::Values(
        XmlCase{"SingleStringElement", "<string xmlns=\"http://tarnex/\">abc</string>", "", {"ok", "abc"}},
        XmlCase{"DeclarationAndLineEnds",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<int>7</int>\n",
                "",
                {"ok", "7"}},
        XmlCase{"CapitalError", "<string>Error</string>", "", {"error", "Error"}},
        XmlCase{"ShoutedError", "<string>ERROR</string>", "", {"error", "ERROR"}},
        XmlCase{"ErrorInsideLongerText", "<string>error: no member</string>", "", {"ok", "error: no member"}},
        XmlCase{"NotXml", "Server Error in '/' Application.", "", {}},
        XmlCase{"CutOffDocument", "<string>abc", "", {}},
        XmlCase{"EntityKeepsValueWhole", "<string>a&amp;b&lt;c</string>", "", {"ok", "a&b<c"}},
        XmlCase{"LastOfSeveralTexts", "<r><a>one</a><b>two</b></r>", "", {"ok", "two"}},
        XmlCase{"NoTextKeepsPreviousText", "<string/>", "old", {"ok", "old"}},
        XmlCase{"DocumentTypeRefused", "<!DOCTYPE s [<!ENTITY e \"boom\">]><s>&e;</s>", "", {}},
        XmlCase{"LongTextCut", "<s>" + kLongText + "</s>", "", {"ok", std::string(4095, 'x')}}),
    [](const ::testing::TestParamInfo<XmlCase>& info) { return std::string(info.param.name); });

// Requests against a loopback server that answers with a canned reply.
class WebFormSendTest : public ::testing::Test {
 protected:
  CWebTestServer server;
};

TEST_F(WebFormSendTest, PostsFormToPathAndKeepsReplyWithoutCarriageReturns) {
  server.Reply({200, "first line\r\nsecond\r\n", "text/plain"});
  CWebFormRequest request(server.HostAndPort(), "/orvanet/QBWebService.asmx/GetMemberID");
  request.AddField("member_email", "a@b.com");
  ASSERT_TRUE(request.Send(false, kWebFormWholeText));
  ASSERT_EQ(server.Requests().size(), 1u);
  const CSeenRequest seen = server.Requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/orvanet/QBWebService.asmx/GetMemberID");
  EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.body, "member_email=a%40b%2Ecom");
  EXPECT_EQ(request.RawResponse(), "first line\nsecond\n");
  EXPECT_EQ(request.Results(), std::vector<std::string>{"first line\nsecond\n"});
}

TEST_F(WebFormSendTest, ErrorStatusWithBodyIsStillReadAsReply) {
  server.Reply({500, "<string>Error</string>"});
  CWebFormRequest request(server.HostAndPort(), "/x");
  ASSERT_TRUE(request.Send(false, kWebFormXmlText));
  std::string message;
  EXPECT_EQ(request.StatusOf(message), -1);
  EXPECT_EQ(message, "Error");
}

TEST_F(WebFormSendTest, OverlongReplyIsRefused) {
  server.Reply({200, std::string(5 * 1024 * 1024, 'x'), "text/plain"});
  CWebFormRequest request(server.HostAndPort(), "/x");
  EXPECT_FALSE(request.Send(false, kWebFormWholeText));
  EXPECT_TRUE(request.Results().empty());
  EXPECT_EQ(request.RawResponse(), "");
}

TEST_F(WebFormSendTest, UnreachableHostFailsWithUnknownError) {
  const int port = server.Port();
  CWebFormRequest request("127.0.0.1:" + std::to_string(port == 1 ? 2 : 1), "/x");
  EXPECT_FALSE(request.Send(false, kWebFormXmlText));
  EXPECT_TRUE(request.Results().empty());
  std::string message;
  EXPECT_EQ(request.StatusOf(message), -1);
  EXPECT_EQ(message, "Unknown error");
}

struct StatusCase {
  const char* name;
  std::string reply;
  int mode;
  int statusOfCode;
  std::string statusOfMessage;
  int statusIntoCode;
  std::vector<std::string> statusIntoList;
};

class WebFormStatusTest : public WebFormSendTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(WebFormStatusTest, ReadsStatusWord) {
  const StatusCase& c = GetParam();
  server.Reply({200, c.reply});
  CWebFormRequest request(server.HostAndPort(), "/x");
  ASSERT_TRUE(request.Send(false, c.mode));
  std::string message;
  EXPECT_EQ(request.StatusOf(message), c.statusOfCode);
  EXPECT_EQ(message, c.statusOfMessage);
  std::vector<std::string> list{"kept"};
  EXPECT_EQ(request.StatusInto(list), c.statusIntoCode);
  std::vector<std::string> expected{"kept"};
  expected.insert(expected.end(), c.statusIntoList.begin(), c.statusIntoList.end());
  EXPECT_EQ(list, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, WebFormStatusTest,
    ::testing::Values(
        StatusCase{"ValueIsTrimmedOnlyByStatusInto",
                   "<string>  acct 7 \n</string>",
                   kWebFormXmlText,
                   0,
                   "  acct 7 \n",
                   0,
                   {"acct 7"}},
        StatusCase{"ErrorReply", "<string>Error</string>", kWebFormXmlText, -1, "Error", -1, {"Error"}},
        StatusCase{
            "NotXml", "<html><body>Oops</body>", kWebFormXmlText, -1, "Unknown error", -1, {"Unknown error"}},
        StatusCase{"WholeTextOk", "OK", kWebFormWholeText, 0, "", 0, {}},
        StatusCase{"WholeTextPaddedError", " error\n", kWebFormWholeText, -1, "Unknown error", -1, {}},
        StatusCase{
            "WholeTextOther", "<Coupon/>", kWebFormWholeText, -1, "Unknown error", -1, {"Unknown error"}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
