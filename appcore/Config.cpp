// profile.ini accessors with their defaults, the folder rules and the customer-data reuse rule.
#include "appcore/Config.h"

#include <mutex>

#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "platform/ProgramFolder.h"

namespace {
// Guards g_folderOverride, which SetAppFolderForTests writes and GetAppFolder reads, possibly from
// different threads; an empty override means none is set.
std::mutex g_folderMutex;
std::string g_folderOverride;

// Fields are section, key, whether the value is text, integer default and text default. Text keys
// carry 0 as their unused integer default and numeric keys "" as their unused text default.
const CIniKey kUser{"Profile", "User", true, 0, "na"};
const CIniKey kServer{"Profile", "Server", true, 0, kDefaultOrderServer};
const CIniKey kStdPort{"Profile", "StdPort", false, 80, ""};
const CIniKey kSslPort{"Profile", "SSLPort", false, 443, ""};
const CIniKey kSamplePhotos{"Profile", "SamplePhotos", false, 1, ""};
const CIniKey kIntroTextFile{"Profile", "IntroTextFile", true, 0, ""};
const CIniKey kCheckForUpdates{"Profile", "CheckForUpdates", false, 1, ""};
const CIniKey kReuseUserData{"Profile", "ReuseUserData", false, 1, ""};
const CIniKey kGroup{"Order", "Group", true, 0, "lumora"};
const CIniKey kName{"Order", "Name", true, 0, "vkqxxjz"};
const CIniKey kPassword{"Order", "Password", true, 0, "rvb275"};
const CIniKey kLastOrderStatus{"Order", "LastOrderStatus", true, 0, ""};
const CIniKey kLastOrderConfirmation{"Order", "LastOrderConfirmation", true, 0, ""};
const CIniKey kDoLog{"Debug", "DoLog", false, 0, ""};
const CIniKey kHue{"Sepia", "Hue", false, 20, ""};
const CIniKey kSaturation{"Sepia", "Saturation", false, 75, ""};
const CIniKey kEnable{"XConnect", "Enable", false, 0, ""};
const CIniKey kOrderNum{"XConnect", "OrderNum", false, 0, ""};
const CIniKey kFolder{"XConnect", "Folder", true, 0, ""};
const CIniKey kLeftLogo{"XConnect", "LeftLogo", true, 0, ""};
const CIniKey kTopLogo{"XConnect", "TopLogo", true, 0, ""};
}  // namespace

// The lock covers only the override check and is released before GetExecutableFolder runs. When
// the executable's folder cannot be found, "./" is used, so callers always get a trailing
// separator.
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
  // "/opt/lum" becomes "/opt/lum/", while "" is left empty so GetAppFolder falls back to the
  // executable's folder.
  if (!g_folderOverride.empty() && g_folderOverride.back() != '/') g_folderOverride += '/';
}

std::string AppendFolderSeparator(std::string text) {
  if (text.empty() || (text.back() != '/' && text.back() != ':')) text += '/';
  return text;
}

std::string GetProfilePath() { return GetAppFolder() + "profile.ini"; }

const std::vector<CIniKey>& ProfileIniKeys() {
  // Built once on first call; C++ makes that initialisation of a function-local static run once
  // even with several threads. Entries follow profile.ini's file order, which support dumps rely
  // on.
  static const std::vector<CIniKey> keys = {kUser,
                                            kServer,
                                            kStdPort,
                                            kSslPort,
                                            kSamplePhotos,
                                            kIntroTextFile,
                                            kCheckForUpdates,
                                            kReuseUserData,
                                            kGroup,
                                            kName,
                                            kPassword,
                                            kLastOrderStatus,
                                            kLastOrderConfirmation,
                                            kDoLog,
                                            kHue,
                                            kSaturation,
                                            kEnable,
                                            kOrderNum,
                                            kFolder,
                                            kLeftLogo,
                                            kTopLogo};
  return keys;
}

// No caching: each call opens profile.ini anew through CIniFile, so an edited file or a changed
// program folder takes effect at the next read. The key's TextDefault is passed as the fallback.
std::string ReadIniText(const CIniKey& key) {
  return CIniFile(GetProfilePath()).GetString(key.Section, key.Key, key.TextDefault);
}

// Passes the key's IntDefault as the fallback, e.g. 443 for SSLPort.
int ReadIniInt(const CIniKey& key) {
  return CIniFile(GetProfilePath()).GetInt(key.Section, key.Key, key.IntDefault);
}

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

// Takes an explicit path instead of GetProfilePath, so a caller can write a profile.ini other than
// the program folder's.
bool WriteIniInt(const std::string& section, const std::string& key, int value, const std::string& path) {
  return CIniFile(path).WriteInt(section, key, value);
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path) {
  return CIniFile(path).WriteString(section, key, value);
}

// Each getter below reopens profile.ini, so this is six separate reads. CurrentOrderNum starts
// equal to StoredOrderNum. Folder gets the separator rule: "/srv/out" becomes "/srv/out/", and an
// empty Folder becomes "/".
CXConnectSettings CXConnectSettings::Read() {
  CXConnectSettings s;
  s.Enable = GetXConnectEnable() != 0;
  s.StoredOrderNum = GetXConnectOrderNum();
  s.CurrentOrderNum = s.StoredOrderNum;
  s.Folder = AppendFolderSeparator(GetXConnectFolder());
  s.LeftLogo = GetXConnectLeftLogo();
  s.TopLogo = GetXConnectTopLogo();
  return s;
}

int GetWarnOnNoProductSelect(const CProfileStore& store) {
  return store.GetInt("Kiosk", "WarnOnNoProductSelect", 1);
}

std::string GetInitialPhotoFolder(const CProfileStore& store) {
  // The default is computed at call time, so it follows any folder set through
  // SetAppFolderForTests.
  return store.GetString("AppOptions", "InitialPhotoFolder", GetAppFolder());
}
