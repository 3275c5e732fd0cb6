// What earlier runs left behind and start-up removes: temporary files of writes cut short by a
// kill, and the update download once no update round can still use it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A temporary file must be at least this much older than the start that sweeps it. The sweep runs
// while this process holds the single-instance lock, so no other Lumora is writing; the margin
// keeps a write that the support tool began just before this start (it saves the same session file
// without the lock, and a write lasts well under a second) from losing its file before its rename.
inline constexpr std::chrono::seconds kSweepMinimumAge{10};

// The files start-up cleans up after.
struct CStartupLeftovers {
  std::vector<std::string> WrittenFiles;  // files written through a temporary sibling (session, ini, store)
  std::string UpdateDownload;             // the update download in the program folder
  std::string RelauncherName;             // the program that reads the download while it runs
};

// Deletes the temporary siblings of WrittenFiles last changed before start less the minimum age,
// and UpdateDownload when no process named RelauncherName is running (a relauncher waiting for a
// Lumora to end reads the download later; once it has ended the download is never read again).
// Returns the number of files deleted.
int SweepStartupLeftovers(const CStartupLeftovers& leftovers, std::filesystem::file_time_type start);

// The program's leftovers: the saved session, profile.ini and the profile store at storePath, and
// the update download of the program folder.
CStartupLeftovers ProgramLeftovers(const std::string& storePath);
