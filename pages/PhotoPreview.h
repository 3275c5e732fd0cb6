// The print preview of Step 1: its geometry, the reduced pictures it is painted from, and the photo
// rendered exactly as it will print, by the same print-file operation as the lab's files.
#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/PhotoEdit.h"
#include "image/Raster.h"
#include "model/Photo.h"
#include "model/Product.h"

// A rectangle in the preview area's pixels: its top-left corner and its size.
struct CPreviewRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const CPreviewRect&) const = default;
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
};

// The square the print is drawn in: the area less 10 pixels at the right and at the bottom, reduced
// to a square centred in what is left. Empty when nothing is left.
CPreviewRect PreviewSquare(int areaWidth, int areaHeight);

// The print's outline inside the square for a photo of photoWidth × photoHeight pixels (as in its
// file, before rotation) on media of mediaWidth × mediaHeight (thousandths of an inch), with the
// photo's turn flag and rotation. The outline takes the square's full width (landscape print) or
// full height (portrait print) and is centred the other way. At 90 and 270 degrees its offsets in
// the square (left and top) are exchanged while its width and height stay: PaintedFrame gives the
// rectangle then painted and hit-tested. Empty when a size is not positive.
CPreviewRect PreviewFrame(const CPreviewRect& square, int photoWidth, int photoHeight, int mediaWidth,
                          int mediaHeight, bool turn, int rotation);

// The rectangle painted and hit-tested for a frame of PreviewFrame: at 90 and 270 degrees its width
// and height are exchanged about its top-left corner; otherwise the frame itself.
CPreviewRect PaintedFrame(const CPreviewRect& frame, int rotation);

// Moves the slot's picture by a drag in the preview: (dx, dy) = previous point − new point, in
// painted pixels. The movement is turned by the photo's rotation ((dx, dy) at 0 degrees, (dy, −dx)
// at 90, (−dx, −dy) at 180, (−dy, dx) at 270), converted to frame units by the size of frame (as
// PreviewFrame gives it), added to the slot's pans and clamped as the framing rule clamps them, so
// that the crop stays on the photo. The slot's stored crop is cleared: the framing rule frames the
// slot again from the new pans. photoWidth × photoHeight: the picture in the photo's file.
void PanPreview(CPhoto& photo, int slot, const CProduct& product, const CPreviewRect& frame, int photoWidth,
                int photoHeight, int dx, int dy);

// Decoded pictures of photos for the preview, at a reduced scale: a JPEG is decoded at a DCT scale
// (n/8) whose picture still covers the largest preview asked for, the cheapest such (never at full
// size when the file is large); a picture more than twice that size (a PNG, a TIFF) is shrunk to
// it. Each picture remembers the size of the picture in its file, the unit of the photo's crop
// rectangles. A photo whose file cannot be decoded, or is damaged, is remembered with its reason
// and not tried again until released. Owned and called by one thread (the page's); only the
// decodes started by Prefetch run elsewhere.
class CPreviewCache {
 public:
  // coverSide: the side (pixels) the reduced pictures cover before any larger preview is asked for.
  explicit CPreviewCache(int coverSide = 512);
  // Waits for decodes still running.
  ~CPreviewCache();
  CPreviewCache(const CPreviewCache&) = delete;
  CPreviewCache& operator=(const CPreviewCache&) = delete;

  // Asks for previews up to width × height: pictures decoded for a smaller preview are decoded
  // again on their next use. Never shrinks the covered size.
  void Cover(int width, int height);
  int CoverSide() const { return m_coverSide; }

  // The photo's reduced picture, decoded on first use (or taken from a decode Prefetch started);
  // nullptr with a reason the customer can read when the file cannot be decoded or its picture
  // data is damaged. The pointer stays valid until the photo's picture is released or decoded again.
  const CRaster* Picture(const CPhoto& photo, std::string& why);

  // The size of the picture in the photo's file (decoding it when needed); false with a reason as
  // for Picture.
  bool PhotoSize(const CPhoto& photo, int& width, int& height, std::string& why);

  // Starts decoding, on other threads, the pictures of the photos beside photos[current] (the next
  // and the previous one) that are neither held nor on their way, so that paging to them finds
  // them ready. Returns at once.
  void Prefetch(const std::vector<const CPhoto*>& photos, int current);

  // Releases the pictures of every photo outside the window around photos[current]: those with
  // index below current − 10 or at least current + 10, and photos no longer in the list.
  void KeepWindow(const std::vector<const CPhoto*>& photos, int current);
  void Release(const CPhoto& photo);
  void Clear();

  // Whether the photo's picture (or its failure) is held.
  bool Holds(const CPhoto& photo) const { return m_entries.count(&photo) != 0; }
  // Pictures held (failures included) and the bytes of their pixel blocks; decodes still on their
  // way do not count.
  std::size_t Count() const { return m_entries.size(); }
  std::size_t Bytes() const;

 private:
  // One decoded picture, or why there is none.
  struct CEntry {
    std::string Path;  // the file it was decoded from: a photo pointed elsewhere decodes again
    int CoverSide = 0;
    std::unique_ptr<CRaster> Picture;
    int SourceWidth = 0;
    int SourceHeight = 0;
    std::string Why;  // non-empty: the file cannot be shown
  };
  // Decodes a file for previews of up to coverSide pixels; safe on any thread.
  static CEntry Decode(const std::string& path, int coverSide);
  bool IsCurrent(const CEntry& entry, const CPhoto& photo) const;
  CEntry& Load(const CPhoto& photo);
  // Moves a photo's decode in progress aside, to be dropped once it has finished.
  void Abandon(const CPhoto* photo);
  void DropFinished();
  // The picture for rendering (the print operation works on a raster it may not change).
  CRaster* Find(const CPhoto& photo, std::string& why);
  friend bool RenderPreview(CPreviewCache&, const CPhoto&, int, const CProduct&, const CSepiaTone&, int, int,
                            CRaster&, std::string&);

  int m_coverSide;
  std::map<const CPhoto*, CEntry> m_entries;
  std::map<const CPhoto*, std::future<CEntry>> m_pending;
  std::vector<std::future<CEntry>> m_abandoned;
};

// Renders the photo as it will print on the product in the given slot (the slot's crop or the
// framing rule's, fit or fill, zoom, pan, turn, rotation and the customer's edits, grey included),
// made by the print-file operation from the reduced picture, scaled to frameWidth × frameHeight:
// the painted frame, i.e. with width and height already exchanged at 90 and 270 degrees. false with
// a reason when the photo cannot be decoded or the product has no print size.
bool RenderPreview(CPreviewCache& cache, const CPhoto& photo, int slot, const CProduct& product,
                   const CSepiaTone& sepia, int frameWidth, int frameHeight, CRaster& out, std::string& why);

// The print-quality check: whether the slot's crop holds enough pixels per inch for the product
// (IsResolutionEnough). No product (an invalid index) counts as good, and so does a photo that
// cannot be decoded (it shows an empty frame instead).
bool PreviewQualityGood(const CPhoto& photo, int slot, const CProduct* product, int photoWidth,
                        int photoHeight);
bool PreviewQualityGood(CPreviewCache& cache, const CPhoto& photo, int slot, const CProduct* product);
