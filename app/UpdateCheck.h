// The start-up check for a newer published build of Lumora, its download and the hand-over to the
// relauncher UpdateLumora, which replaces the program once it has ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/LumoraApp.h"

class CProxyClient;
class CUserInterface;

// Texts of the wait dialog and of the question.
inline constexpr const char* kCheckingForUpdateText = "Checking for a newer version of Lumora";
inline constexpr const char* kDownloadingUpdateText = "Downloading newer version of Lumora, please wait...";
inline constexpr const char* kNewerVersionQuestion = "A newer version of Lumora is available, download now?";
inline constexpr const char* kUpdateCaption = "Lumora";
// Said instead of the question where this installation cannot replace its own program.
inline constexpr const char* kUpdateByPackageManagerText =
    "A newer version of Lumora is available.  This installation is updated through the system's package "
    "manager.";
inline constexpr const char* kUpdateFolderReadOnlyText =
    "A newer version of Lumora is available, but the program folder cannot be written.  Ask whoever "
    "installed "
    "Lumora to update it.";

// Where builds are published and what they are called there. The server's name for this build is
// the same on every platform.
inline constexpr const char* kUpdateAccount = "Public";
inline constexpr const char* kPublishedBuildName = "Lumora_Brindle.exe";
// Files of the program folder.
inline constexpr const char* kUpdateDownloadName = "Lumora.tmp";
inline constexpr const char* kRelauncherName = "UpdateLumora";
inline constexpr const char* kProgramName = "Lumora";
// Present in the program folder of a system package: updates come through the package manager.
inline constexpr const char* kSystemPackageMarker = "system-package";

// What one update check works with; the program fills it from the application object, tests with
// their own folders, sessions and process starter.
struct CUpdateCheckContext {
  int UpdateCheckAllowed = 1;  // 0 when the command line carried a flag beginning "nu"
  std::string AppFolder;       // the program folder, with a trailing '/'
  std::string PhotoFolder;     // the command line's photo folder (may be empty)
  int RunningVersion = CLumoraApp::kInternalVersion;
  // Opens client's session on the order server; 0 when open.
  std::function<int(CProxyClient& client)> OpenSession;
  // Starts exe with args, handing on no descriptor but standard input, output and error; true
  // when the process was created.
  std::function<bool(const std::string& exe, const std::vector<std::string>& args)> StartProgram;
};

// The relauncher and its arguments: the download, the program to replace, the program to start
// and, when there is one, the photo folder as one argument (blanks and all).
struct CRelauncherCommand {
  std::string Exe;
  std::vector<std::string> Args;
};
CRelauncherCommand RelauncherCommand(const std::string& appFolder, const std::string& photoFolder);

// True when path holds a whole executable (ELF, header tables inside the file) for the machine and
// word size this program runs on.
bool IsExecutableForThisMachine(const std::string& path);

// Asks the order server for a build newer than the running one, offers it and, on Yes, downloads
// it into the program folder and starts the relauncher. true when the relauncher was started and
// the program must end at once; false in every other case (no newer build, No, a failed session,
// list, download or start), after which start-up goes on. Nothing is shown but the wait dialog and
// the question (or, where the program cannot replace itself, why it will not be updated here).
bool CheckForUpdate(CUserInterface& ui, CProxyClient& client, const CUpdateCheckContext& context);

// Opens client's session for the update check: the order server of profile.ini over the verified
// secure session only (a program fetched in the clear could be swapped by anyone on the path and
// would then run as the customer). 0 when open.
int OpenUpdateSession(CProxyClient& client);

// The program's check: app's command line, the program folder, the verified secure session of
// profile.ini, the relauncher started as a process.
bool CheckForUpdate(CLumoraApp& app);
