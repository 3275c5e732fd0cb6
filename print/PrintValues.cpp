// A photo's print values: its edits, the source of its print and the values of the print file.
#include "print/PrintValues.h"

#include <algorithm>
#include <cmath>

namespace {
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }
}  // namespace

CPhotoEdits PhotoEditsOf(const CPhoto& photo) {
  CPhotoEdits e;
  e.Grey = photo.Edits.Grey != 0 || photo.Grey != 0;
  e.Sepia = photo.Edits.Sepia != 0;
  e.AutoFix = photo.Edits.AutoFix != 0;
  e.Brightness = photo.Edits.Brightness;
  e.Contrast = photo.Edits.Contrast;
  for (const auto& node : photo.Edits.RedEyes) {
    if (!node) continue;
    e.RedEyes.push_back(CRedEyeMark{
        CRasterRect{node->Circle.left, node->Circle.top, node->Circle.right, node->Circle.bottom},
        CRasterRect{node->Reference.left, node->Reference.top, node->Reference.right, node->Reference.bottom},
        node->Tolerance});
  }
  return e;
}

CPrintSource SlotPrintSource(const CFRect& crop, int sourceWidth, int sourceHeight, int pictureWidth,
                             int pictureHeight, const CProduct& product, double maxPpi) {
  CPrintSource source;
  source.Crop = crop;
  source.SourceWidth = sourceWidth;
  source.SourceHeight = sourceHeight;
  source.PictureWidth = pictureWidth;
  source.PictureHeight = pictureHeight;
  if (sourceWidth <= 0 || sourceHeight <= 0) return source;
  source.Scale = double(pictureWidth) / sourceWidth;
  if (maxPpi <= 0) return source;
  // A lab prints no more than maxPpi: a print above it is made from the picture reduced to that.
  const double ppi = PrintResolution(crop, product);
  if (ppi > maxPpi) {
    source.ReduceWidth = std::max(RoundToInt(sourceWidth * maxPpi / ppi), 1);
    source.ReduceHeight = std::max(RoundToInt(sourceHeight * maxPpi / ppi), 1);
    source.Scale = maxPpi / ppi;
  }
  return source;
}

CPrintFile PhotoPrintValues(const CPhoto& photo, const CPrintSource& source, const CSepiaTone& sepia) {
  return PrintFileValues(source, PhotoEditsOf(photo), photo.HasEdits() || photo.Grey, sepia, photo.Rotation,
                         std::clamp(photo.JpegQuality, 0, 90));
}
