// The per-user profile store: sections of typed values (integer or text) kept in one file per user.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

// Sections and keys are matched exactly as the program writes them. A missing value gives the
// caller's default. The file is loaded once at construction; a line that cannot be read is skipped.
// Every write reaches the disk at once through a temporary file renamed into place, unless a
// CProfileStore::Batch is open, in which case the file is written once when the last batch closes
// (the catalog cache writes thousands of values in one go).
class CProfileStore {
 public:
  using Value = std::variant<int, std::string>;

  // Store backed by the given file; the file need not exist.
  explicit CProfileStore(std::string path);
  ~CProfileStore();
  CProfileStore(const CProfileStore&) = delete;
  CProfileStore& operator=(const CProfileStore&) = delete;

  // $XDG_CONFIG_HOME/Tarnex/Brindle Camera Lumora.ini, $HOME/.config/... when XDG_CONFIG_HOME is unset.
  static std::string DefaultPath();

  const std::string& Path() const { return m_path; }

  int GetInt(const std::string& section, const std::string& key, int def) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
  bool Has(const std::string& section, const std::string& key) const;
  // The stored value with its type, if any.
  std::optional<Value> Get(const std::string& section, const std::string& key) const;

  // false when the file could not be written (the value is still held in memory).
  bool WriteInt(const std::string& section, const std::string& key, int value);
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool DeleteValue(const std::string& section, const std::string& key);

  // Writes everything held now; false on a file error (the previous file stays whole).
  bool Flush();

  // Defers file writes until the outermost batch ends.
  class Batch {
   public:
    explicit Batch(CProfileStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    CProfileStore& m_store;
  };

  // All sections with their values, in name order (for support dumps).
  const std::map<std::string, std::map<std::string, Value>>& Sections() const { return m_sections; }

 private:
  bool WriteThrough();

  std::string m_path;
  std::map<std::string, std::map<std::string, Value>> m_sections;
  int m_batchDepth = 0;
  bool m_dirty = false;
};
