// Lumora: runs start-up (resubmission offer, single instance, configuration, member look-up, catalog
// from the order server or server.xml); the wizard is not built yet, so the program ends where it
// would show, after saving the catalog cache as it does when the wizard closes.
//
// Options of this build besides the photo folder and "/nu":
//   --hold-seconds N   stay at the point where the wizard would run for N seconds (or until
//                      SIGTERM/SIGINT), answering later starts; used to try the single-instance rule.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/CatalogRefresh.h"
#include "app/LumoraApp.h"
#include "app/UpdateCheck.h"
#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "net/Transport.h"
#include "net/WebServices.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "submit/PlaceOrder.h"

namespace {
volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

void Say(const char* text) {
  std::printf("Lumora: %s\n", text);
  std::fflush(stdout);
}

void HoldAtWizard(int seconds) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (g_stop == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  int holdSeconds = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--hold-seconds" && i + 1 < argc) {
      holdSeconds = std::atoi(argv[++i]);
      continue;
    }
    args.push_back(word);
  }

  CConsoleUserInterface ui;
  CLumoraApp app(ui, CProfileStore::DefaultPath());
  app.SetRaiseHandler([] { Say("another start asked this instance to come to the front"); });

  CCatalog catalog;
  COrder order;
  std::string memberAccount;  // kept for the sharing page

  CStartupHooks hooks;
  hooks.createSheet = [&] {
    if (!CXConnectSettings::Read().m_enable) {
      if (OfferResubmission(order, ui, GetAppFolder() + "qbw_session.sss")) {
        Say("the saved order was loaded for resubmission; the wizard would start on its review page");
      }
    }
  };
  hooks.initSockets = [] { return CTransport::GlobalInit(); };
  hooks.lookupMember = [&](const std::string& user) {
    memberAccount = WebServicesFromProfile(CIniFile(GetProfilePath())).GetABAcctForLMAcct(user);
  };
  hooks.checkForUpdate = [&] { return CheckForUpdate(app); };
  hooks.runWizard = [&](const std::string& photoFolder) {
    if (!photoFolder.empty()) std::printf("Lumora: photo folder %s\n", photoFolder.c_str());
    Say("start-up complete; the wizard would be shown here (it is not built yet)");
    if (holdSeconds > 0) HoldAtWizard(holdSeconds);
  };
  // Loading in both modes, the snapshot before the wizard, the cache save after it.
  SetCatalogHooks(hooks, app, catalog);

  switch (app.InitInstance(args, hooks)) {
    case EStartupEnd::AnotherInstance:
      Say("another instance is running; it was asked to come to the front");
      break;
    case EStartupEnd::SocketsFailed:
      Say("the network transport could not start");
      break;
    case EStartupEnd::RelauncherStarted:
      Say("an update is being installed");
      break;
    case EStartupEnd::CatalogNotLoaded:
      Say("no catalog could be loaded; the wizard was not shown");
      break;
    case EStartupEnd::WizardClosed:
      break;
  }
  return 0;
}
