// Records the calls through the disk-sync seam with a listing of the written file's folder at each
// call, and checks the order a lasting write must keep: bytes written, file flushed, name changed,
// folder flushed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DiskSync.h"

using CListing = std::map<std::string, ino_t>;  // name -> inode of one folder

inline CListing ListFolder(const std::filesystem::path& folder) {
  CListing listing;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0) listing[entry.path().filename().string()] = st.st_ino;
  }
  return listing;
}

inline ino_t InodeOf(const CListing& listing, const std::string& name) {
  const auto found = listing.find(name);
  return found == listing.end() ? 0 : found->second;
}

// One call through the sync seam with what the folder looked like at that moment.
struct CSyncCall {
  bool IsFolder = false;
  ino_t File = 0;      // the flushed file
  off_t FileSize = 0;  // its size when flushed
  std::string Folder;  // the flushed folder
  CListing Listing;    // the written file's folder at the time of the call
};

// Records every sync call and passes it on to the real one (or fails it when told to).
class CSyncRecorder {
 public:
  explicit CSyncRecorder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  CDiskSyncCalls Calls() {
    const CDiskSyncCalls real = DefaultDiskSyncCalls();
    return {[this, real](int fd) {
              struct stat st {};
              ::fstat(fd, &st);
              Recorded.push_back({false, st.st_ino, st.st_size, {}, ListFolder(m_folder)});
              return !FailFile && real.SyncFile(fd);
            },
            [this, real](const std::string& folder) {
              Recorded.push_back({true, 0, 0, folder, ListFolder(m_folder)});
              return !FailFolder && real.SyncFolder(folder);
            }};
  }

  std::vector<CSyncCall> Recorded;
  bool FailFile = false;
  bool FailFolder = false;

 private:
  std::filesystem::path m_folder;
};

// Checks that the write of path went through exactly one flush of the file and then one of its
// folder, that the flushed file is the one now under the name with all its bytes, that (for a
// write through a temporary file) the name changed between the two flushes, and that no temporary
// file is left.
inline void ExpectFlushedThenNamed(const CSyncRecorder& recorder, const std::string& path,
                                   bool renamesIntoPlace) {
  namespace fs = std::filesystem;
  const std::string name = fs::path(path).filename().string();
  const fs::path folder = fs::path(path).parent_path();
  struct stat written {};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);

  const std::vector<CSyncCall>& calls = recorder.Recorded;
  ASSERT_EQ(calls.size(), 2u) << "one flush of the file, one of its folder";
  const CSyncCall& file = calls[0];
  const CSyncCall& dir = calls[1];
  ASSERT_FALSE(file.IsFolder) << "the folder was flushed before the file";
  ASSERT_TRUE(dir.IsFolder);
  EXPECT_EQ(file.File, written.st_ino) << "the flushed file is not the one under the name";
  EXPECT_EQ(file.FileSize, written.st_size) << "flushed before all bytes were written";
  if (renamesIntoPlace) {
    EXPECT_NE(InodeOf(file.Listing, name), written.st_ino) << "renamed before its bytes were flushed";
  }
  EXPECT_EQ(InodeOf(dir.Listing, name), written.st_ino) << "the folder was flushed before the rename";
  EXPECT_EQ(fs::canonical(dir.Folder), fs::canonical(folder));
  for (const auto& [left, inode] : ListFolder(folder)) {
    EXPECT_FALSE(IsTemporarySiblingName(left, name)) << "temporary file left: " << left;
  }
}
