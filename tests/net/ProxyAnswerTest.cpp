// Reading the proxy server's answers and product price breaks, against hand-written documents.
#include <gtest/gtest.h>

#include "net/ProxyResponse.h"
#include "tests/support/TestSupport.h"

namespace {

// The value of the last attribute on RESPONSE picks the outcome: RSP_ADDIMAGE or RSP_ADDBINFILE
// store the trimmed body as UploadToken, UNCHANGED sets the flag and drops the body, and anything
// else goes to ResponseText with the tab turned into a space.
TEST(ProxyAnswerTest, ResponseAttributeChoosesTokenUnchangedOrText) {
  struct Row {
    const char* Xml;
    std::string Token;
    bool Unchanged;
    std::string Text;
  };
  const Row rows[] = {
      {"<A><RESPONSE type=\"RSP_ADDIMAGE\">X12</RESPONSE></A>", "X12", false, ""},
      {"<A><RESPONSE type=\"RSP_ADDBINFILE\"> B7 </RESPONSE></A>", "B7", false, ""},
      {"<A><RESPONSE type=\"UNCHANGED\">whatever</RESPONSE></A>", "", true, ""},
      {"<A><RESPONSE type=\"OTHER\">hello\tthere</RESPONSE></A>", "", false, "hello there"},
      // The last attribute decides.
      {"<A><RESPONSE type=\"OTHER\" kind=\"RSP_ADDIMAGE\">T9</RESPONSE></A>", "T9", false, ""},
  };
  // Each row gets a fresh CProxyResponse so one row's fields cannot leak into the next.
  for (const auto& row : rows) {
    CProxyResponse r;
    ASSERT_TRUE(ParseProxyAnswer(row.Xml, r)) << row.Xml;
    EXPECT_EQ(r.UploadToken, row.Token) << row.Xml;
    EXPECT_EQ(r.Unchanged, row.Unchanged) << row.Xml;
    EXPECT_EQ(r.ResponseText, row.Text) << row.Xml;
  }
}

// As with RESPONSE, the last attribute's value is read whatever its name, so note="x" is ignored;
// with no ERRCODE element the code stays 0.
TEST(ProxyAnswerTest, ErrorCodeComesFromTheLastAttribute) {
  CProxyResponse r;
  ASSERT_TRUE(ParseProxyAnswer("<A><ERRCODE note=\"x\" value=\"17\"/></A>", r));
  EXPECT_EQ(r.ErrorCode, 17);
  CProxyResponse none;
  ASSERT_TRUE(ParseProxyAnswer("<A><PRODUCT/></A>", none));
  EXPECT_EQ(none.ErrorCode, 0);
}

// Each element is stored once it closes, so the first BINFILE is already in r when the unclosed
// second one makes parsing fail; r need not be empty after a failure.
TEST(ProxyAnswerTest, NotWellFormedFailsAndKeepsWhatCameBefore) {
  CProxyResponse r;
  EXPECT_FALSE(ParseProxyAnswer("<A><BINFILE><FILENAME>a</FILENAME></BINFILE><BINFILE>", r));
  ASSERT_EQ(r.BinFiles.size(), 1u);
  EXPECT_EQ(r.BinFiles[0].Name, "a");
}

// Each record reuses values left over from the sibling before it, beyond the image size noted
// below: the second photo inherits Banner as its display name, while a photo with no IMAGE
// elements gets no images.
TEST(ProxyAnswerTest, AlbumsCarryPhotosAndImagesAndScratchValuesCarryOver) {
  const char* xml =
      "<A>"
      "<ALBUM><ALBUMNAME>Logos</ALBUMNAME><LASTMODTIME>77</LASTMODTIME><EXPIRES>5</EXPIRES>"
      "<PHOTO><PHOTONAME>WebPage</PHOTONAME><PHOTODISPLAYNAME>Banner</PHOTODISPLAYNAME><FLAGS>3</FLAGS>"
      "<IMAGE><DATETIME>2011-03-01T05:00:00</DATETIME><SIZE>1234</SIZE><TARGET>0</TARGET>"
      "<IMAGEWIDTH>640</IMAGEWIDTH><IMAGEHEIGHT>80</IMAGEHEIGHT><IMAGEPATH>/p</IMAGEPATH><FILENAME>w.jpg</"
      "FILENAME></IMAGE>"
      // The second image names no size: the first image's size carries over, path and file name do not.
      "<IMAGE><TARGET>2</TARGET></IMAGE>"
      "</PHOTO>"
      "<PHOTO><PHOTONAME>WebPageLeft</PHOTONAME></PHOTO>"
      "</ALBUM>"
      "<ACCOUNT><LASTMODTIME>100</LASTMODTIME><LASTPRDMODTIME>200</LASTPRDMODTIME></ACCOUNT>"
      "</A>";
  CProxyResponse r;
  ASSERT_TRUE(ParseProxyAnswer(xml, r));
  ASSERT_EQ(r.Albums.size(), 1u);
  const CProxyAlbum& a = r.Albums[0];
  EXPECT_EQ(a.Name, "Logos");
  EXPECT_EQ(a.ModTime, 77);
  EXPECT_EQ(a.Expires, 5);
  ASSERT_EQ(a.Photos.size(), 2u);
  EXPECT_EQ(a.Photos[0].DisplayName, "Banner");
  EXPECT_EQ(a.Photos[0].Flags, 3);
  ASSERT_EQ(a.Photos[0].Images.size(), 2u);
  EXPECT_EQ(a.Photos[0].Images[0].Size, 1234);
  EXPECT_EQ(a.Photos[0].Images[0].Width, 640);
  EXPECT_EQ(a.Photos[0].Images[0].FileName, "w.jpg");
  EXPECT_EQ(a.Photos[0].Images[1].Target, 2);
  EXPECT_EQ(a.Photos[0].Images[1].Size, 1234);
  EXPECT_EQ(a.Photos[0].Images[1].ImagePath, "");
  EXPECT_EQ(a.Photos[0].Images[1].FileName, "");
  EXPECT_EQ(a.Photos[1].Name, "WebPageLeft");
  EXPECT_EQ(a.Photos[1].DisplayName, "Banner");  // carried over
  EXPECT_TRUE(a.Photos[1].Images.empty());
  // An album's LASTMODTIME is the album's; the account's comes from outside any album.
  EXPECT_EQ(r.Account.LastModTime, 100);
  EXPECT_EQ(r.Account.LastPrdModTime, 200);
}

TEST(ProxyAnswerTest, OrdersJobsProductsFilesAlertsAndUsers) {
  const char* xml =
      "<A><ORDER><ORDERID>100001</ORDERID><USERNAME>lab</USERNAME><STATUS>new</STATUS><LASTSTATUS>2</"
      "LASTSTATUS>"
      "<JOB><ALBUMNAME>al</ALBUMNAME><PHOTONAME>p1</PHOTONAME><PRODUCTNAME>4x6</PRODUCTNAME><COPIES>3</"
      "COPIES></JOB>"
      "<JOB><PHOTONAME>p2</PHOTONAME><COPIES>1</COPIES></JOB></ORDER>"
      "<JOB><PHOTONAME>stray</PHOTONAME></JOB>"
      "<PRODUCT><PRODUCTNAME>4x6 &#189; matte</PRODUCTNAME><PRICE>29</PRICE><PRODUCTPRICEBREAKS>1 9 "
      "39</PRODUCTPRICEBREAKS></PRODUCT>"
      "<BINFILE><FILENAME>bizrulesssl</FILENAME><FILEVERSION>1276</FILEVERSION></BINFILE>"
      "<ALERT><ALERTNAME>n</ALERTNAME><IMPORTANCE>2</IMPORTANCE></ALERT>"
      "<USER>u1</USER><USER>u2</USER></A>";
  CProxyResponse r;
  ASSERT_TRUE(ParseProxyAnswer(xml, r));
  ASSERT_EQ(r.Orders.size(), 1u);
  EXPECT_EQ(r.Orders[0].OrderId, "100001");
  EXPECT_EQ(r.Orders[0].LastStatus, 2);
  ASSERT_EQ(r.Orders[0].Jobs.size(), 2u);  // the job outside an order is not kept
  EXPECT_EQ(r.Orders[0].Jobs[0].Product, "4x6");
  EXPECT_EQ(r.Orders[0].Jobs[0].Copies, 3);
  EXPECT_EQ(r.Orders[0].Jobs[1].Album, "al");
  EXPECT_EQ(r.OrderId, "100001");
  ASSERT_EQ(r.Products.size(), 1u);
  // The numeric reference &#189; becomes the single byte 0xBD, not a multi-byte UTF-8 sequence.
  EXPECT_EQ(r.Products[0].Name, "4x6 \xBD matte");
  EXPECT_EQ(r.Products[0].Price, 29);
  ASSERT_EQ(r.BinFiles.size(), 1u);
  EXPECT_EQ(r.BinFiles[0].Version, 1276);
  ASSERT_EQ(r.Alerts.size(), 1u);
  EXPECT_EQ(r.Alerts[0].Importance, 2);
  // Each USER element adds one name, in document order.
  EXPECT_EQ(r.Users, (std::vector<std::string>{"u1", "u2"}));
}

// The test uses two inline DTDs: one declares an external entity naming a local file, and the
// other nests ten levels of ten references, which would expand l9 to 10^9 copies of lol; each must
// make parsing fail, with the file's text absent and ResponseText under 1000 bytes.
TEST(ProxyAnswerTest, HostileDocumentsFailWithoutReadingFilesOrExpanding) {
  CTempFolder folder;
  WriteFileBytes(folder / "secret.txt", "TOPSECRET");
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE A [<!ENTITY x SYSTEM \"file://" +
                               (folder / "secret.txt").string() +
                               "\">]><A><RESPONSE type=\"X\">&x;</RESPONSE></A>";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE A [<!ENTITY l0 \"lol\">";
  // Level i repeats the reference to level i-1 ten times, so the expansion grows tenfold per
  // level.
  for (int i = 1; i < 10; ++i) {
    std::string ref = "&l" + std::to_string(i - 1) + ";";
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += ref;
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + ten + "\">";
  }
  laughs += "]><A><RESPONSE type=\"X\">&l9;</RESPONSE></A>";
  for (const std::string& doc : {external, laughs}) {
    CProxyResponse r;
    EXPECT_FALSE(ParseProxyAnswer(doc, r));
    EXPECT_EQ(r.ResponseText.find("TOPSECRET"), std::string::npos);
    EXPECT_LT(r.ResponseText.size(), 1000u);
  }
}

struct BreakRow {
  const char* Name;
  const char* Text;
  int Count;
  std::vector<int> First;  // from, to, price of the first break
  std::vector<int> Last;   // of the last kept break
};

class PriceBreaksTest : public ::testing::TestWithParam<BreakRow> {};

// Integers are read as from, to, price triples separated by any run of blanks or tabs; a trailing
// incomplete triple is dropped (seven integers give two breaks and leave the 50 unused), at most
// ten breaks are kept, and a non-number reads as 0.
TEST_P(PriceBreaksTest, ReadsCompleteTriplesUpToTen) {
  const BreakRow& row = GetParam();
  CPriceBreaks b = ParsePriceBreaks(row.Text);
  ASSERT_EQ(b.Count, row.Count);
  // With no breaks, First and Last are empty and there is nothing further to compare.
  if (row.Count == 0) return;
  EXPECT_EQ((std::vector<int>{b.From[0], b.To[0], b.Price[0]}), row.First);
  // k indexes the last kept break; for eleven triples it is 9, which holds 10 10 10, showing that
  // the eleventh triple is dropped.
  int k = row.Count - 1;
  EXPECT_EQ((std::vector<int>{b.From[k], b.To[k], b.Price[k]}), row.Last);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PriceBreaksTest,
    ::testing::Values(BreakRow{"SevenIntegers", "1 9 39 10 49 29 50", 2, {1, 9, 39}, {10, 49, 29}},
                      BreakRow{"Empty", "", 0, {}, {}}, BreakRow{"OnlyAPair", "1 2", 0, {}, {}},
                      BreakRow{"ExtraBlanks", "  1   9\t39  ", 1, {1, 9, 39}, {1, 9, 39}},
                      BreakRow{"ElevenTriples",
                               "1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10 11 11 11",
                               10,
                               {1, 1, 1},
                               {10, 10, 10}},
                      BreakRow{"NonNumbersReadAsZero", "a 5 7", 1, {0, 5, 7}, {0, 5, 7}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
