// Upload preparation: one framed, edited and resampled JPEG print file per (photo, product) pair,
// plus copies of the originals for a CD or for sharing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/PhotoEdit.h"
#include "image/PrintFile.h"
#include "image/Raster.h"
#include "model/Order.h"
#include "model/Product.h"
#include "platform/LogSink.h"
#include "platform/UserInterface.h"
#include "print/Framing.h"
#include "print/PrintValues.h"

// Settings read at start-up that the preparation depends on.
struct CUploadSettings {
  bool SamplePhotos = true;  // Profile/SamplePhotos: reduce prints to at most 400 ppi
  CSepiaTone Sepia;          // Sepia/Hue and Sepia/Saturation
  int ShareChoice = 0;       // 0 share nothing, 1 share every photo, 2 share printed photos only
  std::string FileFolder;    // where print files and original copies are made (empty: PendingFolder())
  int Workers = 0;           // photos prepared at once; 0: one per processor core
};

// A photo's display name: its file name, or the file name of its source path.
std::string PhotoDisplayName(const CPhoto& photo);

// Makes the upload list of an order. Each worker holds the rasters of one photo at a time: its
// decoded file, its reduced copy and one working copy, all freed once the photo's last print file
// is written. The user interface and the day log are used from the calling thread only.
class CUploadPreparation {
 public:
  // products is indexed by photo slot; messages and progress go to ui, diagnostic lines to log.
  CUploadPreparation(COrder& order, const std::vector<std::unique_ptr<CProduct>>& products,
                     CUserInterface& ui, CUploadSettings settings, CLogSink& log = NullLogSink());
  ~CUploadPreparation();
  CUploadPreparation(const CUploadPreparation&) = delete;
  CUploadPreparation& operator=(const CUploadPreparation&) = delete;

  // Deletes the previous list's files, makes the original copies and the print files, and returns
  // the number of print pairs handled, or -1 after an error message. The photos are prepared by
  // settings.workers threads at once; the list, the messages and the progress come out in photo
  // order as if one photo were done after the other; on an error (the first in photo order wins)
  // the files of the failing pair and of photos prepared ahead of it are removed.
  int CreateUploadList();

  // Reduces the open photo to at most 400 pixels per inch for the slot's print; true when a reduced
  // raster was made. Opens the photo when it is not open.
  bool MakeBestSampleForProduct(CPhoto& photo, int slot);

  // The functions below give an item a new file and never write over the one it names: when one
  // returns with previousFile set, item.UploadFile names the new file and previousFile the one it
  // replaces, which the caller deletes only once the saved session names the new one. A stop at
  // any moment therefore leaves the session naming a whole file in a known state.

  // Before sending: scales an original copy marked needs-reduction to 2,100 pixels on its long side
  // and turns it by its rotation into a new file; clears the mark when done or when nothing needed
  // doing (previousFile then stays empty).
  bool ReduceOriginal(CUploadItem& item, std::string& previousFile);

  // Remakes an item's print file from its own copy of the photo, product, crop and rotation.
  bool RebuildPrintFile(CUploadItem& item, std::string& previousFile);

  // Remakes an item's file whatever its kind: a print file as RebuildPrintFile, an original copy by
  // copying the source photo again (marked needs-reduction again as when it was first made).
  // Clears the rebuild mark on success; false when the photo is gone or cannot be read.
  bool RestoreUploadFile(CUploadItem& item, std::string& previousFile);

 private:
  struct COpenPhoto;
  struct CPhotoResult;
  // Decodes the photo at least hintWidth × hintHeight, or exactly that size when reduce is set.
  bool OpenPhoto(COpenPhoto& open, CPhoto& photo, int hintWidth, int hintHeight, bool reduce) const;
  void ClosePhoto();
  // Writes the log lines a photo's preparation collected (from the calling thread).
  void FlushLog(std::vector<std::string>& lines);
  // The photo decode size that every ordered print of the photo still needs (0 × 0: full size);
  // reduce is set when every print reduces the photo to exactly that size.
  void DecodeHint(const CPhoto& photo, int& width, int& height, bool& reduce) const;
  // The plain values of the slot's print from the open photo (its crop is set).
  CPrintFile PrintValues(COpenPhoto& open, const CPhoto& photo, int slot, const CProduct& product) const;
  // Frames, reduces, edits, crops, pads, turns and writes one print file; false with the raster's
  // error text in error.
  bool WritePrintFile(COpenPhoto& open, CPhoto& photo, int slot, const CProduct& product,
                      const std::string& path, std::string& error) const;
  // Makes all print files of one photo (a copy of the order's), on any thread.
  void PreparePhoto(std::size_t index, CPhotoResult& result) const;
  int MakeOriginalCopies();
  // Copies the item's source photo into a new file and sets its needs-reduction mark.
  bool CopyOriginal(CUploadItem& item);
  std::string NewFile() const;
  int Refuse(const std::string& text);
  const CProduct* ProductAt(int slot) const;

  COrder& m_order;
  const std::vector<std::unique_ptr<CProduct>>& m_products;
  CUserInterface& m_ui;
  CUploadSettings m_settings;
  CLogSink& m_log;
  std::unique_ptr<COpenPhoto> m_open;
};

// Whether an item is a copy of an original photo (for a CD or for sharing) rather than a print file.
bool IsOriginalCopy(const CUploadItem& item);

// Whether an item's file can be sent as it is: a readable, non-empty file, and for a print file a
// JPEG. A file that is missing or unreadable must be remade before sending.
bool UploadFileUsable(const CUploadItem& item);

// Sums the sizes of the upload files from the last item to the first, storing each in its item;
// a missing file counts 0.
long long TotalUploadSize(std::vector<std::unique_ptr<CUploadItem>>& items);
