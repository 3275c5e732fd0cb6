// The print-file operation: reduce, edit, crop, pad, turn and encode a decoded picture, in plain values.
#pragma once

#include <cstdint>
#include <string>

#include "image/PhotoEdit.h"
#include "image/Raster.h"

// Everything a print is made of, as plain values computed by the framing rules. The screen preview
// and the lab's file are made by the same two functions below, so they cannot drift apart.
struct CPrintFile {
  int reduceWidth = 0;  // > 0: the picture is first area-averaged to reduceWidth × reduceHeight
  int reduceHeight = 0;
  int cutLeft = 0;  // the part of the (reduced) picture inside the frame, rows from the top
  int cutTop = 0;
  int cutRight = 0;
  int cutBottom = 0;
  int width = 0;  // the print before turning: the cut centred on padColour up to this size
  int height = 0;
  CRgbQuad padColour = MakeQuad(255, 255, 255);
  bool applyEdits = false;  // the edits run on the whole (reduced) picture before the cut
  CPhotoEdits edits;
  CSepiaTone sepia;
  int rotation = 0;  // 0, 90 (clockwise), 180 or 270 (counter-clockwise)
  int quality = 90;  // JPEG quality of the file, 0..100
};

// Turns a raster by 90 (clockwise), 180 or 270 degrees (counter-clockwise); other values leave it.
bool TurnByRotation(CRaster& raster, int rotation);

// Makes the print raster (24 bits per pixel, turned, quality set) from a decoded picture; the
// picture itself is not changed. false with the failing raster's error text in error.
bool MakePrintRaster(CRaster& picture, const CPrintFile& print, CRaster& out, std::string& error);

// MakePrintRaster, then writes the result as a JPEG file at path.
bool WritePrintFile(CRaster& picture, const CPrintFile& print, const std::string& path, std::string& error);
