// The reference server's proxy endpoint without HTTP: request reading, credentials, storage safety.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <tuple>
#include <vector>

#include "server/ProxyStore.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Request(const std::string& type, const std::string& elements) {
  return "<tarnex:REQUEST type=\"" + type + "\">\r\n" + elements + "</tarnex:REQUEST>\r\n";
}

class ProxyStoreTest : public ::testing::Test {
 protected:
  CTempFolder m_folder;
  CServerState m_state{m_folder.Path()};
  CProxyStore m_store{m_state};
};

// CRALBUM must come first: the error table below shows that ADDPHOTO into an album that does not
// exist answers with the no-such-album code.
TEST_F(ProxyStoreTest, ValuesWithBareMarkupAndAmpersandsAreReadAsSent) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  // Photo notes carry a child element and the display name a bare ampersand and a fraction entity.
  CProxyAnswer answer = m_store.HandleRequest(
      Request("ADDPHOTO",
              "<USERNAME>lab</USERNAME>\r\n<ALBUMNAME>a</ALBUMNAME>\r\n<PHOTONAME>P</PHOTONAME>\r\n"
              "<PHOTODISPLAYNAME>Tom & Jerry &#189;</PHOTODISPLAYNAME>\r\n"
              "<PHOTONOTES><copyoforiginal>1</copyoforiginal></PHOTONOTES>\r\n"));
  // An ERRCODE of 0 is the success answer, and later tests search for the same element.
  EXPECT_NE(answer.Body.find("<ERRCODE value=\"0\"/>"), std::string::npos);
  CStoredAccount account = m_store.Account("lab");
  // The photo was sent as "P" but is found under the key "p", so photo keys are held in lower
  // case.
  const CStoredPhoto& photo = account.Albums.at("a").Photos.at("p");
  // The bare ampersand is kept as sent, while the numeric entity &#189; is read into the single
  // byte with value 189.
  EXPECT_EQ(photo.DisplayName, "Tom & Jerry \xBD");
  // PHOTONOTES holds a child element; its inner markup is kept verbatim as text rather than
  // dropped or parsed into parts.
  EXPECT_EQ(photo.Notes, "<copyoforiginal>1</copyoforiginal>");
  // Answers escape what they send back.
  answer = m_store.HandleRequest(
      Request("LISTALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTOLIST>1</PHOTOLIST>"));
  // On the way out the ampersand is escaped to &amp; and the byte 189 goes back out as &#189;, so
  // the stored form and the sent form differ.
  EXPECT_NE(answer.Body.find("<PHOTODISPLAYNAME>Tom &amp; Jerry &#189;</PHOTODISPLAYNAME>"),
            std::string::npos);
}

TEST_F(ProxyStoreTest, OrderDetailsNestedElementsAndJobsAreKept) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  m_store.HandleRequest(
      Request("ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME>"));
  // The outer DETAILS holds an inner element that is also named DETAILS, so the reader has to pair
  // the outer close tag correctly. The first JOB starts with a CRLF and has an empty NOTES. The
  // second JOB names the photo as "p" although it was added as "P".
  CProxyAnswer answer = m_store.HandleRequest(
      Request("ADDORDER",
              "<USERNAME>lab</USERNAME><STATUS></STATUS>"
              "<DETAILS><laborder><OrderItem><DETAILS>inner</DETAILS></OrderItem></laborder></DETAILS>"
              "<JOB>\r\n<ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME><COPIES>3</COPIES><PRODUCT>4x6</"
              "PRODUCT><NOTES></NOTES></JOB>"
              "<JOB><ALBUMNAME>a</ALBUMNAME><PHOTONAME>p</PHOTONAME><COPIES>1</COPIES><PRODUCT>8x10</"
              "PRODUCT></JOB>"));
  // The first order of a fresh store gets the id 100001. The restart test below shows that the
  // next one is 100002.
  EXPECT_NE(answer.Body.find("<ORDERID>100001</ORDERID>"), std::string::npos) << answer.Body;
  CStoredAccount account = m_store.Account("lab");
  ASSERT_EQ(account.Orders.size(), 1u);
  // Only what lies between the outer DETAILS tags is stored, and the nested DETAILS element is
  // part of it.
  EXPECT_EQ(account.Orders[0].Details,
            "<laborder><OrderItem><DETAILS>inner</DETAILS></OrderItem></laborder>");
  // Both jobs are accepted, so the lower-case "p" in the second job finds the photo added as "P".
  ASSERT_EQ(account.Orders[0].Jobs.size(), 2u);
  // COPIES is read into an integer, while PRODUCT is kept as text.
  EXPECT_EQ(account.Orders[0].Jobs[0].Copies, 3);
  EXPECT_EQ(account.Orders[0].Jobs[1].Product, "8x10");
}

TEST_F(ProxyStoreTest, OrderDetailsAreStoredWithTheCardMasked) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  m_store.HandleRequest(
      Request("ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME>"));
  m_store.HandleRequest(Request(
      "ADDORDER",
      "<USERNAME>lab</USERNAME><STATUS></STATUS><DETAILS><laborder><CreditCardNumber>4111111111111111"
      "</CreditCardNumber>\r\n<CCSecurityCode>737</CCSecurityCode>\r\n</laborder></DETAILS>"
      "<JOB><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME><COPIES>1</COPIES><PRODUCT>4x6</PRODUCT></JOB>"));
  ASSERT_EQ(m_store.Account("lab").Orders.size(), 1u);
  // The 16 digits leave 12 asterisks followed by the last four. The security code element stays
  // but is emptied, and the CRLF separators between the elements are kept.
  EXPECT_EQ(m_store.Account("lab").Orders[0].Details,
            "<laborder><CreditCardNumber>************1111</CreditCardNumber>\r\n<CCSecurityCode></"
            "CCSecurityCode>\r\n"
            "</laborder>");
  // account.txt is read straight from disk, which shows that neither the full number nor the code
  // reaches the file the store writes.
  const std::string account = ReadFileBytes(m_folder.Path() / "accounts" / "lab" / "account.txt");
  EXPECT_EQ(account.find("4111111111111111"), std::string::npos);
  EXPECT_EQ(account.find("737"), std::string::npos);
}

// What the server keeps of a received document: card number to its last four, no security code.
struct CServerMaskCase {
  // Name labels the case in test output. Document is the input to MaskCardData, and Kept is its
  // exact expected result.
  const char* Name;
  std::string Document;
  std::string Kept;
};
// gtest picks up this overload to print a failing row by its Name instead of dumping its bytes.
void PrintTo(const CServerMaskCase& row, std::ostream* os) { *os << row.Name; }

class ServerCardMaskTest : public ::testing::TestWithParam<CServerMaskCase> {};

TEST_P(ServerCardMaskTest, KeepsNoWholeNumberNorCode) {
  // MaskCardData is static on CServerState, so it is checked here without a store or a folder.
  EXPECT_EQ(CServerState::MaskCardData(GetParam().Document), GetParam().Kept);
}

// Traced cases: tag names match in any case, and attributes on the tag are kept. A three-digit
// number becomes three asterisks. A self-closing element and a longer name such as
// CreditCardNumberX are left alone. A document cut inside the number loses the partial digits.
// Text without markup passes through unchanged even when it holds a number. The closing lambda
// names each instantiation after Name.
INSTANTIATE_TEST_SUITE_P(
    Documents, ServerCardMaskTest,
    ::testing::Values(
        CServerMaskCase{
            "NumberAndCode",
            "<a><CreditCardNumber>5500000000000004</CreditCardNumber><CCSecurityCode>123</CCSecurityCode></"
            "a>",
            "<a><CreditCardNumber>************0004</CreditCardNumber><CCSecurityCode></CCSecurityCode></a>"},
        CServerMaskCase{
            "NamesInAnyCase",
            "<creditcardnumber>4111111111111111</creditcardnumber><ccsecuritycode>1</ccsecuritycode>",
            "<creditcardnumber>************1111</creditcardnumber><ccsecuritycode></ccsecuritycode>"},
        CServerMaskCase{"AttributesAndShortNumber", "<CreditCardNumber type=\"x\">411</CreditCardNumber>",
                        "<CreditCardNumber type=\"x\">***</CreditCardNumber>"},
        CServerMaskCase{"EmptyElementsAndOtherNames",
                        "<CreditCardNumber/><CreditCardNumberX>12345</CreditCardNumberX>",
                        "<CreditCardNumber/><CreditCardNumberX>12345</CreditCardNumberX>"},
        CServerMaskCase{"CutInsideTheNumber", "<b>1</b><CreditCardNumber>41111111",
                        "<b>1</b><CreditCardNumber>"},
        CServerMaskCase{"NoMarkup", "just text 4111111111111111", "just text 4111111111111111"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProxyStoreTest, RequestsThatCannotBeServedGiveErrorCodes) {
  struct Row {
    const char* Name;
    std::string Body;
    int Errcode;
  };
  // "<A/>" has no REQUEST envelope at all. LISTPRODUCTS without a USERNAME is a missing field. A
  // GETBINFILE name with a parent step answers no-such-file. An unterminated ALBUMNAME counts as a
  // missing field rather than being read to the end of the body.
  const Row rows[] = {
      {"no request element", "<A/>", kServerUnknownRequest},
      {"unknown type", Request("FROB", "<USERNAME>lab</USERNAME>"), kServerUnknownRequest},
      {"no user", Request("LISTPRODUCTS", ""), kServerMissingField},
      {"photo into missing album",
       Request("ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>x</ALBUMNAME><PHOTONAME>p</PHOTONAME>"),
       kServerNoSuchAlbum},
      {"order without jobs", Request("ADDORDER", "<USERNAME>lab</USERNAME>"), kServerNoJobs},
      {"order of a missing photo",
       Request("ADDORDER",
               "<USERNAME>lab</USERNAME><JOB><ALBUMNAME>x</ALBUMNAME><PHOTONAME>p</PHOTONAME></JOB>"),
       kServerNoSuchAlbum},
      {"missing file", Request("GETBINFILE", "<USERNAME>lab</USERNAME><FILENAME>../logins.txt</FILENAME>"),
       kServerNoSuchFile},
      {"unterminated element", Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>x"),
       kServerMissingField},
  };
  for (const auto& row : rows) {
    CProxyAnswer answer = m_store.HandleRequest(row.Body);
    // Each row only searches the answer for its ERRCODE element, so the rest of the body is not
    // checked.
    EXPECT_NE(answer.Body.find("<ERRCODE value=\"" + std::to_string(row.Errcode) + "\"/>"), std::string::npos)
        << row.Name << ": " << answer.Body;
  }
}

TEST_F(ProxyStoreTest, CredentialsMustMatchALoginExactly) {
  // The Authorization value checked below has the form host:user:password:code, with the host
  // fixed to the prefix used in the first row.
  m_store.AddLogin("lumora", "vkqxxjz", "rvb275");
  struct Row {
    const char* Authorization;
    bool Ok;
  };
  // An exact match passes, and spaces around the value are trimmed. A last part one character
  // short fails, as do a different host, a missing fourth part and an empty value.
  for (Row row :
       {Row{"tarnexhost:lumora:vkqxxjz:rvb275", true}, Row{" tarnexhost:lumora:vkqxxjz:rvb275 ", true},
        Row{"tarnexhost:lumora:vkqxxjz:rvb27", false}, Row{"otherhost:lumora:vkqxxjz:rvb275", false},
        Row{"tarnexhost:lumora:vkqxxjz", false}, Row{"", false}}) {
    EXPECT_EQ(m_store.Authorised(row.Authorization), row.Ok) << row.Authorization;
  }
}

TEST_F(ProxyStoreTest, HostileNamesStayInsideTheDataFolder) {
  namespace fs = std::filesystem;
  // The user, album and photo names carry parent steps and slashes, to see where they land on
  // disk.
  const std::string user = "../../escape", album = "../a/b", photo = "..";
  m_store.HandleRequest(
      Request("CRALBUM", "<USERNAME>" + user + "</USERNAME><ALBUMNAME>" + album + "</ALBUMNAME>"));
  m_store.HandleRequest(Request("ADDPHOTO", "<USERNAME>" + user + "</USERNAME><ALBUMNAME>" + album +
                                                "</ALBUMNAME><PHOTONAME>" + photo + "</PHOTONAME>"));
  CProxyAnswer answer = m_store.HandleRequest(
      Request("ADDIMAGE", "<USERNAME>" + user + "</USERNAME><ALBUMNAME>" + album + "</ALBUMNAME><PHOTONAME>" +
                              photo + "</PHOTONAME><SIZE>3</SIZE><TARGET>0</TARGET>"));
  size_t at = answer.Body.find("RSP_ADDIMAGE\">");
  ASSERT_NE(at, std::string::npos);
  // The token is the text after the RSP_ADDIMAGE"> marker, up to the next '<'. The 14 is the
  // marker's length: 12 letters plus the quote and the angle bracket.
  std::string token = answer.Body.substr(at + 14, answer.Body.find('<', at) - at - 14);
  // HandleUpload answers with HTTP-style status codes; 200 means the three declared bytes were
  // taken.
  EXPECT_EQ(m_store.HandleUpload(token, "abc", 3), 200);
  // "../../escape" becomes one encoded folder name inside accounts/.
  EXPECT_TRUE(fs::is_directory(m_folder / "accounts/%2E%2E%2F%2E%2E%2Fescape"));
  // No folder named escape appears beside the data folder or directly inside it.
  EXPECT_FALSE(fs::exists(m_folder.Path().parent_path() / "escape"));
  EXPECT_FALSE(fs::exists(m_folder.Path() / "escape"));
  // CHECKIMAGE with the same names still finds the received image, so the encoded names map back
  // to the same stored photo.
  EXPECT_EQ(
      m_store.HandleRequest(Request("CHECKIMAGE", "<USERNAME>" + user + "</USERNAME><ALBUMNAME>" + album +
                                                      "</ALBUMNAME><PHOTONAME>" + photo + "</PHOTONAME>"))
              .Body.find("<ERRCODE value=\"0\"/>") != std::string::npos,
      true);
}

TEST_F(ProxyStoreTest, UploadMustMatchItsDeclaredSizeAndToken) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  m_store.HandleRequest(
      Request("ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME>"));
  CProxyAnswer answer =
      m_store.HandleRequest(Request("ADDIMAGE",
                                    "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</"
                                    "PHOTONAME><SIZE>4</SIZE><TARGET>0</TARGET>"));
  size_t at = answer.Body.find("RSP_ADDIMAGE\">");
  ASSERT_NE(at, std::string::npos);
  std::string token = answer.Body.substr(at + 14, answer.Body.find('<', at) - at - 14);
  // An unknown token answers 404.
  EXPECT_EQ(m_store.HandleUpload("wrong", "abcd", 4), 404);
  EXPECT_EQ(m_store.HandleUpload(token, "abc", 3), 400);   // short of the declared size
  EXPECT_EQ(m_store.HandleUpload(token, "abcd", 5), 400);  // body shorter than its Content-Length
  // Four bytes that match both the declared size and the length are accepted, and this uses up the
  // token.
  EXPECT_EQ(m_store.HandleUpload(token, "abcd", 4), 200);
  EXPECT_EQ(m_store.HandleUpload(token, "abcd", 4), 404);  // a token is used once
  const std::string photo = "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P</PHOTONAME>";
  // Once the image has arrived, CHECKIMAGE for target 0 answers code 0, and target 2 answers code
  // 12.
  EXPECT_NE(
      m_store.HandleRequest(Request("CHECKIMAGE", photo + "<TARGET>0</TARGET>")).Body.find("value=\"0\""),
      std::string::npos);
  EXPECT_NE(
      m_store.HandleRequest(Request("CHECKIMAGE", photo + "<TARGET>2</TARGET>")).Body.find("value=\"12\""),
      std::string::npos);
  // GETIMAGE answers with the raw image bytes as the whole body, with no XML envelope.
  EXPECT_EQ(m_store.HandleRequest(Request("GETIMAGE", photo + "<TARGET>2</TARGET>")).Body, "abcd");
}

TEST_F(ProxyStoreTest, OrderNumbersContinueAfterARestart) {
  // Each call creates an album, adds photo P to it and orders that photo, returning the answer
  // body.
  auto order = [](CProxyStore& s, const std::string& album) {
    s.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>" + album + "</ALBUMNAME>"));
    s.HandleRequest(Request(
        "ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>" + album + "</ALBUMNAME><PHOTONAME>P</PHOTONAME>"));
    return s
        .HandleRequest(
            Request("ADDORDER", "<USERNAME>lab</USERNAME><JOB><ALBUMNAME>" + album +
                                    "</ALBUMNAME><PHOTONAME>P</PHOTONAME><COPIES>1</COPIES></JOB>"))
        .Body;
  };
  EXPECT_NE(order(m_store, "a1").find("<ORDERID>100001</ORDERID>"), std::string::npos);
  CProxyStore reopened(m_state);
  // Load has to run before any request so that the second store sees what the first one wrote,
  // including the last order number used.
  reopened.Load();
  EXPECT_NE(order(reopened, "a2").find("<ORDERID>100002</ORDERID>"), std::string::npos);
  EXPECT_NE(order(reopened, "a1").find("<ORDERID>100001</ORDERID>"),
            std::string::npos);  // same album, same order
  // Three ADDORDER calls leave two stored orders, because the repeated album gave back its
  // existing order.
  EXPECT_EQ(reopened.Account("lab").Orders.size(), 2u);
}

TEST_F(ProxyStoreTest, ReseedingAnUnchangedStoreKeepsTheAccountTimes) {
  namespace fs = std::filesystem;
  // The seed source is laid out like the data folder: a products.xml, a tab-separated binfiles.txt
  // line that names r.xml, and r.xml itself under binfiles.
  CTempFolder storeFolder;
  fs::create_directories(storeFolder / "accounts/lab/binfiles");
  WriteFileBytes(storeFolder / "accounts/lab/products.xml",
                 "<P><PRODUCT><PRODUCTNAME>4x6</PRODUCTNAME></PRODUCT></P>");
  WriteFileBytes(storeFolder / "accounts/lab/binfiles.txt", "r.xml\t1\trules\n");
  WriteFileBytes(storeFolder / "accounts/lab/binfiles/r.xml", "<R/>");
  std::string error;
  // Seed fills the store from that folder and reports a failure through error.
  ASSERT_TRUE(m_store.Seed(storeFolder.Path().string(), error)) << error;
  CStoredAccount first = m_store.Account("lab");
  // Seeding sets nonzero product and binary-file times.
  ASSERT_GT(first.LastPrdModTime, 0);
  ASSERT_GT(first.LastBinModTime, 0);
  // Pretend time has passed, then seed the same store again: nothing moves.
  std::string accountText;
  ASSERT_TRUE(m_state.ReadFile("accounts/lab/account.txt", accountText));
  // The account line ends in the three times and a trailing 0, separated by tabs. That run is
  // found and replaced with 1000s so the times look older than now.
  std::string times = "\t" + std::to_string(first.LastModTime) + "\t" + std::to_string(first.LastPrdModTime) +
                      "\t" + std::to_string(first.LastBinModTime) + "\t0\n";
  size_t at = accountText.find(times);
  ASSERT_NE(at, std::string::npos);
  accountText.replace(at, times.size(), "\t1000\t1000\t1000\t0\n");
  ASSERT_TRUE(m_state.WriteFile("accounts/lab/account.txt", accountText));
  CProxyStore reopened(m_state);
  reopened.Load();
  // Seeding unchanged content leaves all three times at 1000, so Seed compares content instead of
  // stamping the time on every run.
  ASSERT_TRUE(reopened.Seed(storeFolder.Path().string(), error)) << error;
  CStoredAccount second = reopened.Account("lab");
  EXPECT_EQ(second.LastModTime, 1000);
  EXPECT_EQ(second.LastPrdModTime, 1000);
  EXPECT_EQ(second.LastBinModTime, 1000);
  // A changed rules file moves the binary-file time only.
  WriteFileBytes(storeFolder / "accounts/lab/binfiles/r.xml", "<R>changed</R>");
  ASSERT_TRUE(reopened.Seed(storeFolder.Path().string(), error)) << error;
  // After r.xml changes, only LastBinModTime moves past 1000.
  EXPECT_GT(reopened.Account("lab").LastBinModTime, 1000);
  EXPECT_EQ(reopened.Account("lab").LastPrdModTime, 1000);
}

namespace fs = std::filesystem;

// Uploads one photo the way the client does: delete, add, declare the image, send its bytes.
void UploadPhoto(CProxyStore& s, const std::string& name, const std::string& bytes) {
  const std::string photo =
      "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>" + name + "</PHOTONAME>";
  // DELPHOTO first lets the helper be called for a name that may already exist.
  s.HandleRequest(Request("DELPHOTO", photo));
  s.HandleRequest(Request("ADDPHOTO", photo + "<PHOTODISPLAYNAME>" + name + " shown</PHOTODISPLAYNAME>"));
  // SIZE declares the byte count, which the upload below has to match exactly.
  const std::string answer =
      s.HandleRequest(
           Request("ADDIMAGE", photo + "<SIZE>" + std::to_string(bytes.size()) + "</SIZE><TARGET>0</TARGET>"))
          .Body;
  const size_t at = answer.find("RSP_ADDIMAGE\">");
  ASSERT_NE(at, std::string::npos);
  // An ASSERT in a void helper returns from the helper only, but it still marks the calling test
  // as failed.
  ASSERT_EQ(s.HandleUpload(answer.substr(at + 14, answer.find('<', at) - at - 14), bytes,
                           static_cast<long long>(bytes.size())),
            200);
}

// What a reader of the data folder finds of album a: photo name, display name, received size.
std::vector<std::tuple<std::string, std::string, long long>> StoredPhotos(const CStoredAccount& account) {
  std::vector<std::tuple<std::string, std::string, long long>> out;
  for (const auto& [key, photo] : account.Albums.at("a").Photos) {
    auto image = photo.Images.find(0);
    // A size of -1 stands for no slot-0 image, or one that was declared but not yet received, so
    // the two cases compare as different.
    out.emplace_back(photo.Name, photo.DisplayName,
                     image != photo.Images.end() && image->second.Received ? image->second.Size : -1);
  }
  return out;
}

// Photo changes go to a journal beside account.txt instead of rewriting the account each time: a
// server started on the folder at any point after an answer (the first one was never stopped) finds
// exactly what was answered, also once the journal has been folded into account.txt.
TEST_F(ProxyStoreTest, EveryAnsweredPhotoChangeIsInTheDataFolder) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  // reread builds a fresh store on the same state and loads it, as a restarted server would, while
  // m_store stays open and keeps writing.
  auto reread = [&] {
    CProxyStore reader(m_state);
    reader.Load();
    return reader.Account("lab");
  };
  UploadPhoto(m_store, "P1", "abcd");
  UploadPhoto(m_store, "P2", "xy");
  m_store.HandleRequest(
      Request("DELPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>p1</PHOTONAME>"));
  m_store.HandleRequest(
      Request("ADDPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P3</PHOTONAME>"));
  // The photo changes have left a journal beside account.txt.
  EXPECT_TRUE(fs::exists(m_folder / "accounts/lab/journal.txt"));
  // The reader folds the journal in as it loads, so each check starts from what the writer left.
  const std::string accountBefore = ReadFileBytes(m_folder / "accounts/lab/account.txt");
  const std::string journalBefore = ReadFileBytes(m_folder / "accounts/lab/journal.txt");
  // The photo list and the album time the reader rebuilds must equal what the writer holds in
  // memory.
  EXPECT_EQ(StoredPhotos(reread()), StoredPhotos(m_store.Account("lab")));
  EXPECT_EQ(reread().Albums.at("a").ModTime, m_store.Account("lab").Albums.at("a").ModTime);
  // Writing both files back undoes the fold the reader did on load, so the writer carries on from
  // its own state.
  WriteFileBytes(m_folder / "accounts/lab/account.txt", accountBefore);
  WriteFileBytes(m_folder / "accounts/lab/journal.txt", journalBefore);

  // Enough photos to fold the journal into account.txt more than once.
  for (int i = 0; i < 400; ++i) UploadPhoto(m_store, "Q" + std::to_string(i), std::string(1 + i % 7, 'q'));
  EXPECT_EQ(StoredPhotos(reread()), StoredPhotos(m_store.Account("lab")));
  // The 402 photos are P2, P3 and Q0 to Q399.
  EXPECT_EQ(StoredPhotos(reread()).size(), 402u);
}

TEST_F(ProxyStoreTest, AJournalOlderThanTheAccountRecordIsNotAppliedAgain) {
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  UploadPhoto(m_store, "P1", "abcd");
  // The journal is captured right after the upload, before anything folds it.
  const std::string journal = ReadFileBytes(m_folder / "accounts/lab/journal.txt");
  // A full save (the album changed) takes the photo in; then the photo goes again.
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  // Repeating CRALBUM on an existing album saves the whole account and removes the journal.
  EXPECT_FALSE(fs::exists(m_folder / "accounts/lab/journal.txt"));
  m_store.HandleRequest(
      Request("DELPHOTO", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME><PHOTONAME>P1</PHOTONAME>"));
  // This full save records album a with no photos, which makes the captured journal older than
  // account.txt.
  m_store.HandleRequest(Request("CRALBUM", "<USERNAME>lab</USERNAME><ALBUMNAME>a</ALBUMNAME>"));
  // As if the server had stopped between writing account.txt and removing the old journal.
  WriteFileBytes(m_folder / "accounts/lab/journal.txt", journal);
  CProxyStore reader(m_state);
  reader.Load();
  // Applying the stale journal would bring P1 back, so an empty album shows it was skipped.
  EXPECT_TRUE(reader.Account("lab").Albums.at("a").Photos.empty());
}

}  // namespace
