// profile.ini accessors with their defaults, the folder rules and the customer-data reuse rule.
#include "app/Config.h"

#include <mutex>

#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "platform/ProgramFolder.h"

namespace {
// Guards only the folder override; the executable folder is looked up outside the lock.
std::mutex g_folderMutex;
std::string g_folderOverride;

// Text keys take their default from the last field and number keys from the fourth; the third
// field is true for every text key here and false for every number key.
const SIniKey kUser{"Profile", "User", true, 0, "na"};
const SIniKey kServer{"Profile", "Server", true, 0, kDefaultOrderServer};
const SIniKey kStdPort{"Profile", "StdPort", false, 80, ""};
const SIniKey kSslPort{"Profile", "SSLPort", false, 443, ""};
const SIniKey kSamplePhotos{"Profile", "SamplePhotos", false, 1, ""};
const SIniKey kIntroTextFile{"Profile", "IntroTextFile", true, 0, ""};
const SIniKey kCheckForUpdates{"Profile", "CheckForUpdates", false, 1, ""};
const SIniKey kReuseUserData{"Profile", "ReuseUserData", false, 1, ""};
const SIniKey kGroup{"Order", "Group", true, 0, "lumora"};
const SIniKey kName{"Order", "Name", true, 0, "vkqxxjz"};
const SIniKey kPassword{"Order", "Password", true, 0, "rvb275"};
const SIniKey kLastOrderStatus{"Order", "LastOrderStatus", true, 0, ""};
const SIniKey kLastOrderConfirmation{"Order", "LastOrderConfirmation", true, 0, ""};
const SIniKey kDoLog{"Debug", "DoLog", false, 0, ""};
const SIniKey kHue{"Sepia", "Hue", false, 20, ""};
const SIniKey kSaturation{"Sepia", "Saturation", false, 75, ""};
const SIniKey kEnable{"XConnect", "Enable", false, 0, ""};
const SIniKey kOrderNum{"XConnect", "OrderNum", false, 0, ""};
const SIniKey kFolder{"XConnect", "Folder", true, 0, ""};
const SIniKey kLeftLogo{"XConnect", "LeftLogo", true, 0, ""};
const SIniKey kTopLogo{"XConnect", "TopLogo", true, 0, ""};
}  // namespace

// A set override wins; otherwise the executable's folder is used, or "./" when that comes back
// empty.
std::string GetAppFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folderOverride.empty()) return g_folderOverride;
  }
  std::string folder = GetExecutableFolder();
  return folder.empty() ? "./" : folder;
}

void SetAppFolderForTests(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folderOverride = folder;
  // A trailing '/' lets file names be appended directly, as GetProfilePath does; an empty folder
  // stays empty and so switches the override off.
  if (!g_folderOverride.empty() && g_folderOverride.back() != '/') g_folderOverride += '/';
}

// Worked example: "" becomes "/", "photos" becomes "photos/", while "C:" and "photos/" stay as
// they are. An unset XConnect folder thus reads as "/", one character long, which start-up treats
// as no folder.
std::string AppendFolderSeparator(std::string text) {
  if (text.empty() || (text.back() != '/' && text.back() != ':')) text += '/';
  return text;
}

std::string GetProfilePath() { return GetAppFolder() + "profile.ini"; }

const std::vector<SIniKey>& ProfileIniKeys() {
  // Built once on the first call; it holds all 21 keys declared above, in the same order.
  static const std::vector<SIniKey> keys = {
      kUser,     kServer,          kStdPort,      kSslPort,   kSamplePhotos, kIntroTextFile, kCheckForUpdates,
      kReuseUserData, kGroup,      kName,         kPassword,  kLastOrderStatus, kLastOrderConfirmation,
      kDoLog,    kHue,             kSaturation,   kEnable,    kOrderNum,     kFolder,        kLeftLogo,
      kTopLogo};
  return keys;
}

std::string ReadIniText(const SIniKey& key) {
  // Each read opens profile.ini afresh, so a value written in the meantime is seen; a missing key
  // yields the key's default.
  return CIniFile(GetProfilePath()).GetString(key.section, key.key, key.textDefault);
}

int ReadIniInt(const SIniKey& key) { return CIniFile(GetProfilePath()).GetInt(key.section, key.key, key.intDefault); }

std::string GetProfileUser() { return ReadIniText(kUser); }
std::string GetProfileServer() { return ReadIniText(kServer); }
int GetStdPort() { return ReadIniInt(kStdPort); }
int GetSSLPort() { return ReadIniInt(kSslPort); }
int GetSamplePhotos() { return ReadIniInt(kSamplePhotos); }
std::string GetIntroTextFile() { return ReadIniText(kIntroTextFile); }
int GetCheckForUpdates() { return ReadIniInt(kCheckForUpdates); }
int GetReuseUserData() { return ReadIniInt(kReuseUserData); }
std::string GetOrderGroup() { return ReadIniText(kGroup); }
std::string GetOrderName() { return ReadIniText(kName); }
std::string GetOrderPassword() { return ReadIniText(kPassword); }
std::string GetLastOrderStatus() { return ReadIniText(kLastOrderStatus); }
std::string GetLastOrderConfirmation() { return ReadIniText(kLastOrderConfirmation); }
int GetDoLog() { return ReadIniInt(kDoLog); }
int GetSepiaHue() { return ReadIniInt(kHue); }
int GetSepiaSaturation() { return ReadIniInt(kSaturation); }
int GetXConnectEnable() { return ReadIniInt(kEnable); }
int GetXConnectOrderNum() { return ReadIniInt(kOrderNum); }
std::string GetXConnectFolder() { return ReadIniText(kFolder); }
std::string GetXConnectLeftLogo() { return ReadIniText(kLeftLogo); }
std::string GetXConnectTopLogo() { return ReadIniText(kTopLogo); }

// Writes go to the path given, which need not be the profile.ini the getters read.
bool WriteIniInt(const std::string& section, const std::string& key, int value, const std::string& path) {
  return CIniFile(path).WriteInt(section, key, value);
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path) {
  return CIniFile(path).WriteString(section, key, value);
}

CXConnectSettings CXConnectSettings::Read() {
  CXConnectSettings s;
  s.m_enable = GetXConnectEnable() != 0;
  s.m_storedOrderNum = GetXConnectOrderNum();
  // The current order number starts equal to the stored one, so the two differ only once something
  // changes the current one.
  s.m_currentOrderNum = s.m_storedOrderNum;
  s.m_folder = AppendFolderSeparator(GetXConnectFolder());
  s.m_leftLogo = GetXConnectLeftLogo();
  s.m_topLogo = GetXConnectTopLogo();
  return s;
}

// Read from the per-user profile store, not from profile.ini; 1 when the store holds no value.
int GetWarnOnNoProductSelect(const CProfileStore& store) { return store.GetInt("Kiosk", "WarnOnNoProductSelect", 1); }

std::string GetInitialPhotoFolder(const CProfileStore& store) {
  // Falls back to the program folder when no initial photo folder is stored.
  return store.GetString("AppOptions", "InitialPhotoFolder", GetAppFolder());
}
