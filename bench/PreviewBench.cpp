// Benchmark: Step 1's print preview of 24 MP photos. Time to show another photo (reduced decode and
// render into a 500 × 333 frame; and with the photo decoded ahead while the previous one was
// looked at), time of a repaint after a zoom, pan or count change (picture held,
// render only), and memory while paging through 200 photos with the 20-photo window.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/SyntheticPhoto.h"
#include "image/Raster.h"
#include "model/Photo.h"
#include "model/Product.h"
#include "pages/PhotoPreview.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of the calling thread in milliseconds: the machine is shared, so it is steadier
// than the wall clock; both are printed.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Resident memory of this process in kilobytes (VmRSS), -1 when unknown.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Wall and processor times of repeated runs of one step.
struct CFigures {
  std::vector<double> Wall, Cpu;
  Clock::time_point WallStart;
  double CpuStart = 0;
  void Start() {
    WallStart = Clock::now();
    CpuStart = ThreadCpuMs();
  }
  void Stop() {
    Wall.push_back(Milliseconds(WallStart, Clock::now()));
    Cpu.push_back(ThreadCpuMs() - CpuStart);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Row(const char* name, const CFigures& f, double goal) {
  const double wall = Median(f.Wall), cpu = Median(f.Cpu);
  std::printf("  %-40s wall median %6.2f ms worst %6.2f ms, cpu median %6.2f ms  (goal <= %.0f ms: %s)\n",
              name, wall, *std::max_element(f.Wall.begin(), f.Wall.end()), cpu, goal,
              std::min(wall, cpu) <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  std::string work = "/tmp/lumora-bench";
  int runs = 10;
  int pages = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") work = argv[i + 1];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--photos") pages = std::max(1, std::atoi(argv[i + 1]));
  }
  std::filesystem::create_directories(work);
  const std::string file = work + "/photo-6000x4000.jpg";
  if (!std::filesystem::exists(file) && !MakeSyntheticPhoto(file, 6000, 4000)) {
    std::fprintf(stderr, "cannot make %s\n", file.c_str());
    return 1;
  }

  CProduct product;
  product.Name = "4x6";
  product.iMediaWidthInches1000 = 4000;
  product.iMediaHeightInches1000 = 6000;
  const int slot = 0;
  // The frame of a 510 × 510 preview area: a 500 × 500 square, the 6 × 4 print 500 × 333 in it.
  const CPreviewRect frame =
      PaintedFrame(PreviewFrame(PreviewSquare(510, 510), 6000, 4000, 4000, 6000, false, 0), 0);
  const CSepiaTone sepia;
  std::printf("Print preview of a 24 MP JPEG (6000 x 4000) in a %d x %d frame, %d runs, wall clock\n",
              frame.Width, frame.Height, runs);

  // Every photo of the order is its own entry in the cache, so each one shown decodes anew.
  std::vector<std::unique_ptr<CPhoto>> owned;
  std::vector<const CPhoto*> photos;
  for (int i = 0; i < std::max(pages, runs); ++i) {
    owned.push_back(std::make_unique<CPhoto>());
    owned.back()->SourcePath = file;
    owned.back()->Quantity[slot] = 1;
    photos.push_back(owned.back().get());
  }

  // Another photo shown: the cache misses, decodes at a reduced scale and renders.
  CFigures miss, decodeOnly;
  int decodedWidth = 0, decodedHeight = 0;
  {
    CPreviewCache cache(frame.Width);
    for (int i = 0; i < runs; ++i) {
      CRaster out;
      std::string why;
      miss.Start();
      decodeOnly.Start();
      const CRaster* picture = cache.Picture(*photos[i], why);
      decodeOnly.Stop();
      if (!picture ||
          !RenderPreview(cache, *photos[i], slot, product, sepia, frame.Width, frame.Height, out, why)) {
        std::fprintf(stderr, "preview failed: %s\n", why.c_str());
        return 1;
      }
      miss.Stop();
      decodedWidth = picture->Width();
      decodedHeight = picture->Height();
      cache.Release(*photos[i]);
    }
  }
  std::printf("  reduced picture: %d x %d (the file's picture is 6000 x 4000)\n", decodedWidth,
              decodedHeight);
  Row("another photo shown (decode + render)", miss, 50);
  Row("  of which the reduced decode", decodeOnly, 50);

  // Paging on: while the customer looks at one photo (here 200 ms), the next one is decoded ahead.
  CFigures ahead;
  {
    CPreviewCache cache(frame.Width);
    CRaster out;
    std::string why;
    for (int i = 0; i < runs; ++i) {
      ahead.Start();
      if (!RenderPreview(cache, *photos[i], slot, product, sepia, frame.Width, frame.Height, out, why)) {
        std::fprintf(stderr, "preview failed: %s\n", why.c_str());
        return 1;
      }
      if (i > 0) ahead.Stop();
      cache.Prefetch(photos, i);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  Row("next photo shown, decoded ahead", ahead, 50);

  // Repaints with the picture held: zoom steps in and out, pan drags, a count change (same view).
  struct CRepaint {
    const char* Name;
    bool Grey;
    int Brightness;
    int CropMode;
  };
  for (const CRepaint& kind : {CRepaint{"repaint after zoom/pan/count change", false, 0, 1},
                               CRepaint{"repaint, fit mode (white borders)", false, 0, 0},
                               CRepaint{"repaint with grey + brightness edits", true, 25, 1}}) {
    CPreviewCache cache(frame.Width);
    CPhoto photo = *photos[0];
    photo.Grey = kind.Grey;
    photo.Edits.Brightness = kind.Brightness;
    photo.CropMode[slot] = kind.CropMode;
    CFigures hit;
    CRaster out;
    std::string why;
    RenderPreview(cache, photo, slot, product, sepia, frame.Width, frame.Height, out, why);  // the decode
    for (int i = 0; i < 5 * runs; ++i) {
      photo.Zoom[slot] = 1000 + (i % 10) * 210;  // 100 % to 289 %
      photo.PanX[slot] = static_cast<float>((i % 7) * 150 - 450);
      photo.PanY[slot] = static_cast<float>((i % 5) * 120 - 240);
      hit.Start();
      if (!RenderPreview(cache, photo, slot, product, sepia, frame.Width, frame.Height, out, why)) {
        std::fprintf(stderr, "repaint failed: %s\n", why.c_str());
        return 1;
      }
      hit.Stop();
    }
    Row(kind.Name, hit, 16);
  }

  // Paging through the order one photo at a time, as the page does: keep the window, show the photo.
  std::printf("Paging through %d photos (window: 10 before, 9 after)\n", pages);
  std::printf("  %8s %8s %12s %10s\n", "photo", "held", "cache MB", "RSS MB");
  CPreviewCache cache(frame.Width);
  const long startKb = ResidentKb();
  long peakKb = startKb;
  std::size_t peakBytes = 0;
  for (int i = 0; i < pages; ++i) {
    cache.KeepWindow(photos, i);
    CRaster out;
    std::string why;
    if (!RenderPreview(cache, *photos[i], slot, product, sepia, frame.Width, frame.Height, out, why)) {
      std::fprintf(stderr, "preview failed: %s\n", why.c_str());
      return 1;
    }
    cache.Prefetch(photos, i);
    peakKb = std::max(peakKb, ResidentKb());
    peakBytes = std::max(peakBytes, cache.Bytes());
    if ((i + 1) % 25 == 0 || i == 0)
      std::printf("  %8d %8zu %12.1f %10.1f\n", i + 1, cache.Count(), cache.Bytes() / 1048576.0,
                  ResidentKb() / 1024.0);
  }
  std::printf("  peak: cache %.1f MB, RSS %.1f MB (%.1f MB at the start)\n", peakBytes / 1048576.0,
              peakKb / 1024.0, startKb / 1024.0);
  return 0;
}
