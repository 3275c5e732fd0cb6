// Start-up clears the pending folder of files that no saved order names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/LumoraApp.h"
#include "model/LMSession.h"
#include "tests/app/AppFolderTest.h"
#include "tests/platform/ScopedEnv.h"

namespace {

// One row per start-up: which of the three job files the saved session names, whether the
// single-instance check reports another instance, and which files must remain.
struct CSweepCase {
  const char* Name;
  std::vector<std::string> Named;  // files the saved session names; none: no session file
  bool AnotherInstance;
  std::set<std::string> Left;
};
// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const CSweepCase& row, std::ostream* os) { *os << row.Name; }

class PendingSweepTest : public AppFolderTest, public ::testing::WithParamInterface<CSweepCase> {
 protected:
  // Lies under the folder that m_state sets XDG_STATE_HOME to, which is where the app is expected
  // to keep its pending files.
  std::filesystem::path Pending() const { return m_dir / "state/Lumora/pending"; }
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Pending()))
      names.insert(entry.path().filename());
    return names;
  }

  // m_dir belongs to the base class, so it is built before this member reads its path. The
  // variable stays set for the whole test, including InitInstance.
  CScopedEnv m_state{"XDG_STATE_HOME", (m_dir / "state").c_str()};
  CScriptedUserInterface m_ui;
};

// All three files are written every time. A session file is saved only when the row names some, in
// the program folder that AppFolderTest set. InitInstance then runs with the single-instance hook
// answering from the row.
TEST_P(PendingSweepTest, FilesNoSavedSessionNamesAreDeletedAtStart) {
  const CSweepCase& c = GetParam();
  std::filesystem::create_directories(Pending());
  for (const char* name : {"jobA.tmp", "jobB.tmp", "jobC.tmp"}) WriteFileBytes(Pending() / name, "print");
  if (!c.Named.empty()) {
    CLMSession saved;
    for (const std::string& name : c.Named) {
      auto item = std::make_unique<CUploadItem>();
      item->UploadFile = (Pending() / name).string();
      saved.Items.push_back(std::move(item));
    }
    ASSERT_TRUE(saved.Save(m_dir.Folder() + CLMSession::kFileName));
  }
  CStartupHooks hooks;
  hooks.CheckSingleInstance = [&] { return !c.AnotherInstance; };
  CLumoraApp app(m_ui, (m_dir / "store.ini").string(), m_dir.Path().string());

  app.InitInstance({}, hooks);

  EXPECT_EQ(Left(), c.Left);
}

// With no session file every pending file is deleted. When another instance runs, the files are
// left alone even though no session names them.
INSTANTIATE_TEST_SUITE_P(
    Startup, PendingSweepTest,
    ::testing::Values(
        CSweepCase{"NamedFilesStayOrphansGo", {"jobA.tmp", "jobC.tmp"}, false, {"jobA.tmp", "jobC.tmp"}},
        CSweepCase{"NoSavedSessionLeavesNothing", {}, false, {}},
        // The running instance may be sending those files right now.
        CSweepCase{"AnotherInstanceRunsAndNothingIsTouched", {}, true, {"jobA.tmp", "jobB.tmp", "jobC.tmp"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
