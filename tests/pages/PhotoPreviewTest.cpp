// Step 1's print preview: the square and frame, the quality warning's limits, the reduced pictures,
// and the preview against the print file the lab receives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "model/Order.h"
#include "pages/PhotoPreview.h"
#include "submit/UploadPreparation.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Shown in failure messages (found by argument lookup, so outside the unnamed namespace).
std::ostream& operator<<(std::ostream& os, const CPreviewRect& r) {
  return os << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}

namespace {

// ---- preview square -----------------------------------------------------------------------------

struct CSquareCase {
  const char* Name;
  int AreaWidth, AreaHeight;
  CPreviewRect Square;
};
void PrintTo(const CSquareCase& c, std::ostream* os) { *os << c.Name; }

class PreviewSquareTable : public ::testing::TestWithParam<CSquareCase> {};

TEST_P(PreviewSquareTable, AreaLessTenPixelsReducedToACentredSquare) {
  const CSquareCase& c = GetParam();
  EXPECT_EQ(PreviewSquare(c.AreaWidth, c.AreaHeight), c.Square);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Areas, PreviewSquareTable,
    ::testing::Values(CSquareCase{"Square", 510, 510, {0, 0, 500, 500}},
                      // 800 × 500 left: the square sits (800 − 500) / 2 = 150 from the left.
                      CSquareCase{"Wide", 810, 510, {150, 0, 500, 500}},
                      CSquareCase{"Tall", 410, 610, {0, 100, 400, 400}},
                      // 501 × 500 left: the odd pixel goes to the right (1 / 2 = 0).
                      CSquareCase{"OddPixelRight", 511, 510, {0, 0, 500, 500}},
                      CSquareCase{"NothingLeftWide", 300, 10, {}}, CSquareCase{"NothingLeftNarrow", 9, 300, {}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// ---- preview frame ------------------------------------------------------------------------------

struct CFrameCase {
  const char* Name;
  CPreviewRect Square;
  int PhotoWidth, PhotoHeight;
  int MediaWidth, MediaHeight;
  bool Turn;
  int Rotation;
  CPreviewRect Frame;    // as the page keeps it
  CPreviewRect Painted;  // as it is painted and hit-tested
};
void PrintTo(const CFrameCase& c, std::ostream* os) { *os << c.Name; }

class PreviewFrameTable : public ::testing::TestWithParam<CFrameCase> {};

TEST_P(PreviewFrameTable, PrintOutlineInTheSquare) {
  const CFrameCase& c = GetParam();
  const CPreviewRect frame =
      PreviewFrame(c.Square, c.PhotoWidth, c.PhotoHeight, c.MediaWidth, c.MediaHeight, c.Turn, c.Rotation);
  EXPECT_EQ(frame, c.Frame);
  EXPECT_EQ(PaintedFrame(frame, c.Rotation), c.Painted);
}

constexpr CPreviewRect kSquare{0, 0, 500, 500};
constexpr CPreviewRect kWideAreaSquare{150, 0, 500, 500};

// clang-format off
// 4 × 6 media: r = 6000 / 4000 = 1.5 for a landscape print, 2 / 3 for a portrait one; 500 / 1.5 =
// 333.3 rounds to 333 and is centred (500 − 333) / 2 = 83 from the square's edge.
INSTANTIATE_TEST_SUITE_P(
    Frames, PreviewFrameTable,
    ::testing::Values(
        CFrameCase{"LandscapePhoto", kSquare, 3000, 2000, 4000, 6000, false, 0, {0, 83, 500, 333}, {0, 83, 500, 333}},
        CFrameCase{"LandscapePhotoTurned", kSquare, 3000, 2000, 4000, 6000, true, 0, {83, 0, 333, 500},
                   {83, 0, 333, 500}},
        CFrameCase{"PortraitPhoto", kSquare, 2000, 3000, 6000, 4000, false, 0, {83, 0, 333, 500}, {83, 0, 333, 500}},
        CFrameCase{"PortraitPhotoTurned", kSquare, 2000, 3000, 4000, 6000, true, 0, {0, 83, 500, 333},
                   {0, 83, 500, 333}},
        // A square photo counts as landscape (w / h ≥ 1).
        CFrameCase{"SquarePhotoIsLandscape", kSquare, 1000, 1000, 4000, 6000, false, 0, {0, 83, 500, 333},
                   {0, 83, 500, 333}},
        CFrameCase{"SquareMedia", kSquare, 2000, 3000, 5000, 5000, false, 0, {0, 0, 500, 500}, {0, 0, 500, 500}},
        // 5 × 7: 500 / 1.4 = 357.1 → 357, top (500 − 357) / 2 = 71.
        CFrameCase{"FiveBySeven", kSquare, 3000, 2000, 5000, 7000, false, 0, {0, 71, 500, 357}, {0, 71, 500, 357}},
        // r = 2: 501 / 2 = 250.5 rounds up to 251, top (501 − 251) / 2 = 125.
        CFrameCase{"HalfRoundsUp", {0, 0, 501, 501}, 4000, 2000, 2000, 4000, false, 0, {0, 125, 501, 251},
                   {0, 125, 501, 251}},
        // At a quarter turn the offsets are exchanged and the painted print stands upright.
        CFrameCase{"Rotated90", kSquare, 3000, 2000, 4000, 6000, false, 90, {83, 0, 500, 333}, {83, 0, 333, 500}},
        CFrameCase{"Rotated180", kSquare, 3000, 2000, 4000, 6000, false, 180, {0, 83, 500, 333},
                   {0, 83, 500, 333}},
        CFrameCase{"Rotated270Portrait", kSquare, 2000, 3000, 4000, 6000, false, 270, {0, 83, 333, 500},
                   {0, 83, 500, 333}},
        CFrameCase{"Rotated90TurnedPortrait", kSquare, 2000, 3000, 4000, 6000, true, 90, {83, 0, 500, 333},
                   {83, 0, 333, 500}},
        // In a wide area the square sits 150 from the left: the turned print stays inside it,
        // centred at 150 + 83.
        CFrameCase{"WideAreaLandscape", kWideAreaSquare, 3000, 2000, 4000, 6000, false, 0, {150, 83, 500, 333},
                   {150, 83, 500, 333}},
        CFrameCase{"WideAreaRotated270", kWideAreaSquare, 3000, 2000, 4000, 6000, false, 270,
                   {233, 0, 500, 333}, {233, 0, 333, 500}},
        CFrameCase{"NoPhotoSize", kSquare, 0, 2000, 4000, 6000, false, 0, {}, {}},
        CFrameCase{"NoMediaSize", kSquare, 3000, 2000, 4000, 0, false, 0, {}, {}},
        CFrameCase{"EmptySquare", {}, 3000, 2000, 4000, 6000, false, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// ---- dragging the picture ----------------------------------------------------------------------

struct CPanCase {
  const char* Name;
  int CropMode;  // 1 fill, 0 fit
  int Zoom;
  int Rotation;
  int Dx, Dy;  // previous point − new point, painted pixels
  float PanX, PanY;
};
void PrintTo(const CPanCase& c, std::ostream* os) { *os << c.Name; }

class PreviewPanTable : public ::testing::TestWithParam<CPanCase> {};

TEST_P(PreviewPanTable, DragTurnedScaledAndKeptOnThePhoto) {
  const CPanCase& c = GetParam();
  CProduct product;
  product.iMediaWidthInches1000 = 4000;
  product.iMediaHeightInches1000 = 6000;
  CPhoto photo;
  photo.Rotation = c.Rotation;
  photo.CropMode[2] = c.CropMode;
  photo.Zoom[2] = c.Zoom;
  photo.Crop[2] = CFRect{1, 2, 3, 4};  // framed before: moving the picture frames it again
  const CPreviewRect frame = PreviewFrame(PreviewSquare(510, 510), 1600, 1200, 4000, 6000, false, c.Rotation);
  PanPreview(photo, 2, product, frame, 1600, 1200, c.Dx, c.Dy);
  EXPECT_NEAR(photo.PanX[2], c.PanX, 0.01);
  EXPECT_NEAR(photo.PanY[2], c.PanY, 0.01);
  EXPECT_FALSE(photo.Crop[2].IsSet());
}

// clang-format off
// A 1600 × 1200 photo on 6 × 4 in a 500-pixel frame: 6000 / 500 = 12 frame units per pixel. At
// zoom 2000 (fill) the picture is 12000 × 9000 units and overflows the 6000 × 4000 frame by 3000
// across and 2500 down. Fit at zoom 1000: 5333 × 4000, 333.3 narrower on each side, so centred.
INSTANTIATE_TEST_SUITE_P(
    Drags, PreviewPanTable,
    ::testing::Values(CPanCase{"Upright", 1, 2000, 0, 10, 5, 120, 60},
                      CPanCase{"Turned90", 1, 2000, 90, 10, 5, 60, -120},
                      CPanCase{"Turned180", 1, 2000, 180, 10, 5, -120, -60},
                      CPanCase{"Turned270", 1, 2000, 270, 10, 5, -60, 120},
                      CPanCase{"StopsAtTheEdge", 1, 2000, 0, 400, -300, 3000, -2500},
                      CPanCase{"FitPictureStaysCentred", 0, 1000, 0, 10, 5, -333.333f, 0}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// ---- print-quality check ------------------------------------------------------------------------

struct CQualityCase {
  const char* Name;
  int MediaWidth, MediaHeight;
  CFRect Crop;  // unset: framed by the rule for a 1200 × 800 photo
  bool Good;
};
void PrintTo(const CQualityCase& c, std::ostream* os) { *os << c.Name; }

class PreviewQualityTable : public ::testing::TestWithParam<CQualityCase> {};

TEST_P(PreviewQualityTable, WarningOnlyBelowTheLimit) {
  const CQualityCase& c = GetParam();
  CProduct product;
  product.iMediaWidthInches1000 = c.MediaWidth;
  product.iMediaHeightInches1000 = c.MediaHeight;
  CPhoto photo;
  photo.Crop[3] = c.Crop;
  EXPECT_EQ(PreviewQualityGood(photo, 3, &product, 1200, 800), c.Good);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Limits, PreviewQualityTable,
    ::testing::Values(
        // 6 × 4: 150 ppi of the 4-inch side needs 600 pixels.
        CQualityCase{"SixByFour600Passes", 6000, 4000, {0, 0, 900, 600}, true},
        CQualityCase{"SixByFour599Warns", 6000, 4000, {0, 0, 899, 599}, false},
        // 10 × 8 is over seven inches long: 128 ppi of 8 inches is 1024 pixels.
        CQualityCase{"TenByEight1024Passes", 10000, 8000, {0, 0, 1280, 1024}, true},
        CQualityCase{"TenByEight1023Warns", 10000, 8000, {0, 0, 1279, 1023}, false},
        // Exactly seven inches long still asks for 150 ppi; 7.001 inches for 128.
        CQualityCase{"SevenInchesLongAsks150", 7000, 5000, {0, 0, 1000, 749}, false},
        CQualityCase{"JustOverSevenInchesAsks128", 7001, 5000, {0, 0, 1000, 640}, true},
        // Unset: the whole 1200 × 800 photo on 6 × 4 gives 200 ppi; on 8 × 12, 100 ppi.
        CQualityCase{"FramedByTheRulePasses", 6000, 4000, {}, true},
        CQualityCase{"FramedByTheRuleWarns", 8000, 12000, {}, false}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

TEST(PreviewQuality, InvalidProductCountsAsGood) {
  CPhoto photo;
  photo.Crop[0] = CFRect{0, 0, 10, 10};  // far too few pixels for any print
  EXPECT_TRUE(PreviewQualityGood(photo, 0, nullptr, 1200, 800));
  CProduct noSize;
  EXPECT_TRUE(PreviewQualityGood(photo, 0, &noSize, 1200, 800));
  CProduct product;
  product.iMediaWidthInches1000 = 6000;
  product.iMediaHeightInches1000 = 4000;
  EXPECT_TRUE(PreviewQualityGood(photo, -1, &product, 1200, 800));
  EXPECT_TRUE(PreviewQualityGood(photo, CPhoto::kSlots, &product, 1200, 800));
  EXPECT_FALSE(PreviewQualityGood(photo, 0, &product, 1200, 800));
}

// ---- pictures made in the tests ----------------------------------------------------------------

// Four regions split off-centre, at 37 % of the width and 62 % of the height: red is high on the
// left, green at the top, and blue grows from left to right. Their grey levels are apart too
// (about 202–219, 141–158, 91–108 and 30–47), so the edges survive the grey edit.
void WritePattern(const fs::path& path, int w, int h) {
  CRaster r;
  ASSERT_TRUE(r.Create(w, h, 24, RASTER_FORMAT_JPEG));
  const int edgeX = w * 37 / 100, edgeY = h * 62 / 100;
  for (int y = 0; y < h; ++y) {
    const int fromTop = h - 1 - y;
    for (int x = 0; x < w; ++x)
      r.SetPixel(
          x, y,
          MakeQuad(x < edgeX ? 230 : 25, fromTop < edgeY ? 220 : 30, static_cast<uint8_t>(40 + 150 * x / w)));
  }
  r.SetQuality(95);
  ASSERT_TRUE(r.WriteFile(path.string()));
}

void WriteFlat(const fs::path& path, int w, int h, CRgbQuad colour) {
  CRaster r;
  ASSERT_TRUE(r.Create(w, h, 24, RASTER_FORMAT_JPEG));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.SetPixel(x, y, colour);
  r.SetQuality(95);
  ASSERT_TRUE(r.WriteFile(path.string()));
}

CProduct MakeProduct(const char* name, int width, int height, int sizing = 1) {
  CProduct p;
  p.Name = name;
  p.iMediaWidthInches1000 = width;
  p.iMediaHeightInches1000 = height;
  p.iDefSizing = sizing;
  return p;
}

std::unique_ptr<CPhoto> MakePhoto(const fs::path& path) {
  auto photo = std::make_unique<CPhoto>();
  photo->SourcePath = path.string();
  photo->FileName = path.filename().string();
  photo->FileSize = static_cast<int>(fs::file_size(path));
  return photo;
}

// ---- preview equals print -----------------------------------------------------------------------

struct CPrintCase {
  const char* Name;
  bool Portrait;  // 1200 × 1600 instead of 1600 × 1200
  int MediaWidth, MediaHeight;
  int CropMode;  // -1 the product's default (fill), 0 fit, 1 fill
  int Zoom;
  float PanX, PanY;
  int Rotation;
  bool Turn;
  bool Grey;
  int Brightness;
  CFRect Crop;  // set: the slot's stored crop, which wins over zoom and pan
};
void PrintTo(const CPrintCase& c, std::ostream* os) { *os << c.Name; }

// Where a channel passes a threshold between neighbouring pixels, per row (or per column).
using CLines = std::vector<std::vector<int>>;

int Channel(CRgbQuad q, int channel) { return channel == 0 ? q.Red : channel == 1 ? q.Green : q.Blue; }

CLines Crossings(const CRaster& r, int channel, int threshold, bool alongRows) {
  const int lines = alongRows ? r.Height() : r.Width(), length = alongRows ? r.Width() : r.Height();
  CLines result(lines);
  for (int line = 0; line < lines; ++line) {
    bool before = false;
    for (int pos = 0; pos < length; ++pos) {
      const CRgbQuad q = alongRows ? r.PixelAt(pos, line) : r.PixelAt(line, pos);
      const bool above = Channel(q, channel) >= threshold;
      if (pos > 0 && above != before) result[line].push_back(pos);
      before = above;
    }
  }
  return result;
}

// The thresholds the edges are found with: red at three levels (the grey levels of the regions lie
// between them) and green at one.
constexpr struct { int Channel, Threshold; } kEdgeTests[] = {{0, 64}, {0, 128}, {0, 176}, {1, 128}};

// Compares where the edges lie in both pictures, along rows and along columns: every line must
// cross the same thresholds the same number of times, each within one pixel. Lines within two
// pixels of an edge across them are left out, as there the pixels blend two regions.
std::string EdgeMismatch(const CRaster& preview, const CRaster& print) {
  for (bool alongRows : {true, false}) {
    const int lines = alongRows ? print.Height() : print.Width();
    std::vector<bool> blended(lines, false);
    for (const auto& t : kEdgeTests)
      for (const auto& across : Crossings(print, t.Channel, t.Threshold, !alongRows))
        for (int pos : across)
          for (int d = -2; d <= 2; ++d)
            if (pos + d >= 0 && pos + d < lines) blended[pos + d] = true;
    for (const auto& t : kEdgeTests) {
      const CLines want = Crossings(print, t.Channel, t.Threshold, alongRows);
      const CLines got = Crossings(preview, t.Channel, t.Threshold, alongRows);
      for (int line = 0; line < lines; ++line) {
        if (blended[line]) continue;
        bool same = want[line].size() == got[line].size();
        for (std::size_t i = 0; same && i < want[line].size(); ++i)
          same = std::abs(want[line][i] - got[line][i]) <= 1;
        if (same) continue;
        std::ostringstream os;
        os << (alongRows ? "row " : "column ") << line << ", channel " << t.Channel << " at " << t.Threshold
           << ": print edges";
        for (int p : want[line]) os << ' ' << p;
        os << ", preview edges";
        for (int p : got[line]) os << ' ' << p;
        return os.str();
      }
    }
  }
  return {};
}

double MeanDifference(const CRaster& a, const CRaster& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const CRgbQuad p = a.PixelAt(x, y), q = b.PixelAt(x, y);
      sum += std::abs(p.Red - q.Red) + std::abs(p.Green - q.Green) + std::abs(p.Blue - q.Blue);
    }
  return sum / (3.0 * a.Width() * a.Height());
}

class PreviewEqualsPrint : public ::testing::TestWithParam<CPrintCase> {
 protected:
  CTempFolder m_tmp;
};

TEST_P(PreviewEqualsPrint, PreviewIsThePrintScaledDown) {
  const CPrintCase& c = GetParam();
  const int w = c.Portrait ? 1200 : 1600, h = c.Portrait ? 1600 : 1200;
  WritePattern(m_tmp / "photo.jpg", w, h);
  const int slot = 4;

  std::vector<std::unique_ptr<CProduct>> products(slot + 1);
  products[slot] = std::make_unique<CProduct>(MakeProduct("print", c.MediaWidth, c.MediaHeight));
  COrder order;
  order.Photos.push_back(MakePhoto(m_tmp / "photo.jpg"));
  CPhoto& photo = *order.Photos[0];
  photo.Quantity[slot] = 1;
  photo.CropMode[slot] = c.CropMode;
  photo.Zoom[slot] = c.Zoom;
  photo.PanX[slot] = c.PanX;
  photo.PanY[slot] = c.PanY;
  photo.Crop[slot] = c.Crop;
  photo.Rotation = c.Rotation;
  photo.Turn = c.Turn;
  photo.Grey = c.Grey;
  photo.Edits.Brightness = c.Brightness;
  const CPhoto shown(photo);  // the preparation sets the slot's crop on the order's photo

  // The frame of a 260 × 260 preview area, as painted.
  const CPreviewRect painted = PaintedFrame(
      PreviewFrame(PreviewSquare(260, 260), w, h, c.MediaWidth, c.MediaHeight, c.Turn, c.Rotation),
      c.Rotation);
  ASSERT_FALSE(painted.IsEmpty());

  CPreviewCache cache(painted.Width);
  CRaster preview;
  std::string why;
  ASSERT_TRUE(RenderPreview(cache, shown, slot, *products[slot], CSepiaTone{}, painted.Width, painted.Height,
                            preview, why))
      << why;
  ASSERT_EQ(preview.Width(), painted.Width);
  ASSERT_EQ(preview.Height(), painted.Height);
  // The preview was made from a reduced decode, not from the whole file.
  std::string pictureWhy;
  ASSERT_LT(cache.Picture(shown, pictureWhy)->Width(), w);

  CScriptedUserInterface ui;
  CUploadSettings settings;
  settings.FileFolder = m_tmp.Folder();
  settings.Workers = 1;
  {
    CUploadPreparation prep(order, products, ui, settings);
    ASSERT_EQ(prep.CreateUploadList(), 1) << (ui.Messages.empty() ? "" : ui.Messages[0].Text);
  }
  CRaster print;
  ASSERT_TRUE(print.ReadFile(order.Uploads[0]->UploadFile));
  ASSERT_TRUE(print.RaiseBitDepth(24));
  // The print has the frame's shape: scaled to the frame it is not stretched by more than a pixel.
  EXPECT_NEAR(double(print.Width()) / print.Height() * painted.Height, painted.Width, 1.0);
  ASSERT_TRUE(print.ScaleTo(painted.Width, painted.Height));

  EXPECT_EQ(EdgeMismatch(preview, print), "");
  // Away from the edges the two agree but for the codec's noise (about 0.1 to 0.5 levels).
  EXPECT_LT(MeanDifference(preview, print), 1.5);
}

// clang-format off
// Pans are in frame units (thousandths of an inch): on 4 × 6 at zoom 1800 a landscape photo
// overflows the 6000 × 4000 frame by 2400 across and 2050 down.
INSTANTIATE_TEST_SUITE_P(
    Prints, PreviewEqualsPrint,
    ::testing::Values(
        CPrintCase{"LandscapeFill", false, 4000, 6000, -1, 1000, 0, 0, 0, false, false, 0, {}},
        CPrintCase{"PortraitFill", true, 4000, 6000, -1, 1000, 0, 0, 0, false, false, 0, {}},
        CPrintCase{"ZoomedAndPanned", false, 4000, 6000, 1, 1800, 900, -300, 0, false, false, 0, {}},
        CPrintCase{"PanBeyondTheEdgeStopsAtIt", true, 4000, 6000, 1, 1500, -99999, 99999, 0, false, false, 0, {}},
        CPrintCase{"TurnedFrame", false, 5000, 7000, 1, 1300, 400, 200, 0, true, false, 0, {}},
        CPrintCase{"Rotated90", false, 4000, 6000, 1, 1600, 700, 500, 90, false, false, 0, {}},
        CPrintCase{"Rotated180", true, 4000, 6000, 1, 1400, -500, 300, 180, false, false, 0, {}},
        CPrintCase{"Rotated270Turned", true, 4000, 6000, 1, 1200, 200, -600, 270, true, false, 0, {}},
        CPrintCase{"FitPadsTopAndBottom", false, 5000, 5000, 0, 1000, 0, 0, 0, false, false, 0, {}},
        CPrintCase{"FitZoomedOutPadsAllRound", true, 4000, 6000, 0, 600, 800, 800, 90, false, false, 0, {}},
        CPrintCase{"GreyPhoto", true, 8000, 10000, 1, 1100, 300, 0, 270, false, true, 0, {}},
        CPrintCase{"BrightnessEdit", false, 4000, 6000, 1, 1000, 0, 0, 0, false, false, -30, {}},
        // 2 × 1.5 inches: 1200 pixels on 1.5 inches are 800 ppi, so the print file is reduced to
        // 400 ppi first; the preview must still show the same crop.
        CPrintCase{"PrintReducedTo400Ppi", false, 1500, 2000, 1, 1000, 0, 0, 0, false, false, 0, {}},
        CPrintCase{"StoredCropWinsOverZoom", false, 4000, 6000, 1, 3000, 0, 0, 0, false, false, 0,
                   CFRect{500, 300, 1400, 900}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// ---- the reduced pictures ----------------------------------------------------------------------

class PreviewCacheTest : public ::testing::Test {
 protected:
  CTempFolder m_tmp;
};

TEST_F(PreviewCacheTest, BigJpegDecodesReducedAndRemembersTheFileSize) {
  WritePattern(m_tmp / "big.jpg", 1600, 1200);
  auto photo = MakePhoto(m_tmp / "big.jpg");
  CPreviewCache cache(250);
  std::string why;
  const CRaster* picture = cache.Picture(*photo, why);
  ASSERT_NE(picture, nullptr) << why;
  // The smallest DCT scale whose picture is at least 250 × 250: 2/8 gives 400 × 300.
  EXPECT_EQ(picture->Width(), 400);
  EXPECT_EQ(picture->Height(), 300);
  int w = 0, h = 0;
  EXPECT_TRUE(cache.PhotoSize(*photo, w, h, why));
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);

  // A larger preview decodes it again, large enough for that.
  cache.Cover(500, 400);
  picture = cache.Picture(*photo, why);
  ASSERT_NE(picture, nullptr) << why;
  EXPECT_GE(picture->Height(), 500);
  EXPECT_LT(picture->Width(), 1600);
}

TEST_F(PreviewCacheTest, PhotoPointedAtAnotherFileDecodesThatFile) {
  WriteFlat(m_tmp / "red.jpg", 300, 200, MakeQuad(220, 20, 20));
  WriteFlat(m_tmp / "blue.jpg", 300, 200, MakeQuad(20, 20, 220));
  auto photo = MakePhoto(m_tmp / "red.jpg");
  CPreviewCache cache(100);
  std::string why;
  ASSERT_NE(cache.Picture(*photo, why), nullptr);
  EXPECT_GT(cache.Picture(*photo, why)->PixelAt(5, 5).Red, 200);
  photo->SourcePath = (m_tmp / "blue.jpg").string();
  const CRaster* picture = cache.Picture(*photo, why);
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->PixelAt(5, 5).Blue, 200);
  EXPECT_LT(picture->PixelAt(5, 5).Red, 40);
}

TEST_F(PreviewCacheTest, WindowKeepsTenBeforeAndNineAfter) {
  WriteFlat(m_tmp / "p.jpg", 64, 48, MakeQuad(90, 90, 90));
  std::vector<std::unique_ptr<CPhoto>> owned;
  std::vector<const CPhoto*> photos;
  for (int i = 0; i < 30; ++i) {
    owned.push_back(MakePhoto(m_tmp / "p.jpg"));
    photos.push_back(owned.back().get());
  }
  CPreviewCache cache(32);
  std::string why;
  const auto loadAll = [&] {
    for (const CPhoto* p : photos) ASSERT_NE(cache.Picture(*p, why), nullptr);
  };
  loadAll();
  const std::size_t oneBytes = cache.Bytes() / photos.size();
  cache.KeepWindow(photos, 15);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(cache.Holds(*photos[i]), i >= 5 && i < 25) << "photo " << i;
  EXPECT_EQ(cache.Bytes(), 20 * oneBytes);

  // Near the start the window is cut at photo 0; a photo taken out of the list is released too.
  std::vector<const CPhoto*> fewer(photos.begin() + 1, photos.end());
  loadAll();
  cache.KeepWindow(fewer, 2);
  EXPECT_FALSE(cache.Holds(*photos[0]));
  for (int i = 1; i <= 12; ++i) EXPECT_TRUE(cache.Holds(*photos[i])) << "photo " << i;
  for (int i = 13; i < 30; ++i) EXPECT_FALSE(cache.Holds(*photos[i])) << "photo " << i;

  cache.Release(*photos[1]);
  EXPECT_FALSE(cache.Holds(*photos[1]));
  cache.Clear();
  EXPECT_EQ(cache.Bytes(), 0u);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(PreviewCacheTest, PrefetchedPicturesAreTheFilesThePhotosNameWhenShown) {
  WriteFlat(m_tmp / "red.jpg", 800, 600, MakeQuad(220, 20, 20));
  WriteFlat(m_tmp / "green.jpg", 800, 600, MakeQuad(20, 220, 20));
  WriteFlat(m_tmp / "blue.jpg", 800, 600, MakeQuad(20, 20, 220));
  std::vector<std::unique_ptr<CPhoto>> owned;
  for (const char* name : {"red.jpg", "green.jpg", "blue.jpg", "red.jpg"})
    owned.push_back(MakePhoto(m_tmp / name));
  const std::vector<const CPhoto*> photos{owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get()};
  CPreviewCache cache(100);
  std::string why;

  // Photo 1 shown: photos 0 and 2 are decoded ahead and are the right pictures when shown.
  ASSERT_NE(cache.Picture(*photos[1], why), nullptr);
  cache.Prefetch(photos, 1);
  const CRaster* next = cache.Picture(*photos[2], why);
  ASSERT_NE(next, nullptr) << why;
  EXPECT_GT(next->PixelAt(3, 3).Blue, 200);
  EXPECT_EQ(next->Width(), 200);  // decoded reduced, like a picture decoded on first use

  // Photo 3 is pointed at another file while its decode runs: the new file is shown.
  cache.Prefetch(photos, 2);
  owned[3]->SourcePath = (m_tmp / "green.jpg").string();
  const CRaster* changed = cache.Picture(*photos[3], why);
  ASSERT_NE(changed, nullptr) << why;
  EXPECT_GT(changed->PixelAt(3, 3).Green, 200);
  EXPECT_LT(changed->PixelAt(3, 3).Red, 40);

  // A larger preview asked for after the decode started: the picture is decoded again for it.
  cache.Release(*photos[0]);
  cache.Prefetch(photos, 1);
  cache.Cover(400, 300);
  const CRaster* larger = cache.Picture(*photos[0], why);
  ASSERT_NE(larger, nullptr) << why;
  EXPECT_GE(larger->Height(), 400);

  // Decodes released while they run are dropped without waiting for them.
  cache.Clear();
  cache.Prefetch(photos, 1);
  cache.KeepWindow(photos, 30);
  EXPECT_EQ(cache.Count(), 0u);
  cache.Prefetch(photos, 2);
  cache.Clear();
  EXPECT_FALSE(cache.Holds(*photos[1]));
}

// ---- files that cannot be shown ---------------------------------------------------------------

struct CBadFileCase {
  const char* Name;
  const char* ReasonPart;  // a word the customer's reason must hold
  void (*Make)(const fs::path& path);
};
void PrintTo(const CBadFileCase& c, std::ostream* os) { *os << c.Name; }

class PreviewBadFile : public ::testing::TestWithParam<CBadFileCase> {
 protected:
  CTempFolder m_tmp;
};

TEST_P(PreviewBadFile, NothingShownAndTheReasonGiven) {
  const CBadFileCase& c = GetParam();
  const fs::path path = m_tmp / "photo.jpg";
  c.Make(path);
  auto photo = std::make_unique<CPhoto>();
  photo->SourcePath = path.string();
  const CProduct product = MakeProduct("4x6", 4000, 6000);
  photo->Quantity[0] = 1;

  CPreviewCache cache(200);
  std::string why;
  EXPECT_EQ(cache.Picture(*photo, why), nullptr);
  EXPECT_NE(why.find(c.ReasonPart), std::string::npos) << why;

  CRaster out;
  why.clear();
  EXPECT_FALSE(RenderPreview(cache, *photo, 0, product, CSepiaTone{}, 300, 200, out, why));
  EXPECT_NE(why.find(c.ReasonPart), std::string::npos) << why;
  EXPECT_FALSE(out.HasPixels());
  int w = -1, h = -1;
  EXPECT_FALSE(cache.PhotoSize(*photo, w, h, why));
  // Nothing to warn about: the frame stays empty instead.
  EXPECT_TRUE(PreviewQualityGood(cache, *photo, 0, &product));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreviewBadFile,
    ::testing::Values(CBadFileCase{"JpegCutInHalf", "damaged",
                                   [](const fs::path& path) {
                                     WritePattern(path, 640, 480);
                                     const std::string bytes = ReadFileBytes(path);
                                     WriteFileBytes(path, bytes.substr(0, bytes.size() / 2));
                                   }},
                      CBadFileCase{"NotAPicture", "not a picture",
                                   [](const fs::path& path) {
                                     WriteFileBytes(path, "these are words, not pixels\n");
                                   }},
                      CBadFileCase{"Missing", "cannot be opened", [](const fs::path&) {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RenderPreview, ProductWithoutPrintSizeOrFrameRendersNothing) {
  CTempFolder tmp;
  WritePattern(tmp / "photo.jpg", 320, 240);
  auto photo = MakePhoto(tmp / "photo.jpg");
  CPreviewCache cache(100);
  CRaster out;
  std::string why;
  EXPECT_FALSE(
      RenderPreview(cache, *photo, 0, MakeProduct("none", 0, 6000), CSepiaTone{}, 150, 100, out, why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(
      RenderPreview(cache, *photo, 0, MakeProduct("4x6", 4000, 6000), CSepiaTone{}, 0, 100, out, why));
  EXPECT_FALSE(RenderPreview(cache, *photo, CPhoto::kSlots, MakeProduct("4x6", 4000, 6000), CSepiaTone{}, 150,
                             100, out, why));
  EXPECT_TRUE(
      RenderPreview(cache, *photo, 0, MakeProduct("4x6", 4000, 6000), CSepiaTone{}, 150, 100, out, why))
      << why;
}

}  // namespace
