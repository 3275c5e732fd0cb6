// Archive streams: prefix forms, counts and class tags against hand-assembled bytes; damaged input.
#include <gtest/gtest.h>

#include "model/Archive.h"
#include "tests/model/ByteBuilder.h"

namespace {

struct PrefixCase {
  const char* Name;
  std::size_t Length;
  std::string Prefix;  // bytes expected before the text
};

class TextPrefix : public ::testing::TestWithParam<PrefixCase> {};

// Writer and reader are checked apart: the writer's output must be the prefix plus the text, and
// the reader gets hand-built bytes rather than the writer's output. A fault shared by both sides
// therefore cannot cancel out. AtEnd shows the reader took exactly the prefix and the text.
TEST_P(TextPrefix, WritesAndReadsTheDocumentedPrefix) {
  const PrefixCase& c = GetParam();
  const std::string text(c.Length, 'x');
  CArchiveWriter w;
  w.WriteString(text);
  // ASSERT rather than EXPECT, so the substr below never compares a buffer shorter than the
  // expected prefix.
  ASSERT_EQ(w.Bytes().size(), c.Prefix.size() + c.Length);
  EXPECT_EQ(w.Bytes().substr(0, c.Prefix.size()), c.Prefix);

  const std::string bytes = c.Prefix + text;
  CArchiveReader r(bytes);
  EXPECT_EQ(r.ReadString(), text);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
}

// The rows sit on each side of the switch points. 254 is the largest length one byte carries. From
// 255 the byte 0xFF is followed by a 16-bit length. From 0xFFFE the 16-bit value is itself 0xFFFF
// and a 32-bit length follows. For 70000 = 0x00011170 the last four bytes are 70 11 01 00, low
// byte first.
INSTANTIATE_TEST_SUITE_P(
    Lengths, TextPrefix,
    ::testing::Values(PrefixCase{"Empty", 0, std::string("\x00", 1)}, PrefixCase{"Longest1Byte", 254, "\xFE"},
                      PrefixCase{"First2Byte", 255, std::string("\xFF\xFF\x00", 3)},
                      PrefixCase{"Last2Byte", 0xFFFD, "\xFF\xFD\xFF"},
                      PrefixCase{"First4Byte", 0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
                      PrefixCase{"Large4Byte", 70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CountCase {
  const char* Name;
  std::uint32_t Count;
  std::string Bytes;
};

class ListCount : public ::testing::TestWithParam<CountCase> {};

// Each count must round-trip through the exact bytes of its row.
TEST_P(ListCount, WritesTwoBytesBelow0xFFFFElseEscapeAndFour) {
  CArchiveWriter w;
  w.WriteCount(GetParam().Count);
  EXPECT_EQ(w.Bytes(), GetParam().Bytes);
  CArchiveReader r(GetParam().Bytes);
  EXPECT_EQ(r.ReadCount(0), GetParam().Count);
  EXPECT_TRUE(r.Ok());
}

// 0xFFFE is the largest count in the two-byte form. 0xFFFF would read as the escape, so it is
// written as FF FF followed by the count in four bytes, six bytes in all.
INSTANTIATE_TEST_SUITE_P(Counts, ListCount,
                         ::testing::Values(CountCase{"Zero", 0, std::string("\x00\x00", 2)},
                                           CountCase{"Below", 0xFFFE, "\xFE\xFF"},
                                           CountCase{"Escape", 0xFFFF,
                                                     std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every value is stored low byte first. -2 becomes FE FF FF FF, 0x1234 becomes 34 12, and the bits
// of 1.0f (0x3F800000) become 00 00 80 3F. The time takes four bytes, 14 bytes in all.
TEST(ArchiveIntegers, AreLittleEndian) {
  CArchiveWriter w;
  w.WriteInt32(-2);
  w.WriteUInt16(0x1234);
  w.WriteFloat(1.0f);
  w.WriteTime(0x01020304);
  EXPECT_EQ(w.Bytes(), std::string("\xFE\xFF\xFF\xFF\x34\x12\x00\x00\x80\x3F\x04\x03\x02\x01", 14));
}

// Count 3 takes two bytes, then each text takes one length byte and its characters, the empty text
// only its zero: 2 + 3 + 1 + 2 = 8 bytes.
TEST(ArchiveStringList, IsCountThenTexts) {
  CArchiveWriter w;
  w.WriteStringList({"ab", "", "c"});
  EXPECT_EQ(w.Bytes(), std::string("\x03\x00\x02"
                                   "ab"
                                   "\x00\x01"
                                   "c",
                                   8));
}

// The third field decides whether an older stored schema is accepted. Item accepts schemas up to
// 5, while node must match 0 exactly, as the BadObjectTag rows show.
constexpr CArchiveClass kItem{"CUploadItem", 5, true};
constexpr CArchiveClass kNode{"CRedEyeNode", 0, false};

// Class indices count classes and objects from 1: item class 1, item 2, node class 3, node 4,
// item 5 (tag 0x8001), node 6 (tag 0x8003).
TEST(ArchiveObjectTags, NewClassThenClassIndexCountingObjects) {
  // The first use of a class writes a full new-class record. The second use writes only 0x8000
  // plus the class index, and a null tag is a plain zero. The writer and reader must count indices
  // identically, or every later reference lands on the wrong class.
  CArchiveWriter w;
  w.WriteObjectTag(kItem);
  w.WriteObjectTag(kNode);
  w.WriteObjectTag(kItem);
  w.WriteObjectTag(kNode);
  w.WriteNullTag();
  CByteBuilder expected;
  expected.NewClass(5, "CUploadItem").NewClass(0, "CRedEyeNode").U16(0x8001).U16(0x8003).U16(0);
  EXPECT_EQ(w.Bytes(), expected.Bytes());

  CArchiveReader r(expected.Bytes());
  std::uint16_t schema = 99;
  // schema starts at 99 so the check below proves the reader overwrote it with the stored 5.
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(schema, 5);
  EXPECT_EQ(r.ReadObjectTag(kNode, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(schema, 5);
  EXPECT_EQ(r.ReadObjectTag(kNode, schema), CArchiveReader::ETag::Object);
  // The reader is handed kNode here, but a zero tag still reads as Null whatever class is
  // expected.
  EXPECT_EQ(r.ReadObjectTag(kNode, schema), CArchiveReader::ETag::Null);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
}

// Stored schema 3 is older than the item's 5 and is accepted and passed out. The second tag is
// only a class reference, yet it reports 3 again, so the reader keeps the stored schema per class
// index.
TEST(ArchiveObjectTags, VersionableClassHandsOlderSchemaToReader) {
  CByteBuilder b;
  b.NewClass(3, "CUploadItem").U16(0x8001);
  CArchiveReader r(b.Bytes());
  std::uint16_t schema = 0;
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(schema, 3);
  schema = 0;
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(schema, 3);
}

// One malformed stream, plus the class the reader is told to expect.
struct BadTagCase {
  const char* Name;
  std::string Bytes;
  CArchiveClass Expected;
};

class BadObjectTag : public ::testing::TestWithParam<BadTagCase> {};

// Every row must return Failed and leave the reader in the failed state.
TEST_P(BadObjectTag, FailsTheRead) {
  CArchiveReader r(GetParam().Bytes);
  std::uint16_t schema = 0;
  EXPECT_EQ(r.ReadObjectTag(GetParam().Expected, schema), CArchiveReader::ETag::Failed);
  EXPECT_FALSE(r.Ok());
}

// NonVersionableWrongSchema fails on 1 against 0, and VersionableNewerSchema fails on 6 against 5,
// since only older schemas pass. ReferenceToEarlierObject is a tag without the 0x8000 bit.
// NameLongerThanBytes claims a 400-byte name over 7 bytes. HalfATag stops after one byte of a
// 16-bit tag.
INSTANTIATE_TEST_SUITE_P(
    Tags, BadObjectTag,
    ::testing::Values(
        BadTagCase{"UnknownClassName", CByteBuilder().NewClass(5, "CUploadThing").Bytes(), kItem},
        BadTagCase{"OtherClassThanExpected", CByteBuilder().NewClass(0, "CRedEyeNode").Bytes(), kItem},
        BadTagCase{"NonVersionableWrongSchema", CByteBuilder().NewClass(1, "CRedEyeNode").Bytes(), kNode},
        BadTagCase{"VersionableNewerSchema", CByteBuilder().NewClass(6, "CUploadItem").Bytes(), kItem},
        BadTagCase{"ClassIndexNeverDefined", CByteBuilder().U16(0x8001).Bytes(), kItem},
        BadTagCase{"ReferenceToEarlierObject", CByteBuilder().U16(0x0002).Bytes(), kItem},
        BadTagCase{"NameLongerThanBytes", CByteBuilder().U16(0xFFFF).U16(5).U16(400).Raw("CUpload").Bytes(),
                   kItem},
        BadTagCase{"HalfATag", std::string("\xFF", 1), kItem}),
    [](const auto& info) { return std::string(info.param.Name); });

// The second object tag must fail because index 2 is the object, not a class.
TEST(ArchiveObjectTags, ClassIndexPointsAtObjectOnlyAfterTheObject) {
  CByteBuilder b;
  b.NewClass(5, "CUploadItem").U16(0x8002);
  CArchiveReader r(b.Bytes());
  std::uint16_t schema = 0;
  // This read must succeed first: it is what gives the object index 2, which 0x8002 then wrongly
  // names as a class.
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Object);
  EXPECT_EQ(r.ReadObjectTag(kItem, schema), CArchiveReader::ETag::Failed);
}

struct DamageCase {
  const char* Name;
  std::string Bytes;
};

class DamagedRead : public ::testing::TestWithParam<DamageCase> {};

// Every length and count is checked against what remains, before anything is allocated.
TEST_P(DamagedRead, FailsWithoutConsumingOrAllocating) {
  // Both reads run on the same damaged bytes. Whichever fails first, the second must leave the
  // stream failed and return an empty list.
  CArchiveReader r(GetParam().Bytes);
  const std::string text = r.ReadString();
  const auto list = r.ReadStringList();
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(list.empty());
  // After a failure Remaining reports 0, and a further integer read yields 0 without reading.
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.ReadInt32(), 0);  // stays failed
}

// TextCut claims 5 characters over 3. HugeFourByteLength escapes twice to the 32-bit length
// 0x7FFFFFFF. The ListCount rows start with an empty text, then give a list count far beyond the
// input, or 3 with only one text present.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRead,
    ::testing::Values(DamageCase{"Empty", ""},
                      DamageCase{"TextCut",
                                 "\x05"
                                 "abc"},
                      DamageCase{"HugeFourByteLength", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)},
                      DamageCase{"WideTextMarker", std::string("\xFF\xFE\xFF\x02\x00", 5)},
                      DamageCase{"ListCountBeyondBytes", std::string("\x00\xFF\xFF\xFF\xFF\xFF\x7F", 7)},
                      DamageCase{"ListShortOfItsCount", std::string("\x00\x03\x00\x01"
                                                                    "a",
                                                                    5)}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
