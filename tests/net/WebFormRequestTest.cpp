// Form requests: encoding, body, reading XML-text and whole-text replies, status words.
#include <gtest/gtest.h>

#include "net/WebFormRequest.h"
#include "tests/net/WebTestServer.h"

namespace {

// Each case is one encoder check; Name becomes the generated test's suffix, so it must be unique
// and made only of letters, digits and underscores.
struct EncodeCase {
  const char* Name;
  // A std::string rather than a char pointer, so the NulByte case, built as std::string("a\0b",
  // 3), keeps the byte after its embedded zero.
  std::string Text;
  const char* Encoded;
};

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, EncodesByteWise) {
  EXPECT_EQ(CWebFormRequest::UrlEncode(GetParam().Text), GetParam().Encoded);
}

// Together the cases pin the byte rule. Only ASCII letters and digits pass through. Each of the
// six white-space bytes becomes "+". Every other byte, "-_.*~" included, becomes %XX in upper-case
// hex. So "a b&c" gives "a+b%26c", and byte 0xE9 gives "%E9".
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
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.Name); });

TEST(WebFormBodyTest, JoinsFieldsInOrderWithEncodedValuesOnly) {
  // A fresh request has an empty body, and fields then appear in AddField order, not sorted. Names
  // go out as written ("a.name" keeps its dot), but values are encoded, so the integer -42 is sent
  // as "%2D42" and an empty value still yields "empty=".
  CWebFormRequest request("h", "/p");
  EXPECT_EQ(request.Body(), "");
  request.AddField("b_name", "x y");
  request.AddField("a.name", -42);
  request.AddField("empty", "");
  EXPECT_EQ(request.Body(), "b_name=x+y&a.name=%2D42&empty=");
}

struct XmlCase {
  const char* Name;
  std::string Reply;
  std::string PreviousText;
  // Expected output: empty when the reply is refused as a document, otherwise the status word
  // followed by the text that ends up in lastText.
  std::vector<std::string> Results;
};

class XmlTextTest : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlTextTest, GivesStatusWordAndLastText) {
  // A copy, because InterpretXmlText may change lastText; NoTextKeepsPreviousText shows it is read
  // as well as written.
  std::string lastText = GetParam().PreviousText;
  EXPECT_EQ(CWebFormRequest::InterpretXmlText(GetParam().Reply, lastText), GetParam().Results);
}

// 5000 bytes, longer than the 4095 characters LongTextCut expects to be kept.
const std::string kLongText(5000, 'x');

// The status word is "error" only when the whole text equals "error" in any letter case; "error:
// no member" is still "ok". Plain text, a cut-off document and one with a DOCTYPE all give an
// empty result. Entities are decoded, the last of several texts wins, and an empty element leaves
// the previous text in place.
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
    [](const ::testing::TestParamInfo<XmlCase>& info) { return std::string(info.param.Name); });

// Requests against a loopback server that answers with a canned reply.
class WebFormSendTest : public ::testing::Test {
 protected:
  // Loopback server; each test queues canned replies on it and reads back the requests it saw.
  CWebTestServer m_server;
};

TEST_F(WebFormSendTest, PostsFormToPathAndKeepsReplyWithoutCarriageReturns) {
  // The reply uses CRLF line ends so the test can check that a whole-text read drops every
  // carriage return.
  m_server.Reply({200, "first line\r\nsecond\r\n", "text/plain"});
  CWebFormRequest request(m_server.HostAndPort(), "/orvanet/QBWebService.asmx/GetMemberID");
  request.AddField("member_email", "a@b.com");
  // In whole-text mode the single result is the entire body, after carriage returns are removed.
  ASSERT_TRUE(request.Send(false, kWebFormWholeText));
  ASSERT_EQ(m_server.Requests().size(), 1u);
  const CSeenRequest seen = m_server.Requests()[0];
  EXPECT_EQ(seen.Method, "POST");
  EXPECT_EQ(seen.Path, "/orvanet/QBWebService.asmx/GetMemberID");
  EXPECT_EQ(seen.ContentType, "application/x-www-form-urlencoded");
  // Both "@" and "." are percent-encoded in the sent body.
  EXPECT_EQ(seen.Body, "member_email=a%40b%2Ecom");
  EXPECT_EQ(request.RawResponse(), "first line\nsecond\n");
  EXPECT_EQ(request.Results(), std::vector<std::string>{"first line\nsecond\n"});
}

TEST_F(WebFormSendTest, ErrorStatusWithBodyIsStillReadAsReply) {
  // A 500 status with a body still counts as a sent request. The XML text "Error" then turns into
  // code -1, with that text as the message.
  m_server.Reply({500, "<string>Error</string>"});
  CWebFormRequest request(m_server.HostAndPort(), "/x");
  ASSERT_TRUE(request.Send(false, kWebFormXmlText));
  std::string message;
  EXPECT_EQ(request.StatusOf(message), -1);
  EXPECT_EQ(message, "Error");
}

TEST_F(WebFormSendTest, OverlongReplyIsRefused) {
  // A 5 MiB body makes Send fail, and it leaves both Results and RawResponse empty rather than
  // partly filled.
  m_server.Reply({200, std::string(5 * 1024 * 1024, 'x'), "text/plain"});
  CWebFormRequest request(m_server.HostAndPort(), "/x");
  EXPECT_FALSE(request.Send(false, kWebFormWholeText));
  EXPECT_TRUE(request.Results().empty());
  EXPECT_EQ(request.RawResponse(), "");
}

TEST_F(WebFormSendTest, UnreachableHostFailsWithUnknownError) {
  const int port = m_server.Port();
  // Port 1, or port 2 if the test server itself sits on 1, so the target differs from the live
  // server's port.
  CWebFormRequest request("127.0.0.1:" + std::to_string(port == 1 ? 2 : 1), "/x");
  EXPECT_FALSE(request.Send(false, kWebFormXmlText));
  EXPECT_TRUE(request.Results().empty());
  std::string message;
  EXPECT_EQ(request.StatusOf(message), -1);
  EXPECT_EQ(message, "Unknown error");
}

struct StatusCase {
  const char* Name;
  std::string Reply;
  int Mode;
  int StatusOfCode;
  std::string StatusOfMessage;
  int StatusIntoCode;
  // Expected StatusOf and StatusInto outcomes for one reply read in mode Mode.
  std::vector<std::string> StatusIntoList;
};

class WebFormStatusTest : public WebFormSendTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(WebFormStatusTest, ReadsStatusWord) {
  const StatusCase& c = GetParam();
  m_server.Reply({200, c.Reply});
  CWebFormRequest request(m_server.HostAndPort(), "/x");
  ASSERT_TRUE(request.Send(false, c.Mode));
  std::string message;
  EXPECT_EQ(request.StatusOf(message), c.StatusOfCode);
  EXPECT_EQ(message, c.StatusOfMessage);
  // The list starts non-empty to show that StatusInto appends to it instead of replacing it.
  std::vector<std::string> list{"kept"};
  EXPECT_EQ(request.StatusInto(list), c.StatusIntoCode);
  std::vector<std::string> expected{"kept"};
  expected.insert(expected.end(), c.StatusIntoList.begin(), c.StatusIntoList.end());
  EXPECT_EQ(list, expected);
}

// StatusOf returns the text untouched, while StatusInto appends it trimmed. In whole-text mode an
// exact "OK" gives 0 and appends nothing. " error\n" gives -1 yet appends nothing, while any other
// text gives -1 and appends "Unknown error".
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
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.Name); });

}  // namespace
