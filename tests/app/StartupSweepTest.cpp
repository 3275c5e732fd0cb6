// Start-up removes the temporary files of writes a kill cut short and the update download once
// its round is over; files of other names, fresh temporaries and a download a relauncher still
// waits to read are kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "app/LumoraApp.h"
#include "app/StartupSweep.h"
#include "app/UpdateCheck.h"
#include "model/LMSession.h"
#include "platform/Process.h"
#include "tests/app/AppFolderTest.h"
#include "tests/platform/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreName = "store.ini";

// One file planted in the program folder before start-up.
struct CLeftoverCase {
  const char* Name;
  const char* File;
  bool Old;              // last changed an hour before the start (else: a moment before it)
  bool AnotherInstance;  // another Lumora holds the single-instance lock
  bool Removed;
};
void PrintTo(const CLeftoverCase& row, std::ostream* os) { *os << row.Name; }

class StartupLeftovers : public AppFolderTest, public ::testing::WithParamInterface<CLeftoverCase> {
 protected:
  CScopedEnv m_state{"XDG_STATE_HOME", (m_dir / "state").c_str()};
  CScriptedUserInterface m_ui;
};

TEST_P(StartupLeftovers, AreRemovedByTheOneRunningInstanceOnly) {
  const CLeftoverCase& c = GetParam();
  if (c.File == std::string(kUpdateDownloadName) && IsProcessRunning(kRelauncherName)) {
    GTEST_SKIP() << "a relauncher of another test is running and may be reading a download";
  }
  WriteFileBytes(m_dir / CLMSession::kFileName, "session");
  WriteFileBytes(m_dir / c.File, "left");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(m_dir / c.File, c.Old ? now - std::chrono::hours(1) : now - std::chrono::seconds(1));
  CStartupHooks hooks;
  hooks.CheckSingleInstance = [&] { return !c.AnotherInstance; };
  CLumoraApp app(m_ui, (m_dir / kStoreName).string(), m_dir.Path().string());

  app.InitInstance({}, hooks);

  EXPECT_EQ(fs::exists(m_dir / c.File), !c.Removed);
  EXPECT_EQ(ReadFileBytes(m_dir / CLMSession::kFileName), "session")
      << "the saved session itself was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupLeftovers,
    ::testing::Values(
        CLeftoverCase{"SessionTemporaryOfAKill", "qbw_session.sss.Ab12Cd", true, false, true},
        CLeftoverCase{"ProfileIniTemporary", "profile.ini.zZ9yY8", true, false, true},
        CLeftoverCase{"StoreTemporary", "store.ini.Qq1Ww2", true, false, true},
        // The support tool saves the same session without the lock; its write may be under way.
        CLeftoverCase{"SessionTemporaryJustWritten", "qbw_session.sss.Ab12Cd", false, false, false},
        CLeftoverCase{"ForeignFileOfASimilarName", "qbw_session.sss.orig", true, false, false},
        CLeftoverCase{"ForeignFileWithALongerSuffix", "qbw_session.sss.Ab12Cd3", true, false, false},
        CLeftoverCase{"UpdateDownloadAfterItsRound", kUpdateDownloadName, false, false, true},
        CLeftoverCase{"AnotherInstanceKeepsTemporaries", "qbw_session.sss.Ab12Cd", true, true, false},
        CLeftoverCase{"AnotherInstanceKeepsTheDownload", kUpdateDownloadName, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A relauncher waits for Lumora to end before it reads the download: a Lumora started in that
// time must leave the download alone. The stand-in relauncher is a copy of sleep under a name of
// this test's own, so relaunchers of other tests running side by side do not count.
TEST(StartupLeftovers, DownloadIsKeptWhileTheRelauncherRuns) {
  CTempFolder dir;
  const std::string relauncher = "UpdateLumora" + std::to_string(::getpid());
  fs::copy_file("/bin/sleep", dir / relauncher);
  WriteFileBytes(dir / kUpdateDownloadName, "new build");
  const CStartupLeftovers leftovers{{}, (dir / kUpdateDownloadName).string(), relauncher};
  const auto now = fs::file_time_type::clock::now();

  const pid_t waiting = StartProcess((dir / relauncher).string(), {"30"});
  ASSERT_GT(waiting, 0);
  for (int i = 0; i < 200 && !IsProcessRunning(relauncher); ++i) ::usleep(10000);
  EXPECT_EQ(SweepStartupLeftovers(leftovers, now), 0);
  EXPECT_TRUE(fs::exists(dir / kUpdateDownloadName)) << "removed while the relauncher waits to read it";

  ::kill(waiting, SIGKILL);
  ::waitpid(waiting, nullptr, 0);
  EXPECT_EQ(SweepStartupLeftovers(leftovers, now), 1);
  EXPECT_FALSE(fs::exists(dir / kUpdateDownloadName)) << "kept after the relauncher ended";
}

}  // namespace
