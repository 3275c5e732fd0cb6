// Process start through posix_spawn and the process test through /proc.
#include "platform/Process.h"

#include <dirent.h>
#include <spawn.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/TextCompare.h"

extern char** environ;

pid_t StartProcess(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv needs char*, so words keeps the strings alive until posix_spawn returns.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, every descriptor from 3 upwards is closed before exe runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no inherited descriptors beyond 0, 1, 2
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number, and pid is valid only when that is 0.
  return rc == 0 ? pid : -1;
}

namespace {
std::string BaseName(std::string path) {
  constexpr std::string_view kDeleted = " (deleted)";
  // readlink of /proc/<pid>/exe appends " (deleted)" when the file was removed; stripping it lets
  // the name still match.
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Executable file name of one process, or empty (kernel threads, zombies, vanished processes).
std::string ExecutableName(const std::string& procDir) {
  char link[4096];
  ssize_t n = ::readlink((procDir + "/exe").c_str(), link, sizeof link - 1);
  if (n > 0) return BaseName(std::string(link, static_cast<size_t>(n)));
  std::string cmdline;
  // cmdline holds NUL-separated arguments; the text before the first NUL is argv[0]. When there is
  // no NUL, find returns npos and the whole text is used.
  if (!ReadWholeFile(procDir + "/cmdline", cmdline)) return {};
  return BaseName(cmdline.substr(0, cmdline.find('\0')));
}
}  // namespace

bool IsProcessRunning(const std::string& exeName) {
  // An empty name is refused because ExecutableName returns empty for kernel threads and vanished
  // processes, which would otherwise match.
  if (exeName.empty()) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    std::string name = entry->d_name;
    // Only all-digit entries of /proc are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (EqualNoCase(ExecutableName("/proc/" + name), exeName)) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}
