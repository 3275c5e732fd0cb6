// Client of the order server's proxy endpoint: albums, photos, images, products, binary files, orders.
#pragma once

#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/ProxyResponse.h"
#include "net/Transport.h"
#include "rules/BusinessRules.h"

// Result codes of the proxy client (0 success; positive codes are the server's ERRCODE).
enum EProxyResult : int {
  kProxyOk = 0,
  kProxyNoSession = -1,    // the session could not be made
  kProxySessionOpen = -2,  // "A session is already open"
  kProxyBadStatus = -4,    // the request did not end with status 200
  kProxyNoMemory = -5,
  kProxyFileNotFound = -6,     // image to upload is missing
  kProxyNoToken = -7,          // "piccode not in parsed data"
  kProxySendFailed = -8,       // the image body could not be sent
  kProxyNotActive = -9,        // "no active session"
  kProxyCannotOpenFile = -11,  // download target cannot be written
  kProxyNoAlbum = -12,
  kProxyNoPhoto = -13,
  kProxyNoOpenOrder = -34,
  kProxyNoJobs = -35,
  kProxyNoProduct = -39,
  kProxyNoImage = -42,
  kProxyNoBinFile = -50,
  kProxyBinListFailed = -52,  // the binary-file list could not be read (merchant keys)
  kProxyNoShipMethod = -54,   // no shipping method of that name
  kProxyNoPromotion = -57,
  kProxyDownloadRefused = -56,  // the server answered a download with an XML error
  kProxyStopped = -59,          // stopped by the caller
  kProxyUnauthorised = -62,     // status 401
  kProxyNotWellFormed = 109,    // the answer is not well-formed XML
  kProxyUnexpected = -9999,     // the transport failed unexpectedly
};

// Cache slots of the client's lists.
enum EProxySlot : int {
  kSlotAlbums = 1,
  kSlotOrders = 4,
  kSlotProducts = 8,
  kSlotBinFiles = 16,
  kSlotRules = 32,
  kSlotMerchant = 128,
};

// Selection bits of GetAccountModTime.
enum EAccountTimeSelection : int { kTimeProducts = 1, kTimeOrders = 2, kTimeBinFiles = 4 };

// One product as GetProduct gives it, price breaks read.
struct CProxyProductInfo {
  std::string Name, Description;
  int Price = 0, Width = 0, Height = 0, Weight = 0, SortOrder = 0;
  CPriceBreaks Breaks;
  std::string Extra;
};

struct CProxyImageInfo {
  int Size = 0;
  std::time_t Time = 0;  // DATETIME read as local time
  int Width = 0, Height = 0;
  std::string ImagePath, FileName;
};

class CProxyClient {
 public:
  CProxyClient();
  ~CProxyClient();
  CProxyClient(const CProxyClient&) = delete;
  CProxyClient& operator=(const CProxyClient&) = delete;

  // ---- settings, before OpenSession ----
  // PEM file of a private server's CA; TLS is verified against it (else against the system store).
  void SetCaFile(const std::string& caFile) { m_caFile = caFile; }
  // An HTTP proxy ("host:port") with the credentials sent when it answers 407.
  void SetProxy(bool use, const std::string& name, const std::string& user, const std::string& password);
  // LISTPRODUCTS asks for every product, not only the published ones.
  void SetAllProducts(bool all) { m_allProducts = all; }
  // Replaces the pause between retries (tests record the pauses instead of waiting).
  void SetSleeper(std::function<void(int ms)> sleeper) { m_sleep = std::move(sleeper); }
  // Time limits of one HTTP exchange (0: none but the connection limit).
  void SetTimeouts(long connectMs, long totalMs);

  // ---- session ----
  int OpenSession(const std::string& host, const std::string& path, const std::string& authFirst,
                  const std::string& group, const std::string& name, const std::string& password, int port,
                  bool secure);
  int CloseSession();
  bool IsOpen() const { return m_open; }

  // ---- albums, photos, images ----
  int AddPhoto(const std::string& user, const std::string& album, const std::string& photo,
               const std::string& displayName, const std::string& notes);
  int DeletePhoto(const std::string& user, const std::string& album, const std::string& photo);
  int AddAlbum(const std::string& user, const std::string& album, const std::string& displayName,
               const std::string& notes, int expires, const std::string& owner);
  // size -1 takes the file's size, time -1 its modification time. With upload the file is sent
  // after ADDIMAGE; without, IMAGEPATH tells the server where the image is. byteCounter (optional)
  // grows by the bytes sent; a set stop flag ends the upload with -59. With check, CHECKIMAGE
  // follows a successful upload and gives the result. Tried up to three times.
  int AttachImage(const std::string& user, const std::string& album, const std::string& photo, long long size,
                  std::time_t time, int target, bool upload, const std::string& localPath,
                  long long* byteCounter = nullptr, const std::atomic<bool>* stop = nullptr,
                  bool check = false);
  int GetImage(const std::string& user, const std::string& album, const std::string& photo, int target,
               const std::string& localFile, bool meter = false, const std::atomic<bool>* stop = nullptr);
  int CheckImage(const std::string& user, const std::string& album, const std::string& photo, int target);
  int GetImageInfo(const std::string& user, const std::string& album, const std::string& photo, int target,
                   CProxyImageInfo& info);
  // Lists the account's albums (of owner, when given) into the album cache.
  int ListAlbums(const std::string& user, const std::string& owner = "");
  const std::vector<CProxyAlbum>& Albums() const { return m_albums; }

  // ---- products ----
  int ListProducts(const std::string& user);
  int GetProductCount(const std::string& user, int& count);
  int GetProduct(const std::string& user, int index, CProxyProductInfo& product);

  // ---- account ----
  int GetAccountModTime(const std::string& user, int selection, int& modTime);

  // ---- binary files ----
  int GetBinFile(const std::string& user, const std::string& fileName, const std::string& localFile,
                 const std::atomic<bool>* stop = nullptr);
  int GetBinFileToMemory(const std::string& user, const std::string& fileName, std::string& bytes);
  int ListBinFiles(const std::string& user);
  int GetBinFileCount(const std::string& user, int& count);
  int GetBinFileInfo(const std::string& user, int index, std::string& name, std::string& description,
                     int& version);

  // ---- orders ----
  int CreateOrder(const std::string& user, const std::string& status, const std::string& details);
  int AddJob(const std::string& album, const std::string& photo, int copies, const std::string& product,
             const std::string& notes = "");
  int SubmitOrder(std::string& orderId);
  const std::string& OrderId() const { return m_orderId; }

  // ---- business rules and merchant keys ----
  // Downloads "<user>_bizrules.xml" and reads it into the model. Gives 0 also when the download or
  // the parse failed (the rules slot then stays dirty and the model keeps what it held); -9 without
  // a session.
  int LoadBusinessRules(const std::string& user);
  // Reads the "bizrulesssl" file of the account into the merchant keys; -52 when the file list
  // cannot be read. An account without binary files counts as loaded with empty keys.
  int LoadMerchantInfo(const std::string& user);

  // Accessors: a different user dirties the rules slot; a dirty slot is loaded first. An index out
  // of range gives empty outputs and 0 unless a code is named.
  int GetShipMethodCount(const std::string& user, int& count);
  int GetShipMethod(const std::string& user, int index, std::string& name, int& basePrice);
  int GetWeightBreakCount(const std::string& user, const std::string& method,
                          int& count);  // -54: no such method
  int GetWeightBreak(const std::string& user, const std::string& method, int index, int& from, int& to,
                     int& price);
  int GetPickupLocationCount(const std::string& user, int& count);
  int GetPickupLocation(const std::string& user, int index, std::string& location);
  int GetProductGroupNameCount(const std::string& user, int& count);
  int GetProductGroupName(const std::string& user, int index, std::string& name);
  int GetTaxPercent(const std::string& user, int& percent);
  int GetTaxShipping(const std::string& user, int& taxShipping);
  int GetTaxStates(const std::string& user, std::string& states);
  int GetCardsSupported(const std::string& user, int& cards);
  int GetCDOffer(const std::string& user, int& offer, int& byDefault, std::string& description, int& price,
                 int& weight);
  int GetPromotionCount(const std::string& user, int& count);
  int GetPromotion(const std::string& user, int index, CPromotion& promotion);  // -57: out of range
  int GetProductGroupCount(const std::string& user, int& count);
  int GetProductGroup(const std::string& user, int index, std::string& name, int& isDefault,
                      std::vector<std::string>& products);
  int GetCDProductCount(const std::string& user, int& count);
  int GetCDProduct(const std::string& user, int index, CNewCDProduct& product);
  int GetTaxRuleCount(const std::string& user, int& count);
  int GetTaxRule(const std::string& user, int index, CTaxRule& rule);
  // The whole model after loading, for callers that copy it (the catalog refresh, pricing).
  int GetBusinessRules(const std::string& user, const CBusinessRules*& rules);
  int GetMerchantInfo(const std::string& user, int& enabled, std::string& loginId,
                      std::string& transactionKey, int& captureMethod, int& processOption);
  int GetMerchantInfo(const std::string& user, const CMerchantInfo*& merchant);

  // ---- state ----
  const std::string& LastError() const { return m_lastError; }
  long long BytesReceived() const { return m_bytesReceived; }
  // The open session's transport (null when closed), for its exchange and connection counts.
  const CTransport* Transport() const { return m_transport.get(); }
  // The last parsed answer.
  const CProxyResponse& Response() const { return m_response; }
  bool SlotDirty(int slot) const { return m_slots[slot & 255].Dirty; }
  void InvalidateAll();

 private:
  enum class EReadMode { Text, ToFile, ToMemory };
  struct CElement {
    std::string Name;
    std::string Text;
    bool IsInt = false;
    int Value = 0;
  };
  using Elements = std::vector<CElement>;
  struct CDownload {
    std::string FilePath;           // ToFile
    std::string* Memory = nullptr;  // ToMemory
    const std::atomic<bool>* Stop = nullptr;
  };

  static std::string BuildBody(const std::string& type, const Elements& elements,
                               const std::string& tail = "");
  int Request(const std::string& type, const std::string& body, EReadMode mode,
              CDownload* download = nullptr);
  int RequestOnce(const std::string& type, const std::string& body, EReadMode mode, CDownload* download);
  CHttpRequest MakeRequest(const std::string& method, const std::vector<std::string>& headers) const;
  void NoteStatus(int status);
  // POSTs body with up to five attempts, stopping at the first status 200; the final attempt's
  // transport result and response.
  ETransportResult SendOurRequest(const std::string& body, CHttpResponse& response,
                                  const std::atomic<bool>* stop);
  int AnswerCode(const std::string& bytes);
  int AttachOnce(const std::string& user, const std::string& album, const std::string& photo, long long size,
                 std::time_t time, int target, bool upload, const std::string& localPath,
                 long long* byteCounter, const std::atomic<bool>* stop, bool check);
  int PutImage(const std::string& token, const std::string& localPath, long long* byteCounter,
               const std::atomic<bool>* stop);
  // Compares user (and the secondary key for the album slot) with the slot's; marks it dirty when they
  // differ.
  bool NeedsRefill(int slot, const std::string& user, const std::string& secondary = "");
  void Filled(int slot, const std::string& user, const std::string& secondary = "");
  int SetError(int code, const std::string& text);
  std::string Url() const;
  void Sleep(int ms);
  // Loads the rules when the slot is dirty for this user; the load's error when it fails.
  int EnsureRules(const std::string& user);
  int EnsureMerchant(const std::string& user);

  struct CSlot {
    bool Dirty = true;
    std::string User;
  };

  std::unique_ptr<CTransport> m_transport;
  bool m_open = false;
  std::string m_host, m_path, m_caFile;
  int m_port = 0;
  bool m_secure = false;
  bool m_useProxy = false;
  std::string m_proxyName, m_proxyUser, m_proxyPassword;
  bool m_sendProxyCredentials = false;
  bool m_allProducts = false;
  long m_connectTimeoutMs = 15000;
  long m_timeoutMs = 0;
  std::string m_authorization;             // "Authorization: ..."
  std::vector<std::string> m_headerBlock;  // header lines of every request
  std::string m_lastError;
  long long m_bytesReceived = 0;
  std::function<void(int)> m_sleep;

  std::array<CSlot, 256> m_slots;
  std::string m_secondaryKey;

  CProxyResponse m_response;
  std::vector<CProxyAlbum> m_albums;
  std::vector<CProxyProduct> m_products;
  std::vector<CProxyBinFile> m_binFiles;
  CBusinessRules m_rules;
  CMerchantInfo m_merchant;

  bool m_orderOpen = false;
  std::string m_orderUser, m_orderStatus, m_orderDetails, m_orderId;
  bool m_orderIdPresent = false;
  std::vector<CProxyJob> m_jobs;
};
