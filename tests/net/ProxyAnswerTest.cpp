// Reading the proxy server's answers and product price breaks, against hand-written documents.
#include <gtest/gtest.h>

#include "net/ProxyResponse.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ProxyAnswerTest, ResponseAttributeChoosesTokenUnchangedOrText) {
  struct Row {
    const char* xml;
    std::string token;
    bool unchanged;
    std::string text;
  };
  const Row rows[] = {
      {"<A><RESPONSE type=\"RSP_ADDIMAGE\">X12</RESPONSE></A>", "X12", false, ""},
      {"<A><RESPONSE type=\"RSP_ADDBINFILE\"> B7 </RESPONSE></A>", "B7", false, ""},
      {"<A><RESPONSE type=\"UNCHANGED\">whatever</RESPONSE></A>", "", true, ""},
      {"<A><RESPONSE type=\"OTHER\">hello\tthere</RESPONSE></A>", "", false, "hello there"},
      // The last attribute decides.
      {"<A><RESPONSE type=\"OTHER\" kind=\"RSP_ADDIMAGE\">T9</RESPONSE></A>", "T9", false, ""},
  };
  for (const auto& row : rows) {
    CProxyResponse r;
    ASSERT_TRUE(ParseProxyAnswer(row.xml, r)) << row.xml;
    EXPECT_EQ(r.uploadToken, row.token) << row.xml;
    EXPECT_EQ(r.unchanged, row.unchanged) << row.xml;
    EXPECT_EQ(r.responseText, row.text) << row.xml;
  }
}

TEST(ProxyAnswerTest, ErrorCodeComesFromTheLastAttribute) {
  CProxyResponse r;
  ASSERT_TRUE(ParseProxyAnswer("<A><ERRCODE note=\"x\" value=\"17\"/></A>", r));
  EXPECT_EQ(r.errorCode, 17);
  CProxyResponse none;
  ASSERT_TRUE(ParseProxyAnswer("<A><PRODUCT/></A>", none));
  EXPECT_EQ(none.errorCode, 0);
}

TEST(ProxyAnswerTest, NotWellFormedFailsAndKeepsWhatCameBefore) {
  CProxyResponse r;
  EXPECT_FALSE(ParseProxyAnswer("<A><BINFILE><FILENAME>a</FILENAME></BINFILE><BINFILE>", r));
  ASSERT_EQ(r.binFiles.size(), 1u);
  EXPECT_EQ(r.binFiles[0].name, "a");
}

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
  ASSERT_EQ(r.albums.size(), 1u);
  const CProxyAlbum& a = r.albums[0];
  EXPECT_EQ(a.name, "Logos");
  EXPECT_EQ(a.modTime, 77);
  EXPECT_EQ(a.expires, 5);
  ASSERT_EQ(a.photos.size(), 2u);
  EXPECT_EQ(a.photos[0].displayName, "Banner");
  EXPECT_EQ(a.photos[0].flags, 3);
  ASSERT_EQ(a.photos[0].images.size(), 2u);
  EXPECT_EQ(a.photos[0].images[0].size, 1234);
  EXPECT_EQ(a.photos[0].images[0].width, 640);
  EXPECT_EQ(a.photos[0].images[0].fileName, "w.jpg");
  EXPECT_EQ(a.photos[0].images[1].target, 2);
  EXPECT_EQ(a.photos[0].images[1].size, 1234);
  EXPECT_EQ(a.photos[0].images[1].imagePath, "");
  EXPECT_EQ(a.photos[0].images[1].fileName, "");
  EXPECT_EQ(a.photos[1].name, "WebPageLeft");
  EXPECT_EQ(a.photos[1].displayName, "Banner");  // carried over
  EXPECT_TRUE(a.photos[1].images.empty());
  // An album's LASTMODTIME is the album's; the account's comes from outside any album.
  EXPECT_EQ(r.account.lastModTime, 100);
  EXPECT_EQ(r.account.lastPrdModTime, 200);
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
  ASSERT_EQ(r.orders.size(), 1u);
  EXPECT_EQ(r.orders[0].orderId, "100001");
  EXPECT_EQ(r.orders[0].lastStatus, 2);
  ASSERT_EQ(r.orders[0].jobs.size(), 2u);  // the job outside an order is not kept
  EXPECT_EQ(r.orders[0].jobs[0].product, "4x6");
  EXPECT_EQ(r.orders[0].jobs[0].copies, 3);
  EXPECT_EQ(r.orders[0].jobs[1].album, "al");
  EXPECT_EQ(r.orderId, "100001");
  ASSERT_EQ(r.products.size(), 1u);
  EXPECT_EQ(r.products[0].name, "4x6 \xBD matte");
  EXPECT_EQ(r.products[0].price, 29);
  ASSERT_EQ(r.binFiles.size(), 1u);
  EXPECT_EQ(r.binFiles[0].version, 1276);
  ASSERT_EQ(r.alerts.size(), 1u);
  EXPECT_EQ(r.alerts[0].importance, 2);
  EXPECT_EQ(r.users, (std::vector<std::string>{"u1", "u2"}));
}

TEST(ProxyAnswerTest, HostileDocumentsFailWithoutReadingFilesOrExpanding) {
  CTempFolder folder;
  WriteFileBytes(folder / "secret.txt", "TOPSECRET");
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE A [<!ENTITY x SYSTEM \"file://" +
                               (folder / "secret.txt").string() +
                               "\">]><A><RESPONSE type=\"X\">&x;</RESPONSE></A>";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE A [<!ENTITY l0 \"lol\">";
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
    EXPECT_EQ(r.responseText.find("TOPSECRET"), std::string::npos);
    EXPECT_LT(r.responseText.size(), 1000u);
  }
}

struct BreakRow {
  const char* name;
  const char* text;
  int count;
  std::vector<int> first;  // from, to, price of the first break
  std::vector<int> last;   // of the last kept break
};

class PriceBreaksTest : public ::testing::TestWithParam<BreakRow> {};

TEST_P(PriceBreaksTest, ReadsCompleteTriplesUpToTen) {
  const BreakRow& row = GetParam();
  CPriceBreaks b = ParsePriceBreaks(row.text);
  ASSERT_EQ(b.count, row.count);
  if (row.count == 0) return;
  EXPECT_EQ((std::vector<int>{b.from[0], b.to[0], b.price[0]}), row.first);
  int k = row.count - 1;
  EXPECT_EQ((std::vector<int>{b.from[k], b.to[k], b.price[k]}), row.last);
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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
