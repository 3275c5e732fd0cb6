// The per-user profile store: a small typed INI dialect in one file, merged and replaced under a lock.
//
// File form, one value per line:
//   [Section]
//   "key"=dword:0000002a
//   "key"="text"
// Section names, keys and texts escape backslash, quote, ']' and control bytes, so any byte string
// survives a round trip. A line that does not parse is skipped; so are values under a damaged
// section header.
#include "platform/ProfileStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Brackets and quotes are escaped, so a name cannot end its header early and a text cannot end its
// quotes early. Example: "a]b" is written as a\x5db; other control bytes and 0x7f get two
// lower-case hex digits.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f || c == ']' || c == '[') {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
}

// Reads escaped text from s at pos up to the terminator (not included); pos ends on the terminator.
bool ReadEscaped(std::string_view s, size_t& pos, char terminator, std::string& out) {
  // An escaped terminator such as \" is consumed as an escape, so it never stops the loop.
  out.clear();
  while (pos < s.size() && s[pos] != terminator) {
    char c = s[pos++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos++];
    switch (e) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 > s.size()) return false;
        int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        return false;
    }
  }
  // Also false on an unknown escape or a \x without two hex digits; true only when the terminator
  // was reached, with pos on it.
  return pos < s.size();
}

// The key must start the line and be followed directly by '=', with no blanks allowed. A dword
// takes 1 to 8 hex digits in either case.
bool ParseValueLine(std::string_view line, std::string& key, CProfileStore::Value& value) {
  if (line.empty() || line.front() != '"') return false;
  size_t pos = 1;
  if (!ReadEscaped(line, pos, '"', key)) return false;
  ++pos;
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string_view rest = line.substr(pos + 1);
  constexpr std::string_view kDword = "dword:";
  if (rest.substr(0, kDword.size()) == kDword) {
    std::string_view digits = rest.substr(kDword.size());
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + static_cast<uint32_t>(d);
    }
    // Through int32_t the bits keep their sign: "dword:ffffffff" reads as -1.
    value = static_cast<int>(static_cast<int32_t>(n));
    return true;
  }
  if (rest.empty() || rest.front() != '"') return false;
  size_t textPos = 1;
  std::string text;
  // Bytes after the closing quote make the line invalid.
  if (!ReadEscaped(rest, textPos, '"', text) || textPos + 1 != rest.size()) return false;
  value = std::move(text);
  return true;
}

using SectionMap = std::map<std::string, std::map<std::string, CProfileStore::Value>>;

SectionMap Parse(const std::string& bytes) {
  SectionMap sections;
  // section stays null before the first header and after a damaged one, so value lines there are
  // dropped. A repeated section merges into the first, and a repeated key keeps its last value.
  std::map<std::string, CProfileStore::Value>* section = nullptr;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + pos, end - pos);
    pos = end + 1;
    // Lines ending in CRLF parse the same as LF lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t namePos = 1;
      std::string name;
      // A header must end exactly at its ']'; any trailing byte marks it damaged.
      bool ok = ReadEscaped(line, namePos, ']', name) && namePos + 1 == line.size();
      section = ok ? &sections[name] : nullptr;
      continue;
    }
    std::string key;
    CProfileStore::Value value;
    if (section != nullptr && ParseValueLine(line, key, value)) (*section)[key] = std::move(value);
  }
  // A section header with no readable values under it holds nothing.
  std::erase_if(sections, [](const auto& entry) { return entry.second.empty(); });
  return sections;
}

std::string Serialize(const SectionMap& sections) {
  // The leading ';' line is skipped by Parse. Maps iterate in sorted order, so a rewrite sorts
  // sections and keys.
  std::string out = "; Brindle Camera Lumora per-user settings\n";
  for (const auto& [name, values] : sections) {
    out += '[';
    AppendEscaped(out, name);
    out += "]\n";
    for (const auto& [key, value] : values) {
      out += '"';
      AppendEscaped(out, key);
      out += "\"=";
      if (const int* n = std::get_if<int>(&value)) {
        char hex[16];
        // The int's unsigned bits as 8 hex digits: -1 gives ffffffff, which ParseValueLine turns
        // back into -1.
        std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<unsigned>(*n));
        out += hex;
      } else {
        out += '"';
        AppendEscaped(out, std::get<std::string>(value));
        out += '"';
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

// Holds an exclusive lock on the lock file beside the store for as long as it lives.
class CStoreLock {
 public:
  // The lock sits on a separate ".lock" file because the store itself is replaced by rename, and a
  // lock on it would stay with the replaced file. The parent folder is created first so that open
  // can succeed. EINTR retries the lock; any other error leaves Held() false.
  explicit CStoreLock(const std::string& storePath) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(storePath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    m_fd = ::open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~CStoreLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
  }
  CStoreLock(const CStoreLock&) = delete;
  CStoreLock& operator=(const CStoreLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};
}  // namespace

// The file is read at construction, so the first Get finds a filled map.
CProfileStore::CProfileStore(std::string path) : m_path(std::move(path)) { Refresh(); }

CProfileStore::~CProfileStore() {
  // Pending changes from an unfinished batch are written here; a failure cannot be reported.
  if (!m_pending.empty()) Flush();
}

std::string CProfileStore::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is absolute; otherwise the default is ~/.config.
  std::string base = (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : UserHomeFolder() + "/.config";
  return base + "/Tarnex/Brindle Camera Lumora.ini";
}

CProfileStore::CFileIdentity CProfileStore::IdentityOf(const struct stat& st) {
  CFileIdentity id;
  id.Device = st.st_dev;
  id.Inode = st.st_ino;
  id.Size = st.st_size;
  // Nanosecond times, together with device and inode, mean that a file replaced by rename (new
  // inode) or rewritten in place is seen as changed.
  id.Modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  id.Changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return id;
}

void CProfileStore::ReadWithIdentity(const std::string& path, std::string& bytes, CFileIdentity& id) {
  bytes.clear();
  id = CFileIdentity{};
  // Identity and bytes come from the same descriptor, so they describe the same file even if it is
  // replaced in between. A missing or non-regular file gives empty bytes and an empty identity.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    id = IdentityOf(st);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
      // The buffer grows by 64 KiB each time it fills, so a file that grew after fstat is still
      // read to its end.
      if (done == bytes.size()) bytes.resize(done + 65536);
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
}

void CProfileStore::Refresh() const {
  struct stat st {};
  const CFileIdentity now = ::stat(m_path.c_str(), &st) == 0 ? IdentityOf(st) : CFileIdentity{};
  // An unchanged identity keeps the parsed map without reading the file.
  if (now == m_seen) return;
  std::string bytes;
  ReadWithIdentity(m_path, bytes, m_seen);
  Rebuild(bytes);
  m_seenBytes = std::move(bytes);
}

void CProfileStore::Rebuild(const std::string& bytes) const {
  m_sections = Parse(bytes);
  // Unflushed changes are applied again in their original order, so the process's own writes stay
  // visible over a file changed by another process.
  for (const CChange& change : m_pending) Apply(m_sections, change);
}

void CProfileStore::Apply(SectionMap& sections, const CChange& change) {
  if (change.NewValue) {
    sections[change.Section][change.Key] = *change.NewValue;
    return;
  }
  auto s = sections.find(change.Section);
  if (s == sections.end()) return;
  s->second.erase(change.Key);
  // An emptied section is removed, so Serialize never writes an empty header.
  if (s->second.empty()) sections.erase(s);
}

const std::map<std::string, std::map<std::string, CProfileStore::Value>>& CProfileStore::Sections() const {
  Refresh();
  return m_sections;
}

std::optional<CProfileStore::Value> CProfileStore::Get(const std::string& section,
                                                       const std::string& key) const {
  Refresh();
  auto s = m_sections.find(section);
  if (s == m_sections.end()) return std::nullopt;
  auto v = s->second.find(key);
  if (v == s->second.end()) return std::nullopt;
  return v->second;
}

bool CProfileStore::Has(const std::string& section, const std::string& key) const {
  return Get(section, key).has_value();
}

int CProfileStore::GetInt(const std::string& section, const std::string& key, int def) const {
  std::optional<Value> v = Get(section, key);
  // A text where an integer is asked for is treated as missing, like a value of the wrong type.
  return (v && std::holds_alternative<int>(*v)) ? std::get<int>(*v) : def;
}

std::string CProfileStore::GetString(const std::string& section, const std::string& key,
                                     const std::string& def) const {
  std::optional<Value> v = Get(section, key);
  return (v && std::holds_alternative<std::string>(*v)) ? std::get<std::string>(*v) : def;
}

bool CProfileStore::WriteInt(const std::string& section, const std::string& key, int value) {
  return Change(CChange{section, key, Value(value)});
}

bool CProfileStore::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
  return Change(CChange{section, key, Value(value)});
}

bool CProfileStore::DeleteValue(const std::string& section, const std::string& key) {
  // A missing value needs no write, and true is returned.
  if (!Has(section, key)) return true;
  return Change(CChange{section, key, std::nullopt});
}

bool CProfileStore::Change(CChange change) {
  Refresh();
  // The change is applied to the map at once, so reads see it before it is written; inside a batch
  // it only waits in m_pending.
  Apply(m_sections, change);
  m_pending.push_back(std::move(change));
  if (m_batchDepth > 0) return true;
  return Flush();
}

bool CProfileStore::Flush() {
  if (m_pending.empty()) return true;
  // The lock spans reread, merge and write, so two processes flushing at once cannot drop each
  // other's changes.
  CStoreLock lock(m_path);
  if (!lock.Held()) return false;
  // Another process may have replaced the file since it was last read: merge into what is there now.
  std::string bytes;
  CFileIdentity id;
  ReadWithIdentity(m_path, bytes, id);
  // Bytes, not identity, decide: when the file differs from what was last read, the map is rebuilt
  // from it plus the pending changes.
  if (bytes != m_seenBytes) Rebuild(bytes);
  m_seen = id;
  m_seenBytes = std::move(bytes);
  std::string out = Serialize(m_sections);
  // The store holds the customer's name, addresses and e-mail: readable by the user only.
  if (!WriteFileAtomically(m_path, out, 0600)) return false;
  m_pending.clear();
  struct stat st {};
  // The identity of the file just written is recorded, so the next Refresh does not read the
  // process's own write again.
  m_seen = ::stat(m_path.c_str(), &st) == 0 ? IdentityOf(st) : CFileIdentity{};
  m_seenBytes = std::move(out);
  return true;
}

// Batches nest by counting depth; only the outermost Commit flushes.
CProfileStore::CBatch::CBatch(CProfileStore& store) : m_store(&store) { ++m_store->m_batchDepth; }

CProfileStore::CBatch::~CBatch() {
  if (m_store != nullptr) Commit();
}

bool CProfileStore::CBatch::Commit() {
  CProfileStore* store = m_store;
  if (store == nullptr) return true;
  // Cleared first, so a second Commit or the destructor does nothing.
  m_store = nullptr;
  if (--store->m_batchDepth > 0) return true;
  return store->Flush();
}
