// The start-up sequence: order of the steps, its exits, and what it reads on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "app/LumoraApp.h"
#include "app/ProgramStartup.h"
#include "appcore/DayLog.h"
#include "model/LMSession.h"
#include "platform/ProfileStore.h"
#include "tests/app/AppFolderTest.h"

namespace {
// One row of the start-up table. It holds the profile.ini text and command-line words to start
// with, and the answers the hooks give. It also holds the space-separated step trace, the end
// InitInstance must return, and the page count expected. Products is what the ProductCount hook
// reports.
struct CStartupCase {
  const char* Name;
  const char* Ini;
  std::vector<std::string> Args;
  bool AnotherInstance;
  bool SocketsFail;
  bool Relaunch;
  bool CatalogFails;
  int Products;
  const char* Steps;
  EStartupEnd End;
  int Pages;
};

// Hooks that record each step they are called for.
class CRecordingHooks {
 public:
  // Each hook first appends its name to the trace, then returns whatever the case asks for. The
  // lambdas hold c by reference, so the case must outlive these hooks. In the test it does, since
  // it is the row GetParam returns.
  explicit CRecordingHooks(const CStartupCase& c) {
    m_hooks.CreateSheet = [this] { Step("sheet"); };
    // The comma expression records the step and then yields the negated flag. True means no other
    // instance holds the lock, so start-up goes on.
    m_hooks.CheckSingleInstance = [this, &c] { return Step("instance"), !c.AnotherInstance; };
    m_hooks.InitSockets = [this, &c] { return Step("sockets"), !c.SocketsFail; };
    m_hooks.ResetOrderValues = [this] { Step("reset"); };
    // The user name is part of the trace. The rows then show whether the default "na" or the
    // profile.ini User reached the member lookup.
    m_hooks.LookupMember = [this](const std::string& user) { Step("member:" + user); };
    m_hooks.CheckForUpdate = [this, &c] { return Step("update"), c.Relaunch; };
    m_hooks.LoadCatalog = [this, &c] { return Step("catalog"), !c.CatalogFails; };
    // The folder is recorded as the settings hold it. "/srv/x" shows up as "/srv/x/", and "C:"
    // shows up unchanged.
    m_hooks.LoadOfflineCatalog = [this](const CXConnectSettings& x) { Step("offline:" + x.Folder); };
    m_hooks.ProductCount = [this, &c] { return Step("count"), c.Products; };
    // The parentheses make an empty photo folder show as "wizard()". A folder given on the command
    // line shows with its separator added.
    m_hooks.RunWizard = [this](const std::string& folder) { Step("wizard(" + folder + ")"); };
    m_hooks.SaveCatalogCache = [this] { Step("save"); };
    m_hooks.ClearLists = [this] { Step("clear"); };
  }
  const CStartupHooks& Hooks() const { return m_hooks; }
  const std::string& Steps() const { return m_steps; }

 private:
  // Names are joined with single spaces and no leading space, so the trace can be compared
  // directly with strings such as kAll.
  void Step(const std::string& name) { m_steps += (m_steps.empty() ? "" : " ") + name; }
  CStartupHooks m_hooks;
  std::string m_steps;
};

class StartupTest : public AppFolderTest, public ::testing::WithParamInterface<CStartupCase> {
 protected:
  std::string StorePath() const { return (m_dir / "store.ini").string(); }
  // Logging is switched off before the folder fixture's own teardown. The logging state outlives
  // the app object, and a DoLog run would otherwise leave it on for the next test.
  void TearDown() override {
    SetLogging(false, "");
    AppFolderTest::TearDown();
  }
  CScriptedUserInterface m_ui;
};

// Three results are checked for each row: the returned end, the exact step trace, and the messages
// the scripted interface collected.
TEST_P(StartupTest, StepsInOrderWithTheirExits) {
  const CStartupCase& c = GetParam();
  WriteProfileIni(c.Ini);
  CRecordingHooks hooks(c);
  CLumoraApp app(m_ui, StorePath(), m_dir.Path().string());
  EXPECT_EQ(app.InitInstance(c.Args, hooks.Hooks()), c.End);
  EXPECT_EQ(hooks.Steps(), c.Steps);
  // A socket failure is the only end that must show a box, with exactly this one text. Every other
  // row must show none.
  if (c.End == EStartupEnd::SocketsFailed) {
    ASSERT_EQ(m_ui.Texts(), std::vector<std::string>{"Windows sockets initialization failed."});
    EXPECT_EQ(m_ui.Messages[0].Caption, "Brindle Camera Lumora");
  } else {
    EXPECT_TRUE(m_ui.Messages.empty());
  }
  // A Pages of 0 means the row does not check ProductPages. Those are the rows that end before the
  // catalog step.
  if (c.Pages > 0) {
    EXPECT_EQ(app.ProductPages, c.Pages);
  }
}

// The trace of a run with no profile.ini and no command-line words. The member lookup gets the
// default "na", and the wizard gets an empty folder.
const char* const kAll = "instance sockets sheet reset member:na update catalog count wizard() save clear";

// Reading the rows together: another instance stops right after "instance", and a relaunch ends
// right after "update". "/nu" or CheckForUpdates=0 drops "update" even though the hook would ask
// to relaunch. A failed catalog still counts products and clears lists, but shows no wizard and
// saves no cache. An enabled XConnect replaces "catalog" with "offline" and drops the member
// lookup. Without a folder it also drops "offline" and ends CatalogNotLoaded. Eleven products give
// two pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupTest,
    ::testing::Values(
        CStartupCase{"NormalRun", "", {}, false, false, false, false, 0, kAll, EStartupEnd::WizardClosed, 1},
        CStartupCase{"AnotherInstanceStopsBeforeTheSheet",
                     "",
                     {},
                     true,
                     false,
                     false,
                     false,
                     0,
                     "instance",
                     EStartupEnd::AnotherInstance,
                     0},
        CStartupCase{"SocketFailureIsReported",
                     "",
                     {},
                     false,
                     true,
                     false,
                     false,
                     0,
                     "instance sockets",
                     EStartupEnd::SocketsFailed,
                     0},
        CStartupCase{"StartedRelauncherEndsAtOnce",
                     "",
                     {},
                     false,
                     false,
                     true,
                     false,
                     0,
                     "instance sockets sheet reset member:na update",
                     EStartupEnd::RelauncherStarted,
                     0},
        CStartupCase{"NuSkipsTheUpdateCheck",
                     "",
                     {"/nu"},
                     false,
                     false,
                     true,
                     false,
                     0,
                     "instance sockets sheet reset member:na catalog count wizard() save clear",
                     EStartupEnd::WizardClosed,
                     1},
        CStartupCase{"UpdateCheckSwitchedOffInProfileIni",
                     "[Profile]\nCheckForUpdates=0\nUser=bob\n",
                     {},
                     false,
                     false,
                     true,
                     false,
                     0,
                     "instance sockets sheet reset member:bob catalog count wizard() save clear",
                     EStartupEnd::WizardClosed,
                     1},
        CStartupCase{"FailedCatalogShowsNoWizardAndSavesNoCache",
                     "",
                     {},
                     false,
                     false,
                     false,
                     true,
                     0,
                     "instance sockets sheet reset member:na update catalog count clear",
                     EStartupEnd::CatalogNotLoaded,
                     1},
        CStartupCase{"OfflineReadsServerXmlFolderAndSkipsMember",
                     "[XConnect]\nEnable=1\nFolder=/srv/x\n",
                     {},
                     false,
                     false,
                     false,
                     false,
                     3,
                     "instance sockets sheet reset update offline:/srv/x/ count wizard() save clear",
                     EStartupEnd::WizardClosed,
                     1},
        CStartupCase{"OfflineDriveFolderUsedAsWritten",
                     "[XConnect]\nEnable=1\nFolder=C:\n",
                     {},
                     false,
                     false,
                     false,
                     false,
                     0,
                     "instance sockets sheet reset update offline:C: count wizard() save clear",
                     EStartupEnd::WizardClosed,
                     1},
        CStartupCase{"OfflineWithoutFolderEndsWithoutWizard",
                     "[XConnect]\nEnable=1\n",
                     {},
                     false,
                     false,
                     false,
                     false,
                     0,
                     "instance sockets sheet reset update count clear",
                     EStartupEnd::CatalogNotLoaded,
                     1},
        CStartupCase{
            "PhotoFolderReachesTheWizard",
            "",
            {"/home/ann/Pics"},
            false,
            false,
            false,
            false,
            11,
            "instance sockets sheet reset member:na update catalog count wizard(/home/ann/Pics/) save clear",
            EStartupEnd::WizardClosed,
            2}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CPagesCase {
  int Products;
  int Pages;
};

// Pages are the product count divided by ten, rounded up, with at least one page and at most 50.
// For example, 21 gives 3, 0 gives 1, and both 501 and 517 stay at 50.
TEST(ProductPageCount, TenProductsAPageAndOnePageWhenEmpty) {
  const CPagesCase cases[] = {{0, 1},  {1, 1},    {10, 1},   {11, 2},  {20, 2},
                              {21, 3}, {500, 50}, {501, 50}, {517, 50}};
  for (const CPagesCase& c : cases)
    EXPECT_EQ(ProductPageCount(c.Products), c.Pages) << c.Products << " products";
}

class StartupConfigurationTest : public AppFolderTest {
 protected:
  void TearDown() override {
    SetLogging(false, "");
    AppFolderTest::TearDown();
  }
  CScriptedUserInterface m_ui;
};

// DoLog=1 makes start-up switch logging on and purge old day logs, so the log named for 1 Jan 1999
// is removed. The Sepia and XConnect values come from profile.ini. WarnOnNoProductSelect comes
// from store.ini instead.
TEST_F(StartupConfigurationTest, ReadsSettingsAndPurgesLogsWhenLogging) {
  WriteProfileIni("[Debug]\nDoLog=1\n[Sepia]\nHue=30\nSaturation=90\n[XConnect]\nOrderNum=4\n");
  WriteFileBytes(m_dir / "lmlog_010199.log", "old");
  {
    // This store object lives only inside the block, so it is gone before the app opens the same
    // file.
    CProfileStore store((m_dir / "store.ini").string());
    store.WriteInt("Kiosk", "WarnOnNoProductSelect", 0);
  }
  CLumoraApp app(m_ui, (m_dir / "store.ini").string(), m_dir.Path().string());
  // Empty hooks still carry start-up through to the wizard's end.
  EXPECT_EQ(app.InitInstance({}, {}), EStartupEnd::WizardClosed);
  EXPECT_TRUE(app.DoLog);
  EXPECT_TRUE(IsLogging());
  EXPECT_EQ(app.SepiaHue, 30);
  EXPECT_EQ(app.SepiaSaturation, 90);
  EXPECT_EQ(app.WarnOnNoProductSelect, 0);
  EXPECT_EQ(app.Xconnect.CurrentOrderNum, 4);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "lmlog_010199.log"));
  EXPECT_EQ(app.ProfileStore().Path(), (m_dir / "store.ini").string());
}

// Without DoLog, nothing is purged, and the sepia and warning options keep their defaults of 20,
// 75 and 1.
TEST_F(StartupConfigurationTest, LoggingOffLeavesOldLogs) {
  WriteFileBytes(m_dir / "lmlog_010199.log", "old");
  CLumoraApp app(m_ui, (m_dir / "store.ini").string(), m_dir.Path().string());
  EXPECT_EQ(app.InitInstance({}, {}), EStartupEnd::WizardClosed);
  EXPECT_FALSE(IsLogging());
  EXPECT_EQ(app.SepiaHue, 20);
  EXPECT_EQ(app.SepiaSaturation, 75);
  EXPECT_EQ(app.WarnOnNoProductSelect, 1);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "lmlog_010199.log"));
}

// The second app starts inside the first one's wizard hook, while the first still holds the
// single-instance lock. The second must stop as AnotherInstance without reaching its own wizard,
// and the first's raise handler must run exactly once.
TEST_F(StartupConfigurationTest, SecondStartWhileTheWizardRunsRaisesTheFirst) {
  std::atomic<int> raises{0};
  CLumoraApp first(m_ui, (m_dir / "store.ini").string(), m_dir.Path().string());
  first.SetRaiseHandler([&] { ++raises; });
  EStartupEnd second = EStartupEnd::WizardClosed;
  bool secondWizard = false;
  CStartupHooks hooks;
  // Building the second app here, rather than after InitInstance returns, is what makes both
  // instances run at once.
  hooks.RunWizard = [&](const std::string&) {
    CLumoraApp other(m_ui, (m_dir / "store.ini").string(), m_dir.Path().string());
    CStartupHooks otherHooks;
    otherHooks.RunWizard = [&](const std::string&) { secondWizard = true; };
    second = other.InitInstance({}, otherHooks);
  };
  EXPECT_EQ(first.InitInstance({}, hooks), EStartupEnd::WizardClosed);
  EXPECT_EQ(second, EStartupEnd::AnotherInstance);
  EXPECT_FALSE(secondWizard);
  EXPECT_EQ(raises.load(), 1);
}

// A saved order at start, with and without a Lumora already running, the customer answering No.
// The running Lumora may be placing that very order, so a second start must neither ask nor delete.
struct CSavedOrderStartCase {
  const char* Name;
  bool AnotherRunning;
  std::vector<std::string> Questions;
  bool FileKept;
  EStartupEnd End;
  // The default of false keeps the two rows that do not set it on the uploading path.
  bool StandAlone = false;  // orders are written to an order folder instead of uploaded
};
// Lets gtest print a row by its name.
void PrintTo(const CSavedOrderStartCase& row, std::ostream* os) { *os << row.Name; }

class SavedOrderStartTest : public AppFolderTest, public ::testing::WithParamInterface<CSavedOrderStartCase> {
 protected:
  void TearDown() override {
    SetLogging(false, "");
    AppFolderTest::TearDown();
  }
  std::string StorePath() const { return (m_dir / "store.ini").string(); }
  CScriptedUserInterface m_ui;
};

TEST_P(SavedOrderStartTest, OnlyTheOneRunningInstanceOffersTheSavedOrder) {
  const CSavedOrderStartCase& c = GetParam();
  // CheckForUpdates=0 keeps the update step out. The stand-alone row also enables XConnect, with
  // the temp folder plus '/' as the order folder.
  WriteProfileIni("[Profile]\nCheckForUpdates=0\n" +
                  (c.StandAlone ? "[XConnect]\nEnable=1\nFolder=" + m_dir.Path().string() + "/\n" : ""));
  const std::string sessionPath = GetAppFolder() + CLMSession::kFileName;
  CLMSession saved;
  // One upload item gives the saved session an order to offer.
  saved.Items.push_back(std::make_unique<CUploadItem>());
  ASSERT_TRUE(saved.Save(sessionPath));
  // The bytes are kept so a second start can be shown to leave the file exactly as saved.
  const std::string savedBytes = ReadFileBytes(sessionPath);

  std::unique_ptr<CLumoraApp> first;
  // The first app only takes the lock through CheckSingleInstance and never starts. The unique_ptr
  // keeps it, and so the lock, alive for the whole test.
  if (c.AnotherRunning) {
    first = std::make_unique<CLumoraApp>(m_ui, StorePath(), m_dir.Path().string());
    ASSERT_TRUE(first->CheckSingleInstance());
  }
  CLumoraApp app(m_ui, StorePath(), m_dir.Path().string());
  // CProgramStartup supplies the real hooks. The callback passed to Hooks does nothing here.
  CProgramStartup startup(app);
  CStartupHooks hooks = startup.Hooks([](const std::string&) {});
  // No network in this test: the steps after the offer are the step table's business.
  hooks.LookupMember = nullptr;
  hooks.CheckForUpdate = nullptr;
  // A failing catalog makes the lone uploading start end CatalogNotLoaded. The stand-alone start
  // still ends WizardClosed, as its row expects.
  hooks.LoadCatalog = [] { return false; };
  // The one scripted answer is No to the resubmit question.
  m_ui.Answers = {IDNO};

  EXPECT_EQ(app.InitInstance({}, hooks), c.End);
  EXPECT_EQ(m_ui.Texts(), c.Questions);
  // With No as the answer, no resubmission is ever started.
  EXPECT_FALSE(startup.Resubmission());
  // In a lone start, answering No deletes the saved session. A second start asks nothing and keeps
  // the file byte for byte.
  EXPECT_EQ(std::filesystem::exists(sessionPath), c.FileKept);
  if (c.FileKept) {
    EXPECT_EQ(ReadFileBytes(sessionPath), savedBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SavedOrderStartTest,
    ::testing::Values(
        CSavedOrderStartCase{
            "SecondStartAsksNothingAndLeavesTheFile", true, {}, true, EStartupEnd::AnotherInstance},
        CSavedOrderStartCase{"LoneStartOffersItAndNoDeletesIt",
                             false,
                             {"Your last print order was not submitted succesfully.  Resubmit now?"},
                             false,
                             EStartupEnd::CatalogNotLoaded},
        CSavedOrderStartCase{"StandAloneStartOffersItToo",
                             false,
                             {"Your last print order was not submitted succesfully.  Resubmit now?"},
                             false,
                             EStartupEnd::WizardClosed,
                             true}),
    [](const auto& info) { return std::string(info.param.Name); });
}  // namespace
