// A photo-like synthetic JPEG for the benchmarks.
#include "bench/SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/Raster.h"

bool MakeSyntheticPhoto(const std::string& path, int w, int h) {
  CRaster r;
  if (!r.Create(w, h, 24, RASTER_FORMAT_JPEG)) return false;
  // A fixed-seed xorshift generator, so every call produces the same noise and the same photo.
  uint32_t seed = 2463534242u;
  auto noise = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // The low four bits minus 8 give noise from −8 to 7.
    return static_cast<int>(seed & 15) - 8;
  };
  // The sun sits at 70% of the width and 25% of the height, with a radius of 8% of the height. For
  // 4000 × 3000 that is a circle of radius 240 around (2800, 750).
  const double sunX = w * 0.7, sunY = h * 0.25, sunR = h * 0.08;
  for (int row = 0; row < h; ++row) {
    uint8_t* p = r.Row(h - 1 - row);
    for (int x = 0; x < w; ++x) {
      const double fx = double(x) / w, fy = double(row) / h;
      // The horizon wavers between about 0.44 and 0.66 of the height. Rows above it are sky.
      const double horizon = 0.55 + 0.08 * std::sin(fx * 9.0) + 0.03 * std::sin(fx * 37.0 + 1.3);
      double red, green, blue;
      if (fy < horizon) {
        red = 90 + 100 * fy;
        green = 140 + 80 * fy;
        blue = 230 - 40 * fy;
        const double d = std::hypot(x - sunX, row - sunY);
        if (d < sunR) red = green = blue = 250;
      } else {
        const double t = 0.5 + 0.5 * std::sin(x * 0.05 + row * 0.11) * std::cos(x * 0.013 - row * 0.07);
        red = 40 + 70 * t;
        green = 90 + 90 * t;
        blue = 30 + 40 * t;
      }
      // The pixel is stored in blue, green, red order. Each channel gets its own noise draw,
      // clamped to 0–255.
      p[3 * x] = uint8_t(std::clamp(blue + noise(), 0.0, 255.0));
      p[3 * x + 1] = uint8_t(std::clamp(green + noise(), 0.0, 255.0));
      p[3 * x + 2] = uint8_t(std::clamp(red + noise(), 0.0, 255.0));
    }
  }
  r.SetQuality(92);
  return r.WriteFile(path, RASTER_FORMAT_JPEG);
}
