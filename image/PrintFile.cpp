// The print-file operation: one fixed sequence of raster steps from a decoded picture to a print.
#include "image/PrintFile.h"

#include <algorithm>

bool TurnByRotation(CRaster& raster, int rotation) {
  switch (rotation) {
    case 90:
      return raster.TurnClockwise();
    case 180:
      return raster.TurnHalf();
    case 270:
      return raster.TurnCounterClockwise();
    default:
      return true;
  }
}

bool MakePrintRaster(CRaster& picture, const CPrintFile& print, CRaster& out, std::string& error) {
  CRaster reduced;
  CRaster* source = &picture;
  if (print.reduceWidth > 0 && print.reduceHeight > 0) {
    if (!picture.ScaleTo(print.reduceWidth, print.reduceHeight, 0, &reduced)) {
      error = picture.LastErrorText();
      return false;
    }
    source = &reduced;
  }
  bool ok;
  // The edits see the whole picture (automatic levels measure all of it; red-eye marks are in its
  // pixels), so they run before the cut; without edits the cut is copied out directly.
  if (print.applyEdits) {
    ok = out.CopyFrom(*source) && ApplyPhotoEdits(out, print.edits, print.sepia) &&
         out.CropTo(print.cutLeft, print.cutTop, print.cutRight, print.cutBottom);
  } else {
    ok = source->CropTo(print.cutLeft, print.cutTop, print.cutRight, print.cutBottom, &out);
  }
  if (ok && (out.Width() != print.width || out.Height() != print.height))
    ok = out.AddMargins(print.width, print.height, print.padColour);
  if (ok) {
    out.SetQuality(static_cast<uint8_t>(std::clamp(print.quality, 0, 100)));
    ok = TurnByRotation(out, print.rotation) && out.RaiseBitDepth(24);
  }
  if (!ok) error = out.LastErrorText().empty() ? source->LastErrorText() : out.LastErrorText();
  return ok;
}

bool WritePrintFile(CRaster& picture, const CPrintFile& print, const std::string& path, std::string& error) {
  CRaster out;
  if (!MakePrintRaster(picture, print, out, error)) return false;
  if (out.WriteFile(path, RASTER_FORMAT_JPEG)) return true;
  error = out.LastErrorText();
  return false;
}
