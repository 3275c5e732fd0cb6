// Operating-system services: program folder, GUIDs, locale money, temporary files and processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "platform/Guid.h"
#include "platform/LocaleMoney.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFile.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TestSupport.h"

// The C library keeps a small buffer for a locale loaded through LOCPATH for the life of the
// process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {
int WaitExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  // The build folder may be reached through a symbolic link; the running program's path never is.
  EXPECT_EQ(GetExecutableFolder(), std::filesystem::canonical(LUMORA_TEST_BINARY_DIR).string() + "/");
}

TEST(Guid, ThirtyTwoUpperCaseHexDigitsAndNeverTheSame) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string guid = NewGuidHex();
    ASSERT_EQ(guid.size(), 32u) << guid;
    ASSERT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
    // Version 4 nibble and the RFC 4122 variant, where a GUID's dashed form puts them.
    ASSERT_EQ(guid[12], '4') << guid;
    ASSERT_NE(std::string("89AB").find(guid[16]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(TempFile, NewEmptyPrivateJobFileInTmpdir) {
  CTempFolder dir;
  CScopedEnv tmpdir("TMPDIR", dir.Path().c_str());
  std::string first = CreateTempFile();
  std::string second = CreateTempFile();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    std::filesystem::path p(path);
    EXPECT_EQ(p.parent_path(), dir.Path());
    std::string name = p.filename().string();
    EXPECT_EQ(name.size(), std::string("job123456.tmp").size()) << name;
    EXPECT_TRUE(name.starts_with("job") && name.ends_with(".tmp")) << name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(TempFile, MissingTmpdirFolderFails) {
  CTempFolder dir;
  CScopedEnv tmpdir("TMPDIR", (dir / "absent").c_str());
  EXPECT_EQ(CreateTempFile(), "");
}

TEST(LocaleMoney, CLocaleHasNoSymbolAndAPoint) {
  CScopedEnv all("LC_ALL", "C");
  EXPECT_EQ(GetLocaleCurrencySymbol(), "");
  EXPECT_EQ(GetLocaleMonetaryDecimalSeparator(), ".");
}

TEST(LocaleMoney, FollowsTheUsersMonetaryLocale) {
  CTempFolder dir;
  std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  CScopedEnv locpath("LOCPATH", dir.Path().c_str());
  CScopedEnv all("LC_ALL", nullptr);
  CScopedEnv lang("LANG", "C");
  CScopedEnv monetary("LC_MONETARY", "de_DE.UTF-8");
  EXPECT_EQ(GetLocaleCurrencySymbol(), "\xE2\x82\xAC");  // the euro sign in UTF-8
  EXPECT_EQ(GetLocaleMonetaryDecimalSeparator(), ",");
}

TEST(Process, StartsAndReportsFailure) {
  pid_t ok = StartProcess("/bin/sh", {"-c", "exit 7"});
  ASSERT_GT(ok, 0);
  EXPECT_EQ(WaitExitCode(ok), 7);
  EXPECT_EQ(StartProcess("/nonexistent/program", {}), -1);
}

TEST(Process, PassesNoOpenDescriptorsBeyondStandardOnes) {
  CTempFolder dir;
  int fd = ::open((dir / "open-file").c_str(), O_CREAT | O_RDWR, 0600);  // deliberately inheritable
  ASSERT_GE(fd, 3);
  std::string check = "[ ! -e /proc/$$/fd/" + std::to_string(fd) + " ]";
  pid_t pid = StartProcess("/bin/sh", {"-c", check});
  ::close(fd);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExitCode(pid), 0);
}

TEST(Process, RunningTestMatchesExecutableNameWithoutCase) {
  CTempFolder dir;
  auto program = dir / "LumoraSleeper";
  std::filesystem::copy_file("/bin/sleep", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_FALSE(IsProcessRunning("LUMORASLEEPER"));
  pid_t pid = StartProcess(program.string(), {"30"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(IsProcessRunning("LUMORASLEEPER"));
  EXPECT_TRUE(IsProcessRunning("lumorasleeper"));
  EXPECT_FALSE(IsProcessRunning("LumoraSleep"));
  EXPECT_FALSE(IsProcessRunning(""));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(IsProcessRunning("LUMORASLEEPER"));
}
}  // namespace
