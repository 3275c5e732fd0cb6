// The application object and its start-up sequence.
#include "app/LumoraApp.h"

#include <cassert>

#include "appcore/DayLog.h"
#include "model/LMSession.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "platform/TempFile.h"
#include "platform/UserInterface.h"

namespace {
CLumoraApp* g_current = nullptr;
constexpr int kLogDaysKept = 5;
}  // namespace

int ProductPageCount(int products) { return (products - 1) / 10 + 1; }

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
  if (hooks.createSheet) hooks.createSheet();

  bool only = hooks.checkSingleInstance ? hooks.checkSingleInstance() : CheckSingleInstance();
  if (!only) return EStartupEnd::AnotherInstance;

  if (hooks.initSockets && !hooks.initSockets()) {
    m_ui.MessageBox(kSocketsFailedText, kAppName, EMsgButtons::Ok, EMsgIcon::Error);
    return EStartupEnd::SocketsFailed;
  }

  // Files of an order waiting to be sent outlive a reboot; what no saved order names was left by a
  // stop at the wrong moment. Only the one running instance may clear them.
  ClearPendingFolder(PendingFolder(), SavedSessionUploadFiles(GetAppFolder() + CLMSession::kFileName));

  m_profileStore = std::make_unique<CProfileStore>(m_profileStorePath);

  m_doLog = GetDoLog() != 0;
  m_sepiaHue = GetSepiaHue();
  m_sepiaSaturation = GetSepiaSaturation();
  SetLogging(m_doLog, GetAppFolder());
  PurgeOldLogs(kLogDaysKept);

  if (hooks.resetOrderValues) hooks.resetOrderValues();

  CLumoraCommandLineInfo commandLine;
  commandLine.ParseCommandLine(args);
  m_photoFolder = commandLine.m_folder;
  m_updateCheckAllowed = commandLine.m_updateCheck;

  m_xconnect = CXConnectSettings::Read();
  m_warnOnNoProductSelect = GetWarnOnNoProductSelect(*m_profileStore);

  if (!m_xconnect.m_enable && hooks.lookupMember) hooks.lookupMember(GetProfileUser());

  if (GetCheckForUpdates() != 0 && m_updateCheckAllowed != 0 && hooks.checkForUpdate &&
      hooks.checkForUpdate()) {
    return EStartupEnd::RelauncherStarted;
  }

  bool runWizard = true;
  if (!m_xconnect.m_enable) {
    if (hooks.loadCatalog) runWizard = hooks.loadCatalog();
  } else if (m_xconnect.m_folder.size() > 1) {
    if (hooks.loadOfflineCatalog) hooks.loadOfflineCatalog(m_xconnect);
  } else {
    runWizard = false;  // offline mode without a folder: nothing to sell
  }

  m_productPages = ProductPageCount(hooks.productCount ? hooks.productCount() : 0);

  if (runWizard) {
    if (hooks.runWizard) hooks.runWizard(m_photoFolder);
    if (hooks.saveCatalogCache) hooks.saveCatalogCache();
  }
  if (hooks.clearLists) hooks.clearLists();
  return runWizard ? EStartupEnd::WizardClosed : EStartupEnd::CatalogNotLoaded;
}
