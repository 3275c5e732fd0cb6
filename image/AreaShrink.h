// CAreaShrink: the raster's area-average shrink fed one source row at a time, for decoders.
#pragma once

#include <cstdint>
#include <memory>

#include "image/Raster.h"

// Shrinks a 24-bit picture that arrives one row at a time, top row first, into a raster already
// made at the target size: the same bytes CRaster::ScaleTo makes from the whole picture, while only
// the few source rows under one target row are held. The target must be smaller on both axes.
class CAreaShrink {
 public:
  CAreaShrink();
  ~CAreaShrink();
  CAreaShrink(const CAreaShrink&) = delete;
  CAreaShrink& operator=(const CAreaShrink&) = delete;

  void Start(int sourceWidth, int sourceHeight, CRaster& result);
  // Where the next source row goes: 3 × sourceWidth bytes, blue, green, red. Call RowWritten once
  // it is there; the target rows it completes are made then.
  uint8_t* NextRow();
  void RowWritten();

 private:
  struct CState;
  std::unique_ptr<CState> m_state;
};
