// The framing rule and the resolution rules.
#include "submit/Framing.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame and the picture scaled into it by the framing rule, in frame units.
struct CScaledPicture {
  double frameW = 0, frameH = 0;
  double p = 0, q = 0;    // the scaled picture
  double ox = 0, oy = 0;  // how far it overflows the frame on each side (negative: it is smaller)
};

bool ScalePicture(const CFraming& f, CScaledPicture& s) {
  // The frame is oriented like the picture (at least as wide as tall: landscape), unless turned.
  const double longSide = std::max(f.printWidth, f.printHeight);
  const double shortSide = std::min(f.printWidth, f.printHeight);
  bool landscape = f.imageWidth >= f.imageHeight;
  if (f.turn) landscape = !landscape;
  s.frameW = landscape ? longSide : shortSide;
  s.frameH = landscape ? shortSide : longSide;
  if (f.imageWidth <= 0 || f.imageHeight <= 0 || s.frameW <= 0 || s.frameH <= 0) return false;

  const double a = double(f.imageHeight) / f.imageWidth;
  const double fr = s.frameH / s.frameW;
  const double z = f.zoom / 1000.0;
  if (f.fill) {
    if (a > fr) {
      s.p = z * s.frameW;
      s.q = z * a * s.frameW;
    } else {
      s.q = z * s.frameH;
      s.p = s.q / a;
    }
  } else if (a >= fr) {
    s.p = z * s.frameH / a;
    s.q = z * s.frameH;
  } else {
    s.p = z * s.frameW;
    s.q = z * a * s.frameW;
  }
  s.ox = (s.p - s.frameW) / 2;
  s.oy = (s.q - s.frameH) / 2;
  return true;
}

// A pan moves the picture at most to its edge; a picture smaller than the frame is centred.
double ClampPanAxis(double pan, double overflow) {
  return overflow < 0 ? overflow : std::clamp(pan, -overflow, overflow);
}

}  // namespace

CFRect FrameCrop(const CFraming& f) {
  CScaledPicture s;
  if (!ScalePicture(f, s)) return CFRect{};
  const double panX = ClampPanAxis(f.panX, s.ox);
  const double panY = ClampPanAxis(f.panY, s.oy);
  const double k = f.imageWidth / s.p;
  return CFRect{float(k * (s.ox + panX)), float(k * (s.oy + panY)), float(k * (s.ox + panX + s.frameW)),
                float(k * (s.oy + panY + s.frameH))};
}

void ClampPan(const CFraming& f, float& panX, float& panY) {
  CScaledPicture s;
  if (!ScalePicture(f, s)) return;
  panX = float(ClampPanAxis(panX, s.ox));
  panY = float(ClampPanAxis(panY, s.oy));
}

bool IsFillMode(const CPhoto& photo, int slot, const CProduct& product) {
  const int mode = photo.CropMode[slot];
  return (mode == -1 ? product.iDefSizing : mode) != 0;
}

void DefaultFraming(CPhoto& photo, int slot, const CProduct& product, int imageWidth, int imageHeight) {
  if (slot < 0 || slot >= CPhoto::kSlots) return;
  photo.Crop[slot] = CFRect{};
  photo.Crop[slot] = SlotCrop(photo, slot, product, imageWidth, imageHeight);
}

double PrintResolution(const CFRect& crop, const CProduct& product) {
  const int shortSide = std::min(product.iMediaWidthInches1000, product.iMediaHeightInches1000);
  if (shortSide <= 0) return 0;
  return std::min(crop.Width(), crop.Height()) * 1000.0 / shortSide;
}

CFraming SlotFraming(const CPhoto& photo, int slot, const CProduct& product, int imageWidth,
                     int imageHeight) {
  CFraming f;
  f.imageWidth = imageWidth;
  f.imageHeight = imageHeight;
  f.printWidth = product.iMediaWidthInches1000;
  f.printHeight = product.iMediaHeightInches1000;
  f.fill = IsFillMode(photo, slot, product);
  f.turn = photo.Turn != 0;
  f.zoom = photo.Zoom[slot];
  f.panX = photo.PanX[slot];
  f.panY = photo.PanY[slot];
  return f;
}

CFRect SlotCrop(const CPhoto& photo, int slot, const CProduct& product, int imageWidth, int imageHeight) {
  if (photo.Crop[slot].IsSet()) return photo.Crop[slot];
  return FrameCrop(SlotFraming(photo, slot, product, imageWidth, imageHeight));
}

bool IsResolutionEnough(const CPhoto& photo, int slot, const CProduct& product, int imageWidth,
                        int imageHeight) {
  if (slot < 0 || slot >= CPhoto::kSlots) return false;
  const double r = PrintResolution(SlotCrop(photo, slot, product, imageWidth, imageHeight), product);
  const int longSide = std::max(product.iMediaWidthInches1000, product.iMediaHeightInches1000);
  return r >= (longSide > 7000 ? 128 : 150);
}

namespace {
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// One axis of PrintCut: the crop runs from lo to hi in source pixels.
void CutAxis(double lo, double hi, int source, int picture, double scale, int& start, int& end, int& size) {
  size = std::max(1, RoundToInt((hi - lo) * scale));
  const double f = source > 0 ? double(picture) / source : 0;
  // The part of the crop that lies on the picture; the rest of the print is white padding.
  const int inside = std::clamp(RoundToInt((std::min<double>(hi, source) - std::max(lo, 0.0)) * f), 0,
                                std::min(size, picture));
  start = std::clamp(RoundToInt(std::max(lo, 0.0) * f), 0, picture - inside);
  end = start + inside;
}
}  // namespace

CPrintCut PrintCut(const CFRect& crop, int sourceWidth, int sourceHeight, int pictureWidth, int pictureHeight,
                   double scale) {
  CPrintCut cut;
  CutAxis(crop.left, crop.right, sourceWidth, pictureWidth, scale, cut.left, cut.right, cut.width);
  CutAxis(crop.top, crop.bottom, sourceHeight, pictureHeight, scale, cut.top, cut.bottom, cut.height);
  return cut;
}

CPrintFile PrintFileValues(const CPrintSource& source, const CPhotoEdits& edits, bool applyEdits,
                           const CSepiaTone& sepia, int rotation, int quality) {
  CPrintFile print;
  int pictureWidth = source.pictureWidth, pictureHeight = source.pictureHeight;
  if (source.reduceWidth > 0 && source.reduceHeight > 0) {
    print.reduceWidth = pictureWidth = source.reduceWidth;
    print.reduceHeight = pictureHeight = source.reduceHeight;
  }
  // The crop stays in the pixels of the file; here it is carried onto the picture in hand. The
  // print's size comes from the crop and the scale alone, so that it has the frame's shape to the
  // pixel; in fit mode the rest of it is white padding around the picture.
  const CPrintCut cut = PrintCut(source.crop, source.sourceWidth, source.sourceHeight, pictureWidth,
                                 pictureHeight, source.scale);
  print.cutLeft = cut.left;
  print.cutTop = cut.top;
  print.cutRight = cut.right;
  print.cutBottom = cut.bottom;
  print.width = cut.width;
  print.height = cut.height;
  print.applyEdits = applyEdits;
  print.edits = edits;
  print.sepia = sepia;
  print.rotation = rotation;
  print.quality = quality;
  return print;
}
