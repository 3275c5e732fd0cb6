// Whole Lumora processes: two starts at once leave exactly one running, a later start raises it and
// lumora-cli's return-to-start reaches it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/TestSupport.h"

// Declared for SetUp's loop, which copies this test process's environment into each start's
// environment.
extern char** environ;

namespace {
// Each start gets the copied program (so its program folder is the test's) with a stand-alone
// profile.ini, a private runtime folder for the lock and a private profile store.
class LumoraProcessTest : public ::testing::Test {
 protected:
  // Copies the program so that its program folder is the test's, and creates run/ for the runtime
  // folder. The three XDG variables come first, and inherited ones with the same names are
  // dropped, so every start shares the test's lock, profile store and state but none of the
  // user's.
  void SetUp() override {
    std::filesystem::copy_file(LUMORA_EXE, m_dir / "Lumora");
    std::filesystem::create_directory(m_dir / "run");
    // Stand-alone mode with the demo store's server.xml: the catalog loads without any server.
    WriteFileBytes(m_dir / "profile.ini",
                   "[XConnect]\r\nEnable=1\r\nFolder=" LUMORA_SOURCE_DIR "/demo/store/\r\n");
    m_env = {"XDG_RUNTIME_DIR=" + (m_dir / "run").string(), "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
             "XDG_STATE_HOME=" + (m_dir / "state").string()};
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("XDG_CONFIG_HOME=") &&
          !entry.starts_with("XDG_STATE_HOME=")) {
        m_env.push_back(entry);
      }
    }
  }
  // Kills and reaps every start that Poll has not seen end, so a failed assertion leaves no
  // process behind.
  void TearDown() override {
    for (pid_t pid : m_running) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Starts Lumora with its standard output in out-<tag>.txt.
  pid_t Start(const std::string& tag, std::vector<std::string> args) {
    std::string exe = (m_dir / "Lumora").string();
    std::string out = (m_dir / ("out-" + tag + ".txt")).string();
    // The program path goes in front as argv[0], as a shell would pass it.
    args.insert(args.begin(), exe);
    const pid_t pid = SpawnWithOutput(exe, args, m_env, out, false);
    // A failed spawn is not recorded, and the caller's ASSERT_GT catches the -1.
    if (pid < 0) return -1;
    m_running.push_back(pid);
    return pid;
  }
  std::string Output(const std::string& tag) const { return ReadFileBytes(m_dir / ("out-" + tag + ".txt")); }

  // Exit status once the process has ended, -1 while it runs.
  int Poll(pid_t pid) {
    // With WNOHANG, waitpid returns 0 while the child runs, so Poll never blocks. A reaped pid
    // leaves m_running, so TearDown never signals a pid that may have been reused. A normal exit
    // gives its code, and a signal gives 128 plus its number (SIGKILL gives 137).
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return -1;
    std::erase(m_running, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Waits (up to a generous limit, only so that a broken build cannot hang the suite).
  template <typename Predicate>
  static bool WaitUntil(Predicate done) {
    // Checks every 20 ms and returns false after 60 s, so the test fails instead of hanging.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  CTempFolder m_dir;
  std::vector<std::string> m_env;
  std::vector<pid_t> m_running;
};

// Fragments of output lines that mark, in order: start-up reaching the wizard, a start refused
// because another instance runs, and a running instance being asked to come to the front.
const char* const kWizardLine = "start-up complete; the wizard";
const char* const kRefusedLine = "another instance is running";
const char* const kRaisedLine = "asked this instance to come to the front";

// Both starts race for the lock. The loop waits until either one ends, and exactly one may end:
// with status 0, having printed the refusal and never reached the wizard.
TEST_F(LumoraProcessTest, TwoStartedTogetherLeaveExactlyOneRunning) {
  pid_t a = Start("a", {"--hold-seconds", "120"});
  pid_t b = Start("b", {"--hold-seconds", "120"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  int statusA = -1, statusB = -1;
  ASSERT_TRUE(WaitUntil([&] {
    if (statusA < 0) statusA = Poll(a);
    if (statusB < 0) statusB = Poll(b);
    return statusA >= 0 || statusB >= 0;
  }));
  ASSERT_TRUE((statusA >= 0) != (statusB >= 0)) << "both ended";
  bool aEnded = statusA >= 0;
  pid_t survivor = aEnded ? b : a;
  std::string loser = aEnded ? "a" : "b", winner = aEnded ? "b" : "a";
  EXPECT_EQ(aEnded ? statusA : statusB, 0);
  EXPECT_NE(Output(loser).find(kRefusedLine), std::string::npos) << Output(loser);
  EXPECT_EQ(Output(loser).find(kWizardLine), std::string::npos) << Output(loser);

  // The other start must still be running. Once its wizard line appears, SIGTERM must end it with
  // status 0.
  EXPECT_EQ(Poll(survivor), -1) << "the first start must keep running";
  ASSERT_TRUE(WaitUntil([&] { return Output(winner).find(kWizardLine) != std::string::npos; }))
      << Output(winner);
  ::kill(survivor, SIGTERM);
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return (status = Poll(survivor)) >= 0; }));
  EXPECT_EQ(status, 0);
}

// --hold-seconds keeps the first start running. The second, given /nu, must exit 0 after printing
// the refusal, and the first must log that it was asked to come to the front.
TEST_F(LumoraProcessTest, LaterStartRaisesTheRunningOneAndEnds) {
  pid_t first = Start("first", {"--hold-seconds", "120"});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitUntil([&] { return Output("first").find(kWizardLine) != std::string::npos; }))
      << Output("first");

  pid_t second = Start("second", {"/nu"});
  ASSERT_GT(second, 0);
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return (status = Poll(second)) >= 0; }));
  EXPECT_EQ(status, 0);
  EXPECT_NE(Output("second").find(kRefusedLine), std::string::npos) << Output("second");
  EXPECT_NE(Output("first").find(kRaisedLine), std::string::npos) << Output("first");

  // After the first ends, a new start runs again (the lock went with the process).
  ::kill(first, SIGTERM);
  // The first is reaped before the third starts, which shows the lock is released when the process
  // ends. The third holds for only 1 second and must end by itself with status 0 after reaching
  // the wizard.
  ASSERT_TRUE(WaitUntil([&] { return Poll(first) >= 0; }));
  pid_t third = Start("third", {"--hold-seconds", "1"});
  ASSERT_TRUE(WaitUntil([&] { return (status = Poll(third)) >= 0; }));
  EXPECT_EQ(status, 0);
  EXPECT_NE(Output("third").find(kWizardLine), std::string::npos) << Output("third");
}
// runCli returns the tool's exit code, or -1 when it could not be spawned or did not exit
// normally. With nothing running the tool returns 1. With one instance running it returns 0, and
// the instance logs the Welcome request but not the raise line, so the request does not arrive as
// a second start.
TEST_F(LumoraProcessTest, ReturnToStartReachesTheRunningOneOnly) {
  const std::vector<std::string> cli = {"lumora-cli", "return-to-start"};
  const std::string cliOut = (m_dir / "cli.txt").string();
  auto runCli = [&] {
    const pid_t pid = SpawnWithOutput(LUMORA_CLI_EXE, cli, m_env, cliOut, false);
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  EXPECT_EQ(runCli(), 1) << "no Lumora runs yet";

  pid_t first = Start("first", {"--hold-seconds", "120"});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitUntil([&] { return Output("first").find(kWizardLine) != std::string::npos; }))
      << Output("first");
  EXPECT_EQ(runCli(), 0) << ReadFileBytes(cliOut);
  EXPECT_NE(Output("first").find("asked to return to the Welcome page"), std::string::npos)
      << Output("first");
  EXPECT_EQ(Output("first").find(kRaisedLine), std::string::npos) << "a return request is not a second start";
  ::kill(first, SIGTERM);
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return (status = Poll(first)) >= 0; }));
  EXPECT_EQ(status, 0);
}
}  // namespace
