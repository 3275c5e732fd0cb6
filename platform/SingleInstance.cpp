// The single-instance lock, the "come to the front" message between two starts and the
// return-to-start request.
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
// How long either side waits for the other's answer, like the classic 200 ms message timeout.
constexpr int kAnswerTimeoutMs = 200;
// A second start may come while the first is between taking the lock and listening: retry briefly.
constexpr int kConnectAttempts = 10;
constexpr auto kConnectRetryDelay = std::chrono::milliseconds(100);

void SetTimeouts(int fd) {
  timeval tv{};
  tv.tv_sec = 0;
  tv.tv_usec = kAnswerTimeoutMs * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads one line (without its '\n') of at most 64 bytes; false on timeout, error or a longer line.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c = 0;
  while (line.size() <= 64) {
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

bool SendLine(int fd, const std::string& text) {
  std::string line = text + "\n";
  return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}
}  // namespace

CSingleInstance::CSingleInstance(std::string runtimeFolder) {
  if (runtimeFolder.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
      runtimeFolder = runtime;
    } else {
      const char* tmp = std::getenv("TMPDIR");
      runtimeFolder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
      if (runtimeFolder.back() != '/') runtimeFolder += '/';
      runtimeFolder += "lumora-" + std::to_string(::getuid());
      m_privateFallback = true;
    }
  }
  if (runtimeFolder.back() != '/') runtimeFolder += '/';
  m_socketPath = runtimeFolder + kName;
  m_lockPath = m_socketPath + ".lock";
}

CSingleInstance::~CSingleInstance() {
  if (m_listener.joinable()) {
    char wake = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakePipe[1], &wake, 1);
    m_listener.join();
  }
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    ::unlink(m_socketPath.c_str());
  }
  for (int fd : m_wakePipe) {
    if (fd >= 0) ::close(fd);
  }
  if (m_lockFd >= 0) ::close(m_lockFd);  // releases the lock; the file stays for the next start
}

bool CSingleInstance::Acquire(std::function<void()> onRaise, std::function<void()> onReturnToStart) {
  if (m_privateFallback) {
    // The shared temporary folder: use our own folder only if it really is ours and private.
    std::string folder = m_socketPath.substr(0, m_socketPath.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
      return true;
    }
  }
  m_lockFd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_lockFd < 0) {
    // A lock file we may not open belongs to a running instance of someone else's making: as with
    // a named object whose access is denied, count it as another instance.
    if (errno == EACCES) {
      m_otherAnswered = AskOtherToRaise();
      return false;
    }
    return true;
  }
  if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (!held) return true;
    m_otherAnswered = AskOtherToRaise();
    return false;
  }

  // We own the lock, so any socket file left here is stale (a previous run was killed).
  ::unlink(m_socketPath.c_str());
  sockaddr_un address{};
  if (!MakeAddress(m_socketPath, address)) return true;  // path too long: no raise requests
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
      ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
    ::close(fd);
    return true;
  }
  m_listenFd = fd;
  m_onRaise = std::move(onRaise);
  m_onReturnToStart = std::move(onReturnToStart);
  m_listener = std::thread([this] { Listen(); });
  return true;
}

void CSingleInstance::Listen() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ServeOne(client);
    ::close(client);
  }
}

void CSingleInstance::ServeOne(int client) {
  SetTimeouts(client);
  std::string line;
  if (!ReadLine(client, line)) return;
  // Hand on first, answer second: a sender that saw the answer knows the request was handed on.
  if (line == kMessage) {
    if (m_onRaise) m_onRaise();
    SendLine(client, kMessage);
  } else if (line == kReturnToStart && m_onReturnToStart) {
    m_onReturnToStart();
    SendLine(client, kReturnToStartAnswer);
  }
}

bool CSingleInstance::AskOtherToRaise() { return Ask(kMessage, kMessage, kConnectAttempts); }

bool CSingleInstance::AskReturnToStart() const { return Ask(kReturnToStart, kReturnToStartAnswer, 1); }

bool CSingleInstance::Ask(const char* request, const char* expectedAnswer, int attempts) const {
  sockaddr_un address{};
  if (!MakeAddress(m_socketPath, address)) return false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kConnectRetryDelay);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      continue;
    }
    SetTimeouts(fd);
    std::string answer;
    bool answered = SendLine(fd, request) && ReadLine(fd, answer) && answer == expectedAnswer;
    ::close(fd);
    return answered;
  }
  return false;
}
