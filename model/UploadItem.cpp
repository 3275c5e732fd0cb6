// Upload items: archive form by schema, and the item of a print file.
#include "model/UploadItem.h"

#include <filesystem>

#include "model/LMSession.h"

namespace {
// The embedded photo is always read with this version (crop modes included).
constexpr int kPhotoVersionInItem = 4;
}  // namespace

// Fields go out in a fixed order that Read follows field by field, so a new field belongs at the
// end and must be read under a new schema check in Read.
void CUploadItem::Write(CArchiveWriter& ar) const {
  ar.WriteString(SourcePath);
  ar.WriteString(UploadFile);
  ar.WriteString(PhotoName);
  ar.WriteInt32(FileSize);
  // The item's crop goes out as left, right, top, bottom, unlike the rectangle's own form.
  for (float v : {Crop.left, Crop.right, Crop.top, Crop.bottom}) ar.WriteFloat(v);
  ar.WriteTime(FileTime);
  ar.WriteInt32(Uploaded);
  ar.WriteString(FileName);
  ar.WriteInt32(SlotValue);
  ar.WriteInt32(Quantity);
  ar.WriteString(ProductName);
  ar.WriteInt32(Share);
  for (std::int32_t v : {CopyOfOriginal, Rotation, NeedsReduction}) ar.WriteInt32(v);
  ar.WriteInt32(ItemValue);
  // The photo and the product write themselves inline, between ItemValue and Slot; Read expects
  // them at exactly this point.
  Photo.Write(ar);
  Product.Write(ar);
  ar.WriteInt32(Slot);
  ar.WriteInt32(Rebuild);
  ar.WriteInt32(CropMode);
}

// Each schema level adds fields at the end. For example, schema 2 reads through NeedsReduction and
// stops, so ItemValue, Slot and Rebuild stay 0 and CropMode stays 1.
void CUploadItem::Read(CArchiveReader& ar, int schema) {
  SourcePath = ar.ReadString();
  UploadFile = ar.ReadString();
  PhotoName = ar.ReadString();
  FileSize = ar.ReadInt32();
  for (float* v : {&Crop.left, &Crop.right, &Crop.top, &Crop.bottom}) *v = ar.ReadFloat();
  FileTime = ar.ReadTime();
  Uploaded = ar.ReadInt32();
  FileName = ar.ReadString();
  SlotValue = ar.ReadInt32();
  Quantity = ar.ReadInt32();
  ProductName = ar.ReadString();
  if (schema >= 1) Share = ar.ReadInt32();
  if (schema >= 2) {
    for (std::int32_t* v : {&CopyOfOriginal, &Rotation, &NeedsReduction}) *v = ar.ReadInt32();
  }
  if (schema >= 4) {
    ItemValue = ar.ReadInt32();
    // The photo is read with its own fixed version rather than the item's schema. The product is
    // given the item's schema.
    Photo.Read(ar, kPhotoVersionInItem);
    Product.Read(ar, schema);
    Slot = ar.ReadInt32();
    Rebuild = ar.ReadInt32();
  }
  if (schema >= 5) CropMode = ar.ReadInt32();
}

std::unique_ptr<CUploadItem> MakePrintUploadItem(const CPhoto& photo, int slot, const CProduct& product,
                                                 bool& firstPrintMade) {
  // Every per-slot array of the photo is indexed by slot below, so an out-of-range slot returns
  // before any of them is read.
  if (slot < 0 || slot >= CPhoto::kSlots) return nullptr;
  auto item = std::make_unique<CUploadItem>();
  // The first call for a photo leaves CopyOfOriginal at 0 and sets the flag. Every later call with
  // the same flag marks its item as a copy, so three slots give 0, 1, 1.
  if (firstPrintMade) item->CopyOfOriginal = 1;
  firstPrintMade = true;
  item->Crop = photo.Crop[slot];
  item->SourcePath = photo.SourcePath;
  item->UploadFile = photo.PrintFile[slot];
  item->FileSize = photo.FileSize;
  item->SlotValue = photo.SlotValue[slot];
  item->FileTime = photo.FileTime;
  item->Share = photo.ShareOnly;
  item->Rotation = photo.Rotation;
  item->CropMode = photo.CropMode[slot];
  // The quantity is what the product makes of the slot's count, not the count itself.
  item->Quantity = product.Copies(photo.Quantity[slot]);
  item->ProductName = product.Name;
  // Each item gets a fresh id, even when two items come from the same photo.
  item->PhotoName = NewOrderId();
  // Only the last path component is kept: "dir/sub/a.jpg" gives "a.jpg".
  item->FileName = std::filesystem::path(photo.SourcePath).filename().string();
  item->Photo = photo;
  item->Product = product;
  item->Slot = slot;
  return item;
}
