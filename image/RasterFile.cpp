// CRaster file input and output: the decoder order, the claimed-size checks and the JPEG writer.
#include <fstream>
#include <memory>
#include <vector>

#include "image/Codecs.h"

namespace {

using FDecoder = EDecodeResult (*)(const uint8_t*, std::size_t, CRaster&);

FDecoder DecoderFor(int format) {
  switch (format) {
    case RASTER_FORMAT_BMP:
      return DecodeBmp;
    case RASTER_FORMAT_GIF:
      return DecodeGif;
    case RASTER_FORMAT_JPEG:
      return DecodeJpeg;
    case RASTER_FORMAT_PNG:
      return DecodePng;
    case RASTER_FORMAT_ICON:
      return DecodeIcon;
    case RASTER_FORMAT_TIFF:
      return DecodeTiff;
    case RASTER_FORMAT_TGA:
      return DecodeTga;
    case RASTER_FORMAT_PCX:
      return DecodePcx;
    case RASTER_FORMAT_WBMP:
      return DecodeWbmp;
    case RASTER_FORMAT_WMF:
      return DecodeWmf;
    default:
      return nullptr;
  }
}

// The order in which an unknown file is tried.
constexpr int kDecodeOrder[] = {RASTER_FORMAT_BMP,  RASTER_FORMAT_JPEG, RASTER_FORMAT_ICON, RASTER_FORMAT_GIF,
                                RASTER_FORMAT_PNG,  RASTER_FORMAT_TIFF, RASTER_FORMAT_TGA,  RASTER_FORMAT_PCX,
                                RASTER_FORMAT_WBMP, RASTER_FORMAT_WMF};

}  // namespace

bool CheckClaimedSize(CRaster& raster, const char* what, int width, int height, int bits, std::size_t bytes,
                      uint64_t pixelsPerByte) {
  if (width <= 0 || height <= 0)
    return raster.Fail("CRaster::Create : width and height must be greater than zero");
  if (CRaster::ExceedsMemoryLimit(width, height, bits)) return raster.Fail("RASTER_MAX_MEMORY exceeded");
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
      static_cast<uint64_t>(bytes) * pixelsPerByte)
    return raster.Fail(std::string(what) + ": the header claims more pixels than the file holds");
  return true;
}

bool CRaster::TryDecoder(int format, const uint8_t* data, std::size_t size) {
  const FDecoder decode = DecoderFor(format);
  if (!decode) return false;
  const EDecodeResult r = decode(data, size, *this);
  if (r == EDecodeResult::Decoded && ReduceDecoded()) {
    m_type = format;
    return true;
  }
  Release();
  return false;
}

bool CRaster::ReduceDecoded() {
  if (!HasDecodeReduce() || (m_width == m_reduceWidth && m_height == m_reduceHeight)) return true;
  // A decoder that could not shrink while decoding: the whole picture is reduced now.
  const int fileWidth = SourceWidth(), fileHeight = SourceHeight();
  if (!ScaleTo(m_reduceWidth, m_reduceHeight)) return false;
  SetSourceSize(fileWidth, fileHeight);
  return true;
}

bool CRaster::ReadMemory(const uint8_t* data, std::size_t size, int format) {
  Release();
  const int savedType = m_type;
  m_lastError.clear();
  if (format >= RASTER_FORMAT_BMP && format <= RASTER_FORMAT_WMF) {
    if (TryDecoder(format, data, size)) return true;
  }
  // Every decoder in turn. The first one that knew the format but failed has the telling error
  // (a hostile size, a cut file); when none knew it, the format is unknown.
  const std::string specificError = m_lastError;
  std::string firstBroken;
  for (int candidate : kDecodeOrder) {
    m_lastError.clear();
    const FDecoder decode = DecoderFor(candidate);
    const EDecodeResult r = decode(data, size, *this);
    if (r == EDecodeResult::Decoded) {
      if (ReduceDecoded()) {
        m_type = candidate;
        return true;
      }
      const std::string why = m_lastError;  // no memory for the reduced picture
      Release();
      m_type = savedType;
      return Fail(why);
    }
    Release();
    if (r == EDecodeResult::Failed && firstBroken.empty())
      firstBroken = m_lastError.empty() ? "Decode: failed" : m_lastError;
  }
  m_type = savedType;
  if (!specificError.empty()) return Fail(specificError);
  return Fail(firstBroken.empty() ? "Decode: Unknown or wrong format" : firstBroken);
}

bool CRaster::ReadFile(const std::string& path, int format) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Release();
    m_lastError.clear();
    return false;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  // The bytes are read over at once: no need to clear them first (photos run to megabytes).
  const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
  const std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.get()), length)) {
    Release();
    m_lastError.clear();
    return false;
  }
  return ReadMemory(bytes.get(), size, format);
}

bool CRaster::WriteFile(const std::string& path, int format) {
  if (format != RASTER_FORMAT_JPEG) return Fail("Encode: Unknown format");
  return EncodeJpeg(*this, path);
}
