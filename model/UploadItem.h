// One file to send with the order: a print file or a copy of an original photo.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "model/Archive.h"
#include "model/Photo.h"
#include "model/Product.h"

class CUploadItem {
 public:
  static constexpr CArchiveClass kClass{"CUploadItem", 5, true};

  // Writes every field (schema 5 form).
  void Write(CArchiveWriter& ar) const;
  // Reads the fields of the stored schema; fields not stored keep their construction values.
  void Read(CArchiveReader& ar, int schema);

  std::int32_t ItemValue = 0;
  std::string SourcePath;
  std::string UploadFile;  // file to send; temporary names begin with "job"
  std::string PhotoName;   // NewOrderId form
  std::int32_t Quantity = 0;
  std::string ProductName;  // "!CD" for a copy of the original that goes on the CD
  std::string FileName;
  std::int32_t FileSize = 0;
  std::int32_t SlotValue = 0;
  std::time_t FileTime = 0;
  CFRect Crop;
  std::int32_t Uploaded = 0;
  std::int32_t Share = 0;
  std::int32_t CopyOfOriginal = 0;
  std::int32_t Rotation = 0;
  std::int32_t NeedsReduction = 0;
  std::int32_t Rebuild = 0;
  CPhoto Photo;
  CProduct Product;
  std::int32_t Slot = 0;
  std::int32_t CropMode = 1;
};

// Builds the upload item of a photo's print file for slot (a product index). firstPrintMade is the
// caller's per-photo flag: when already set the item is marked a copy of the original; it is set.
// nullptr when slot is outside 0..499.
std::unique_ptr<CUploadItem> MakePrintUploadItem(const CPhoto& photo, int slot, const CProduct& product,
                                                 bool& firstPrintMade);
