// The framing rule (photo + print size -> crop rectangle) and the resolution rules of print files.
#pragma once

#include "image/PrintFile.h"
#include "model/Photo.h"
#include "model/Product.h"

// Inputs of the framing rule for one photo and product, in plain values.
struct CFraming {
  int ImageWidth = 0;  // pixels of the raster the rectangle applies to
  int ImageHeight = 0;
  int PrintWidth = 0;  // thousandths of an inch, as the product lists them
  int PrintHeight = 0;
  bool Fill = true;   // false: fit with white borders
  bool Turn = false;  // the photo's flip flag: portrait and landscape of the frame swapped
  int Zoom = 1000;    // thousandths
  float PanX = 0;     // frame units
  float PanY = 0;
};

// The crop rectangle of the framing rule. In fit mode left or top may be negative: the picture is
// then padded with white up to the frame's shape.
CFRect FrameCrop(const CFraming& framing);

// The pans as the framing rule uses them: within the picture's overflow of the frame, or centring
// a picture smaller than the frame. Left as they are when a size is missing.
void ClampPan(const CFraming& framing, float& panX, float& panY);

// The slot's crop mode with -1 resolved to the product's default sizing: true for fill.
bool IsFillMode(const CPhoto& photo, int slot, const CProduct& product);

// Fills the slot's crop rectangle from the framing rule for a raster of the given size.
void DefaultFraming(CPhoto& photo, int slot, const CProduct& product, int imageWidth, int imageHeight);

// The framing rule's inputs for the slot of a photo whose raster is imageWidth × imageHeight.
CFraming SlotFraming(const CPhoto& photo, int slot, const CProduct& product, int imageWidth, int imageHeight);

// The slot's crop rectangle, or the framing rule's when it is unset (the photo is not changed).
CFRect SlotCrop(const CPhoto& photo, int slot, const CProduct& product, int imageWidth, int imageHeight);

// Pixels per inch of the print's short side: min(w, h) × 1000 / min(W, H); 0 without a print size.
double PrintResolution(const CFRect& crop, const CProduct& product);

// False when the resolution is below 128 ppi for prints whose long side exceeds 7,000 (seven
// inches), or below 150 ppi for other prints. An unset crop is framed for the given raster size.
bool IsResolutionEnough(const CPhoto& photo, int slot, const CProduct& product, int imageWidth,
                        int imageHeight);

// Where a print file's pixels come from, and its exact size.
struct CPrintCut {
  int Left = 0;  // the part of the picture inside the frame, in the picture's pixels
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width = 0;  // the print file: that part centred on white up to this size
  int Height = 0;
};

// The cut of a crop rectangle (pixels of a sourceWidth × sourceHeight picture; negative left or top
// in fit mode) from a picture of pictureWidth × pictureHeight made from it by scaling. The print's
// size is the rectangle's size times scale, rounded once, so the file has the frame's shape to the
// pixel however the picture's own size was rounded.
CPrintCut PrintCut(const CFRect& crop, int sourceWidth, int sourceHeight, int pictureWidth, int pictureHeight,
                   double scale);

// What a print is made from: the crop in pixels of the file's picture, the decoded picture in hand
// (the file's picture, possibly decoded or reduced smaller) and how the print's size follows.
struct CPrintSource {
  CFRect Crop;          // pixels of the file's picture; negative left or top in fit mode
  int SourceWidth = 0;  // the file's picture: the unit of crop
  int SourceHeight = 0;
  int PictureWidth = 0;  // the decoded picture the print is cut from
  int PictureHeight = 0;
  int ReduceWidth = 0;  // > 0: the picture is first area-averaged to this size, then cut
  int ReduceHeight = 0;
  double Scale = 0;  // print pixels per pixel of the file (PrintCut)
};

// The plain values of a print: the cut of the crop from the (reduced) picture, the print's size and
// padding, the edits (run when ApplyEdits is set), the rotation and the JPEG quality. Print files
// and the screen preview both take their values from here.
CPrintFile PrintFileValues(const CPrintSource& source, const CPhotoEdits& edits, bool applyEdits,
                           const CSepiaTone& sepia, int rotation, int quality);
