// Readers of device-independent bitmaps: BMP files, icons and the bitmap records of Windows metafiles.
#include <algorithm>
#include <cstring>
#include <string>

#include "image/Codecs.h"

namespace {

// Values of the header's compression field; 1 and 2 are the run-length codings, and 3 and 6 mean
// colour masks follow. Other values are refused in CheckDibKind.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// One channel of a 16- or 32-bit pixel described by a bit mask, scaled to 0..255.
struct CChannelMask {
  // Mask is kept unshifted and applied to the whole pixel value before shifting.
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // The constructor sets Shift to the position of the lowest set bit and Max to the mask shifted
  // down. For 0x7C00 that gives Shift 10 and Max 31. A zero mask leaves Max at 0, so Of gives 0.
  explicit CChannelMask(uint32_t m = 0) : Mask(m) {
    if (!m) return;
    while (!((m >> Shift) & 1)) ++Shift;
    Max = m >> Shift;
  }
  uint8_t Of(uint32_t v) const {
    if (!Max) return 0;
    // Of scales the channel linearly to 0..255. With mask 0x7C00, a field value of 31 gives 255
    // and 16 gives 16 × 255 / 31 = 131. The 64-bit product keeps a 32-bit field from overflowing.
    return static_cast<uint8_t>(static_cast<uint64_t>((v & Mask) >> Shift) * 255 / Max);
  }
};

struct CDibHeader {
  int Width = 0;
  // Height is negated from a negative header value. TopDown records that the file's first stored
  // row is the top one.
  int Height = 0;  // rows of the picture, always positive
  bool TopDown = false;
  int Bits = 0;
  uint32_t Compression = kBiRgb;
  uint32_t Colours = 0;
  std::size_t HeaderSize = 0;
  bool Core = false;              // the 12-byte header of old bitmaps: three-byte palette entries
  uint32_t Masks[3] = {0, 0, 0};  // red, green, blue
};

// Fail prefixes the container name to the text, as in "BMP: file header cut short", and returns
// what CRaster::Fail returns.
bool Fail(CRaster& raster, const char* what, const char* text) {
  return raster.Fail(std::string(what) + ": " + text);
}

// Reads the information header and, for bit-field bitmaps, the masks that follow a 40-byte one.
bool ReadDibHeader(const CByteSpan& in, CDibHeader& h, std::size_t& afterHeader, CRaster& raster,
                   const char* what) {
  if (!in.Has(0, 4)) return Fail(raster, what, "bitmap header cut short");
  h.HeaderSize = in.U32(0);
  // The 12-byte header stores width and height as unsigned 16-bit values at 4 and 6 and the bit
  // depth at 10. So it is never top-down, and a zero width is caught later by the size check.
  if (h.HeaderSize == 12) {
    if (!in.Has(0, 12)) return Fail(raster, what, "bitmap header cut short");
    h.Core = true;
    h.Width = in.U16(4);
    h.Height = in.U16(6);
    h.Bits = in.U16(10);
    afterHeader = 12;
    return true;
  }
  // Headers from 40 to 1024 bytes are read through their first 40 bytes. The rest of a longer
  // header is skipped by afterHeader.
  if (h.HeaderSize < 40 || h.HeaderSize > 1024 || !in.Has(0, h.HeaderSize))
    return Fail(raster, what, "unsupported bitmap header");
  const int32_t w = in.I32(4), ht = in.I32(8);
  // INT32_MIN is refused because negating it in the next lines would overflow.
  if (w <= 0 || ht == 0 || ht == INT32_MIN) return Fail(raster, what, "bad picture size");
  h.Width = w;
  h.TopDown = ht < 0;
  h.Height = ht < 0 ? -ht : ht;
  h.Bits = in.U16(14);
  h.Compression = in.U32(16);
  h.Colours = in.U32(32);
  afterHeader = h.HeaderSize;
  if (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) {
    // The three masks are read at offset 40 in both cases. After a bare 40-byte header they follow
    // it, so afterHeader grows past them. In a longer header they are already inside it.
    std::size_t at = 40;
    if (h.HeaderSize == 40) {
      if (!in.Has(40, 12)) return Fail(raster, what, "bit masks cut short");
      afterHeader += h.Compression == kBiAlphaBitfields ? 16 : 12;
    } else if (!in.Has(40, 12)) {
      return Fail(raster, what, "bit masks cut short");
    }
    for (int i = 0; i < 3; ++i) h.Masks[i] = in.U32(at + 4 * i);
  }
  return true;
}

// Decodes run-length rows (4 or 8 bits per pixel) into a palette raster, bottom row first.
bool DecodeRle(const CByteSpan& in, std::size_t at, const CDibHeader& h, CRaster& raster, const char* what) {
  const bool four = h.Compression == kBiRle4;
  int x = 0, y = 0;
  // put writes one palette index at (x, y) and always advances x. Pixels past the right edge or
  // below the last row are dropped, so runs and deltas that overshoot never write out of range.
  auto put = [&](uint8_t index) {
    if (x < h.Width && y < h.Height) {
      uint8_t* row = raster.Row(y);
      if (four)
        row[x >> 1] = static_cast<uint8_t>((x & 1) ? ((row[x >> 1] & 0xF0) | (index & 0x0F))
                                                   : ((row[x >> 1] & 0x0F) | (index << 4)));
      else
        row[x] = index;
    }
    ++x;
  };
  while (y < h.Height) {
    if (!in.Has(at, 2)) return Fail(raster, what, "compressed data cut short");
    const uint8_t n = in.U8(at), c = in.U8(at + 1);
    at += 2;
    if (n > 0) {
      // In 4-bit mode a run of n pixels alternates the high and low nibble of c, starting with the
      // high one.
      for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? (c & 0x0F) : (c >> 4)) : c);
      continue;
    }
    // An escape byte of 0 followed by 0 ends the row. 1 ends the bitmap, leaving any rows not
    // reached untouched. 2 is a delta move.
    if (c == 0) {
      x = 0;
      ++y;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (!in.Has(at, 2)) return Fail(raster, what, "compressed data cut short");
      x += in.U8(at);
      y += in.U8(at + 1);
      at += 2;
    } else {
      // An absolute run holds c pixels, packed two per byte in 4-bit mode, then padded to an even
      // byte count. For example, c = 5 at 4 bits is 3 bytes, read as 4.
      const std::size_t bytes = four ? (c + 1u) / 2 : c;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (!in.Has(at, padded)) return Fail(raster, what, "compressed data cut short");
      for (int i = 0; i < c; ++i) {
        const uint8_t b = in.U8(at + (four ? i / 2 : i));
        put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      at += padded;
    }
  }
  return true;
}

// Decodes the pixel rows that start at pixelOffset (after the header and palette).
bool DecodeDibPixels(const CByteSpan& in, std::size_t pixelOffset, const CDibHeader& h, CRaster& raster,
                     const char* what) {
  const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
  // An offset past the end leaves no bytes. The size checks below then refuse the picture instead
  // of the offset underflowing.
  const std::size_t remaining = pixelOffset <= in.Size() ? in.Size() - pixelOffset : 0;
  // File rows are padded to whole 32-bit words. Width 3 at 24 bits is (72 + 31) >> 5 = 3 words,
  // which is 12 bytes. Width 10 at 1 bit is 4 bytes.
  const uint64_t fileRow = ((static_cast<uint64_t>(h.Width) * h.Bits + 31) >> 5) << 2;
  // 16- and 32-bit pixels are expanded to 24-bit blue, green, red. Palette depths are kept as they
  // are.
  const int outBits = h.Bits <= 8 ? h.Bits : 24;
  // Uncompressed rows must all be there; a run of run-length data yields at most 255 pixels per
  // two bytes, and row skips are refused beyond that packing as well.
  if (!CheckClaimedSize(raster, what, h.Width, h.Height, outBits, remaining, rle ? 128 : 8)) return false;
  if (!rle && fileRow * h.Height > remaining) return Fail(raster, what, "pixel data cut short");
  if (rle && h.TopDown) return Fail(raster, what, "a compressed bitmap cannot be stored top row first");
  // The raster is created only after every size check has passed.
  if (!raster.Create(h.Width, h.Height, outBits, RASTER_FORMAT_BMP)) return false;
  if (rle) return DecodeRle(in, pixelOffset, h, raster, what);

  const uint8_t* base = in.Data() + pixelOffset;
  const bool fields = h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields;
  CChannelMask red, green, blue;
  if (h.Bits == 16) {
    red = CChannelMask(fields ? h.Masks[0] : 0x7C00);
    green = CChannelMask(fields ? h.Masks[1] : 0x03E0);
    blue = CChannelMask(fields ? h.Masks[2] : 0x001F);
  } else if (h.Bits == 32) {
    red = CChannelMask(fields ? h.Masks[0] : 0x00FF0000);
    green = CChannelMask(fields ? h.Masks[1] : 0x0000FF00);
    blue = CChannelMask(fields ? h.Masks[2] : 0x000000FF);
  }
  for (int r = 0; r < h.Height; ++r) {
    const uint8_t* src = base + fileRow * r;
    // Raster row r holds the file's r-th stored row, so bottom-up files fill from row 0 in file
    // order. Top-down files are reversed into that same order.
    uint8_t* dst = raster.Row(h.TopDown ? h.Height - 1 - r : r);
    if (h.Bits <= 8 || h.Bits == 24) {
      // For these depths the raster row has the same layout as the file row, so it is copied byte
      // for byte.
      std::memcpy(dst, src, raster.RowSize());
      continue;
    }
    for (int x = 0; x < h.Width; ++x) {
      // Pixels are read little-endian, two or four bytes each, before the masks split them.
      const uint32_t v =
          h.Bits == 16 ? static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8))
                       : static_cast<uint32_t>(src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) |
                                               (static_cast<uint32_t>(src[4 * x + 3]) << 24));
      dst[3 * x] = blue.Of(v);
      dst[3 * x + 1] = green.Of(v);
      dst[3 * x + 2] = red.Of(v);
    }
  }
  return true;
}

// Header checks shared by every container; returns the palette's byte offset through afterHeader.
bool CheckDibKind(const CDibHeader& h, CRaster& raster, const char* what) {
  const bool bitsOk =
      h.Bits == 1 || h.Bits == 4 || h.Bits == 8 || h.Bits == 16 || h.Bits == 24 || h.Bits == 32;
  if (!bitsOk) return Fail(raster, what, "unsupported bits per pixel");
  switch (h.Compression) {
    case kBiRgb:
      return true;
    case kBiRle8:
      // Each run-length coding is accepted only at its own depth. Bit fields are accepted only at
      // 16 or 32 bits.
      return h.Bits == 8 || Fail(raster, what, "8-bit run-length coding needs 8 bits per pixel");
    case kBiRle4:
      return h.Bits == 4 || Fail(raster, what, "4-bit run-length coding needs 4 bits per pixel");
    case kBiBitfields:
    case kBiAlphaBitfields:
      return h.Bits == 16 || h.Bits == 32 || Fail(raster, what, "bit fields need 16 or 32 bits per pixel");
    default:
      return Fail(raster, what, "unsupported compression");
  }
}

// Reads the palette into the already created raster.
void ReadPalette(const CByteSpan& in, std::size_t at, const CDibHeader& h, int count, CRaster& raster) {
  CRgbQuad* pal = raster.Palette();
  // Core bitmaps store palette entries as blue, green, red triples. Other bitmaps use four-byte
  // entries, whose fourth byte is ignored.
  const std::size_t entry = h.Core ? 3 : 4;
  for (int i = 0; i < count; ++i)
    pal[i] = CRgbQuad{in.U8(at + i * entry), in.U8(at + i * entry + 1), in.U8(at + i * entry + 2), 0};
}

// Decodes a bitmap whose pixels start at pixelOffset, or right after the palette when it is 0.
EDecodeResult DecodeDibAt(const CByteSpan& dib, std::size_t pixelOffset, const CByteSpan& whole,
                          std::size_t dibAt, CRaster& raster, bool iconHeight, const char* what) {
  CDibHeader h;
  std::size_t afterHeader = 0;
  if (!ReadDibHeader(dib, h, afterHeader, raster, what)) return EDecodeResult::Failed;
  // Icon headers count the AND mask's rows too, so only the upper half is picture. A stored height
  // of 1 becomes 0 and is refused on the next line.
  if (iconHeight) h.Height /= 2;
  if (h.Width <= 0 || h.Height <= 0) return Fail(raster, what, "bad picture size"), EDecodeResult::Failed;
  if (!CheckDibKind(h, raster, what)) return EDecodeResult::Failed;
  int paletteCount = 0;
  if (h.Bits <= 8) {
    // The palette has the count from the header, or the full 2^bits when that count is 0 or too
    // large. So 8 bits with Colours 300 gives 256.
    const uint32_t full = 1u << h.Bits;
    paletteCount = static_cast<int>(h.Colours == 0 || h.Colours > full ? full : h.Colours);
  }
  const std::size_t paletteBytes = static_cast<std::size_t>(paletteCount) * (h.Core ? 3 : 4);
  if (!dib.Has(afterHeader, paletteBytes))
    return Fail(raster, what, "palette cut short"), EDecodeResult::Failed;
  // dibAt converts the palette's end into an offset in whole. Every caller passes the same span
  // for both, with dibAt 0.
  if (pixelOffset == 0) pixelOffset = dibAt + afterHeader + paletteBytes;
  if (!DecodeDibPixels(whole, pixelOffset, h, raster, what)) {
    // The pixels can fail after Create has run, so the raster is released rather than left half
    // filled.
    raster.Release();
    return EDecodeResult::Failed;
  }
  // The palette is filled last because Create has to make the raster before the palette can be
  // written.
  if (paletteCount) ReadPalette(dib, afterHeader, h, paletteCount, raster);
  return EDecodeResult::Decoded;
}

}  // namespace

EDecodeResult DecodeDib(const uint8_t* data, std::size_t size, CRaster& raster, bool iconHeight,
                        const char* what) {
  const CByteSpan dib(data, size);
  return DecodeDibAt(dib, 0, dib, 0, raster, iconHeight, what);
}

EDecodeResult DecodeBmp(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  if (!in.Has(0, 2) || data[0] != 'B' || data[1] != 'M') return EDecodeResult::NotMine;
  if (!in.Has(0, 18)) return Fail(raster, "BMP", "file header cut short"), EDecodeResult::Failed;
  const uint32_t offBits = in.U32(10);
  const CByteSpan dib(data + 14, size - 14);
  // A zero or impossible pixel offset is read as "right after the palette", as old writers meant.
  std::size_t pixelOffset = offBits >= 14 + 12 && offBits < size ? offBits : 0;
  if (pixelOffset) pixelOffset -= 14;
  return DecodeDibAt(dib, pixelOffset, dib, 0, raster, false, "BMP");
}

EDecodeResult DecodeIcon(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  if (!in.Has(0, 6) || in.U16(0) != 0 || (in.U16(2) != 1 && in.U16(2) != 2) || in.U16(4) == 0)
    return EDecodeResult::NotMine;
  const int count = in.U16(4);
  if (!in.Has(6, static_cast<std::size_t>(count) * 16))
    return Fail(raster, "Icon", "directory cut short"), EDecodeResult::Failed;
  // The largest picture of the icon, the deepest one among equals.
  int best = -1;
  uint64_t bestArea = 0;
  int bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const std::size_t e = 6 + static_cast<std::size_t>(i) * 16;
    // A stored width or height of 0 means 256.
    const uint64_t w = in.U8(e) ? in.U8(e) : 256, h = in.U8(e + 1) ? in.U8(e + 1) : 256;
    const int bits = in.U16(e + 6);
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = i;
      bestArea = w * h;
      bestBits = bits;
    }
  }
  // best is never -1 here, because there is at least one entry and its area of at least 1 beats
  // the initial 0.
  const std::size_t e = 6 + static_cast<std::size_t>(best) * 16;
  const uint32_t length = in.U32(e + 8), offset = in.U32(e + 12);
  // Requiring 8 bytes in range makes the signature comparison below stay inside the file.
  if (!in.Has(offset, length) || length < 8)
    return Fail(raster, "Icon", "picture lies outside the file"), EDecodeResult::Failed;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EDecodeResult result;
  if (std::memcmp(data + offset, kPng, 8) == 0) {
    result = DecodePng(data + offset, length, raster);
    // A picture that starts with the PNG signature but is not accepted as PNG counts as a broken
    // icon, not a foreign file.
    if (result == EDecodeResult::NotMine)
      result = (Fail(raster, "Icon", "bad embedded picture"), EDecodeResult::Failed);
  } else {
    result = DecodeDib(data + offset, length, raster, true, "Icon");
  }
  if (result == EDecodeResult::Decoded) raster.SetFormat(RASTER_FORMAT_ICON);
  return result;
}

EDecodeResult DecodeWmf(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  std::size_t at = 0;
  // 0x9AC6CDD7 is the key of the 22-byte placeable header. The standard metafile header follows
  // it.
  if (in.Has(0, 22) && in.U32(0) == 0x9AC6CDD7u) at = 22;  // the placeable header in front
  if (!in.Has(at, 18)) return EDecodeResult::NotMine;
  const uint16_t type = in.U16(at), headerWords = in.U16(at + 2), version = in.U16(at + 4);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
    return EDecodeResult::NotMine;
  at += 18;
  // Walk the records for the first one that carries a device-independent bitmap.
  while (in.Has(at, 6)) {
    // A record's size counts 16-bit words and includes its own 6-byte size and function fields.
    const uint64_t words = in.U32(at);
    const uint16_t function = in.U16(at + 4);
    if (function == 0) break;  // end of file record
    // A size below 3 words would not move past this record's own fields, so it is refused as
    // broken.
    if (words < 3 || !in.Has(at, words * 2))
      return Fail(raster, "WMF", "record cut short"), EDecodeResult::Failed;
    const std::size_t recordBytes = static_cast<std::size_t>(words * 2);
    std::size_t params = 0;
    // params is the number of parameter bytes that come before the embedded bitmap in each record
    // kind that carries one.
    switch (function) {
      case 0x0F43:
        params = 22;
        break;  // stretch a bitmap to the device
      case 0x0B41:
        params = 20;
        break;  // stretch-blit with a bitmap
      case 0x0940:
        params = 16;
        break;  // bit-blit with a bitmap
      case 0x0D33:
        params = 18;
        break;  // set bitmap bits to the device
      default:
        break;
    }
    if (params && recordBytes > 6 + params) {
      const std::size_t dibAt = at + 6 + params;
      const EDecodeResult r = DecodeDib(data + dibAt, recordBytes - 6 - params, raster, false, "WMF");
      if (r == EDecodeResult::Decoded) raster.SetFormat(RASTER_FORMAT_WMF);
      // The metafile format is already known here, so a bitmap that is not recognised counts as a
      // failure.
      return r == EDecodeResult::NotMine ? EDecodeResult::Failed : r;
    }
    at += recordBytes;
  }
  Fail(raster, "WMF", "the metafile holds only vector drawing, no bitmap to decode");
  return EDecodeResult::Failed;
}
