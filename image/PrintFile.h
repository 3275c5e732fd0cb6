// The print-file operation: reduce, edit, crop, pad, turn and encode a decoded picture, in plain values.
#pragma once

#include <cstdint>
#include <string>

#include "image/PhotoEdit.h"
#include "image/Raster.h"

// Everything a print is made of, as plain values computed by the framing rules. The screen preview
// and the lab's file are made by the same two functions below, so they cannot drift apart.
struct CPrintFile {
  int ReduceWidth = 0;  // > 0: the picture is first area-averaged to ReduceWidth × ReduceHeight
  int ReduceHeight = 0;
  int CutLeft = 0;  // the part of the (reduced) picture inside the frame, rows from the top
  int CutTop = 0;
  int CutRight = 0;
  int CutBottom = 0;
  int Width = 0;  // the print before turning: the cut centred on PadColour up to this size
  int Height = 0;
  CRgbQuad PadColour = MakeQuad(255, 255, 255);
  bool ApplyEdits = false;  // the edits run on the whole (reduced) picture before the cut
  CPhotoEdits Edits;
  CSepiaTone Sepia;
  int Rotation = 0;  // 0, 90 (clockwise), 180 or 270 (counter-clockwise)
  int Quality = 90;  // JPEG quality of the file, 0..100
};

// Turns a raster by 90 (clockwise), 180 or 270 degrees (counter-clockwise); other values leave it.
bool TurnByRotation(CRaster& raster, int rotation);

// Makes the print raster (24 bits per pixel, turned, quality set) from a decoded picture; the
// picture itself is not changed. false with the failing raster's error text in error.
bool MakePrintRaster(CRaster& picture, const CPrintFile& print, CRaster& out, std::string& error);

// MakePrintRaster, then writes the result as a JPEG file at path.
bool WritePrintFile(CRaster& picture, const CPrintFile& print, const std::string& path, std::string& error);
