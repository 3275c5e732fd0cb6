// profile.ini access with private-profile semantics: re-read at every call, one line changed per write.
#pragma once

#include <string>

// A classic INI file of [sections] and key=value lines. Section and key names match without regard
// to case; blanks around keys and values are trimmed; a value in matching quotes loses them; texts
// are cut at 259 characters; integers are read by their leading digits. Nothing is cached: every
// call reads the file again, so edits on disk take effect at the next read. A write replaces one
// line (or adds it), keeps the rest of the file as it was and replaces the file atomically.
class CIniFile {
 public:
  explicit CIniFile(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }

  // The value, or def when the file, section or key is missing.
  std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
  // Leading optional sign and decimal digits of the value (saturating at the int range); def when
  // missing or empty; 0 when no digits lead.
  int GetInt(const std::string& section, const std::string& key, int def) const;

  // Writes key=value into the section (created at the end when missing). false when the file
  // cannot be written; the old file is then unchanged.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) const;
  bool WriteInt(const std::string& section, const std::string& key, int value) const;

 private:
  std::string m_path;
};
