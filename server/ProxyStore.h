// The order server's accounts: albums, photos, images, products, binary files and orders, kept on disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/ServerState.h"

struct CStoredImage {
  int Target = 0;
  long long Size = 0;  // declared by ADDIMAGE
  std::string DateTime;
  int Width = 0;
  int Height = 0;
  std::string ImagePath;  // where the image lives when it was not uploaded
  std::string FileName;
  bool Received = false;  // bytes (of the declared size) are stored, or a path was given
  std::string Token;      // upload token while the bytes are awaited
};

struct CStoredPhoto {
  std::string Name, DisplayName, Notes;
  int Flags = 0;
  int SortOrder = 0;
  std::map<int, CStoredImage> Images;  // by target
};

struct CStoredAlbum {
  std::string Name, DisplayName, Notes, Owner, Created;
  int Expires = 0;
  int ModTime = 0;
  std::map<std::string, CStoredPhoto> Photos;  // by lower-case name
};

struct CStoredProduct {
  std::string Name, Description, PriceBreaks, Extra;
  int Price = 0, Width = 0, Height = 0, Weight = 0, SortOrder = 0;
};

struct CStoredBinFile {
  std::string Name, Description;
  int Version = 0;
};

struct CStoredJob {
  std::string Album, Photo, Product, Notes;
  int Copies = 0;
};

struct CStoredOrder {
  std::string Id, User, Details, Status, Album;  // details: the order document, card data masked
  int LastStatus = 0;
  std::vector<CStoredJob> Jobs;
};

struct CStoredAccount {
  std::string User;
  int LastModTime = 0, LastPrdModTime = 0, LastBinModTime = 0, LastOrdModTime = 0;
  std::map<std::string, CStoredAlbum> Albums;  // by lower-case name
  std::vector<CStoredProduct> Products;
  std::vector<CStoredBinFile> BinFiles;
  std::vector<CStoredOrder> Orders;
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
  int Status = 200;
  std::string ContentType = "text/xml";
  std::string Body;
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
