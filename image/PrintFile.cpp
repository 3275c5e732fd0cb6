// The print-file operation: one fixed sequence of raster steps from a decoded picture to a print.
#include "image/PrintFile.h"

#include <algorithm>

#include "image/Codecs.h"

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

namespace {

// The picture as the print's reduce step leaves it: the picture itself, or reduced made from it.
// nullptr with the error text when the reduced picture cannot be made.
CRaster* ReducedPicture(CRaster& picture, const CPrintFile& print, CRaster& reduced, std::string& error) {
  // A picture decoded straight to the reduced size (CRaster::SetDecodeReduce) is used as it is.
  if (print.ReduceWidth <= 0 || print.ReduceHeight <= 0 ||
      (picture.Width() == print.ReduceWidth && picture.Height() == print.ReduceHeight))
    return &picture;
  if (!picture.ScaleTo(print.ReduceWidth, print.ReduceHeight, 0, &reduced)) {
    error = picture.LastErrorText();
    return nullptr;
  }
  return &reduced;
}

// The cut, edits, margins and turn, from the reduced picture.
bool MakePrintFrom(CRaster& source, const CPrintFile& print, CRaster& out, std::string& error) {
  bool ok;
  // The edits see the whole picture (automatic levels measure all of it; red-eye marks are in its
  // pixels), so they run before the cut; without edits the cut is copied out directly.
  if (print.ApplyEdits) {
    ok = out.CopyFrom(source) && ApplyPhotoEdits(out, print.Edits, print.Sepia) &&
         out.CropTo(print.CutLeft, print.CutTop, print.CutRight, print.CutBottom);
  } else {
    ok = source.CropTo(print.CutLeft, print.CutTop, print.CutRight, print.CutBottom, &out);
  }
  if (ok && (out.Width() != print.Width || out.Height() != print.Height))
    ok = out.AddMargins(print.Width, print.Height, print.PadColour);
  if (ok) {
    out.SetQuality(static_cast<uint8_t>(std::clamp(print.Quality, 0, 100)));
    ok = TurnByRotation(out, print.Rotation) && out.RaiseBitDepth(24);
  }
  if (!ok) error = out.LastErrorText().empty() ? source.LastErrorText() : out.LastErrorText();
  return ok;
}

// A print that is only a cut of a colour picture, filling the print unturned: the cut's rows can
// go to the encoder as they lie in the picture, with no copy of them made.
bool IsPlainCut(const CRaster& source, const CPrintFile& print) {
  return !print.ApplyEdits && print.Rotation == 0 && source.Bits() == 24 && print.CutLeft >= 0 &&
         print.CutTop >= 0 && print.CutRight <= source.Width() && print.CutBottom <= source.Height() &&
         print.CutRight - print.CutLeft == print.Width && print.CutBottom - print.CutTop == print.Height &&
         print.Width > 0 && print.Height > 0;
}

}  // namespace

bool MakePrintRaster(CRaster& picture, const CPrintFile& print, CRaster& out, std::string& error) {
  CRaster reduced;
  CRaster* source = ReducedPicture(picture, print, reduced, error);
  return source && MakePrintFrom(*source, print, out, error);
}

bool WritePrintFile(CRaster& picture, const CPrintFile& print, const std::string& path, std::string& error) {
  CRaster reduced;
  CRaster* source = ReducedPicture(picture, print, reduced, error);
  if (!source) return false;
  if (IsPlainCut(*source, print)) {
    if (EncodeJpegCut(*source, print.CutLeft, print.CutTop, print.Width, print.Height,
                      std::clamp(print.Quality, 0, 100), path))
      return true;
    error = source->LastErrorText();
    return false;
  }
  CRaster out;
  if (!MakePrintFrom(*source, print, out, error)) return false;
  if (out.WriteFile(path, RASTER_FORMAT_JPEG)) return true;
  error = out.LastErrorText();
  return false;
}
