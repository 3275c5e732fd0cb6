// The application object: what the process owns for its lifetime and the start-up sequence.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "appcore/LumoraCommandLineInfo.h"

class CProfileStore;
class CSingleInstance;
class CUserInterface;

// Number of product pages for a catalog of the given size: ten products a page, one page when empty,
// and no more pages than the 500 products a photo has slots for fill.
int ProductPageCount(int products);

// The steps of start-up that belong to the subsystems above the core. Every hook may be left
// empty; the comment says what an empty hook means.
struct CStartupHooks {
  // The single-instance test, the first step. Empty: CLumoraApp::CheckSingleInstance.
  std::function<bool()> CheckSingleInstance;
  // Makes the wizard sheet object, which asks the resubmission question. Only the one running
  // instance gets here, once the transport and the day log are set up. Empty: nothing.
  std::function<void()> CreateSheet;
  // Start-up of the network transport; false ends the program with a message. Empty: success.
  std::function<bool()> InitSockets;
  // Resets the order values (CD offer, tax, card data, totals, coupon, CD quantity). Empty: nothing.
  std::function<void()> ResetOrderValues;
  // Looks up the member account of the profile.ini user (normal mode only). Empty: nothing.
  std::function<void(const std::string& user)> LookupMember;
  // The update check, called only when profile.ini allows it and the command line did not say
  // "nu"; true when the relauncher was started and the program must end. Empty: false.
  std::function<bool()> CheckForUpdate;
  // Normal mode: loads the catalog cache and refreshes it from the order server; true when the
  // wizard may run. Empty: true (no catalog).
  std::function<bool()> LoadCatalog;
  // Offline mode with a folder longer than one character: reads the business rules from server.xml
  // in settings.m_folder and takes the logos from the settings. The wizard runs whatever it finds.
  std::function<void(const CXConnectSettings& settings)> LoadOfflineCatalog;
  // Number of products now held. Empty: 0.
  std::function<int()> ProductCount;
  // Runs the wizard modally with the command line's photo folder (may be empty). Empty: nothing.
  std::function<void(const std::string& photoFolder)> RunWizard;
  // Saves the catalog cache after the wizard closed. Empty: nothing.
  std::function<void()> SaveCatalogCache;
  // Empties every list the application holds. Empty: nothing.
  std::function<void()> ClearLists;
};

// Why start-up ended.
enum class EStartupEnd {
  AnotherInstance,    // another Lumora runs; it was asked to come to the front
  SocketsFailed,      // the transport could not start; the user was told
  RelauncherStarted,  // an update is being installed
  CatalogNotLoaded,   // no catalog (server refresh failed, or offline mode without a folder)
  WizardClosed,       // the wizard ran and closed
};

class CLumoraApp {
 public:
  static constexpr const char* kAppName = "Brindle Camera Lumora";
  static constexpr int kInternalVersion = 1276;
  static constexpr const char* kVersionText = "3.3.6";
  static constexpr const char* kSocketsFailedText = "Windows sockets initialization failed.";

  // profileStorePath: the per-user store (CProfileStore::DefaultPath() in the program).
  // runtimeFolder: where the single-instance lock lives (empty: the user's runtime folder).
  CLumoraApp(CUserInterface& ui, std::string profileStorePath, std::string runtimeFolder = {});
  ~CLumoraApp();
  CLumoraApp(const CLumoraApp&) = delete;
  CLumoraApp& operator=(const CLumoraApp&) = delete;

  // The application object of this process (the one made last), or nullptr.
  static CLumoraApp* Current();

  // The start-up sequence, run once. args: the command line without the program name.
  EStartupEnd InitInstance(const std::vector<std::string>& args, const CStartupHooks& hooks);

  // true when this is the only running instance. Otherwise the running one is asked to come to the
  // front and false is returned. The lock is held until this object is destroyed.
  bool CheckSingleInstance();
  // Called (on a listener thread) when a later start asks this instance to come to the front.
  // Set it before InitInstance.
  void SetRaiseHandler(std::function<void()> onRaise) { m_onRaise = std::move(onRaise); }
  // Called (on a listener thread) when another program asks the wizard to return to its Welcome
  // page. Set it before InitInstance; without it the request is not answered.
  void SetReturnToStartHandler(std::function<void()> onReturnToStart) {
    m_onReturnToStart = std::move(onReturnToStart);
  }

  CUserInterface& UserInterface() { return m_ui; }
  // The per-user profile store, open from start-up step "configuration" on.
  CProfileStore& ProfileStore();

  // Configuration read at start-up.
  bool DoLog = false;
  int SepiaHue = 20;
  int SepiaSaturation = 75;
  int WarnOnNoProductSelect = 1;
  CXConnectSettings Xconnect;
  // Command line.
  std::string PhotoFolder;
  int UpdateCheckAllowed = 1;
  // Catalog-derived.
  int ProductPages = 1;

 private:
  CUserInterface& m_ui;
  std::string m_profileStorePath;
  std::string m_runtimeFolder;
  std::unique_ptr<CProfileStore> m_profileStore;
  std::unique_ptr<CSingleInstance> m_singleInstance;
  std::function<void()> m_onRaise;
  std::function<void()> m_onReturnToStart;
};
