// Photos and edit records: defaults, copies, edit test and the photo's archive form by version.
#include <gtest/gtest.h>

#include "model/Photo.h"
#include "tests/model/ByteBuilder.h"

namespace {

// A transform form with no red-eye nodes.
void EmptyTransform(CByteBuilder& b) {
  // Six int32 edit values, then a u16 red-eye node count of zero, the same order the edits in
  // PhotoBytes use.
  for (int i = 0; i < 6; ++i) b.I32(0);
  b.U16(0);
}

// A photo form assembled field by field; slot 7 carries recognisable values.
CByteBuilder PhotoBytes(bool withCropModes) {
  CByteBuilder b;
  // The first int goes to Grey and the next three to Values2to4, so Values2to4[2] reads 4.
  b.I32(1).I32(2).I32(3).I32(4);
  b.Str("/pics/a.jpg").Str("/found/a.jpg").Str("a.jpg");
  // File size, file time, then the preview width and height as floats.
  b.I32(12345).I32(1300000000).F32(640.0f).F32(480.0f);
  // Each of the 500 slots stores quantity, zoom, pan x, pan y, print file, slot value and a
  // four-float crop; unmarked slots use zoom 1000, the new-photo default.
  for (int i = 0; i < 500; ++i) {
    const bool mark = i == 7;
    b.I32(mark ? 3 : 0).I32(mark ? 1500 : 1000).F32(mark ? 0.25f : 0).F32(mark ? -0.5f : 0);
    b.Str(mark ? "/tmp/job7.tmp" : "").I32(mark ? 9 : 0);
    b.F32(mark ? 1.0f : 0).F32(mark ? 2.0f : 0).F32(mark ? 3.0f : 0).F32(mark ? 4.0f : 0);
  }
  // Rotation 90, turn 1 and preview rotation 180 come first; 11 and 5 become Value11 and
  // PreviewEditValue.
  b.I32(90).I32(1).I32(180).I32(0).I32(11).I32(5);
  b.Str("t1");
  // Three triples of two ints and a string; the third reads back as {25, 26, "z"}.
  b.I32(21).I32(22).Str("x").I32(23).I32(24).Str("y").I32(25).I32(26).Str("z");
  // 85 is read into JpegQuality and the final 1 into ShareOnly.
  b.I32(1).I32(14).I32(85).I32(16).I32(1);
  b.Str("t2");
  // The data block is an int32 length followed by that many raw bytes, here three.
  b.I32(3).Raw(std::string("\x00\x01\x02", 3));
  // Crop modes exist only in the version-2 form and later: slot 7 holds 0 and every other slot
  // holds 1.
  if (withCropModes) {
    for (int i = 0; i < 500; ++i) b.I32(i == 7 ? 0 : 1);
  }
  // Edits: grey 1, autofix 0, sepia 1, display 2, brightness -3, contrast 4, one red-eye node.
  b.I32(1).I32(0).I32(1).I32(2).I32(-3).I32(4);
  // One red-eye node: the count, a class header for index 0, tolerance 40, then the circle and
  // reference rectangles.
  b.U16(1).NewClass(0, "CRedEyeNode").I32(40);
  for (int v : {1, 2, 3, 4, 10, 20, 30, 40}) b.I32(v);
  // The applied-edits transform is empty, so AppliedEdits.HoldsEdit stays false.
  EmptyTransform(b);
  return b;
}

struct PhotoVersionCase {
  const char* Name;
  int Version;
  bool CropModesStored;
};

class PhotoVersion : public ::testing::TestWithParam<PhotoVersionCase> {};

TEST_P(PhotoVersion, ReadsEveryFieldAndCropModesOnlyFromVersion2) {
  const std::string bytes = PhotoBytes(GetParam().CropModesStored).Bytes();
  CArchiveReader r(bytes);
  CPhoto p;
  p.Read(r, GetParam().Version);
  ASSERT_TRUE(r.Ok());
  // AtEnd shows Read consumed every byte, so the field order matches the builder exactly.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(p.Grey, 1);
  EXPECT_EQ(p.Values2to4[2], 4);
  EXPECT_EQ(p.SourcePath, "/pics/a.jpg");
  EXPECT_EQ(p.FoundPath, "/found/a.jpg");
  EXPECT_EQ(p.FileName, "a.jpg");
  EXPECT_EQ(p.FileSize, 12345);
  EXPECT_EQ(p.FileTime, 1300000000);
  EXPECT_EQ(p.PreviewHeight, 480.0f);
  EXPECT_EQ(p.Quantity[7], 3);
  EXPECT_EQ(p.Zoom[7], 1500);
  EXPECT_EQ(p.Zoom[8], 1000);
  EXPECT_EQ(p.PanX[7], 0.25f);
  EXPECT_EQ(p.PanY[7], -0.5f);
  EXPECT_EQ(p.PrintFile[7], "/tmp/job7.tmp");
  EXPECT_EQ(p.SlotValue[7], 9);
  EXPECT_EQ(p.Crop[7], (CFRect{1, 2, 3, 4}));
  EXPECT_EQ(p.Rotation, 90);
  EXPECT_EQ(p.Turn, 1);
  EXPECT_EQ(p.PreviewRotation, 180);
  EXPECT_EQ(p.Value11, 11);
  EXPECT_EQ(p.PreviewEditValue, 5);
  EXPECT_EQ(p.Text1, "t1");
  EXPECT_EQ(p.Triple[2], (CPhotoTriple{25, 26, "z"}));
  EXPECT_EQ(p.JpegQuality, 85);
  EXPECT_EQ(p.ShareOnly, 1);
  EXPECT_EQ(p.Text2, "t2");
  EXPECT_EQ(p.DataBlock, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(p.Edits.Grey, 1);
  EXPECT_EQ(p.Edits.Sepia, 1);
  EXPECT_EQ(p.Edits.DisplayValue, 2);
  EXPECT_EQ(p.Edits.Brightness, -3);
  EXPECT_EQ(p.Edits.Contrast, 4);
  ASSERT_EQ(p.Edits.RedEyes.size(), 1u);
  EXPECT_EQ(p.Edits.RedEyes[0]->Tolerance, 40);
  EXPECT_EQ(p.Edits.RedEyes[0]->Circle, (CIntRect{1, 2, 3, 4}));
  EXPECT_EQ(p.Edits.RedEyes[0]->Reference, (CIntRect{10, 20, 30, 40}));
  EXPECT_FALSE(p.AppliedEdits.HoldsEdit());
  if (GetParam().Version >= 2) {
    EXPECT_EQ(p.CropMode[7], 0);
    EXPECT_EQ(p.CropMode[8], 1);
  } else {
    // Version 1 leaves every slot at the default -1, not only the sampled ones.
    for (int i = 0; i < CPhoto::kSlots; ++i) ASSERT_EQ(p.CropMode[i], -1) << "slot " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PhotoVersion,
                         ::testing::Values(PhotoVersionCase{"V1KeepsDefaultCropModes", 1, false},
                                           PhotoVersionCase{"V2", 2, true}, PhotoVersionCase{"V4", 4, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PhotoArchive, WriterProducesTheHandAssembledForm) {
  const std::string bytes = PhotoBytes(true).Bytes();
  CArchiveReader r(bytes);
  CPhoto p;
  // Read as version 2 because the bytes hold crop modes; Write emitting the same bytes means it
  // writes that version-2 layout.
  p.Read(r, 2);
  ASSERT_TRUE(r.Ok());
  CArchiveWriter w;
  p.Write(w);
  EXPECT_EQ(w.Bytes(), bytes);
}

TEST(PhotoArchive, NegativeDataBlockSizeFails) {
  CByteBuilder b = PhotoBytes(false);
  std::string bytes = b.Bytes();
  // Find the block size: it sits right after text 2 ("\x02t2").
  const std::size_t at = bytes.find(std::string("\x02t2", 3)) + 3;
  bytes.replace(at, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  CArchiveReader r(bytes);
  CPhoto p;
  // Version 1 matches PhotoBytes(false), so the only fault in the bytes is the negative size.
  p.Read(r, 1);
  EXPECT_FALSE(r.Ok());
}

TEST(PhotoDefaults, AreTheNewPhotoValues) {
  const CPhoto p;
  // A step of 97 samples slots 0, 97, 194, 291, 388 and 485 instead of all 500.
  for (int i = 0; i < CPhoto::kSlots; i += 97) {
    EXPECT_EQ(p.Quantity[i], 0);
    EXPECT_EQ(p.Zoom[i], 1000);
    EXPECT_EQ(p.CropMode[i], -1);
    EXPECT_FALSE(p.Crop[i].IsSet());
  }
  EXPECT_EQ(p.JpegQuality, 100);
  EXPECT_FALSE(p.HasEdits());
}

TEST(PhotoCopy, IsDeepForTheRedEyeList) {
  CPhoto a;
  a.Edits.RedEyes.push_back(std::make_unique<CRedEyeNode>());
  a.Quantity[499] = 2;
  CPhoto b(a);
  a.Edits.RedEyes[0]->Tolerance = 1;
  ASSERT_EQ(b.Edits.RedEyes.size(), 1u);
  // The copy keeps its own node with the default tolerance 30, so changing the source reaches only
  // the source.
  EXPECT_EQ(b.Edits.RedEyes[0]->Tolerance, 30);
  EXPECT_EQ(b.Quantity[499], 2);
}

struct EditCase {
  const char* Name;
  void (*Apply)(CTransform&);
  bool Holds;
};

class TransformEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(TransformEdit, HoldsAnEditWhenAnyValueOrNodeIsSet) {
  CTransform t;
  GetParam().Apply(t);
  EXPECT_EQ(t.HoldsEdit(), GetParam().Holds);
  // Clear resets every value and drops every node, whatever Apply set.
  t.Clear();
  EXPECT_FALSE(t.HoldsEdit());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TransformEdit,
    ::testing::Values(EditCase{"Nothing", [](CTransform&) {}, false},
                      EditCase{"OneRedEyeNode",
                               [](CTransform& t) { t.RedEyes.push_back(std::make_unique<CRedEyeNode>()); },
                               true},
                      EditCase{"Grey", [](CTransform& t) { t.Grey = 1; }, true},
                      EditCase{"AutoFix", [](CTransform& t) { t.AutoFix = 1; }, true},
                      EditCase{"DisplayValue", [](CTransform& t) { t.DisplayValue = 1; }, true},
                      EditCase{"Sepia", [](CTransform& t) { t.Sepia = 1; }, true},
                      EditCase{"NegativeBrightness", [](CTransform& t) { t.Brightness = -1; }, true},
                      EditCase{"Contrast", [](CTransform& t) { t.Contrast = 1; }, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first node carries a full class header; the second writes only the tag 0x8001, which the
// test name ties to the class index of the first, followed directly by its tolerance 5 and eight
// zero rectangle ints.
TEST(TransformArchive, SecondNodeUsesTheClassIndex) {
  CTransform t;
  t.RedEyes.push_back(std::make_unique<CRedEyeNode>());
  t.RedEyes.push_back(std::make_unique<CRedEyeNode>());
  t.RedEyes[1]->Tolerance = 5;
  CArchiveWriter w;
  t.Write(w);
  CByteBuilder expected;
  for (int i = 0; i < 6; ++i) expected.I32(0);
  expected.U16(2).NewClass(0, "CRedEyeNode").I32(30);
  for (int i = 0; i < 8; ++i) expected.I32(0);
  expected.U16(0x8001).I32(5);
  for (int i = 0; i < 8; ++i) expected.I32(0);
  EXPECT_EQ(w.Bytes(), expected.Bytes());
}

}  // namespace
