// Benchmark: from Next on Step 3 to the review page shown, for an order of 200 photos × 3 products:
// the review's activation (pricing, the session record and its file, the print-quality check of
// every print) and the Qt page filled and painted, offscreen. A second figure has ten photos too
// small for their prints, so the pre-flight list decodes and shows ten thumbnails.

#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/SheetFlow.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "wizard/TrayHelperPage4.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 200;
constexpr int kRuns = 25;

// A w × h JPEG of a soft gradient (its header is all the quality check reads).
bool WritePhoto(const fs::path& path, int w, int h) {
  CRaster r;
  if (!r.Create(w, h, 24, RASTER_FORMAT_JPEG)) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      r.SetPixel(
          x, y,
          CRgbQuad{static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 120, 0});
  return r.WriteFile(path.string());
}

std::unique_ptr<CProduct> Product(const char* name, int pennies, int w1000, int h1000) {
  auto p = std::make_unique<CProduct>();
  p->Name = p->DisplayName = name;
  p->iUnitPricePennies = pennies;
  p->iMediaWidthInches1000 = w1000;
  p->iMediaHeightInches1000 = h1000;
  return p;
}

// Times kRuns moves from Step 3 to the review (Back in between); prints the median and the worst.
void Measure(const char* what, const fs::path& folder, int smallPhotos) {
  CCatalog catalog;
  catalog.Products.push_back(Product("4x6", 29, 6000, 4000));
  catalog.Products.push_back(Product("5x7", 99, 7000, 5000));
  catalog.Products.push_back(Product("8x10", 399, 10000, 8000));
  COrder order;
  for (int i = 0; i < kPhotos; ++i) {
    const fs::path photo = folder / ("photo" + std::to_string(i) + ".jpg");
    fs::copy_file(folder / (i < smallPhotos ? "small.jpg" : "large.jpg"), photo,
                  fs::copy_options::overwrite_existing);
    order.Photos.push_back(MakePhotoFromFile(photo.string()));
    for (int slot = 0; slot < 3; ++slot) order.Photos.back()->Quantity[slot] = 1 + (i + slot) % 3;
  }
  CProfileStore store((folder / "store.ini").string());
  CSilentUserInterface ui;
  CWizardContext context{catalog, order, store, ui, folder.string() + "/", (folder / "profile.ini").string(),
                         "",      1,     {}};
  context.Placement.SessionPath = (folder / "qbw_session.sss").string();
  context.Form.namefirst = "Ann";
  context.Form.m_shipmethod_str = "Ground";

  CSheetFlow flow;
  std::array<CPageProtocol, 4> before;
  for (CPageProtocol& page : before) flow.AddPage(page);
  CTrayHelperPage4 review(context, flow);
  flow.AddPage(review.Protocol());
  CPageProtocol done;
  flow.AddPage(done);
  flow.SetActivePage(kStep3Page);
  flow.Open();
  flow.SetWizardButtons(kWizardBack | kWizardNext);  // as the form offers them
  review.resize(1024, 768);
  review.show();
  QApplication::processEvents();

  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    flow.Next();
    review.repaint();
    QApplication::processEvents();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (flow.CurrentPage() != kStep4Page) {
      std::fprintf(stderr, "the review did not open\n");
      std::exit(1);
    }
    flow.Back();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-48s median %7.1f ms   worst %7.1f ms   (%d runs, %zu prints to check listed)\n", what,
              ms[ms.size() / 2], ms.back(), kRuns, review.Presenter().Preflight().size());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const fs::path folder = fs::temp_directory_path() / ("lumora-review-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Camera-sized photos pass the quality rule on every product; the small ones fail it on all three.
  if (!WritePhoto(folder / "large.jpg", 4000, 3000) || !WritePhoto(folder / "small.jpg", 640, 480)) {
    std::fprintf(stderr, "cannot write the photos in %s\n", folder.c_str());
    return 1;
  }
  std::printf("Next on Step 3 to the review shown, %d photos x 3 products:\n", kPhotos);
  Measure("every print sharp enough", folder, 0);
  Measure("ten photos too small (30 thumbnails)", folder, 10);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
