// The application object and its start-up sequence.
#include "app/LumoraApp.h"

#include <cassert>
#include <filesystem>

#include "app/StartupSweep.h"
#include "appcore/DayLog.h"
#include "model/Catalog.h"
#include "model/LMSession.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "platform/TempFile.h"
#include "platform/UserInterface.h"

namespace {
CLumoraApp* g_current = nullptr;
constexpr int kLogDaysKept = 5;
}  // namespace

int ProductPageCount(int products) { return ProductPagesFor(products); }

CLumoraApp::CLumoraApp(CUserInterface& ui, std::string profileStorePath, std::string runtimeFolder)
    : m_ui(ui), m_profileStorePath(std::move(profileStorePath)), m_runtimeFolder(std::move(runtimeFolder)) {
  g_current = this;
}

CLumoraApp::~CLumoraApp() {
  // Stop the listener before the raise handler it calls goes away.
  m_singleInstance.reset();
  if (g_current == this) g_current = nullptr;
}

CLumoraApp* CLumoraApp::Current() { return g_current; }

CProfileStore& CLumoraApp::ProfileStore() {
  assert(m_profileStore && "the profile store opens during start-up");
  return *m_profileStore;
}

bool CLumoraApp::CheckSingleInstance() {
  if (m_singleInstance) return true;  // already confirmed by this object
  auto instance = std::make_unique<CSingleInstance>(m_runtimeFolder);
  std::function<void()> onReturnToStart;
  if (m_onReturnToStart) onReturnToStart = [this] { m_onReturnToStart(); };
  if (!instance->Acquire(
          [this] {
            if (m_onRaise) m_onRaise();
          },
          std::move(onReturnToStart))) {
    return false;
  }
  m_singleInstance = std::move(instance);
  return true;
}

EStartupEnd CLumoraApp::InitInstance(const std::vector<std::string>& args, const CStartupHooks& hooks) {
  // A second start only raises the running Lumora: it asks nothing and touches nothing, since the
  // saved order it would offer may be the one the running instance is placing right now.
  bool only = hooks.CheckSingleInstance ? hooks.CheckSingleInstance() : CheckSingleInstance();
  if (!only) return EStartupEnd::AnotherInstance;

  if (hooks.InitSockets && !hooks.InitSockets()) {
    m_ui.MessageBox(kSocketsFailedText, kAppName, EMsgButtons::Ok, EMsgIcon::Error);
    return EStartupEnd::SocketsFailed;
  }

  // Files of an order waiting to be sent outlive a reboot; what no saved order names was left by a
  // stop at the wrong moment. Only the one running instance may clear them.
  ClearPendingFolder(PendingFolder(), SavedSessionUploadFiles(GetAppFolder() + CLMSession::kFileName));
  // The same for temporary files of a write a kill cut short, and for an update download whose
  // round is over.
  SweepStartupLeftovers(ProgramLeftovers(m_profileStorePath), std::filesystem::file_time_type::clock::now());

  m_profileStore = std::make_unique<CProfileStore>(m_profileStorePath);

  DoLog = GetDoLog() != 0;
  SepiaHue = GetSepiaHue();
  SepiaSaturation = GetSepiaSaturation();
  SetLogging(DoLog, GetAppFolder());
  PurgeOldLogs(kLogDaysKept);

  // After the logs are set up, so that a saved order the customer discards is logged.
  if (hooks.CreateSheet) hooks.CreateSheet();

  if (hooks.ResetOrderValues) hooks.ResetOrderValues();

  CLumoraCommandLineInfo commandLine;
  commandLine.ParseCommandLine(args);
  PhotoFolder = commandLine.Folder;
  UpdateCheckAllowed = commandLine.UpdateCheck;

  Xconnect = CXConnectSettings::Read();
  WarnOnNoProductSelect = GetWarnOnNoProductSelect(*m_profileStore);

  if (!Xconnect.Enable && hooks.LookupMember) hooks.LookupMember(GetProfileUser());

  if (GetCheckForUpdates() != 0 && UpdateCheckAllowed != 0 && hooks.CheckForUpdate &&
      hooks.CheckForUpdate()) {
    return EStartupEnd::RelauncherStarted;
  }

  bool runWizard = true;
  if (!Xconnect.Enable) {
    if (hooks.LoadCatalog) runWizard = hooks.LoadCatalog();
  } else if (Xconnect.Folder.size() > 1) {
    if (hooks.LoadOfflineCatalog) hooks.LoadOfflineCatalog(Xconnect);
  } else {
    runWizard = false;  // offline mode without a folder: nothing to sell
  }

  ProductPages = ProductPageCount(hooks.ProductCount ? hooks.ProductCount() : 0);

  if (runWizard) {
    if (hooks.RunWizard) hooks.RunWizard(PhotoFolder);
    if (hooks.SaveCatalogCache) hooks.SaveCatalogCache();
  }
  if (hooks.ClearLists) hooks.ClearLists();
  return runWizard ? EStartupEnd::WizardClosed : EStartupEnd::CatalogNotLoaded;
}
