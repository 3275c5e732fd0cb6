// CRaster: block layout, limits, geometry, resampling and colour operations on hand-made rasters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/image/RasterFixture.h"

// ---- Create: layout and limits ----

struct CLayoutCase {
  const char* Name;
  int Width, Height, Bits;
  int ExpectBits;
  uint32_t ExpectRowSize;
  int ExpectPalette;
};

class RasterLayout : public ::testing::TestWithParam<CLayoutCase> {};

TEST_P(RasterLayout, RowSizeAndPaletteFollowTheBitDepth) {
  const CLayoutCase& c = GetParam();
  CRaster r;
  uint8_t* block = r.Create(c.Width, c.Height, c.Bits, RASTER_FORMAT_BMP);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(r.Bits(), c.ExpectBits);
  EXPECT_EQ(r.RowSize(), c.ExpectRowSize);
  EXPECT_EQ(r.PaletteSize(), c.ExpectPalette);
  // The block is a bitmap-information header: size 40, width, height, one plane, bits.
  uint32_t size, width, height;
  std::memcpy(&size, block, 4);
  std::memcpy(&width, block + 4, 4);
  std::memcpy(&height, block + 8, 4);
  EXPECT_EQ(size, 40u);
  EXPECT_EQ(int(width), c.Width);
  EXPECT_EQ(int(height), c.Height);
  EXPECT_EQ(block[14], c.ExpectBits);
  EXPECT_EQ(r.Row(1) - r.Row(0), ptrdiff_t(c.ExpectRowSize));
  EXPECT_EQ(r.Row(0) - block, ptrdiff_t(40 + 4 * c.ExpectPalette));
}

INSTANTIATE_TEST_SUITE_P(Create, RasterLayout,
                         ::testing::Values(CLayoutCase{"OneBitNineWide", 9, 2, 1, 1, 4, 2},
                                           CLayoutCase{"TwoBitsRoundToFour", 9, 2, 2, 4, 8, 16},
                                           CLayoutCase{"EightBitsFiveWide", 5, 2, 8, 8, 8, 256},
                                           CLayoutCase{"SixteenBitsRoundTo24", 3, 2, 16, 24, 12, 0},
                                           CLayoutCase{"TwentyFourBitsOneWide", 1, 2, 24, 24, 4, 0},
                                           CLayoutCase{"ThirtyTwoBitsTo24", 4, 2, 32, 24, 12, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CCreateFailure {
  const char* Name;
  int Width, Height, Bits;
  const char* Error;
};

class RasterCreateFailure : public ::testing::TestWithParam<CCreateFailure> {};

TEST_P(RasterCreateFailure, RefusesWithItsText) {
  const CCreateFailure& c = GetParam();
  CRaster r;
  EXPECT_EQ(r.Create(c.Width, c.Height, c.Bits, RASTER_FORMAT_BMP), nullptr);
  EXPECT_EQ(r.LastErrorText(), c.Error);
  EXPECT_FALSE(r.HasPixels());
}

INSTANTIATE_TEST_SUITE_P(
    Create, RasterCreateFailure,
    ::testing::Values(CCreateFailure{"ZeroWidth", 0, 10, 24,
                                     "CRaster::Create : width and height must be greater than zero"},
                      CCreateFailure{"ZeroHeight", 10, 0, 24,
                                     "CRaster::Create : width and height must be greater than zero"},
                      // 65,536 × 65,536 × 24 wraps to 0 in 32 bits; the limit must still see it.
                      CCreateFailure{"ProductWrapsIn32Bits", 65536, 65536, 24, "RASTER_MAX_MEMORY exceeded"},
                      // 2,000,000,000 × 33 × 1 / 256 = 257,812,500, just over 256,000,000.
                      CCreateFailure{"JustOverTheLimit", 2000000000, 33, 1, "RASTER_MAX_MEMORY exceeded"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RasterPixels, RowZeroIsTheBottomAndOutsideIsIgnored) {
  CRaster r;
  Fill(r, {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}});
  EXPECT_EQ(Packed(r.PixelAt(0, 0)), 0x070809u);  // bottom-left
  EXPECT_EQ(Packed(r.PixelAt(1, 1)), 0x040506u);  // top-right
  // In memory: blue, green, red.
  EXPECT_EQ(r.Row(0)[0], 0x09);
  EXPECT_EQ(r.Row(0)[2], 0x07);
  r.SetPixel(2, 0, Rgb(0xFFFFFF));
  r.SetPixel(-1, 0, Rgb(0xFFFFFF));
  EXPECT_EQ(Read(r), (Picture{{0x010203, 0x040506}, {0x070809, 0x0A0B0C}}));
  EXPECT_EQ(Packed(r.PixelAt(5, 5)), 0u);
}

TEST(RasterPixels, InvalidRasterFailsEveryOperation) {
  CRaster r;
  EXPECT_FALSE(r.CropTo(0, 0, 1, 1));
  EXPECT_FALSE(r.ScaleTo(1, 1));
  EXPECT_FALSE(r.ToGrey());
  EXPECT_FALSE(r.TurnClockwise());
  EXPECT_FALSE(r.NormalizeLuma());
  EXPECT_EQ(r.Width(), 0);
}

// ---- CropTo and AddMargins ----

// 4 × 3 picture whose pixel at (column c, row r from the top) is 0x10 * r + c.
Picture Numbered(int w, int h) {
  Picture p(h, std::vector<uint32_t>(w));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) p[r][c] = uint32_t(0x10 * r + c);
  return p;
}

struct CCropCase {
  const char* Name;
  int Left, Top, Right, Bottom;
  Picture Expect;  // empty: the crop fails and the picture stays as it was
};

class RasterCrop : public ::testing::TestWithParam<CCropCase> {};

TEST_P(RasterCrop, CutsFromTheTop) {
  const CCropCase& c = GetParam();
  CRaster r;
  Fill(r, Numbered(4, 3));
  const bool ok = r.CropTo(c.Left, c.Top, c.Right, c.Bottom);
  if (c.Expect.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(r.LastErrorText().empty());
    EXPECT_EQ(Read(r), Numbered(4, 3));
  } else {
    ASSERT_TRUE(ok) << r.LastErrorText();
    EXPECT_EQ(Read(r), c.Expect);
  }
}

INSTANTIATE_TEST_SUITE_P(CropTo, RasterCrop,
                         ::testing::Values(CCropCase{"Middle", 1, 0, 3, 2, {{0x01, 0x02}, {0x11, 0x12}}},
                                           CCropCase{"BottomRow", 0, 2, 4, 3, {{0x20, 0x21, 0x22, 0x23}}},
                                           CCropCase{"EdgesClampedIntoPicture", -5, -5, 2, 1, {{0x00, 0x01}}},
                                           CCropCase{"WhollyRightOfPicture", 5, 0, 8, 3, {}},
                                           CCropCase{"WhollyBelowPicture", 0, 4, 4, 9, {}},
                                           CCropCase{"EqualLeftAndRight", 2, 0, 2, 3, {}},
                                           CCropCase{"Inverted", 3, 0, 1, 3, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RasterCrop, DestinationReceivesTheCropAndSourceStays) {
  CRaster r, d;
  Fill(r, Numbered(4, 3));
  ASSERT_TRUE(r.CropTo(2, 1, 4, 3, &d));
  EXPECT_EQ(Read(d), (Picture{{0x12, 0x13}, {0x22, 0x23}}));
  EXPECT_EQ(Read(r), Numbered(4, 3));
}

TEST(RasterCrop, OneBitRasterCropsAcrossByteBoundary) {
  CRaster r;
  r.Create(12, 1, 1, RASTER_FORMAT_WBMP);
  r.Palette()[1] = MakeQuad(255, 255, 255);
  r.Row(0)[0] = 0b10110000;  // pixels 0, 2, 3 white
  r.Row(0)[1] = 0b01000000;  // pixel 9 white
  ASSERT_TRUE(r.CropTo(2, 0, 11, 1));
  std::string bits;
  for (int x = 0; x < r.Width(); ++x) bits += r.PixelAt(x, 0).Red ? '1' : '0';
  EXPECT_EQ(bits, "110000010");
}

TEST(RasterMargins, OddPaddingPutsTheExtraRowBelowAndColumnRight) {
  CRaster r;
  Fill(r, {{0x000001, 0x000002}});
  ASSERT_TRUE(r.AddMargins(5, 4, Rgb(0xFFFFFF)));
  const uint32_t W = 0xFFFFFF;
  EXPECT_EQ(Read(r), (Picture{{W, W, W, W, W}, {W, 1, 2, W, W}, {W, W, W, W, W}, {W, W, W, W, W}}));
  EXPECT_FALSE(r.AddMargins(4, 4, Rgb(0)));
}

// ---- Turns ----

struct CTurnCase {
  const char* Name;
  bool (CRaster::*Turn)(CRaster*);
  Picture Expect;
};

class RasterTurn : public ::testing::TestWithParam<CTurnCase> {};

TEST_P(RasterTurn, MovesEdgesAsNamed) {
  // A B C over D E F.
  const Picture abc = {{0xA, 0xB, 0xC}, {0xD, 0xE, 0xF}};
  CRaster r;
  Fill(r, abc);
  ASSERT_TRUE((r.*GetParam().Turn)(nullptr));
  EXPECT_EQ(Read(r), GetParam().Expect);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RasterTurn,
    ::testing::Values(
        CTurnCase{"ClockwiseLeftEdgeToTop", &CRaster::TurnClockwise, {{0xD, 0xA}, {0xE, 0xB}, {0xF, 0xC}}},
        CTurnCase{"CounterClockwiseLeftEdgeToBottom",
                  &CRaster::TurnCounterClockwise,
                  {{0xC, 0xF}, {0xB, 0xE}, {0xA, 0xD}}},
        CTurnCase{"HalfUpsideDownAndMirrored", &CRaster::TurnHalf, {{0xF, 0xE, 0xD}, {0xC, 0xB, 0xA}}}),
    [](const auto& info) { return std::string(info.param.Name); });

class RasterTurnPalette : public ::testing::TestWithParam<int> {};

TEST_P(RasterTurnPalette, PaletteRastersTurnLikeTrueColour) {
  const int bits = GetParam();
  const int levels = bits == 1 ? 2 : bits == 4 ? 16 : 256;
  const int w = 11, h = 3;  // odd widths cross byte and nibble boundaries
  CRaster r;
  r.Create(w, h, bits, RASTER_FORMAT_BMP);
  for (int i = 0; i < levels; ++i) r.Palette()[i] = MakeQuad(uint8_t(i), uint8_t(i * 7), 0);
  auto level = [&](int x, int rowFromTop) { return (x * 5 + rowFromTop * 3) % levels; };
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) r.SetPixel(x, h - 1 - row, r.Palette()[level(x, row)]);
  ASSERT_TRUE(r.TurnClockwise());
  ASSERT_EQ(r.Width(), h);
  ASSERT_EQ(r.Height(), w);
  EXPECT_EQ(r.Bits(), bits);
  // Clockwise: the pixel at (x, row) of the result came from (row, h - 1 - x) of the source.
  for (int row = 0; row < w; ++row)
    for (int x = 0; x < h; ++x)
      EXPECT_EQ(r.PixelAt(x, w - 1 - row).Red, level(row, h - 1 - x)) << x << "," << row;
}

INSTANTIATE_TEST_SUITE_P(Turns, RasterTurnPalette, ::testing::Values(1, 4, 8));

// ---- Scaling ----

TEST(RasterScale, AreaAverageOfWholeBlocks) {
  CRaster r;
  Fill(r, {{0x0A0000, 0x140000, 0x1E0000, 0x280000}, {0x320000, 0x3C0000, 0x460000, 0x500000}});
  ASSERT_TRUE(r.ScaleTo(2, 1));
  // (10 + 20 + 50 + 60) / 4 = 35 and (30 + 40 + 70 + 80) / 4 = 55.
  EXPECT_EQ(Read(r), (Picture{{0x230000, 0x370000}}));
}

TEST(RasterScale, AreaAverageCountsPartlyCoveredPixels) {
  // 3 × 3 to 2 × 2: each footprint is 1.5 pixels, so a corner target weighs its corner pixel 1 × 1,
  // the two edge neighbours 1 × 0.5 and the centre 0.5 × 0.5: (4a + 2b + 2c + d) / 9, rounded.
  CRaster r;
  Fill(r, Greys({{90, 0, 9}, {0, 5, 0}, {18, 0, 81}}));
  ASSERT_TRUE(r.ScaleTo(2, 2));
  // top-left (360 + 5) / 9 = 40.6 -> 41; top-right (36 + 5) / 9 = 4.6 -> 5;
  // bottom-left (72 + 5) / 9 = 8.6 -> 9; bottom-right (324 + 5) / 9 = 36.6 -> 37.
  EXPECT_EQ(Read(r), Greys({{41, 5}, {9, 37}}));
}

TEST(RasterScale, AreaAverageRoundsHalvesUp) {
  struct {
    std::vector<std::vector<int>> In;
    int Out;
  } cases[] = {{{{0, 1}, {1, 0}}, 1},             // 0.5 -> 1
               {{{0, 0}, {0, 1}}, 0},             // 0.25 -> 0
               {{{0, 1}, {1, 1}}, 1},             // 0.75 -> 1
               {{{254, 255}, {255, 254}}, 255}};  // 254.5 -> 255
  for (const auto& c : cases) {
    CRaster r;
    Fill(r, Greys(c.In));
    ASSERT_TRUE(r.ScaleTo(1, 1));
    EXPECT_EQ(Read(r), Greys({{c.Out}}));
  }
}

TEST(RasterScale, AreaAverageKeepsAFlatColourOverUnevenFootprints) {
  CRaster r;
  Picture flat(7, std::vector<uint32_t>(13, 0x7B2D11));
  Fill(r, flat);
  ASSERT_TRUE(r.ScaleTo(5, 3));
  EXPECT_EQ(Read(r), Picture(3, std::vector<uint32_t>(5, 0x7B2D11)));
}

TEST(RasterScale, AreaAverageMatchesOverlapIntegralOnNoise) {
  // 13 × 7 to 5 × 4: footprints of 2.6 and 1.75 source pixels, so most targets straddle pixels
  // on both axes. Oracle: each target is the overlap-weighted mean of the source, with overlaps
  // of the intervals [x × 2.6, (x + 1) × 2.6) and [i, i + 1) computed directly.
  const int w = 13, h = 7, nw = 5, nh = 4;
  Picture p(h, std::vector<uint32_t>(w));
  uint32_t seed = 7;
  for (auto& row : p)
    for (auto& v : row) v = (seed = seed * 1664525 + 1013904223) >> 8 & 0xFFFFFF;
  CRaster r;
  Fill(r, p);
  ASSERT_TRUE(r.ScaleTo(nw, nh));
  auto overlap = [](double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
  };
  for (int ty = 0; ty < nh; ++ty) {
    for (int tx = 0; tx < nw; ++tx) {
      const double x0 = tx * double(w) / nw, x1 = (tx + 1) * double(w) / nw;
      const double y0 = ty * double(h) / nh, y1 = (ty + 1) * double(h) / nh;  // rows from the top
      for (int shift : {0, 8, 16}) {
        double sum = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            sum += overlap(x0, x1, x, x + 1) * overlap(y0, y1, y, y + 1) * ((p[y][x] >> shift) & 0xFF);
        const int expect = int(sum / ((x1 - x0) * (y1 - y0)) + 0.5);
        EXPECT_EQ(int((Read(r)[ty][tx] >> shift) & 0xFF), expect) << tx << "," << ty << " shift " << shift;
      }
    }
  }
}

TEST(RasterScale, BilinearBlendsFourNeighboursWithClampedEdges) {
  CRaster r;
  // Rows from the top: (200, 40) over (0, 100); so bottom row y = 0 holds 0 and 100.
  Fill(r, Greys({{200, 40}, {0, 100}}));
  ASSERT_TRUE(r.ScaleTo(4, 4));
  // Target (x, y) from the bottom samples (x / 2, y / 2). Row y = 0: 0, 50, 100, 100 (the right
  // neighbour of the last column is itself); y = 1: 100, 85, 70, 70; y = 2 and 3: 200, 120, 40, 40.
  EXPECT_EQ(Read(r), Greys({{200, 120, 40, 40}, {200, 120, 40, 40}, {100, 85, 70, 70}, {0, 50, 100, 100}}));
}

TEST(RasterScale, ShrinkOfOneAxisOnlyIsBilinear) {
  CRaster r;
  Fill(r, Greys({{0, 100, 200, 60}}));
  ASSERT_TRUE(r.ScaleTo(2, 2));
  // x scale 2: samples columns 0 and 2; y scale 0.5: both rows sample the one row.
  EXPECT_EQ(Read(r), Greys({{0, 200}, {0, 200}}));
}

TEST(RasterScale, SameSizeCopiesAndZeroFails) {
  CRaster r, d;
  Fill(r, Numbered(3, 2));
  ASSERT_TRUE(r.ScaleTo(3, 2, 0, &d));
  EXPECT_EQ(Read(d), Numbered(3, 2));
  EXPECT_FALSE(r.ScaleTo(0, 2));
  EXPECT_FALSE(r.ScaleTo(3, 0));
  EXPECT_EQ(Read(r), Numbered(3, 2));
}

TEST(RasterScale, EscapeStopsWithPartialResult) {
  CRaster r;
  Fill(r, Picture(8, std::vector<uint32_t>(8, 0xFFFFFF)));
  r.SetEscape(1);
  EXPECT_TRUE(r.ScaleTo(4, 4));
  EXPECT_EQ(r.Width(), 4);
  EXPECT_EQ(Packed(r.PixelAt(0, 0)), 0u);  // nothing was written before the stop
}

// ---- Colour operations ----

TEST(RasterColour, ToGreyMakesAnEightBitGreyRaster) {
  CRaster r;
  Fill(r, {{0x6496C8, 0xFFFFFF, 0x000000}});  // (R, G, B) = (100, 150, 200)
  ASSERT_TRUE(r.ToGrey());
  EXPECT_EQ(r.Bits(), 8);
  // (200 × 117 + 150 × 601 + 100 × 306) >> 10 = 144,150 >> 10 = 140.
  EXPECT_EQ(Read(r), Greys({{140, 255, 0}}));
}

TEST(RasterColour, ToGreyWidensAFourBitRasterThroughItsPalette) {
  CRaster r;
  r.Create(3, 1, 4, RASTER_FORMAT_BMP);
  r.Palette()[2] = MakeQuad(100, 150, 200);
  r.Row(0)[0] = 0x20;  // pixels 2, 0
  r.Row(0)[1] = 0x20;  // pixel 2
  ASSERT_TRUE(r.ToGrey());
  EXPECT_EQ(r.Bits(), 8);
  EXPECT_EQ(Read(r), Greys({{140, 0, 140}}));
}

struct CLevelCase {
  const char* Name;
  int Brightness, Contrast;
  int In[4];
  int Out[4];
};

class RasterBrightness : public ::testing::TestWithParam<CLevelCase> {};

TEST_P(RasterBrightness, MapsEveryChannelThroughTheTable) {
  const CLevelCase& c = GetParam();
  CRaster r;
  Fill(r, Greys({{c.In[0], c.In[1], c.In[2], c.In[3]}}));
  ASSERT_TRUE(r.BrightnessContrast(c.Brightness, c.Contrast));
  EXPECT_EQ(Read(r), Greys({{c.Out[0], c.Out[1], c.Out[2], c.Out[3]}}));
}

INSTANTIATE_TEST_SUITE_P(
    BrightnessContrast, RasterBrightness,
    ::testing::Values(CLevelCase{"BrighterClampsAt255", 20, 0, {0, 100, 235, 250}, {20, 120, 255, 255}},
                      CLevelCase{"DarkerClampsAt0", -30, 0, {10, 30, 100, 255}, {0, 0, 70, 225}},
                      // (i − 128) × 1.5 + 128: 10 -> −49 -> 0, 100 -> 86, 200 -> 236, 250 -> 311 -> 255.
                      CLevelCase{"MoreContrast", 0, 50, {10, 100, 200, 250}, {0, 86, 236, 255}},
                      // (i − 128) × 0.5 + 128, truncated: 0 -> 64, 101 -> 114.5 -> 114.
                      CLevelCase{"LessContrast", 0, -50, {0, 101, 128, 255}, {64, 114, 128, 191}},
                      CLevelCase{"NoContrastIsFlatGrey", 0, -100, {0, 77, 200, 255}, {128, 128, 128, 128}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RasterColour, BrightnessInsideTheMaskOnly) {
  CRaster r;
  Fill(r, Greys({{100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}}));
  ASSERT_TRUE(r.MaskCreate());
  // a = 2, b = 1, centre (2, 1): at x = 1 the root is 0.866, truncate(1 + 0.866) = 1 is not above
  // row 1, so only the centre pixel is inside.
  ASSERT_TRUE(r.MaskAddEllipse(0, 0, 4, 2));
  ASSERT_TRUE(r.BrightnessContrast(10, 0));
  EXPECT_EQ(Read(r),
            Greys({{100, 100, 100, 100, 100}, {100, 100, 110, 100, 100}, {100, 100, 100, 100, 100}}));
}

TEST(RasterColour, SepiaKeepsOnlyTheLightness) {
  CRaster r;
  // Mid grey and a red of the same lightness: L = ((max + min) × 255 + 255) / 510 = 128 for both.
  // Back with H = 20, S = 75: l = 128/255, s = 75/255, m2 = l + s − l·s = 0.64844, m1 = 0.35548,
  // h = 28.235°: red = m2 -> 165, green = m1 + (m2 − m1) × 28.235 / 60 -> 125, blue = m1 -> 90.
  Fill(r, {{0x808080, 0xC83838, 0x000000}});
  ASSERT_TRUE(r.Tint(20, 75, 1.0f));
  EXPECT_EQ(Read(r), (Picture{{0xA57D5A, 0xA57D5A, 0x000000}}));
}

TEST(RasterColour, SepiaHalfBlendMixesWithTheOldColour) {
  CRaster r;
  Fill(r, {{0x808080}});
  ASSERT_TRUE(r.Tint(20, 75, 0.5f));
  // b = 128: (128 × 165 + 128 × 128) >> 8 = 146, (128 × 125 + 128 × 128) >> 8 = 126, (128 × 90 + 128 × 128)
  // >> 8 = 109.
  EXPECT_EQ(Read(r), (Picture{{0x927E6D}}));
}

TEST(RasterColour, StretchSpreadsEachChannelOnItsOwn) {
  CRaster r;
  // Red spans 50..150, green already 0..255, blue is one level (100).
  Fill(r, {{0x320064, 0x64FF64, 0x968064}});
  ASSERT_TRUE(r.StretchChannels());
  // Red: 50 -> 0, 100 -> 255 × 50 / 100 = 127, 150 -> 255; green and blue unchanged.
  EXPECT_EQ(Read(r), (Picture{{0x000064, 0x7FFF64, 0xFF8064}}));
}

TEST(RasterColour, StretchLeavesAFullRangePictureAlone) {
  CRaster r;
  const Picture full = {{0x000000, 0xFFFFFF, 0x123456}};
  Fill(r, full);
  ASSERT_TRUE(r.StretchChannels());
  EXPECT_EQ(Read(r), full);
}

TEST(RasterColour, NormalizeLumaSpreadsGreyLevels) {
  // 10 × 10: 40 pixels at 0, 20 at 50, 40 at 100. Threshold 1: low = 0, high = 100;
  // 50 -> 254 × 50 / 100 = 127, 100 -> 254. Grey pixels have U = V = 128, so R = G = B = Y.
  std::vector<std::vector<int>> levels(10, std::vector<int>(10));
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) levels[r][c] = r < 4 ? 0 : r < 6 ? 50 : 100;
  CRaster r;
  Fill(r, Greys(levels));
  ASSERT_TRUE(r.NormalizeLuma());
  for (int row = 0; row < 10; ++row)
    for (int c = 0; c < 10; ++c) levels[row][c] = row < 4 ? 0 : row < 6 ? 127 : 254;
  EXPECT_EQ(Read(r), Greys(levels));
}

TEST(RasterColour, NormalizeLumaFailsOnAFlatPictureAndChangesNothing) {
  CRaster r;
  const Picture flat = Greys({{128, 128}, {128, 128}});
  Fill(r, flat);
  EXPECT_FALSE(r.NormalizeLuma());
  EXPECT_FALSE(r.LastErrorText().empty());
  EXPECT_EQ(Read(r), flat);
}

TEST(RasterMask, EllipseMarksRowsByTheTruncatedRoots) {
  CRaster r;
  Fill(r, Picture(5, std::vector<uint32_t>(5, 0)));
  ASSERT_TRUE(r.MaskCreate());
  ASSERT_TRUE(r.MaskAddEllipse(0, 0, 4, 4));
  // a = b = 2, centre (2, 2). Worked row by row from the bottom (y = 0):
  const char* expect[5] = {".....", ".XXX.", ".XXX.", "..X..", "....."};
  for (int y = 0; y < 5; ++y) {
    std::string row;
    for (int x = 0; x < 5; ++x) row += r.MaskContains(x, y) ? 'X' : '.';
    EXPECT_EQ(row, expect[y]) << "y = " << y;
  }
  EXPECT_EQ(r.SelectionBox(), (CRasterRect{0, 4, 4, 0}));
  EXPECT_FALSE(r.MaskAddEllipse(1, 1, 2, 4));  // half-axis 0
  EXPECT_FALSE(r.MaskContains(5, 0));
  r.MaskDelete();
  EXPECT_TRUE(r.MaskContains(0, 0));
}

TEST(RasterDepth, RaiseBitDepthGoesThroughThePalette) {
  CRaster r;
  r.Create(2, 1, 1, RASTER_FORMAT_BMP);
  r.Palette()[0] = MakeQuad(10, 20, 30);
  r.Palette()[1] = MakeQuad(200, 100, 50);
  r.Row(0)[0] = 0x40;  // pixel 1 set
  ASSERT_TRUE(r.RaiseBitDepth(24));
  EXPECT_EQ(r.Bits(), 24);
  EXPECT_EQ(Read(r), (Picture{{0x0A141E, 0xC86432}}));
  EXPECT_TRUE(r.RaiseBitDepth(24));
}
