// Operating-system services: program folder, GUIDs, locale money, temporary files and processes.
#include <fcntl.h>
#include <gtest/gtest.h>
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
// Waits for the child and returns its exit code. It returns -1 when waitpid fails or the child did
// not end through exit, for example when a signal killed it.
int WaitExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Compares against the canonical build folder plus a trailing separator, the form
// GetExecutableFolder returns.
TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  // The build folder may be reached through a symbolic link; the running program's path never is.
  EXPECT_EQ(GetExecutableFolder(), std::filesystem::canonical(LUMORA_TEST_BINARY_DIR).string() + "/");
}

// 2000 calls must each give 32 upper-case hex digits with the version and variant digits in place.
// The set must end with 2000 entries, so no value repeats.
TEST(Guid, ThirtyTwoUpperCaseHexDigitsAndNeverTheSame) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string guid = NewGuidHex();
    ASSERT_EQ(guid.size(), 32u) << guid;
    ASSERT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
    // Version 4 nibble and the RFC 4122 variant, where a GUID's dashed form puts them.
    ASSERT_EQ(guid[12], '4') << guid;
    // Index 16 is the first digit of the fourth dashed group. The variant bits 10xx allow only 8,
    // 9, A or B there.
    ASSERT_NE(std::string("89AB").find(guid[16]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

// Returns the permission bits of the path itself; lstat does not follow a link. A missing path
// gives 0, which no mode check below accepts.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Each case sets XDG_STATE_HOME to StateHome, or clears it for nullptr, while HOME stays fixed;
// Expected is the pending folder PendingFolder must return.
struct CPendingFolderCase {
  const char* Name;
  const char* StateHome;  // nullptr: unset
  const char* Expected;   // below HOME=/home/ann
};

class PendingFolderPlace : public ::testing::TestWithParam<CPendingFolderCase> {};

// The CScopedEnv destructors restore both variables when the test ends, so one case's settings
// never reach the next.
TEST_P(PendingFolderPlace, UnderTheStateHomeOrTheHomeFolder) {
  CScopedEnv home("HOME", "/home/ann");
  CScopedEnv state("XDG_STATE_HOME", GetParam().StateHome);
  EXPECT_EQ(PendingFolder(), GetParam().Expected);
}

// Every result ends with one slash, and a trailing slash in the state home is not doubled. An
// unset, empty or relative value falls back to .local/state under HOME.
INSTANTIATE_TEST_SUITE_P(
    TempFile, PendingFolderPlace,
    ::testing::Values(CPendingFolderCase{"StateHomeSet", "/srv/state", "/srv/state/Lumora/pending/"},
                      CPendingFolderCase{"StateHomeWithSlash", "/srv/state/", "/srv/state/Lumora/pending/"},
                      CPendingFolderCase{"Unset", nullptr, "/home/ann/.local/state/Lumora/pending/"},
                      CPendingFolderCase{"Empty", "", "/home/ann/.local/state/Lumora/pending/"},
                      // A relative value is ignored, as the base-directory rules ask.
                      CPendingFolderCase{"Relative", "state", "/home/ann/.local/state/Lumora/pending/"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two calls give two distinct, empty files with mode 0600 in the pending folder under the state
// home. Each level the call creates gets mode 0700.
TEST(TempFile, NewEmptyPrivateJobFilesInANewPrivateFolder) {
  CTempFolder dir;
  CScopedEnv state("XDG_STATE_HOME", (dir / "state").c_str());
  const std::filesystem::path pending = dir / "state/Lumora/pending";
  std::string first = CreateTempFile();
  std::string second = CreateTempFile();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    std::filesystem::path p(path);
    EXPECT_EQ(p.parent_path(), pending);
    std::string name = p.filename().string();
    // Checking the length against a sample name fixes the middle part at six characters without
    // fixing its content.
    EXPECT_EQ(name.size(), std::string("job123456.tmp").size()) << name;
    EXPECT_TRUE(name.starts_with("job") && name.ends_with(".tmp")) << name;
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  // Every level the call made is private; the folder given by the caller already existed.
  for (const char* level : {"state", "state/Lumora", "state/Lumora/pending"})
    EXPECT_EQ(ModeOf(dir / level), 0700u) << level;
}

// An existing pending folder open to everyone is narrowed to 0700. A folder passed in by the
// caller keeps its own mode. A plain file in the folder's place, or in a path under it, makes the
// call return an empty string.
TEST(TempFile, MoreOpenPendingFolderIsClosedAndAFileInItsPlaceFails) {
  CTempFolder dir;
  CScopedEnv state("XDG_STATE_HOME", (dir / "state").c_str());
  const std::filesystem::path pending = dir / "state/Lumora/pending";
  std::filesystem::create_directories(pending);
  std::filesystem::permissions(pending, std::filesystem::perms(0777));
  EXPECT_FALSE(CreateTempFile().empty());
  EXPECT_EQ(ModeOf(pending), 0700u);
  // A folder the caller chose is the caller's: only what the call makes is made private.
  std::filesystem::create_directory(dir / "chosen");
  std::filesystem::permissions(dir / "chosen", std::filesystem::perms(0755));
  EXPECT_FALSE(CreateTempFile((dir / "chosen").string()).empty());
  EXPECT_EQ(ModeOf(dir / "chosen"), 0755u);

  WriteFileBytes(dir / "plain", "x");
  EXPECT_EQ(CreateTempFile((dir / "plain").string()), "");
  EXPECT_EQ(CreateTempFile((dir / "plain" / "below").string()), "");
}

// The copy keeps every byte of a file larger than one read and gets mode 0600 even from a 0666
// source. Copying a missing source returns "".
TEST(TempFile, CopyIsPrivateWhateverTheSourceModeAndAFailedCopyLeavesNothing) {
  CTempFolder dir;
  const std::string bytes(200000, 'q');  // more than one read
  WriteFileBytes(dir / "photo.jpg", bytes + "end");
  std::filesystem::permissions(dir / "photo.jpg", std::filesystem::perms(0666));
  const std::string copy = CopyToNewTempFile((dir / "photo.jpg").string(), (dir / "pending").string());
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(ReadFileBytes(copy), bytes + "end");
  EXPECT_EQ(ModeOf(copy), 0600u);

  EXPECT_EQ(CopyToNewTempFile((dir / "absent.jpg").string(), (dir / "pending").string()), "");
  // One entry remains, the first copy, so the failed copy left no partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "pending"), {}), 1);
}

// ClearPendingFolder removes the files directly in the folder whose paths are not in keep,
// whatever their names. It leaves subfolders and their contents alone and returns how many files
// it removed.
TEST(TempFile, ClearingKeepsNamedFilesAndSubfolders) {
  CTempFolder dir;
  const std::filesystem::path folder = dir / "pending";
  std::filesystem::create_directories(folder / "sub");
  for (const char* name : {"jobkeep1.tmp", "jobkeep2.tmp", "jobold.tmp", "notes.txt", "sub/jobdeep.tmp"})
    WriteFileBytes(folder / name, "x");
  std::filesystem::create_symlink(dir / "elsewhere", folder / "jobdangling.tmp");
  // Named paths are compared as paths, not as texts.
  const std::set<std::string> keep = {(folder / "jobkeep1.tmp").string(), folder.string() + "/./jobkeep2.tmp",
                                      (dir / "other" / "jobold.tmp").string()};

  // The count of 3 is jobold.tmp (its kept namesake lies in another folder), notes.txt and the
  // dangling link jobdangling.tmp. jobkeep2.tmp stays even though it is named through "/./".
  EXPECT_EQ(ClearPendingFolder(folder.string() + "/", keep), 3);

  std::set<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    left.insert(std::filesystem::relative(entry.path(), folder).string());
  EXPECT_EQ(left, (std::set<std::string>{"jobkeep1.tmp", "jobkeep2.tmp", "sub", "sub/jobdeep.tmp"}));
  // A missing folder is not an error: nothing is removed and 0 is returned.
  EXPECT_EQ(ClearPendingFolder((dir / "absent").string(), keep), 0);
}

TEST(LocaleMoney, CLocaleHasNoSymbolAndAPoint) {
  CScopedEnv all("LC_ALL", "C");
  EXPECT_EQ(GetLocaleCurrencySymbol(), "");
  EXPECT_EQ(GetLocaleMonetaryDecimalSeparator(), ".");
}

// Builds a de_DE locale into a temporary folder with localedef and points LOCPATH at it; the test
// is skipped where localedef fails. LC_ALL is cleared and LANG set to C so that only LC_MONETARY
// decides the symbol and the separator.
TEST(LocaleMoney, FollowsTheUsersMonetaryLocale) {
  CTempFolder dir;
  std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  CScopedEnv locpath("LOCPATH", dir.Path().c_str());
  CScopedEnv all("LC_ALL", nullptr);
  CScopedEnv lang("LANG", "C");
  CScopedEnv monetary("LC_MONETARY", "de_DE.UTF-8");
  EXPECT_EQ(GetLocaleCurrencySymbol(), "\xE2\x82\xAC");  // the euro sign in UTF-8
  EXPECT_EQ(GetLocaleMonetaryDecimalSeparator(), ",");
}

TEST(Process, StartsAndReportsFailure) {
  // StartProcess returns the child's pid without waiting, and the shell's exit code 7 comes back
  // through waitpid.
  pid_t ok = StartProcess("/bin/sh", {"-c", "exit 7"});
  ASSERT_GT(ok, 0);
  EXPECT_EQ(WaitExitCode(ok), 7);
  // A program path that does not exist makes StartProcess return -1.
  EXPECT_EQ(StartProcess("/nonexistent/program", {}), -1);
}

// The open descriptor is not marked close-on-exec, yet the started shell must find no /proc entry
// for its number. So descriptors above the standard three must not reach the child.
TEST(Process, PassesNoOpenDescriptorsBeyondStandardOnes) {
  CTempFolder dir;
  int fd = ::open((dir / "open-file").c_str(), O_CREAT | O_RDWR, 0600);  // deliberately inheritable
  ASSERT_GE(fd, 3);
  // The shell test exits 0 only when that descriptor number is absent from the shell's own
  // process, $$.
  std::string check = "[ ! -e /proc/$$/fd/" + std::to_string(fd) + " ]";
  pid_t pid = StartProcess("/bin/sh", {"-c", check});
  ::close(fd);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExitCode(pid), 0);
}

// IsProcessRunning matches the whole executable name, ignoring case. A copy of sleep under a
// mixed-case name is found in upper and lower case, but not by a shorter prefix or an empty name.
// After the child is killed and reaped, it is no longer found.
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
