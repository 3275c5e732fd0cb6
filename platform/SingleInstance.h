// One running Lumora per user: an advisory lock file plus a local socket that tells the running
// instance to come to the front or to return to its first page.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// The first instance takes an exclusive lock on "<name>.lock" in the runtime folder and listens on
// the Unix-domain socket "<name>" beside it. A later instance finds the lock taken, connects,
// sends the message text and reads it back as the running instance's answer; the running instance
// then calls its raise callback. The lock is released when the object is destroyed or the process
// ends, however it ends.
//
// The socket speaks one line each way, ending in '\n':
//   "Quenby Lumora App"  -> raise callback, answer "Quenby Lumora App" (a later start's request)
//   "ReturnToStart"      -> return-to-start callback, answer "1" (any program may send it)
// Any other line, or a request whose callback is not set, is closed without an answer.
class CSingleInstance {
 public:
  static constexpr const char* kName = "Quenby Lumora-{7B21C9D4-3E5A-11d4-8C2F-0A4B6D8E9F13}";
  static constexpr const char* kMessage = "Quenby Lumora App";
  static constexpr const char* kReturnToStart = "ReturnToStart";
  static constexpr const char* kReturnToStartAnswer = "1";

  // runtimeFolder: where lock and socket live. Empty: $XDG_RUNTIME_DIR, or when that is unset a
  // folder lumora-<uid> in $TMPDIR (default /tmp) made private to the user (so that users neither block nor
  // spoof each other); if that folder is not private, the start is not blocked.
  explicit CSingleInstance(std::string runtimeFolder = {});
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // true: this is the only instance; from now on a later start calls onRaise and a return-to-start
  // request calls onReturnToStart. Both run on a listener thread of this object: a window system
  // must hand them over to its own thread.
  // false: another instance holds the lock (it has been asked to come to the front if it answered).
  // When the lock cannot be made at all (runtime folder missing), the start is not blocked: true.
  bool Acquire(std::function<void()> onRaise, std::function<void()> onReturnToStart = {});

  // Sends the return-to-start request to the instance listening in this object's runtime folder;
  // true when it answered (it has then handed the request on).
  bool AskReturnToStart() const;

  // After Acquire returned false: whether the running instance answered the raise request.
  bool OtherAnswered() const { return m_otherAnswered; }

  const std::string& LockPath() const { return m_lockPath; }
  const std::string& SocketPath() const { return m_socketPath; }

 private:
  void Listen();
  void ServeOne(int client);
  bool AskOtherToRaise();
  // Sends request and waits for expectedAnswer; connecting is tried attempts times.
  bool Ask(const char* request, const char* expectedAnswer, int attempts) const;

  bool m_privateFallback = false;
  std::string m_lockPath;
  std::string m_socketPath;
  int m_lockFd = -1;
  int m_listenFd = -1;
  int m_wakePipe[2] = {-1, -1};
  bool m_otherAnswered = false;
  std::function<void()> m_onRaise;
  std::function<void()> m_onReturnToStart;
  std::thread m_listener;
};
