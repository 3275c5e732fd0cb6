// The framing rule and the resolution thresholds, worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "print/Framing.h"

namespace {

struct CFrameCase {
  const char* Name;
  CFraming In;
  CFRect Expect;
};

class FrameCropRule : public ::testing::TestWithParam<CFrameCase> {};

TEST_P(FrameCropRule, CropRectangle) {
  const CFRect r = FrameCrop(GetParam().In);
  const CFRect& e = GetParam().Expect;
  EXPECT_NEAR(r.left, e.left, 0.01);
  EXPECT_NEAR(r.top, e.top, 0.01);
  EXPECT_NEAR(r.right, e.right, 0.01);
  EXPECT_NEAR(r.bottom, e.bottom, 0.01);
}

CFraming Frame(int w, int h, int pw, int ph, bool fill, bool turn = false, int zoom = 1000, float panX = 0,
               float panY = 0) {
  return CFraming{w, h, pw, ph, fill, turn, zoom, panX, panY};
}

INSTANTIATE_TEST_SUITE_P(
    Framing, FrameCropRule,
    ::testing::Values(
        // 3:2 photo on a 4 × 6 print: the frame turns landscape 6,000 × 4,000 and nothing is cut.
        CFrameCase{"FillSameShape", Frame(3000, 2000, 4000, 6000, true), {0, 0, 3000, 2000}},
        // Fit on 5 × 5: p = 5,000, q = 3,333.3, oy = −833.3 and the pan becomes oy; s = 0.6.
        CFrameCase{
            "FitSquarePadsAboveAndBelow", Frame(3000, 2000, 5000, 5000, false), {0, -1000, 3000, 2000}},
        // A pan in fit mode is replaced by the overflow: the picture stays centred.
        CFrameCase{"FitIgnoresPan",
                   Frame(3000, 2000, 5000, 5000, false, false, 1000, 300, 400),
                   {0, -1000, 3000, 2000}},
        CFrameCase{"PortraitPhotoPortraitFrame", Frame(2000, 3000, 4000, 6000, true), {0, 0, 2000, 3000}},
        // Turned: frame 4,000 × 6,000 on a landscape photo; q = 6,000, p = 9,000, ox = 2,500, s = 1/3.
        CFrameCase{"TurnedFrameCutsTheSides",
                   Frame(3000, 2000, 4000, 6000, true, true),
                   {833.333f, 0, 2166.667f, 2000}},
        // Pan 5,000 is clamped to the overflow 2,500: the crop touches the right edge.
        CFrameCase{"PanClampedToOverflow",
                   Frame(3000, 2000, 4000, 6000, true, true, 1000, 5000, 0),
                   {1666.667f, 0, 3000, 2000}},
        CFrameCase{"PanClampedNegative",
                   Frame(3000, 2000, 4000, 6000, true, true, 1000, -9000, 0),
                   {0, 0, 1333.333f, 2000}},
        // Zoom 2: q = 8,000, p = 12,000, ox = 3,000, oy = 2,000, s = 0.25.
        CFrameCase{
            "ZoomTwiceCutsAround", Frame(3000, 2000, 6000, 4000, true, false, 2000), {750, 500, 2250, 1500}},
        // Wide panorama in fill on 4 × 6: a = 1/3 < f: q = 4,000, p = 12,000, ox = 3,000, s = 0.5.
        CFrameCase{"PanoramaFillCutsTheSides", Frame(6000, 2000, 4000, 6000, true), {1500, 0, 4500, 2000}},
        // Same panorama in fit: p = 6,000, q = 2,000, oy = −1,000 and pan y = oy, s = 1: the 4,000-high
        // crop starts 2,000 above the picture (padding, centred later).
        CFrameCase{"PanoramaFitPads", Frame(6000, 2000, 4000, 6000, false), {0, -2000, 6000, 2000}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CPanCase {
  const char* Name;
  CFraming In;
  float PanX, PanY;  // the pans the framing rule keeps
};

class PanClamp : public ::testing::TestWithParam<CPanCase> {};

TEST_P(PanClamp, KeepsThePictureOverTheFrame) {
  CFraming f = GetParam().In;
  ClampPan(f, f.PanX, f.PanY);
  EXPECT_NEAR(f.PanX, GetParam().PanX, 0.01);
  EXPECT_NEAR(f.PanY, GetParam().PanY, 0.01);
  // The crop of the clamped pans is the crop of the pans asked for: what is kept is what prints.
  const CFRect asked = FrameCrop(GetParam().In), kept = FrameCrop(f);
  EXPECT_NEAR(kept.left, asked.left, 0.01);
  EXPECT_NEAR(kept.top, asked.top, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Framing, PanClamp,
    ::testing::Values(
        // Zoom 2 on 6 × 4: overflow 3,000 across and 2,000 down.
        CPanCase{"InsideKept", Frame(3000, 2000, 6000, 4000, true, false, 2000, 1200, -1900), 1200, -1900},
        CPanCase{"PastBothEdges", Frame(3000, 2000, 6000, 4000, true, false, 2000, 3001, -7000), 3000, -2000},
        // Same shape at zoom 1: nothing to move.
        CPanCase{"NoOverflowNoPan", Frame(3000, 2000, 4000, 6000, true, false, 1000, 50, -50), 0, 0},
        // Fit on 5 × 5 centres the picture vertically whatever the pan: pan y = oy = -833.3.
        CPanCase{"FitCentres", Frame(3000, 2000, 5000, 5000, false, false, 1000, 10, 10), 0, -833.333f}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CResolutionCase {
  const char* Name;
  int PrintW, PrintH;
  float CropW, CropH;
  bool Enough;
};

class ResolutionRule : public ::testing::TestWithParam<CResolutionCase> {};

TEST_P(ResolutionRule, Threshold) {
  const CResolutionCase& c = GetParam();
  CPhoto photo;
  photo.Crop[0] = CFRect{0, 0, c.CropW, c.CropH};
  CProduct product;
  product.iMediaWidthInches1000 = c.PrintW;
  product.iMediaHeightInches1000 = c.PrintH;
  EXPECT_EQ(IsResolutionEnough(photo, 0, product, 10000, 10000), c.Enough);
}

// r = min(w, h) × 1000 / min(W, H).
INSTANTIATE_TEST_SUITE_P(
    Framing, ResolutionRule,
    ::testing::Values(CResolutionCase{"SevenInchesUses150Below", 5000, 7000, 749, 2000, false},  // 149.8
                      CResolutionCase{"SevenInchesUses150At", 5000, 7000, 750, 2000, true},      // 150
                      CResolutionCase{"OverSevenUses128At", 5000, 7001, 2000, 640, true},        // 128
                      CResolutionCase{"OverSevenUses128Below", 7001, 5000, 2000, 639, false},    // 127.8
                      CResolutionCase{"OverSevenWouldFail150", 5000, 7001, 700, 2000, true}),    // 140
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Framing, UnsetCropIsFramedForTheResolution) {
  CPhoto photo;
  CProduct product;
  product.iMediaWidthInches1000 = 4000;
  product.iMediaHeightInches1000 = 6000;
  // 600 × 400 fills a 4 × 6 whole: r = 400 × 1000 / 4000 = 100 < 150.
  EXPECT_FALSE(IsResolutionEnough(photo, 0, product, 600, 400));
  EXPECT_TRUE(IsResolutionEnough(photo, 0, product, 900, 600));  // 150
  EXPECT_FALSE(photo.Crop[0].IsSet());
  DefaultFraming(photo, 0, product, 900, 600);
  EXPECT_EQ(photo.Crop[0], (CFRect{0, 0, 900, 600}));
}

}  // namespace
