// CProxyClient on the wire (request bytes, retries) and against the reference order server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <ostream>

#include "net/ProxyClient.h"
#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"
#include "tests/net/WebTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

// Every session in this file, wire tests and server tests alike, is opened on this path.
const char* kPath = "/Base/Quenby/ProxyServ";

// A JPEG frame header for 640 x 80 and nothing else: enough for the server to read the size.
std::string TinyJpeg() {
  const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x50, 0x02, 0x80, 0x03,
                                 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
  // Building the string from the array and its sizeof keeps the zero bytes inside the frame; a
  // constructor that reads up to the first NUL would cut it short.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// ---- request bytes and retry rules, against a server that answers from a queue ----------------

class ProxyWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each pause the client asks for is recorded instead of slept, so the retry tests run at once
    // and can compare the exact pause lengths.
    m_client.SetSleeper([this](int ms) { m_sleeps.push_back(ms); });
    // The session points at the queue server's own port over plain HTTP, so every request in these
    // tests reaches it.
    ASSERT_EQ(m_client.OpenSession("127.0.0.1", kPath, "tarnexhost", "g", "n", "pw", m_server.Port(), false),
              0);
  }
  // Only the most recent request is read, so each step must check it before the next call sends
  // another.
  std::string LastBody() const { return m_server.Requests().back().Body; }

  CWebTestServer m_server;
  CProxyClient m_client;
  std::vector<int> m_sleeps;
};

// An answer carrying error code 0, which the client takes as success.
const char* kOk = "<A><ERRCODE value=\"0\"/></A>";

TEST_F(ProxyWireTest, RequestBodiesHoldTheirElementsInOrder) {
  m_server.Reply({200, kOk});
  ASSERT_EQ(m_client.AddPhoto("lab", "alb", "P1", "half \xBD & <b>", "<copyoforiginal>1</copyoforiginal>"),
            0);
  // The expected body separates elements with CRLF. The display name's ampersand and tag text go
  // out as given, while the half sign becomes a numeric reference. The notes argument is placed
  // inside PHOTONOTES as raw markup.
  EXPECT_EQ(LastBody(),
            "<tarnex:REQUEST type=\"ADDPHOTO\">\r\n"
            "<USERNAME>lab</USERNAME>\r\n<ALBUMNAME>alb</ALBUMNAME>\r\n<PHOTONAME>P1</PHOTONAME>\r\n"
            "<PHOTODISPLAYNAME>half &#189; & <b></PHOTODISPLAYNAME>\r\n"
            "<PHOTONOTES><copyoforiginal>1</copyoforiginal></PHOTONOTES>\r\n"
            "</tarnex:REQUEST>\r\n");
  EXPECT_EQ(m_server.Requests().back().ContentType, "text/xml");
  EXPECT_EQ(m_server.Requests().back().UserAgent, "QuenbyProxyClient");

  // An empty owner leaves ALBUMOWNER out, and the expiry 604800 appears as EXPIRES after the
  // notes.
  ASSERT_EQ(m_client.AddAlbum("lab", "alb", "Alb", "", 604800, ""), 0);
  EXPECT_EQ(
      LastBody(),
      "<tarnex:REQUEST type=\"CRALBUM\">\r\n<USERNAME>lab</USERNAME>\r\n<ALBUMNAME>alb</ALBUMNAME>\r\n"
      "<ALBUMDISPLAYNAME>Alb</ALBUMDISPLAYNAME>\r\n<ALBUMNOTES></ALBUMNOTES>\r\n<EXPIRES>604800</EXPIRES>\r\n"
      "</tarnex:REQUEST>\r\n");
  ASSERT_EQ(m_client.AddAlbum("lab", "alb", "Alb", "n", 0, "own"), 0);
  // With expiry 0 and an owner, the expected text has no EXPIRES element between the notes and the
  // owner, and the owner element closes the body.
  EXPECT_NE(LastBody().find("<ALBUMNOTES>n</ALBUMNOTES>\r\n<ALBUMOWNER>own</ALBUMOWNER>\r\n</tarnex"),
            std::string::npos);

  m_server.Reply({200, "<A/>"});
  // SetAllProducts(true) adds LISTALLPRODUCTS with the value 1 to the listing request.
  m_client.SetAllProducts(true);
  ASSERT_EQ(m_client.ListProducts("lab"), 0);
  EXPECT_EQ(LastBody(),
            "<tarnex:REQUEST type=\"LISTPRODUCTS\">\r\n<USERNAME>lab</USERNAME>\r\n"
            "<LISTALLPRODUCTS>1</LISTALLPRODUCTS>\r\n</tarnex:REQUEST>\r\n");

  m_server.Reply({200, "<A><ORDERID>100007</ORDERID></A>"});
  // The expected body below shows the details and every added job going out together in the single
  // ADDORDER request that SubmitOrder sends. The ORDERID in the answer becomes the returned id.
  ASSERT_EQ(m_client.CreateOrder("lab", "", "<laborder>x</laborder>"), 0);
  ASSERT_EQ(m_client.AddJob("alb", "P1", 2, "4x6 Glossy", ""), 0);
  std::string id;
  ASSERT_EQ(m_client.SubmitOrder(id), 0);
  EXPECT_EQ(id, "100007");
  EXPECT_EQ(LastBody(),
            "<tarnex:REQUEST type=\"ADDORDER\">\r\n<USERNAME>lab</USERNAME>\r\n<STATUS></STATUS>\r\n"
            "<DETAILS><laborder>x</laborder></DETAILS>\r\n"
            "<JOB>\r\n<ALBUMNAME>alb</ALBUMNAME>\r\n<PHOTONAME>P1</PHOTONAME>\r\n<COPIES>2</COPIES>\r\n"
            "<PRODUCT>4x6 Glossy</PRODUCT>\r\n<NOTES></NOTES>\r\n</JOB>\r\n</tarnex:REQUEST>\r\n");
}

TEST_F(ProxyWireTest, ThreeFailuresThenSuccessPassWithinOneSend) {
  // Four queued replies: the three 500s use three of the five attempts in the first round and the
  // fourth attempt succeeds, so no pause is ever asked for.
  for (int i = 0; i < 3; ++i) m_server.Reply({500, "busy"});
  m_server.Reply({200, kOk});
  EXPECT_EQ(m_client.DeletePhoto("lab", "a", "p"), 0);
  EXPECT_EQ(m_server.Requests().size(), 4u);
  EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(ProxyWireTest, PersistentFailureIsRepeatedWithGrowingPausesThenGivesMinusFour) {
  // A single queued reply keeps answering every request, so each attempt sees 500. There are five
  // attempts per round, with a pause between rounds growing 100, 200, 400, 600, 800 ms, and
  // kProxyBadStatus after the sixth round.
  m_server.Reply({500, "busy"});
  EXPECT_EQ(m_client.DeletePhoto("lab", "a", "p"), kProxyBadStatus);
  EXPECT_EQ(m_sleeps, (std::vector<int>{100, 200, 400, 600, 800}));
  EXPECT_EQ(m_server.Requests().size(), 30u);  // six rounds of five attempts
}

TEST_F(ProxyWireTest, RefusedCredentialsAndServerErrorsAreNotRepeated) {
  // A 401 ends the call with kProxyUnauthorised and no pause round.
  m_server.Reply({401, "no"});
  int modTime = -1;
  EXPECT_EQ(m_client.GetAccountModTime("lab", 5, modTime), kProxyUnauthorised);
  EXPECT_TRUE(m_sleeps.empty());

  // A non-zero ERRCODE inside a 200 answer is returned as the call's own positive result, and its
  // number appears in LastError.
  m_server.Reply({200, "<A><ERRCODE value=\"17\"/></A>"});
  EXPECT_EQ(m_client.DeletePhoto("lab", "a", "p"), 17);
  EXPECT_EQ(m_client.LastError(), "error processing xml: 17");

  // An answer that is not well-formed XML gets its own code, also without pauses.
  m_server.Reply({200, "<A><unclosed></A>"});
  EXPECT_EQ(m_client.DeletePhoto("lab", "a", "p"), kProxyNotWellFormed);
  EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(ProxyWireTest, AccountTimeTakesTheLargestSelectedTime) {
  struct Row {
    int Selection;
    int Expected;
  };
  const char* times =
      "<A><LASTMODTIME>100</LASTMODTIME><LASTPRDMODTIME>300</LASTPRDMODTIME>"
      "<LASTORDMODTIME>500</LASTORDMODTIME><LASTBINMODTIME>200</LASTBINMODTIME></A>";
  m_server.Reply({200, times});
  // The rows treat Selection as bits: 1 picks the product time, 2 the order time and 4 the
  // bin-file time, while 0 gives LASTMODTIME. The result is the largest time picked. For example,
  // 5 = 1|4 gives max(300, 200) = 300, and 7 gives max(300, 500, 200) = 500.
  for (Row row : {Row{0, 100}, Row{1, 300}, Row{2, 500}, Row{4, 200}, Row{5, 300}, Row{7, 500}}) {
    int modTime = 0;
    ASSERT_EQ(m_client.GetAccountModTime("lab", row.Selection, modTime), 0);
    EXPECT_EQ(modTime, row.Expected) << "selection " << row.Selection;
  }
  // Selection 5 finds a product time of 0 and no bin-file time, and the result falls back to
  // LASTMODTIME, 100.
  m_server.Reply({200, "<A><LASTMODTIME>100</LASTMODTIME><LASTPRDMODTIME>0</LASTPRDMODTIME></A>"});
  int modTime = 0;
  ASSERT_EQ(m_client.GetAccountModTime("lab", 5, modTime), 0);
  EXPECT_EQ(modTime, 100);
}

TEST_F(ProxyWireTest, ChangedUserDirtiesTheSlotAndAsksAgain) {
  m_server.Reply({200,
                  "<A><PRODUCT><PRODUCTNAME>4x6</PRODUCTNAME><PRODUCTPRICEBREAKS>1 9 39 10 49 29 50"
                  "</PRODUCTPRICEBREAKS></PRODUCT></A>"});
  int count = 0;
  // The one product reply fills the products slot. GetProduct for the same user is then answered
  // without a second request.
  ASSERT_EQ(m_client.GetProductCount("lab", count), 0);
  EXPECT_EQ(count, 1);
  CProxyProductInfo p;
  ASSERT_EQ(m_client.GetProduct("lab", 0, p), 0);  // answered from the cache
  // The seven-number break list yields two price breaks.
  EXPECT_EQ(p.Breaks.Count, 2);
  EXPECT_EQ(m_server.Requests().size(), 1u);
  EXPECT_FALSE(m_client.SlotDirty(kSlotProducts));
  // A different user no longer matches the cached slot, so a fresh LISTPRODUCTS is sent.
  ASSERT_EQ(m_client.GetProductCount("other", count), 0);
  EXPECT_EQ(m_server.Requests().size(), 2u);
  // The fresh list holds one product, so index 1 is past its end.
  EXPECT_EQ(m_client.GetProduct("other", 1, p), kProxyNoProduct);
  EXPECT_EQ(m_client.LastError(), "can't find product at index 1");
}

TEST_F(ProxyWireTest, DownloadAnsweredWithAnXmlErrorWritesNothing) {
  CTempFolder folder;
  std::string target = (folder / "got.bin").string();
  // The target starts with content so the test can see that it is emptied rather than left as it
  // was.
  WriteFileBytes(target, "old contents");
  m_server.Reply({200, "<?xml version=\"1.0\"?><A><ERRCODE value=\"13\"/></A>"});
  // An ERRCODE answer to a download counts as a refusal, and the target is expected to read back
  // empty afterwards.
  EXPECT_EQ(m_client.GetBinFile("lab", "missing", target), kProxyDownloadRefused);
  EXPECT_EQ(ReadFileBytes(target), "");

  // An XML file without an error code is a file like any other.
  m_server.Reply({200, "<BUSINESSRULES><TAXPERCENT>5</TAXPERCENT></BUSINESSRULES>"});
  std::string bytes;
  ASSERT_EQ(m_client.GetBinFileToMemory("lab", "lab_bizrules.xml", bytes), 0);
  EXPECT_EQ(bytes, "<BUSINESSRULES><TAXPERCENT>5</TAXPERCENT></BUSINESSRULES>");

  m_server.Reply({404, "gone"});
  // A 404 is reported as a bad status, like the 500s above.
  EXPECT_EQ(m_client.GetBinFile("lab", "x", target), kProxyBadStatus);
  // A target inside folders that do not exist cannot be opened, which gives its own code.
  EXPECT_EQ(m_client.GetBinFile("lab", "x", (folder / "no/such/dir/f").string()), kProxyCannotOpenFile);
}

// Texts leave in the protocol's single-byte code page (Windows-1252), whatever the desktop gave.
struct CWireTextCase {
  const char* Name;
  std::string Text;    // the photo name as the program holds it
  std::string OnWire;  // the bytes between <PHOTONAME> and </PHOTONAME>
};
// gtest finds this overload by argument-dependent lookup, so failures name the row instead of
// dumping its bytes.
void PrintTo(const CWireTextCase& row, std::ostream* os) { *os << row.Name; }

// Reuses the wire fixture, so each row gets a fresh queue server and session.
class ProxyTextOnWireTest : public ProxyWireTest, public ::testing::WithParamInterface<CWireTextCase> {};

TEST_P(ProxyTextOnWireTest, PhotoNameLeavesAsSingleByteText) {
  m_server.Reply({200, kOk});
  ASSERT_EQ(m_client.AddPhoto("lab", "alb", GetParam().Text, "", ""), 0);
  // PrintToString shows the whole body on failure in escaped form, because the wire bytes are not
  // valid UTF-8.
  EXPECT_NE(LastBody().find("<PHOTONAME>" + GetParam().OnWire + "</PHOTONAME>\r\n"), std::string::npos)
      << ::testing::PrintToString(LastBody());
}

// Well-formed UTF-8 is mapped to its single code-page byte. Characters the code page lacks become
// '?', including CJK, those beyond 16 bits and a C1 control. Byte runs that are not valid UTF-8
// pass through as single-byte text: a lone continuation byte, a cut sequence, an overlong form, an
// encoded surrogate, or a value past the Unicode range. Bytes 188 and 189 go out as numeric
// references.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProxyTextOnWireTest,
    ::testing::Values(CWireTextCase{"UUmlautAndSharpS", "Gr\xC3\xBC\xC3\x9F.jpg", "Gr\xFC\xDF.jpg"},
                      CWireTextCase{"Euro", "5 \xE2\x82\xAC", "5 \x80"},
                      CWireTextCase{"CurlyQuoteAndDash", "\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93",
                                    "\x93x\x94 \x96"},
                      CWireTextCase{"UtfHalfGetsItsEntity", "\xC2\xBD", "&#189;"},
                      CWireTextCase{"CjkCharacter", "\xE4\xB8\xAD.jpg", "?.jpg"},
                      CWireTextCase{"CharacterBeyondSixteenBits", "\xF0\x9F\x98\x80!", "?!"},
                      CWireTextCase{"C1ControlHasNoByte", "\xC2\x85", "?"},
                      CWireTextCase{"SingleByteTextStays", "Caf\xE9 \xBD", "Caf\xE9 &#189;"},
                      CWireTextCase{"LoneContinuationByte", "a\x80!", "a\x80!"},
                      CWireTextCase{"CutSequenceAtEnd", "x\xE2\x82", "x\xE2\x82"},
                      CWireTextCase{"OverlongLessThanNeverBecomesMarkup", "\xC0\xBC!", "\xC0&#188;!"},
                      CWireTextCase{"EncodedSurrogateIsNotACharacter", "\xED\xA0\x80", "\xED\xA0\x80"},
                      CWireTextCase{"BeyondUnicodeRange", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProxyClientStateTest, SessionAndOrderRulesGiveTheirCodes) {
  CProxyClient client;
  client.SetSleeper([](int) {});
  int n = 0;
  // Before any session, calls that need the server fail with kProxyNotActive.
  EXPECT_EQ(client.GetBinFileCount("lab", n), kProxyNotActive);
  EXPECT_EQ(client.LastError(), "no active session");
  // The order checks come before any session check: with no open order, AddJob and SubmitOrder
  // fail with kProxyNoOpenOrder.
  EXPECT_EQ(client.AddJob("a", "p", 1, "x"), kProxyNoOpenOrder);
  EXPECT_EQ(client.LastError(), "There is no open order");
  std::string id;
  EXPECT_EQ(client.SubmitOrder(id), kProxyNoOpenOrder);
  // Nothing listens on port 1, yet opening returns 0, so opening does not connect. A second open
  // is refused while this one stands.
  ASSERT_EQ(client.OpenSession("127.0.0.1", kPath, "tarnexhost", "g", "n", "p", 1, false), 0);
  EXPECT_EQ(client.OpenSession("127.0.0.1", kPath, "tarnexhost", "g", "n", "p", 1, false), kProxySessionOpen);
  EXPECT_EQ(client.LastError(), "A session is already open");
  ASSERT_EQ(client.CreateOrder("lab", "", "d"), 0);
  // An order with no jobs is refused with kProxyNoJobs.
  EXPECT_EQ(client.SubmitOrder(id), kProxyNoJobs);
  EXPECT_EQ(client.LastError(), "There are no jobs in the order");
  CProxyImageInfo info;
  // An empty album name gives kProxyNoAlbum, and a missing local file gives kProxyFileNotFound,
  // even with no server reachable.
  EXPECT_EQ(client.GetImageInfo("lab", "", "p", 0, info), kProxyNoAlbum);
  EXPECT_EQ(client.AttachImage("lab", "a", "p", -1, -1, 0, true, "/no/such/file.jpg"), kProxyFileNotFound);
  EXPECT_EQ(client.LastError(), "File not found: /no/such/file.jpg");
}

// ---- against the reference order server ----------------------------------------------------------

class ProxyServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::path store = m_folder / "store";
    // The store holds one login and one account, "lab". The account has two products, one listed
    // bin file at version 3 and a logo photo in the Logos album.
    fs::create_directories(store / "accounts/lab/binfiles");
    fs::create_directories(store / "accounts/lab/albums/Logos");
    // The login line pairs the group, host and password that Open passes.
    WriteFileBytes(store / "logins.txt", "labgroup:labhost:secret\n");
    WriteFileBytes(store / "accounts/lab/products.xml",
                   "<PRODUCTS><PRODUCT><PRODUCTNAME>4x6 Glossy</PRODUCTNAME><PRICE>29</PRICE>"
                   "<PRODUCTPRICEBREAKS>1 9 39 10 49 29 50</PRODUCTPRICEBREAKS></PRODUCT>"
                   "<PRODUCT><PRODUCTNAME>8x10</PRODUCTNAME><PRICE>399</PRICE></PRODUCT></PRODUCTS>");
    WriteFileBytes(store / "accounts/lab/binfiles.txt", "lab_bizrules.xml\t3\tBusiness rules\n");
    WriteFileBytes(store / "accounts/lab/binfiles/lab_bizrules.xml",
                   "<BIZRULES><TAXPERCENT>6250</TAXPERCENT></BIZRULES>");
    WriteFileBytes(store / "accounts/lab/albums/Logos/WebPage.jpg", TinyJpeg());
    // The server keeps its state under the data folder; Seed brings the store into it before
    // Start.
    m_server = std::make_unique<CReferenceServer>(m_folder / "data");
    ASSERT_TRUE(m_server->Seed(store)) << m_server->LastError();
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    m_client.SetSleeper([this](int ms) { m_sleeps.push_back(ms); });
    // The client trusts the server's own CA file, which the TLS tests need. The untrusting test
    // uses a separate client without it.
    m_client.SetCaFile(m_server->CaFile());
  }
  void Open(bool secure = false, const std::string& password = "secret") {
    // Picks the TLS port or the plain one to match secure. A wrong password still opens, because
    // refusal only comes with the first request.
    ASSERT_EQ(m_client.OpenSession("127.0.0.1", kPath, "tarnexhost", "labgroup", "labhost", password,
                                   secure ? m_server->TlsPort() : m_server->Port(), secure),
              0);
  }
  int Count(const std::string& kind, const std::string& prefix) {
    int n = 0;
    // rfind(prefix, 0) == 0 is a starts-with test, so the prefix must match the event text from
    // its first character.
    for (const auto& e : m_server->State().EventsOf(kind)) n += e.rfind(prefix, 0) == 0;
    return n;
  }

  CTempFolder m_folder;
  std::unique_ptr<CReferenceServer> m_server;
  CProxyClient m_client;
  std::vector<int> m_sleeps;
};

TEST_F(ProxyServerTest, CatalogReadsOverTls) {
  Open(true);
  int count = 0;
  ASSERT_EQ(m_client.GetProductCount("lab", count), 0) << m_client.LastError();
  // The count is 2, the two PRODUCT elements seeded in products.xml.
  ASSERT_EQ(count, 2);
  CProxyProductInfo p;
  ASSERT_EQ(m_client.GetProduct("lab", 0, p), 0);
  EXPECT_EQ(p.Name, "4x6 Glossy");
  EXPECT_EQ(p.Price, 29);
  ASSERT_EQ(p.Breaks.Count, 2);
  // The second break's price, 29, comes from the seeded break list.
  EXPECT_EQ(p.Breaks.Price[1], 29);
  int modTime = 0;
  ASSERT_EQ(m_client.GetAccountModTime("lab", 5, modTime), 0);
  // The exact time is not checked, only that one above zero was read.
  EXPECT_GT(modTime, 0);
  std::string rules;
  ASSERT_EQ(m_client.GetBinFileToMemory("lab", "lab_bizrules.xml", rules), 0);
  EXPECT_EQ(rules, "<BIZRULES><TAXPERCENT>6250</TAXPERCENT></BIZRULES>");
  std::string name, desc;
  int version = 0;
  ASSERT_EQ(m_client.GetBinFileInfo("lab", 0, name, desc, version), 0);
  EXPECT_EQ(name, "lab_bizrules.xml");
  EXPECT_EQ(version, 3);
  // Only one bin file is listed, so index 1 is past the end.
  EXPECT_EQ(m_client.GetBinFileInfo("lab", 1, name, desc, version), kProxyNoBinFile);

  // Logos are seeded as album photos; their info comes from the album cache.
  CProxyImageInfo info;
  // The album and photo are asked for in lower case against the seeded Logos and WebPage and are
  // still found. The info (size, width, height) comes from the seeded JPEG.
  ASSERT_EQ(m_client.GetImageInfo("lab", "logos", "webpage", 0, info), 0) << m_client.LastError();
  EXPECT_EQ(info.Size, static_cast<int>(TinyJpeg().size()));
  EXPECT_EQ(info.Width, 640);
  EXPECT_EQ(info.Height, 80);
  std::string logo = (m_folder / "logo.jpg").string();
  ASSERT_EQ(m_client.GetImage("lab", "Logos", "WebPage", 0, logo), 0);
  EXPECT_EQ(ReadFileBytes(logo), TinyJpeg());
  std::atomic<bool> stop{true};
  // A stop flag that is already set ends the download with kProxyStopped.
  EXPECT_EQ(m_client.GetImage("lab", "Logos", "WebPage", 0, logo, false, &stop), kProxyStopped);
  // A photo that does not exist gives kProxyNoPhoto for its info but a refused download for its
  // image.
  EXPECT_EQ(m_client.GetImageInfo("lab", "Logos", "Nothing", 0, info), kProxyNoPhoto);
  EXPECT_EQ(m_client.GetImage("lab", "Logos", "Nothing", 0, logo), kProxyDownloadRefused);
}

TEST_F(ProxyServerTest, WrongPasswordGivesMinus62) {
  Open(false, "wrong");
  int modTime = 0;
  EXPECT_EQ(m_client.GetAccountModTime("lab", 5, modTime), kProxyUnauthorised);
  // Five refused GETACCTMODTIME requests are logged by the server for the one call.
  EXPECT_EQ(Count("REFUSED", "GETACCTMODTIME"), 5);
}

TEST_F(ProxyServerTest, UntrustedServerCertificateFailsTheRequest) {
  CProxyClient untrusting;
  untrusting.SetSleeper([](int) {});
  ASSERT_EQ(untrusting.OpenSession("127.0.0.1", kPath, "tarnexhost", "labgroup", "labhost", "secret",
                                   m_server->TlsPort(), true),
            0);
  int modTime = 0;
  // Without SetCaFile the handshake fails. The call gives kProxyUnexpected, and LastError begins
  // with the transport's error text.
  EXPECT_EQ(untrusting.GetAccountModTime("lab", 5, modTime), kProxyUnexpected);
  EXPECT_EQ(untrusting.LastError().rfind("HTTP request error, Error# ", 0), 0u);
  // No REQUEST event is logged, because the server never reads a request over the refused
  // connection.
  EXPECT_TRUE(m_server->State().EventsOf("REQUEST").empty());
}

TEST_F(ProxyServerTest, ImageUploadedCheckedAndOrderedOnce) {
  Open();
  // A body larger than one 32,000-byte piece.
  std::string photo = TinyJpeg() + std::string(70000, '\x55');
  std::string path = (m_folder / "print.jpg").string();
  WriteFileBytes(path, photo);
  ASSERT_EQ(m_client.AddAlbum("lab", "order1", "order1", "", 604800, ""), 0);
  // Deleting a photo from the new album still returns 0, so a missing photo is not an error for
  // DeletePhoto.
  ASSERT_EQ(m_client.DeletePhoto("lab", "order1", "P1"), 0);
  ASSERT_EQ(m_client.AddPhoto("lab", "order1", "P1", "print.jpg", "<copyoforiginal>1</copyoforiginal>"), 0);
  long long sent = 0;
  ASSERT_EQ(m_client.AttachImage("lab", "order1", "P1", -1, -1, 0, true, path, &sent, nullptr, true), 0)
      << m_client.LastError();
  // sent equals the whole file: 23 header bytes plus 70,000, or 70,023, which spans at least three
  // pieces.
  EXPECT_EQ(sent, static_cast<long long>(photo.size()));
  EXPECT_EQ(m_client.CheckImage("lab", "order1", "P1", 0), 0);
  std::string back = (m_folder / "back.jpg").string();
  ASSERT_EQ(m_client.GetImage("lab", "order1", "P1", 0, back), 0);
  // The round trip returns the exact bytes, so the pieces were joined in order.
  EXPECT_EQ(ReadFileBytes(back), photo);

  ASSERT_EQ(m_client.CreateOrder("lab", "", "<laborder><BillToCity>A&amp;B</BillToCity></laborder>"), 0);
  ASSERT_EQ(m_client.AddJob("order1", "P1", 2, "4x6 Glossy"), 0);
  std::string first;
  ASSERT_EQ(m_client.SubmitOrder(first), 0) << m_client.LastError();
  EXPECT_FALSE(first.empty());
  CStoredAccount account = m_server->Store().Account("lab");
  ASSERT_EQ(account.Orders.size(), 1u);
  // The details are stored exactly as given, &amp; included, so the client does not escape them a
  // second time.
  EXPECT_EQ(account.Orders[0].Details, "<laborder><BillToCity>A&amp;B</BillToCity></laborder>");
  ASSERT_EQ(account.Orders[0].Jobs.size(), 1u);
  EXPECT_EQ(account.Orders[0].Jobs[0].Copies, 2);

  // The same album sent again by a fresh client (a resubmission) answers the first order id.
  CProxyClient again;
  ASSERT_EQ(again.OpenSession("127.0.0.1", kPath, "tarnexhost", "labgroup", "labhost", "secret",
                              m_server->Port(), false),
            0);
  ASSERT_EQ(again.CreateOrder("lab", "", "d"), 0);
  ASSERT_EQ(again.AddJob("order1", "P1", 2, "4x6 Glossy"), 0);
  std::string second;
  ASSERT_EQ(again.SubmitOrder(second), 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(m_server->Store().Account("lab").Orders.size(), 1u);
}

TEST_F(ProxyServerTest, StoredDataSurvivesARestart) {
  Open();
  ASSERT_EQ(m_client.AddAlbum("lab", "kept", "Kept", "", 0, ""), 0);
  ASSERT_EQ(m_client.AddPhoto("lab", "kept", "P", "P", ""), 0);
  std::string path = (m_folder / "p.jpg").string();
  WriteFileBytes(path, TinyJpeg());
  ASSERT_EQ(m_client.AttachImage("lab", "kept", "P", -1, -1, 0, true, path, nullptr, nullptr, true), 0);
  m_client.CloseSession();
  m_server->Stop();
  // The new server reuses the data folder without Seed, so everything that follows can only come
  // from what the first server stored.
  m_server = std::make_unique<CReferenceServer>(m_folder / "data");
  ASSERT_TRUE(m_server->Start());
  Open();
  EXPECT_EQ(m_client.CheckImage("lab", "kept", "P", 0), 0);
  std::string back = (m_folder / "back.jpg").string();
  ASSERT_EQ(m_client.GetImage("lab", "kept", "P", 0, back), 0);
  EXPECT_EQ(ReadFileBytes(back), TinyJpeg());
  int count = 0;
  ASSERT_EQ(m_client.GetProductCount("lab", count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(ProxyServerTest, ServerOnAnotherAddressIsReachedOverVerifiedTls) {
  m_server->Stop();
  // Every 127/8 address is this machine's; the certificate must name the one listened on.
  ASSERT_TRUE(m_server->Start(0, 0, "127.0.0.2")) << m_server->LastError();
  ASSERT_EQ(m_client.OpenSession("127.0.0.2", kPath, "tarnexhost", "labgroup", "labhost", "secret",
                                 m_server->TlsPort(), true),
            0);
  int count = 0;
  ASSERT_EQ(m_client.GetProductCount("lab", count), 0) << m_client.LastError();
  EXPECT_EQ(count, 2);
  // The whole session used exactly one connection.
  EXPECT_EQ(m_server->State().EventsOf("CONNECTION").size(), 1u);
}

TEST_F(ProxyServerTest, InjectedFaultsAreRidden) {
  Open();
  // Three answers cut half-way, then a whole one: the client repeats the request until it is whole.
  m_server->State().CutNext("LISTPRODUCTS", 3);
  int count = 0;
  ASSERT_EQ(m_client.GetProductCount("lab", count), 0) << m_client.LastError();
  EXPECT_EQ(count, 2);
  // The three cut answers show up as three FAULT events, and the fourth answer is whole.
  EXPECT_EQ(Count("FAULT", "LISTPRODUCTS cut"), 3);

  // An answer slower than the client's time limit: the next attempt gets through.
  m_client.SetTimeouts(5000, 150);
  m_server->State().DelayNext("GETACCTMODTIME", 1, 600);
  int modTime = 0;
  EXPECT_EQ(m_client.GetAccountModTime("lab", 5, modTime), 0) << m_client.LastError();
  EXPECT_EQ(Count("FAULT", "GETACCTMODTIME delay"), 1);
  m_client.SetTimeouts(15000, 0);

  // A server that keeps failing with 503: -4 after the pauses.
  m_server->State().FailNext("LISTBINFILES", 100, 503);
  EXPECT_EQ(m_client.ListBinFiles("lab"), kProxyBadStatus);
  EXPECT_EQ(m_sleeps, (std::vector<int>{100, 200, 400, 600, 800}));
}

TEST_F(ProxyServerTest, UploadRefusedOrStoppedIsNotSuccess) {
  Open();
  ASSERT_EQ(m_client.AddAlbum("lab", "a", "a", "", 0, ""), 0);
  ASSERT_EQ(m_client.AddPhoto("lab", "a", "P", "P", ""), 0);
  std::string path = (m_folder / "p.jpg").string();
  WriteFileBytes(path, std::string(100000, 'j'));
  // Declaring a size the file does not have makes the server refuse the body.
  EXPECT_EQ(m_client.AttachImage("lab", "a", "P", 5, -1, 0, true, path), kProxySendFailed);
  // The failure names the file in LastError.
  EXPECT_EQ(m_client.LastError(), "Error sending " + path);
  // A failed send pauses 100, 200, 400 ms: three pauses, fewer than the five a bad status gets.
  EXPECT_EQ(m_sleeps, (std::vector<int>{100, 200, 400}));
  // The refused upload leaves the photo without an image on the server.
  EXPECT_EQ(m_client.CheckImage("lab", "a", "P", 0), kServerImageNotReceived);

  std::atomic<bool> stop{true};
  // A stop flag set before the call also ends with no image stored.
  EXPECT_EQ(m_client.AttachImage("lab", "a", "P", -1, -1, 0, true, path, nullptr, &stop), kProxyStopped);
  EXPECT_EQ(m_client.CheckImage("lab", "a", "P", 0), kServerImageNotReceived);
}

struct CSessionCase {
  const char* Name;
  bool Secure;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CSessionCase& row, std::ostream* os) { *os << row.Name; }

class ProxySessionConnectionTest : public ProxyServerTest,
                                   public ::testing::WithParamInterface<CSessionCase> {};

// An order's uploads as the placement sends them, each item six requests: the whole session
// travels on the one connection (and, over TLS, its one handshake) it opened first.
TEST_P(ProxySessionConnectionTest, AnOrdersRequestsShareOneConnection) {
  Open(GetParam().Secure);
  const std::string path = (m_folder / "print.jpg").string();
  WriteFileBytes(path, TinyJpeg() + std::string(40000, '\x33'));
  ASSERT_EQ(m_client.AddAlbum("lab", "order", "order", "", 604800, ""), 0);
  const int items = 4;
  for (int i = 0; i < items; ++i) {
    const std::string photo = "P" + std::to_string(i);
    ASSERT_EQ(m_client.DeletePhoto("lab", "order", photo), 0);
    ASSERT_EQ(m_client.AddPhoto("lab", "order", photo, "print.jpg", ""), 0);
    ASSERT_EQ(m_client.AttachImage("lab", "order", photo, -1, -1, 0, true, path, nullptr, nullptr, true), 0)
        << m_client.LastError();
    ASSERT_EQ(m_client.CheckImage("lab", "order", photo, 0), 0);
  }
  ASSERT_NE(m_client.Transport(), nullptr);
  // One exchange for AddAlbum plus six per item: 1 + 6 × 4 = 25.
  EXPECT_EQ(m_client.Transport()->Exchanges(), 1 + 6 * items);
  EXPECT_EQ(m_client.Transport()->ConnectionsOpened(), 1);
  // The server's connection count agrees with the client's.
  EXPECT_EQ(m_server->State().EventsOf("CONNECTION").size(), 1u);
  // One UPLOAD event per item, four in all.
  EXPECT_EQ(m_server->State().EventsOf("UPLOAD").size(), static_cast<size_t>(items));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProxySessionConnectionTest,
                         ::testing::Values(CSessionCase{"Http", false}, CSessionCase{"Https", true}),
                         [](const ::testing::TestParamInfo<CSessionCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
