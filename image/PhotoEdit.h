// The photo-edit pass: applies a photo's recorded edits to a raster in one fixed order.
#pragma once

#include <vector>

#include "image/Raster.h"

// A red-eye circle as the customer marked it: its bounding rectangle in the pixels of the view it
// was drawn in (rows from the top), that view's rectangle, and the colour tolerance.
struct CRedEyeMark {
  CRasterRect Circle;
  CRasterRect Reference;
  int Tolerance = 30;
};

// The edits of one photo as plain values (the order model converts its edit record into this).
struct CPhotoEdits {
  bool Grey = false;
  bool Sepia = false;
  bool AutoFix = false;
  int Brightness = 0;
  int Contrast = 0;
  std::vector<CRedEyeMark> RedEyes;
};

// Hue and saturation of the sepia tone (configurable; 20 and 75 by default).
struct CSepiaTone {
  int Hue = 20;
  int Saturation = 75;
};

// Applies grey, sepia, automatic fix, brightness, contrast and red-eye, in that order. rotation
// (0, 90, 180, 270) turns the red-eye marks onto an already turned raster when turnRedEye is set.
// Returns false when a step fails (a flat picture failing the automatic levels does not count).
bool ApplyPhotoEdits(CRaster& raster, const CPhotoEdits& edits, const CSepiaTone& sepia, int rotation = 0,
                     bool turnRedEye = false);

// Turns a rectangle of a w × h picture (rows from the top) with the picture by 90, 180 or 270
// degrees clockwise; other angles leave it unchanged.
CRasterRect TurnRect(const CRasterRect& r, int width, int height, int rotation);

// Red-eye correction of one pixel: the new red channel, or -1 when the pixel is left alone.
int RedEyeCorrectedRed(int red, int green, int blue, int tolerance);
