// The order session: reset rules, the saved-session file and its lifecycle.
#include "model/LMSession.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"

// No field names are stored, so this order must match Read exactly.
void CProductSummaryItem::Write(CArchiveWriter& ar) const {
  ar.WriteString(Copies);
  ar.WriteString(DisplayName);
  ar.WriteString(UnitPrice);
  ar.WriteString(LineTotal);
  ar.WriteInt32(Used);
}

void CProductSummaryItem::Read(CArchiveReader& ar) {
  Copies = ar.ReadString();
  DisplayName = ar.ReadString();
  UnitPrice = ar.ReadString();
  LineTotal = ar.ReadString();
  Used = ar.ReadInt32();
}

// A fresh id on each call; SaveOrderIdIfEmpty lowercases its copy, Reset keeps it as NewGuidHex
// returns it.
std::string NewOrderId() { return NewGuidHex(); }

// Upload files are files whose names begin with "job". A session file read from disk names its own
// upload files, so nothing else it names is ever deleted.
void DeleteUploadFile(const std::string& path) {
  const std::filesystem::path file(path);
  std::error_code ec;
  // rfind at position 0 is a prefix test: "job17.dat" passes, "myjob.dat" does not.
  if (file.filename().string().rfind("job", 0) != 0) return;
  // symlink_status keeps a link named job… from being followed; only a regular file is removed,
  // and errors are swallowed through ec.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return;
  std::filesystem::remove(file, ec);
}

// A new session has no items, so no upload files are deleted; it still gets a fresh order id and
// creation time.
CLMSession::CLMSession() { Reset(false); }

// Card number, security code, card type, expiry, TextB, coupon, CDQuantity and Summary are left as
// they were; everything else here is cleared or renewed.
void CLMSession::Reset(bool deleteFiles) {
  if (deleteFiles) {
    // This must come before Items.clear(), which drops the only record of the upload file names.
    for (const auto& item : Items) DeleteUploadFile(item->UploadFile);
  }
  Items.clear();
  OrderId = NewOrderId();
  OrderDocument.clear();
  TextA.clear();
  PromotionDiscount = Shipping = Tax = Subtotal = Total = Copies = CDUnitPrice = 0;
  CDDescription.clear();
  WorkingValues.fill(0);
  m_unstoredValue = 0;
  Value99 = 99;
  Sent = 0;
  Created = Changed = std::time(nullptr);
}

namespace {

// A 4-byte length, then the text enciphered in zero-padded 8-byte blocks; length 0 for empty text.
void WriteEnciphered(CArchiveWriter& ar, const CBlowfish& cipher, const std::string& text) {
  // Worked example: a 13-character text becomes 16 enciphered bytes, and 16 is the length written.
  std::string bytes = text;
  if (!bytes.empty()) cipher.EncryptBuffer(bytes);
  ar.WriteUInt32(static_cast<std::uint32_t>(bytes.size()));
  ar.WriteBytes(bytes);
}

std::string ReadEnciphered(CArchiveReader& ar, const CBlowfish& cipher) {
  const std::uint32_t n = ar.ReadUInt32();
  // A zero length, or a read that already failed, gives empty text without touching the cipher.
  if (n == 0 || !ar.Ok()) return {};
  std::string bytes = ar.ReadBytes(n);
  if (!ar.Ok()) return {};
  cipher.DecryptBuffer(bytes);
  // Cutting at the first zero byte drops the block padding; text with its own zero byte would also
  // be cut there.
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

void CLMSession::Write(CArchiveWriter& ar) const {
  ar.WriteString(OrderId);
  ar.WriteString(TextA);
  ar.WriteTime(Created);
  ar.WriteTime(Changed);
  // Eleven counters in a fixed order that Read lists identically.
  for (std::int32_t v : {PromotionDiscount, Shipping, Tax, Subtotal, Total, Sent, Copies, CardType,
                         ExpiryMonthIndex, ExpiryYearIndex, CDUnitPrice}) {
    ar.WriteInt32(v);
  }
  ar.WriteString(CDDescription);
  WriteEnciphered(ar, m_cipher, OrderDocument);
  WriteEnciphered(ar, m_cipher, CardNumber);
  WriteEnciphered(ar, m_cipher, CardSecurityCode);
  ar.WriteString(TextB);
  ar.WriteInt32(Value99);
  ar.WriteInt32(CDQuantity);
  ar.WriteString(CouponCode);
  ar.WriteInt32(CouponAmount);
  // Each item is preceded by an object tag, so Read can tell stored objects from empty slots.
  ar.WriteCount(static_cast<std::uint32_t>(Items.size()));
  for (const auto& item : Items) {
    ar.WriteObjectTag(CUploadItem::kClass);
    item->Write(ar);
  }
  // No count is written for Summary; Read reads back exactly as many lines as Summary holds.
  for (const CProductSummaryItem& line : Summary) line.Write(ar);
}

bool CLMSession::Read(CArchiveReader& ar) {
  Items.clear();  // the file's items replace any the session held, never add to them
  OrderId = ar.ReadString();
  TextA = ar.ReadString();
  Created = ar.ReadTime();
  Changed = ar.ReadTime();
  for (std::int32_t* v : {&PromotionDiscount, &Shipping, &Tax, &Subtotal, &Total, &Sent, &Copies, &CardType,
                          &ExpiryMonthIndex, &ExpiryYearIndex, &CDUnitPrice}) {
    *v = ar.ReadInt32();
  }
  CDDescription = ar.ReadString();
  OrderDocument = ReadEnciphered(ar, m_cipher);
  CardNumber = ReadEnciphered(ar, m_cipher);
  CardSecurityCode = ReadEnciphered(ar, m_cipher);
  TextB = ar.ReadString();
  Value99 = ar.ReadInt32();
  CDQuantity = ar.ReadInt32();
  CouponCode = ar.ReadString();
  CouponAmount = ar.ReadInt32();
  const std::uint32_t count = ar.ReadCount(2);  // every element has at least its 2-byte tag
  for (std::uint32_t i = 0; i < count && ar.Ok(); ++i) {
    std::uint16_t schema = 0;
    const CArchiveReader::ETag tag = ar.ReadObjectTag(CUploadItem::kClass, schema);
    if (tag != CArchiveReader::ETag::Object) continue;  // an empty slot holds nothing
    auto item = std::make_unique<CUploadItem>();
    item->Read(ar, schema);
    // An item whose read failed is dropped, and the loop then ends because ar.Ok() is false.
    if (ar.Ok()) Items.push_back(std::move(item));
  }
  for (CProductSummaryItem& line : Summary) line.Read(ar);
  // On failure the fields read so far stay set; the result only tells whether every read
  // succeeded.
  return ar.Ok();
}

bool CLMSession::Save(const std::string& path) const {
  // Any exception thrown while serialising or writing becomes false.
  try {
    CArchiveWriter ar;
    Write(ar);
    return WritePrivateFileAtomically(path, ar.Bytes());  // holds the card, enciphered under a built-in key
  } catch (const std::exception&) {
    return false;
  }
}

bool CLMSession::Load(const std::string& path) {
  try {
    std::string bytes;
    // A missing or unreadable file returns false before Read, leaving the session unchanged.
    if (!ReadWholeFile(path, bytes)) return false;
    CArchiveReader ar(bytes);
    return Read(ar);
  } catch (const std::exception&) {
    return false;
  }
}

bool CLMSession::SaveOrderDocument(const std::string& path, const std::string& document) {
  // The new document stays in the session even when the save fails.
  OrderDocument = document;
  return Save(path);
}

bool CLMSession::SaveOrderIdIfEmpty(const std::string& path) {
  if (OrderId.empty()) {
    OrderId = NewOrderId();
    std::transform(OrderId.begin(), OrderId.end(), OrderId.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return Save(path);
}

bool CLMSession::SaveItemUploaded(const std::string& path, std::size_t itemIndex) {
  // An out-of-range index marks nothing but still saves the session.
  if (itemIndex < Items.size()) Items[itemIndex]->Uploaded = 1;
  return Save(path);
}

// A saved session counts only if it loads and has at least one item; otherwise the file is removed
// and appSession is reset with its upload files deleted.
bool CheckSavedSessionAtStart(const std::string& path, CLMSession& appSession) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  bool valid = false;
  {
    // The probe lives in its own scope so it is destroyed before any deletion.
    CLMSession probe;
    valid = probe.Load(path) && !probe.Items.empty();
  }
  if (!valid) DeleteSavedSession(path, appSession);
  return valid;
}

// A load failure yields an empty set; blank names are skipped and duplicates collapse in the set.
std::set<std::string> SavedSessionUploadFiles(const std::string& path) {
  std::set<std::string> files;
  CLMSession saved;
  if (!saved.Load(path)) return files;
  for (const auto& item : saved.Items)
    if (!item->UploadFile.empty()) files.insert(item->UploadFile);
  return files;
}

// The reset deletes the session's upload files and gives it a new order id; the result of removing
// the file is ignored.
void DeleteSavedSession(const std::string& path, CLMSession& session) {
  session.Reset(true);
  std::remove(path.c_str());
}

void RecordOrderOutcome(bool success, const std::string& confirmation, CLMSession& session,
                        const std::string& path, const CIniFile& profileIni) {
  // On success the status and confirmation go to the profile's Order section and the saved session
  // is deleted; on failure only the status changes and the session file is kept.
  if (success) {
    session.Sent = 1;
    profileIni.WriteString("Order", "LastOrderStatus", "OK");
    profileIni.WriteString("Order", "LastOrderConfirmation", confirmation);
    DeleteSavedSession(path, session);
  } else {
    profileIni.WriteString("Order", "LastOrderStatus", "Error");
    profileIni.WriteString("Order", "LastOrderConfirmation", "");
  }
}
