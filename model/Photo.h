// A photo of the order: per-product quantities, framing and print files, and the customer's edits.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "model/Archive.h"

// A rectangle in pixels of the raster it applies to, rows counted from the top; all 0 = not set.
class CFRect {
 public:
  static constexpr CArchiveClass kClass{"CFRect", 0, false};

  // The corners keep the names the stored rectangles give them.
  float left = 0, top = 0, right = 0, bottom = 0;  // NOLINT(readability-identifier-naming)

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  bool IsSet() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
  bool operator==(const CFRect&) const = default;

  // Archive form: left, top, right, bottom as 4-byte floats.
  void Write(CArchiveWriter& ar) const;
  void Read(CArchiveReader& ar);
};

struct CIntRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // NOLINT(readability-identifier-naming): as CFRect
  bool operator==(const CIntRect&) const = default;
};

// A red-eye circle marked by the customer.
class CRedEyeNode {
 public:
  static constexpr CArchiveClass kClass{"CRedEyeNode", 0, false};

  CIntRect Circle;     // the circle's bounding rectangle
  CIntRect Reference;  // the view rectangle in which it was drawn
  std::int32_t Tolerance = 30;

  bool operator==(const CRedEyeNode&) const = default;

  // Archive form: tolerance, circle rectangle, reference rectangle.
  void Write(CArchiveWriter& ar) const;
  void Read(CArchiveReader& ar);
};

// A photo's edit record.
class CTransform {
 public:
  static constexpr CArchiveClass kClass{"CTransform", 2, true};

  CTransform() = default;
  // A full copy, red-eye list included (the editor's undo history relies on it).
  CTransform(const CTransform& other);
  CTransform& operator=(const CTransform& other);

  // Empties the red-eye list and sets every value to 0.
  void Clear();
  // True when the red-eye list is not empty or any value is non-zero.
  bool HoldsEdit() const;

  // Archive form: grey, auto-fix, sepia, display value, brightness, contrast, then the red-eye
  // list as an object list of tagged CRedEyeNode objects.
  void Write(CArchiveWriter& ar) const;
  void Read(CArchiveReader& ar);

  std::vector<std::unique_ptr<CRedEyeNode>> RedEyes;
  std::int32_t Grey = 0;
  std::int32_t AutoFix = 0;
  std::int32_t DisplayValue = 0;  // the photo remakes its preview when this changes
  std::int32_t Sepia = 0;
  std::int32_t Brightness = 0;
  std::int32_t Contrast = 0;
  void* Working = nullptr;  // scratch pointer of the edit pass; not stored, not copied
};

// Three values carried in the archive beside the photo's own data.
struct CPhotoTriple {
  std::int32_t A = 0;
  std::int32_t B = 0;
  std::string Text;
  bool operator==(const CPhotoTriple&) const = default;
};

class CPhoto {
 public:
  static constexpr int kSlots = 500;  // one slot per product of the catalog
  static constexpr CArchiveClass kClass{"CPhoto", 0, false};

  CPhoto();
  // Copies every stored field; decoded images and picture information are not copied.
  CPhoto(const CPhoto& other);
  CPhoto& operator=(const CPhoto& other);

  // Writes the archive form (version 0 layout, crop modes included).
  void Write(CArchiveWriter& ar) const;
  // Reads the archive form; the 500 crop modes only when version >= 2.
  void Read(CArchiveReader& ar, int version);

  bool HasEdits() const { return Edits.HoldsEdit(); }

  std::int32_t Grey = 0;
  std::array<std::int32_t, 3> Values2to4{};
  std::string SourcePath;
  std::string FoundPath;
  std::string FileName;
  std::int32_t FileSize = 0;
  std::time_t FileTime = 0;
  float PreviewWidth = 0;
  float PreviewHeight = 0;
  std::array<std::int32_t, kSlots> Quantity{};
  std::int32_t Rotation = 0;  // 0, 90, 180 or 270
  std::int32_t Turn = 0;      // non-zero: portrait and landscape of the print frame swapped
  std::int32_t PreviewRotation = 0;
  std::int32_t PreviewTurn = 0;
  std::int32_t Value11 = 0;
  std::int32_t PreviewEditValue = 0;
  std::string Text1;
  std::array<std::int32_t, kSlots> Zoom;  // thousandths, 1000 each
  std::array<float, kSlots> PanX{};
  std::array<float, kSlots> PanY{};
  std::array<CFRect, kSlots> Crop{};
  std::array<std::int32_t, kSlots> CropMode;  // 0 fit, non-zero fill, -1 product default; -1 each
  std::array<std::string, kSlots> PrintFile;
  std::array<std::int32_t, kSlots> SlotValue{};
  CTransform Edits;
  CTransform AppliedEdits;
  std::array<CPhotoTriple, 3> Triple;
  std::int32_t InfoRead = 0;  // value 13
  std::int32_t Value14 = 0;
  std::int32_t JpegQuality = 100;  // value 15
  std::int32_t Value16 = 0;
  std::int32_t ShareOnly = 0;  // value 17: left out of the job lines, shared only
  std::string Text2;
  std::string DataBlock;
};

// A new photo of the file at path: its path, display name (the file name), size and last-write time.
// A file that cannot be read still makes a photo; decoding failures show where the photo is drawn.
std::unique_ptr<CPhoto> MakePhotoFromFile(const std::string& path);
