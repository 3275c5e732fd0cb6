// The photo-edit pass: step order, red-eye arithmetic and the placing of red-eye marks.
#include <gtest/gtest.h>

#include <string>

#include "image/PhotoEdit.h"
#include "tests/image/RasterFixture.h"

namespace {

struct CRedEyeCase {
  const char* Name;
  int Red, Green, Blue, Tolerance;
  int Expect;  // new red, or -1 for a pixel left alone
};

class RedEyeArithmetic : public ::testing::TestWithParam<CRedEyeCase> {};

TEST_P(RedEyeArithmetic, NewRedChannel) {
  const CRedEyeCase& c = GetParam();
  EXPECT_EQ(RedEyeCorrectedRed(c.Red, c.Green, c.Blue, c.Tolerance), c.Expect);
}

// r = round(R × 0.5133333), b = round(B × 0.1933333); the pixel changes when r ≥ G − T and
// r ≥ b − T, and red becomes round(((b + G) / 2) × 1.948052) with integer halving.
INSTANTIATE_TEST_SUITE_P(PhotoEdit, RedEyeArithmetic,
                         ::testing::Values(
                             // White: r = 131, b = 49; 131 ≥ 255 − T needs T ≥ 124.
                             CRedEyeCase{"WhiteStaysWhiteAtTolerance30", 255, 255, 255, 30, -1},
                             CRedEyeCase{"WhiteStaysAtTolerance123", 255, 255, 255, 123, -1},
                             // At 124: ((49 + 255) / 2) × 1.948052 = 296.1, which a byte cannot hold: 255.
                             CRedEyeCase{"WhiteChangesAtTolerance124ClampedTo255", 255, 255, 255, 124, 255},
                             // (220, 40, 40): r = 113, b = 8; red = round(24 × 1.948052) = 47.
                             CRedEyeCase{"StrongRed", 220, 40, 40, 30, 47},
                             // (8 + 41) / 2 = 24 in integers (24.5 would give 48).
                             CRedEyeCase{"HalvingIsInteger", 220, 41, 40, 30, 47},
                             CRedEyeCase{"GreenPixelLeftAlone", 40, 200, 40, 30, -1},
                             // r = 51, b = 48: red = round(54 × 1.948052) = 105.
                             CRedEyeCase{"BluishPixelChanged", 100, 60, 250, 30, 105}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A 50 × 50 raster of one colour with red-eye marks drawn in a 100 × 100 view.
class RedEyePass : public ::testing::Test {
 protected:
  void SetUp() override { Fill(m_raster, Picture(50, std::vector<uint32_t>(50, m_colour))); }
  CRedEyeMark Mark(int l, int t, int r, int b, int tolerance = 30) {
    return CRedEyeMark{CRasterRect{l, t, r, b}, CRasterRect{0, 0, 100, 100}, tolerance};
  }
  uint32_t m_colour = 0xDC2828;  // (220, 40, 40)
  CRaster m_raster;
  CPhotoEdits m_edits;
  CSepiaTone m_tone;
};

TEST_F(RedEyePass, MarkNearTheTopOfTheViewLandsNearTheTopOfTheRaster) {
  // View (10, 10)-(30, 30) is raster (5, 5)-(15, 15) from the top: centre column 10, row 9-10.
  m_edits.RedEyes.push_back(Mark(10, 10, 30, 30));
  ASSERT_TRUE(ApplyPhotoEdits(m_raster, m_edits, m_tone));
  EXPECT_EQ(m_raster.Bits(), 24);
  EXPECT_EQ(m_raster.PixelAt(10, 50 - 1 - 10).Red, 47);  // rows from the bottom
  EXPECT_EQ(m_raster.PixelAt(10, 10).Red, 220);          // the mirrored place stays
  EXPECT_EQ(m_raster.PixelAt(40, 40).Red, 220);
  EXPECT_EQ(m_raster.PixelAt(10, 40).Green, 40);
  EXPECT_FALSE(m_raster.HasMask());
}

TEST_F(RedEyePass, ToleranceOfTheLastMarkAppliesToAll) {
  m_colour = 0xFFC8C8;  // (255, 200, 200): r = 131 needs T ≥ 69; then red = round(119 × 1.948052) = 232
  SetUp();
  m_edits.RedEyes = {Mark(10, 10, 30, 30, 100), Mark(60, 60, 80, 80, 30)};
  ASSERT_TRUE(ApplyPhotoEdits(m_raster, m_edits, m_tone));
  EXPECT_EQ(m_raster.PixelAt(10, 40).Red, 255);
  m_edits.RedEyes = {Mark(10, 10, 30, 30, 30), Mark(60, 60, 80, 80, 100)};
  ASSERT_TRUE(ApplyPhotoEdits(m_raster, m_edits, m_tone));
  EXPECT_EQ(m_raster.PixelAt(10, 40).Red, 232);
  EXPECT_EQ(m_raster.PixelAt(35, 15).Red, 232);
  EXPECT_EQ(m_raster.PixelAt(25, 25).Red, 255);  // between the two circles
}

TEST_F(RedEyePass, MarkNarrowerThanTwoPixelsChangesNothing) {
  m_edits.RedEyes.push_back(Mark(10, 10, 11, 30));  // 0.5 pixels wide on the raster
  ASSERT_TRUE(ApplyPhotoEdits(m_raster, m_edits, m_tone));
  EXPECT_EQ(Read(m_raster), Picture(50, std::vector<uint32_t>(50, m_colour)));
}

// Turning a mark with the picture must land on the pixels that the raster turn moved there.
struct CTurnMarkCase {
  const char* Name;
  int Rotation;
  bool (CRaster::*Turn)(CRaster*);
};

class RedEyeTurn : public ::testing::TestWithParam<CTurnMarkCase> {};

TEST_P(RedEyeTurn, RectangleFollowsThePixels) {
  const int w = 7, h = 4;
  const CRasterRect rect{1, 0, 3, 3};  // columns 1-2, rows 0-2 from the top (right and bottom exclusive)
  Picture p(h, std::vector<uint32_t>(w, 0));
  for (int row = rect.top; row < rect.bottom; ++row)
    for (int x = rect.left; x < rect.right; ++x) p[row][x] = 0xFFFFFF;
  CRaster r;
  Fill(r, p);
  ASSERT_TRUE((r.*GetParam().Turn)(nullptr));
  const Picture turned = Read(r);
  CRasterRect seen{1000, 1000, -1, -1};
  for (int row = 0; row < int(turned.size()); ++row)
    for (int x = 0; x < int(turned[0].size()); ++x)
      if (turned[row][x]) {
        seen.left = std::min(seen.left, x);
        seen.top = std::min(seen.top, row);
        seen.right = std::max(seen.right, x + 1);
        seen.bottom = std::max(seen.bottom, row + 1);
      }
  EXPECT_EQ(TurnRect(rect, w, h, GetParam().Rotation), seen);
}

INSTANTIATE_TEST_SUITE_P(PhotoEdit, RedEyeTurn,
                         ::testing::Values(CTurnMarkCase{"Quarter", 90, &CRaster::TurnClockwise},
                                           CTurnMarkCase{"Half", 180, &CRaster::TurnHalf},
                                           CTurnMarkCase{"ThreeQuarters", 270,
                                                         &CRaster::TurnCounterClockwise}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PhotoEditPass, TurnedMarkMatchesAMarkOnTheTurnedView) {
  // A photo turned by 90: the mark was stored for the unturned 100 × 50 view; applied to a raster
  // that is already turned (50 × 100 → raster 20 × 40), it must hit the turned place.
  CRaster raster;
  Fill(raster, Picture(40, std::vector<uint32_t>(20, 0xDC2828)));
  CPhotoEdits edits;
  edits.RedEyes.push_back(CRedEyeMark{CRasterRect{0, 30, 20, 50}, CRasterRect{0, 0, 100, 50}, 30});
  ASSERT_TRUE(ApplyPhotoEdits(raster, edits, CSepiaTone{}, 90, true));
  // Turned clockwise the mark is (0, 0)-(20, 20) of the 50 × 100 view: raster top-left (0-8, 0-8).
  EXPECT_EQ(raster.PixelAt(4, 40 - 1 - 4).Red, 47);
  EXPECT_EQ(raster.PixelAt(15, 40 - 1 - 4).Red, 220);
  EXPECT_EQ(raster.PixelAt(4, 4).Red, 220);
}

TEST(PhotoEditPass, GreyThenSepiaGivesTwentyFourBits) {
  CRaster raster;
  Fill(raster, {{0x808080, 0xC83838}});
  CPhotoEdits edits;
  edits.Grey = true;
  edits.Sepia = true;
  ASSERT_TRUE(ApplyPhotoEdits(raster, edits, CSepiaTone{}));
  EXPECT_EQ(raster.Bits(), 24);
  // Grey 128 and grey (56 × 117 + 56 × 601 + 200 × 306) >> 10 = 99; sepia of lightness 128 is
  // (165, 125, 90) as worked in the raster tests.
  EXPECT_EQ(Packed(raster.PixelAt(0, 0)), 0xA57D5Au);
  EXPECT_NE(Packed(raster.PixelAt(1, 0)), 0xA57D5Au);
}

TEST(PhotoEditPass, BrightnessComesBeforeContrast) {
  CRaster raster;
  Fill(raster, Greys({{100}}));
  CPhotoEdits edits;
  edits.Brightness = 10;
  edits.Contrast = 100;
  ASSERT_TRUE(ApplyPhotoEdits(raster, edits, CSepiaTone{}));
  // 100 + 10 = 110, then (110 − 128) × 2 + 128 = 92 (the other order would give 82).
  EXPECT_EQ(Read(raster), Greys({{92}}));
}

TEST(PhotoEditPass, AutomaticFixOfAFlatPictureSucceedsUnchanged) {
  CRaster raster;
  const Picture flat = Greys({{90, 90}, {90, 90}});
  Fill(raster, flat);
  CPhotoEdits edits;
  edits.AutoFix = true;
  EXPECT_TRUE(ApplyPhotoEdits(raster, edits, CSepiaTone{}));
  EXPECT_EQ(Read(raster), flat);
}

}  // namespace
