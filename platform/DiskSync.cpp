// fsync on files and folders, replaceable for tests.
#include "platform/DiskSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {
bool FsyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A file system that cannot flush a folder at all (EINVAL, ENOTSUP: some network and special file
// systems) keeps its names as well as it can; that is not a failure of this write.
bool FsyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    ok = errno == EINVAL || errno == ENOTSUP;
    break;
  }
  ::close(fd);
  return ok;
}
}  // namespace

CDiskSyncCalls DefaultDiskSyncCalls() { return {FsyncFile, FsyncFolder}; }

CDiskSyncCalls& DiskSyncCalls() {
  static CDiskSyncCalls calls = DefaultDiskSyncCalls();
  return calls;
}

bool SyncFileToDisk(int fd) { return DiskSyncCalls().SyncFile(fd); }

bool SyncFolderToDisk(const std::string& folder) { return DiskSyncCalls().SyncFolder(folder); }

bool SyncParentFolderToDisk(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return SyncFolderToDisk({});
  return SyncFolderToDisk(slash == 0 ? "/" : path.substr(0, slash));
}
