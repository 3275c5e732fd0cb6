// Upload preparation: print files with framing, reduction, padding, quality and turns; original
// copies; error messages; rebuilding and sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "appcore/DayLog.h"
#include "image/PrintFile.h"
#include "submit/UploadPreparation.h"
#include "tests/image/PngWriter.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes a flat-colour picture as JPEG (or BMP through raw bytes is not needed: JPEG and PNG suffice).
void WriteJpeg(const std::filesystem::path& path, int w, int h, CRgbQuad colour) {
  CRaster r;
  r.Create(w, h, 24, RASTER_FORMAT_JPEG);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.SetPixel(x, y, colour);
  r.SetQuality(95);
  ASSERT_TRUE(r.WriteFile(path.string()));
}

// Luminance DC divisor of the first quantisation table: libjpeg scales the base value 16 by
// 200 − 2Q percent (Q ≥ 50), so quality 90 gives (16 × 20 + 50) / 100 = 3 and 75 gives 8.
int FirstQuantValue(const std::string& jpeg) {
  for (std::size_t i = 0; i + 5 < jpeg.size(); ++i)
    if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xDB) return uint8_t(jpeg[i + 5]);
  return -1;
}

// A picture whose every pixel differs from its neighbours, so that a cut or a scale off by one
// pixel changes the file.
void WriteGradientJpeg(const std::filesystem::path& path, int w, int h) {
  CRaster r;
  r.Create(w, h, 24, RASTER_FORMAT_JPEG);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      r.SetPixel(x, y, MakeQuad(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x * 7 + y * 3) & 255)));
  r.SetQuality(95);
  ASSERT_TRUE(r.WriteFile(path.string()));
}

std::pair<int, int> JpegSize(const std::string& path) {
  int w = 0, h = 0;
  CRaster::PeekJpegSize(path, w, h);
  return {w, h};
}

class UploadPrep : public ::testing::Test {
 public:
  void SetUp() override { SetLogging(true, Tmp.Folder()); }
  void TearDown() override { SetLogging(false, ""); }
  // Where the preparation makes its files: the pending folder under this test's state home.
  std::filesystem::path Pending() const { return Tmp / "state/Lumora/pending"; }
  // Adds a product in the next slot; sizes in thousandths of an inch.
  int AddProduct(const std::string& name, int w, int h, int sizing = 1) {
    auto p = std::make_unique<CProduct>();
    p->Name = name;
    p->iMediaWidthInches1000 = w;
    p->iMediaHeightInches1000 = h;
    p->iDefSizing = sizing;
    Products.push_back(std::move(p));
    return int(Products.size()) - 1;
  }
  CPhoto& AddPhoto(const std::string& file) {
    auto photo = std::make_unique<CPhoto>();
    photo->SourcePath = (Tmp / file).string();
    photo->FoundPath = photo->SourcePath;
    photo->FileName = file;
    photo->FileSize = int(std::filesystem::file_size(photo->SourcePath));
    Order.Photos.push_back(std::move(photo));
    return *Order.Photos.back();
  }
  int Run() {
    CUploadPreparation prep(Order, Products, Ui, Settings, DayLogSink());
    return prep.CreateUploadList();
  }
  std::string Log() const { return ReadFileBytes(Tmp / DayLogName(std::time(nullptr))); }

  CTempFolder Tmp;
  CScopedEnv StateHome{"XDG_STATE_HOME", (Tmp / "state").c_str()};
  std::vector<std::unique_ptr<CProduct>> Products;
  COrder Order;
  CScriptedUserInterface Ui;
  CUploadSettings Settings;
};

TEST_F(UploadPrep, PhotoOverFourHundredPpiIsReducedThenCropped) {
  WriteJpeg(Tmp / "beach.jpg", 3000, 2000, MakeQuad(40, 90, 160));
  const int slot = AddProduct("4x6", 4000, 6000);
  Products[slot]->CopyMultiplier = 3;
  CPhoto& photo = AddPhoto("beach.jpg");
  photo.Quantity[slot] = 2;
  ASSERT_EQ(Run(), 1) << (Ui.Messages.empty() ? "" : Ui.Messages[0].Text);
  ASSERT_EQ(Order.Uploads.size(), 1u);
  const CUploadItem& item = *Order.Uploads[0];
  // r = 2000 × 1000 / 4000 = 500, so the photo is scaled by 400 / 500 to 2400 × 1600.
  EXPECT_EQ(JpegSize(item.UploadFile), std::make_pair(2400, 1600));
  EXPECT_EQ(item.Quantity, 6);
  EXPECT_EQ(item.ProductName, "4x6");
  EXPECT_EQ(item.UploadFile, photo.PrintFile[slot]);
  EXPECT_EQ(std::filesystem::path(item.UploadFile).filename().string().substr(0, 3), "job");
  EXPECT_EQ(std::filesystem::path(item.UploadFile).parent_path(), Pending());
  // The photo's crop stays in the pixels of its file, so a second preparation frames it the same.
  EXPECT_EQ(photo.Crop[slot], (CFRect{0, 0, 3000, 2000}));
  EXPECT_EQ(item.Crop, photo.Crop[slot]);
  const std::string log = Log();
  EXPECT_NE(log.find("Creating Upload List...\r\n"), std::string::npos);
  EXPECT_NE(log.find("NumSamplesToMake = 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("MakeBestSampleForProduct = beach.jpg, 4x6...idx=0\r\n"), std::string::npos);
  EXPECT_NE(log.find("Resampling #1 to 2400, 1600\r\n"), std::string::npos);
  EXPECT_NE(log.find("Save " + item.UploadFile + " OK\r\n"), std::string::npos);
  EXPECT_EQ(Ui.LastPosition, 100);
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(UploadPrep, BigPrintOfTheSamePhotoKeepsEveryPixel) {
  // 4 × 6 needs only 2400 × 1600, but 8 × 12 has r = 2000 × 1000 / 8000 = 250 and takes the photo
  // whole: decoding the photo smaller for the first print must not shrink the second.
  WriteJpeg(Tmp / "two.jpg", 3000, 2000, MakeQuad(40, 90, 160));
  const int small = AddProduct("4x6", 4000, 6000), big = AddProduct("8x12", 8000, 12000);
  CPhoto& photo = AddPhoto("two.jpg");
  photo.Quantity[small] = 1;
  photo.Quantity[big] = 1;
  ASSERT_EQ(Run(), 2);
  EXPECT_EQ(JpegSize(Order.Uploads[0]->UploadFile), std::make_pair(2400, 1600));
  EXPECT_EQ(JpegSize(Order.Uploads[1]->UploadFile), std::make_pair(3000, 2000));
}

TEST_F(UploadPrep, FitModePadsWithWhiteAndTheOddRowGoesBelow) {
  Settings.SamplePhotos = false;
  // 3000 × 1999 fit on 5 × 5: crop (0, −1001, 3000, 1999), a vertical padding of 1,001.
  WriteJpeg(Tmp / "dark.jpg", 3000, 1999, MakeQuad(0, 0, 0));
  const int slot = AddProduct("5x5", 5000, 5000, 0);
  AddPhoto("dark.jpg").Quantity[slot] = 1;
  ASSERT_EQ(Run(), 1);
  CRaster print;
  ASSERT_TRUE(print.ReadFile(Order.Uploads[0]->UploadFile));
  ASSERT_EQ(print.Width(), 3000);
  ASSERT_EQ(print.Height(), 3000);
  auto top = [&](int rowFromTop) { return int(print.PixelAt(1500, 2999 - rowFromTop).Red); };
  // 500 white rows above the picture, 501 below (JPEG blurs a few rows at each edge).
  EXPECT_GT(top(0), 250);
  EXPECT_GT(top(494), 240);
  EXPECT_LT(top(506), 15);
  EXPECT_LT(top(2492), 15);
  EXPECT_GT(top(2505), 240);
  EXPECT_GT(top(2999), 250);
}

struct CQualityCase {
  const char* Name;
  bool Png;
  int RecordedQuality;
  int DcDivisor;
};

class UploadQuality : public UploadPrep, public ::testing::WithParamInterface<CQualityCase> {};

TEST_P(UploadQuality, RecordedQualityCappedAt90) {
  const CQualityCase& c = GetParam();
  if (c.Png) {
    WritePng(Tmp / "photo.png", 60, 40, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(60 * 40 * 3, 128));
  } else {
    WriteJpeg(Tmp / "photo.png", 60, 40, MakeQuad(128, 128, 128));
  }
  const int slot = AddProduct("small", 400, 600);
  CPhoto& photo = AddPhoto("photo.png");
  photo.Quantity[slot] = 1;
  photo.JpegQuality = c.RecordedQuality;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(FirstQuantValue(ReadFileBytes(Order.Uploads[0]->UploadFile)), c.DcDivisor);
}

INSTANTIATE_TEST_SUITE_P(UploadPrep, UploadQuality,
                         ::testing::Values(CQualityCase{"JpegPhoto", false, 100, 3},
                                           CQualityCase{"PngPhotoCapped", true, 100, 3},
                                           CQualityCase{"LowerRecordedQualityKept", true, 75, 8}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CRefusalCase {
  const char* Name;
  std::function<void(UploadPrep&)> Arrange;
  const char* Message;
};

class UploadRefusals : public UploadPrep, public ::testing::WithParamInterface<CRefusalCase> {};

TEST_P(UploadRefusals, StopWithTheMessage) {
  GetParam().Arrange(*this);
  EXPECT_EQ(Run(), -1);
  ASSERT_EQ(Ui.Texts(), std::vector<std::string>{GetParam().Message});
  EXPECT_EQ(Ui.Messages[0].Caption, kProgramTitle);
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, UploadRefusals,
    ::testing::Values(CRefusalCase{"UndecodablePhoto",
                                   [](UploadPrep& t) {
                                     WriteFileBytes(t.Tmp / "junk.jpg", "not a picture at all");
                                     t.AddPhoto("junk.jpg").Quantity[t.AddProduct("4x6", 4000, 6000)] = 1;
                                   },
                                   "Error Processing junk.jpg for 4x6"},
                      CRefusalCase{"HeaderClaimsAHugePicture",
                                   [](UploadPrep& t) {
                                     // A BMP header of 100,000 × 100,000 × 24 bits and four bytes of pixels.
                                     std::string bmp = "BM";
                                     auto u32 = [&](uint32_t v) {
                                       for (int i = 0; i < 4; ++i) bmp += char(v >> (8 * i));
                                     };
                                     u32(62);
                                     u32(0);
                                     u32(54);
                                     u32(40);
                                     u32(100000);
                                     u32(100000);
                                     bmp += std::string("\x01\x00\x18\x00", 4);
                                     for (int i = 0; i < 6; ++i) u32(0);
                                     bmp += "xxxx";
                                     WriteFileBytes(t.Tmp / "huge.bmp", bmp);
                                     t.AddPhoto("huge.bmp").Quantity[t.AddProduct("4x6", 4000, 6000)] = 1;
                                   },
                                   "Error Processing huge.bmp for 4x6"},
                      CRefusalCase{"QuantityOnASlotWithoutProduct",
                                   [](UploadPrep& t) {
                                     WriteJpeg(t.Tmp / "a.jpg", 40, 30, MakeQuad(9, 9, 9));
                                     t.AddProduct("4x6", 4000, 6000);
                                     t.AddPhoto("a.jpg").Quantity[3] = 1;
                                   },
                                   "Error Processing a.jpg (no product)"},
                      CRefusalCase{"MissingPhotoEntry",
                                   [](UploadPrep& t) {
                                     WriteJpeg(t.Tmp / "a.jpg", 40, 30, MakeQuad(9, 9, 9));
                                     t.AddPhoto("a.jpg").Quantity[t.AddProduct("4x6", 4000, 6000)] = 1;
                                     t.Order.Photos.push_back(nullptr);
                                   },
                                   "Error Processing photo #2"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UploadPrep, TurnsThePrintByThePhotoRotation) {
  WriteJpeg(Tmp / "r.jpg", 600, 400, MakeQuad(200, 10, 10));
  const int slot = AddProduct("1x1.5", 1000, 1500);  // r = 400: no reduction
  CPhoto& photo = AddPhoto("r.jpg");
  photo.Quantity[slot] = 1;
  photo.Rotation = 90;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(JpegSize(Order.Uploads[0]->UploadFile), std::make_pair(400, 600));
  EXPECT_EQ(Order.Uploads[0]->Rotation, 90);
}

TEST_F(UploadPrep, EditsReachThePrintAndSecondPrintIsACopyOfTheOriginal) {
  WriteJpeg(Tmp / "e.jpg", 60, 40, MakeQuad(200, 60, 20));
  const int a = AddProduct("A", 400, 600), b = AddProduct("B", 400, 400);
  CPhoto& photo = AddPhoto("e.jpg");
  photo.Quantity[a] = 1;
  photo.Quantity[b] = 4;
  photo.Edits.Grey = 1;
  ASSERT_EQ(Run(), 2);
  ASSERT_EQ(Order.Uploads.size(), 2u);
  EXPECT_EQ(Order.Uploads[0]->CopyOfOriginal, 0);
  EXPECT_EQ(Order.Uploads[1]->CopyOfOriginal, 1);
  EXPECT_EQ(JpegSize(Order.Uploads[1]->UploadFile), std::make_pair(40, 40));
  CRaster print;
  ASSERT_TRUE(print.ReadFile(Order.Uploads[0]->UploadFile));
  const CRgbQuad c = print.PixelAt(30, 20);
  EXPECT_NEAR(c.Red, c.Green, 2);
  EXPECT_NEAR(c.Green, c.Blue, 2);
  // A second preparation deletes the first one's files and makes the same prints again.
  const std::string firstFile = Order.Uploads[0]->UploadFile;
  ASSERT_EQ(Run(), 2);
  EXPECT_FALSE(std::filesystem::exists(firstFile));
  EXPECT_EQ(JpegSize(Order.Uploads[0]->UploadFile), std::make_pair(60, 40));
}

struct COriginalCase {
  const char* Name;
  int Width, Height, Rotation;
  bool NeedsReduction;
  std::pair<int, int> SentSize;  // after ReduceOriginal
};

class OriginalCopies : public UploadPrep, public ::testing::WithParamInterface<COriginalCase> {};

TEST_P(OriginalCopies, CdCopyAndItsReduction) {
  const COriginalCase& c = GetParam();
  WriteJpeg(Tmp / "o.jpg", c.Width, c.Height, MakeQuad(90, 90, 90));
  Order.CDQuantity = 1;
  CPhoto& photo = AddPhoto("o.jpg");
  photo.Rotation = c.Rotation;
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(Order.Uploads.size(), 1u);
  CUploadItem& item = *Order.Uploads[0];
  EXPECT_EQ(item.ProductName, "!CD");
  EXPECT_EQ(item.Quantity, 1);
  EXPECT_EQ(item.Share, 0);
  EXPECT_EQ(item.PhotoName.size(), 32u);
  EXPECT_EQ(ReadFileBytes(item.UploadFile), ReadFileBytes(Tmp / "o.jpg"));
  EXPECT_EQ(item.NeedsReduction != 0, c.NeedsReduction);
  CUploadPreparation prep(Order, Products, Ui, Settings, DayLogSink());
  const std::string copy = item.UploadFile;
  std::string previous;
  EXPECT_TRUE(prep.ReduceOriginal(item, previous));
  EXPECT_EQ(item.NeedsReduction, 0);
  EXPECT_EQ(JpegSize(item.UploadFile), c.SentSize);
  if (!c.NeedsReduction) {
    EXPECT_EQ(item.UploadFile, copy);
    EXPECT_EQ(previous, "");
    EXPECT_EQ(ReadFileBytes(item.UploadFile), ReadFileBytes(Tmp / "o.jpg"));
  } else {
    // The reduced copy is a new file; the copy it replaces stays untouched for the caller to delete
    // once the session names the new one.
    EXPECT_NE(item.UploadFile, copy);
    EXPECT_EQ(previous, copy);
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(Tmp / "o.jpg"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, OriginalCopies,
    ::testing::Values(COriginalCase{"At2100SentAsTheByteCopy", 2100, 1500, 0, false, {2100, 1500}},
                      // 1500 × 2100 / 2101 = 1499.3 -> 1499.
                      COriginalCase{"At2101ScaledTo2100", 2101, 1500, 0, true, {2100, 1499}},
                      COriginalCase{"TallScaledTo2100High", 1000, 2200, 0, true, {954, 2100}},
                      COriginalCase{"SmallButRotatedIsTurned", 300, 200, 270, true, {200, 300}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UploadPrep, ShareChoicesPickWhichOriginalsAreCopied) {
  WriteJpeg(Tmp / "p.jpg", 40, 30, MakeQuad(1, 2, 3));
  const int slot = AddProduct("4x6", 400, 600);
  AddPhoto("p.jpg").Quantity[slot] = 1;
  CPhoto& unordered = AddPhoto("p.jpg");
  unordered.FileName.clear();
  Settings.ShareChoice = 2;
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(Order.Uploads.size(), 2u);  // one share copy, one print
  EXPECT_EQ(Order.Uploads[0]->Share, 1);
  EXPECT_EQ(Order.Uploads[0]->ProductName, "");
  Settings.ShareChoice = 1;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Order.Uploads.size(), 3u);
  EXPECT_EQ(unordered.FileName, "p.jpg");  // the display name is filled in
  // With a CD ordered, a photo turned grey at photo level gets no copy.
  unordered.Grey = 1;
  Order.CDQuantity = 2;
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(Order.Uploads.size(), 2u);
  EXPECT_EQ(Order.Uploads[0]->ProductName, "!CD");
}

TEST_F(UploadPrep, RebuildRemakesTheFileAndSizesAreSummed) {
  WriteJpeg(Tmp / "b.jpg", 3000, 2000, MakeQuad(10, 120, 10));
  const int slot = AddProduct("4x6", 4000, 6000);
  AddPhoto("b.jpg").Quantity[slot] = 1;
  ASSERT_EQ(Run(), 1);
  CUploadItem& item = *Order.Uploads[0];
  const std::string gone = item.UploadFile;
  std::filesystem::remove(gone);
  EXPECT_EQ(TotalUploadSize(Order.Uploads), 0);
  // The catalog may have changed since: the item's own product is what the print is made for.
  Products[slot]->iMediaWidthInches1000 = 8000;
  CUploadPreparation prep(Order, Products, Ui, Settings, DayLogSink());
  std::string previous;
  ASSERT_TRUE(prep.RebuildPrintFile(item, previous));
  EXPECT_EQ(previous, gone);
  EXPECT_NE(item.UploadFile, gone);
  EXPECT_EQ(JpegSize(item.UploadFile), std::make_pair(2400, 1600));
  const long long size = static_cast<long long>(std::filesystem::file_size(item.UploadFile));
  EXPECT_EQ(TotalUploadSize(Order.Uploads), size);
  EXPECT_EQ(item.FileSize, size);
  // Without its photo the print cannot be remade; the file already there is left alone.
  const std::string kept = item.UploadFile;
  std::filesystem::remove(Tmp / "b.jpg");
  EXPECT_FALSE(prep.RebuildPrintFile(item, previous));
  EXPECT_EQ(item.UploadFile, kept);
  EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(item.UploadFile)), size);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Pending()), {}), 1)
      << "a failed rebuild leaves no file";
}

// What is wrong with an item's file before a resubmission, and what the restore must give.
struct CRestoreCase {
  const char* Name;
  bool Cd;                                            // the item is a CD copy of the original
  std::function<void(const std::string& file)> Harm;  // done to the item's file
  bool Usable;                                        // UploadFileUsable after the harm
};

class RestoreFile : public UploadPrep, public ::testing::WithParamInterface<CRestoreCase> {};

TEST_P(RestoreFile, MissingOrUnreadableFilesAreRemadeFromThePhoto) {
  const CRestoreCase& c = GetParam();
  WriteJpeg(Tmp / "s.jpg", 300, 200, MakeQuad(200, 30, 30));
  const int slot = AddProduct("1x1.5", 1000, 1500);
  CPhoto& photo = AddPhoto("s.jpg");
  photo.Rotation = 90;
  if (c.Cd) {
    Order.CDQuantity = 1;
  } else {
    photo.Quantity[slot] = 1;
  }
  ASSERT_EQ(Run(), c.Cd ? 0 : 1);
  ASSERT_EQ(Order.Uploads.size(), 1u);
  CUploadItem& item = *Order.Uploads[0];
  ASSERT_TRUE(UploadFileUsable(item));
  const std::string made = ReadFileBytes(item.UploadFile);
  const std::string harmed = item.UploadFile;
  c.Harm(harmed);
  EXPECT_EQ(UploadFileUsable(item), c.Usable);
  if (c.Cd) item.NeedsReduction = 0;  // as after a reduction recorded before the copy was lost

  CUploadPreparation prep(Order, Products, Ui, Settings, DayLogSink());
  item.Rebuild = 1;
  std::string previous;
  ASSERT_TRUE(prep.RestoreUploadFile(item, previous));
  EXPECT_EQ(item.Rebuild, 0);
  EXPECT_EQ(previous, harmed);
  EXPECT_NE(item.UploadFile, harmed);
  EXPECT_TRUE(UploadFileUsable(item));
  if (c.Cd) {
    // A fresh byte copy of the photo, marked to be turned again since the turned copy is gone.
    EXPECT_EQ(ReadFileBytes(item.UploadFile), ReadFileBytes(Tmp / "s.jpg"));
    EXPECT_EQ(item.NeedsReduction, 1);
  } else {
    EXPECT_EQ(ReadFileBytes(item.UploadFile), made) << "the same print as first made";
  }

  // With the photo gone nothing can be remade, and the item keeps naming what it had.
  std::filesystem::remove(Tmp / "s.jpg");
  const std::string current = item.UploadFile;
  item.Rebuild = 1;
  EXPECT_FALSE(prep.RestoreUploadFile(item, previous));
  EXPECT_EQ(item.UploadFile, current);
  EXPECT_EQ(item.Rebuild, 1);
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, RestoreFile,
    ::testing::Values(
        CRestoreCase{"PrintFileDeleted", false, [](const std::string& f) { std::filesystem::remove(f); },
                     false},
        CRestoreCase{"PrintFileEmptied", false, [](const std::string& f) { WriteFileBytes(f, ""); }, false},
        CRestoreCase{"PrintFileNotAJpeg", false, [](const std::string& f) { WriteFileBytes(f, "GIF89a..."); },
                     false},
        CRestoreCase{"OriginalCopyDeleted", true, [](const std::string& f) { std::filesystem::remove(f); },
                     false},
        CRestoreCase{"OriginalCopyEmptied", true, [](const std::string& f) { WriteFileBytes(f, ""); }, false},
        // A copy of an original may be any picture format: its bytes are not judged.
        CRestoreCase{"OriginalCopyIntactIsUsable", true, [](const std::string&) {}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Each way a file of an order comes into being; every one must be private to the user.
struct CModeCase {
  const char* Name;
  std::function<std::string(UploadPrep& t)> Make;  // returns the file made
};

class PendingFileModes : public UploadPrep, public ::testing::WithParamInterface<CModeCase> {};

TEST_P(PendingFileModes, FilesAre0600InA0700Folder) {
  WriteJpeg(Tmp / "m.jpg", 2200, 300, MakeQuad(5, 5, 5));
  // A photo open to everyone: its copies must not inherit that.
  std::filesystem::permissions(Tmp / "m.jpg", std::filesystem::perms(0666));
  // A pending folder left more open by someone is closed again.
  std::filesystem::create_directories(Pending());
  std::filesystem::permissions(Pending(), std::filesystem::perms(0755));
  const std::string file = GetParam().Make(*this);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::filesystem::path(file).parent_path(), Pending());
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(Pending()), 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, PendingFileModes,
    ::testing::Values(CModeCase{"PrintFile",
                                [](UploadPrep& t) {
                                  t.AddPhoto("m.jpg").Quantity[t.AddProduct("4x6", 400, 600)] = 1;
                                  return t.Run() == 1 ? t.Order.Uploads[0]->UploadFile : "";
                                }},
                      CModeCase{"OriginalCopy",
                                [](UploadPrep& t) {
                                  t.Order.CDQuantity = 1;
                                  t.AddPhoto("m.jpg");
                                  return t.Run() == 0 ? t.Order.Uploads[0]->UploadFile : "";
                                }},
                      CModeCase{"ReducedOriginal",
                                [](UploadPrep& t) {
                                  t.Order.CDQuantity = 1;
                                  t.AddPhoto("m.jpg");
                                  if (t.Run() != 0) return std::string();
                                  CUploadPreparation prep(t.Order, t.Products, t.Ui, t.Settings,
                                                          DayLogSink());
                                  std::string previous;
                                  prep.ReduceOriginal(*t.Order.Uploads[0], previous);
                                  return previous.empty() ? "" : t.Order.Uploads[0]->UploadFile;
                                }},
                      CModeCase{"RebuiltPrint",
                                [](UploadPrep& t) {
                                  t.AddPhoto("m.jpg").Quantity[t.AddProduct("4x6", 400, 600)] = 1;
                                  if (t.Run() != 1) return std::string();
                                  CUploadPreparation prep(t.Order, t.Products, t.Ui, t.Settings,
                                                          DayLogSink());
                                  std::string previous;
                                  prep.RebuildPrintFile(*t.Order.Uploads[0], previous);
                                  return previous.empty() ? "" : t.Order.Uploads[0]->UploadFile;
                                }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Writes a flat grey picture quickly (rows filled at once): the fixtures below are camera-sized.
void WriteGreyJpeg(const std::filesystem::path& path, int w, int h) {
  CRaster r;
  ASSERT_TRUE(r.Create(w, h, 24, RASTER_FORMAT_JPEG));
  for (int y = 0; y < h; ++y) std::memset(r.Row(y), 128, static_cast<std::size_t>(w) * 3);
  ASSERT_TRUE(r.WriteFile(path.string()));
}

struct CPrintShapeCase {
  const char* Name;
  int PhotoW, PhotoH;
  int PrintW, PrintH;  // thousandths of an inch
  bool Fill;
  int FileW, FileH;  // worked by hand: the frame at min(r, 400) pixels per inch
};

class PrintShape : public UploadPrep, public ::testing::WithParamInterface<CPrintShapeCase> {};

TEST_P(PrintShape, FileHasTheFrameShapeToThePixel) {
  const CPrintShapeCase& c = GetParam();
  WriteGreyJpeg(Tmp / "photo.jpg", c.PhotoW, c.PhotoH);
  const int slot = AddProduct("print", c.PrintW, c.PrintH, c.Fill ? 1 : 0);
  AddPhoto("photo.jpg").Quantity[slot] = 1;
  ASSERT_EQ(Run(), 1) << (Ui.Messages.empty() ? "" : Ui.Messages[0].Text);
  EXPECT_EQ(JpegSize(Order.Uploads[0]->UploadFile), std::make_pair(c.FileW, c.FileH));
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, PrintShape,
    ::testing::Values(
        // Crop 3000 × 3000 (1000 white rows), r = 600: the frame at 400 ppi is 2000 × 2000.
        CPrintShapeCase{"Fit3000x2000On5x5", 3000, 2000, 5000, 5000, false, 2000, 2000},
        // Crop 2000 × 2000, r = 400: not reduced.
        CPrintShapeCase{"Fill3000x2000On5x5", 3000, 2000, 5000, 5000, true, 2000, 2000},
        // Crop 3000 × 3000 from x = 500, r = 600: 2000 × 2000.
        CPrintShapeCase{"Fill4000x3000On5x5", 4000, 3000, 5000, 5000, true, 2000, 2000},
        // Crop 4000 × 4000, r = 800.
        CPrintShapeCase{"Fit4000x3000On5x5", 4000, 3000, 5000, 5000, false, 2000, 2000},
        // Crop 3001 × 3001, r = 600.2: the reduced photo is 2000 × 1334 (1333.6 rounded up).
        CPrintShapeCase{"FitOddPhotoOn5x5", 3001, 2001, 5000, 5000, false, 2000, 2000},
        // Crop 4000 × 2666.7, r = 666.7: 6 × 4 inches at 400 ppi.
        CPrintShapeCase{"Fill4000x3000On4x6", 4000, 3000, 4000, 6000, true, 2400, 1600},
        // Crop 4500 × 3000 (250 white columns each side), r = 750.
        CPrintShapeCase{"Fit4000x3000On4x6", 4000, 3000, 4000, 6000, false, 2400, 1600},
        // Portrait photo, portrait frame 4000 × 6000: r = 500.
        CPrintShapeCase{"FillPortraitOn4x6", 2000, 3000, 4000, 6000, true, 1600, 2400},
        // Crop 3000 × 2142.9, r = 428.6: 7 × 5 inches at 400 ppi.
        CPrintShapeCase{"Fit3000x2000On5x7", 3000, 2000, 5000, 7000, false, 2800, 2000},
        // Crop 4000 × 2800, r = 800: 5 × 3.5 inches at 400 ppi.
        CPrintShapeCase{"Fill4000x3000On3half5", 4000, 3000, 3500, 5000, true, 2000, 1400},
        // Crop 4285.7 × 3000, r = 857.1.
        CPrintShapeCase{"Fit4000x3000On3half5", 4000, 3000, 3500, 5000, false, 2000, 1400},
        // Crop 1500 × 1000 (500 white columns), r = 250: kept at the photo's resolution.
        CPrintShapeCase{"FitSquareOn4x6BelowTheLimit", 1000, 1000, 4000, 6000, false, 1500, 1000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UploadPrep, DamagedPhotoIsRefusedWithTheReasonInTheLog) {
  WriteJpeg(Tmp / "whole.jpg", 300, 200, MakeQuad(40, 90, 160));
  const std::string whole = ReadFileBytes(Tmp / "whole.jpg");
  WriteFileBytes(Tmp / "cut.jpg", whole.substr(0, whole.size() * 2 / 3));
  const int slot = AddProduct("4x6", 4000, 6000);
  AddPhoto("whole.jpg").Quantity[slot] = 1;
  AddPhoto("cut.jpg").Quantity[slot] = 1;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"Error Processing cut.jpg for 4x6"});
  EXPECT_NE(Log().find("Can't open " + (Tmp / "cut.jpg").string() + ", JPEG: Premature end of JPEG file\r\n"),
            std::string::npos)
      << Log();
}

// The print-file operation given the plain values worked out by hand gives the very raster the
// lab receives: encoded the same way, its bytes are the print file's.
struct COperationCase {
  const char* Name;
  int PhotoW, PhotoH;
  int PrintW, PrintH, Sizing;  // product, thousandths of an inch; sizing 0 fits
  int Rotation;
  bool Grey;
  CPrintFile Print;  // the values by hand (quality 90: a JPEG photo's quality is capped there)
};

class PrintOperation : public UploadPrep, public ::testing::WithParamInterface<COperationCase> {};

TEST_P(PrintOperation, RasterIsThePrintFile) {
  const COperationCase& c = GetParam();
  WriteGradientJpeg(Tmp / "p.jpg", c.PhotoW, c.PhotoH);
  const int slot = AddProduct("P", c.PrintW, c.PrintH, c.Sizing);
  CPhoto& photo = AddPhoto("p.jpg");
  photo.Quantity[slot] = 1;
  photo.Rotation = c.Rotation;
  photo.Edits.Grey = c.Grey;
  ASSERT_EQ(Run(), 1);
  CRaster picture, out;
  picture.SetDecodeSizeHint(c.Print.ReduceWidth, c.Print.ReduceHeight);
  ASSERT_TRUE(picture.ReadFile((Tmp / "p.jpg").string()));
  std::string error;
  ASSERT_TRUE(MakePrintRaster(picture, c.Print, out, error)) << error;
  ASSERT_TRUE(out.WriteFile((Tmp / "preview.jpg").string()));
  EXPECT_EQ(JpegSize(Order.Uploads[0]->UploadFile), std::make_pair(out.Width(), out.Height()));
  EXPECT_TRUE(ReadFileBytes(Tmp / "preview.jpg") == ReadFileBytes(Order.Uploads[0]->UploadFile));
}

CPrintFile Values(int reduceW, int reduceH, int cutR, int cutB, int w, int h, int rotation, bool grey) {
  CPrintFile p;
  p.ReduceWidth = reduceW;
  p.ReduceHeight = reduceH;
  p.CutRight = cutR;
  p.CutBottom = cutB;
  p.Width = w;
  p.Height = h;
  p.Rotation = rotation;
  p.ApplyEdits = grey;
  p.Edits.Grey = grey;
  p.Quality = 90;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    UploadPrep, PrintOperation,
    ::testing::Values(
        // 1800 × 1200 on 2 × 3: r = 1200 × 1000 / 2000 = 600, reduced by 400 / 600 to 1200 × 800.
        COperationCase{"ReducedAndTurned", 1800, 1200, 2000, 3000, 1, 90, false,
                       Values(1200, 800, 1200, 800, 1200, 800, 90, false)},
        // 600 × 300 fit on 4 × 6: a 600 × 400 frame, the picture between 50 white rows each side.
        COperationCase{"GreyFitPadded", 600, 300, 4000, 6000, 0, 0, true,
                       Values(0, 0, 600, 300, 600, 400, 0, true)}),
    [](const auto& info) { return std::string(info.param.Name); });

// One order prepared by one worker and by four: the same items in the same order, the same bytes
// in every file, the same progress; and an error in the middle stops all of them with its message.
class UploadWorkers : public UploadPrep, public ::testing::WithParamInterface<int> {
 public:
  // Six photos on three products: reduced, padded, edited, turned, portrait, and one photo twice.
  void ArrangeOrder() {
    const int reduce = 0, fit = 1, square = 2;
    if (Products.empty()) {
      AddProduct("2x3", 2000, 3000);
      AddProduct("4x6fit", 4000, 6000, 0);
      AddProduct("5x5", 5000, 5000);
    }
    WriteGradientJpeg(Tmp / "big.jpg", 1800, 1200);
    WriteGradientJpeg(Tmp / "wide.jpg", 600, 300);
    WriteGradientJpeg(Tmp / "tall.jpg", 300, 500);
    CPhoto& big = AddPhoto("big.jpg");
    big.Quantity[reduce] = 1;
    big.Quantity[fit] = 2;
    CPhoto& wide = AddPhoto("wide.jpg");
    wide.Quantity[fit] = 1;
    wide.Edits.Grey = 1;
    CPhoto& turned = AddPhoto("tall.jpg");
    turned.Quantity[square] = 1;
    turned.Rotation = 90;
    AddPhoto("tall.jpg").Quantity[reduce] = 3;
    AddPhoto("big.jpg").Quantity[square] = 1;
    AddPhoto("wide.jpg").Quantity[reduce] = 1;
  }
  // Everything an item says apart from its random names, and the bytes of its file.
  static std::vector<std::string> Describe(const COrder& o) {
    std::vector<std::string> rows;
    for (const auto& item : o.Uploads) {
      char text[256];
      std::snprintf(text, sizeof text, "%s %s q%d slot%d rot%d copy%d mode%d crop%g,%g,%g,%g ",
                    item->FileName.c_str(), item->ProductName.c_str(), item->Quantity, item->Slot,
                    item->Rotation, item->CopyOfOriginal, item->CropMode, item->Crop.left, item->Crop.top,
                    item->Crop.right, item->Crop.bottom);
      rows.push_back(text + ReadFileBytes(item->UploadFile));
    }
    return rows;
  }
  // The files in the pending folder.
  std::set<std::string> PendingFiles() const {
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Pending(), ec))
      files.insert(entry.path().string());
    return files;
  }
};

TEST_P(UploadWorkers, SameListAndBytesAsOneWorker) {
  ArrangeOrder();
  Settings.Workers = 1;
  ASSERT_EQ(Run(), 7);
  const std::vector<std::string> one = Describe(Order);
  // Every finished file lets the window's events through; waits for a photo being made add more,
  // as many as the wait lasts.
  EXPECT_GE(Ui.Pumps, 7);
  for (const auto& item : Order.Uploads) std::filesystem::remove(item->UploadFile);
  Order.Photos.clear();
  Order.Uploads.clear();
  Ui.Pumps = 0;
  ArrangeOrder();
  Settings.Workers = GetParam();
  ASSERT_EQ(Run(), 7);
  EXPECT_TRUE(Describe(Order) == one);
  EXPECT_GE(Ui.Pumps, 7);
  EXPECT_EQ(Ui.LastPosition, 100);
  EXPECT_EQ(PendingFiles().size(), Order.Uploads.size());
}

TEST_P(UploadWorkers, ErrorInTheMiddleStopsWithItsMessageAndLeavesNoStrayFile) {
  Settings.Workers = GetParam();
  const int slot = AddProduct("4x6", 4000, 6000);
  for (int i = 0; i < 3; ++i) WriteGradientJpeg(Tmp / ("ok" + std::to_string(i) + ".jpg"), 300, 200);
  WriteFileBytes(Tmp / "junk.jpg", "not a picture at all");
  AddPhoto("ok0.jpg").Quantity[slot] = 1;
  AddPhoto("ok1.jpg").Quantity[slot] = 1;
  AddPhoto("junk.jpg").Quantity[slot] = 1;
  for (int i = 0; i < 5; ++i) AddPhoto("ok" + std::to_string(i % 3) + ".jpg").Quantity[slot] = 1;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"Error Processing junk.jpg for 4x6"});
  // The two photos before it keep their items, as with one photo after the other.
  ASSERT_EQ(Order.Uploads.size(), 2u);
  std::set<std::string> named;
  for (const auto& item : Order.Uploads) named.insert(item->UploadFile);
  EXPECT_EQ(PendingFiles(), named);
  // Photos after the failing one are left as they were.
  for (std::size_t i = 3; i < Order.Photos.size(); ++i)
    EXPECT_TRUE(Order.Photos[i]->PrintFile[slot].empty()) << i;
}

INSTANTIATE_TEST_SUITE_P(UploadPrep, UploadWorkers, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

}  // namespace
