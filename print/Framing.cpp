// The framing rule and the resolution rules.
#include "print/Framing.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame and the picture scaled into it by the framing rule, in frame units.
struct CScaledPicture {
  double FrameW = 0, FrameH = 0;
  double P = 0, Q = 0;    // the scaled picture
  double Ox = 0, Oy = 0;  // how far it overflows the frame on each side (negative: it is smaller)
};

bool ScalePicture(const CFraming& f, CScaledPicture& s) {
  // The frame is oriented like the picture (at least as wide as tall: landscape), unless turned.
  const double longSide = std::max(f.PrintWidth, f.PrintHeight);
  const double shortSide = std::min(f.PrintWidth, f.PrintHeight);
  bool landscape = f.ImageWidth >= f.ImageHeight;
  if (f.Turn) landscape = !landscape;
  s.FrameW = landscape ? longSide : shortSide;
  s.FrameH = landscape ? shortSide : longSide;
  if (f.ImageWidth <= 0 || f.ImageHeight <= 0 || s.FrameW <= 0 || s.FrameH <= 0) return false;

  const double a = double(f.ImageHeight) / f.ImageWidth;
  const double fr = s.FrameH / s.FrameW;
  const double z = f.Zoom / 1000.0;
  if (f.Fill) {
    if (a > fr) {
      s.P = z * s.FrameW;
      s.Q = z * a * s.FrameW;
    } else {
      s.Q = z * s.FrameH;
      s.P = s.Q / a;
    }
  } else if (a >= fr) {
    s.P = z * s.FrameH / a;
    s.Q = z * s.FrameH;
  } else {
    s.P = z * s.FrameW;
    s.Q = z * a * s.FrameW;
  }
  s.Ox = (s.P - s.FrameW) / 2;
  s.Oy = (s.Q - s.FrameH) / 2;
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
  const double panX = ClampPanAxis(f.PanX, s.Ox);
  const double panY = ClampPanAxis(f.PanY, s.Oy);
  const double k = f.ImageWidth / s.P;
  return CFRect{float(k * (s.Ox + panX)), float(k * (s.Oy + panY)), float(k * (s.Ox + panX + s.FrameW)),
                float(k * (s.Oy + panY + s.FrameH))};
}

void ClampPan(const CFraming& f, float& panX, float& panY) {
  CScaledPicture s;
  if (!ScalePicture(f, s)) return;
  panX = float(ClampPanAxis(panX, s.Ox));
  panY = float(ClampPanAxis(panY, s.Oy));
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
  f.ImageWidth = imageWidth;
  f.ImageHeight = imageHeight;
  f.PrintWidth = product.iMediaWidthInches1000;
  f.PrintHeight = product.iMediaHeightInches1000;
  f.Fill = IsFillMode(photo, slot, product);
  f.Turn = photo.Turn != 0;
  f.Zoom = photo.Zoom[slot];
  f.PanX = photo.PanX[slot];
  f.PanY = photo.PanY[slot];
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
  CutAxis(crop.left, crop.right, sourceWidth, pictureWidth, scale, cut.Left, cut.Right, cut.Width);
  CutAxis(crop.top, crop.bottom, sourceHeight, pictureHeight, scale, cut.Top, cut.Bottom, cut.Height);
  return cut;
}

CPrintFile PrintFileValues(const CPrintSource& source, const CPhotoEdits& edits, bool applyEdits,
                           const CSepiaTone& sepia, int rotation, int quality) {
  CPrintFile print;
  int pictureWidth = source.PictureWidth, pictureHeight = source.PictureHeight;
  if (source.ReduceWidth > 0 && source.ReduceHeight > 0) {
    print.ReduceWidth = pictureWidth = source.ReduceWidth;
    print.ReduceHeight = pictureHeight = source.ReduceHeight;
  }
  // The crop stays in the pixels of the file; here it is carried onto the picture in hand. The
  // print's size comes from the crop and the scale alone, so that it has the frame's shape to the
  // pixel; in fit mode the rest of it is white padding around the picture.
  const CPrintCut cut = PrintCut(source.Crop, source.SourceWidth, source.SourceHeight, pictureWidth,
                                 pictureHeight, source.Scale);
  print.CutLeft = cut.Left;
  print.CutTop = cut.Top;
  print.CutRight = cut.Right;
  print.CutBottom = cut.Bottom;
  print.Width = cut.Width;
  print.Height = cut.Height;
  print.ApplyEdits = applyEdits;
  print.Edits = edits;
  print.Sepia = sepia;
  print.Rotation = rotation;
  print.Quality = quality;
  return print;
}
