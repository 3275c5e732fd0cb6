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
  const char* name;
  int version;
};

// A reference server seeded with the demo store (whose "Public" account lists this build at 1276)
// and a program folder whose profile.ini reaches it. The plain port named there is closed, so the
// check works only over the secure session.
class UpdateCheckTest : public AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    m_server = std::make_unique<CReferenceServer>(m_data.Path());
    ASSERT_TRUE(m_server->Seed(LUMORA_SOURCE_DIR "/demo/store")) << m_server->LastError();
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    WriteProfile(m_server->CaFile());
    m_program = ReadFileBytes(STANDIN_EXE);
    m_client.SetSleeper([](int) {});
  }
  void TearDown() override {
    m_server->Stop();
    AppFolderTest::TearDown();
  }

  void WriteProfile(const std::string& caFile, int tlsPort = -1) {
    WriteProfileIni("[Profile]\r\nServer=127.0.0.1\r\nStdPort=1\r\nSSLPort=" +
                    std::to_string(tlsPort < 0 ? m_server->TlsPort() : tlsPort) + "\r\nCaFile=" + caFile +
                    "\r\n");
  }
  void Publish(const std::string& name, int version, const std::string& bytes) {
    m_server->Store().PublishBinFile("Public", name, version, "a build", bytes);
  }

  CUpdateCheckContext Context() {
    CUpdateCheckContext context;
    context.appFolder = m_dir.Folder();
    context.photoFolder = "/home/ann/My Photos/";
    context.openSession = OpenUpdateSession;
    context.startProgram = [this](const std::string& exe, const std::vector<std::string>& args) {
      m_started.push_back({exe, args});
      return m_startSucceeds;
    };
    return context;
  }
  bool Check() { return CheckForUpdate(m_ui, m_client, Context()); }

  std::string Download() const { return ReadFileBytes(m_dir / kUpdateDownloadName); }
  bool Downloaded() const { return fs::exists(m_dir / kUpdateDownloadName); }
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
  const char* name;
  std::vector<CPublished> published;  // added to the demo store's entry (this build at 1276)
  int answer;                         // to the question, when it is asked
  bool asked;
  bool relaunched;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const COfferCase& row, std::ostream* os) { *os << row.name; }

class UpdateOffer : public UpdateCheckTest, public ::testing::WithParamInterface<COfferCase> {};

// Runs through start-up so that "start-up goes on" is seen, not assumed: the catalog step is
// reached exactly when the relauncher was not started.
TEST_P(UpdateOffer, AsksOnlyForANewerBuildOfTheExactNameAndRelaunchesOnYes) {
  const COfferCase& c = GetParam();
  for (const auto& p : c.published) Publish(p.name, p.version, m_program + p.name);
  m_ui.answers.push_back(c.answer);

  CLumoraApp app(m_ui, (m_dir / "store.ini").string(), m_dir.Folder());
  CStartupHooks hooks;
  hooks.checkSingleInstance = [] { return true; };
  hooks.checkForUpdate = [&] { return CheckForUpdate(m_ui, m_client, Context()); };
  bool catalogReached = false;
  hooks.loadCatalog = [&] { return catalogReached = true, false; };
  const EStartupEnd end = app.InitInstance({"/home/ann/My Photos"}, hooks);

  EXPECT_EQ(end, c.relaunched ? EStartupEnd::RelauncherStarted : EStartupEnd::CatalogNotLoaded);
  EXPECT_EQ(catalogReached, !c.relaunched);
  EXPECT_EQ(Requests("LISTBINFILES Public"), 1u);
  if (c.asked) {
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "A newer version of Lumora is available, download now?");
    EXPECT_EQ(m_ui.messages[0].caption, "Lumora");
    EXPECT_EQ(m_ui.messages[0].buttons, EMsgButtons::YesNo);
    EXPECT_EQ(m_ui.messages[0].icon, EMsgIcon::None);
  } else {
    EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages[0].text;
  }
  if (c.relaunched) {
    EXPECT_EQ(m_ui.progressTexts,
              (std::vector<std::string>{"Checking for a newer version of Lumora",
                                        "Downloading newer version of Lumora, please wait..."}));
    EXPECT_EQ(Download(), m_program + "Lumora_Brindle.exe");
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0].exe, m_dir.Folder() + "UpdateLumora");
    EXPECT_EQ(m_started[0].args,
              (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora", "/home/ann/My Photos/"}));
  } else {
    EXPECT_EQ(m_ui.progressTexts, std::vector<std::string>{"Checking for a newer version of Lumora"});
    EXPECT_FALSE(Downloaded());
    EXPECT_TRUE(m_started.empty());
  }
  EXPECT_FALSE(m_client.IsOpen());
}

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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, StartedWithNuAsksTheServerNothing) {
  Publish("Lumora_Brindle.exe", 1277, m_program);
  CUpdateCheckContext context = Context();
  context.updateCheckAllowed = 0;
  EXPECT_FALSE(CheckForUpdate(m_ui, m_client, context));
  EXPECT_EQ(Requests("LISTBINFILES Public"), 0u);
  EXPECT_TRUE(m_ui.progressTexts.empty());
  EXPECT_TRUE(m_ui.messages.empty());
}

// Ways the check gives up silently after the question was answered Yes or before it is asked.
struct CFailureCase {
  const char* name;
  enum {
    NoServer,
    UntrustedServer,
    DownloadRefused,
    DownloadNotAProgram,
    DownloadCutShort,
    RelauncherFails
  } fault;
  bool asked;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CFailureCase& row, std::ostream* os) { *os << row.name; }

class UpdateFailure : public UpdateCheckTest, public ::testing::WithParamInterface<CFailureCase> {};

TEST_P(UpdateFailure, ShowsNothingButTheQuestionAndGoesOn) {
  const CFailureCase& c = GetParam();
  Publish("Lumora_Brindle.exe", 1277, m_program);
  switch (c.fault) {
    case CFailureCase::NoServer: {
      const int port = m_server->TlsPort();
      m_server->Stop();
      WriteProfile(m_server->CaFile(), port);
      break;
    }
    case CFailureCase::UntrustedServer:
      WriteProfile("");  // the system's CAs do not know the reference server's
      break;
    case CFailureCase::DownloadRefused:
      m_server->State().FailNext("GETBINFILE", 100, 500);
      break;
    case CFailureCase::DownloadNotAProgram:
      Publish("Lumora_Brindle.exe", 1277, "#!/bin/sh\nrm -rf \"$HOME\"\n");
      break;
    case CFailureCase::DownloadCutShort:
      Publish("Lumora_Brindle.exe", 1277, m_program.substr(0, m_program.size() / 2));
      break;
    case CFailureCase::RelauncherFails:
      m_startSucceeds = false;
      break;
  }

  EXPECT_FALSE(Check());
  EXPECT_EQ(m_ui.messages.size(), c.asked ? 1u : 0u);
  EXPECT_EQ(m_started.size(), c.fault == CFailureCase::RelauncherFails ? 1u : 0u);
  if (c.fault != CFailureCase::RelauncherFails) {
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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, SystemPackageTellsAboutTheNewerBuildWithoutAskingOrDownloading) {
  Publish("Lumora_Brindle.exe", 1277, m_program);
  WriteFileBytes(m_dir / kSystemPackageMarker, "");
  EXPECT_FALSE(Check());
  ASSERT_EQ(m_ui.messages.size(), 1u);
  EXPECT_EQ(m_ui.messages[0].text, kUpdateByPackageManagerText);
  EXPECT_EQ(m_ui.messages[0].buttons, EMsgButtons::Ok);
  EXPECT_FALSE(Downloaded());
  EXPECT_TRUE(m_started.empty());
}

TEST_F(UpdateCheckTest, RelauncherCommandCarriesAFolderWithBlanksAsOneArgumentAndNoneWhenEmpty) {
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "/media/SD card/DCIM/").args,
            (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora", "/media/SD card/DCIM/"}));
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "").args,
            (std::vector<std::string>{"Lumora.tmp", "Lumora", "Lumora"}));
  EXPECT_EQ(RelauncherCommand("/opt/lumora/", "").exe, "/opt/lumora/UpdateLumora");
}

}  // namespace
