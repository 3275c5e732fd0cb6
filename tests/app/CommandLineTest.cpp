// Command line of Lumora: photo folder, the "nu" flags and words that look like flags.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {
// Each row is one command line: the words after the program name, the folder the parser should
// keep and the update-check flag it should leave (1 unless a "nu" flag was seen).
struct SCommandLineCase {
  const char* name;
  std::vector<std::string> args;
  const char* folder;
  int updateCheck;
};

class CommandLineTest : public ::testing::TestWithParam<SCommandLineCase> {};

// A fresh info object is parsed for each row, so nothing carries over from another row, and both
// fields are checked even when the row is about only one of them.
TEST_P(CommandLineTest, FolderAndUpdateFlag) {
  const SCommandLineCase& c = GetParam();
  CLumoraCommandLineInfo info;
  info.ParseCommandLine(c.args);
  EXPECT_EQ(info.m_folder, c.folder);
  EXPECT_EQ(info.m_updateCheck, c.updateCheck);
}

// A '/' or '-' followed by lowercase "nu" turns the check off, even with letters after it
// ("/nux"), but "/NU" and "-n" do not. Any other plain word becomes the folder, with one separator
// added unless it ends in one or is a bare drive, and the last folder wins. Empty words and other
// flags are ignored. Row names become test names, so they must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(SCommandLineCase{"Nothing", {}, "", 1},
                      SCommandLineCase{"SlashNu", {"/nu"}, "", 0},
                      SCommandLineCase{"DashNu", {"-nu"}, "", 0},
                      SCommandLineCase{"LongerFlagBeginningNu", {"/nux"}, "", 0},
                      SCommandLineCase{"UpperCaseNuIsNoFlagOfOurs", {"/NU"}, "", 1},
                      SCommandLineCase{"SingleNIsTooShort", {"-n"}, "", 1},
                      SCommandLineCase{"NuWithoutFlagCharacterIsAFolder", {"nu"}, "nu/", 1},
                      SCommandLineCase{"DriveStaysAsWritten", {"D:"}, "D:", 1},
                      SCommandLineCase{"FolderGetsOneSeparator", {"/home/ann/Pics"}, "/home/ann/Pics/", 1},
                      SCommandLineCase{"FinalSeparatorKept", {"/home/ann/Pics/"}, "/home/ann/Pics/", 1},
                      SCommandLineCase{"RelativeFolder", {"Pics"}, "Pics/", 1},
                      SCommandLineCase{"LaterFolderReplacesEarlier", {"/a/one", "/nu", "/a/two"}, "/a/two/", 0},
                      SCommandLineCase{"ExistingTopFolderIsAFolder", {"/tmp"}, "/tmp/", 1},
                      SCommandLineCase{"EmptyWordIgnored", {"/a/one", ""}, "/a/one/", 1},
                      SCommandLineCase{"OtherFlagsHaveNoEffect", {"/p", "-dde", "/Automation"}, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
