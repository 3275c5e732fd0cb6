// The start-up wiring the program shares with and without its windows: the order and catalog the
// process owns and every start-up step but the wizard's run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoraApp.h"

class CCatalog;
class COrder;

// The program's command line split into what start-up parses and the options of this build:
//   --hold-seconds N   keep the wizard for at most N seconds (0: until it is closed; the build
//                      without windows does not hold at all), used to try the single-instance rule.
struct CProgramArgs {
  std::vector<std::string> Args;  // for CLumoraApp::InitInstance
  int HoldSeconds = 0;
};
CProgramArgs ParseProgramArgs(int argc, char** argv);

// The line the program writes on its standard output when start-up ended this way; nullptr when
// the wizard ran (nothing to add).
const char* StartupEndText(EStartupEnd end);

// Lines both programs write on their standard output as things happen, for scripts and tests.
inline constexpr const char* kRaisedText = "another start asked this instance to come to the front";
inline constexpr const char* kReturnToStartText = "asked to return to the Welcome page";

class CProgramStartup {
 public:
  explicit CProgramStartup(CLumoraApp& app);
  ~CProgramStartup();
  CProgramStartup(const CProgramStartup&) = delete;
  CProgramStartup& operator=(const CProgramStartup&) = delete;

  // The hooks of start-up: the resubmission offer when the sheet is made (normal mode only, asked
  // through the application's user interface), the transport, the member look-up, the update
  // check and the catalog in both modes with its snapshot and cache save around runWizard.
  // runWizard runs the front end's wizard with the command line's photo folder (may be empty).
  CStartupHooks Hooks(std::function<void(const std::string& photoFolder)> runWizard);

  CCatalog& Catalog() { return *m_catalog; }
  COrder& Order() { return *m_order; }
  // The member account of the profile.ini user, for the sharing page (empty: none or not looked up).
  const std::string& MemberAccount() const { return m_memberAccount; }
  // true when the customer took up the saved order for resubmission: the wizard opens on review.
  bool Resubmission() const { return m_resubmission; }

 private:
  CLumoraApp& m_app;
  std::unique_ptr<CCatalog> m_catalog;
  std::unique_ptr<COrder> m_order;
  std::string m_memberAccount;
  bool m_resubmission = false;
};
