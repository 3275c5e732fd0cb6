// profile.ini reader and writer with private-profile semantics.
#include "platform/IniFile.h"

#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TextCompare.h"

namespace {
// Longest text a read returns: the classic 260-character buffer less its terminator.
constexpr size_t kMaxValueLength = 259;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One physical line of the file: its text without the line break, and the break itself.
struct CLine {
  std::string_view Text;
  std::string_view Newline;
};

std::vector<CLine> SplitLines(std::string_view bytes) {
  std::vector<CLine> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) {
      lines.push_back({bytes.substr(pos), {}});
      break;
    }
    size_t textEnd = (end > pos && bytes[end - 1] == '\r') ? end - 1 : end;
    lines.push_back({bytes.substr(pos, textEnd - pos), bytes.substr(textEnd, end + 1 - textEnd)});
    pos = end + 1;
  }
  return lines;
}

// The section name when the line is a [section] header.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  size_t close = line.find(']');
  if (close != std::string_view::npos) line = line.substr(0, close);
  return Trim(line);
}

// Key and raw value when the line is key=value (comments and other lines give nothing).
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(trimmed.substr(0, eq));
  value = Trim(trimmed.substr(eq + 1));
  return true;
}

// Where a key was found: the index of its line, or of the last line of the first matching section.
struct CLocation {
  std::optional<size_t> KeyLine;
  std::optional<size_t> SectionEnd;  // last non-blank line of the first matching section
};

CLocation Find(const std::vector<CLine>& lines, std::string_view section, std::string_view key) {
  CLocation where;
  bool inSection = false;
  bool firstSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i].Text)) {
      inSection = EqualNoCase(*name, section);
      firstSection = inSection && !where.SectionEnd;
      if (firstSection) where.SectionEnd = i;
      continue;
    }
    if (!inSection) continue;
    if (firstSection && !Trim(lines[i].Text).empty()) where.SectionEnd = i;
    std::string_view k, v;
    if (KeyValue(lines[i].Text, k, v) && EqualNoCase(k, key)) {
      where.KeyLine = i;
      return where;
    }
  }
  return where;
}

// A byte-order mark left by a text editor is not part of the first line.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

std::optional<std::string> Lookup(const std::string& path, const std::string& section,
                                  const std::string& key) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return std::nullopt;
  std::vector<CLine> lines = SplitLines(WithoutByteOrderMark(bytes));
  // Names are trimmed as the writer trims them, so a name read finds what the same name wrote.
  CLocation where = Find(lines, Trim(section), Trim(key));
  if (!where.KeyLine) return std::nullopt;
  std::string_view k, value;
  KeyValue(lines[*where.KeyLine].Text, k, value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
  return std::string(value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
}  // namespace

std::string CIniFile::GetString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  std::optional<std::string> value = Lookup(m_path, section, key);
  return value ? *value : def;
}

int CIniFile::GetInt(const std::string& section, const std::string& key, int def) const {
  std::optional<std::string> value = Lookup(m_path, section, key);
  // An empty value counts as missing, as the classic integer read does.
  if (!value || value->empty()) return def;
  const std::string& s = *value;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1)
      n = static_cast<long long>(INT_MAX) + 1;  // saturate, no overflow
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

bool CIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) const {
  // A line break, a stray bracket or an equals sign in a name would write a different file than
  // asked for (and could plant keys); such writes are refused.
  std::string_view cleanSection = Trim(section), cleanKey = Trim(key);
  if (cleanSection.empty() || cleanKey.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
      cleanKey.front() == '[' || cleanKey.front() == ';') {
    return false;
  }

  std::string bytes;
  ReadWholeFile(m_path, bytes);  // a missing file is written from scratch
  std::string_view view = WithoutByteOrderMark(bytes);
  std::string_view bom(bytes.data(), bytes.size() - view.size());
  std::vector<CLine> lines = SplitLines(view);

  std::string_view newline = "\n";
  for (const CLine& line : lines) {
    if (!line.Newline.empty()) {
      newline = line.Newline;
      break;
    }
  }
  std::string entry = std::string(cleanKey) + "=" + value;

  CLocation where = Find(lines, cleanSection, cleanKey);
  std::string out(bom);
  out.reserve(bytes.size() + entry.size() + section.size() + 8);
  auto append = [&](size_t i) {
    out.append(lines[i].Text);
    out.append(lines[i].Newline);
  };
  if (where.KeyLine) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == *where.KeyLine) {
        out.append(entry);
        out.append(lines[i].Newline);
      } else {
        append(i);
      }
    }
  } else if (where.SectionEnd) {
    for (size_t i = 0; i < lines.size(); ++i) {
      append(i);
      if (i == *where.SectionEnd) {
        if (lines[i].Newline.empty()) out.append(newline);
        out.append(entry);
        out.append(newline);
      }
    }
  } else {
    out.append(view);
    if (!view.empty() && view.back() != '\n') out.append(newline);
    out.append("[").append(cleanSection).append("]").append(newline);
    out.append(entry).append(newline);
  }
  return WriteFileAtomically(m_path, out);
}

bool CIniFile::WriteInt(const std::string& section, const std::string& key, int value) const {
  return WriteString(section, key, std::to_string(value));
}
