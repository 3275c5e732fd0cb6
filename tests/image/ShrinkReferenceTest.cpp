// The area-average shrink against a direct per-pixel computation over many sizes: footprints just
// over one pixel, whole and partial thirds, odd widths, one-column results and footprints so
// large that the sums need 64 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/Raster.h"

namespace {

enum class EFill { Noise, White };

struct CShrinkCase {
  const char* Name;
  int Width, Height, NewWidth, NewHeight;
  EFill Fill;
};

// Target i of an axis covers [source × 1000 × i / target, source × 1000 × (i + 1) / target) in
// thousandths of a source pixel; source pixel s covers [1000 s, 1000 s + 1000).
long long Start(int source, int target, int i) { return static_cast<long long>(source) * 1000 * i / target; }

long long Overlap(long long a0, long long a1, long long b0, long long b1) {
  return std::max(0LL, std::min(a1, b1) - std::max(a0, b0));
}

// Every target byte straight from the definition: the overlap-weighted sum of the source bytes
// under its footprint, divided by the footprint area, halves rounded up. Rows as stored.
std::vector<uint8_t> Reference(const CRaster& src, int newWidth, int newHeight) {
  std::vector<uint8_t> out;
  for (int ty = 0; ty < newHeight; ++ty) {
    const long long y0 = Start(src.Height(), newHeight, ty), y1 = Start(src.Height(), newHeight, ty + 1);
    for (int tx = 0; tx < newWidth; ++tx) {
      const long long x0 = Start(src.Width(), newWidth, tx), x1 = Start(src.Width(), newWidth, tx + 1);
      const long long area = (x1 - x0) * (y1 - y0);
      for (int c = 0; c < 3; ++c) {
        long long sum = 0;
        for (int sy = static_cast<int>(y0 / 1000); sy * 1000LL < y1; ++sy) {
          const long long wy = Overlap(y0, y1, sy * 1000LL, sy * 1000LL + 1000);
          for (int sx = static_cast<int>(x0 / 1000); sx * 1000LL < x1; ++sx)
            sum += wy * Overlap(x0, x1, sx * 1000LL, sx * 1000LL + 1000) * src.Row(sy)[3 * sx + c];
        }
        out.push_back(static_cast<uint8_t>((sum + area / 2) / area));
      }
    }
  }
  return out;
}

class RasterShrinkReference : public ::testing::TestWithParam<CShrinkCase> {};

TEST_P(RasterShrinkReference, EveryByteEqualsTheDirectAverage) {
  const CShrinkCase& c = GetParam();
  CRaster r;
  ASSERT_NE(r.Create(c.Width, c.Height, 24, RASTER_FORMAT_BMP), nullptr);
  uint32_t seed = 0x9E3779B9u;
  for (int y = 0; y < c.Height; ++y) {
    for (int i = 0; i < c.Width * 3; ++i) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      r.Row(y)[i] = c.Fill == EFill::White ? 255 : static_cast<uint8_t>(seed >> 24);
    }
  }
  const std::vector<uint8_t> expect = Reference(r, c.NewWidth, c.NewHeight);
  ASSERT_TRUE(r.ScaleTo(c.NewWidth, c.NewHeight));
  ASSERT_EQ(r.Width(), c.NewWidth);
  ASSERT_EQ(r.Height(), c.NewHeight);
  std::vector<uint8_t> got;
  for (int y = 0; y < c.NewHeight; ++y) got.insert(got.end(), r.Row(y), r.Row(y) + 3 * c.NewWidth);
  int wrong = 0;
  for (std::size_t i = 0; i < expect.size() && wrong < 5; ++i) {
    if (got[i] == expect[i]) continue;
    ++wrong;
    const std::size_t pixel = i / 3;
    ADD_FAILURE() << "x " << pixel % c.NewWidth << " row " << pixel / c.NewWidth << " channel " << i % 3
                  << ": got " << int(got[i]) << ", expected " << int(expect[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RasterShrinkReference,
    ::testing::Values(CShrinkCase{"FactorJustBelowOne", 101, 67, 100, 66, EFill::Noise},
                      CShrinkCase{"PrintSizeShape", 250, 188, 240, 180, EFill::Noise},
                      CShrinkCase{"FourFifths", 300, 200, 240, 160, EFill::Noise},
                      CShrinkCase{"OddWidths", 37, 23, 29, 17, EFill::Noise},
                      CShrinkCase{"WidthBelowOneVector", 5, 4, 4, 3, EFill::Noise},
                      CShrinkCase{"Halves", 64, 48, 32, 24, EFill::Noise},
                      CShrinkCase{"ExactThird", 90, 60, 30, 20, EFill::Noise},
                      CShrinkCase{"JustOverAThird", 91, 61, 30, 20, EFill::Noise},
                      CShrinkCase{"OneColumn", 17, 9, 1, 4, EFill::Noise},
                      CShrinkCase{"OneRow", 9, 17, 4, 1, EFill::Noise},
                      CShrinkCase{"WideFootprintsWhite", 1000, 30, 7, 2, EFill::White},
                      CShrinkCase{"FootprintsBeyondThirtyTwoBits", 3, 20000, 2, 1, EFill::White},
                      CShrinkCase{"FootprintsBeyondThirtyTwoBitsNoise", 3, 20001, 2, 1, EFill::Noise}),
    [](const ::testing::TestParamInfo<CShrinkCase>& info) { return std::string(info.param.Name); });

}  // namespace
