// Readers of TGA, PCX and WBMP pictures.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/Codecs.h"

namespace {

// Records the error as "what: text" and frees the raster. Failed, unlike NotMine, tells ReadMemory
// the format was recognised, so it keeps the first such message.
EDecodeResult Broken(CRaster& raster, const char* what, const char* text) {
  raster.Fail(std::string(what) + ": " + text);
  raster.Release();
  return EDecodeResult::Failed;
}

// A 15- or 16-bit TGA colour (five bits per channel, red highest) as a quad.
CRgbQuad Quad555(uint16_t v) {
  // Widens a five-bit channel to eight bits by repeating its top bits in the low ones: 31 gives
  // 248|7 = 255 and 16 gives 128|4 = 132, so full scale stays full.
  auto five = [](int c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
  return MakeQuad(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
}

}  // namespace

EDecodeResult DecodeTga(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  // A header shorter than 18 bytes is NotMine, so the other decoders still get their turn.
  if (!in.Has(0, 18)) return EDecodeResult::NotMine;
  const int idLength = in.U8(0), mapType = in.U8(1), type = in.U8(2);
  const int mapFirst = in.U16(3), mapLength = in.U16(5), mapEntryBits = in.U8(7);
  const int width = in.U16(12), height = in.U16(14), depth = in.U8(16), descriptor = in.U8(17);
  // Bit 3 of the type marks run-length coding, so types 9, 10 and 11 share base 1, 2 and 3 with
  // the plain types.
  const int base = type & ~8;
  const bool rle = (type & 8) != 0;
  // TGA has no signature: only a consistent header is taken as one.
  const bool mapped = base == 1;
  bool plausible =
      (base == 1 || base == 2 || base == 3) && type <= 11 && mapType <= 1 && (descriptor & 0xC0) == 0;
  if (mapped) plausible = plausible && mapType == 1 && depth == 8 && mapLength > 0;
  if (base == 2) plausible = plausible && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
  if (base == 3) plausible = plausible && depth == 8;
  if (mapType == 1)
    plausible =
        plausible && (mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32);
  if (!plausible || width == 0 || height == 0) return EDecodeResult::NotMine;

  // The image ID field is skipped before the colour map.
  std::size_t at = 18 + static_cast<std::size_t>(idLength);
  std::vector<CRgbQuad> colourMap;
  if (mapType == 1) {
    // Map entries of 15 or 16 bits take 2 bytes, 24 bits take 3 and 32 bits take 4.
    const std::size_t entryBytes = (mapEntryBits + 7) / 8;
    if (!in.Has(at, entryBytes * mapLength)) return Broken(raster, "TGA", "colour map cut short");
    for (int i = 0; i < mapLength; ++i) {
      const std::size_t e = at + i * entryBytes;
      // Two-byte entries are unpacked by Quad555. Wider entries use their first three bytes, so a
      // fourth byte is dropped.
      colourMap.push_back(entryBytes == 2 ? Quad555(in.U16(e))
                                          : CRgbQuad{in.U8(e), in.U8(e + 1), in.U8(e + 2), 0});
    }
    at += entryBytes * mapLength;
  }
  const int pixelBytes = (depth + 7) / 8;
  // When the header and map already pass the end of the data, remaining is zero rather than
  // wrapping.
  const std::size_t remaining = size - std::min(size, at);
  const int outBits = base == 2 ? 24 : 8;
  // A run packet can give up to 128 pixels, so compressed data may claim 128 pixels per remaining
  // byte. With 10 bytes left, at most 1280 pixels pass.
  if (!CheckClaimedSize(raster, "TGA", width, height, outBits, remaining, rle ? 128 : 1))
    return EDecodeResult::Failed;
  // Uncompressed data is checked in full here, so the plain branch of the loop below reads with no
  // further bounds checks.
  if (!rle && static_cast<uint64_t>(width) * height * pixelBytes > remaining)
    return Broken(raster, "TGA", "pixel data cut short");
  if (!raster.Create(width, height, outBits, RASTER_FORMAT_TGA)) return EDecodeResult::Failed;
  if (base == 3) raster.SetGreyPalette();
  if (mapped) {
    CRgbQuad* pal = raster.Palette();
    // Palette index i takes map entry i - mapFirst. With mapFirst 16 and mapLength 32, indices 16
    // to 47 are filled and the rest stay zeroed.
    for (int i = 0; i < 256; ++i) {
      const int m = i - mapFirst;
      pal[i] = m >= 0 && m < mapLength ? colourMap[m] : CRgbQuad{};
    }
  }
  // Descriptor bit 5 means the file starts at the top row, and bit 4 means each row runs right to
  // left.
  const bool topFirst = (descriptor & 0x20) != 0;
  const bool rightFirst = (descriptor & 0x10) != 0;
  auto store = [&](uint64_t pixel, const uint8_t* p) {
    // The pixel index runs over the whole picture, so a run may cross row ends. Raster row 0 is
    // the bottom row, which is why a top-first file writes its first row to height - 1.
    const int row = static_cast<int>(pixel / width);
    int x = static_cast<int>(pixel % width);
    if (rightFirst) x = width - 1 - x;
    uint8_t* dst = raster.Row(topFirst ? height - 1 - row : row);
    if (outBits == 8) {
      dst[x] = p[0];
    } else if (pixelBytes == 2) {
      // Sixteen-bit pixels are little-endian.
      const CRgbQuad q = Quad555(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      dst[3 * x] = q.Blue;
      dst[3 * x + 1] = q.Green;
      dst[3 * x + 2] = q.Red;
    } else {
      std::memcpy(dst + 3 * x, p, 3);  // blue, green, red as in the file; alpha dropped
    }
  };
  const uint64_t total = static_cast<uint64_t>(width) * height;
  uint64_t pixel = 0;
  while (pixel < total) {
    if (!rle) {
      store(pixel++, data + at);
      at += pixelBytes;
      continue;
    }
    if (!in.Has(at, 1)) return Broken(raster, "TGA", "compressed data cut short");
    const int header = in.U8(at++);
    // The low seven bits plus one give the packet length: header 0x85 repeats one value six times.
    // The count is clipped so a packet never writes past the last pixel.
    const uint64_t count = std::min<uint64_t>((header & 0x7F) + 1, total - pixel);
    if (header & 0x80) {
      if (!in.Has(at, pixelBytes)) return Broken(raster, "TGA", "compressed data cut short");
      for (uint64_t i = 0; i < count; ++i) store(pixel++, data + at);
      at += pixelBytes;
    } else {
      if (!in.Has(at, count * pixelBytes)) return Broken(raster, "TGA", "compressed data cut short");
      for (uint64_t i = 0; i < count; ++i, at += pixelBytes) store(pixel++, data + at);
    }
  }
  return EDecodeResult::Decoded;
}

EDecodeResult DecodePcx(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  // Byte 0 must be 0x0A and byte 2 must be 1, the run-length encoding; anything else is left to
  // other decoders.
  if (!in.Has(0, 128) || in.U8(0) != 0x0A || in.U8(2) != 1) return EDecodeResult::NotMine;
  const int version = in.U8(1);
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5)
    return EDecodeResult::NotMine;
  const int bits = in.U8(3), planes = in.U8(65), bytesPerLine = in.U16(66);
  // The window's end minus its start plus one gives the size. It is computed as int, so an end
  // before the start gives zero or less and is rejected.
  const int width = static_cast<int>(in.U16(8)) - in.U16(4) + 1;
  const int height = static_cast<int>(in.U16(10)) - in.U16(6) + 1;
  if (width <= 0 || height <= 0) return Broken(raster, "PCX", "bad picture size");
  int outBits;
  // Four one-bit planes are packed into four-bit indices, and three or four eight-bit planes
  // become 24-bit colour.
  if (bits == 1 && planes == 1)
    outBits = 1;
  else if ((bits == 1 && planes == 4) || (bits == 4 && planes == 1))
    outBits = 4;
  else if (bits == 8 && planes == 1)
    outBits = 8;
  else if (bits == 8 && (planes == 3 || planes == 4))
    outBits = 24;
  else
    return Broken(raster, "PCX", "unsupported bits and planes");
  // Each plane's line must hold width times bits bits: width 100 at one bit needs at least 13
  // bytes.
  if (static_cast<uint64_t>(bytesPerLine) * 8 < static_cast<uint64_t>(width) * bits)
    return Broken(raster, "PCX", "scan line shorter than the picture");
  // A run byte pair yields at most 63 bytes of a scan line.
  const uint64_t lineBytes = static_cast<uint64_t>(bytesPerLine) * planes;
  // Reading past the first 128 bytes is safe because the signature check required them.
  if (!CheckClaimedSize(raster, "PCX", width, height, outBits, size - 128, 63 * 8))
    return EDecodeResult::Failed;
  if (lineBytes * height > static_cast<uint64_t>(size - 128) * 63)
    return Broken(raster, "PCX", "pixel data cut short");
  if (!raster.Create(width, height, outBits, RASTER_FORMAT_PCX)) return EDecodeResult::Failed;

  CRgbQuad* pal = raster.Palette();
  if (outBits == 1) {
    pal[0] = MakeQuad(0, 0, 0);
    pal[1] = MakeQuad(255, 255, 255);
  } else if (outBits == 4) {
    for (int i = 0; i < 16; ++i) pal[i] = MakeQuad(in.U8(16 + 3 * i), in.U8(17 + 3 * i), in.U8(18 + 3 * i));
  } else if (outBits == 8) {
    // An eight-bit palette sits in the last 769 bytes: a 0x0C marker, then 256 RGB triples.
    // Without the marker the palette is grey.
    if (size >= 128 + 769 && in.U8(size - 769) == 0x0C) {
      for (int i = 0; i < 256; ++i)
        pal[i] = MakeQuad(in.U8(size - 768 + 3 * i), in.U8(size - 767 + 3 * i), in.U8(size - 766 + 3 * i));
    } else {
      raster.SetGreyPalette();
    }
  }

  std::vector<uint8_t> line(lineBytes);
  std::size_t at = 128;
  int runLeft = 0;
  uint8_t runValue = 0;
  for (int r = 0; r < height; ++r) {
    // Runs may carry on from one scan line into the next.
    for (uint64_t i = 0; i < lineBytes; ++i) {
      if (runLeft == 0) {
        if (!in.Has(at, 1)) return Broken(raster, "PCX", "pixel data cut short");
        const uint8_t c = in.U8(at++);
        // With both top bits set, the low six bits are a repeat count for the next byte. Any other
        // byte is a single literal.
        if ((c & 0xC0) == 0xC0) {
          if (!in.Has(at, 1)) return Broken(raster, "PCX", "pixel data cut short");
          runLeft = c & 0x3F;
          runValue = in.U8(at++);
          // A zero-length run yields nothing. The --i undoes the loop's ++i so the same slot is
          // filled again; at i = 0 this relies on unsigned wrap-around.
          if (runLeft == 0) {
            --i;
            continue;
          }
        } else {
          runLeft = 1;
          runValue = c;
        }
      }
      line[i] = runValue;
      --runLeft;
    }
    uint8_t* dst = raster.Row(height - 1 - r);
    // The planes hold red, green and blue lines, each bytesPerLine long. The raster stores each
    // pixel as blue, green, red, and a fourth plane is ignored.
    if (outBits == 24) {
      for (int x = 0; x < width; ++x) {
        dst[3 * x + 2] = line[x];
        dst[3 * x + 1] = line[bytesPerLine + x];
        dst[3 * x] = line[2 * bytesPerLine + x];
      }
    } else if (bits == 1 && planes == 4) {
      for (int x = 0; x < width; ++x) {
        int index = 0;
        // Bit x of plane p becomes bit p of the colour index.
        for (int p = 0; p < 4; ++p) index |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
        // An even x sets the high nibble and clears the low one, and the odd x that follows ORs in
        // the low nibble.
        dst[x >> 1] = static_cast<uint8_t>((x & 1) ? (dst[x >> 1] | index) : (index << 4));
      }
    } else {
      // Packed one-, four- and eight-bit lines copy directly, up to the shorter of the two row
      // lengths.
      std::memcpy(dst, line.data(), std::min<std::size_t>(raster.RowSize(), bytesPerLine));
    }
  }
  return EDecodeResult::Decoded;
}

EDecodeResult DecodeWbmp(const uint8_t* data, std::size_t size, CRaster& raster) {
  const CByteSpan in(data, size);
  // Type 0 with a zero fixed header is all this reader accepts.
  if (!in.Has(0, 4) || in.U8(0) != 0 || in.U8(1) != 0) return EDecodeResult::NotMine;
  std::size_t at = 2;
  // Sizes are multi-byte integers: seven bits a byte, high bit set on all but the last.
  auto readInt = [&](uint32_t& value) {
    value = 0;
    // At most four bytes, 28 bits, are read. Bytes 0x81 0x00 give 128, and a fourth byte with its
    // high bit set is rejected.
    for (int n = 0; n < 4; ++n) {
      if (!in.Has(at, 1)) return false;
      const uint8_t b = in.U8(at++);
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  uint32_t width = 0, height = 0;
  // A malformed or zero size is NotMine, not Failed.
  if (!readInt(width) || !readInt(height) || width == 0 || height == 0) return EDecodeResult::NotMine;
  // Rows are padded to whole bytes: width 10 takes 2 bytes.
  const std::size_t rowBytes = (width + 7) / 8;
  if (!CheckClaimedSize(raster, "WBMP", static_cast<int>(width), static_cast<int>(height), 1, size - at, 8))
    return EDecodeResult::Failed;
  if (static_cast<uint64_t>(rowBytes) * height > size - at)
    return Broken(raster, "WBMP", "pixel data cut short");
  if (!raster.Create(static_cast<int>(width), static_cast<int>(height), 1, RASTER_FORMAT_WBMP))
    return EDecodeResult::Failed;
  // Index 0 is black and 1 is white.
  raster.Palette()[0] = MakeQuad(0, 0, 0);
  raster.Palette()[1] = MakeQuad(255, 255, 255);
  for (uint32_t r = 0; r < height; ++r)
    std::memcpy(raster.Row(static_cast<int>(height - 1 - r)), data + at + r * rowBytes, rowBytes);
  return EDecodeResult::Decoded;
}
