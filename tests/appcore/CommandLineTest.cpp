// Command line of Lumora: photo folder, the "nu" flags and words that look like flags.
#include <gtest/gtest.h>

#include "appcore/LumoraCommandLineInfo.h"
#include "tests/support/TestSupport.h"

namespace {
// Folder is the expected value after the separator rule. UpdateCheck stays 1 unless a nu flag
// appears.
struct CCommandLineCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Folder;
  int UpdateCheck;
};

class CommandLineTest : public ::testing::TestWithParam<CCommandLineCase> {};

TEST_P(CommandLineTest, FolderAndUpdateFlag) {
  const CCommandLineCase& c = GetParam();
  CLumoraCommandLineInfo info;
  info.ParseCommandLine(c.Args);
  EXPECT_EQ(info.Folder, c.Folder);
  EXPECT_EQ(info.UpdateCheck, c.UpdateCheck);
}

// A flag is '/' or '-' followed by lower-case "nu", with any tail, as in "/nux". "/NU", "-n" and
// "/p" do nothing, while a bare "nu" is taken as a folder. One nu flag anywhere turns the check
// off, the last folder wins, and an empty word is skipped. "/tmp" counts as a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(CCommandLineCase{"Nothing", {}, "", 1}, CCommandLineCase{"SlashNu", {"/nu"}, "", 0},
                      CCommandLineCase{"DashNu", {"-nu"}, "", 0},
                      CCommandLineCase{"LongerFlagBeginningNu", {"/nux"}, "", 0},
                      CCommandLineCase{"UpperCaseNuIsNoFlagOfOurs", {"/NU"}, "", 1},
                      CCommandLineCase{"SingleNIsTooShort", {"-n"}, "", 1},
                      CCommandLineCase{"NuWithoutFlagCharacterIsAFolder", {"nu"}, "nu/", 1},
                      CCommandLineCase{"DriveStaysAsWritten", {"D:"}, "D:", 1},
                      CCommandLineCase{"FolderGetsOneSeparator", {"/home/ann/Pics"}, "/home/ann/Pics/", 1},
                      CCommandLineCase{"FinalSeparatorKept", {"/home/ann/Pics/"}, "/home/ann/Pics/", 1},
                      CCommandLineCase{"RelativeFolder", {"Pics"}, "Pics/", 1},
                      CCommandLineCase{
                          "LaterFolderReplacesEarlier", {"/a/one", "/nu", "/a/two"}, "/a/two/", 0},
                      CCommandLineCase{"ExistingTopFolderIsAFolder", {"/tmp"}, "/tmp/", 1},
                      CCommandLineCase{"EmptyWordIgnored", {"/a/one", ""}, "/a/one/", 1},
                      CCommandLineCase{"OtherFlagsHaveNoEffect", {"/p", "-dde", "/Automation"}, "", 1}),
    [](const auto& info) { return std::string(info.param.Name); });
}  // namespace
