// Shared body of the decoder fuzz targets: decode, and on success run the conversions a photo meets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/Codecs.h"

inline int FuzzDecoder(EDecodeResult (*decode)(const uint8_t*, std::size_t, CRaster&), const uint8_t* data,
                       std::size_t size) {
  CRaster raster;
  if (decode(data, size, raster) == EDecodeResult::Decoded) {
    raster.RaiseBitDepth(24);
    raster.ScaleTo(3, 2);
  }
  return 0;
}
