// Installation settings from profile.ini in the program folder, and the per-user options that go with them.
#pragma once

#include <string>
#include <vector>

class CProfileStore;

// The program folder with a trailing '/': the executable's folder, or the folder set for tests.
std::string GetAppFolder();
// Makes GetAppFolder answer with folder (a '/' is appended when missing); empty restores the default.
// Used by tests, and by lumora-cli to read the settings of a program installed elsewhere.
void SetAppFolderForTests(const std::string& folder);

// Appends '/' unless text already ends in '/' or ':' ("D:" stays "D:"; "" becomes "/").
std::string AppendFolderSeparator(std::string text);

// GetAppFolder() + "profile.ini", rebuilt at every call so a changed folder or file is seen at once.
std::string GetProfilePath();

// The order server host used when profile.ini names none.
inline constexpr const char* kDefaultOrderServer = "orders.lumora-lab.example";

// One key of profile.ini with its type and default.
struct CIniKey {
  const char* Section;
  const char* Key;
  bool IsText;
  int IntDefault;
  const char* TextDefault;
};

// Every key of profile.ini in file order, with its default (for support dumps and tests).
const std::vector<CIniKey>& ProfileIniKeys();

// The effective value of one key, read afresh from GetProfilePath().
std::string ReadIniText(const CIniKey& key);
int ReadIniInt(const CIniKey& key);

// One accessor per key; each reads profile.ini afresh and falls back to the default.
std::string GetProfileUser();            // Profile/User, "na"
std::string GetProfileServer();          // Profile/Server, kDefaultOrderServer
int GetStdPort();                        // Profile/StdPort, 80
int GetSSLPort();                        // Profile/SSLPort, 443
int GetSamplePhotos();                   // Profile/SamplePhotos, 1
std::string GetIntroTextFile();          // Profile/IntroTextFile, ""
int GetCheckForUpdates();                // Profile/CheckForUpdates, 1
int GetReuseUserData();                  // Profile/ReuseUserData, 1
std::string GetOrderGroup();             // Order/Group, "lumora"
std::string GetOrderName();              // Order/Name, "vkqxxjz"
std::string GetOrderPassword();          // Order/Password, "rvb275"
std::string GetLastOrderStatus();        // Order/LastOrderStatus, ""
std::string GetLastOrderConfirmation();  // Order/LastOrderConfirmation, ""
int GetDoLog();                          // Debug/DoLog, 0
int GetSepiaHue();                       // Sepia/Hue, 20
int GetSepiaSaturation();                // Sepia/Saturation, 75
int GetXConnectEnable();                 // XConnect/Enable, 0
int GetXConnectOrderNum();               // XConnect/OrderNum, 0
std::string GetXConnectFolder();         // XConnect/Folder, "" (as written; see CXConnectSettings)
std::string GetXConnectLeftLogo();       // XConnect/LeftLogo, ""
std::string GetXConnectTopLogo();        // XConnect/TopLogo, ""

// Writes value as decimal text into profile.ini at path; false when the file cannot be written
// (callers may ignore it: a failed write leaves the old file whole).
bool WriteIniInt(const std::string& section, const std::string& key, int value, const std::string& path);
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path);

// Stand-alone (offline) mode settings, read once at start-up.
struct CXConnectSettings {
  bool Enable = false;
  int StoredOrderNum = 0;   // OrderNum as read at start-up
  int CurrentOrderNum = 0;  // OrderNum, advanced as orders are written
  std::string Folder;       // Folder with the separator rule applied
  std::string LeftLogo;
  std::string TopLogo;

  static CXConnectSettings Read();
};

// Profile store options read at start-up and by the pages.
int GetWarnOnNoProductSelect(const CProfileStore& store);  // Kiosk/WarnOnNoProductSelect, 1
std::string GetInitialPhotoFolder(
    const CProfileStore& store);  // AppOptions/InitialPhotoFolder, program folder
