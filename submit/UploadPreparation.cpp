// Upload preparation: print files, original copies, their reduction before sending and upload sizes.
#include "submit/UploadPreparation.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "model/LMSession.h"
#include "platform/TempFile.h"
#include "print/Framing.h"
#include "submit/Pumping.h"

namespace {

constexpr int kMaxPrintPpi = 400;
constexpr int kOriginalLongSide = 2100;

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return buffer;
}

int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Adds a day-log line to a photo's lines; they are written by the calling thread in photo order.
__attribute__((format(printf, 2, 3))) void Note(std::vector<std::string>& lines, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  lines.emplace_back(buffer);
}

bool IsOrdered(const CPhoto& photo) {
  return std::any_of(photo.Quantity.begin(), photo.Quantity.end(), [](int q) { return q > 0; });
}

// Picture size of a file: from the JPEG header when it is one, else by decoding it.
bool MeasurePicture(const std::string& path, int& width, int& height) {
  if (CRaster::PeekJpegSize(path, width, height)) return true;
  CRaster raster;
  if (!raster.ReadFile(path)) return false;
  width = raster.Width();
  height = raster.Height();
  return true;
}

}  // namespace

std::string PhotoDisplayName(const CPhoto& photo) {
  if (!photo.FileName.empty()) return photo.FileName;
  return std::filesystem::path(photo.SourcePath).filename().string();
}

// The rasters of the one photo a worker (or a rebuild) is working on, and its day-log lines.
struct CUploadPreparation::COpenPhoto {
  const CPhoto* Photo = nullptr;
  CRaster Image;        // the decoded file (possibly decoded at an exact DCT scale)
  CRaster Reduced;      // the 400 ppi copy made by MakeBestSampleForProduct
  int SourceWidth = 0;  // size of the picture in the file: the unit of crop rectangles
  int SourceHeight = 0;
  std::vector<std::string> Log;
};

// What preparing one photo gave: its items and files, or the message that stopped it.
struct CUploadPreparation::CPhotoResult {
  bool Done = false;
  CPhoto Photo;  // the photo with its crops, print files and quality as the preparation set them
  std::vector<std::unique_ptr<CUploadItem>> Items;
  std::string FailedFile;  // a file made for the pair that failed
  std::vector<std::string> Log;
  int ProgressSteps = 0;  // pairs whose progress was reported (the last one failed when error is set)
  std::string Error;      // the message box text, empty when every pair was made
};

CUploadPreparation::CUploadPreparation(COrder& order, const std::vector<std::unique_ptr<CProduct>>& products,
                                       CUserInterface& ui, CUploadSettings settings, CLogSink& log)
    : m_order(order),
      m_products(products),
      m_ui(ui),
      m_settings(settings),
      m_log(log),
      m_open(std::make_unique<COpenPhoto>()) {}

CUploadPreparation::~CUploadPreparation() = default;

const CProduct* CUploadPreparation::ProductAt(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(m_products.size())) return nullptr;
  return m_products[slot].get();
}

int CUploadPreparation::Refuse(const std::string& text) {
  m_ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
  ClosePhoto();
  return -1;
}

void CUploadPreparation::FlushLog(std::vector<std::string>& lines) {
  for (const std::string& line : lines) m_log.Printf("%s", line.c_str());
  lines.clear();
}

bool CUploadPreparation::OpenPhoto(COpenPhoto& open, CPhoto& photo, int hintWidth, int hintHeight,
                                   bool reduce) const {
  if (open.Photo == &photo && open.Image.HasPixels()) return true;
  open.Image.Release();
  open.Reduced.Release();
  open.Photo = nullptr;
  open.Image.SetDecodeSizeHint(hintWidth, hintHeight);
  open.Image.SetDecodeReduce(reduce ? hintWidth : 0, reduce ? hintHeight : 0);
  const bool read = open.Image.ReadFile(photo.SourcePath);
  // A damaged file decodes with grey or smeared parts: the customer would pay for a ruined print.
  if (!read || open.Image.IsDamaged()) {
    const std::string& why = !read ? open.Image.LastErrorText() : open.Image.DamageText();
    Note(open.Log, "Can't open %s, %s", photo.SourcePath.c_str(),
         why.empty() ? "the file cannot be read" : why.c_str());
    open.Image.Release();
    return false;
  }
  open.Photo = &photo;
  open.SourceWidth = open.Image.SourceWidth();
  open.SourceHeight = open.Image.SourceHeight();
  if (open.Image.Format() == RASTER_FORMAT_JPEG) photo.JpegQuality = std::min(photo.JpegQuality, 90);
  return true;
}

void CUploadPreparation::ClosePhoto() {
  m_open->Image.Release();
  m_open->Reduced.Release();
  m_open->Photo = nullptr;
}

void CUploadPreparation::DecodeHint(const CPhoto& photo, int& width, int& height, bool& reduce) const {
  width = height = 0;
  reduce = false;
  int w = 0, h = 0;
  if (!m_settings.SamplePhotos || !CRaster::PeekJpegSize(photo.SourcePath, w, h) || w <= 0 || h <= 0) return;
  int needW = 0, needH = 0;
  for (int slot = 0; slot < CPhoto::kSlots; ++slot) {
    const CProduct* product = photo.Quantity[slot] > 0 ? ProductAt(slot) : nullptr;
    if (!product) continue;
    const double r = PrintResolution(SlotCrop(photo, slot, *product, w, h), *product);
    if (r <= kMaxPrintPpi) {  // this print uses the picture as it is: decode it whole
      reduce = false;
      return;
    }
    const int slotW = RoundToInt(w * kMaxPrintPpi / r), slotH = RoundToInt(h * kMaxPrintPpi / r);
    // Prints that all reduce the photo to the same size can take it decoded straight to that size.
    reduce = needW == 0 || (reduce && slotW == needW && slotH == needH);
    needW = std::max(needW, slotW);
    needH = std::max(needH, slotH);
  }
  width = needW;
  height = needH;
}

CPrintFile CUploadPreparation::PrintValues(COpenPhoto& open, const CPhoto& photo, int slot,
                                           const CProduct& product) const {
  // Prints over 400 pixels per inch are reduced to 400 first (when sampling): the lab cannot use more.
  const CPrintSource source =
      SlotPrintSource(photo.Crop[slot], open.SourceWidth, open.SourceHeight, open.Image.Width(),
                      open.Image.Height(), product, m_settings.SamplePhotos ? kMaxPrintPpi : 0);
  if (m_settings.SamplePhotos) {
    Note(open.Log, "MakeBestSampleForProduct = %s, %s...idx=%d", PhotoDisplayName(photo).c_str(),
         product.Name.c_str(), slot);
    if (source.ReduceWidth > 0)
      Note(open.Log, "Resampling #1 to %d, %d", source.ReduceWidth, source.ReduceHeight);
  }
  return PhotoPrintValues(photo, source, m_settings.Sepia);
}

bool CUploadPreparation::MakeBestSampleForProduct(CPhoto& photo, int slot) {
  const CProduct* product = ProductAt(slot);
  m_open->Reduced.Release();
  if (!product || !m_settings.SamplePhotos) return false;
  const bool opened = OpenPhoto(*m_open, photo, 0, 0, false);
  if (opened && !photo.Crop[slot].IsSet())
    DefaultFraming(photo, slot, *product, m_open->SourceWidth, m_open->SourceHeight);
  const CPrintFile print = opened ? PrintValues(*m_open, photo, slot, *product) : CPrintFile{};
  const bool made = print.ReduceWidth > 0 &&
                    m_open->Image.ScaleTo(print.ReduceWidth, print.ReduceHeight, 0, &m_open->Reduced);
  FlushLog(m_open->Log);
  return made;
}

bool CUploadPreparation::WritePrintFile(COpenPhoto& open, CPhoto& photo, int slot, const CProduct& product,
                                        const std::string& path, std::string& error) const {
  if (!open.Image.HasPixels() || open.SourceWidth <= 0 || open.SourceHeight <= 0) {
    error = open.Image.LastErrorText().empty() ? "the photo could not be opened" : open.Image.LastErrorText();
    return false;
  }
  return ::WritePrintFile(open.Image, PrintValues(open, photo, slot, product), path, error);
}

int CUploadPreparation::MakeOriginalCopies() {
  const int count = static_cast<int>(m_order.Photos.size());
  const bool cd = m_order.CDQuantity > 0;
  for (int i = 0; i < count; ++i) {
    m_ui.SetProgress(static_cast<long long>(i) * 100 / count, 100);
    CPhoto* photo = m_order.Photos[i].get();
    if (!photo) continue;  // reported when the print files reach it
    const bool copy =
        cd ? photo->Grey == 0
           : (m_settings.ShareChoice == 1 || (m_settings.ShareChoice == 2 && IsOrdered(*photo)));
    if (!copy) continue;
    if (photo->FileName.empty()) photo->FileName = PhotoDisplayName(*photo);
    auto item = std::make_unique<CUploadItem>();
    item->PhotoName = NewOrderId();
    if (cd) {
      item->ProductName = "!CD";
      item->Quantity = 1;
    } else {
      item->Share = 1;
    }
    item->SourcePath = photo->SourcePath;
    item->FileName = std::filesystem::path(photo->SourcePath).filename().string();
    item->FileSize = photo->FileSize;
    item->FileTime = photo->FileTime;
    item->Rotation = photo->Rotation;
    item->Photo = *photo;
    // An original that cannot be copied would be missing from the CD or the album.
    if (!CopyOriginal(*item))
      return Refuse(Format("Error Processing %s for %s", PhotoDisplayName(*photo), cd ? "!CD" : "sharing"));
    m_order.Uploads.push_back(std::move(item));
  }
  return 0;
}

std::string CUploadPreparation::NewFile() const {
  return m_settings.FileFolder.empty() ? CreateTempFile() : CreateTempFile(m_settings.FileFolder);
}

bool CUploadPreparation::CopyOriginal(CUploadItem& item) {
  const std::string path = m_settings.FileFolder.empty()
                               ? CopyToNewTempFile(item.SourcePath)
                               : CopyToNewTempFile(item.SourcePath, m_settings.FileFolder);
  if (path.empty()) return false;
  item.UploadFile = path;
  int w = 0, h = 0;
  const bool measured = MeasurePicture(item.SourcePath, w, h);
  item.NeedsReduction = (measured && (w > kOriginalLongSide || h > kOriginalLongSide)) || item.Rotation != 0;
  return true;
}

void CUploadPreparation::PreparePhoto(std::size_t index, CPhotoResult& result) const {
  const CPhoto* original = m_order.Photos[index].get();
  if (!original) {
    char text[64];
    std::snprintf(text, sizeof text, "Error Processing photo #%d", static_cast<int>(index) + 1);
    result.Error = text;
    return;
  }
  result.Photo = *original;
  CPhoto& photo = result.Photo;
  COpenPhoto open;
  bool firstPrintMade = false;
  for (int slot = 0; slot < CPhoto::kSlots && result.Error.empty(); ++slot) {
    if (photo.Quantity[slot] <= 0) continue;
    const CProduct* product = ProductAt(slot);
    if (!product) {
      result.Error = Format("Error Processing %s (no product)", PhotoDisplayName(photo));
      break;
    }
    ++result.ProgressSteps;
    if (open.Photo != &photo) {
      int hintW, hintH;
      bool reduce;
      DecodeHint(photo, hintW, hintH, reduce);
      if (!OpenPhoto(open, photo, hintW, hintH, reduce)) {
        result.Error = Format("Error Processing %s for %s", PhotoDisplayName(photo), product->Name);
        break;
      }
    }
    if (!photo.Crop[slot].IsSet()) DefaultFraming(photo, slot, *product, open.SourceWidth, open.SourceHeight);

    // An identical print made earlier in this pass that this slot already points to is kept.
    const CUploadItem* same = nullptr;
    if (!photo.HasEdits() && !photo.PrintFile[slot].empty()) {
      for (auto it = result.Items.rbegin(); it != result.Items.rend(); ++it) {
        const CUploadItem& u = **it;
        if (u.Crop == photo.Crop[slot] && u.SourcePath == photo.SourcePath && u.Rotation == photo.Rotation &&
            u.CropMode == photo.CropMode[slot] && u.FileSize == photo.FileSize &&
            u.FileTime == photo.FileTime && u.UploadFile == photo.PrintFile[slot]) {
          same = &u;
          break;
        }
      }
    }
    if (!same) {
      const std::string path = NewFile();
      photo.PrintFile[slot] = path;
      std::string error = path.empty() ? "no temporary file" : "";
      if (path.empty() || !WritePrintFile(open, photo, slot, *product, path, error)) {
        Note(open.Log, "Can't save %s, %s", path.c_str(), error.c_str());
        result.FailedFile = path;
        result.Error = Format("Error Processing %s for %s", PhotoDisplayName(photo), product->Name);
        break;
      }
      Note(open.Log, "Save %s OK", path.c_str());
    }
    // Every ordered pair keeps its own item, also when it shares an earlier pair's file.
    std::unique_ptr<CUploadItem> item = MakePrintUploadItem(photo, slot, *product, firstPrintMade);
    if (!item) {
      result.Error = Format("Error Processing %s for %s", PhotoDisplayName(photo), product->Name);
      break;
    }
    result.Items.push_back(std::move(item));
  }
  result.Log = std::move(open.Log);
}

int CUploadPreparation::CreateUploadList() {
  m_log.Printf("Creating Upload List...");
  std::error_code ec;
  for (const auto& item : m_order.Uploads)
    if (item && !item->UploadFile.empty()) std::filesystem::remove(item->UploadFile, ec);
  m_order.Uploads.clear();
  ClosePhoto();

  int toMake = 0;
  for (const auto& photo : m_order.Photos)
    if (photo)
      for (int slot = 0; slot < CPhoto::kSlots; ++slot)
        if (photo->Quantity[slot] > 0 && ProductAt(slot)) ++toMake;
  m_log.Printf("NumSamplesToMake = %d", toMake);

  if (MakeOriginalCopies() < 0) return -1;

  // Workers take the photos in order, each one whole photo at a time; the calling thread takes
  // their results in photo order and alone talks to the user interface and the day log.
  const std::size_t count = m_order.Photos.size();
  std::vector<CPhotoResult> results(count);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers =
      std::min<std::size_t>(m_settings.Workers > 0 ? static_cast<std::size_t>(m_settings.Workers) : cores,
                            std::max<std::size_t>(count, 1));
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers && count > 0; ++w) {
    threads.emplace_back([&] {
      while (!stop) {
        const std::size_t index = next++;
        if (index >= count) break;
        CPhotoResult result;
        PreparePhoto(index, result);
        const bool failed = !result.Error.empty();
        std::lock_guard<std::mutex> lock(mutex);
        results[index] = std::move(result);
        results[index].Done = true;
        // Photos after a failing one are not started: their files would only be deleted.
        if (failed) stop = true;
        finished.notify_all();
      }
    });
  }
  const auto joinWorkers = [&] {
    stop = true;
    for (std::thread& t : threads) t.join();
    threads.clear();
  };

  int made = 0;
  long long shown = 0;  // per mille shown on the bar; it never goes back
  for (std::size_t index = 0; index < count; ++index) {
    CPhotoResult result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // A worker that stopped after a failure leaves later photos unstarted; they are never waited for.
      // The window's events go on being let through while the photo is made, so the window never
      // stands still for longer than a short wait.
      while (!finished.wait_for(lock, kPumpInterval, [&] { return results[index].Done; })) {
        lock.unlock();
        // A photo being made counts as half made, so the bar moves as photos start as well as when
        // they are done: with a few large photos it would otherwise stand still for seconds.
        const std::size_t underWay = std::min<std::size_t>(next, count) - index;
        if (toMake > 0) {
          const long long estimate =
              (2LL * made + static_cast<long long>(underWay) * toMake / static_cast<long long>(count)) *
              1000 / (2LL * toMake);
          shown = std::max(shown, std::min(estimate, 999LL));
          m_ui.SetProgress(shown, 1000);
        }
        m_ui.PumpEvents();
        lock.lock();
      }
      result = std::move(results[index]);
    }
    FlushLog(result.Log);
    for (int step = 0; step < result.ProgressSteps; ++step) {
      shown = std::max(shown, toMake ? static_cast<long long>(made + step) * 1000 / toMake : 0);
      m_ui.SetProgress(shown, 1000);
      m_ui.PumpEvents();
    }
    made += static_cast<int>(result.Items.size());
    if (m_order.Photos[index]) *m_order.Photos[index] = std::move(result.Photo);
    for (auto& item : result.Items) m_order.Uploads.push_back(std::move(item));
    if (result.Error.empty()) continue;
    joinWorkers();
    // Files of the failing pair and of photos prepared ahead of it are named by no item: remove them.
    if (!result.FailedFile.empty()) std::filesystem::remove(result.FailedFile, ec);
    for (std::size_t later = index + 1; later < count; ++later) {
      if (!results[later].Done) continue;
      for (const auto& item : results[later].Items) std::filesystem::remove(item->UploadFile, ec);
      if (!results[later].FailedFile.empty()) std::filesystem::remove(results[later].FailedFile, ec);
    }
    return Refuse(result.Error);
  }
  joinWorkers();
  m_ui.SetProgress(100, 100);
  return made;
}

bool CUploadPreparation::ReduceOriginal(CUploadItem& item, std::string& previousFile) {
  previousFile.clear();
  CRaster raster;
  if (!raster.ReadFile(item.UploadFile)) return false;  // not a picture we can read: sent as it is
  const int w = raster.Width(), h = raster.Height();
  if (w <= kOriginalLongSide && h <= kOriginalLongSide && item.Rotation == 0) {
    item.NeedsReduction = 0;  // nothing to do: the byte copy is sent
    return true;
  }
  const std::string path = NewFile();
  if (path.empty()) return false;
  bool scaled = false, written = false;
  if (w > h && w > kOriginalLongSide) {
    const int nh = static_cast<int>(static_cast<long long>(h) * kOriginalLongSide / w);
    m_log.Printf("Resampling #2 to %d, %d", kOriginalLongSide, nh);
    scaled = raster.ScaleTo(kOriginalLongSide, std::max(nh, 1));
  } else if (h > kOriginalLongSide) {
    const int nw = static_cast<int>(static_cast<long long>(w) * kOriginalLongSide / h);
    m_log.Printf("Resampling #3 to %d, %d", nw, kOriginalLongSide);
    scaled = raster.ScaleTo(std::max(nw, 1), kOriginalLongSide);
  }
  if (scaled)
    written = TurnByRotation(raster, item.Rotation) && raster.RaiseBitDepth(24) && raster.WriteFile(path);
  if (!written && item.Rotation != 0) {
    CRaster plain;
    written = plain.ReadFile(item.UploadFile) && TurnByRotation(plain, item.Rotation) &&
              plain.RaiseBitDepth(24) && plain.WriteFile(path);
  }
  std::error_code ec;
  if (!written) {
    std::filesystem::remove(path, ec);
    return false;
  }
  previousFile = item.UploadFile;
  item.UploadFile = path;
  item.NeedsReduction = 0;
  return true;
}

bool CUploadPreparation::RebuildPrintFile(CUploadItem& item, std::string& previousFile) {
  previousFile.clear();
  CPhoto& photo = item.Photo;
  if (item.Slot < 0 || item.Slot >= CPhoto::kSlots) return false;
  // An item saved without its product (an older session form) has no print size to frame for.
  if (item.Product.iMediaWidthInches1000 <= 0 || item.Product.iMediaHeightInches1000 <= 0) return false;
  if (photo.SourcePath.empty()) photo.SourcePath = item.SourcePath;
  ClosePhoto();
  const bool opened = OpenPhoto(*m_open, photo, 0, 0, false);
  FlushLog(m_open->Log);
  if (!opened) return false;
  if (!photo.Crop[item.Slot].IsSet())
    DefaultFraming(photo, item.Slot, item.Product, m_open->SourceWidth, m_open->SourceHeight);
  // The item's own product, so that the rebuild does not depend on today's catalog.
  const std::string path = NewFile();
  std::string error = path.empty() ? "no file for the print" : "";
  const bool ok = !path.empty() && WritePrintFile(*m_open, photo, item.Slot, item.Product, path, error);
  FlushLog(m_open->Log);
  ClosePhoto();
  if (!ok) {
    m_log.Printf("Can't save %s, %s", path.c_str(), error.c_str());
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
    return false;
  }
  m_log.Printf("Save %s OK", path.c_str());
  previousFile = item.UploadFile;
  item.UploadFile = path;
  photo.PrintFile[item.Slot] = path;
  return true;
}

bool CUploadPreparation::RestoreUploadFile(CUploadItem& item, std::string& previousFile) {
  previousFile.clear();
  bool ok;
  if (IsOriginalCopy(item)) {
    const std::string old = item.UploadFile;
    ok = CopyOriginal(item);
    if (ok) previousFile = old;
  } else {
    ok = RebuildPrintFile(item, previousFile);
  }
  if (ok) item.Rebuild = 0;
  return ok;
}

bool IsOriginalCopy(const CUploadItem& item) { return item.ProductName.empty() || item.ProductName == "!CD"; }

bool UploadFileUsable(const CUploadItem& item) {
  if (item.UploadFile.empty()) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(item.UploadFile, ec);
  if (ec || size == 0 || ::access(item.UploadFile.c_str(), R_OK) != 0) return false;
  int w = 0, h = 0;
  return IsOriginalCopy(item) || CRaster::PeekJpegSize(item.UploadFile, w, h);
}

long long TotalUploadSize(std::vector<std::unique_ptr<CUploadItem>>& items) {
  long long total = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!*it) continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size((*it)->UploadFile, ec);
    const long long bytes = ec ? 0 : static_cast<long long>(size);
    (*it)->FileSize = static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX));
    total += bytes;
  }
  return total;
}
