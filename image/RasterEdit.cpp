// CRaster resampling, colour operations and the elliptic selection mask.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/Raster.h"

namespace {

uint8_t ClampByte(double v) {
  const long t = static_cast<long>(v);  // truncation toward zero, then clamped
  return static_cast<uint8_t>(std::clamp(t, 0L, 255L));
}

uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((blue * 117 + green * 601 + red * 306) >> 10);
}

// Footprints of an area-average shrink along one axis, in 1/1000 of a source pixel: target i covers
// [start[i], start[i + 1]); source pixel s covers [1000 s, 1000 s + 1000). Because the shrink makes
// every footprint at least one source pixel long, a source pixel feeds at most two targets.
struct SAxisSpans {
  std::vector<int> target;      // per source pixel: first target it feeds
  std::vector<int> weight0;     // its covered length inside that target
  std::vector<int> weight1;     // and inside the next target (0 when none)
  std::vector<int> first;       // per target: first source pixel it covers
  std::vector<int> last;        // per target: last source pixel it covers
  std::vector<int> firstWeight; // covered length of the first pixel
  std::vector<int> lastWeight;  // covered length of the last pixel (0 when first == last)
  std::vector<long long> size;  // per target: footprint length
  std::vector<long long> end;   // per target: footprint end
};

SAxisSpans MakeSpans(int source, int target) {
  SAxisSpans s;
  const long long total = static_cast<long long>(source) * 1000;
  std::vector<long long> start(target + 1);
  for (int i = 0; i <= target; ++i) start[i] = total * i / target;
  s.size.resize(target);
  s.end.resize(target);
  s.first.resize(target);
  s.last.resize(target);
  s.firstWeight.resize(target);
  s.lastWeight.resize(target);
  for (int i = 0; i < target; ++i) {
    s.size[i] = start[i + 1] - start[i];
    s.end[i] = start[i + 1];
    s.first[i] = static_cast<int>(start[i] / 1000);
    s.last[i] = static_cast<int>((start[i + 1] - 1) / 1000);
    s.firstWeight[i] = static_cast<int>(std::min<long long>((s.first[i] + 1) * 1000LL, start[i + 1]) - start[i]);
    s.lastWeight[i] = s.last[i] == s.first[i] ? 0 : static_cast<int>(start[i + 1] - s.last[i] * 1000LL);
  }
  s.target.resize(source);
  s.weight0.resize(source);
  s.weight1.resize(source);
  int t = 0;
  for (int p = 0; p < source; ++p) {
    const long long lo = static_cast<long long>(p) * 1000, hi = lo + 1000;
    while (t < target - 1 && start[t + 1] <= lo) ++t;
    s.target[p] = t;
    const long long cut = std::min(hi, start[t + 1]);
    s.weight0[p] = static_cast<int>(cut - lo);
    s.weight1[p] = static_cast<int>(hi - cut);
  }
  return s;
}

// Rounded quotient (n + d / 2) / d in integers, through the reciprocal of d. The product's error
// is below 1e-12, so a bias of 1e-9 keeps exact quotients from falling short, and while d is
// below 1e9 no quotient that falls short of an integer is within 1e-9 of it; larger divisors
// (shrinks beyond about 30 to 1) take the corrected estimate.
inline uint8_t RoundedQuotient(long long n, long long d, double inverse) {
  const long long m = n + d / 2;
  if (d < 1000000000LL) return static_cast<uint8_t>(static_cast<double>(m) * inverse + 1e-9);
  long long q = static_cast<long long>(static_cast<double>(m) * inverse);
  if (q * d > m) --q;
  if ((q + 1) * d <= m) ++q;
  return static_cast<uint8_t>(q);
}

}  // namespace

bool CRaster::ScaleTo(int newWidth, int newHeight, int mode, CRaster* destination) {
  (void)mode;
  if (!CheckValid()) return false;
  if (newWidth <= 0 || newHeight <= 0) return Fail("ScaleTo: width and height must be greater than zero");
  if (newWidth == m_width && newHeight == m_height) {
    if (destination) return destination->CopyFrom(*this);
    return true;
  }
  CRaster result;
  const bool ok = (newWidth < m_width && newHeight < m_height && m_bits == 24)
                      ? ScaleAreaAverage(newWidth, newHeight, result)
                      : ScaleBilinear(newWidth, newHeight, result);
  if (!ok) return false;
  return Deliver(result, destination);
}

namespace {

// The area-average shrink in one pass over the source rows. Each source row is added, with its
// vertical weights, into two accumulator rows: the target row being filled and the next one,
// which a source row straddling the boundary also feeds. When a target row is complete, its
// pixels are summed across with the horizontal weights and divided by the footprint area. All
// arithmetic is in integers, so the order of the sums does not change the result.
template <typename Acc>
bool AreaAverageRows(const CRaster& src, CRaster& result, const SAxisSpans& xs, const SAxisSpans& ys, const int& escape,
                     int& progress) {
  const int width = src.Width(), height = src.Height(), newWidth = result.Width();
  const std::size_t n = static_cast<std::size_t>(width) * 3;
  std::vector<Acc> rowA(n, 0), rowB(n, 0);
  Acc* cur = rowA.data();
  Acc* next = rowB.data();
  // Per target column: its first and last source pixel with their covered lengths (the last one 0
  // when the footprint lies in one pixel), the footprint length and its inverse.
  struct SColumnSpan {
    int first, last;
    uint64_t firstWeight, lastWeight;
    long long size;
    double inverse;
  };
  std::vector<SColumnSpan> columns(newWidth);
  for (int x = 0; x < newWidth; ++x)
    columns[x] = SColumnSpan{xs.first[x], xs.last[x], static_cast<uint64_t>(xs.firstWeight[x]),
                             static_cast<uint64_t>(xs.lastWeight[x]), xs.size[x], 1.0 / static_cast<double>(xs.size[x])};
  for (int sy = 0; sy < height; ++sy) {
    if (escape) return true;
    progress = static_cast<int>(static_cast<long long>(sy) * 100 / height);
    const uint8_t* row = src.Row(sy);
    const Acc v0 = static_cast<Acc>(ys.weight0[sy]), v1 = static_cast<Acc>(ys.weight1[sy]);
    for (std::size_t i = 0; i < n; ++i) cur[i] += v0 * row[i];
    if (v1)
      for (std::size_t i = 0; i < n; ++i) next[i] += v1 * row[i];
    const int ty = ys.target[sy];
    if (ys.end[ty] > static_cast<long long>(sy + 1) * 1000) continue;
    uint8_t* dst = result.Row(ty);
    const long long rowSize = ys.size[ty];
    const double inverseY = 1.0 / static_cast<double>(rowSize);
    for (int x = 0; x < newWidth; ++x) {
      const SColumnSpan& span = columns[x];
      const Acc* pa = cur + 3 * span.first;
      const Acc* pb = cur + 3 * span.last;
      uint64_t s0 = span.firstWeight * uint64_t(pa[0]) + span.lastWeight * uint64_t(pb[0]);
      uint64_t s1 = span.firstWeight * uint64_t(pa[1]) + span.lastWeight * uint64_t(pb[1]);
      uint64_t s2 = span.firstWeight * uint64_t(pa[2]) + span.lastWeight * uint64_t(pb[2]);
      for (const Acc* p = pa + 3; p < pb; p += 3) {
        s0 += 1000 * uint64_t(p[0]);
        s1 += 1000 * uint64_t(p[1]);
        s2 += 1000 * uint64_t(p[2]);
      }
      const long long area = span.size * rowSize;
      const double inverse = span.inverse * inverseY;
      dst[x * 3] = RoundedQuotient(static_cast<long long>(s0), area, inverse);
      dst[x * 3 + 1] = RoundedQuotient(static_cast<long long>(s1), area, inverse);
      dst[x * 3 + 2] = RoundedQuotient(static_cast<long long>(s2), area, inverse);
    }
    std::fill(cur, cur + n, 0);
    std::swap(cur, next);
  }
  progress = 100;
  return true;
}

}  // namespace

bool CRaster::ScaleAreaAverage(int newWidth, int newHeight, CRaster& result) {
  if (!result.Create(newWidth, newHeight, 24, m_type)) return Fail(result.LastErrorText());
  const SAxisSpans xs = MakeSpans(m_width, newWidth);
  const SAxisSpans ys = MakeSpans(m_height, newHeight);
  // A column sum is at most the tallest footprint × 255: 32 bits hold it for any shrink up to
  // about 16,000 to 1; beyond that the sums run in 64 bits.
  const long long tallest = *std::max_element(ys.size.begin(), ys.size.end());
  if (tallest * 255 < (1LL << 32)) return AreaAverageRows<uint32_t>(*this, result, xs, ys, m_escape, m_progress);
  return AreaAverageRows<uint64_t>(*this, result, xs, ys, m_escape, m_progress);
}

bool CRaster::ScaleBilinear(int newWidth, int newHeight, CRaster& result) {
  if (!result.Create(newWidth, newHeight, m_bits, m_type)) return Fail(result.LastErrorText());
  if (m_paletteSize) std::memcpy(result.Palette(), Palette(), static_cast<std::size_t>(m_paletteSize) * 4);
  const float scaleX = static_cast<float>(m_width) / static_cast<float>(newWidth);
  const float scaleY = static_cast<float>(m_height) / static_cast<float>(newHeight);
  // Blending palette indices only makes sense for the 8-bit grey ramp; other palettes take the
  // nearest source pixel.
  bool blend = m_bits == 24;
  if (m_bits == 8) {
    blend = true;
    const SRgbQuad* pal = Palette();
    for (int i = 0; i < 256 && blend; ++i) blend = pal[i].red == i && pal[i].green == i && pal[i].blue == i;
  }
  const int channels = m_bits == 24 ? 3 : 1;
  for (int y = 0; y < newHeight; ++y) {
    if (ShouldStop()) return true;
    m_progress = static_cast<int>(static_cast<long long>(y) * 100 / newHeight);
    const float fy = static_cast<float>(y) * scaleY;
    const int y0 = std::min(static_cast<int>(fy), m_height - 1);
    const int y1 = std::min(y0 + 1, m_height - 1);
    const double dy = fy - y0;
    const uint8_t* r0 = Row(y0);
    const uint8_t* r1 = Row(y1);
    uint8_t* dst = result.Row(y);
    for (int x = 0; x < newWidth; ++x) {
      const float fx = static_cast<float>(x) * scaleX;
      const int x0 = std::min(static_cast<int>(fx), m_width - 1);
      const int x1 = std::min(x0 + 1, m_width - 1);
      const double dx = fx - x0;
      if (!blend) {
        const uint8_t index = GetIndex(r0, x0);
        if (m_bits == 8)
          dst[x] = index;
        else if (m_bits == 4)
          dst[x >> 1] = static_cast<uint8_t>((x & 1) ? ((dst[x >> 1] & 0xF0) | index) : ((dst[x >> 1] & 0x0F) | (index << 4)));
        else if (index)
          dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] | (0x80 >> (x & 7)));
        continue;
      }
      for (int c = 0; c < channels; ++c) {
        const double p00 = r0[x0 * channels + c], p10 = r0[x1 * channels + c];
        const double p01 = r1[x0 * channels + c], p11 = r1[x1 * channels + c];
        const double v = (1 - dx) * (1 - dy) * p00 + dx * (1 - dy) * p10 + (1 - dx) * dy * p01 + dx * dy * p11;
        dst[x * channels + c] = ClampByte(v);
      }
    }
  }
  m_progress = 100;
  return true;
}

bool CRaster::ToGrey() {
  if (!CheckValid()) return false;
  if (m_bits != 24) {
    SRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i) {
      const uint8_t g = GreyOf(pal[i].red, pal[i].green, pal[i].blue);
      pal[i] = SRgbQuad{g, g, g, 0};
    }
    if (m_bits == 8) return true;
    CRaster wide;
    if (!wide.Create(m_width, m_height, 8, m_type)) return Fail(wide.LastErrorText());
    std::memcpy(wide.Palette(), pal, static_cast<std::size_t>(m_paletteSize) * 4);
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) wide.Row(y)[x] = GetIndex(Row(y), x);
    return Deliver(wide, nullptr);
  }
  CRaster grey;
  if (!grey.Create(m_width, m_height, 8, m_type)) return Fail(grey.LastErrorText());
  grey.SetGreyPalette();
  for (int y = 0; y < m_height; ++y) {
    const uint8_t* src = Row(y);
    uint8_t* dst = grey.Row(y);
    for (int x = 0; x < m_width; ++x) dst[x] = GreyOf(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
  }
  return Deliver(grey, nullptr);
}

namespace {

// Lightness on the 0..255 scale of the hue-saturation-lightness round trip. Tint replaces hue and
// saturation, so lightness is all of the forward conversion the result depends on.
int Lightness(int red, int green, int blue) {
  const int mx = std::max({red, green, blue});
  const int mn = std::min({red, green, blue});
  return ((mx + mn) * 255 + 255) / 510;
}

float HueToChannel(float m1, float m2, float h) {
  if (h < 0) h += 360;
  if (h > 360) h -= 360;
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}

SRgbQuad HslToRgb(int hue, int saturation, int lightness) {
  const float h = static_cast<float>(hue) * 360 / 255;
  const float s = static_cast<float>(saturation) / 255;
  const float l = static_cast<float>(lightness) / 255;
  if (saturation == 0) {
    const uint8_t v = static_cast<uint8_t>(l * 255);
    return SRgbQuad{v, v, v, 0};
  }
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  return MakeQuad(ClampByte(HueToChannel(m1, m2, h + 120) * 255), ClampByte(HueToChannel(m1, m2, h) * 255),
                  ClampByte(HueToChannel(m1, m2, h - 120) * 255));
}

SRgbQuad TintOne(SRgbQuad old, int hue, int saturation, float blend, int b) {
  const SRgbQuad t = HslToRgb(hue, saturation, Lightness(old.red, old.green, old.blue));
  if (blend > 0.999f) return t;
  auto mix = [b](int n, int o) { return static_cast<uint8_t>((b * n + (256 - b) * o) >> 8); };
  return MakeQuad(mix(t.red, old.red), mix(t.green, old.green), mix(t.blue, old.blue));
}

}  // namespace

bool CRaster::Tint(uint8_t hue, uint8_t saturation, float blend) {
  if (!CheckValid()) return false;
  blend = std::clamp(blend, 0.0f, 1.0f);
  const int b = static_cast<int>(blend * 256);
  if (m_bits != 24) {
    SRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i) pal[i] = TintOne(pal[i], hue, saturation, blend, b);
    return true;
  }
  for (int y = 0; y < m_height; ++y) {
    if (ShouldStop()) return true;
    m_progress = static_cast<int>(static_cast<long long>(y) * 100 / m_height);
    uint8_t* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      if (!MaskContains(x, y)) continue;
      const SRgbQuad c = TintOne(SRgbQuad{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0}, hue, saturation, blend, b);
      row[x * 3] = c.blue;
      row[x * 3 + 1] = c.green;
      row[x * 3 + 2] = c.red;
    }
  }
  m_progress = 100;
  return true;
}

void CRaster::ApplyChannelTables(const uint8_t* red, const uint8_t* green, const uint8_t* blue, bool maskOnly) {
  if (m_bits != 24) {
    SRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i) pal[i] = MakeQuad(red[pal[i].red], green[pal[i].green], blue[pal[i].blue]);
    return;
  }
  for (int y = 0; y < m_height; ++y) {
    if (ShouldStop()) return;
    m_progress = static_cast<int>(static_cast<long long>(y) * 100 / m_height);
    uint8_t* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      if (maskOnly && !MaskContains(x, y)) continue;
      row[x * 3] = blue[row[x * 3]];
      row[x * 3 + 1] = green[row[x * 3 + 1]];
      row[x * 3 + 2] = red[row[x * 3 + 2]];
    }
  }
  m_progress = 100;
}

bool CRaster::BrightnessContrast(int brightness, int contrast) {
  if (!CheckValid()) return false;
  const float c = static_cast<float>(100 + contrast) / 100.0f;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = ClampByte(static_cast<float>(i - 128) * c + static_cast<float>(brightness + 128));
  ApplyChannelTables(table, table, table, true);
  return true;
}

bool CRaster::StretchChannels() {
  if (!CheckValid()) return false;
  int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};  // blue, green, red
  auto see = [&](const uint8_t* bgr) {
    for (int c = 0; c < 3; ++c) {
      mn[c] = std::min<int>(mn[c], bgr[c]);
      mx[c] = std::max<int>(mx[c], bgr[c]);
    }
  };
  for (int y = 0; y < m_height; ++y) {
    const uint8_t* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      if (m_bits == 24) {
        see(row + x * 3);
      } else {
        const SRgbQuad q = Palette()[GetIndex(row, x)];
        const uint8_t bgr[3] = {q.blue, q.green, q.red};
        see(bgr);
      }
    }
  }
  if (mn[0] == 0 && mn[1] == 0 && mn[2] == 0 && mx[0] == 255 && mx[1] == 255 && mx[2] == 255) return true;
  uint8_t tables[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) {
      if (mx[c] == mn[c] || i < mn[c] || i > mx[c])
        tables[c][i] = static_cast<uint8_t>(i);
      else
        tables[c][i] = static_cast<uint8_t>(255 * (i - mn[c]) / (mx[c] - mn[c]));
    }
  }
  ApplyChannelTables(tables[2], tables[1], tables[0], false);
  return true;
}

bool CRaster::NormalizeLuma() {
  if (!CheckValid()) return false;
  long long histogram[256] = {};
  for (int y = 0; y < m_height; ++y) {
    for (int x = 0; x < m_width; ++x) {
      const SRgbQuad c = PixelAt(x, y);
      ++histogram[GreyOf(c.red, c.green, c.blue)];
    }
  }
  auto findLevels = [&](long long threshold, int& low, int& high) {
    long long sum = 0;
    low = 0;
    for (int i = 0; i < 256; ++i) {
      sum += histogram[i];
      low = i;
      if (sum > threshold) break;
    }
    sum = 0;
    high = 255;
    for (int i = 255; i >= 0; --i) {
      sum += histogram[i];
      high = i;
      if (sum > threshold) break;
    }
  };
  int low, high;
  findLevels(static_cast<long long>(m_width) * m_height / 100, low, high);
  if (low >= high) findLevels(0, low, high);
  if (low >= high) return Fail("NormalizeLuma: the picture has one grey level only");
  if (!RaiseBitDepth(24)) return false;
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = i < low ? 0 : i > high ? 255 : static_cast<uint8_t>(254 * (i - low) / (high - low));
  for (int y = 0; y < m_height; ++y) {
    if (ShouldStop()) return true;
    uint8_t* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      const double r = row[x * 3 + 2], g = row[x * 3 + 1], b = row[x * 3];
      const int yl = ClampByte(0.299 * r + 0.587 * g + 0.114 * b);
      const int u = ClampByte((b - yl) * 0.565 + 128);
      const int v = ClampByte((r - yl) * 0.713 + 128);
      const double ny = map[yl];
      row[x * 3 + 2] = ClampByte(ny + 1.403 * (v - 128));
      row[x * 3 + 1] = ClampByte(ny - 0.344 * (u - 128) - 0.714 * (v - 128));
      row[x * 3] = ClampByte(ny + 1.77 * (u - 128));
    }
  }
  return true;
}

bool CRaster::MaskAddEllipse(int left, int top, int right, int bottom) {
  if (!CheckValid()) return false;
  if (!m_mask && !MaskCreate()) return false;
  const int a = std::abs(right - left) / 2;
  const int b = std::abs(top - bottom) / 2;
  if (a == 0 || b == 0) return Fail("MaskAddEllipse: the ellipse is too small");
  const int cx = (left + right) / 2;
  const int cy = (top + bottom) / 2;
  // Selection box rows count from the bottom: top is the higher row.
  m_selectionBox.left = std::min({m_selectionBox.left, left, right});
  m_selectionBox.right = std::max({m_selectionBox.right, left, right});
  m_selectionBox.bottom = std::min({m_selectionBox.bottom, top, bottom});
  m_selectionBox.top = std::max({m_selectionBox.top, top, bottom});
  for (int y = std::max(0, cy - b); y <= std::min(m_height - 1, cy + b); ++y) {
    for (int x = std::max(0, cx - a); x <= std::min(m_width - 1, cx + a); ++x) {
      const double k = static_cast<double>(x - cx) / a;
      const double root = std::sqrt(std::max(0.0, 1 - k * k));
      const bool inside = y < cy ? y > static_cast<int>(cy - b * root) : y < static_cast<int>(cy + b * root);
      if (inside) m_mask[static_cast<std::size_t>(y) * m_width + x] = 255;
    }
  }
  return true;
}
