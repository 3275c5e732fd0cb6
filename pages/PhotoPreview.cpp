// The print preview of Step 1: geometry, reduced pictures and the rendering through the print operation.
#include "pages/PhotoPreview.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "image/PrintFile.h"
#include "print/Framing.h"
#include "print/PrintValues.h"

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
    frame.Width = square.Width;
    frame.Height = RoundToInt(square.Width / r);
    frame.Left = square.Left;
    frame.Top = square.Top + (square.Height - frame.Height) / 2;
  } else {
    frame.Height = square.Height;
    frame.Width = RoundToInt(r * square.Height);
    frame.Top = square.Top;
    frame.Left = square.Left + (square.Width - frame.Width) / 2;
  }
  // Turned a quarter, the print is painted with width and height exchanged about the top-left
  // corner; exchanging the offsets keeps that painted print centred in the square.
  if (rotation == 90 || rotation == 270) {
    const int dx = frame.Left - square.Left, dy = frame.Top - square.Top;
    frame.Left = square.Left + dy;
    frame.Top = square.Top + dx;
  }
  return frame;
}

CPreviewRect PaintedFrame(const CPreviewRect& frame, int rotation) {
  if (rotation != 90 && rotation != 270) return frame;
  return CPreviewRect{frame.Left, frame.Top, frame.Height, frame.Width};
}

void PanPreview(CPhoto& photo, int slot, const CProduct& product, const CPreviewRect& frame, int photoWidth,
                int photoHeight, int dx, int dy) {
  if (slot < 0 || slot >= CPhoto::kSlots || frame.IsEmpty()) return;
  int ux = dx, uy = dy;  // the drag on the unturned print
  switch (photo.Rotation) {
    case 90:
      ux = dy;
      uy = -dx;
      break;
    case 180:
      ux = -dx;
      uy = -dy;
      break;
    case 270:
      ux = -dy;
      uy = dx;
      break;
    default:
      break;
  }
  // The frame's long side in pixels stands for the print's long side in frame units.
  const double unitsPerPixel =
      double(std::max(product.iMediaWidthInches1000, product.iMediaHeightInches1000)) /
      std::max(frame.Width, frame.Height);
  CFraming framing = SlotFraming(photo, slot, product, photoWidth, photoHeight);
  float panX = static_cast<float>(photo.PanX[slot] + ux * unitsPerPixel);
  float panY = static_cast<float>(photo.PanY[slot] + uy * unitsPerPixel);
  ClampPan(framing, panX, panY);
  photo.PanX[slot] = panX;
  photo.PanY[slot] = panY;
  photo.Crop[slot] = CFRect{};
}

CPreviewCache::CPreviewCache(int coverSide) : m_coverSide(std::max(coverSide, 1)) {}

CPreviewCache::~CPreviewCache() = default;  // the futures of running decodes wait for them

void CPreviewCache::Cover(int width, int height) { m_coverSide = std::max({m_coverSide, width, height}); }

CPreviewCache::CEntry CPreviewCache::Decode(const std::string& path, int coverSide) {
  CEntry entry;
  entry.Path = path;
  entry.CoverSide = coverSide;
  entry.Picture = std::make_unique<CRaster>();
  CRaster& picture = *entry.Picture;
  // The picture must cover the preview whichever way the print is turned: its short side at least
  // the preview's longer side. A JPEG decodes at the DCT scale that still gives that.
  picture.SetDecodeSizeHint(coverSide, coverSide);
  if (!picture.ReadFile(path)) {
    entry.Why = picture.LastErrorText().empty()
                    ? "The photo cannot be shown: its file cannot be opened."
                    : "The photo cannot be shown: its file is not a picture that can be read (" +
                          picture.LastErrorText() + ").";
    entry.Picture.reset();
    return entry;
  }
  if (picture.IsDamaged()) {
    entry.Why = "The photo cannot be shown: its file is damaged (" + picture.DamageText() + ").";
    entry.Picture.reset();
    return entry;
  }
  entry.SourceWidth = picture.SourceWidth();
  entry.SourceHeight = picture.SourceHeight();
  const int w = picture.Width(), h = picture.Height();
  // A file decoded at its full size (no DCT scale, or not a JPEG) gives nothing more when a larger
  // preview is asked for; a picture much larger than the preview is shrunk to keep memory small.
  if (w == entry.SourceWidth && h == entry.SourceHeight) entry.CoverSide = INT_MAX;
  const int shortSide = std::min(w, h);
  if (shortSide > 2 * coverSide) {
    const double f = double(coverSide) / shortSide;
    picture.ScaleTo(std::max(1, RoundToInt(w * f)), std::max(1, RoundToInt(h * f)));
    entry.CoverSide = coverSide;
  }
  return entry;
}

bool CPreviewCache::IsCurrent(const CEntry& entry, const CPhoto& photo) const {
  return entry.Path == photo.SourcePath && (!entry.Why.empty() || entry.CoverSide >= m_coverSide);
}

CPreviewCache::CEntry& CPreviewCache::Load(const CPhoto& photo) {
  const auto held = m_entries.find(&photo);
  if (held != m_entries.end() && IsCurrent(held->second, photo)) return held->second;
  CEntry decoded;
  const auto pending = m_pending.find(&photo);
  if (pending != m_pending.end()) {
    decoded = pending->second.get();
    m_pending.erase(pending);
  }
  // A decode started before the photo was pointed at another file, or for a smaller preview.
  if (!IsCurrent(decoded, photo) || (!decoded.Picture && decoded.Why.empty()))
    decoded = Decode(photo.SourcePath, m_coverSide);
  CEntry& entry = m_entries[&photo];
  entry = std::move(decoded);
  return entry;
}

CRaster* CPreviewCache::Find(const CPhoto& photo, std::string& why) {
  CEntry& entry = Load(photo);
  why = entry.Why;
  return entry.Why.empty() ? entry.Picture.get() : nullptr;
}

const CRaster* CPreviewCache::Picture(const CPhoto& photo, std::string& why) { return Find(photo, why); }

bool CPreviewCache::PhotoSize(const CPhoto& photo, int& width, int& height, std::string& why) {
  const CEntry& entry = Load(photo);
  why = entry.Why;
  width = entry.Why.empty() ? entry.SourceWidth : 0;
  height = entry.Why.empty() ? entry.SourceHeight : 0;
  return entry.Why.empty();
}

void CPreviewCache::Prefetch(const std::vector<const CPhoto*>& photos, int current) {
  DropFinished();
  const int count = static_cast<int>(photos.size());
  for (int index : {current + 1, current - 1}) {
    if (index < 0 || index >= count || !photos[index]) continue;
    const CPhoto* photo = photos[index];
    const auto held = m_entries.find(photo);
    if ((held != m_entries.end() && IsCurrent(held->second, *photo)) || m_pending.count(photo)) continue;
    m_pending[photo] = std::async(std::launch::async, &CPreviewCache::Decode, photo->SourcePath, m_coverSide);
  }
}

void CPreviewCache::Abandon(const CPhoto* photo) {
  const auto pending = m_pending.find(photo);
  if (pending == m_pending.end()) return;
  // Waiting for it here would stall the page; it is dropped once it has finished.
  m_abandoned.push_back(std::move(pending->second));
  m_pending.erase(pending);
}

void CPreviewCache::DropFinished() {
  std::erase_if(m_abandoned, [](const std::future<CEntry>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

void CPreviewCache::KeepWindow(const std::vector<const CPhoto*>& photos, int current) {
  std::unordered_set<const CPhoto*> keep;
  const int count = static_cast<int>(photos.size());
  for (int i = std::max(0, current - kKeepBefore); i < std::min(count, current + kKeepAfter); ++i)
    keep.insert(photos[i]);
  std::erase_if(m_entries, [&](const auto& item) { return keep.count(item.first) == 0; });
  std::vector<const CPhoto*> outside;
  for (const auto& [photo, future] : m_pending)
    if (keep.count(photo) == 0) outside.push_back(photo);
  for (const CPhoto* photo : outside) Abandon(photo);
  DropFinished();
}

void CPreviewCache::Release(const CPhoto& photo) {
  m_entries.erase(&photo);
  Abandon(&photo);
  DropFinished();
}

void CPreviewCache::Clear() {
  m_entries.clear();
  while (!m_pending.empty()) Abandon(m_pending.begin()->first);
  DropFinished();
}

std::size_t CPreviewCache::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& [photo, entry] : m_entries)
    if (entry.Picture && entry.Picture->HasPixels())
      bytes += kRasterHeaderSize + static_cast<std::size_t>(entry.Picture->PaletteSize()) * sizeof(CRgbQuad) +
               static_cast<std::size_t>(entry.Picture->RowSize()) * entry.Picture->Height();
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
  const CPrintSource source =
      SlotPrintSource(SlotCrop(photo, slot, product, entry.SourceWidth, entry.SourceHeight),
                      entry.SourceWidth, entry.SourceHeight, picture->Width(), picture->Height(), product);
  if (source.Crop.Width() <= 0 || source.Crop.Height() <= 0) {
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

bool PreviewQualityGood(const CPhoto& photo, int slot, const CProduct* product, int photoWidth,
                        int photoHeight) {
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
