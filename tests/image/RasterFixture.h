// Small hand-made rasters for the image tests: pictures written as rows from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Raster.h"

// A picture as 0xRRGGBB values, rows from the top of the screen.
using Picture = std::vector<std::vector<uint32_t>>;

inline CRgbQuad Rgb(uint32_t v) { return MakeQuad(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }
inline uint32_t Packed(CRgbQuad q) { return (uint32_t(q.Red) << 16) | (uint32_t(q.Green) << 8) | q.Blue; }

// Fills a 24-bit raster; PixelAt counts rows from the bottom, so row r from the top is y = h-1-r.
inline void Fill(CRaster& r, const Picture& p) {
  const int h = int(p.size()), w = int(p[0].size());
  r.Create(w, h, 24, RASTER_FORMAT_BMP);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) r.SetPixel(x, h - 1 - row, Rgb(p[row][x]));
}

inline Picture Read(const CRaster& r) {
  Picture p(r.Height(), std::vector<uint32_t>(r.Width()));
  for (int row = 0; row < r.Height(); ++row)
    for (int x = 0; x < r.Width(); ++x) p[row][x] = Packed(r.PixelAt(x, r.Height() - 1 - row));
  return p;
}

// A grey picture from levels (each pixel v becomes v, v, v).
inline Picture Greys(const std::vector<std::vector<int>>& levels) {
  Picture p;
  for (const auto& row : levels) {
    p.emplace_back();
    for (int v : row) p.back().push_back(uint32_t(v) * 0x010101u);
  }
  return p;
}
