// The start-up update check against the reference server: which published build counts as newer,
// the question, the download over the verified session, the relauncher's command line, and every
// way the check gives up so that start-up goes on.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/UpdateCheck.h"
#include "appcore/DayLog.h"
#include "net/ProxyClient.h"
#include "platform/ProfileStore.h"
#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"
#include "tests/app/AppFolderTest.h"

namespace fs = std::filesystem;

namespace {

struct CPublished {
  const char* Name;
  int Version;
};

// A reference server seeded with the demo store (whose "Public" account lists this build at 1276)
// and a program folder whose profile.ini reaches it. The plain port named there is closed, so the
// check works only over the secure session.
class UpdateCheckTest : public AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    m_server = std::make_unique<CReferenceServer>(m_data.Path());
    // An ASSERT that fails inside SetUp ends this test before its body runs, so no case runs
    // against an unseeded or stopped server.
    ASSERT_TRUE(m_server->Seed(LUMORA_SOURCE_DIR "/demo/store")) << m_server->LastError();
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    // The profile needs the running server's TLS port and CA file, so it can only be written after
    // Start; with this CA file the secure session trusts the reference server.
    WriteProfile(m_server->CaFile());
    m_program = ReadFileBytes(STANDIN_EXE);
    // Any wait the client asks for returns at once, so the tests do not sleep.
    m_client.SetSleeper([](int) {});
  }
  void TearDown() override {
    m_server->Stop();
    AppFolderTest::TearDown();
  }

  // A negative tlsPort means the server's current TLS port; the NoServer case passes the port the
  // stopped server used, so the profile points at a closed port.
  void WriteProfile(const std::string& caFile, int tlsPort = -1) {
    WriteProfileIni("[Profile]\r\nServer=127.0.0.1\r\nStdPort=1\r\nSSLPort=" +
                    std::to_string(tlsPort < 0 ? m_server->TlsPort() : tlsPort) + "\r\nCaFile=" + caFile +
                    "\r\n");
  }
  void Publish(const std::string& name, int version, const std::string& bytes) {
    m_server->Store().PublishBinFile("Public", name, version, "a build", bytes);
  }

  // StartProgram only records the command and returns m_startSucceeds, so no relauncher is ever
  // run here; the photo folder holds a blank to show it stays one argument.
  CUpdateCheckContext Context() {
    CUpdateCheckContext context;
    context.AppFolder = m_dir.Folder();
    context.PhotoFolder = "/home/ann/My Photos/";
    context.OpenSession = OpenUpdateSession;
    context.StartProgram = [this](const std::string& exe, const std::vector<std::string>& args) {
      m_started.push_back({exe, args});
      return m_startSucceeds;
    };
    return context;
  }
  bool Check() { return CheckForUpdate(m_ui, m_client, Context()); }

  std::string Download() const { return ReadFileBytes(m_dir / kUpdateDownloadName); }
  bool Downloaded() const { return fs::exists(m_dir / kUpdateDownloadName); }
  // Counts REQUEST events equal to what; each comparison adds 0 or 1, so two identical listings
  // give 2.
  size_t Requests(const std::string& what) const {
    size_t n = 0;
    for (const auto& e : m_server->State().EventsOf("REQUEST")) n += e == what;
    return n;
  }

  CTempFolder m_data;
  std::unique_ptr<CReferenceServer> m_server;
  CProxyClient m_client;
  CScriptedUserInterface m_ui;
  std::string m_program;
  std::vector<CRelauncherCommand> m_started;
  bool m_startSucceeds = true;
};

// What the server publishes, what the customer answers, and what must follow.
struct COfferCase {
  const char* Name;
  std::vector<CPublished> Published;  // added to the demo store's entry (this build at 1276)
  int Answer;                         // to the question, when it is asked
  // Whether the customer is asked the question; Answer matters only then.
  bool Asked;
  // Whether the relauncher is expected to be started, which also means start-up stops before the
  // catalog.
  bool Relaunched;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const COfferCase& row, std::ostream* os) { *os << row.Name; }

class UpdateOffer : public UpdateCheckTest, public ::testing::WithParamInterface<COfferCase> {};

// Runs through start-up so that "start-up goes on" is seen, not assumed: the catalog step is
// reached exactly when the relauncher was not started.
TEST_P(UpdateOffer, AsksOnlyForANewerBuildOfTheExactNameAndRelaunchesOnYes) {
  const COfferCase& c = GetParam();
  // Each build's bytes are the program followed by its own name, so the download shows which entry
  // was fetched: the newer build gives m_program + "Lumora_Brindle.exe".
  for (const auto& p : c.Published) Publish(p.Name, p.Version, m_program + p.Name);
  m_ui.Answers.push_back(c.Answer);

  CLumoraApp app(m_ui, (m_dir / "store.ini").string(), m_dir.Folder());
  CStartupHooks hooks;
  hooks.CheckSingleInstance = [] { return true; };
  hooks.CheckForUpdate = [&] { return CheckForUpdate(m_ui, m_client, Context()); };
  bool catalogReached = false;
  // The comma operator sets the flag and then returns false, so start-up ends with
  // CatalogNotLoaded whenever it gets this far.
  hooks.LoadCatalog = [&] { return catalogReached = true, false; };
  const EStartupEnd end = app.InitInstance({"/home/ann/My Photos"}, hooks);

  EXPECT_EQ(end, c.Relaunched ? EStartupEnd::RelauncherStarted : EStartupEnd::CatalogNotLoaded);
  EXPECT_EQ(catalogReached, !c.Relaunched);
  // Exactly one listing in every row, including rows where nothing is offered.
  EXPECT_EQ(Requests("LISTBINFILES Public"), 1u);
  if (c.Asked) {
    ASSERT_EQ(m_ui.Messages.size(), 1u);
    EXPECT_EQ(m_ui.Messages[0].Text, "A newer version of Lumora is available, download now?");
    EXPECT_EQ(m_ui.Messages[0].Caption, "Lumora");
    EXPECT_EQ(m_ui.Messages[0].Buttons, EMsgButtons::YesNo);
    EXPECT_EQ(m_ui.Messages[0].Icon, EMsgIcon::None);
  } else {
    // The streamed text is only evaluated when the expectation fails, that is, when Messages is
    // not empty, so indexing it is in range.
    EXPECT_TRUE(m_ui.Messages.empty()) << m_ui.Messages[0].Text;
  }
  if (c.Relaunched) {
    EXPECT_EQ(m_ui.ProgressTexts,
              (std::vector<std::string>{"Checking for a newer version of Lumora",
                                        "Downloading newer version of Lumora, please wait..."}));
    EXPECT_EQ(Download(), m_program + "Lumora_Brindle.exe");
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0].Exe, m_dir.Folder() + "UpdateLumora");
    EXPECT_EQ(m_started[0].Args,
              (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora", "/home/ann/My Photos/"}));
  } else {
    EXPECT_EQ(m_ui.ProgressTexts, std::vector<std::string>{"Checking for a newer version of Lumora"});
    EXPECT_FALSE(Downloaded());
    EXPECT_TRUE(m_started.empty());
  }
  // The session is closed on every path, whether the check updated or gave up.
  EXPECT_FALSE(m_client.IsOpen());
}

// The current build is 1276, so only 1277 is newer. Names must match with letter case, so 9999
// under another case or with a suffix is never offered. A No answer still asks, but neither
// downloads nor relaunches.
INSTANTIATE_TEST_SUITE_P(
    Published, UpdateOffer,
    ::testing::Values(
        COfferCase{"SameVersionIsNotNewer", {{"Lumora_Brindle.exe", 1276}}, IDYES, false, false},
        COfferCase{"NextVersionIsNewer", {{"Lumora_Brindle.exe", 1277}}, IDYES, true, true},
        COfferCase{"OlderVersionIsNotNewer", {{"Lumora_Brindle.exe", 1200}}, IDYES, false, false},
        COfferCase{"OtherLetterCaseIgnored",
                   {{"lumora_brindle.exe", 9999}, {"LUMORA_BRINDLE.EXE", 9999}},
                   IDYES,
                   false,
                   false},
        COfferCase{"OtherNameIgnored", {{"Lumora_Brindle.exe.bak", 9999}}, IDYES, false, false},
        COfferCase{"AnsweredNo", {{"Lumora_Brindle.exe", 1277}}, IDNO, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateCheckTest, StartedWithNuAsksTheServerNothing) {
  Publish("Lumora_Brindle.exe", 1277, m_program);
  CUpdateCheckContext context = Context();
  // With the check not allowed, no request is sent and nothing is shown, even though a newer build
  // is published.
  context.UpdateCheckAllowed = 0;
  EXPECT_FALSE(CheckForUpdate(m_ui, m_client, context));
  EXPECT_EQ(Requests("LISTBINFILES Public"), 0u);
  EXPECT_TRUE(m_ui.ProgressTexts.empty());
  EXPECT_TRUE(m_ui.Messages.empty());
}

// Ways the check gives up silently after the question was answered Yes or before it is asked.
struct CFailureCase {
  const char* Name;
  enum {
    NoServer,
    UntrustedServer,
    DownloadRefused,
    DownloadNotAProgram,
    DownloadCutShort,
    RelauncherFails
  } Fault;
  // Whether the question comes before the fault. It is false when the listing itself cannot be
  // fetched.
  bool Asked;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CFailureCase& row, std::ostream* os) { *os << row.Name; }

class UpdateFailure : public UpdateCheckTest, public ::testing::WithParamInterface<CFailureCase> {};

TEST_P(UpdateFailure, ShowsNothingButTheQuestionAndGoesOn) {
  const CFailureCase& c = GetParam();
  Publish("Lumora_Brindle.exe", 1277, m_program);
  switch (c.Fault) {
    case CFailureCase::NoServer: {
      // The port is read before Stop so that the profile can point at the now-closed port.
      const int port = m_server->TlsPort();
      m_server->Stop();
      WriteProfile(m_server->CaFile(), port);
      break;
    }
    case CFailureCase::UntrustedServer:
      WriteProfile("");  // the system's CAs do not know the reference server's
      break;
    case CFailureCase::DownloadRefused:
      // Only the next GETBINFILE request fails, so the listing still succeeds and the question is
      // asked.
      m_server->State().FailNext("GETBINFILE", 100, 500);
      break;
    case CFailureCase::DownloadNotAProgram:
      // Publishes a shell script under the same name and version, so the download is not a program
      // for this machine.
      Publish("Lumora_Brindle.exe", 1277, "#!/bin/sh\nrm -rf \"$HOME\"\n");
      break;
    case CFailureCase::DownloadCutShort:
      // Only the first half of a real program, which is a truncated executable.
      Publish("Lumora_Brindle.exe", 1277, m_program.substr(0, m_program.size() / 2));
      break;
    case CFailureCase::RelauncherFails:
      // StartProgram reports failure after it has been called, so exactly one start is recorded.
      m_startSucceeds = false;
      break;
  }

  // Every fault ends the check with false, which lets start-up go on.
  EXPECT_FALSE(Check());
  EXPECT_EQ(m_ui.Messages.size(), c.Asked ? 1u : 0u);
  EXPECT_EQ(m_started.size(), c.Fault == CFailureCase::RelauncherFails ? 1u : 0u);
  if (c.Fault != CFailureCase::RelauncherFails) {
    // A download file may remain only if it is not an executable for this machine. When the
    // relauncher fails, the download was already accepted, so this check is skipped.
    EXPECT_FALSE(Downloaded() && IsExecutableForThisMachine((m_dir / kUpdateDownloadName).string()))
        << "a refused download was left ready to install";
  }
  EXPECT_FALSE(m_client.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateFailure,
    ::testing::Values(CFailureCase{"NoServer", CFailureCase::NoServer, false},
                      CFailureCase{"UntrustedServer", CFailureCase::UntrustedServer, false},
                      CFailureCase{"DownloadRefused", CFailureCase::DownloadRefused, true},
                      CFailureCase{"DownloadNotAProgram", CFailureCase::DownloadNotAProgram, true},
                      CFailureCase{"DownloadCutShort", CFailureCase::DownloadCutShort, true},
                      CFailureCase{"RelauncherFails", CFailureCase::RelauncherFails, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdateCheckTest, SystemPackageTellsAboutTheNewerBuildWithoutAskingOrDownloading) {
  Publish("Lumora_Brindle.exe", 1277, m_program);
  // An empty marker file in the program folder is enough to switch the check to a plain notice
  // with one OK button.
  WriteFileBytes(m_dir / kSystemPackageMarker, "");
  EXPECT_FALSE(Check());
  ASSERT_EQ(m_ui.Messages.size(), 1u);
  EXPECT_EQ(m_ui.Messages[0].Text, kUpdateByPackageManagerText);
  EXPECT_EQ(m_ui.Messages[0].Buttons, EMsgButtons::Ok);
  EXPECT_FALSE(Downloaded());
  EXPECT_TRUE(m_started.empty());
}

// The arguments are the download name, the program name twice and the photo folder only when it is
// not empty; the executable is the program folder followed by "UpdateLumora".
TEST_F(UpdateCheckTest, RelauncherCommandCarriesAFolderWithBlanksAsOneArgumentAndNoneWhenEmpty) {
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "/media/SD card/DCIM/").Args,
            (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora", "/media/SD card/DCIM/"}));
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "").Args,
            (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora"}));
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "").Exe, "/opt/lumora/UpdateLumora");
}

}  // namespace
