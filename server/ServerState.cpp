// Data-folder helpers, event record and fault table of the reference server.
#include "server/ServerState.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// An error from creating the folder is swallowed here; it surfaces later, when a file helper
// cannot open or write its file.
CServerState::CServerState(fs::path dataFolder) : m_dataFolder(std::move(dataFolder)) {
  std::error_code ec;
  fs::create_directories(m_dataFolder, ec);
}

// Every file helper passes through this gate. Empty or absolute paths and any ".." component give
// nullopt, so even "a/../b", which would stay inside, is refused. "webservice/members.txt" becomes
// dataFolder/webservice/members.txt.
std::optional<fs::path> CServerState::Resolve(const std::string& relative) const {
  fs::path rel(relative);
  if (relative.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel) {
    if (part == "..") return std::nullopt;
  }
  return m_dataFolder / rel;
}

bool CServerState::ReadFile(const std::string& relative, std::string& bytes) const {
  auto path = Resolve(relative);
  if (!path) return false;
  // Binary mode keeps "\r\n" and other bytes unchanged. A file that cannot be opened returns false
  // and leaves bytes as it was.
  std::ifstream in(*path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

bool CServerState::WriteFile(const std::string& relative, const std::string& bytes) const {
  auto path = Resolve(relative);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  // The random salt gives each write its own temporary name, so two concurrent writes of one file
  // never share a temp file. The generator is static and shared, hence its own mutex.
  static std::mt19937_64 rng{std::random_device{}()};
  static std::mutex rngMutex;
  unsigned long long salt;
  {
    std::lock_guard<std::mutex> lock(rngMutex);
    salt = rng();
  }
  // The temporary file sits beside the target, for example "ca.pem.tmp<number>", so the rename
  // stays within one filesystem and readers see either the old content or the new.
  fs::path temp = path->string() + ".tmp" + std::to_string(salt);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed flush removes the partial temporary file and leaves the target untouched.
    if (!out.flush()) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  // If the rename fails, the temporary file is removed and the original file stays as it was.
  fs::rename(temp, *path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool CServerState::AppendFile(const std::string& relative, const std::string& bytes) const {
  auto path = Resolve(relative);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  // O_APPEND puts each write at the current end of the file. The 0644 mode applies only when the
  // file is created here.
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so the loop continues from done. EINTR retries, while
  // an error or a zero-byte write stops the loop and shows up as done falling short.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

bool CServerState::RemoveFile(const std::string& relative) const {
  auto path = Resolve(relative);
  if (!path) return false;
  std::error_code ec;
  return fs::remove(*path, ec);
}

// '%' itself is encoded, so every output decodes back to exactly one input. For example, "a.b"
// becomes "a%2Eb". An empty name maps to a lone "%", which no non-empty name can produce.
std::string CServerState::SafeName(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out.empty() ? "%" : out;
}

// Copies the document tag by tag up to each '<'. Only start tags named CreditCardNumber or
// CCSecurityCode that are not self-closing have their following text replaced.
std::string CServerState::MaskCardData(const std::string& document) {
  std::string out;
  size_t pos = 0;
  while (pos < document.size()) {
    const size_t tag = document.find('<', pos);
    if (tag == std::string::npos) break;
    const size_t nameEnd = document.find_first_of("> \t\r\n/", tag + 1);
    const std::string name =
        document.substr(tag + 1, nameEnd == std::string::npos ? std::string::npos : nameEnd - tag - 1);
    const bool number = strcasecmp(name.c_str(), "CreditCardNumber") == 0;
    const bool code = strcasecmp(name.c_str(), "CCSecurityCode") == 0;
    const size_t textStart = nameEnd == std::string::npos ? std::string::npos : document.find('>', nameEnd);
    // Other tags, self-closing ones and a tag with no closing '>' are copied through their '<',
    // and scanning resumes just after it.
    if ((!number && !code) || textStart == std::string::npos || document[textStart - 1] == '/') {
      out.append(document, pos, tag + 1 - pos);
      pos = tag + 1;
      continue;
    }
    out.append(document, pos, textStart + 1 - pos);
    // The text runs to the next tag; a document cut inside it keeps none of it.
    const size_t textEnd = document.find('<', textStart + 1);
    const std::string text =
        document.substr(textStart + 1, textEnd == std::string::npos ? 0 : textEnd - textStart - 1);
    // Four characters show only when the text is longer than four. "1234567890123456" becomes
    // twelve '*' followed by "3456", and "1234" becomes "****". Nothing is appended for a security
    // code.
    const size_t shown = text.size() > 4 ? 4 : 0;
    if (number) out += std::string(text.size() - shown, '*') + text.substr(text.size() - shown);
    // With no '<' after the masked text, the rest of the document is dropped.
    if (textEnd == std::string::npos) return out;
    pos = textEnd;
  }
  out.append(document, pos, std::string::npos);
  return out;
}

// The memory list and events.log are appended under one lock, so the file's order matches
// Events(). A log file that cannot be opened is skipped without notice.
void CServerState::RecordEvent(const std::string& kind, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  std::string line = kind + " " + text;
  m_events.push_back(line);
  std::ofstream out(m_dataFolder / "events.log", std::ios::app | std::ios::binary);
  out << line << "\n";
}

std::vector<std::string> CServerState::Events() const {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  return m_events;
}

// The kind must be followed by a space, so "PUT" does not match "PUTX ...". With kind "FAULT", the
// event "FAULT PUT cut" yields "PUT cut".
std::vector<std::string> CServerState::EventsOf(const std::string& kind) const {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  std::vector<std::string> out;
  for (const auto& e : m_events) {
    if (e.size() > kind.size() && e.compare(0, kind.size(), kind) == 0 && e[kind.size()] == ' ')
      out.push_back(e.substr(kind.size() + 1));
  }
  return out;
}

// The fault setters and TakeFault share the event mutex. Each setter replaces any earlier fault of
// the type, including its remaining count.
void CServerState::FailNext(const std::string& type, int count, int status) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_faults[type] = CFault{count, status, false, 0};
}

void CServerState::CutNext(const std::string& type, int count) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_faults[type] = CFault{count, 0, true, 0};
}

void CServerState::DelayNext(const std::string& type, int count, int delayMs) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_faults[type] = CFault{count, 0, false, delayMs};
}

// Returns the fault as it was before the decrement, and erases it once Remaining reaches zero. A
// count of 3 serves three requests, while a count of 0 or below still serves one.
std::optional<CFault> CServerState::TakeFault(const std::string& type) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  auto it = m_faults.find(type);
  if (it == m_faults.end()) return std::nullopt;
  CFault fault = it->second;
  if (--it->second.Remaining <= 0) m_faults.erase(it);
  return fault;
}
