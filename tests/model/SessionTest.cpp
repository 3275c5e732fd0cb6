// The order session and its saved file: byte layout, damaged files, reset rules, checkpoints and
// the lifecycle around a submission.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "model/LMSession.h"
#include "platform/IniFile.h"
#include "tests/model/ByteBuilder.h"
#include "tests/platform/SyncRecorder.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds an enciphered field the way the session stores one. The text is encrypted in place with
// kStoreKey and preceded by its stored byte count as a 32-bit integer. An empty text skips
// encryption, so its field is four zero bytes and nothing else.
std::string Enciphered(const std::string& text) {
  std::string bytes = text;
  if (!bytes.empty()) CBlowfish(kStoreKey).EncryptBuffer(bytes);
  return CByteBuilder().I32(static_cast<std::int32_t>(bytes.size())).Raw(bytes).Bytes();
}

// Fields 1-17 of the file with fixed values; the item list and summary follow.
CByteBuilder SessionHead(const std::string& document = "<order/>",
                         const std::string& card = "4111111111111111") {
  // Order id and first text, then the creation and change times, each as a 32-bit integer.
  CByteBuilder b;
  b.Str("ORDER1").Str("text A").I32(1300000000).I32(1300000100);
  for (int v : {150, 495, 80, 2000, 2425}) b.I32(v);  // discount, shipping, tax, subtotal, total
  b.I32(0).I32(12);                                   // sent, copies
  b.I32(2).I32(5).I32(4);                             // card type, month index, year index
  b.I32(999).Str("Photo CD");
  // Order document, card number and security code are the three enciphered fields, in that order.
  b.Raw(Enciphered(document)).Raw(Enciphered(card)).Raw(Enciphered("123"));
  b.Str("text B").I32(99).I32(1).Str("SAVE10").I32(150);
  return b;
}

// The summary always holds ten rows of four texts and a count. Only the first row is filled here;
// the other nine are empty.
void Summary(CByteBuilder& b) {
  b.Str("3").Str("4 x 6 Print").Str("$0.29").Str("$0.87").I32(1);
  for (int i = 1; i < 10; ++i) b.Str("").Str("").Str("").Str("").I32(0);
}

// Fields 1-10 of an upload item (what schema 3 stores).
void ItemSchema3(CByteBuilder& b, const std::string& uploadFile) {
  // Source path, upload file, a 32-character text and the file size.
  b.Str("/pics/a.jpg").Str(uploadFile).Str("0123456789ABCDEF0123456789ABCDEF").I32(4096);
  // The stored order is not CFRect's member order. Writing 1, 3, 2, 4 reads back as CFRect{1, 2,
  // 3, 4}, which is what both the load test and UploadItemArchive check.
  b.F32(1).F32(3).F32(2).F32(4);  // crop left, right, top, bottom
  b.I32(1300000000).I32(1).Str("a.jpg").I32(6).I32(2).Str("4x6");
  b.I32(1);                 // share flag (schema >= 1)
  b.I32(1).I32(90).I32(0);  // copy of original, rotation, needs reduction (schema >= 2)
}

// Each test gets its own temporary folder, and the session file lives there under
// CLMSession::kFileName.
class SessionFile : public ::testing::Test {
 protected:
  std::string Path() const { return (m_folder / CLMSession::kFileName).string(); }
  void Write(const std::string& bytes) const { WriteFileBytes(Path(), bytes); }
  bool Exists() const { return std::filesystem::exists(Path()); }

  CTempFolder m_folder;
};

TEST_F(SessionFile, LoadsHandAssembledFileWithSchema3Items) {
  CByteBuilder b = SessionHead();
  // The item count comes first. The first item is preceded by a record declaring its class with
  // schema 3, which Load must accept.
  b.U16(2).NewClass(3, "CUploadItem");
  ItemSchema3(b, "/tmp/job1.tmp");
  // The second item refers back to the class record already written for the first item instead of
  // declaring it again.
  b.U16(0x8001);
  ItemSchema3(b, "/tmp/job2.tmp");
  Summary(b);
  Write(b.Bytes());

  CLMSession s;
  ASSERT_TRUE(s.Load(Path()));
  EXPECT_EQ(s.OrderId, "ORDER1");
  EXPECT_EQ(s.TextA, "text A");
  EXPECT_EQ(s.Created, 1300000000);
  EXPECT_EQ(s.Changed, 1300000100);
  EXPECT_EQ(s.PromotionDiscount, 150);
  EXPECT_EQ(s.Shipping, 495);
  EXPECT_EQ(s.Tax, 80);
  EXPECT_EQ(s.Subtotal, 2000);
  EXPECT_EQ(s.Total, 2425);
  EXPECT_EQ(s.Copies, 12);
  EXPECT_EQ(s.CardType, 2);
  EXPECT_EQ(s.ExpiryMonthIndex, 5);
  EXPECT_EQ(s.ExpiryYearIndex, 4);
  EXPECT_EQ(s.CDUnitPrice, 999);
  EXPECT_EQ(s.CDDescription, "Photo CD");
  EXPECT_EQ(s.OrderDocument, "<order/>");
  EXPECT_EQ(s.CardNumber, "4111111111111111");
  EXPECT_EQ(s.CardSecurityCode, "123");
  EXPECT_EQ(s.TextB, "text B");
  EXPECT_EQ(s.Value99, 99);
  EXPECT_EQ(s.CDQuantity, 1);
  EXPECT_EQ(s.CouponCode, "SAVE10");
  EXPECT_EQ(s.CouponAmount, 150);
  EXPECT_EQ(s.Summary[0], (CProductSummaryItem{"3", "4 x 6 Print", "$0.29", "$0.87", 1}));

  ASSERT_EQ(s.Items.size(), 2u);
  const CUploadItem& item = *s.Items[1];
  EXPECT_EQ(item.UploadFile, "/tmp/job2.tmp");
  EXPECT_EQ(item.FileSize, 4096);
  EXPECT_EQ(item.Crop, (CFRect{1, 2, 3, 4}));
  EXPECT_EQ(item.FileTime, 1300000000);
  EXPECT_EQ(item.Uploaded, 1);
  EXPECT_EQ(item.FileName, "a.jpg");
  EXPECT_EQ(item.SlotValue, 6);
  EXPECT_EQ(item.Quantity, 2);
  EXPECT_EQ(item.ProductName, "4x6");
  EXPECT_EQ(item.Share, 1);
  EXPECT_EQ(item.CopyOfOriginal, 1);
  EXPECT_EQ(item.Rotation, 90);
  // Fields newer than schema 3 keep their construction values.
  EXPECT_EQ(item.ItemValue, 0);
  EXPECT_EQ(item.Slot, 0);
  EXPECT_EQ(item.Rebuild, 0);
  // CropMode starts at 1 on an item and at -1 in a photo's slots. These values show that no field
  // past schema 3 was read.
  EXPECT_EQ(item.CropMode, 1);
  EXPECT_EQ(item.Photo.CropMode[0], -1);
  EXPECT_EQ(item.Photo.SourcePath, "");
  EXPECT_EQ(item.Product.Name, "");
  EXPECT_EQ(item.Product.iNumPriceBreaks, 1);
}

// Value99 and Sent are left unset: their construction values, 99 and 0, are what SessionHead
// writes.
TEST_F(SessionFile, WritesTheLayoutByteForByte) {
  CLMSession s;
  s.OrderId = "ORDER1";
  s.TextA = "text A";
  s.Created = 1300000000;
  s.Changed = 1300000100;
  s.PromotionDiscount = 150;
  s.Shipping = 495;
  s.Tax = 80;
  s.Subtotal = 2000;
  s.Total = 2425;
  s.Copies = 12;
  s.CardType = 2;
  s.ExpiryMonthIndex = 5;
  s.ExpiryYearIndex = 4;
  s.CDUnitPrice = 999;
  s.CDDescription = "Photo CD";
  s.OrderDocument = "<order/>";
  s.CardNumber = "4111111111111111";
  s.CardSecurityCode = "123";
  s.TextB = "text B";
  s.CDQuantity = 1;
  s.CouponCode = "SAVE10";
  s.CouponAmount = 150;
  s.Summary[0] = {"3", "4 x 6 Print", "$0.29", "$0.87", 1};
  ASSERT_TRUE(s.Save(Path()));

  CByteBuilder expected = SessionHead();
  // An empty item list is only the zero count, followed directly by the summary.
  expected.U16(0);
  Summary(expected);
  EXPECT_EQ(ReadFileBytes(Path()), expected.Bytes());
}

struct CipherCase {
  const char* Name;
  std::string Document;
  std::string Card;
  std::int32_t DocumentLength;
};

class EncipheredText : public ::testing::TestWithParam<CipherCase> {};

// Field 11 starts after the fixed head: texts "" "" , 2 times, 11 integers, CD description "".
TEST_P(EncipheredText, IsLengthRoundedToBlocksAndEmptyIsFourZeroBytes) {
  CLMSession s;
  // The id is cleared so the first text is the single byte an empty text takes; a fresh session
  // has a 32-character id.
  s.OrderId.clear();
  s.OrderDocument = GetParam().Document;
  s.CardNumber = GetParam().Card;
  CArchiveWriter w;
  s.Write(w);
  const std::string& bytes = w.Bytes();
  const std::size_t at = 1 + 1 + 8 + 44 + 1;
  const std::string length = bytes.substr(at, 4);
  EXPECT_EQ(length, CByteBuilder().I32(GetParam().DocumentLength).Bytes());
  // The card field starts right after the document's length and enciphered bytes. For an empty
  // card it is just four zero bytes.
  const std::size_t cardAt = at + 4 + static_cast<std::size_t>(GetParam().DocumentLength);
  if (GetParam().Card.empty()) {
    EXPECT_EQ(bytes.substr(cardAt, 4), std::string(4, '\0'));
  }

  CLMSession back;
  CArchiveReader r(bytes);
  ASSERT_TRUE(back.Read(r));
  EXPECT_EQ(back.OrderDocument, GetParam().Document);
  EXPECT_EQ(back.CardNumber, GetParam().Card);
}

// Eight characters fill one 8-byte block and nine need two, giving 16. An empty document stores
// length 0 and no bytes.
INSTANTIATE_TEST_SUITE_P(Texts, EncipheredText,
                         ::testing::Values(CipherCase{"EightChars", "12345678", "", 8},
                                           CipherCase{"NineChars", "123456789", "4111", 16},
                                           CipherCase{"Empty", "", "", 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A session with items whose photos carry red-eye nodes: class indices run across items.
void FillTwoItems(CLMSession& s) {
  // Every item puts red-eye nodes in both edit lists. The red-eye class is therefore declared once
  // and referred to afterwards, and the Read and Write class tables must agree across items.
  // CropMode[3], CropMode, Slot and SKU get non-default values so the round trip shows they are
  // stored.
  for (int i = 0; i < 2; ++i) {
    auto item = std::make_unique<CUploadItem>();
    item->UploadFile = "/tmp/job" + std::to_string(i) + ".tmp";
    item->Photo.Edits.RedEyes.push_back(std::make_unique<CRedEyeNode>());
    item->Photo.AppliedEdits.RedEyes.push_back(std::make_unique<CRedEyeNode>());
    item->Photo.CropMode[3] = 0;
    item->Product.Name = "4x6";
    item->Product.SKU = "S1";
    item->CropMode = 0;
    item->Slot = 3;
    s.Items.push_back(std::move(item));
  }
}

TEST_F(SessionFile, RewriteOfOwnFileIsByteIdentical) {
  CLMSession s;
  FillTwoItems(s);
  s.OrderDocument = "document";
  ASSERT_TRUE(s.Save(Path()));
  const std::string first = ReadFileBytes(Path());

  CLMSession back;
  ASSERT_TRUE(back.Load(Path()));
  // Loading twice into one session must replace the items: two items, not four.
  ASSERT_TRUE(back.Load(Path()));  // a second load replaces the items
  ASSERT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[1]->Photo.AppliedEdits.RedEyes.size(), 1u);
  EXPECT_EQ(back.Items[1]->Photo.CropMode[3], 0);
  EXPECT_EQ(back.Items[1]->Product.SKU, "S1");
  EXPECT_EQ(back.Items[1]->CropMode, 0);
  ASSERT_TRUE(back.Save(Path()));
  // Byte identity shows Read and Write cover the same fields and rebuild the same class
  // references.
  EXPECT_EQ(ReadFileBytes(Path()), first);
}

struct DamagedCase {
  const char* Name;
  std::string (*Make)();
};

// Drops the last 30000 bytes of a two-item session, so the file ends inside the item list.
std::string CutInItems() {
  CLMSession s;
  FillTwoItems(s);
  CArchiveWriter w;
  s.Write(w);
  return w.Bytes().substr(0, w.Bytes().size() - 30000);
}

std::string WithItems(const std::function<void(CByteBuilder&)>& items) {
  CByteBuilder b = SessionHead();
  items(b);
  Summary(b);
  return b.Bytes();
}

// Each case must fail the load. Huge counts and lengths claim far more bytes than the file holds.
// In HugeEncipheredLength, 75 is where the document field starts: 7 + 7 for the two texts, 8 for
// the times, 44 for eleven integers and 9 for "Photo CD". A class name other than CUploadItem, or
// CUploadItem at schema 6, is refused.
const DamagedCase kDamaged[] = {
    {"Empty", [] { return std::string(); }},
    {"CutInTheItems", CutInItems},
    {"CutInTheSummary",
     [] {
       std::string b = WithItems([](CByteBuilder& b) { b.U16(0); });
       return b.substr(0, b.size() - 5);
     }},
    {"HugeItemCount", [] { return WithItems([](CByteBuilder& b) { b.U16(0xFFFF).I32(0x7FFFFFFF); }); }},
    {"UnknownClass",
     [] { return WithItems([](CByteBuilder& b) { b.U16(1).NewClass(5, "CDownloadItem"); }); }},
    {"ItemSchemaNewerThanOurs",
     [] { return WithItems([](CByteBuilder& b) { b.U16(1).NewClass(6, "CUploadItem"); }); }},
    {"HugeEncipheredLength",
     [] { return SessionHead().Bytes().substr(0, 75) + std::string("\xF0\xFF\xFF\x7F", 4); }},
    {"HugeTextLength", [] { return std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + "ORDER"; }},
};

class DamagedSession : public SessionFile, public ::testing::WithParamInterface<DamagedCase> {};

// A damaged file is never offered at start, and the start check also deletes it so it is not met
// again.
TEST_P(DamagedSession, DoesNotLoadAndIsDeletedAtStart) {
  Write(GetParam().Make());
  CLMSession s;
  EXPECT_FALSE(s.Load(Path()));
  CLMSession app;
  EXPECT_FALSE(CheckSavedSessionAtStart(Path(), app));
  EXPECT_FALSE(Exists());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSession, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only the red-eye schema that Write produces is accepted. The class record is found by searching
// for the bytes NewClass(0, ...) builds, and its schema is changed to 1.
TEST_F(SessionFile, RedEyeNodeOfAnotherSchemaFailsTheLoad) {
  CLMSession s;
  FillTwoItems(s);
  CArchiveWriter w;
  s.Write(w);
  std::string bytes = w.Bytes();
  const std::string record = CByteBuilder().NewClass(0, "CRedEyeNode").Bytes();
  const std::size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = 1;  // schema 1
  Write(bytes);
  EXPECT_FALSE(CLMSession().Load(Path()));
}

// Only a file that loads and has items is offered and kept. A file without items is deleted, and a
// missing file simply returns false.
TEST_F(SessionFile, StartOffersOnlyAValidFileWithItems) {
  CLMSession app;
  EXPECT_FALSE(CheckSavedSessionAtStart(Path(), app));  // no file

  CLMSession empty;
  ASSERT_TRUE(empty.Save(Path()));
  EXPECT_FALSE(CheckSavedSessionAtStart(Path(), app));
  EXPECT_FALSE(Exists());

  CLMSession withItems;
  FillTwoItems(withItems);
  ASSERT_TRUE(withItems.Save(Path()));
  EXPECT_TRUE(CheckSavedSessionAtStart(Path(), app));
  EXPECT_TRUE(Exists());
  EXPECT_TRUE(app.Items.empty());  // the check loads into a session of its own
}

// The previous file is replaced whole, never truncated and rewritten in place: a second name for
// the old file still shows the old bytes after the save.
TEST_F(SessionFile, SaveReplacesTheFileInsteadOfTruncatingIt) {
  CLMSession first;
  FillTwoItems(first);
  ASSERT_TRUE(first.Save(Path()));
  const std::string old = ReadFileBytes(Path());
  const std::string keep = (m_folder / "keep").string();
  // A hard link shares the file's contents. If Save truncated and rewrote the same file, keep
  // would show the new bytes instead of the old ones.
  ASSERT_EQ(::link(Path().c_str(), keep.c_str()), 0);

  CLMSession second;
  ASSERT_TRUE(second.Save(Path()));
  EXPECT_EQ(ReadFileBytes(keep), old);
  EXPECT_NE(ReadFileBytes(Path()), old);
}

// The saved order records a charge: after the save it must outlast a power cut, so its bytes are
// flushed before the rename and its folder after it.
TEST_F(SessionFile, SaveFlushesTheFileThenRenamesThenFlushesTheFolder) {
  CLMSession first;
  FillTwoItems(first);
  ASSERT_TRUE(first.Save(Path()));
  // Only the second save runs inside the scoped seam, so only its sync calls are recorded and
  // checked.
  CSyncRecorder recorder(m_folder.Path());
  {
    CScopedDiskSync seam(recorder.Calls());
    CLMSession second;
    ASSERT_TRUE(second.Save(Path()));
  }
  ExpectFlushedThenNamed(recorder, Path(), true);
}

// With a folder at the target path, Save reports failure and the folder is left in place.
TEST_F(SessionFile, SaveFailureIsReportedAndKeepsTheTarget) {
  std::filesystem::create_directory(Path());  // a folder where the file should be
  EXPECT_FALSE(CLMSession().Save(Path()));
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(SessionFile, LoadOfMissingFileFails) { EXPECT_FALSE(CLMSession().Load(Path())); }

class SessionOutcome : public SessionFile {
 protected:
  // Each test starts from a saved session with two items: a temporary job file and an ordinary
  // photo file. Both exist on disk.
  void SetUp() override {
    m_job = (m_folder / "job123.tmp").string();
    m_other = (m_folder / "photo.jpg").string();
    WriteFileBytes(m_job, "print");
    WriteFileBytes(m_other, "original");
    for (const std::string& file : {m_job, m_other}) {
      auto item = std::make_unique<CUploadItem>();
      item->UploadFile = file;
      m_session.Items.push_back(std::move(item));
    }
    m_session.CouponCode = "SAVE10";
    ASSERT_TRUE(m_session.Save(Path()));
  }

  CLMSession m_session;
  std::string m_job;
  std::string m_other;
};

// Success stores OK and the confirmation, deletes the session file and the job file, and resets
// the session. The reset gives it a new OrderId.
TEST_F(SessionOutcome, SuccessRecordsOkAndDeletesTheSession) {
  CIniFile ini((m_folder / "profile.ini").string());
  const std::string oldId = m_session.OrderId;
  RecordOrderOutcome(true, "ORD-4711", m_session, Path(), ini);
  EXPECT_EQ(ini.GetString("Order", "LastOrderStatus", ""), "OK");
  EXPECT_EQ(ini.GetString("Order", "LastOrderConfirmation", ""), "ORD-4711");
  EXPECT_FALSE(Exists());
  EXPECT_FALSE(std::filesystem::exists(m_job));
  // Only temporary upload files are deleted; a file the session merely names stays.
  EXPECT_TRUE(std::filesystem::exists(m_other));
  EXPECT_TRUE(m_session.Items.empty());
  EXPECT_NE(m_session.OrderId, oldId);
  EXPECT_EQ(m_session.Sent, 0);  // set, then reset with the session
}

// Failure stores Error and writes an empty confirmation; the default "x" would show if the key
// were missing. The session file, the job file and the items are all kept.
TEST_F(SessionOutcome, FailureRecordsErrorAndKeepsTheSession) {
  CIniFile ini((m_folder / "profile.ini").string());
  ini.WriteString("Order", "LastOrderConfirmation", "ORD-1");
  RecordOrderOutcome(false, "ignored", m_session, Path(), ini);
  EXPECT_EQ(ini.GetString("Order", "LastOrderStatus", ""), "Error");
  EXPECT_EQ(ini.GetString("Order", "LastOrderConfirmation", "x"), "");
  EXPECT_TRUE(Exists());
  EXPECT_TRUE(std::filesystem::exists(m_job));
  EXPECT_EQ(m_session.Items.size(), 2u);
}

// Declining resets the session but keeps customer entries such as the coupon code.
TEST_F(SessionOutcome, DecliningDeletesFilesResetsAndRemovesTheFile) {
  DeleteSavedSession(Path(), m_session);
  EXPECT_FALSE(Exists());
  EXPECT_FALSE(std::filesystem::exists(m_job));
  EXPECT_TRUE(m_session.Items.empty());
  EXPECT_EQ(m_session.CouponCode, "SAVE10");
}

// Reset clears order values and replaces the id and both times. It keeps what the customer typed:
// coupon, CD quantity, coupon amount, card data and the summary's last row.
TEST(SessionReset, ClearsOrderValuesAndKeepsCustomerEntries) {
  CLMSession s;
  FillTwoItems(s);
  const std::string oldId = s.OrderId;
  s.OrderDocument = s.TextA = s.CDDescription = "x";
  s.PromotionDiscount = s.Shipping = s.Tax = s.Subtotal = s.Total = s.Copies = s.CDUnitPrice = 5;
  s.Value99 = 1;
  s.Sent = 1;
  s.Created = s.Changed = 1;
  s.WorkingValues = {1, 2, 3, 4};
  s.CouponCode = "C";
  s.CDQuantity = 2;
  s.CouponAmount = 3;
  s.CardNumber = "4111";
  s.CardType = 1;
  s.CardSecurityCode = "999";
  s.Summary[9].Copies = "(more)";
  s.Reset(false);

  EXPECT_TRUE(s.Items.empty());
  EXPECT_NE(s.OrderId, oldId);
  EXPECT_EQ(s.OrderId.size(), 32u);
  EXPECT_EQ(s.OrderDocument + s.TextA + s.CDDescription, "");
  for (int v : {s.PromotionDiscount, s.Shipping, s.Tax, s.Subtotal, s.Total, s.Copies, s.CDUnitPrice, s.Sent})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(s.WorkingValues, (std::array<std::int32_t, 4>{}));
  // Value99 returns to 99, not 0.
  EXPECT_EQ(s.Value99, 99);
  EXPECT_GT(s.Created, 1);
  EXPECT_EQ(s.Changed, s.Created);
  EXPECT_EQ(s.CouponCode, "C");
  EXPECT_EQ(s.CDQuantity, 2);
  EXPECT_EQ(s.CouponAmount, 3);
  EXPECT_EQ(s.CardNumber, "4111");
  EXPECT_EQ(s.CardType, 1);
  EXPECT_EQ(s.CardSecurityCode, "999");
  EXPECT_EQ(s.Summary[9].Copies, "(more)");
}

// Each checkpoint changes one value and saves at once. SaveOrderIdIfEmpty makes a 32-digit
// lower-case hex id only when the id is empty, so a second call keeps it. SaveItemUploaded marks
// only the item at the given index.
TEST_F(SessionFile, CheckpointsSetTheirValueAndSave) {
  CLMSession s;
  FillTwoItems(s);
  ASSERT_TRUE(s.SaveOrderDocument(Path(), "<doc/>"));
  CLMSession a;
  ASSERT_TRUE(a.Load(Path()));
  EXPECT_EQ(a.OrderDocument, "<doc/>");

  s.OrderId.clear();
  ASSERT_TRUE(s.SaveOrderIdIfEmpty(Path()));
  EXPECT_EQ(s.OrderId.size(), 32u);
  EXPECT_EQ(s.OrderId.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string id = s.OrderId;
  ASSERT_TRUE(s.SaveOrderIdIfEmpty(Path()));
  EXPECT_EQ(s.OrderId, id);

  ASSERT_TRUE(s.SaveItemUploaded(Path(), 1));
  CLMSession b;
  ASSERT_TRUE(b.Load(Path()));
  EXPECT_EQ(b.OrderId, id);
  EXPECT_EQ(b.Items[0]->Uploaded, 0);
  EXPECT_EQ(b.Items[1]->Uploaded, 1);
}

// NewOrderId gives upper-case hex, unlike the lower-case id SaveOrderIdIfEmpty makes.
TEST(NewOrderId, IsThirtyTwoUpperCaseHexDigitsAndFresh) {
  const std::string a = NewOrderId();
  const std::string b = NewOrderId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(UploadItemArchive, WritesCropAsLeftRightTopBottom) {
  CUploadItem item;
  item.Crop = {1, 2, 3, 4};
  CArchiveWriter w;
  item.Write(w);
  // Three empty texts and the file size precede the crop.
  EXPECT_EQ(w.Bytes().substr(7, 16), CByteBuilder().F32(1).F32(3).F32(2).F32(4).Bytes());
}

// The product multiplier scales the photo slot's quantity, 3 × 2 = 6. FileName is the last part of
// the source path. The shared first flag marks the first item as the original and every later one
// as a copy. Each item gets its own 32-character PhotoName. The item's product copy keeps its own
// multiplier of 1, because assignment does not copy it. Slot 500 is out of range and yields no
// item.
TEST(MakePrintUploadItem, CopiesThePhotoSlotAndMarksLaterPrints) {
  CPhoto photo;
  photo.SourcePath = "/pics/holiday/beach.jpg";
  photo.Quantity[2] = 3;
  photo.CropMode[2] = 0;
  photo.PrintFile[2] = "/tmp/job9.tmp";
  photo.Crop[2] = {1, 2, 3, 4};
  photo.ShareOnly = 1;
  photo.Rotation = 270;
  CProduct product;
  product.Name = "4x6";
  product.CopyMultiplier = 2;
  bool first = false;
  auto a = MakePrintUploadItem(photo, 2, product, first);
  auto b = MakePrintUploadItem(photo, 2, product, first);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(first);
  EXPECT_EQ(a->CopyOfOriginal, 0);
  EXPECT_EQ(b->CopyOfOriginal, 1);
  EXPECT_EQ(a->Quantity, 6);
  EXPECT_EQ(a->ProductName, "4x6");
  EXPECT_EQ(a->FileName, "beach.jpg");
  EXPECT_EQ(a->UploadFile, "/tmp/job9.tmp");
  EXPECT_EQ(a->CropMode, 0);
  EXPECT_EQ(a->Crop, (CFRect{1, 2, 3, 4}));
  EXPECT_EQ(a->Share, 1);
  EXPECT_EQ(a->Rotation, 270);
  EXPECT_EQ(a->Slot, 2);
  EXPECT_EQ(a->PhotoName.size(), 32u);
  EXPECT_NE(a->PhotoName, b->PhotoName);
  EXPECT_EQ(a->Product.CopyMultiplier, 1);  // a copied product keeps its own multiplier
  EXPECT_EQ(MakePrintUploadItem(photo, 500, product, first), nullptr);
}

}  // namespace
