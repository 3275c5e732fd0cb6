// The print preview of Step 1: geometry, reduced pictures and the rendering through the print operation.
#include "pages/PhotoPreview.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "image/PrintFile.h"
#include "submit/Framing.h"
#include "submit/UploadPrep.h"

namespace {

int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The window of photos whose pictures are kept: current − 10 up to (not including) current + 10.
constexpr int kKeepBefore = 10;
constexpr int kKeepAfter = 10;

}  // namespace

CPreviewRect PreviewSquare(int areaWidth, int areaHeight) {
  const int width = areaWidth - 10, height = areaHeight - 10;
  if (width <= 0 || height <= 0) return CPreviewRect{};
  const int side = std::min(width, height);
  return CPreviewRect{(width - side) / 2, (height - side) / 2, side, side};
}

CPreviewRect PreviewFrame(const CPreviewRect& square, int photoWidth, int photoHeight, int mediaWidth,
                          int mediaHeight, bool turn, int rotation) {
  if (square.IsEmpty() || photoWidth <= 0 || photoHeight <= 0 || mediaWidth <= 0 || mediaHeight <= 0)
    return CPreviewRect{};
  const double longSide = std::max(mediaWidth, mediaHeight);
  const double shortSide = std::min(mediaWidth, mediaHeight);
  // The print's width over its height: a landscape photo prints landscape unless turned.
  double r;
  if (photoWidth >= photoHeight)
    r = turn ? shortSide / longSide : longSide / shortSide;
  else
    r = turn ? longSide / shortSide : shortSide / longSide;
  CPreviewRect frame;
  if (r >= 1) {
    frame.width = square.width;
    frame.height = RoundToInt(square.width / r);
    frame.left = square.left;
    frame.top = square.top + (square.height - frame.height) / 2;
  } else {
    frame.height = square.height;
    frame.width = RoundToInt(r * square.height);
    frame.top = square.top;
    frame.left = square.left + (square.width - frame.width) / 2;
  }
  // Turned a quarter, the print is painted with width and height exchanged about the top-left
  // corner; exchanging the offsets keeps that painted print centred in the square.
  if (rotation == 90 || rotation == 270) {
    const int dx = frame.left - square.left, dy = frame.top - square.top;
    frame.left = square.left + dy;
    frame.top = square.top + dx;
  }
  return frame;
}

CPreviewRect PaintedFrame(const CPreviewRect& frame, int rotation) {
  if (rotation != 90 && rotation != 270) return frame;
  return CPreviewRect{frame.left, frame.top, frame.height, frame.width};
}

CPreviewCache::CPreviewCache(int coverSide) : m_coverSide(std::max(coverSide, 1)) {}

void CPreviewCache::Cover(int width, int height) { m_coverSide = std::max({m_coverSide, width, height}); }

CPreviewCache::CEntry& CPreviewCache::Load(const CPhoto& photo) {
  CEntry& entry = m_entries[&photo];
  const bool current = entry.path == photo.SourcePath && (entry.picture.HasPixels() || !entry.why.empty());
  if (current && (!entry.why.empty() || entry.coverSide >= m_coverSide)) return entry;

  entry.picture.Release();
  entry.why.clear();
  entry.path = photo.SourcePath;
  entry.coverSide = m_coverSide;
  CRaster& picture = entry.picture;
  // The picture must cover the preview whichever way the print is turned: its short side at least
  // the preview's longer side. A JPEG decodes at the DCT scale that still gives that.
  picture.SetDecodeSizeHint(m_coverSide, m_coverSide);
  if (!picture.ReadFile(photo.SourcePath)) {
    entry.why = picture.LastErrorText().empty()
                    ? "The photo cannot be shown: its file cannot be opened."
                    : "The photo cannot be shown: its file is not a picture that can be read (" +
                          picture.LastErrorText() + ").";
    picture.Release();
    return entry;
  }
  if (picture.IsDamaged()) {
    entry.why = "The photo cannot be shown: its file is damaged (" + picture.DamageText() + ").";
    picture.Release();
    return entry;
  }
  entry.sourceWidth = picture.SourceWidth();
  entry.sourceHeight = picture.SourceHeight();
  const int w = picture.Width(), h = picture.Height();
  // A file decoded at its full size (no DCT scale, or not a JPEG) gives nothing more when a larger
  // preview is asked for; a picture much larger than the preview is shrunk to keep memory small.
  if (w == entry.sourceWidth && h == entry.sourceHeight) entry.coverSide = INT_MAX;
  const int shortSide = std::min(w, h);
  if (shortSide > 2 * m_coverSide) {
    const double f = double(m_coverSide) / shortSide;
    picture.ScaleTo(std::max(1, RoundToInt(w * f)), std::max(1, RoundToInt(h * f)));
    entry.coverSide = m_coverSide;
  }
  return entry;
}

CRaster* CPreviewCache::Find(const CPhoto& photo, std::string& why) {
  CEntry& entry = Load(photo);
  why = entry.why;
  return entry.why.empty() ? &entry.picture : nullptr;
}

const CRaster* CPreviewCache::Picture(const CPhoto& photo, std::string& why) { return Find(photo, why); }

bool CPreviewCache::PhotoSize(const CPhoto& photo, int& width, int& height, std::string& why) {
  const CEntry& entry = Load(photo);
  why = entry.why;
  width = entry.why.empty() ? entry.sourceWidth : 0;
  height = entry.why.empty() ? entry.sourceHeight : 0;
  return entry.why.empty();
}

void CPreviewCache::KeepWindow(const std::vector<const CPhoto*>& photos, int current) {
  std::unordered_set<const CPhoto*> keep;
  const int count = static_cast<int>(photos.size());
  for (int i = std::max(0, current - kKeepBefore); i < std::min(count, current + kKeepAfter); ++i)
    keep.insert(photos[i]);
  std::erase_if(m_entries, [&](const auto& item) { return keep.count(item.first) == 0; });
}

void CPreviewCache::Release(const CPhoto& photo) { m_entries.erase(&photo); }

void CPreviewCache::Clear() { m_entries.clear(); }

std::size_t CPreviewCache::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& [photo, entry] : m_entries)
    if (entry.picture.HasPixels())
      bytes += kRasterHeaderSize + static_cast<std::size_t>(entry.picture.PaletteSize()) * sizeof(CRgbQuad) +
               static_cast<std::size_t>(entry.picture.RowSize()) * entry.picture.Height();
  return bytes;
}

bool RenderPreview(CPreviewCache& cache, const CPhoto& photo, int slot, const CProduct& product,
                   const CSepiaTone& sepia, int frameWidth, int frameHeight, CRaster& out, std::string& why) {
  out.Release();
  why.clear();
  if (slot < 0 || slot >= CPhoto::kSlots || product.iMediaWidthInches1000 <= 0 ||
      product.iMediaHeightInches1000 <= 0) {
    why = "The product has no print size.";
    return false;
  }
  if (frameWidth <= 0 || frameHeight <= 0) {
    why = "There is no room to show the photo.";
    return false;
  }
  cache.Cover(frameWidth, frameHeight);
  CRaster* picture = cache.Find(photo, why);
  if (!picture) return false;
  const CPreviewCache::CEntry& entry = cache.m_entries.at(&photo);

  // The print as the lab's file is made, only from the reduced picture: the print's pixels are the
  // picture's own, then the whole print is scaled into the frame.
  CPrintSource source;
  source.crop = SlotCrop(photo, slot, product, entry.sourceWidth, entry.sourceHeight);
  source.sourceWidth = entry.sourceWidth;
  source.sourceHeight = entry.sourceHeight;
  source.pictureWidth = picture->Width();
  source.pictureHeight = picture->Height();
  source.scale = double(picture->Width()) / entry.sourceWidth;
  if (source.crop.Width() <= 0 || source.crop.Height() <= 0) {
    why = "The photo cannot be framed for this product.";
    return false;
  }
  CRaster print;
  std::string error;
  if (!MakePrintRaster(*picture, PhotoPrintValues(photo, source, sepia), print, error) ||
      !print.ScaleTo(frameWidth, frameHeight, 0, &out)) {
    why = "The photo cannot be shown: " + (error.empty() ? print.LastErrorText() : error);
    out.Release();
    return false;
  }
  return true;
}

bool PreviewQualityGood(const CPhoto& photo, int slot, const CProduct* product, int photoWidth, int photoHeight) {
  if (!product || slot < 0 || slot >= CPhoto::kSlots || product->iMediaWidthInches1000 <= 0 ||
      product->iMediaHeightInches1000 <= 0 || photoWidth <= 0 || photoHeight <= 0)
    return true;
  return IsResolutionEnough(photo, slot, *product, photoWidth, photoHeight);
}

bool PreviewQualityGood(CPreviewCache& cache, const CPhoto& photo, int slot, const CProduct* product) {
  if (!product) return true;
  int width = 0, height = 0;
  std::string why;
  cache.PhotoSize(photo, width, height, why);
  return PreviewQualityGood(photo, slot, product, width, height);
}
