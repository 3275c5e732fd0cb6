// The per-user profile store: sections of typed values (integer or text) kept in one file per user.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct stat;

// Sections and keys are matched exactly as the program writes them. A missing value gives the
// caller's default. A line that cannot be read is skipped.
//
// Several processes may share the file (a second tool run, the catalog refresh): every write takes
// an exclusive lock on a lock file beside the store, reads the file afresh, applies only this
// store's own changes to it and replaces it atomically, so a value another process wrote meanwhile
// is never lost. Reads look at the file's identity (inode, size, change times) and load it again
// when another process replaced it. A CProfileStore::CBatch gathers many changes into one such
// write: other readers see either none of them or all of them.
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

  // Writes the changes not yet on disk (merged into the file as it is now); false on a file error,
  // in which case they stay pending for the next write and the previous file stays whole.
  bool Flush();

  // Defers file writes until the outermost batch ends; its changes then reach the file in one
  // atomic replacement.
  class CBatch {
   public:
    explicit CBatch(CProfileStore& store);
    ~CBatch();
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;
    // Ends the batch now. The outermost batch writes and returns whether the file was written; an
    // inner one returns true and leaves the writing to the outermost.
    bool Commit();

   private:
    CProfileStore* m_store;
  };

  // All sections with their values, in name order (for support dumps).
  const std::map<std::string, std::map<std::string, Value>>& Sections() const;

 private:
  // A change of this store not yet on disk: a value to set, or none to delete the key.
  struct CChange {
    std::string Section;
    std::string Key;
    std::optional<Value> NewValue;
  };
  // Device, inode, size and modification and change times of the file as last read or written.
  struct CFileIdentity {
    unsigned long long Device = 0, Inode = 0;
    long long Size = -1, Modified = 0, Changed = 0;
    bool operator==(const CFileIdentity&) const = default;
  };
  using SectionMap = std::map<std::string, std::map<std::string, Value>>;

  static CFileIdentity IdentityOf(const struct stat& st);
  // Reads the file with the identity of exactly the bytes read (a missing file: size -1, no bytes).
  static void ReadWithIdentity(const std::string& path, std::string& bytes, CFileIdentity& id);
  bool Change(CChange change);
  // Reloads the file when its identity differs from the one last seen, then lays the pending
  // changes over it.
  void Refresh() const;
  // Makes m_sections the parse of bytes with the pending changes applied.
  void Rebuild(const std::string& bytes) const;
  static void Apply(SectionMap& sections, const CChange& change);

  std::string m_path;
  mutable SectionMap m_sections;
  mutable CFileIdentity m_seen;
  // The bytes of the file as last read or written: under the lock they tell at once whether the
  // file changed, also when a new file happens to get the old one's inode, size and times.
  mutable std::string m_seenBytes;
  std::vector<CChange> m_pending;
  int m_batchDepth = 0;
};
