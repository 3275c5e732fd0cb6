// The shared reading conventions and the hardened parser: text cleaning, atoi rules, fixed-position
// times, encodings, broken documents and hostile ones.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include "rules/SaxReading.h"
#include "tests/rules/RulesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Records every end tag with its cleaned text.
class CRecordingHandler : public CSaxTextHandler {
 public:
  // Name and cleaned text of each end tag, in the order the parser reported them; an element's
  // entry comes after those of its children.
  std::vector<std::pair<std::string, std::string>> Ends;

 protected:
  void OnEndElement(const std::string& name, const std::string& text) override {
    Ends.emplace_back(name, text);
  }
};

// Returns the first recorded text for name. "<missing>" cannot be confused with the empty text
// that a self-closed element such as B gives.
std::string TextOf(const CRecordingHandler& h, const std::string& name) {
  for (const auto& [n, t] : h.Ends)
    if (n == name) return t;
  return "<missing>";
}

struct TextCase {
  const char* Label;
  std::string Raw;
  std::string Expected;
};

class CleanElementTextTest : public ::testing::TestWithParam<TextCase> {};

// Blanks, tabs, CR and LF are removed at both ends; inside the text each tab, CR or LF becomes one
// blank, so "a\tb\r\nc" becomes "a b  c" with two blanks for the CRLF.
TEST_P(CleanElementTextTest, TrimsAndBlanksControlCharacters) {
  EXPECT_EQ(CleanElementText(GetParam().Raw), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CleanElementTextTest,
                         ::testing::Values(TextCase{"Plain", "abc", "abc"},
                                           TextCase{"TrimmedBothEnds", " \t\r\n abc \r\n", "abc"},
                                           TextCase{"InnerTabCrLfBecomeBlanks", "a\tb\r\nc", "a b  c"},
                                           TextCase{"OnlyBlanks", " \n\t ", ""}, TextCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.Label); });

struct IntCase {
  const char* Label;
  std::string Text;
  int Expected;
};

class ReadIntTest : public ::testing::TestWithParam<IntCase> {};

// Leading blanks and one sign are accepted, reading stops at the first non-digit, text with no
// digits gives 0, and out-of-range values clamp to INT_MAX or INT_MIN.
TEST_P(ReadIntTest, FollowsAtoiRules) { EXPECT_EQ(ReadInt(GetParam().Text), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Integers, ReadIntTest,
                         ::testing::Values(IntCase{"Digits", "1250", 1250}, IntCase{"Negative", "-7", -7},
                                           IntCase{"PlusSign", "+5", 5},
                                           IntCase{"LeadingBlanks", "  \t42", 42},
                                           IntCase{"TrailingJunk", "12abc", 12},
                                           IntCase{"LeadingZeros", "0012", 12}, IntCase{"NoDigits", "abc", 0},
                                           IntCase{"Empty", "", 0}, IntCase{"SignOnly", "-", 0},
                                           IntCase{"TooLargeClamps", "99999999999999999999", INT_MAX},
                                           IntCase{"TooSmallClamps", "-99999999999999999999", INT_MIN}),
                         [](const auto& info) { return std::string(info.param.Label); });

using ReadDocTimeTest = CFiveHoursBehindUtc;

TEST_F(ReadDocTimeTest, UtcPromotionDateMovesToLocalMidnight) {
  // 05:00 UTC is midnight in a zone five hours behind.
  EXPECT_EQ(ReadDocTime("2011-03-01T05:00:00", true), kMarch1Utc + 5 * kHour);
}

// With false the text is local time: 05:00 local in this zone is 10:00 UTC, which is kMarch1Utc
// plus ten hours.
TEST_F(ReadDocTimeTest, LocalTimesAreTakenAsTheyStand) {
  EXPECT_EQ(ReadDocTime("2011-03-01T05:00:00", false), kMarch1Utc + 10 * kHour);
  // Fixed positions: the separators are never looked at, blanks before a piece are skipped.
  EXPECT_EQ(ReadDocTime("2011/03/01 05:00:00", false), kMarch1Utc + 10 * kHour);
  // Worked value: 10 hours, 7 minutes and 9 seconds after kMarch1Utc, which is 36000 + 420 + 9
  // seconds.
  EXPECT_EQ(ReadDocTime("2011-03-01T 5:07:09", false), kMarch1Utc + 10 * kHour + 7 * 60 + 9);
  // A date without its time part is midnight.
  EXPECT_EQ(ReadDocTime("2011-03-01", false), kMarch1Utc + 5 * kHour);
}

// Month 13, day 0 and hour 25 give 0 instead of rolling over into the next year, month or day;
// empty and non-numeric text give 0 too.
TEST_F(ReadDocTimeTest, TextThatIsNoCalendarTimeGivesZero) {
  for (const char* text :
       {"", "garbage", "2011-13-01T00:00:00", "2011-03-00T00:00:00", "2011-03-01T25:00:00"}) {
    EXPECT_EQ(ReadDocTime(text, false), 0) << text;
  }
}

// The text on both sides of &amp; reaches the handler as one string, trimmed at both ends and with
// the inner tab turned into a blank; an empty element gives "".
TEST(SaxParseTest, ElementTextIsCleanedAndJoinedAcrossEntities) {
  CRecordingHandler h;
  ASSERT_TRUE(ParseXmlBuffer("<ROOT><A>\r\n  Salt &amp; Pepper\tmill  </A><B/></ROOT>", h));
  EXPECT_EQ(TextOf(h, "A"), "Salt & Pepper mill");
  EXPECT_EQ(TextOf(h, "B"), "");
}

// Longer text is cut to its first 4095 characters while the parse still succeeds.
TEST(SaxParseTest, LongTextIsCutAt4095Characters) {
  CRecordingHandler h;
  ASSERT_TRUE(ParseXmlBuffer("<A>" + std::string(5000, 'x') + "</A>", h));
  EXPECT_EQ(TextOf(h, "A"), std::string(4095, 'x'));
}

struct EncodingCase {
  const char* Label;
  std::string Document;
  std::string Expected;  // single-byte text of element A
};

class SaxEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Whatever the input encoding, the handler gets one byte per character. Text with no single-byte
// form comes out as '?', and undeclared bytes that are not UTF-8 pass through unchanged.
TEST_P(SaxEncodingTest, TextArrivesAsSingleByte) {
  CRecordingHandler h;
  ASSERT_TRUE(ParseXmlBuffer(GetParam().Document, h));
  EXPECT_EQ(TextOf(h, "A"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SaxEncodingTest,
    ::testing::Values(EncodingCase{"Utf8EAcute", "<A>Caf\xC3\xA9</A>", "Caf\xE9"},
                      EncodingCase{"Utf8Euro", "<A>5 \xE2\x82\xAC</A>", "5 \x80"},
                      EncodingCase{"Utf8OutsideSingleByte", "<A>\xE4\xB8\xAD\xF0\x9F\x98\x80 !</A>", "?? !"},
                      EncodingCase{"UndeclaredSingleByteText", "<A>Caf\xE9 \xBD</A>", "Caf\xE9 \xBD"},
                      EncodingCase{"DeclaredLatin1",
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\xE9</A>", "\xE9"},
                      EncodingCase{"CharacterReference", "<A>&#233;&#189;</A>", "\xE9\xBD"}),
    [](const auto& info) { return std::string(info.param.Label); });

// The missing </C> makes the parse fail with a message, but B's end, read before the error, has
// already reached the handler.
TEST(SaxParseTest, BrokenDocumentFailsAndKeepsWhatCameBefore) {
  CRecordingHandler h;
  std::string error;
  EXPECT_FALSE(ParseXmlBuffer("<ROOT><B>1</B><C>2</ROOT>", h, &error));
  EXPECT_EQ(TextOf(h, "B"), "1");
  EXPECT_FALSE(error.empty());
}

// Each input fails for its own reason: it is empty, it has no markup at all, or its root is never
// closed.
TEST(SaxParseTest, EmptyOrTextOnlyInputFails) {
  for (const char* doc : {"", "not xml at all", "<A>cut half-way"}) {
    CRecordingHandler h;
    EXPECT_FALSE(ParseXmlBuffer(doc, h)) << doc;
  }
}

// Watches a file for being opened or read: the proof that a hostile document never touched it.
class CFileWatch {
 public:
  // Non-blocking inotify descriptor that watches the file for opens and reads. If inotify_init1
  // fails, m_fd stays negative and Valid reports it.
  explicit CFileWatch(const std::filesystem::path& path) : m_fd(inotify_init1(IN_NONBLOCK)) {
    if (m_fd >= 0) inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~CFileWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Valid() const { return m_fd >= 0; }
  // With no events queued, the non-blocking read returns -1, so a positive count means at least
  // one open or access event since the watch began.
  bool Touched() const {
    char buffer[4096];
    return read(m_fd, buffer, sizeof buffer) > 0;
  }

 private:
  int m_fd;
};

struct HostileCase {
  const char* Label;
  std::string Document;  // "SECRET_PATH" is replaced by the local file's path
  bool Utf16 = false;    // sent as UTF-16 with a byte-order mark, past any byte-level screening
};

// Puts the little-endian byte-order mark first, then a zero byte after each input byte; this is
// correct only for 7-bit input.
std::string ToUtf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

class HostileDocumentTest : public ::testing::TestWithParam<HostileCase> {};

// The parse must fail with a message and must not open the secret file. No recorded text may
// contain the file's contents or reach 100 characters, which catches entity expansion as well as
// file reads.
TEST_P(HostileDocumentTest, FailsWithoutReadingLocalFilesOrExpanding) {
  CTempFolder temp;
  const auto secret = temp / "secret.txt";
  WriteFileBytes(secret, "<S>TOPSECRET</S>");
  std::string doc = GetParam().Document;
  // 11 is the length of "SECRET_PATH"; the loop replaces every occurrence.
  for (std::size_t at; (at = doc.find("SECRET_PATH")) != std::string::npos;)
    doc.replace(at, 11, secret.string());
  // The conversion runs after the path is substituted, so the path is widened along with the rest
  // of the document.
  if (GetParam().Utf16) doc = ToUtf16Le(doc);

  // The watch is created after the secret file is written, so the write itself is not counted as a
  // touch.
  CFileWatch watch(secret);
  ASSERT_TRUE(watch.Valid());
  CRecordingHandler h;
  std::string error;
  EXPECT_FALSE(ParseXmlBuffer(doc, h, &error));
  EXPECT_FALSE(watch.Touched()) << "the parser opened the local file";
  for (const auto& [name, text] : h.Ends) {
    EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
    EXPECT_LT(text.size(), 100u) << name;
  }
  EXPECT_FALSE(error.empty());
}

// The nested cases would expand to 10^10 characters in single-byte form and 10^5 in UTF-16. Even a
// UTF-16 document with one harmless internal entity, and an undeclared entity, must be refused.
INSTANTIATE_TEST_SUITE_P(
    Documents, HostileDocumentTest,
    ::testing::Values(
        HostileCase{"ExternalEntity",
                    "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://SECRET_PATH\">]><r><A>&x;</A></r>"},
        HostileCase{"Utf16ExternalEntity",
                    "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://SECRET_PATH\">]><r><A>&x;</A></r>", true},
        HostileCase{"ExternalEntityPlainPath",
                    "<!DOCTYPE r [<!ENTITY x SYSTEM \"SECRET_PATH\">]><r><A>&x;</A></r>"},
        HostileCase{"ExternalDtd", "<!DOCTYPE r SYSTEM \"file://SECRET_PATH\"><r><A>1</A></r>"},
        HostileCase{"Utf16ExternalDtd", "<!DOCTYPE r SYSTEM \"file://SECRET_PATH\"><r><A>1</A></r>", true},
        HostileCase{"Utf16DoctypeWithInternalEntity", "<!DOCTYPE r [<!ENTITY e \"xy\">]><r><A>&e;</A></r>",
                    true},
        HostileCase{
            "Utf16NestedExpansion",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "]><r><A>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</A></r>",
            true},
        HostileCase{"ParameterEntity",
                    "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://SECRET_PATH\"> %p;]><r><A>1</A></r>"},
        HostileCase{
            "NestedExpansion",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
            "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">"
            "]><r><A>&i;&i;&i;&i;&i;&i;&i;&i;&i;&i;</A></r>"},
        HostileCase{"UndeclaredEntity", "<r><A>&x;</A></r>"}),
    [](const auto& info) { return std::string(info.param.Label); });

// What one parse gave: the result, the reason and every end tag with its text.
struct CParseOutcome {
  bool Ok = false;
  std::string Error;
  std::vector<std::pair<std::string, std::string>> Ends;
  // The defaulted equality compares the result, the message and the whole end-tag list, so any
  // difference from a fresh parser fails the comparison.
  bool operator==(const CParseOutcome&) const = default;
};

// Runs on the calling thread, so it uses whichever parser that thread already keeps.
CParseOutcome ParseOutcome(const std::string& document) {
  CRecordingHandler h;
  CParseOutcome outcome;
  outcome.Ok = ParseXmlBuffer(document, h, &outcome.Error);
  outcome.Ends = h.Ends;
  return outcome;
}

// A thread of its own starts with no parser: its result is what a parser that never saw another
// document gives.
CParseOutcome FreshParseOutcome(const std::string& document) {
  CParseOutcome outcome;
  // The lambda captures outcome by reference, and join makes sure the assignment is finished
  // before outcome is returned.
  std::thread([&] { outcome = ParseOutcome(document); }).join();
  return outcome;
}

// Parses a second document from inside an end-tag callback, while the thread's parser is busy.
class CNestingHandler : public CSaxTextHandler {
 public:
  CParseOutcome Inner;

 protected:
  // Runs inside the OUTER end callback, after Y has been reported but while the outer parse is
  // still in progress.
  void OnEndElement(const std::string& name, const std::string&) override {
    if (name == "OUTER") Inner = ParseOutcome("<IN><X>nested</X></IN>");
  }
};

// The parser a thread keeps between documents: whatever came before (broken documents, refused
// ones, other encodings, documents cut short) a document gives what a fresh parser gives.
TEST(SaxParserReuseTest, EveryDocumentInARowGivesWhatAFreshParserGives) {
  // Documents are mixed so that each kind follows others: well-formed, broken, declared Latin-1,
  // undeclared single-byte, UTF-8, cut short, UTF-16 with a DOCTYPE, undeclared entity, plain
  // UTF-16, empty, over-long text, entity text and two roots.
  const std::vector<std::string> documents = {
      "<ANSWER><ERRCODE value=\"0\"/><A>first</A></ANSWER>",
      "<ROOT><B>1</B><C>2</ROOT>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\xE9t\xE9</A>",
      "<A>Caf\xE9 undeclared single-byte</A>",
      "<A>Caf\xC3\xA9 in UTF-8</A>",
      "<A>cut half-way",
      ToUtf16Le("<!DOCTYPE r [<!ENTITY x \"boom\">]><r><A>&x;</A></r>"),
      "<r><A>&x;</A></r>",
      ToUtf16Le("<r><A>wide</A></r>"),
      "",
      "<A>" + std::string(5000, 'y') + "</A>",
      "<ROOT><A>  Salt &amp; Pepper </A><B/></ROOT>",
      "<A>one</A><B>two roots</B>",
  };
  std::vector<CParseOutcome> fresh;
  // Every reference outcome is taken on a new thread before the reused parser of this thread reads
  // anything.
  for (const auto& document : documents) fresh.push_back(FreshParseOutcome(document));
  // Forwards, then backwards so every document also follows a different one.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < documents.size(); ++k) {
      // Rounds 0 and 2 go forwards and round 1 goes backwards, so each document follows both its
      // neighbours, and round 2 follows a backwards pass.
      const std::size_t i = round == 1 ? documents.size() - 1 - k : k;
      EXPECT_EQ(ParseOutcome(documents[i]), fresh[i]) << "round " << round << ", document " << i;
    }
  }
  // Keeps the comparison meaningful: the reference outcomes include both successes and a failure,
  // not one result for everything.
  EXPECT_TRUE(fresh[0].Ok);
  EXPECT_FALSE(fresh[1].Ok);
  EXPECT_TRUE(fresh[2].Ok);
}

TEST(SaxParserReuseTest, DocumentReadFromInsideAHandlerGetsItsOwnParser) {
  CNestingHandler h;
  ASSERT_TRUE(ParseXmlBuffer("<OUTER><Y>outer</Y></OUTER>", h));
  EXPECT_TRUE(h.Inner.Ok) << h.Inner.Error;
  // IN's text is "nested" as well: an element's end-tag text includes the text of its children.
  EXPECT_EQ(h.Inner.Ends,
            (std::vector<std::pair<std::string, std::string>>{{"X", "nested"}, {"IN", "nested"}}));
  // The outer parser is still the thread's and still reads.
  EXPECT_EQ(ParseOutcome("<Z>after</Z>").Ends,
            (std::vector<std::pair<std::string, std::string>>{{"Z", "after"}}));
}

}  // namespace
