// UpdateLumora as a real process: it waits for the running program, replaces it whole and restarts
// it with "/nu"; refused downloads, unwritable folders, cut copies and wrong argument counts change
// nothing and start nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// One start of the stand-in as its log records it.
struct CStart {
  pid_t Pid = 0;
  long long Ms = 0;
  std::vector<std::string> Args;
};

struct CStandInLog {
  std::vector<CStart> Starts;
  std::map<pid_t, long long> Ends;  // by process

  // Starts made by the relauncher (their first argument is "/nu").
  std::vector<CStart> Relaunched() const {
    std::vector<CStart> out;
    for (const auto& s : Starts) {
      if (!s.Args.empty() && s.Args[0] == "/nu") out.push_back(s);
    }
    return out;
  }
};

CStandInLog ReadStandInLog(const fs::path& program) {
  CStandInLog log;
  std::istringstream in(ReadFileBytes(program.string() + ".log"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    pid_t pid = 0;
    long long ms = 0;
    if (kind == "start" && words >> pid >> ms) {
      log.Starts.push_back({pid, ms, {}});
    } else if (kind == "arg" && !log.Starts.empty()) {
      log.Starts.back().Args.push_back(line.substr(4));
    } else if (kind == "end" && words >> pid >> ms) {
      log.Ends[pid] = ms;
    }
  }
  return log;
}

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// How the relauncher process is started.
struct CRunOptions {
  bool WithoutWriteAccess = false;  // as a user that cannot write the folder
  long FileSizeLimit = -1;          // bytes a file may grow to (a copy cut short), -1: no limit
};

// The relauncher and the stand-in copied into a private program folder. Names carry the test's
// process id so that stand-ins of tests running side by side never look like each other.
class UpdateLumoraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(UPDATE_LUMORA_EXE, m_dir / "UpdateLumora");
    m_standIn = ReadFileBytes(STANDIN_EXE);
    ASSERT_FALSE(m_standIn.empty());
    m_old = m_standIn + std::string("\0old build", 10);
    m_new = m_standIn + std::string("\0new build", 10);
  }
  void TearDown() override {
    fs::permissions(m_dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    for (pid_t pid : m_children) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  std::string Name(const std::string& base) const { return base + std::to_string(::getpid()); }

  // Writes an executable file into the program folder.
  void Install(const std::string& name, const std::string& bytes, fs::perms mode = fs::perms(0755)) {
    WriteFileBytes(m_dir / name, bytes);
    fs::permissions(m_dir / name, mode);
  }

  // Starts a program of the folder that keeps running for runMs; returns once it has started.
  pid_t StartRunning(const std::string& name, int runMs) {
    std::string exe = (m_dir / name).string();
    std::string ms = std::to_string(runMs);
    pid_t pid = Spawn({exe, "--run-ms", ms}, {});
    EXPECT_TRUE(WaitUntil([&] { return !ReadStandInLog(m_dir / name).Starts.empty(); }));
    return pid;
  }

  // Runs the relauncher with args to its end; its exit code (127: it could not be started).
  int RunUpdater(const std::vector<std::string>& args, const CRunOptions& options = {}) {
    std::vector<std::string> words{(m_dir / "UpdateLumora").string()};
    words.insert(words.end(), args.begin(), args.end());
    pid_t pid = Spawn(words, options);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::erase(m_children, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Files of the folder whose name starts with prefix.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir.Path())) {
      std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }

  CTempFolder m_dir;
  std::string m_standIn, m_old, m_new;
  std::vector<pid_t> m_children;

 private:
  pid_t Spawn(std::vector<std::string> words, const CRunOptions& options) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const bool dropRoot = options.WithoutWriteAccess && ::geteuid() == 0;
    pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe between fork and exec.
      if (options.FileSizeLimit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.FileSizeLimit), static_cast<rlim_t>(options.FileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
      }
      if (dropRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    m_children.push_back(pid);
    return pid;
  }
};

TEST_F(UpdateLumoraTest, WaitsForTheRunningProgramThenReplacesItAndStartsItWithNuAndTheFolder) {
  const std::string program = Name("Lumora");
  Install(program, m_old, fs::perms(0750));
  Install("Lumora.tmp", m_new, fs::perms(0644));
  pid_t running = StartRunning(program, 1500);
  ASSERT_GT(running, 0);

  const std::string photos = "/home/ann/My Photos/Summer 2024/";
  EXPECT_EQ(RunUpdater({"Lumora.tmp", program, program, photos}), 0);

  ASSERT_TRUE(WaitUntil([&] { return !ReadStandInLog(m_dir / program).Relaunched().empty(); }));
  const CStandInLog log = ReadStandInLog(m_dir / program);
  ASSERT_EQ(log.Ends.count(running), 1u) << "the running program had not ended when the new one started";
  const auto relaunched = log.Relaunched();
  ASSERT_EQ(relaunched.size(), 1u);
  EXPECT_GE(relaunched[0].Ms, log.Ends.at(running));
  EXPECT_EQ(relaunched[0].Args, (std::vector<std::string>{"/nu", photos}));

  EXPECT_EQ(ReadFileBytes(m_dir / program), m_new);
  EXPECT_EQ(fs::status(m_dir / program).permissions() & fs::perms::all, fs::perms(0750)) << "mode not kept";
  EXPECT_FALSE(fs::exists(m_dir / "Lumora.tmp")) << "the download was left after it was put in place";
  EXPECT_EQ(FilesStartingWith(program + "."), std::vector<std::string>{program + ".log"}) << "temporary left";
}

TEST_F(UpdateLumoraTest, ThreeArgumentsWithNothingRunningCopyAfterOneWaitAndStartWithNuAlone) {
  const std::string program = Name("Lumora");
  Install(program, m_old);
  Install("Lumora.tmp", m_new);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunUpdater({"Lumora.tmp", program, program}), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  ASSERT_TRUE(WaitUntil([&] { return !ReadStandInLog(m_dir / program).Relaunched().empty(); }));
  EXPECT_EQ(ReadStandInLog(m_dir / program).Relaunched()[0].Args, std::vector<std::string>{"/nu"});
  EXPECT_EQ(ReadFileBytes(m_dir / program), m_new);
}

// Whether a running process holds the relauncher back, by the name it runs under.
struct CWatchCase {
  const char* Name;
  const char* RunningName;  // the running process's executable (the target is "LumoraWatch")
  bool Waits;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CWatchCase& row, std::ostream* os) { *os << row.Name; }

class UpdateLumoraWatch : public UpdateLumoraTest, public ::testing::WithParamInterface<CWatchCase> {};

TEST_P(UpdateLumoraWatch, ComparesExecutableNamesWithoutLetterCase) {
  const CWatchCase& c = GetParam();
  const std::string target = Name("LumoraWatch");
  const std::string runningName = Name(c.RunningName);
  Install(target, m_old);
  Install(runningName, m_old);
  Install("Lumora.tmp", m_new);
  const pid_t running = StartRunning(runningName, 4000);
  ASSERT_GT(running, 0);

  EXPECT_EQ(RunUpdater({"Lumora.tmp", target, target}), 0);

  ASSERT_TRUE(WaitUntil([&] { return !ReadStandInLog(m_dir / target).Relaunched().empty(); }));
  const long long started = ReadStandInLog(m_dir / target).Relaunched()[0].Ms;
  ASSERT_TRUE(WaitUntil([&] { return ReadStandInLog(m_dir / runningName).Ends.count(running) == 1; }));
  const long long ended = ReadStandInLog(m_dir / runningName).Ends.at(running);
  if (c.Waits) {
    EXPECT_GE(started, ended) << "started before " << runningName << " ended";
  } else {
    EXPECT_LT(started, ended) << "waited for " << runningName;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, UpdateLumoraWatch,
                         ::testing::Values(CWatchCase{"SameName", "LumoraWatch", true},
                                           CWatchCase{"OtherLetterCase", "lUMORAwATCH", true},
                                           CWatchCase{"LongerName", "LumoraWatchX", false},
                                           CWatchCase{"ShorterName", "LumoraWatc", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Conditions under which the relauncher must leave the old program alone and start nothing.
enum class EFault {
  None,
  FolderNotWritable,
  CopyCutShort,
  DownloadMissing,
  DownloadNotAProgram,
  DownloadCutShort,
  DownloadForAnotherMachine,
};

struct CRefusalCase {
  const char* Name;
  int ArgumentCount;  // arguments passed (the first ones of DOWNLOAD TARGET PROGRAM PHOTOFOLDER a b)
  EFault Fault;
  bool DownloadKept;  // a refused download is removed; a wrong call or a locked folder touches nothing
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CRefusalCase& row, std::ostream* os) { *os << row.Name; }

class UpdateLumoraRefusal : public UpdateLumoraTest, public ::testing::WithParamInterface<CRefusalCase> {};

TEST_P(UpdateLumoraRefusal, LeavesTheOldProgramAndStartsNothing) {
  const CRefusalCase& c = GetParam();
  const std::string program = Name("Lumora");
  Install(program, m_old);
  std::string download = m_new;
  CRunOptions options;
  switch (c.Fault) {
    case EFault::None:
      break;
    case EFault::FolderNotWritable:
      options.WithoutWriteAccess = true;
      break;
    case EFault::CopyCutShort:
      options.FileSizeLimit = 4096;
      break;
    case EFault::DownloadMissing:
      download.clear();
      break;
    case EFault::DownloadNotAProgram:
      download = "MZ\x90\0 this is not a program for this machine" + std::string(4000, 'x');
      break;
    case EFault::DownloadCutShort:
      download = m_new.substr(0, m_new.size() / 2);
      break;
    case EFault::DownloadForAnotherMachine:
      download[18] = static_cast<char>(download[18] ^ 0x5a);  // e_machine, low byte
      break;
  }
  if (!download.empty()) Install("Lumora.tmp", download, fs::perms(0644));
  if (c.Fault == EFault::FolderNotWritable) fs::permissions(m_dir.Path(), fs::perms(0555));

  const std::vector<std::string> all{"Lumora.tmp", program, program, "/photos/", "a", "b"};
  EXPECT_EQ(RunUpdater({all.begin(), all.begin() + c.ArgumentCount}, options), 0);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a wrongly started program would log by now
  EXPECT_TRUE(ReadStandInLog(m_dir / program).Starts.empty()) << "a program was started";
  EXPECT_EQ(ReadFileBytes(m_dir / program), m_old);
  EXPECT_EQ(FilesStartingWith(program), std::vector<std::string>{program}) << "temporary left";
  if (!download.empty()) {
    EXPECT_EQ(fs::exists(m_dir / "Lumora.tmp"), c.DownloadKept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateLumoraRefusal,
    ::testing::Values(CRefusalCase{"NoArguments", 0, EFault::None, true},
                      CRefusalCase{"TwoArguments", 2, EFault::None, true},
                      CRefusalCase{"FiveArguments", 5, EFault::None, true},
                      CRefusalCase{"SixArguments", 6, EFault::None, true},
                      CRefusalCase{"FolderNotWritable", 3, EFault::FolderNotWritable, true},
                      CRefusalCase{"CopyCutShort", 4, EFault::CopyCutShort, false},
                      CRefusalCase{"DownloadMissing", 3, EFault::DownloadMissing, false},
                      CRefusalCase{"DownloadNotAProgram", 3, EFault::DownloadNotAProgram, false},
                      CRefusalCase{"DownloadCutShort", 3, EFault::DownloadCutShort, false},
                      CRefusalCase{"DownloadForAnotherMachine", 3, EFault::DownloadForAnotherMachine, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
