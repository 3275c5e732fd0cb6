// The photo-edit pass in its fixed order, with the red-eye correction.
#include "image/PhotoEdit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Multiply-divide rounded to nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor returns -1 rather than dividing.
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  // Rounds the magnitude and then restores the sign, so halves go away from zero: MulDiv(7, 3, 2)
  // gives (21 + 1) / 2 = 11, and MulDiv(-7, 3, 2) gives -11.
  const long long q = ((p < 0) != (c < 0)) ? -((std::llabs(p) + half) / std::llabs(c))
                                           : (std::llabs(p) + half) / std::llabs(c);
  return static_cast<int>(q);
}

// The cast truncates toward zero, so this rounds halves up only for non-negative values, which is
// all it is given here.
int RoundHalfUp(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

// width and height are those of the unturned picture; at 90 and 270 the new horizontal edges come
// from the old vertical ones.
CRasterRect TurnRect(const CRasterRect& r, int width, int height, int rotation) {
  switch (rotation) {
    case 90:
      return CRasterRect{height - r.bottom, r.left, height - r.top, r.right};
    case 180:
      return CRasterRect{width - r.right, height - r.bottom, width - r.left, height - r.top};
    case 270:
      return CRasterRect{r.top, width - r.right, r.bottom, width - r.left};
    default:
      return r;
  }
}

// Example with tolerance 30: red 200, green 60, blue 50 give r = 103 and b = 10; the test passes,
// and (10 + 60) / 2 = 35 times 1.948052 gives 68.
int RedEyeCorrectedRed(int red, int green, int blue, int tolerance) {
  const int r = RoundHalfUp(red * 0.5133333);
  const int b = RoundHalfUp(blue * 0.1933333);
  if (r >= green - tolerance && r >= b - tolerance) {
    // Clamped: a bright pixel let through by a large tolerance would otherwise wrap past 255.
    return std::min(255, RoundHalfUp(((b + green) / 2) * 1.948052));
  }
  return -1;
}

namespace {

bool RemoveRedEyes(CRaster& raster, const std::vector<CRedEyeMark>& marks, int rotation, bool turn) {
  if (!raster.RaiseBitDepth(24) || !raster.MaskCreate()) return false;
  const int w = raster.Width(), h = raster.Height();
  // The box starts inverted, so if every mark is skipped the pixel loop below runs zero times.
  int boxLeft = w, boxRight = -1, boxBottom = h, boxTop = -1;
  for (const CRedEyeMark& mark : marks) {
    CRasterRect rc = mark.Circle;
    int refW = mark.Reference.right - mark.Reference.left;
    int refH = mark.Reference.bottom - mark.Reference.top;
    if (turn && rotation != 0) {
      // TurnRect takes the unturned view's size; the swap afterwards gives the turned view's size
      // for the scaling.
      rc = TurnRect(rc, refW, refH, rotation);
      if (rotation == 90 || rotation == 270) std::swap(refW, refH);
    }
    // Skips empty reference views, which would otherwise give MulDiv a zero divisor.
    if (refW <= 0 || refH <= 0) continue;
    // Rows from the bottom, then into the raster's own pixels.
    const int left = MulDiv(rc.left, w, refW);
    const int right = MulDiv(rc.right, w, refW);
    // Mark rows count from the top and raster rows from the bottom: with refH 100, h 200 and top
    // 10, the row is MulDiv(89, 200, 100) = 178.
    const int top = MulDiv(refH - rc.top - 1, h, refH);
    const int bottom = MulDiv(refH - rc.bottom - 1, h, refH);
    raster.MaskAddEllipse(left, top, right, bottom);  // a mark under two pixels adds nothing
    boxLeft = std::min({boxLeft, left, right});
    boxRight = std::max({boxRight, left, right});
    boxBottom = std::min({boxBottom, top, bottom});
    boxTop = std::max({boxTop, top, bottom});
  }
  // Every mark uses the last mark's tolerance; the caller passes a non-empty list.
  const int tolerance = marks.back().Tolerance;
  for (int y = std::max(0, boxBottom); y <= std::min(h - 1, boxTop); ++y) {
    for (int x = std::max(0, boxLeft); x <= std::min(w - 1, boxRight); ++x) {
      if (!raster.MaskContains(x, y)) continue;
      CRgbQuad c = raster.PixelAt(x, y);
      const int red = RedEyeCorrectedRed(c.Red, c.Green, c.Blue, tolerance);
      if (red < 0) continue;
      c.Red = static_cast<uint8_t>(red);
      raster.SetPixel(x, y, c, false);
    }
  }
  raster.MaskDelete();
  return true;
}

}  // namespace

bool ApplyPhotoEdits(CRaster& raster, const CPhotoEdits& edits, const CSepiaTone& sepia, int rotation,
                     bool turnRedEye) {
  if (!raster.HasPixels()) return false;
  if (edits.Grey && !raster.ToGrey()) return false;
  if (edits.Sepia) {
    if (!raster.RaiseBitDepth(24)) return false;
    if (!raster.Tint(static_cast<uint8_t>(std::clamp(sepia.Hue, 0, 255)),
                     static_cast<uint8_t>(std::clamp(sepia.Saturation, 0, 255)), 1.0f))
      return false;
  }
  if (edits.AutoFix) {
    if (!raster.RaiseBitDepth(24) || !raster.StretchChannels()) return false;
    raster.NormalizeLuma();  // a flat picture has no levels to spread; the stretch stands
  }
  // Brightness and contrast go to separate calls, brightness first.
  if (edits.Brightness != 0 && !(raster.RaiseBitDepth(24) && raster.BrightnessContrast(edits.Brightness, 0)))
    return false;
  if (edits.Contrast != 0 && !(raster.RaiseBitDepth(24) && raster.BrightnessContrast(0, edits.Contrast)))
    return false;
  if (!edits.RedEyes.empty() && !RemoveRedEyes(raster, edits.RedEyes, rotation, turnRedEye)) return false;
  return true;
}
