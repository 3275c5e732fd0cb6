// Pushing written bytes and folder entries to the disk, behind calls a test can replace.
#pragma once

#include <functional>
#include <string>

// The two calls every write that must survive a power cut goes through: one flushes an open file's
// bytes, the other flushes a folder's list of names (a rename or a new file is only lasting once its
// folder has been flushed). Both return false on a failure the caller must report.
struct CDiskSyncCalls {
  std::function<bool(int fd)> SyncFile;
  std::function<bool(const std::string& folder)> SyncFolder;
};

// The calls in use; by default fsync on the file and on the folder.
CDiskSyncCalls& DiskSyncCalls();
// The default calls, for a test that replaced them to put them back or to pass on to them.
CDiskSyncCalls DefaultDiskSyncCalls();

// Flushes fd's bytes through the calls in use.
bool SyncFileToDisk(int fd);
// Flushes the list of names of folder (empty: the current folder) through the calls in use.
bool SyncFolderToDisk(const std::string& folder);
// Flushes the folder that holds path.
bool SyncParentFolderToDisk(const std::string& path);

// Replaces the calls for the life of the object and puts the previous ones back after.
class CScopedDiskSync {
 public:
  explicit CScopedDiskSync(CDiskSyncCalls calls) : m_saved(DiskSyncCalls()) {
    DiskSyncCalls() = std::move(calls);
  }
  ~CScopedDiskSync() { DiskSyncCalls() = std::move(m_saved); }
  CScopedDiskSync(const CScopedDiskSync&) = delete;
  CScopedDiskSync& operator=(const CScopedDiskSync&) = delete;

 private:
  CDiskSyncCalls m_saved;
};
