// CRaster core: the pixel block, its description, copying, cropping, margins, turns and pixel access.
#include "image/Raster.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Limit on width × height × bits / 256, so that a hostile header cannot ask for any size at all.
constexpr uint64_t kRasterMaxMemory = 256000000;

// Stores v in 4 bytes, least significant first, as the bitmap header expects: 40 becomes the bytes
// 40, 0, 0, 0.
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Rounds a requested depth up to a stored one: 0 or less gives 1, 2 to 4 give 4, 5 to 8 give 8,
// and anything above 8 (16, 32) gives 24. Create and ExceedsMemoryLimit both use it, so the limit
// is checked against the depth actually stored.
int RoundBits(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

}  // namespace

// A non-zero MappedBytes marks a block that Create mapped, and it must be unmapped with that same
// length; a block from calloc goes back to the heap.
void CRaster::CFree::operator()(uint8_t* p) const {
  if (MappedBytes != 0)
    ::munmap(p, MappedBytes);
  else
    std::free(p);
}

namespace {
// Blocks from this size on (a photo's picture, its reduced copy) are mapped straight from the
// system and asked for 2 MB pages: filling a 12 MP picture then takes a few dozen page faults
// instead of thousands, which costs as much as a third of the decode. Mapped memory is zero.
constexpr uint64_t kMappedBlockBytes = 8u << 20;
}  // namespace

CRaster::CRaster(int imageType) : m_type(imageType) {}

CRaster::~CRaster() = default;

// Keeps at most the first 255 characters, and always returns false so callers can write return
// Fail(...).
bool CRaster::Fail(const std::string& text) {
  m_lastError = text.substr(0, 255);
  return false;
}

bool CRaster::CheckValid() {
  if (IsValid()) return true;
  return Fail("invalid image");
}

// Negative sizes count as 0. For example, 12000 × 12000 × 24 = 3,456,000,000, and divided by 256
// that is 13,500,000, which is allowed; 100000 × 100000 × 24 / 256 = 937,500,000, which is
// refused.
bool CRaster::ExceedsMemoryLimit(int width, int height, int bits) {
  // The product is formed in 64 bits: a 32-bit product wraps for big headers and would let
  // them through the limit.
  const uint64_t product = static_cast<uint64_t>(std::max(width, 0)) *
                           static_cast<uint64_t>(std::max(height, 0)) *
                           static_cast<uint64_t>(RoundBits(bits));
  return (product >> 8) > kRasterMaxMemory;
}

// Release runs first, so a failed Create leaves the raster empty rather than holding its old
// pixels.
uint8_t* CRaster::Create(int width, int height, int bits, int imageType) {
  Release();
  if (width <= 0 || height <= 0) {
    Fail("CRaster::Create : width and height must be greater than zero");
    return nullptr;
  }
  bits = RoundBits(bits);
  if (ExceedsMemoryLimit(width, height, bits)) {
    Fail("RASTER_MAX_MEMORY exceeded");
    return nullptr;
  }
  // Bits per row are rounded up to whole 32-bit words and turned into bytes. Width 3 at 24 bits
  // gives (72 + 31) >> 5 = 3 words, 12 bytes (9 of pixels, 3 of padding); width 10 at 1 bit gives
  // 4 bytes.
  const uint64_t rowSize = ((static_cast<uint64_t>(width) * bits + 31) >> 5) << 2;
  const int paletteSize = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  const uint64_t total =
      kRasterHeaderSize + static_cast<uint64_t>(paletteSize) * 4 + rowSize * static_cast<uint64_t>(height);
  uint8_t* block = nullptr;
  CFree free{};
  // A failed mapping leaves block null and ends in the allocation error below; neither branch is
  // tried after the other.
  if (total >= kMappedBlockBytes) {
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(total), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      ::madvise(mapped, static_cast<std::size_t>(total), MADV_HUGEPAGE);  // a hint: refused is fine
      block = static_cast<uint8_t*>(mapped);
      free.MappedBytes = static_cast<std::size_t>(total);
    }
  } else {
    block = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(total), 1));
  }
  if (!block) {
    Fail("CRaster::Create can't allocate memory");
    return nullptr;
  }
  // The deleter carries MappedBytes, so whoever ends up owning the block frees it the right way.
  m_block = std::unique_ptr<uint8_t, CFree>(block, free);
  m_width = width;
  m_height = height;
  m_bits = bits;
  m_rowSize = static_cast<uint32_t>(rowSize);
  m_paletteSize = paletteSize;
  m_type = imageType;
  // Pixel rows start after the 40-byte header and the 4-byte palette entries.
  m_bits8 = block + kRasterHeaderSize + paletteSize * 4;
  m_sourceWidth = m_sourceHeight = 0;
  // The bitmap-information header, so that the block is a complete device-independent bitmap.
  PutLe32(block, 40);
  PutLe32(block + 4, static_cast<uint32_t>(width));
  PutLe32(block + 8, static_cast<uint32_t>(height));
  block[12] = 1;
  block[14] = static_cast<uint8_t>(bits);
  PutLe32(block + 20, static_cast<uint32_t>(rowSize * height));
  PutLe32(block + 32, static_cast<uint32_t>(paletteSize));
  return block;
}

// Type, quality, last error text, decode hints and the escape flag survive; the mask and selection
// box go with the pixels they describe.
bool CRaster::Release() {
  m_block.reset();
  m_bits8 = nullptr;
  m_mask.reset();
  m_selectionBox = {};
  m_width = m_height = m_bits = 0;
  m_rowSize = 0;
  m_paletteSize = 0;
  // The size in the file and the damage mark describe the pixels just dropped.
  m_sourceWidth = m_sourceHeight = 0;
  m_damage.clear();
  return true;
}

// Spreads the entries evenly from black to white: 2 entries give 0 and 255, 16 give steps of 17,
// 256 give i itself.
void CRaster::SetGreyPalette() {
  CRgbQuad* pal = Palette();
  if (!pal) return;
  const int n = m_paletteSize;
  for (int i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(n == 1 ? 0 : i * 255 / (n - 1));
    pal[i] = CRgbQuad{v, v, v, 0};
  }
}

// The receiving raster's type, quality, source size and damage mark are left as they were. Calling
// other.Release afterwards clears the fields that were copied rather than moved.
void CRaster::Adopt(CRaster& other) {
  m_block = std::move(other.m_block);
  m_bits8 = other.m_bits8;
  m_width = other.m_width;
  m_height = other.m_height;
  m_bits = other.m_bits;
  m_rowSize = other.m_rowSize;
  m_paletteSize = other.m_paletteSize;
  m_mask = std::move(other.m_mask);
  m_selectionBox = other.m_selectionBox;
  other.Release();
}

// The result takes this raster's type and quality in both cases. When destination is null this
// raster is replaced and keeps its own type and quality. Always returns true, so the edit
// functions can return it.
bool CRaster::Deliver(CRaster& result, CRaster* destination) {
  result.m_type = m_type;
  result.m_quality = m_quality;
  if (destination) {
    destination->Adopt(result);
    destination->m_type = m_type;
    destination->m_quality = m_quality;
  } else {
    Adopt(result);
  }
  return true;
}

// Header, palette and pixels lie in one block of the same layout, so a single memcpy of the
// computed size copies them all. An empty source empties this raster as well.
bool CRaster::CopyFrom(const CRaster& source) {
  if (&source == this) return true;
  if (!source.IsValid()) {
    Release();
    return Fail("invalid image");
  }
  if (!Create(source.m_width, source.m_height, source.m_bits, source.m_type)) return false;
  const std::size_t bytes = kRasterHeaderSize + static_cast<std::size_t>(m_paletteSize) * 4 +
                            static_cast<std::size_t>(m_rowSize) * m_height;
  std::memcpy(m_block.get(), source.m_block.get(), bytes);
  if (source.m_mask) {
    const std::size_t n = static_cast<std::size_t>(m_width) * m_height;
    m_mask.reset(new uint8_t[n]);
    std::memcpy(m_mask.get(), source.m_mask.get(), n);
  }
  m_selectionBox = source.m_selectionBox;
  m_quality = source.m_quality;
  m_sourceWidth = source.m_sourceWidth;
  m_sourceHeight = source.m_sourceHeight;
  m_damage = source.m_damage;
  return true;
}

// 1-bit rows hold the leftmost pixel in the top bit (x = 10 is bit 5 of byte 1); 4-bit rows hold
// even x in the high nibble; every other depth reads a whole byte.
uint8_t CRaster::GetIndex(const uint8_t* row, int x) const {
  switch (m_bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

namespace {

// Writes only the bits of pixel x and keeps its neighbours in the same byte; at 1 bit any non-zero
// index sets the bit.
void SetIndexIn(uint8_t* row, int bits, int x, uint8_t index) {
  switch (bits) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
      else
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
      break;
    default:
      row[x] = index;
  }
}

// Squared RGB distance with alpha ignored; the strict < keeps the lowest index among equal
// distances, and a count of 0 gives 0.
int NearestIndex(const CRgbQuad* pal, int count, CRgbQuad c) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const long dr = pal[i].Red - c.Red, dg = pal[i].Green - c.Green, db = pal[i].Blue - c.Blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

// A 24-bit pixel's bytes are blue, green, red, the same order as CRgbQuad. An empty raster or a
// point outside it gives the all-zero quad.
CRgbQuad CRaster::PixelAt(int x, int y, bool withAlpha) const {
  if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return CRgbQuad{};
  const uint8_t* row = Row(y);
  CRgbQuad c;
  if (m_bits == 24) {
    c = CRgbQuad{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0};
  } else {
    c = Palette()[GetIndex(row, x)];
  }
  if (!withAlpha) c.Alpha = 0;
  return c;
}

// On a palette raster the pixel gets the index of the nearest palette colour, so the stored colour
// can differ from the one given.
void CRaster::SetPixel(int x, int y, CRgbQuad colour, bool setAlpha) {
  (void)setAlpha;  // a 24-bit row has no alpha byte; palette entries are not changed by one pixel
  if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  uint8_t* row = Row(y);
  if (m_bits == 24) {
    row[x * 3] = colour.Blue;
    row[x * 3 + 1] = colour.Green;
    row[x * 3 + 2] = colour.Red;
  } else {
    SetIndexIn(row, m_bits, x, static_cast<uint8_t>(NearestIndex(Palette(), m_paletteSize, colour)));
  }
}

// Crop rows count from the top while Row counts from the bottom. With height 100, top 10 and
// bottom 30, the result's rows come from rows 70..89 from the bottom.
bool CRaster::CropTo(int left, int top, int right, int bottom, CRaster* destination) {
  if (!CheckValid()) return false;
  left = std::clamp(left, 0, m_width);
  right = std::clamp(right, 0, m_width);
  top = std::clamp(top, 0, m_height);
  bottom = std::clamp(bottom, 0, m_height);
  // An inverted rectangle is refused like an empty one rather than read backwards.
  if (right <= left || bottom <= top) return Fail("CropTo: empty crop rectangle");
  const int w = right - left;
  const int h = bottom - top;
  CRaster result;
  if (!result.Create(w, h, m_bits, m_type)) return Fail(result.LastErrorText());
  if (m_paletteSize) std::memcpy(result.Palette(), Palette(), static_cast<std::size_t>(m_paletteSize) * 4);
  for (int j = 0; j < h; ++j) {
    const uint8_t* src = Row(m_height - bottom + j);
    uint8_t* dst = result.Row(j);
    // Depths of 8 bits and up copy whole bytes; 1- and 4-bit pixels go one by one, because left
    // need not fall on a byte boundary.
    if (m_bits >= 8) {
      const int bpp = m_bits / 8;
      std::memcpy(dst, src + static_cast<std::size_t>(left) * bpp, static_cast<std::size_t>(w) * bpp);
    } else {
      for (int x = 0; x < w; ++x) SetIndexIn(dst, m_bits, x, GetIndex(src, left + x));
    }
  }
  return Deliver(result, destination);
}

// An unchanged size is allowed. The whole canvas is filled first and the picture is then copied
// over it.
bool CRaster::AddMargins(int newWidth, int newHeight, CRgbQuad canvas, CRaster* destination) {
  if (!CheckValid()) return false;
  const int dx = newWidth - m_width;
  const int dy = newHeight - m_height;
  if (dx < 0 || dy < 0) return Fail("AddMargins: the new size is smaller than the image");
  CRaster result;
  if (!result.Create(newWidth, newHeight, m_bits, m_type)) return Fail(result.LastErrorText());
  // The extra columns are split with the odd one on the right: widening 10 to 13 puts 1 column on
  // the left and 2 on the right; heights 10 to 13 put 2 rows below and 1 above.
  const int left = dx / 2;
  const int below = dy - dy / 2;  // the odd row goes below
  if (m_bits == 24) {
    for (int j = 0; j < newHeight; ++j) {
      uint8_t* dst = result.Row(j);
      for (int x = 0; x < newWidth; ++x) {
        dst[x * 3] = canvas.Blue;
        dst[x * 3 + 1] = canvas.Green;
        dst[x * 3 + 2] = canvas.Red;
      }
    }
  } else {
    std::memcpy(result.Palette(), Palette(), static_cast<std::size_t>(m_paletteSize) * 4);
    // A palette raster has no free entry for the canvas, so the margins take the nearest existing
    // colour.
    const uint8_t index = static_cast<uint8_t>(NearestIndex(Palette(), m_paletteSize, canvas));
    for (int j = 0; j < newHeight; ++j)
      for (int x = 0; x < newWidth; ++x) SetIndexIn(result.Row(j), m_bits, x, index);
  }
  for (int j = 0; j < m_height; ++j) {
    const uint8_t* src = Row(j);
    uint8_t* dst = result.Row(j + below);
    if (m_bits >= 8) {
      const int bpp = m_bits / 8;
      std::memcpy(dst + static_cast<std::size_t>(left) * bpp, src, static_cast<std::size_t>(m_width) * bpp);
    } else {
      for (int x = 0; x < m_width; ++x) SetIndexIn(dst, m_bits, left + x, GetIndex(src, x));
    }
  }
  return Deliver(result, destination);
}

namespace {

// Turns by a pixel mapping: result (x, y) takes source (sx(x, y), sy(x, y)), rows from the bottom.
template <typename Map>
bool TurnInto(const CRaster& src, CRaster& result, int resultWidth, int resultHeight, Map map, int bits) {
  if (!result.Create(resultWidth, resultHeight, bits, src.Format())) return false;
  if (src.PaletteSize())
    std::memcpy(result.Palette(), src.Palette(), static_cast<std::size_t>(src.PaletteSize()) * 4);
  for (int y = 0; y < resultHeight; ++y) {
    uint8_t* dst = result.Row(y);
    for (int x = 0; x < resultWidth; ++x) {
      int sx, sy;
      map(x, y, sx, sy);
      const uint8_t* s = src.Row(sy);
      if (bits == 24) {
        std::memcpy(dst + x * 3, s + sx * 3, 3);
      } else if (bits == 8) {
        dst[x] = s[sx];
      } else {
        // Reads the 1- or 4-bit index the same way GetIndex does.
        const uint8_t index = bits == 1 ? ((s[sx >> 3] >> (7 - (sx & 7))) & 1)
                                        : ((sx & 1) ? (s[sx >> 1] & 0x0F) : (s[sx >> 1] >> 4));
        SetIndexIn(dst, bits, x, index);
      }
    }
  }
  return true;
}

}  // namespace

// With w = 4 and h = 3, the result is 3 × 4, and its bottom-left pixel (0, 0) comes from source
// column 3, row 0, the bottom-right corner.
bool CRaster::TurnClockwise(CRaster* destination) {
  if (!CheckValid()) return false;
  CRaster result;
  const int w = m_width;
  // The left edge becomes the top: result (x, y) shows source column w-1-y of source row x.
  if (!TurnInto(
          *this, result, m_height, m_width,
          [w](int x, int y, int& sx, int& sy) {
            sx = w - 1 - y;
            sy = x;
          },
          m_bits))
    return Fail(result.LastErrorText());
  return Deliver(result, destination);
}

// The result's bottom-left pixel comes from source column 0, row h - 1, the top-left corner.
bool CRaster::TurnCounterClockwise(CRaster* destination) {
  if (!CheckValid()) return false;
  CRaster result;
  const int h = m_height;
  if (!TurnInto(
          *this, result, m_height, m_width,
          [h](int x, int y, int& sx, int& sy) {
            sx = y;
            sy = h - 1 - x;
          },
          m_bits))
    return Fail(result.LastErrorText());
  return Deliver(result, destination);
}

// Each pixel moves to the point mirrored through the centre, so the size is unchanged.
bool CRaster::TurnHalf(CRaster* destination) {
  if (!CheckValid()) return false;
  CRaster result;
  const int w = m_width, h = m_height;
  if (!TurnInto(
          *this, result, w, h,
          [w, h](int x, int y, int& sx, int& sy) {
            sx = w - 1 - x;
            sy = h - 1 - y;
          },
          m_bits))
    return Fail(result.LastErrorText());
  return Deliver(result, destination);
}

// Any depth above the current one produces 24 bits; asking for 8 from a 1-bit raster still gives
// 24.
bool CRaster::RaiseBitDepth(int bits) {
  if (!CheckValid()) return false;
  if (bits <= m_bits) return true;
  CRaster result;
  if (!result.Create(m_width, m_height, 24, m_type)) return Fail(result.LastErrorText());
  const CRgbQuad* pal = Palette();
  for (int y = 0; y < m_height; ++y) {
    const uint8_t* src = Row(y);
    uint8_t* dst = result.Row(y);
    for (int x = 0; x < m_width; ++x) {
      const CRgbQuad c = pal[GetIndex(src, x)];
      dst[x * 3] = c.Blue;
      dst[x * 3 + 1] = c.Green;
      dst[x * 3 + 2] = c.Red;
    }
  }
  // Deliver's Adopt would take the result's empty mask, so the mask and selection box are set
  // aside and put back afterwards.
  std::unique_ptr<uint8_t[]> mask = std::move(m_mask);
  const CRasterRect box = m_selectionBox;
  Deliver(result, nullptr);
  m_mask = std::move(mask);
  m_selectionBox = box;
  return true;
}

// The box starts inverted (left at the width, right at 0), so the min and max in MaskAddEllipse
// make the first ellipse set it. Any existing mask is replaced by an all-zero one.
bool CRaster::MaskCreate() {
  if (!CheckValid()) return false;
  m_mask.reset(new uint8_t[static_cast<std::size_t>(m_width) * m_height]());
  m_selectionBox = CRasterRect{m_width, 0, 0, m_height};  // empty: grows with every ellipse
  return true;
}

bool CRaster::MaskDelete() {
  m_mask.reset();
  m_selectionBox = {};
  return true;
}

// One byte per pixel, in rows from the bottom, and non-zero means selected. Without a mask every
// pixel inside the raster counts as selected.
bool CRaster::MaskContains(int x, int y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  if (!m_mask) return true;
  return m_mask[static_cast<std::size_t>(y) * m_width + x] != 0;
}
