// UpdateLumora: waits until Lumora has ended, puts the downloaded build in its place and starts it.
//
//   UpdateLumora DOWNLOAD TARGET PROGRAM [ARGUMENT]
//
// Names are relative to this program's own folder. The program waits (at least 500 ms, at most
// 60 s) while a process whose executable is named like TARGET (letter case ignored) runs, copies
// DOWNLOAD over TARGET and starts PROGRAM with "/nu" and, when given, ARGUMENT. ARGUMENT is passed
// as one word whatever it contains (a photo folder with blanks stays whole). DOWNLOAD is deleted
// once it has been put in place or refused. The exit code is 0 in every case; any other number of
// arguments does nothing.
//
// This program shares no code with Lumora on purpose: it must keep working while Lumora's files
// are being replaced, so it depends on nothing but the C and C++ libraries.
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(500);
constexpr auto kWaitLimit = std::chrono::milliseconds(60000);
constexpr const char* kNoUpdateFlag = "/nu";

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folder of this executable with a trailing '/'; empty when it cannot be found.
std::string OwnFolder() {
  char link[4096];
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) return {};
  std::string path(link, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

bool ReadAll(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return n == 0;
}

// Executable file name of one process, upper-cased; empty when it cannot be read (kernel threads,
// ended processes). A process of another user whose executable link is hidden is judged by the
// first word of its command line. An executable replaced while running reads "NAME (deleted)".
std::string ProcessName(const std::string& procDir) {
  char link[4096];
  std::string path;
  const ssize_t n = ::readlink((procDir + "/exe").c_str(), link, sizeof link - 1);
  if (n > 0) {
    path.assign(link, static_cast<size_t>(n));
  } else {
    std::string cmdline;
    if (!ReadAll(procDir + "/cmdline", cmdline)) return {};
    path = cmdline.substr(0, cmdline.find('\0'));
  }
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return Upper(LastComponent(path));
}

// True when some process's executable name, upper-cased, equals watchName. A process list that
// cannot be read counts as "not running".
bool IsRunning(const std::string& watchName) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ProcessName("/proc/" + pid) == watchName) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// The machine fields of an ELF header: class, byte order, machine and whether it can be run.
struct CElfIdentity {
  unsigned char ElfClass = 0;
  unsigned char ByteOrder = 0;
  unsigned Machine = 0;
};

// Reads the header of an ELF executable whose header tables lie wholly inside the file (a copy
// cut short loses its section table, which ELF keeps at the end). false for anything else.
bool ReadElfIdentity(const std::string& bytes, CElfIdentity& id) {
  if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return false;
  id.ElfClass = static_cast<unsigned char>(bytes[EI_CLASS]);
  id.ByteOrder = static_cast<unsigned char>(bytes[EI_DATA]);
  // Header fields are read in this machine's byte order; a file of the other order is refused below.
  auto tablesInside = [&](auto header) {
    if (bytes.size() < sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
    id.Machine = header.e_machine;
    const unsigned long long size = bytes.size();
    const unsigned long long programEnd =
        header.e_phoff + static_cast<unsigned long long>(header.e_phnum) * header.e_phentsize;
    const unsigned long long sectionEnd =
        header.e_shoff + static_cast<unsigned long long>(header.e_shnum) * header.e_shentsize;
    return header.e_phnum > 0 && programEnd <= size && sectionEnd <= size;
  };
  if (id.ElfClass == ELFCLASS64) return tablesInside(Elf64_Ehdr{});
  if (id.ElfClass == ELFCLASS32) return tablesInside(Elf32_Ehdr{});
  return false;
}

// True when bytes are a whole executable for the machine this program runs on.
bool IsExecutableForThisMachine(const std::string& bytes) {
  std::string own;
  CElfIdentity mine, theirs;
  if (!ReadAll("/proc/self/exe", own) || !ReadElfIdentity(own, mine)) return false;
  if (!ReadElfIdentity(bytes, theirs)) return false;
  return mine.ElfClass == theirs.ElfClass && mine.ByteOrder == theirs.ByteOrder &&
         mine.Machine == theirs.Machine;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes bytes over target through a temporary file in the target's folder that is renamed into
// place, so the target is either the old program or the whole new one, never a part. The target's
// permission bits are kept (a new target gets rwxr-xr-x less the umask).
bool ReplaceFile(const std::string& bytes, const std::string& target) {
  mode_t mode = 0755;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const std::string folder = target.substr(0, target.rfind('/') + 1);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Starts program with args, handing on only standard input, output and error.
void Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1;
  if (count != 3 && count != 4) return 0;

  const std::string folder = OwnFolder();
  if (folder.empty()) return 0;
  const std::string source = folder + argv[1];
  const std::string target = folder + argv[2];
  const std::string program = folder + argv[3];
  std::vector<std::string> args{kNoUpdateFlag};
  if (count == 4) args.emplace_back(argv[4]);
  const std::string watchName = Upper(LastComponent(argv[2]));

  // The test comes before the first wait, so there is always at least one wait.
  const auto start = std::chrono::steady_clock::now();
  bool running;
  do {
    running = IsRunning(watchName);
    std::this_thread::sleep_for(kWaitStep);
  } while (running && std::chrono::steady_clock::now() - start < kWaitLimit);

  // A download that is not a whole program for this machine is never put in place.
  // The download is removed once the round is decided: put in place or refused, it is never used
  // again, and a copy left in the program folder would only take space.
  std::string download;
  const bool readable = ReadAll(source, download);
  const bool replaced = readable && IsExecutableForThisMachine(download) && ReplaceFile(download, target);
  ::unlink(source.c_str());
  if (replaced) Start(program, args);
  return 0;
}
