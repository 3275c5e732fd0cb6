// CRaster resampling, colour operations and the elliptic selection mask.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/AreaShrink.h"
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
// [start[i], start[i + 1]) with start[i] = source × 1000 × i / target; source pixel s covers
// [1000 s, 1000 s + 1000). Each target is given the same number of taps, `Taps`, starting at its
// first source pixel: tap k weighs pixel first[i] + k by its covered length, 0 past the footprint.
struct CAxisTaps {
  int Taps = 0;
  std::vector<int> First;        // per target: first source pixel it covers
  std::vector<uint32_t> Weight;  // per target × taps: covered lengths
  std::vector<long long> Size;   // per target: footprint length
};

CAxisTaps MakeTaps(int source, int target) {
  CAxisTaps s;
  const long long total = static_cast<long long>(source) * 1000;
  auto start = [&](int i) { return total * i / target; };
  s.First.resize(target);
  s.Size.resize(target);
  for (int i = 0; i < target; ++i) {
    s.First[i] = static_cast<int>(start(i) / 1000);
    s.Size[i] = start(i + 1) - start(i);
    s.Taps = std::max(s.Taps, static_cast<int>((start(i + 1) - 1) / 1000) - s.First[i] + 1);
  }
  s.Weight.assign(static_cast<std::size_t>(target) * s.Taps, 0);
  for (int i = 0; i < target; ++i) {
    const long long lo = start(i), hi = start(i + 1);
    for (int k = 0; k < s.Taps; ++k) {
      const long long p0 = (s.First[i] + k) * 1000LL;
      const long long covered = std::min(hi, p0 + 1000) - std::max(lo, p0);
      if (covered > 0) s.Weight[static_cast<std::size_t>(i) * s.Taps + k] = static_cast<uint32_t>(covered);
    }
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

// Rows of the picture being shrunk, numbered as the raster numbers them (0 at the bottom).
class CSourceRows {
 public:
  virtual ~CSourceRows() = default;
  virtual const uint8_t* SourceRow(int fromBottom) const = 0;
};

// Makes target rows of an area-average shrink from the source rows under them.
class CRowShrink {
 public:
  virtual ~CRowShrink() = default;
  virtual void Row(int ty, const CSourceRows& src) = 0;
};

class CRasterRows : public CSourceRows {
 public:
  explicit CRasterRows(const CRaster& raster) : m_raster(raster) {}
  const uint8_t* SourceRow(int fromBottom) const override { return m_raster.Row(fromBottom); }

 private:
  const CRaster& m_raster;
};

// The area-average shrink, one target row at a time. The source rows under the row's footprint are
// summed with their vertical weights into one row of column sums; each target pixel then sums its
// columns with the horizontal weights and is divided by its footprint area, rounding halves up.
// All sums are exact integers, so the order of the additions does not change the result. Every
// source row is read once, or twice when it straddles two target rows.
template <typename Acc>
void SumRowsInto(const CSourceRows& src, int width, const CAxisTaps& ys, int ty, Acc* out) {
  const std::size_t n = static_cast<std::size_t>(width) * 3;
  const uint32_t* weights = &ys.Weight[static_cast<std::size_t>(ty) * ys.Taps];
  const uint8_t* row = src.SourceRow(ys.First[ty]);
  for (std::size_t i = 0; i < n; ++i) out[i] = weights[0] * Acc{row[i]};
  // Weights past the footprint are 0, and the rows they would name may lie beyond the picture.
  for (int k = 1; k < ys.Taps && weights[k]; ++k) {
    row = src.SourceRow(ys.First[ty] + k);
    for (std::size_t i = 0; i < n; ++i) out[i] += weights[k] * Acc{row[i]};
  }
}

// Any shrink: sums in Acc (32 or 64 bits as the footprints require) and 64-bit quotients.
template <typename Acc>
class CAreaAverageRows : public CRowShrink {
 public:
  CAreaAverageRows(int sourceWidth, CRaster& result, const CAxisTaps& xs, const CAxisTaps& ys)
      : m_sourceWidth(sourceWidth),
        m_result(result),
        m_xs(xs),
        m_ys(ys),
        // Column sums, then 3 × taps zeros for the taps of the last pixels that lie past the picture.
        m_columns(static_cast<std::size_t>(sourceWidth + xs.Taps) * 3, 0),
        m_inverseX(result.Width()) {
    for (int x = 0; x < result.Width(); ++x) m_inverseX[x] = 1.0 / static_cast<double>(xs.Size[x]);
  }

  void Row(int ty, const CSourceRows& src) override {
    SumRowsInto(src, m_sourceWidth, m_ys, ty, m_columns.data());
    const long long rowSize = m_ys.Size[ty];
    const double inverseY = 1.0 / static_cast<double>(rowSize);
    uint8_t* dst = m_result.Row(ty);
    const uint32_t* weights = m_xs.Weight.data();
    const int newWidth = m_result.Width();
    for (int x = 0; x < newWidth; ++x, weights += m_xs.Taps) {
      const Acc* p = m_columns.data() + 3 * static_cast<std::size_t>(m_xs.First[x]);
      uint64_t s0 = 0, s1 = 0, s2 = 0;
      for (int k = 0; k < m_xs.Taps; ++k, p += 3) {
        s0 += uint64_t{weights[k]} * p[0];
        s1 += uint64_t{weights[k]} * p[1];
        s2 += uint64_t{weights[k]} * p[2];
      }
      const long long area = m_xs.Size[x] * rowSize;
      const double inverse = m_inverseX[x] * inverseY;
      dst[3 * x] = RoundedQuotient(static_cast<long long>(s0), area, inverse);
      dst[3 * x + 1] = RoundedQuotient(static_cast<long long>(s1), area, inverse);
      dst[3 * x + 2] = RoundedQuotient(static_cast<long long>(s2), area, inverse);
    }
  }

 private:
  int m_sourceWidth;
  CRaster& m_result;
  const CAxisTaps& m_xs;
  const CAxisTaps& m_ys;
  std::vector<Acc> m_columns;
  std::vector<double> m_inverseX;
};

#if defined(__x86_64__)

// The same shrink for the common footprints (column sums below 2^31, areas below 10^9, at most
// four source pixels across) on processors with AVX2. Two source rows at a time are interleaved
// into 16-bit pairs and multiplied-added against their weight pair; the column sums are kept as
// doubles, where they and every weighted sum of them (below 2^53) are exact, so a target pixel's
// three channels are summed and divided in one register.
class CAreaAverageAvx2 : public CRowShrink {
 public:
  static bool Fits(const CAxisTaps& xs, const CAxisTaps& ys) {
    const long long tallest = *std::max_element(ys.Size.begin(), ys.Size.end());
    const long long widest = *std::max_element(xs.Size.begin(), xs.Size.end());
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && xs.Taps <= 4 &&
           tallest * 255 < (1LL << 31) && tallest * widest < 1000000000LL;
  }

  CAreaAverageAvx2(int sourceWidth, CRaster& result, const CAxisTaps& xs, const CAxisTaps& ys)
      : m_sourceWidth(sourceWidth),
        m_result(result),
        m_xs(xs),
        m_ys(ys),
        m_columns(static_cast<std::size_t>(sourceWidth + xs.Taps + 1) * 3, 0.0),
        m_weightX(xs.Weight.begin(), xs.Weight.end()),
        m_pairRows(ys.Taps + 1),
        m_pairWeights(ys.Taps + 1) {}

  void Row(int ty, const CSourceRows& src) override {
    SumRows(ty, src);
    switch (m_xs.Taps) {
      case 1:
        SumColumns<1>(ty);
        break;
      case 2:
        SumColumns<2>(ty);
        break;
      case 3:
        SumColumns<3>(ty);
        break;
      default:
        SumColumns<4>(ty);
        break;
    }
  }

 private:
  __attribute__((target("avx2"))) void SumRows(int ty, const CSourceRows& src) {
    const std::size_t n = static_cast<std::size_t>(m_sourceWidth) * 3;
    const uint32_t* weights = &m_ys.Weight[static_cast<std::size_t>(ty) * m_ys.Taps];
    int rows = 1;
    while (rows < m_ys.Taps && weights[rows]) ++rows;
    // Pairs of rows with their pair of 16-bit weights; an odd last row is paired with itself at
    // weight 0.
    const int pairs = (rows + 1) / 2;
    const uint8_t** pairRows = m_pairRows.data();
    int32_t* pairWeights = m_pairWeights.data();
    for (int q = 0; q < pairs; ++q) {
      const int a = 2 * q, b = std::min(2 * q + 1, rows - 1);
      pairRows[2 * q] = src.SourceRow(m_ys.First[ty] + a);
      pairRows[2 * q + 1] = src.SourceRow(m_ys.First[ty] + b);
      pairWeights[q] = static_cast<int32_t>(weights[a] | (b != a ? weights[b] << 16 : 0));
    }
    double* out = m_columns.data();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      // 16-bit pairs (row a, row b) of elements 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`.
      __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
      for (int q = 0; q < pairs; ++q) {
        const __m256i a =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairRows[2 * q] + i)));
        const __m256i b =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairRows[2 * q + 1] + i)));
        const __m256i w = _mm256_set1_epi32(pairWeights[q]);
        low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
        high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
      }
      _mm256_storeu_pd(out + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(low)));
      _mm256_storeu_pd(out + i + 4, _mm256_cvtepi32_pd(_mm256_castsi256_si128(high)));
      _mm256_storeu_pd(out + i + 8, _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
      _mm256_storeu_pd(out + i + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)));
    }
    for (; i < n; ++i) {
      int32_t sum = 0;
      // pairRows[k] is row k for every k below rows.
      for (int k = 0; k < rows; ++k) sum += static_cast<int32_t>(weights[k]) * pairRows[k][i];
      out[i] = sum;
    }
  }

  // Per target column, for one footprint height: half the footprint area and its inverse.
  // Footprint heights take one or two values, so two tables serve every row.
  struct CDivisors {
    long long RowSize = -1;
    std::vector<double> Half, Inverse;
  };

  const CDivisors& DivisorsFor(long long rowSize) {
    for (const CDivisors& d : m_divisors)
      if (d.RowSize == rowSize) return d;
    CDivisors& d = m_divisors[m_nextDivisors];
    m_nextDivisors ^= 1;
    const double inverseY = 1.0 / static_cast<double>(rowSize);
    d.RowSize = rowSize;
    d.Half.resize(m_xs.Size.size());
    d.Inverse.resize(m_xs.Size.size());
    for (std::size_t x = 0; x < m_xs.Size.size(); ++x) {
      d.Half[x] = static_cast<double>(m_xs.Size[x] * rowSize / 2);
      d.Inverse[x] = 1.0 / static_cast<double>(m_xs.Size[x]) * inverseY;
    }
    return d;
  }

  // One target pixel's three channels in the four lanes (the fourth is the next pixel's first
  // channel and is dropped). The weighted sums plus half the area are integers below 2^53, exact
  // whether each product is added after it is rounded or fused with the addition; the division
  // keeps its separate multiply and add (contraction off), so it rounds as the 64-bit path does.
  template <int Taps>
  __attribute__((target("avx2,fma"), optimize("fp-contract=off"))) void SumColumns(int ty) {
    const CDivisors& divisors = DivisorsFor(m_ys.Size[ty]);
    const double* columns = m_columns.data();
    const double* weights = m_weightX.data();
    const int* first = m_xs.First.data();
    const double* half = divisors.Half.data();
    const double* inverse = divisors.Inverse.data();
    const int width = m_result.Width();
    uint8_t* dst = m_result.Row(ty);
    const __m256d bias = _mm256_set1_pd(1e-9);
    for (int x = 0; x < width; ++x, weights += Taps) {
      const double* p = columns + 3 * static_cast<std::size_t>(first[x]);
      __m256d m =
          _mm256_fmadd_pd(_mm256_broadcast_sd(weights), _mm256_loadu_pd(p), _mm256_broadcast_sd(half + x));
      for (int k = 1; k < Taps; ++k)
        m = _mm256_fmadd_pd(_mm256_broadcast_sd(weights + k), _mm256_loadu_pd(p + 3 * k), m);
      const __m128i q =
          _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(m, _mm256_broadcast_sd(inverse + x)), bias));
      const uint32_t bytes =
          static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
      if (x + 1 < width) {
        // Four bytes: the fourth is the next pixel's first, written again on the next round.
        std::memcpy(dst + 3 * x, &bytes, 4);
      } else {
        dst[3 * x] = static_cast<uint8_t>(bytes);
        dst[3 * x + 1] = static_cast<uint8_t>(bytes >> 8);
        dst[3 * x + 2] = static_cast<uint8_t>(bytes >> 16);
      }
    }
  }

  int m_sourceWidth;
  CRaster& m_result;
  const CAxisTaps& m_xs;
  const CAxisTaps& m_ys;
  std::vector<double> m_columns;           // column sums, then zeros that the last pixels' taps may read
  std::vector<double> m_weightX;           // the horizontal weights as doubles
  std::vector<const uint8_t*> m_pairRows;  // per pair of source rows: the two rows
  std::vector<int32_t> m_pairWeights;      // and their two 16-bit weights
  CDivisors m_divisors[2];
  int m_nextDivisors = 0;
};

#endif

// The fastest shrink that computes the given footprints exactly.
std::unique_ptr<CRowShrink> MakeRowShrink(int sourceWidth, CRaster& result, const CAxisTaps& xs,
                                          const CAxisTaps& ys) {
#if defined(__x86_64__)
  if (CAreaAverageAvx2::Fits(xs, ys)) return std::make_unique<CAreaAverageAvx2>(sourceWidth, result, xs, ys);
#endif
  // A column sum is at most the tallest footprint × 255: 32 bits hold it for any shrink up to
  // about 16,000 to 1; beyond that the sums run in 64 bits.
  const long long tallest = *std::max_element(ys.Size.begin(), ys.Size.end());
  if (tallest * 255 < (1LL << 32))
    return std::make_unique<CAreaAverageRows<uint32_t>>(sourceWidth, result, xs, ys);
  return std::make_unique<CAreaAverageRows<uint64_t>>(sourceWidth, result, xs, ys);
}

}  // namespace

bool CRaster::ScaleAreaAverage(int newWidth, int newHeight, CRaster& result) {
  if (!result.Create(newWidth, newHeight, 24, m_type)) return Fail(result.LastErrorText());
  const CAxisTaps xs = MakeTaps(m_width, newWidth);
  const CAxisTaps ys = MakeTaps(m_height, newHeight);
  const std::unique_ptr<CRowShrink> shrink = MakeRowShrink(m_width, result, xs, ys);
  const CRasterRows rows(*this);
  for (int ty = 0; ty < newHeight; ++ty) {
    if (m_escape) return true;
    m_progress = static_cast<int>(static_cast<long long>(ty) * 100 / newHeight);
    shrink->Row(ty, rows);
  }
  m_progress = 100;
  return true;
}

// The shrink fed from the top: a ring of the last `Taps` source rows, indexed by row number, holds
// every row a target row's footprint covers by the time its lowest row has arrived.
struct CAreaShrink::CState : CSourceRows {
  CAxisTaps Xs, Ys;
  std::size_t Stride = 0;
  std::vector<uint8_t> Ring;
  std::unique_ptr<CRowShrink> Shrink;
  int NextRow = 0;     // the raster row (from the bottom) that the next source row becomes
  int NextTarget = 0;  // the next target row to make, counting down

  const uint8_t* SourceRow(int fromBottom) const override {
    return Ring.data() + static_cast<std::size_t>(fromBottom % Ys.Taps) * Stride;
  }
};

CAreaShrink::CAreaShrink() = default;
CAreaShrink::~CAreaShrink() = default;

void CAreaShrink::Start(int sourceWidth, int sourceHeight, CRaster& result) {
  m_state = std::make_unique<CState>();
  CState& s = *m_state;
  s.Xs = MakeTaps(sourceWidth, result.Width());
  s.Ys = MakeTaps(sourceHeight, result.Height());
  s.Stride = static_cast<std::size_t>(sourceWidth) * 3;
  s.Ring.assign(s.Stride * static_cast<std::size_t>(s.Ys.Taps), 0);
  s.Shrink = MakeRowShrink(sourceWidth, result, s.Xs, s.Ys);
  s.NextRow = sourceHeight - 1;
  s.NextTarget = result.Height() - 1;
}

uint8_t* CAreaShrink::NextRow() {
  CState& s = *m_state;
  return s.Ring.data() + static_cast<std::size_t>(std::max(s.NextRow, 0) % s.Ys.Taps) * s.Stride;
}

void CAreaShrink::RowWritten() {
  CState& s = *m_state;
  // Footprints start on strictly increasing rows, so each source row completes at most one target row.
  if (s.NextTarget >= 0 && s.Ys.First[s.NextTarget] == s.NextRow) s.Shrink->Row(s.NextTarget--, s);
  --s.NextRow;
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
    const CRgbQuad* pal = Palette();
    for (int i = 0; i < 256 && blend; ++i) blend = pal[i].Red == i && pal[i].Green == i && pal[i].Blue == i;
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
          dst[x >> 1] = static_cast<uint8_t>((x & 1) ? ((dst[x >> 1] & 0xF0) | index)
                                                     : ((dst[x >> 1] & 0x0F) | (index << 4)));
        else if (index)
          dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] | (0x80 >> (x & 7)));
        continue;
      }
      for (int c = 0; c < channels; ++c) {
        const double p00 = r0[x0 * channels + c], p10 = r0[x1 * channels + c];
        const double p01 = r1[x0 * channels + c], p11 = r1[x1 * channels + c];
        const double v =
            (1 - dx) * (1 - dy) * p00 + dx * (1 - dy) * p10 + (1 - dx) * dy * p01 + dx * dy * p11;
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
    CRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i) {
      const uint8_t g = GreyOf(pal[i].Red, pal[i].Green, pal[i].Blue);
      pal[i] = CRgbQuad{g, g, g, 0};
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

CRgbQuad HslToRgb(int hue, int saturation, int lightness) {
  const float h = static_cast<float>(hue) * 360 / 255;
  const float s = static_cast<float>(saturation) / 255;
  const float l = static_cast<float>(lightness) / 255;
  if (saturation == 0) {
    const uint8_t v = static_cast<uint8_t>(l * 255);
    return CRgbQuad{v, v, v, 0};
  }
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  return MakeQuad(ClampByte(HueToChannel(m1, m2, h + 120) * 255), ClampByte(HueToChannel(m1, m2, h) * 255),
                  ClampByte(HueToChannel(m1, m2, h - 120) * 255));
}

CRgbQuad TintOne(CRgbQuad old, int hue, int saturation, float blend, int b) {
  const CRgbQuad t = HslToRgb(hue, saturation, Lightness(old.Red, old.Green, old.Blue));
  if (blend > 0.999f) return t;
  auto mix = [b](int n, int o) { return static_cast<uint8_t>((b * n + (256 - b) * o) >> 8); };
  return MakeQuad(mix(t.Red, old.Red), mix(t.Green, old.Green), mix(t.Blue, old.Blue));
}

}  // namespace

bool CRaster::Tint(uint8_t hue, uint8_t saturation, float blend) {
  if (!CheckValid()) return false;
  blend = std::clamp(blend, 0.0f, 1.0f);
  const int b = static_cast<int>(blend * 256);
  if (m_bits != 24) {
    CRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i) pal[i] = TintOne(pal[i], hue, saturation, blend, b);
    return true;
  }
  for (int y = 0; y < m_height; ++y) {
    if (ShouldStop()) return true;
    m_progress = static_cast<int>(static_cast<long long>(y) * 100 / m_height);
    uint8_t* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      if (!MaskContains(x, y)) continue;
      const CRgbQuad c =
          TintOne(CRgbQuad{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0}, hue, saturation, blend, b);
      row[x * 3] = c.Blue;
      row[x * 3 + 1] = c.Green;
      row[x * 3 + 2] = c.Red;
    }
  }
  m_progress = 100;
  return true;
}

void CRaster::ApplyChannelTables(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                 bool maskOnly) {
  if (m_bits != 24) {
    CRgbQuad* pal = Palette();
    for (int i = 0; i < m_paletteSize; ++i)
      pal[i] = MakeQuad(red[pal[i].Red], green[pal[i].Green], blue[pal[i].Blue]);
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
  for (int i = 0; i < 256; ++i)
    table[i] = ClampByte(static_cast<float>(i - 128) * c + static_cast<float>(brightness + 128));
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
        const CRgbQuad q = Palette()[GetIndex(row, x)];
        const uint8_t bgr[3] = {q.Blue, q.Green, q.Red};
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
      const CRgbQuad c = PixelAt(x, y);
      ++histogram[GreyOf(c.Red, c.Green, c.Blue)];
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
  for (int i = 0; i < 256; ++i)
    map[i] = i < low ? 0 : i > high ? 255 : static_cast<uint8_t>(254 * (i - low) / (high - low));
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
