// Shared state of the reference server: its data folder, one lock, file helpers, events and faults.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A fault waiting for the next requests of one type ("ADDORDER", "PUT", a web-service method name,
// or any other name a route asks for). Faults of a type are used one request at a time.
struct CFault {
  int Remaining = 1;     // how many more requests it applies to
  int Status = 0;        // answer this status instead of serving the request (0: serve normally)
  bool CutBody = false;  // serve normally but break the connection half-way through the body
  int DelayMs = 0;       // wait this long before answering
};

class CServerState {
 public:
  explicit CServerState(std::filesystem::path dataFolder);

  const std::filesystem::path& DataFolder() const { return m_dataFolder; }

  // Every route takes this lock while it reads or changes the stored data.
  std::mutex& Mutex() { return m_mutex; }

  // Files below the data folder; `relative` must not climb out of it (false when it would).
  bool ReadFile(const std::string& relative, std::string& bytes) const;
  // Atomic replace (temporary file + rename); creates missing folders.
  bool WriteFile(const std::string& relative, const std::string& bytes) const;
  bool RemoveFile(const std::string& relative) const;
  // Adds bytes at the end of a file (created when missing) in one write; false when not all of
  // them were written.
  bool AppendFile(const std::string& relative, const std::string& bytes) const;

  // A name (user, album, photo...) turned into one safe path component: letters, digits, '-' and
  // '_' stay, every other byte becomes %XX, so distinct names never meet in one file.
  static std::string SafeName(const std::string& name);

  // An order document as the server may keep it: the text of every CreditCardNumber element (name
  // compared without regard to case) cut to its last four characters behind '*', and every
  // CCSecurityCode element emptied. The server never stores a whole card number or security code.
  static std::string MaskCardData(const std::string& document);

  // Events are kept in memory and appended to events.log in the data folder (one line each).
  void RecordEvent(const std::string& kind, const std::string& text);
  std::vector<std::string> Events() const;
  // Events of one kind, texts only.
  std::vector<std::string> EventsOf(const std::string& kind) const;

  // Fault injection. A later call for the same type replaces the earlier fault.
  void FailNext(const std::string& type, int count, int status);
  void CutNext(const std::string& type, int count);
  void DelayNext(const std::string& type, int count, int delayMs);
  // Takes the fault for one request of this type, if one is waiting.
  std::optional<CFault> TakeFault(const std::string& type);

 private:
  std::optional<std::filesystem::path> Resolve(const std::string& relative) const;

  std::filesystem::path m_dataFolder;
  std::mutex m_mutex;
  mutable std::mutex m_eventMutex;
  std::vector<std::string> m_events;
  std::map<std::string, CFault> m_faults;
};
