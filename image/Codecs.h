// File decoders and the JPEG encoder behind CRaster::ReadFile and WriteFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/Raster.h"

// What a decoder made of some bytes: not its format (no error text set), its format but broken
// (error text set on the raster), or decoded.
enum class EDecodeResult { NotMine, Failed, Decoded };

// Our own readers.
EDecodeResult DecodeBmp(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeIcon(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeTga(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodePcx(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeWbmp(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeWmf(const uint8_t* data, std::size_t size, CRaster& raster);
// A device-independent bitmap (header, palette, pixels) as icons and metafiles embed it. An icon
// bitmap carries its AND mask below the picture, so its header height counts both.
EDecodeResult DecodeDib(const uint8_t* data, std::size_t size, CRaster& raster, bool iconHeight,
                        const char* what);

// Wrappers of libjpeg, libpng, libtiff and giflib; their error exits end inside the wrapper.
EDecodeResult DecodeJpeg(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodePng(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeTiff(const uint8_t* data, std::size_t size, CRaster& raster);
EDecodeResult DecodeGif(const uint8_t* data, std::size_t size, CRaster& raster);
// Writes an 8-bit grey or 24-bit raster as JPEG at the raster's quality; error texts as WriteFile.
bool EncodeJpeg(CRaster& raster, const std::string& path);
// The same for the width × height part of the raster whose top left corner is (left, top), rows
// counted from the top, at the given quality.
bool EncodeJpegCut(CRaster& raster, int left, int top, int width, int height, int quality,
                   const std::string& path);

// Little-endian reads from a byte range; every read is checked by the caller against Size().
class CByteSpan {
 public:
  CByteSpan(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::size_t Size() const { return m_size; }
  const uint8_t* Data() const { return m_data; }
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= m_size && count <= m_size - offset;
  }
  uint8_t U8(std::size_t at) const { return m_data[at]; }
  uint16_t U16(std::size_t at) const { return static_cast<uint16_t>(m_data[at] | (m_data[at + 1] << 8)); }
  uint32_t U32(std::size_t at) const {
    return static_cast<uint32_t>(m_data[at]) | (static_cast<uint32_t>(m_data[at + 1]) << 8) |
           (static_cast<uint32_t>(m_data[at + 2]) << 16) | (static_cast<uint32_t>(m_data[at + 3]) << 24);
  }
  int32_t I32(std::size_t at) const { return static_cast<int32_t>(U32(at)); }

 private:
  const uint8_t* m_data;
  std::size_t m_size;
};

// Refuses a claimed size before anything is allocated: first the raster's memory limit, then a
// size the remaining bytes cannot possibly describe (pixelsPerByte is the format's best packing).
bool CheckClaimedSize(CRaster& raster, const char* what, int width, int height, int bits, std::size_t bytes,
                      uint64_t pixelsPerByte);
