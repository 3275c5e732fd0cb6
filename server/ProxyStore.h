// The order server's accounts: albums, photos, images, products, binary files and orders, kept on disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/ServerState.h"

struct CStoredImage {
  int target = 0;
  long long size = 0;  // declared by ADDIMAGE
  std::string dateTime;
  int width = 0;
  int height = 0;
  std::string imagePath;  // where the image lives when it was not uploaded
  std::string fileName;
  bool received = false;  // bytes (of the declared size) are stored, or a path was given
  std::string token;      // upload token while the bytes are awaited
};

struct CStoredPhoto {
  std::string name, displayName, notes;
  int flags = 0;
  int sortOrder = 0;
  std::map<int, CStoredImage> images;  // by target
};

struct CStoredAlbum {
  std::string name, displayName, notes, owner, created;
  int expires = 0;
  int modTime = 0;
  std::map<std::string, CStoredPhoto> photos;  // by lower-case name
};

struct CStoredProduct {
  std::string name, description, priceBreaks, extra;
  int price = 0, width = 0, height = 0, weight = 0, sortOrder = 0;
};

struct CStoredBinFile {
  std::string name, description;
  int version = 0;
};

struct CStoredJob {
  std::string album, photo, product, notes;
  int copies = 0;
};

struct CStoredOrder {
  std::string id, user, details, status, album;  // details: the order document, card data masked
  int lastStatus = 0;
  std::vector<CStoredJob> jobs;
};

struct CStoredAccount {
  std::string user;
  int lastModTime = 0, lastPrdModTime = 0, lastBinModTime = 0, lastOrdModTime = 0;
  std::map<std::string, CStoredAlbum> albums;  // by lower-case name
  std::vector<CStoredProduct> products;
  std::vector<CStoredBinFile> binFiles;
  std::vector<CStoredOrder> orders;
};

// Error codes the proxy endpoint answers in ERRCODE.
enum EProxyServerError : int {
  kServerOk = 0,
  kServerUnknownRequest = 1,
  kServerMissingField = 2,
  kServerNoSuchAlbum = 10,
  kServerNoSuchPhoto = 11,
  kServerImageNotReceived = 12,
  kServerNoSuchFile = 13,
  kServerNoJobs = 14,
};

// One answer of the proxy endpoint: an XML document, or raw bytes for downloads.
struct CProxyAnswer {
  int status = 200;
  std::string contentType = "text/xml";
  std::string body;
};

class CProxyStore {
 public:
  explicit CProxyStore(CServerState& state);

  // Reads every stored account and the login list from the data folder.
  void Load();
  // Imports a store folder; false with error text on a malformed store.
  bool Seed(const std::string& storeFolder, std::string& error);

  // Publishes bytes as the binary file name of user's account with a version and description,
  // replacing a file of the same name (how a newer build of the program is offered).
  void PublishBinFile(const std::string& user, const std::string& name, int version,
                      const std::string& description, const std::string& bytes);

  // True when the Authorization value ("tarnexhost:group:name:password") names a known login.
  bool Authorised(const std::string& authorization) const;
  void AddLogin(const std::string& group, const std::string& name, const std::string& password);

  // Answers one POSTed request body.
  CProxyAnswer HandleRequest(const std::string& body);
  // Stores an image body sent with PUT under its upload token; the status to answer.
  int HandleUpload(const std::string& token, const std::string& bytes, long long declaredLength);

  // The request type of a request body ("" when there is none), for logs and fault matching.
  static std::string RequestType(const std::string& body);

  // Snapshot of one account (empty user name when unknown), for tests and the command line.
  CStoredAccount Account(const std::string& user) const;
  std::vector<std::string> AccountNames() const;

 private:
  CStoredAccount& Touch(const std::string& user);
  // account.txt holds a whole account; journal.txt beside it the photo changes made since, applied
  // on top when the account is read. Both are written before a request is answered.
  void SaveAccount(const CStoredAccount& account);
  void Journal(const CStoredAccount& account, const std::string& records);
  void JournalPhoto(const CStoredAccount& account, const CStoredAlbum& album, const CStoredPhoto& photo);
  static std::string JournalPath(const std::string& user);
  void SaveLogins() const;
  std::string BlobPath(const std::string& user, const std::string& album, const std::string& photo,
                       int target) const;
  std::string BinPath(const std::string& user, const std::string& file) const;

  CServerState& m_state;
  std::map<std::string, CStoredAccount> m_accounts;  // by user name
  std::vector<std::string> m_logins;                 // "group:name:password"
  int m_nextOrder = 100001;
  // Per user: bytes in the journal and in the last account.txt written.
  std::map<std::string, std::size_t> m_journalBytes;
  std::map<std::string, std::size_t> m_accountBytes;
  // Per user: the generation of the last account.txt read or written (-1: none known).
  std::map<std::string, int> m_generation;
  static constexpr std::size_t kJournalFoldBytes = 64 * 1024;
};
