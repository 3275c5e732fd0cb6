// Start-up steps shared by the windowed program and the one without windows.
#include "app/ProgramStartup.h"

#include <algorithm>
#include <cstdlib>

#include "app/CatalogRefresh.h"
#include "app/UpdateCheck.h"
#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "net/Transport.h"
#include "net/WebServices.h"
#include "platform/IniFile.h"
#include "submit/OrderPlacement.h"

CProgramArgs ParseProgramArgs(int argc, char** argv) {
  CProgramArgs parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--hold-seconds" && i + 1 < argc) {
      parsed.HoldSeconds = std::max(0, std::atoi(argv[++i]));
      continue;
    }
    parsed.Args.push_back(word);
  }
  return parsed;
}

const char* StartupEndText(EStartupEnd end) {
  switch (end) {
    case EStartupEnd::AnotherInstance:
      return "another instance is running; it was asked to come to the front";
    case EStartupEnd::SocketsFailed:
      return "the network transport could not start";
    case EStartupEnd::RelauncherStarted:
      return "an update is being installed";
    case EStartupEnd::CatalogNotLoaded:
      return "no catalog could be loaded; the wizard was not shown";
    case EStartupEnd::WizardClosed:
      break;
  }
  return nullptr;
}

CProgramStartup::CProgramStartup(CLumoraApp& app)
    : m_app(app), m_catalog(std::make_unique<CCatalog>()), m_order(std::make_unique<COrder>()) {}

CProgramStartup::~CProgramStartup() = default;

CStartupHooks CProgramStartup::Hooks(std::function<void(const std::string& photoFolder)> runWizard) {
  CStartupHooks hooks;
  hooks.CreateSheet = [this] {
    // An order kept in the session file is offered again in both modes: it is uploaded, or written
    // to the order folder.
    m_resubmission = OfferResubmission(*m_order, m_app.UserInterface(),
                                       GetAppFolder() + CLMSession::kFileName, &DayLogSink());
  };
  hooks.InitSockets = [] { return CTransport::GlobalInit(); };
  hooks.LookupMember = [this](const std::string& user) {
    m_memberAccount = WebServicesFromProfile(CIniFile(GetProfilePath())).GetABAcctForLMAcct(user);
  };
  hooks.CheckForUpdate = [this] { return CheckForUpdate(m_app); };
  hooks.RunWizard = std::move(runWizard);
  // Loading in both modes, the snapshot before the wizard, the cache save after it.
  SetCatalogHooks(hooks, m_app, *m_catalog);
  return hooks;
}
