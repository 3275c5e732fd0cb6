// Lumora built without its windows: runs start-up (single instance, configuration,
// resubmission offer, member look-up, catalog from the order server or server.xml) and ends where the
// wizard would show, after saving the catalog cache as it does when the wizard closes. With
// --hold-seconds N it stays there for N seconds (or until SIGTERM/SIGINT), answering later starts.
#include <signal.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

#include "app/LumoraApp.h"
#include "app/ProgramStartup.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"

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
  const CProgramArgs command = ParseProgramArgs(argc, argv);

  CConsoleUserInterface ui;
  CLumoraApp app(ui, CProfileStore::DefaultPath());
  app.SetRaiseHandler([] { Say(kRaisedText); });
  app.SetReturnToStartHandler([] { Say(kReturnToStartText); });

  CProgramStartup startup(app);
  CStartupHooks hooks = startup.Hooks([&](const std::string& photoFolder) {
    if (startup.Resubmission()) {
      Say("the saved order was loaded for resubmission; the wizard would start on its review page");
    }
    if (!photoFolder.empty()) std::printf("Lumora: photo folder %s\n", photoFolder.c_str());
    Say("start-up complete; the wizard would be shown here (this build has no windows)");
    if (command.HoldSeconds > 0) HoldAtWizard(command.HoldSeconds);
  });

  if (const char* end = StartupEndText(app.InitInstance(command.Args, hooks))) Say(end);
  return 0;
}
