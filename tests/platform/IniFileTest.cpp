// profile.ini reading and writing: the classic private-profile rules on hand-made files.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

namespace {
// A hand-edited file with odd case, blanks, quotes, comments and CR LF line ends.
const char* const kHandEdited =
    "; installed by the lab\r\n"
    "[profile]\r\n"
    " user = bob \r\n"
    "Server=\"orders.example\"\r\n"
    "Quoted='x y'\r\n"
    "Half=\"abc\r\n"
    "StdPort = 8080abc\r\n"
    "Neg=-12\r\n"
    "Plus=+7\r\n"
    "Empty=\r\n"
    "Big=99999999999\r\n"
    "Small=-99999999999\r\n"
    "NoDigits=abc\r\n"
    ";User=commented\r\n"
    "NoEquals\r\n"
    "  [ Order ]  \r\n"
    "User=alice\r\n"
    "Spaced Key = a = b\r\n";

struct CReadCase {
  const char* Name;
  const char* Section;
  const char* Key;
  // A key that is not found reads as "DEF", the default the test passes.
  const char* Text;  // expected GetString with default "DEF"
  // When no integer is read, the test's default of 555 comes back.
  int Number;        // expected GetInt with default 555
};

class IniReadTest : public ::testing::TestWithParam<CReadCase> {
 protected:
  // Each case starts from a fresh copy of the hand-edited file.
  void SetUp() override { WriteFileBytes(m_dir / "profile.ini", kHandEdited); }
  CTempFolder m_dir;
};

TEST_P(IniReadTest, ReadsLikeThePrivateProfileFunctions) {
  const CReadCase& c = GetParam();
  CIniFile ini((m_dir / "profile.ini").string());
  EXPECT_EQ(ini.GetString(c.Section, c.Key, "DEF"), c.Text);
  EXPECT_EQ(ini.GetInt(c.Section, c.Key, 555), c.Number);
}

// Section and key names match ignoring case and surrounding blanks, on both the file's side and
// the caller's. Values are trimmed, and one pair of matching quotes is stripped. Integers come
// from the leading sign and digits, so "8080abc" gives 8080 and "abc" gives 0. An empty value
// gives the default, and overflow saturates at INT_MAX or INT_MIN. "Spaced Key" lives under
// [Order], so it is not seen from [Profile].
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(CReadCase{"SectionAndKeyIgnoreCaseAndBlanks", "Profile", "USER", "bob", 0},
                      CReadCase{"DoubleQuotesStripped", "PROFILE", "server", "orders.example", 0},
                      CReadCase{"SingleQuotesStripped", "Profile", "Quoted", "x y", 0},
                      CReadCase{"UnmatchedQuoteKept", "Profile", "Half", "\"abc", 0},
                      CReadCase{"IntegerFromLeadingDigits", "Profile", "StdPort", "8080abc", 8080},
                      CReadCase{"NegativeInteger", "Profile", "Neg", "-12", -12},
                      CReadCase{"PlusSign", "Profile", "Plus", "+7", 7},
                      CReadCase{"EmptyValueIsTextButNoInteger", "Profile", "Empty", "", 555},
                      CReadCase{"HugeIntegerSaturates", "Profile", "Big", "99999999999", INT_MAX},
                      CReadCase{"HugeNegativeSaturates", "Profile", "Small", "-99999999999", INT_MIN},
                      CReadCase{"NoLeadingDigitsIsZero", "Profile", "NoDigits", "abc", 0},
                      CReadCase{"KeyOfAnotherSectionNotSeen", "Profile", "Spaced Key", "DEF", 555},
                      CReadCase{"LineWithoutEqualsIsNoKey", "Profile", "NoEquals", "DEF", 555},
                      CReadCase{"BlanksAroundSectionName", "order", "user", "alice", 0},
                      CReadCase{"ValueMayHoldEquals", "Order", "spaced key", "a = b", 0},
                      CReadCase{"CallersNamesWithBlanksFindTheKey", " Profile ", "user\t", "bob", 0},
                      CReadCase{"MissingKey", "Profile", "Nothing", "DEF", 555},
                      CReadCase{"MissingSection", "Debug", "DoLog", "DEF", 555}),
    [](const auto& info) { return std::string(info.param.Name); });

// A file that does not exist is no error; every read falls back to its default.
TEST(IniFile, MissingFileGivesDefaults) {
  CTempFolder dir;
  CIniFile ini((dir / "profile.ini").string());
  EXPECT_EQ(ini.GetString("Profile", "User", "na"), "na");
  EXPECT_EQ(ini.GetInt("Profile", "StdPort", 80), 80);
}

TEST(IniFile, TextsAreCutAt259Characters) {
  CTempFolder dir;
  // The value is 300 characters long. The read stops at 259, and the next line must still be
  // found, so the cut does not throw parsing out of step.
  WriteFileBytes(dir / "profile.ini", "[A]\nLong=" + std::string(300, 'q') + "\nAfter=1\n");
  CIniFile ini((dir / "profile.ini").string());
  EXPECT_EQ(ini.GetString("A", "Long", ""), std::string(259, 'q'));
  EXPECT_EQ(ini.GetInt("A", "After", 0), 1);
}

TEST(IniFile, ByteOrderMarkBeforeFirstSection) {
  CTempFolder dir;
  // The mark bytes sit before the first section header. They must neither hide that section nor be
  // lost on a rewrite.
  WriteFileBytes(dir / "profile.ini", "\xEF\xBB\xBF[Profile]\nUser=bob\n");
  CIniFile ini((dir / "profile.ini").string());
  EXPECT_EQ(ini.GetString("Profile", "User", "na"), "bob");
  ASSERT_TRUE(ini.WriteString("Profile", "User", "ann"));
  // The rewrite keeps the leading mark bytes and changes only the value.
  EXPECT_EQ(ReadFileBytes(dir / "profile.ini"), "\xEF\xBB\xBF[Profile]\nUser=ann\n");
}

// Each call reflects the file as it is on disk now, so edits made after the object was built show
// up, including creating the file.
TEST(IniFile, EditOnDiskSeenAtNextRead) {
  CTempFolder dir;
  CIniFile ini((dir / "profile.ini").string());
  EXPECT_EQ(ini.GetString("Profile", "User", "na"), "na");
  WriteFileBytes(dir / "profile.ini", "[Profile]\nUser=carol\n");
  EXPECT_EQ(ini.GetString("Profile", "User", "na"), "carol");
  WriteFileBytes(dir / "profile.ini", "[Profile]\nUser=dave\n");
  EXPECT_EQ(ini.GetString("Profile", "User", "na"), "dave");
}

struct CWriteCase {
  const char* Name;
  // With nullptr the file is not created first, so the write must create it.
  const char* Before;  // file content, or nullptr for no file
  const char* Section;
  const char* Key;
  const char* Value;
  const char* After;
};

class IniWriteTest : public ::testing::TestWithParam<CWriteCase> {};

TEST_P(IniWriteTest, ChangesOneLineAndKeepsTheRest) {
  const CWriteCase& c = GetParam();
  CTempFolder dir;
  auto path = dir / "profile.ini";
  if (c.Before != nullptr) WriteFileBytes(path, c.Before);
  CIniFile ini(path.string());
  ASSERT_TRUE(ini.WriteString(c.Section, c.Key, c.Value));
  EXPECT_EQ(ReadFileBytes(path), c.After);
  // Nothing but the file itself is left in the folder (the temporary file was renamed).
  int entries = 0;
  // The loop variable is only counted, hence [[maybe_unused]].
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// A matched key line is rewritten in the caller's casing without blanks, and the CR LF ends and
// comments are kept. A new key goes after the last key of its section, before any blank line. A
// missing final line break is added first. A missing section is appended at the end, and an empty
// value is written as "Key=".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        CWriteCase{
            "ReplacesExistingKeyKeepingCommentsAndCrLf",
            "; keep me\r\n[Order]\r\n  lastorderstatus = Error \r\nName=x\r\n\r\n[Debug]\r\nDoLog=1\r\n",
            "order", "LastOrderStatus", "OK",
            "; keep me\r\n[Order]\r\nLastOrderStatus=OK\r\nName=x\r\n\r\n[Debug]\r\nDoLog=1\r\n"},
        CWriteCase{"AddsKeyAtEndOfItsSectionBeforeBlankLine", "[XConnect]\nEnable=1\n\n[Debug]\nDoLog=1\n",
                   "XConnect", "OrderNum", "12", "[XConnect]\nEnable=1\nOrderNum=12\n\n[Debug]\nDoLog=1\n"},
        CWriteCase{"AddsKeyToLastSectionWithoutFinalNewline", "[Order]\nName=x", "Order", "Group", "g",
                   "[Order]\nName=x\nGroup=g\n"},
        CWriteCase{"AddsSectionAtEnd", "[Order]\nName=x", "XConnect", "OrderNum", "3",
                   "[Order]\nName=x\n[XConnect]\nOrderNum=3\n"},
        CWriteCase{"CreatesMissingFile", nullptr, "Order", "LastOrderStatus", "OK",
                   "[Order]\nLastOrderStatus=OK\n"},
        CWriteCase{"AddsToEmptySectionHeader", "[Order]\n[Debug]\nDoLog=0\n", "Order",
                   "LastOrderConfirmation", "", "[Order]\nLastOrderConfirmation=\n[Debug]\nDoLog=0\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Writes trim the names they are given; a read with the same names must find what was written.
TEST(IniFile, KeyWrittenWithBlanksReadsBack) {
  CTempFolder dir;
  auto path = dir / "profile.ini";
  WriteFileBytes(path,
                 ReadFileBytes(std::string(LUMORA_PLATFORM_TEST_DATA) + "/ini-key-written-with-blanks.ini"));
  CIniFile ini(path.string());
  // The names passed here carry blanks on either side, yet they find the key.
  EXPECT_EQ(ini.GetString("Profile ", " User", "DEF"), "bob");
  ASSERT_TRUE(ini.WriteString("Profile ", " User", "ann"));
  // After the write, the names in the file are trimmed, whatever blanks the caller passed.
  EXPECT_EQ(ReadFileBytes(path), "[Profile]\nUser=ann\n");
  EXPECT_EQ(ini.GetString("Profile ", " User", "DEF"), "ann");
  EXPECT_EQ(ini.GetString("profile", "user", "DEF"), "ann");
}

TEST(IniFile, WrittenIntegerReadsBack) {
  CTempFolder dir;
  CIniFile ini((dir / "profile.ini").string());
  // The integer is written as signed decimal text and read back through the same case-insensitive
  // lookup.
  ASSERT_TRUE(ini.WriteInt("XConnect", "OrderNum", -42));
  EXPECT_EQ(ReadFileBytes(dir / "profile.ini"), "[XConnect]\nOrderNum=-42\n");
  EXPECT_EQ(ini.GetInt("xconnect", "ordernum", 0), -42);
}

TEST(IniFile, RefusesWritesThatWouldPlantOtherLines) {
  CTempFolder dir;
  auto path = dir / "profile.ini";
  const std::string original = "[Order]\nName=x\n";
  WriteFileBytes(path, original);
  CIniFile ini(path.string());
  // Each refused write would otherwise add lines: a value holding line breaks, a section name
  // holding a bracket and a line break, a key holding "=" and a line break, or an empty key. All
  // of them return false, and the file stays byte for byte the same.
  EXPECT_FALSE(ini.WriteString("Order", "LastOrderConfirmation", "1\n[Profile]\nServer=evil"));
  EXPECT_FALSE(ini.WriteString("Order]\n[Profile", "Server", "evil"));
  EXPECT_FALSE(ini.WriteString("Order", "Server=evil\nx", "1"));
  EXPECT_FALSE(ini.WriteString("Order", "", "1"));
  EXPECT_EQ(ReadFileBytes(path), original);
}

TEST(IniFile, FailedWriteReportsFalse) {
  CTempFolder dir;
  WriteFileBytes(dir / "plain-file", "x");
  // The folder part of this path is an ordinary file, so nothing can be created there; the failure
  // comes back as false.
  CIniFile ini((dir / "plain-file" / "profile.ini").string());
  EXPECT_FALSE(ini.WriteInt("XConnect", "OrderNum", 1));
}
}  // namespace
