// The start-up update check: published builds of the account "Public", the question, the download
// into the program folder and the start of the relauncher.
#include "app/UpdateCheck.h"

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "net/ProxyClient.h"
#include "platform/Process.h"
#include "platform/UserInterface.h"
#include "submit/OrderPlacement.h"

namespace {

// Class, byte order and machine of an ELF file, or all zero when it is not a whole executable.
struct CElfIdentity {
  unsigned char ElfClass = 0;
  unsigned char ByteOrder = 0;
  unsigned Machine = 0;

  bool operator==(const CElfIdentity&) const = default;
};

template <typename Header>
bool ReadHeaderTables(std::ifstream& in, unsigned long long fileSize, CElfIdentity& id) {
  Header header{};
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
  // A download cut short loses the section table, which ELF keeps at the end of the file.
  const unsigned long long programEnd =
      header.e_phoff + static_cast<unsigned long long>(header.e_phnum) * header.e_phentsize;
  const unsigned long long sectionEnd =
      header.e_shoff + static_cast<unsigned long long>(header.e_shnum) * header.e_shentsize;
  if (header.e_phnum == 0 || programEnd > fileSize || sectionEnd > fileSize) return false;
  id.Machine = header.e_machine;
  return true;
}

CElfIdentity ReadElfIdentity(const std::string& path) {
  CElfIdentity id;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  unsigned char ident[EI_NIDENT];
  if (ec || !in.read(reinterpret_cast<char*>(ident), sizeof ident) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return {};
  }
  id.ElfClass = ident[EI_CLASS];
  id.ByteOrder = ident[EI_DATA];
  // The header is read in this machine's byte order; a file of the other order fails the comparison.
  const bool whole = id.ElfClass == ELFCLASS64   ? ReadHeaderTables<Elf64_Ehdr>(in, size, id)
                     : id.ElfClass == ELFCLASS32 ? ReadHeaderTables<Elf32_Ehdr>(in, size, id)
                                                 : false;
  return whole ? id : CElfIdentity{};
}

// Why this installation cannot replace its own program, or nullptr when it can.
const char* WhyNotInstallable(const std::string& appFolder) {
  std::error_code ec;
  if (std::filesystem::exists(appFolder + kSystemPackageMarker, ec)) return kUpdateByPackageManagerText;
  if (::access(appFolder.c_str(), W_OK) != 0) return kUpdateFolderReadOnlyText;
  return nullptr;
}

}  // namespace

CRelauncherCommand RelauncherCommand(const std::string& appFolder, const std::string& photoFolder) {
  CRelauncherCommand command{appFolder + kRelauncherName, {kUpdateDownloadName, kProgramName, kProgramName}};
  if (!photoFolder.empty()) command.Args.push_back(photoFolder);
  return command;
}

bool IsExecutableForThisMachine(const std::string& path) {
  const CElfIdentity theirs = ReadElfIdentity(path);
  return theirs.ElfClass != 0 && theirs == ReadElfIdentity("/proc/self/exe");
}

bool CheckForUpdate(CUserInterface& ui, CProxyClient& client, const CUpdateCheckContext& context) {
  if (context.UpdateCheckAllowed == 0) return false;
  const CRelauncherCommand relauncher = RelauncherCommand(context.AppFolder, context.PhotoFolder);

  ui.BeginWaitCursor();
  ui.ShowProgress(kCheckingForUpdateText);
  auto finish = [&](bool result) {
    ui.HideProgress();
    if (client.IsOpen()) client.CloseSession();
    ui.EndWaitCursor();
    return result;
  };

  if (context.OpenSession(client) != 0) {
    LogPrintf("Update check: no session (%s)", client.LastError().c_str());
    return finish(false);
  }
  int count = 0;
  if (client.GetBinFileCount(kUpdateAccount, count) != 0) {
    LogPrintf("Update check: the published builds could not be listed (%s)", client.LastError().c_str());
    return finish(false);
  }
  bool newer = false;
  for (int i = 0; i < count && !newer; ++i) {
    std::string name, description;
    int version = 0;
    if (client.GetBinFileInfo(kUpdateAccount, i, name, description, version) != 0) break;
    // The name must match exactly, letter case included.
    newer = name == kPublishedBuildName && version > context.RunningVersion;
  }
  if (!newer) return finish(false);

  if (const char* why = WhyNotInstallable(context.AppFolder)) {
    ui.MessageBox(why, kUpdateCaption, EMsgButtons::Ok, EMsgIcon::Information);
    return finish(false);
  }
  if (ui.MessageBox(kNewerVersionQuestion, kUpdateCaption, EMsgButtons::YesNo, EMsgIcon::None) != IDYES) {
    return finish(false);
  }

  ui.ShowProgress(kDownloadingUpdateText);
  const std::string download = context.AppFolder + kUpdateDownloadName;
  if (client.GetBinFile(kUpdateAccount, kPublishedBuildName, download) != 0) {
    LogPrintf("Update check: download failed (%s)", client.LastError().c_str());
    return finish(false);
  }
  client.CloseSession();
  // Only a whole program for this machine is handed to the relauncher; anything else is dropped.
  if (!IsExecutableForThisMachine(download)) {
    LogPrintf("Update check: the download is not a program for this machine");
    std::error_code ec;
    std::filesystem::remove(download, ec);
    return finish(false);
  }
  const bool started = context.StartProgram(relauncher.Exe, relauncher.Args);
  LogPrintf("Update check: relauncher %s", started ? "started" : "could not be started");
  return finish(started);
}

int OpenUpdateSession(CProxyClient& client) {
  std::string user;
  return OpenProxySession(client, user, true);
}

bool CheckForUpdate(CLumoraApp& app) {
  CUpdateCheckContext context;
  context.UpdateCheckAllowed = app.UpdateCheckAllowed;
  context.AppFolder = GetAppFolder();
  context.PhotoFolder = app.PhotoFolder;
  context.OpenSession = OpenUpdateSession;
  context.StartProgram = [](const std::string& exe, const std::vector<std::string>& args) {
    return StartProcess(exe, args) > 0;
  };
  CProxyClient client;
  return CheckForUpdate(app.UserInterface(), client, context);
}
