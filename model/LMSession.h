// The order session: everything needed to send an order again, kept in the saved-session file.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/Archive.h"
#include "model/Blowfish.h"
#include "model/UploadItem.h"

class CIniFile;

// One line of the order summary shown on the review page.
class CProductSummaryItem {
 public:
  static constexpr CArchiveClass kClass{"CProductSummaryItem", 0, false};

  // Archive form: copies, display name, unit price, line total (texts), used flag.
  void Write(CArchiveWriter& ar) const;
  void Read(CArchiveReader& ar);

  std::string Copies;  // "%d"
  std::string DisplayName;
  std::string UnitPrice;  // formatted price
  std::string LineTotal;  // formatted price
  std::int32_t Used = 0;
  bool operator==(const CProductSummaryItem&) const = default;
};

// A new GUID as 32 upper-case hexadecimal digits.
std::string NewOrderId();

class CLMSession {
 public:
  static constexpr CArchiveClass kClass{"CLMSession", 0, false};
  static constexpr int kSummaryLines = 10;
  static constexpr const char* kFileName = "qbw_session.sss";

  // A reset session.
  CLMSession();
  CLMSession(const CLMSession&) = delete;
  CLMSession& operator=(const CLMSession&) = delete;

  // Deletes every item (and its upload file when deleteFiles), gives a new order id, empties the
  // order document and text A, zeroes the totals, CD description and working values, sets value 99
  // to 99, sent to 0 and both times to now. Coupon, CD quantity, card fields and summary stay.
  void Reset(bool deleteFiles);

  // The archive form of the saved-session file.
  void Write(CArchiveWriter& ar) const;
  // Reads into this session, which should be freshly reset; the item list is replaced. false on
  // any damage (the session then holds what was read before it, never a half-made item).
  bool Read(CArchiveReader& ar);

  // Writes the file through a temporary file beside it that replaces it only when complete, so a
  // failed save keeps the previous file. false on any file error.
  bool Save(const std::string& path) const;
  // Loads the file into this session. false when it cannot be read or is damaged.
  bool Load(const std::string& path);

  // Checkpoints: each sets one value and saves the whole session to path.
  bool SaveOrderDocument(const std::string& path, const std::string& document);
  // Gives the order a new id (lower case) when it has none, then saves.
  bool SaveOrderIdIfEmpty(const std::string& path);
  bool SaveItemUploaded(const std::string& path, std::size_t itemIndex);

  std::time_t Created = 0;
  std::time_t Changed = 0;
  std::string OrderId;
  std::vector<std::unique_ptr<CUploadItem>> Items;
  std::string OrderDocument;  // stored enciphered
  std::string TextA;
  std::array<CProductSummaryItem, kSummaryLines> Summary;
  std::string TextB;
  std::int32_t PromotionDiscount = 0;
  std::int32_t Shipping = 0;
  std::int32_t Tax = 0;
  std::int32_t Subtotal = 0;
  std::int32_t Total = 0;
  std::int32_t Copies = 0;
  std::int32_t CDUnitPrice = 0;
  std::string CDDescription;
  std::string CouponCode;
  std::int32_t Value99 = 99;
  std::int32_t CDQuantity = 0;
  std::int32_t CouponAmount = 0;
  std::array<std::int32_t, 4> WorkingValues{};  // not stored
  std::int32_t Sent = 0;
  std::string CardNumber;  // stored enciphered
  std::int32_t CardType = 0;
  std::int32_t ExpiryMonthIndex = 0;  // month = index + 1
  std::int32_t ExpiryYearIndex = 0;   // year = index + 2007
  std::string CardSecurityCode;       // stored enciphered

 private:
  CBlowfish m_cipher;
  std::int32_t m_unstoredValue = 0;
};

// The saved-session file lifecycle around an application's session.

// True when the file exists, loads into a fresh session and holds at least one item. A file that
// exists but is not valid is deleted together with the upload files of appSession (reset).
bool CheckSavedSessionAtStart(const std::string& path, CLMSession& appSession);
// The upload files that the saved-session file at path names; empty when it does not load.
std::set<std::string> SavedSessionUploadFiles(const std::string& path);
// Deletes one upload file: only a regular file whose name begins with "job" (a file made for an
// order), so a damaged session can never delete a customer's photo.
void DeleteUploadFile(const std::string& path);
// Declining the resubmission (and the end of a successful order): deletes the upload file of every
// item, resets the session and deletes the file.
void DeleteSavedSession(const std::string& path, CLMSession& session);
// Records the outcome of a submission in profile.ini (Order/LastOrderStatus and
// LastOrderConfirmation). On success also sets the sent flag and deletes the saved session.
void RecordOrderOutcome(bool success, const std::string& confirmation, CLMSession& session,
                        const std::string& path, const CIniFile& profileIni);
