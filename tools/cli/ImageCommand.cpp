// lumora-cli image and prepare: what the raster reader makes of a file, and upload preparation of a folder.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "image/Raster.h"
#include "model/Order.h"
#include "model/Product.h"
#include "platform/UserInterface.h"
#include "submit/UploadPreparation.h"
#include "tools/cli/CliCommand.h"

namespace {

// Names a raster format number. Any number outside 0 to RASTER_FORMAT_WMF gives "unknown" instead
// of an index into the table.
const char* FormatName(int format) {
  static const char* const kNames[] = {"unknown", "BMP", "GIF", "JPEG", "PNG", "icon",
                                       "TIFF",    "TGA", "PCX", "WBMP", "WMF"};
  return format >= 0 && format <= RASTER_FORMAT_WMF ? kNames[format] : "unknown";
}

int RunImage(const std::vector<std::string>& args) {
  // Only "info FILE" is accepted; anything else prints the usage and exits 2.
  if (args.size() != 2 || args[0] != "info") {
    std::fprintf(stderr, "usage: lumora-cli image info FILE\n");
    return 2;
  }
  CRaster raster;
  if (!raster.ReadFile(args[1])) {
    // Uses the reader's own error text when it has one, and a generic reason otherwise.
    const std::string why = raster.LastErrorText().empty() ? "cannot open the file" : raster.LastErrorText();
    std::fprintf(stderr, "%s: %s\n", args[1].c_str(), why.c_str());
    return 1;
  }
  std::printf("format: %s\nsize: %d x %d\nbits: %d\n", FormatName(raster.Format()), raster.Width(),
              raster.Height(), raster.Bits());
  // A damaged file still shows what could be decoded, but no print is made from it.
  if (raster.IsDamaged()) {
    // Format, size and bits are printed first, then the damage, and the exit status is 1, as for
    // an unreadable file.
    std::printf("damaged: %s\n", raster.DamageText().c_str());
    return 1;
  }
  return 0;
}

// Compares the extension without regard to case, so "IMG.JPG" matches ".jpg". Files with other
// extensions are not picked up by prepare.
bool IsPictureName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* known :
       {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".tif", ".tiff", ".tga", ".pcx", ".wbmp", ".wmf", ".ico"})
    if (ext == known) return true;
  return false;
}

// "4x6" or "3.5x5" in inches, optionally ":fit", as a product of that print size.
std::unique_ptr<CProduct> ProductFromSize(const std::string& name) {
  // "3.5x5:fit" splits into the size "3.5x5" and fit. Any other text after the colon is accepted
  // but leaves fit off.
  std::string size = name;
  bool fit = false;
  if (const auto colon = size.find(':'); colon != std::string::npos) {
    fit = size.substr(colon + 1) == "fit";
    size = size.substr(0, colon);
  }
  const auto x = size.find('x');
  if (x == std::string::npos) return nullptr;
  char* end = nullptr;
  const double w = std::strtod(size.c_str(), &end);
  // The width must end exactly at the 'x' and the height must use up the rest, so "4 x6" and
  // "4x6in" give no product.
  if (end != size.c_str() + x) return nullptr;
  const double h = std::strtod(size.c_str() + x + 1, &end);
  // Each side must be above 0 and no more than 100 inches.
  if (*end != '\0' || w <= 0 || h <= 0 || w > 100 || h > 100) return nullptr;
  auto product = std::make_unique<CProduct>();
  product->Name = product->DisplayName = name;
  // Sizes are in thousandths of an inch, rounded, so 3.5 gives 3500. The name keeps any ":fit"
  // suffix.
  product->iMediaWidthInches1000 = static_cast<int>(w * 1000 + 0.5);
  product->iMediaHeightInches1000 = static_cast<int>(h * 1000 + 0.5);
  product->iDefSizing = fit ? 0 : 1;
  return product;
}

int RunPrepare(const std::vector<std::string>& args) {
  std::string folder, catalog, out;
  std::vector<std::pair<std::string, int>> wanted;
  // Options come in pairs. A lone final word is never read here, but it makes the count odd, which
  // the usage check below refuses.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--folder") {
      folder = value;
    } else if (key == "--catalog") {
      catalog = value;
    } else if (key == "--out") {
      out = value;
    } else if (key == "--product") {
      // Splits at the last '=', so a name may itself contain '='. A missing or non-numeric count
      // gives 0 and is refused.
      const auto eq = value.rfind('=');
      const int copies = eq == std::string::npos ? 0 : std::atoi(value.c_str() + eq + 1);
      if (eq == std::string::npos || copies <= 0) {
        std::fprintf(stderr, "--product wants NAME=COPIES with COPIES above 0: %s\n", value.c_str());
        return 2;
      }
      wanted.emplace_back(value.substr(0, eq), copies);
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (folder.empty() || wanted.empty() || args.size() % 2 != 0) {
    std::fprintf(
        stderr,
        "usage: lumora-cli prepare --folder DIR --product NAME=COPIES ... [--catalog SOURCE] [--out DIR]\n");
    return 2;
  }

  // Products: from a stand-alone server.xml, or print sizes named on the command line.
  std::vector<std::unique_ptr<CProduct>> products;
  if (!catalog.empty()) {
    const CCliCatalogReader read = CliCatalogReader();
    // The quick front tool has no catalog reader, so main then hands the whole command line to the
    // full tool.
    if (!read) return kCliRunInFullTool;
    std::string error;
    if (!read(catalog, products, error)) {
      std::fprintf(stderr, "%s: cannot read the catalog %s\n", catalog.c_str(), error.c_str());
      return 1;
    }
  }
  std::vector<std::pair<int, int>> slots;  // (slot, copies)
  for (const auto& [name, copies] : wanted) {
    int slot = -1;
    // The last product with that name wins. Print sizes are made only when no catalog is given, so
    // with a catalog an unknown name is an error.
    for (std::size_t i = 0; i < products.size(); ++i)
      if (products[i] && products[i]->Name == name) slot = static_cast<int>(i);
    if (slot < 0 && catalog.empty()) {
      if (auto product = ProductFromSize(name)) {
        products.push_back(std::move(product));
        slot = static_cast<int>(products.size()) - 1;
      }
    }
    // The slot is the product's index, and a photo holds only CPhoto::kSlots quantities, so a
    // product past that is reported as missing.
    if (slot < 0 || slot >= CPhoto::kSlots) {
      std::fprintf(stderr, "no product %s%s\n", name.c_str(),
                   catalog.empty() ? " (give a size such as 4x6 or 5x5:fit)" : "");
      return 2;
    }
    slots.emplace_back(slot, copies);
  }

  COrder order;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // Takes only regular files with a picture extension directly in the folder. A failure opening
  // the folder or testing an entry sets ec, and the command stops.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && IsPictureName(entry.path())) files.push_back(entry.path());
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  // Sorting by path keeps the order of the photos independent of the directory listing.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto photo = MakePhotoFromFile(std::filesystem::absolute(file).string());
    // Every photo gets every wanted product. Naming a product twice leaves the later count,
    // because its slot is written again.
    for (const auto& [slot, copies] : slots) photo->Quantity[slot] = copies;
    order.Photos.push_back(std::move(photo));
  }
  CUploadSettings settings;
  if (!out.empty())
    settings.FileFolder = std::filesystem::absolute(out).string();  // print files are made there
  settings.SamplePhotos = GetSamplePhotos() != 0;
  settings.Sepia = CSepiaTone{GetSepiaHue(), GetSepiaSaturation()};
  CConsoleUserInterface ui(false);
  CUploadPreparation prep(order, products, ui, settings);
  const int made = prep.CreateUploadList();
  // A negative count from the preparation ends the command with status 1 and prints no list.
  if (made < 0) return 1;
  const long long total = TotalUploadSize(order.Uploads);
  // Each print file gets one tab-separated line: the file, source name, product, copies, JPEG size
  // and size in bytes. A last line gives the count and the total size.
  for (const auto& item : order.Uploads) {
    int w = 0, h = 0;
    CRaster::PeekJpegSize(item->UploadFile, w, h);
    std::printf("%s\t%s\t%s\t%d\t%d x %d\t%d bytes\n", item->UploadFile.c_str(), item->FileName.c_str(),
                item->ProductName.c_str(), item->Quantity, w, h, item->FileSize);
  }
  std::printf("%d print files, %lld bytes\n", made, total);
  return 0;
}

}  // namespace

LUMORA_CLI_COMMAND("image", "image info FILE  -- format, size and bits of a picture file", &RunImage);
LUMORA_CLI_COMMAND("prepare",
                   "prepare --folder DIR --product NAME=COPIES ... [--catalog SOURCE] [--out DIR]  -- print "
                   "files of a folder",
                   &RunPrepare);
