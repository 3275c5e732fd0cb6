// The pending folder and its unique files: mkstemps, private modes, byte copies and clearing.
#include "platform/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/DiskSync.h"
#include "platform/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The path as the folder clearing compares it: absolute and free of "." and "..".
std::string Normalised(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string PendingFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string base =
      (state != nullptr && state[0] == '/') ? std::string(state) : UserHomeFolder() + "/.local/state";
  return WithSlash(base) + "Lumora/pending/";
}

bool MakePrivateFolder(const std::string& folder, bool closeExisting) {
  if (folder.empty()) return false;
  const fs::path path = fs::path(folder).lexically_normal();
  // Each missing level is made 0700 itself, so no moment exists in which it is open to others.
  fs::path level;
  for (const fs::path& part : path) {
    level /= part;
    if (part.empty() || level == level.root_path()) continue;
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if (closeExisting && (st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string CreateTempFile(const std::string& folder) {
  if (!MakePrivateFolder(folder, Normalised(WithSlash(folder)) == Normalised(PendingFolder()))) return {};
  std::string path = WithSlash(folder) + "jobXXXXXX.tmp";
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return {};
  // mkstemps makes a new file (never an existing one) readable by the user only; the mode is set
  // again so that no umask or library quirk can leave it more open.
  const bool privateMode = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!privateMode) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

std::string CopyToNewTempFile(const std::string& source, const std::string& folder) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {};
  std::string path = CreateTempFile(folder);
  bool ok = !path.empty();
  const int out = ok ? ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
  ok = ok && out >= 0;
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(out, buffer, static_cast<size_t>(n));
  }
  ::close(in);
  // A saved order names this copy, so its bytes and its name reach the disk before the copy counts.
  if (ok) ok = SyncFileToDisk(out);
  if (out >= 0 && ::close(out) != 0) ok = false;
  if (ok) ok = SyncParentFolderToDisk(path);
  if (!ok && !path.empty()) ::unlink(path.c_str());
  return ok ? path : std::string();
}

int ClearPendingFolder(const std::string& folder, const std::set<std::string>& keep) {
  std::set<std::string> kept;
  for (const std::string& path : keep) kept.insert(Normalised(path));
  int deleted = 0;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code statError;
    const fs::file_status status = entry.symlink_status(statError);
    if (statError || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
    if (kept.count(Normalised(entry.path().string())) != 0) continue;
    std::error_code removeError;
    if (fs::remove(entry.path(), removeError)) ++deleted;
  }
  return deleted;
}
