// libFuzzer target: profile.ini reads and single-key writes on arbitrary file bytes. A write that is
// taken must read back, and must leave every other key as it was; a refused write leaves the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/TextCompare.h"
#include "tests/fuzz/ScratchFile.h"

namespace {

using CName = std::pair<std::string, std::string>;  // section, key

// Blanks as profile.ini counts them around names.
std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  while (!s.empty() && kBlanks.find(s.front()) != kBlanks.npos) s.remove_prefix(1);
  while (!s.empty() && kBlanks.find(s.back()) != kBlanks.npos) s.remove_suffix(1);
  return s;
}

bool SameName(const CName& a, const CName& b) {
  return EqualNoCase(Trimmed(a.first), Trimmed(b.first)) && EqualNoCase(Trimmed(a.second), Trimmed(b.second));
}

// Names the program reads, and the first section and key the input itself spells (as written).
std::vector<CName> NamesFor(std::string_view text) {
  std::vector<CName> names = {
      {"Profile", "User"}, {"Profile", "Server"}, {"Order", "Name"}, {"WebService", "Host"}};
  std::string section, key;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (section.empty() && !line.empty() && line.front() == '[') {
      section = std::string(
          line.substr(1, line.find(']') == std::string_view::npos ? line.npos : line.find(']') - 1));
    } else if (key.empty() && line.find('=') != std::string_view::npos) {
      key = std::string(line.substr(0, line.find('=')));
    }
  }
  if (!section.empty() && !key.empty()) names.emplace_back(section, key);
  if (!key.empty()) names.emplace_back("Profile", key);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchFile("profile.ini", data, size);
  const CIniFile ini(path);
  const std::vector<CName> names = NamesFor(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr const char* kMissing = "\x01missing";

  std::vector<std::string> values;
  for (const auto& [section, key] : names) {
    values.push_back(ini.GetString(section, key, kMissing));
    ini.GetInt(section, key, -7);
  }
  for (std::size_t written = 0; written < names.size(); ++written) {
    const std::string value = "written " + std::to_string(written);
    std::string before, after;
    ReadWholeFile(path, before);
    if (!ini.WriteString(names[written].first, names[written].second, value)) {
      ReadWholeFile(path, after);
      if (after != before) std::abort();
      continue;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (SameName(names[i], names[written])) values[i] = value;
      if (ini.GetString(names[i].first, names[i].second, kMissing) != values[i]) std::abort();
    }
  }
  return 0;
}
