// Lumora, the windowed program: start-up with Qt message boxes, then the wizard sheet as the main
// window until it closes. A later start brings this window to the front; another program may ask it
// to return to its Welcome page. SIGTERM and SIGINT close the sheet as if it had ended, so the
// catalog cache is still saved.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/LumoraApp.h"
#include "app/ProgramStartup.h"
#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "model/Order.h"
#include "net/ProxyClient.h"
#include "net/WebServices.h"
#include "pages/SheetFlow.h"
#include "pages/WizardContext.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "submit/OrderPlacement.h"
#include "submit/PricingServices.h"
#include "wizard/LumoraWizard.h"
#include "wizard/QtUserInterface.h"

namespace {
int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char wake = 1;
  [[maybe_unused]] ssize_t n = ::write(g_stopPipe[1], &wake, 1);
}

void Say(const char* text) {
  std::printf("Lumora: %s\n", text);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(CLumoraApp::kAppName));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumora.svg")));
  const CProgramArgs command = ParseProgramArgs(argc, argv);

  // The running sheet; only the Qt thread reads or writes it. Declared before the application
  // object, whose listener thread posts the requests that read it.
  QPointer<CTrayHelperSheet> sheet;
  bool stopRequested = false;  // a stop signal came before the sheet was shown

  std::unique_ptr<QSocketNotifier> stopNotifier;
  if (::pipe2(g_stopPipe, O_CLOEXEC) == 0) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    stopNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, &qtApp, [&] {
      char wake = 0;
      [[maybe_unused]] ssize_t n = ::read(g_stopPipe[0], &wake, 1);
      stopRequested = true;
      if (sheet) sheet->CloseSheet();
    });
  }

  CQtUserInterface ui;
  CLumoraApp app(ui, CProfileStore::DefaultPath());
  // Both requests arrive on the single-instance listener's thread: say so there (the sender waits
  // for that), then hand the work to the Qt thread.
  app.SetRaiseHandler([&] {
    Say(kRaisedText);
    QMetaObject::invokeMethod(
        &qtApp,
        [&] {
          if (sheet) sheet->BringToFront();
        },
        Qt::QueuedConnection);
  });
  app.SetReturnToStartHandler([&] {
    Say(kReturnToStartText);
    QMetaObject::invokeMethod(
        &qtApp,
        [&] {
          if (sheet) sheet->ReturnToStart();
        },
        Qt::QueuedConnection);
  });

  CProgramStartup startup(app);
  CStartupHooks hooks = startup.Hooks([&](const std::string& photoFolder) {
    CWizardContext context{startup.Catalog(),
                           startup.Order(),
                           app.ProfileStore(),
                           ui,
                           GetAppFolder(),
                           GetProfilePath(),
                           photoFolder,
                           app.WarnOnNoProductSelect,
                           {app.SepiaHue, app.SepiaSaturation}};
    // The services the order pages call, made once from profile.ini for the wizard's run.
    const CIniFile profileIni(GetProfilePath());
    context.Placement = ReadPlacementSettings();
    context.ReuseUserData = profileIni.GetInt("Profile", "ReuseUserData", 1);
    context.MemberAccount = startup.MemberAccount();
    context.Log = &DayLogSink();
    CWebServices webServices = WebServicesFromProfile(profileIni);
    context.LookupMemberId = [&webServices](const std::string& email, std::string& answer) {
      return webServices.GetMemberID(email, answer);
    };
    CNetworkPricingServices pricing(startup.Catalog(), context.Placement.Xconnect.Enable, &webServices,
                                    context.Placement.Proxy);
    pricing.SetClientPreparation(
        [caFile = context.Placement.ProxyCaFile](CProxyClient& client) { client.SetCaFile(caFile); });
    context.Pricing = &pricing;
    CLumoraWizard wizard(context);
    if (startup.Resubmission()) wizard.Flow().SetActivePage(kStep4Page);
    sheet = &wizard.Sheet();
    ui.SetOwner(sheet);
    wizard.Sheet().Start();
    if (stopRequested) wizard.Sheet().CloseSheet();
    Say("start-up complete; the wizard is shown");
    if (command.HoldSeconds > 0) {
      QTimer::singleShot(command.HoldSeconds * 1000, sheet, [&] { sheet->CloseSheet(); });
    }
    if (!wizard.Flow().IsClosed()) QApplication::exec();
    ui.SetOwner(nullptr);
    sheet = nullptr;
  });

  if (const char* end = StartupEndText(app.InitInstance(command.Args, hooks))) Say(end);
  return 0;
}
