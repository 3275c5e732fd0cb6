// Photos, their edit records and red-eye marks: defaults, copies and archive forms.
#include "model/Photo.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>

// The order left, top, right, bottom must match Read exactly, since the archive holds no names.
void CFRect::Write(CArchiveWriter& ar) const {
  ar.WriteFloat(left);
  ar.WriteFloat(top);
  ar.WriteFloat(right);
  ar.WriteFloat(bottom);
}

void CFRect::Read(CArchiveReader& ar) {
  left = ar.ReadFloat();
  top = ar.ReadFloat();
  right = ar.ReadFloat();
  bottom = ar.ReadFloat();
}

namespace {

// Writes left, top, right, bottom as 4-byte integers; ReadRect reads them back in the same order.
void WriteRect(CArchiveWriter& ar, const CIntRect& r) {
  for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) ar.WriteInt32(v);
}

void ReadRect(CArchiveReader& ar, CIntRect& r) {
  for (std::int32_t* v : {&r.left, &r.top, &r.right, &r.bottom}) *v = ar.ReadInt32();
}

}  // namespace

// Tolerance comes first, then the circle, then the reference rectangle; Read keeps the same order.
void CRedEyeNode::Write(CArchiveWriter& ar) const {
  ar.WriteInt32(Tolerance);
  WriteRect(ar, Circle);
  WriteRect(ar, Reference);
}

void CRedEyeNode::Read(CArchiveReader& ar) {
  Tolerance = ar.ReadInt32();
  ReadRect(ar, Circle);
  ReadRect(ar, Reference);
}

// Members are default-initialised first and then filled by the assignment, so copying follows one
// path only.
CTransform::CTransform(const CTransform& other) { *this = other; }

// The self-check stops the list from being cleared before it is copied. Each node is cloned, so
// the two transforms share no node, and Working is reset rather than copied.
CTransform& CTransform::operator=(const CTransform& other) {
  if (this == &other) return *this;
  RedEyes.clear();
  RedEyes.reserve(other.RedEyes.size());
  for (const auto& node : other.RedEyes) RedEyes.push_back(std::make_unique<CRedEyeNode>(*node));
  Grey = other.Grey;
  AutoFix = other.AutoFix;
  DisplayValue = other.DisplayValue;
  Sepia = other.Sepia;
  Brightness = other.Brightness;
  Contrast = other.Contrast;
  Working = nullptr;
  return *this;
}

// Leaves Working as it is; Read resets it separately.
void CTransform::Clear() {
  RedEyes.clear();
  Grey = AutoFix = DisplayValue = Sepia = Brightness = Contrast = 0;
}

bool CTransform::HoldsEdit() const {
  return !RedEyes.empty() || Grey != 0 || AutoFix != 0 || DisplayValue != 0 || Sepia != 0 ||
         Brightness != 0 || Contrast != 0;
}

void CTransform::Write(CArchiveWriter& ar) const {
  // Sepia is stored before DisplayValue, which differs from the field order; Read uses this same
  // stored order.
  for (std::int32_t v : {Grey, AutoFix, Sepia, DisplayValue, Brightness, Contrast}) ar.WriteInt32(v);
  ar.WriteCount(static_cast<std::uint32_t>(RedEyes.size()));
  for (const auto& node : RedEyes) {
    ar.WriteObjectTag(CRedEyeNode::kClass);
    node->Write(ar);
  }
}

void CTransform::Read(CArchiveReader& ar) {
  Clear();
  Working = nullptr;
  for (std::int32_t* v : {&Grey, &AutoFix, &Sepia, &DisplayValue, &Brightness, &Contrast})
    *v = ar.ReadInt32();
  const std::uint32_t count = ar.ReadCount(2);  // every element has at least its 2-byte tag
  for (std::uint32_t i = 0; i < count && ar.Ok(); ++i) {
    std::uint16_t schema = 0;
    const CArchiveReader::ETag tag = ar.ReadObjectTag(CRedEyeNode::kClass, schema);
    if (tag != CArchiveReader::ETag::Object) continue;  // an empty slot holds nothing
    auto node = std::make_unique<CRedEyeNode>();
    node->Read(ar);
    // A node is kept only if it read without failure, so a damaged element is dropped rather than
    // added half made. The loop also stops once the reader fails.
    if (ar.Ok()) RedEyes.push_back(std::move(node));
  }
}

// Every slot starts at 1000 thousandths zoom (no zoom) and crop mode -1 (the product default).
CPhoto::CPhoto() {
  Zoom.fill(1000);
  CropMode.fill(-1);
}

// The defaulted copy runs CTransform's own copy for both edit records, so their red-eye nodes are
// cloned.
CPhoto::CPhoto(const CPhoto& other) = default;
CPhoto& CPhoto::operator=(const CPhoto& other) = default;

void CPhoto::Write(CArchiveWriter& ar) const {
  ar.WriteInt32(Grey);
  for (std::int32_t v : Values2to4) ar.WriteInt32(v);
  ar.WriteString(SourcePath);
  ar.WriteString(FoundPath);
  ar.WriteString(FileName);
  ar.WriteInt32(FileSize);
  ar.WriteTime(FileTime);
  ar.WriteFloat(PreviewWidth);
  ar.WriteFloat(PreviewHeight);
  // Each slot's seven values are interleaved slot by slot rather than stored as whole arrays; Read
  // walks the slots in the same way.
  for (int i = 0; i < kSlots; ++i) {
    ar.WriteInt32(Quantity[i]);
    ar.WriteInt32(Zoom[i]);
    ar.WriteFloat(PanX[i]);
    ar.WriteFloat(PanY[i]);
    ar.WriteString(PrintFile[i]);
    ar.WriteInt32(SlotValue[i]);
    Crop[i].Write(ar);
  }
  for (std::int32_t v : {Rotation, Turn, PreviewRotation, PreviewTurn, Value11, PreviewEditValue})
    ar.WriteInt32(v);
  ar.WriteString(Text1);
  for (const CPhotoTriple& t : Triple) {
    ar.WriteInt32(t.A);
    ar.WriteInt32(t.B);
    ar.WriteString(t.Text);
  }
  for (std::int32_t v : {InfoRead, Value14, JpegQuality, Value16, ShareOnly}) ar.WriteInt32(v);
  ar.WriteString(Text2);
  // The length prefix tells Read how many bytes follow.
  ar.WriteInt32(static_cast<std::int32_t>(DataBlock.size()));
  ar.WriteBytes(DataBlock);
  // Crop modes are always written after the data block, while Read takes them only when version >=
  // 2, so this output reads back with such a version.
  for (std::int32_t v : CropMode) ar.WriteInt32(v);
  Edits.Write(ar);
  AppliedEdits.Write(ar);
}

void CPhoto::Read(CArchiveReader& ar, int version) {
  Grey = ar.ReadInt32();
  for (std::int32_t& v : Values2to4) v = ar.ReadInt32();
  SourcePath = ar.ReadString();
  FoundPath = ar.ReadString();
  FileName = ar.ReadString();
  FileSize = ar.ReadInt32();
  FileTime = ar.ReadTime();
  PreviewWidth = ar.ReadFloat();
  PreviewHeight = ar.ReadFloat();
  // Stops early once the reader fails, leaving the remaining slots as they were.
  for (int i = 0; i < kSlots && ar.Ok(); ++i) {
    Quantity[i] = ar.ReadInt32();
    Zoom[i] = ar.ReadInt32();
    PanX[i] = ar.ReadFloat();
    PanY[i] = ar.ReadFloat();
    PrintFile[i] = ar.ReadString();
    SlotValue[i] = ar.ReadInt32();
    Crop[i].Read(ar);
  }
  for (std::int32_t* v : {&Rotation, &Turn, &PreviewRotation, &PreviewTurn, &Value11, &PreviewEditValue}) {
    *v = ar.ReadInt32();
  }
  Text1 = ar.ReadString();
  for (CPhotoTriple& t : Triple) {
    t.A = ar.ReadInt32();
    t.B = ar.ReadInt32();
    t.Text = ar.ReadString();
  }
  for (std::int32_t* v : {&InfoRead, &Value14, &JpegQuality, &Value16, &ShareOnly}) *v = ar.ReadInt32();
  Text2 = ar.ReadString();
  const std::int32_t blockSize = ar.ReadInt32();
  // A negative length marks the reader as failed instead of turning into a huge size_t; for
  // example, -1 would become 2^64-1.
  if (blockSize < 0) {
    ar.Fail();
  } else {
    DataBlock = ar.ReadBytes(static_cast<std::size_t>(blockSize));
  }
  // Below version 2 the crop modes are not in the archive and keep their current values, -1 each
  // for a new photo.
  if (version >= 2) {
    for (std::int32_t& v : CropMode) v = ar.ReadInt32();
  }
  // Each Read clears its transform first, so red-eye nodes already present do not pile up.
  Edits.Read(ar);
  AppliedEdits.Read(ar);
}

// Both paths start as the given path and the display name is its last component. If stat fails,
// size and time stay 0. Sizes are capped at INT32_MAX, so a 3 GB file records 2147483647.
std::unique_ptr<CPhoto> MakePhotoFromFile(const std::string& path) {
  auto photo = std::make_unique<CPhoto>();
  photo->SourcePath = photo->FoundPath = path;
  photo->FileName = std::filesystem::path(path).filename().string();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    photo->FileSize = static_cast<std::int32_t>(std::min<long long>(st.st_size, INT32_MAX));
    photo->FileTime = st.st_mtime;
  }
  return photo;
}
