// Atomic whole-file replacement through a temporary file and rename.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/DiskSync.h"

namespace {
// Loops because write may take fewer bytes than asked; EINTR retries the same write, and any other
// error returns false with part of the bytes already written. Empty bytes return true without a
// write.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The temporary file is made with mode 0600 (mkstemp), so the bytes are never readable by others
// on the way; the final mode is set before the rename makes the file visible under its name. The
// bytes reach the disk before the rename and the folder's new entry right after it, so a power
// cut leaves the old file or the new one, never an empty one or none.
bool WriteThroughTemporary(const std::string& path, const std::string& bytes, mode_t mode, bool keepOldMode) {
  std::string tempName = path + ".XXXXXX";
  // mkstemp creates and opens the file and replaces the six X in tempName with random letters and
  // digits, so tempName holds the real name afterwards. The file sits in path's own folder, so the
  // rename below only renames within that folder.
  int fd = ::mkstemp(tempName.data());
  if (fd < 0) return false;

  struct stat old {};
  // A failed stat (no file at path yet) keeps the mode passed in; "& 07777" keeps only the
  // permission bits and drops the file type bits of st_mode.
  if (keepOldMode && ::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && SyncFileToDisk(fd);
  // The descriptor is closed on every path; close can report a write error that surfaced late, so
  // its result joins ok.
  ok = (::close(fd) == 0) && ok;
  // The rename runs only when mode, bytes and flush all succeeded; until then the file at path is
  // untouched.
  if (ok) ok = ::rename(tempName.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tempName.c_str());
    return false;
  }
  // Reached only after a successful rename, so a false here means the new file is already in
  // place.
  return SyncParentFolderToDisk(path);
}
}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned newFileMode) {
  std::filesystem::path target(path);
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be made shows up as mkstemp
  // failing.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  return WriteThroughTemporary(path, bytes, static_cast<mode_t>(newFileMode), true);
}

bool CreatePrivateFolders(const std::string& path) {
  std::filesystem::path folder;
  // Iterating a path gives its parts: "/a/b" gives "/", "a", "b", so folder becomes "/", "/a",
  // "/a/b" in turn, and each level is made parent first. EEXIST lets folders that already exist
  // pass with their mode unchanged.
  for (const auto& part : std::filesystem::path(path)) {
    folder /= part;
    if (::mkdir(folder.c_str(), static_cast<mode_t>(kPrivateFolderMode)) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

bool WritePrivateFileAtomically(const std::string& path, const std::string& bytes) {
  const std::filesystem::path target(path);
  // A folder failure returns before any temporary file is made.
  if (target.has_parent_path() && !CreatePrivateFolders(target.parent_path().string())) return false;
  // keepOldMode is false, so fchmod sets 0600 even when the existing file was more open.
  return WriteThroughTemporary(path, bytes, static_cast<mode_t>(kPrivateFileMode), false);
}

bool IsTemporarySiblingName(const std::string& name, const std::string& fileName) {
  // Example: fileName "a.ini" (5 characters) needs a name of 5 + 1 + 6 = 12 characters, such as
  // "a.ini.Ab3xQ9".
  if (name.size() != fileName.size() + 1 + kTemporarySuffixLength) return false;
  if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') return false;
  for (size_t i = fileName.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

int SweepTemporarySiblings(const std::string& path, std::filesystem::file_time_type olderThan) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string fileName = target.filename().string();
  if (fileName.empty()) return 0;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  int deleted = 0;
  std::error_code ec;
  // With an error code, a folder that cannot be opened yields no entries, so the sweep returns 0.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!IsTemporarySiblingName(entry.path().filename().string(), fileName)) continue;
    std::error_code statError;
    // symlink_status does not follow links, so a link bearing a matching name is neither followed
    // nor deleted.
    if (!fs::is_regular_file(entry.symlink_status(statError)) || statError) continue;
    const fs::file_time_type written = fs::last_write_time(entry.path(), statError);
    // Files written at or after olderThan are left alone, so a temporary that a running write may
    // still be filling survives.
    if (statError || written >= olderThan) continue;
    std::error_code removeError;
    // A file that cannot be removed is not counted, and the sweep goes on.
    if (fs::remove(entry.path(), removeError)) ++deleted;
  }
  return deleted;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A folder can be opened read-only, but reading it fails, so it is refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Reads until read returns 0 instead of trusting st_size, so files whose stat size is 0 or
  // changes (such as /proc entries) are read whole.
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // On a read error, bytes keeps what was read before it.
  return ok;
}
