// Day log writing and purging.
#include "appcore/DayLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TextCompare.h"

namespace {
std::mutex g_mutex;
bool g_on = false;
std::string g_folder;

std::string Folder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_folder;
}

bool EndsWithLogNoCase(const std::string& name) {
  return name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".log");
}
}  // namespace

void SetLogging(bool on, const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_on = on;
  g_folder = folder;
  if (!g_folder.empty() && g_folder.back() != '/') g_folder += '/';
}

bool IsLogging() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_on;
}

std::string DayLogName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[32];
  std::strftime(name, sizeof name, "lmlog_%m%d%y.log", &local);
  return name;
}

void WriteLogLine(const std::string& text) {
  if (!IsLogging()) return;
  std::string path = Folder() + DayLogName(std::time(nullptr));
  // The log holds customer names, addresses, e-mail addresses and phone numbers: it is for its
  // user only, and a log that an older version left more open is closed down before it grows.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 ||
      ((st.st_mode & 07777) != kPrivateFileMode && ::fchmod(fd, kPrivateFileMode) != 0)) {
    ::close(fd);
    return;
  }
  // One write for text and line end, so a line is never split by another writer's line.
  std::string line = text + "\r\n";
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void LogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DayLogSink().VPrintf(format, args);
  va_end(args);
}

void CDayLogSink::Line(const std::string& text) { WriteLogLine(text); }

bool CDayLogSink::Enabled() const { return IsLogging(); }

CLogSink& DayLogSink() {
  static CDayLogSink sink;
  return sink;
}

void PurgeOldLogs(int days) { PurgeOldLogs(days, std::time(nullptr)); }

void PurgeOldLogs(int days, std::time_t now) {
  if (!IsLogging()) return;
  // The names of the last `days` calendar days. Stepping by calendar day (at noon) rather than by
  // 86,400 seconds keeps a day from being skipped when a clock change makes a day 23 hours long.
  std::vector<std::string> keep;
  std::tm today{};
  localtime_r(&now, &today);
  for (int i = 0; i < days; ++i) {
    std::tm day = today;
    day.tm_mday -= i;
    day.tm_hour = 12;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    std::time_t t = std::mktime(&day);
    if (t != static_cast<std::time_t>(-1)) keep.push_back(DayLogName(t));
  }

  std::string folder = Folder();
  std::error_code ec;
  std::vector<std::filesystem::path> doomed;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& entry = *it;
    std::string name = entry.path().filename().string();
    if (!EndsWithLogNoCase(name) || entry.is_directory(ec)) continue;
    bool kept = false;
    for (const std::string& k : keep) kept = kept || EqualNoCase(name, k);
    if (!kept) doomed.push_back(entry.path());
  }
  for (const auto& path : doomed) std::filesystem::remove(path, ec);
}
