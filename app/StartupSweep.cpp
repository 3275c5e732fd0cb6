// Start-up's removal of temporary files of cut-short writes and of a used update download.
#include "app/StartupSweep.h"

#include "app/UpdateCheck.h"
#include "appcore/Config.h"
#include "model/LMSession.h"
#include "platform/AtomicFile.h"
#include "platform/Process.h"

// Adds up every removal: the count each SweepTemporarySiblings call reports, plus one for the
// update download.
int SweepStartupLeftovers(const CStartupLeftovers& leftovers, std::filesystem::file_time_type start) {
  int deleted = 0;
  for (const std::string& path : leftovers.WrittenFiles) {
    // The cutoff is start minus kSweepMinimumAge (10 s). A temporary sibling last changed 20 s
    // before this start is removed, and one changed 5 s before is kept.
    deleted += SweepTemporarySiblings(path, start - kSweepMinimumAge);
  }
  std::error_code ec;
  // The conditions short-circuit, so removal is only tried when a download path is set and no
  // relauncher is running. Removal with an error code does not throw; a missing file returns false
  // and is not counted.
  if (!leftovers.UpdateDownload.empty() && !IsProcessRunning(leftovers.RelauncherName) &&
      std::filesystem::remove(leftovers.UpdateDownload, ec)) {
    ++deleted;
  }
  return deleted;
}

CStartupLeftovers ProgramLeftovers(const std::string& storePath) {
  CStartupLeftovers leftovers;
  // These paths are rebuilt from GetAppFolder at each call, so a folder set for tests is swept
  // instead of the executable's folder.
  leftovers.WrittenFiles = {GetAppFolder() + CLMSession::kFileName, GetProfilePath(), storePath};
  leftovers.UpdateDownload = GetAppFolder() + kUpdateDownloadName;
  leftovers.RelauncherName = kRelauncherName;
  return leftovers;
}
