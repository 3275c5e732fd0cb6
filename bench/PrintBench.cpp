// Benchmark: time to make one 6 × 4 inch print file from a 12 MP and a 24 MP photo, as a ratio to a
// plain full-size decode of the same photo (in this process, and as whole processes: lumora-cli
// prepare beside djpeg), beside the libjpeg-turbo floor (djpeg + cjpeg); then the upload preparation
// of an order of 12 MP photos on two products with one and with two workers.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/SyntheticPhoto.h"
#include "image/PrintFile.h"
#include "image/Raster.h"
#include "model/Order.h"
#include "platform/UserInterface.h"
#include "submit/UploadPreparation.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Processor time (user + system) of this process or of its waited-for children. The machine is
// shared, so processor time is steadier than wall clock; both are printed.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct CTime {
  double Wall = -1;
  double Cpu = -1;
};

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wall and processor time of a shell command; negative when it failed.
CTime TimeCommand(const std::string& command) {
  const double c0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto a = Clock::now();
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  const auto b = Clock::now();
  if (rc != 0) return {};
  return {Seconds(a, b), CpuSeconds(RUSAGE_CHILDREN) - c0};
}

struct CStages {
  double Decode = 0, Write = 0;  // processor time
  double Wall = 0;
  double Total() const { return Decode + Write; }
};

// The print-file path as upload preparation takes it: decode at the exact DCT scale no smaller
// than the 400 ppi size, area-averaged to that size while the rows arrive, then the print-file
// operation: cut the print's shape from the middle and write it as JPEG at 90.
bool MakePrint(const std::string& photo, int photoW, int photoH, const std::string& out, CStages& s) {
  const int printLong = 6000, printShort = 4000;  // thousandths of an inch
  // Fill framing: crop the photo to 3:2 around its middle.
  const double aspect = double(printShort) / printLong;
  double cropW = photoW, cropH = photoW * aspect;
  if (cropH > photoH) {
    cropH = photoH;
    cropW = photoH / aspect;
  }
  const double r = std::min(cropW, cropH) * 1000.0 / printShort;
  const double k = r > 400 ? 400.0 / r : 1.0;
  CPrintFile print;
  print.ReduceWidth = int(photoW * k + 0.5);
  print.ReduceHeight = int(photoH * k + 0.5);
  print.CutLeft = int(((photoW - cropW) / 2) * k + 0.5);
  print.CutTop = int(((photoH - cropH) / 2) * k + 0.5);
  print.CutRight = print.CutLeft + int(cropW * k + 0.5);
  print.CutBottom = print.CutTop + int(cropH * k + 0.5);
  print.Width = print.CutRight - print.CutLeft;
  print.Height = print.CutBottom - print.CutTop;
  print.Quality = 90;
  const auto w0 = Clock::now();
  const double t0 = CpuSeconds(RUSAGE_SELF);
  CRaster raster;
  raster.SetDecodeReduce(print.ReduceWidth, print.ReduceHeight);
  if (!raster.ReadFile(photo)) return false;
  const double t1 = CpuSeconds(RUSAGE_SELF);
  std::string error;
  if (!WritePrintFile(raster, print, out, error)) return false;
  const double t2 = CpuSeconds(RUSAGE_SELF);
  s = {t1 - t0, t2 - t1, Seconds(w0, Clock::now())};
  return true;
}

// Best processor time and best wall time over the runs.
// Keeps the lowest processor and wall times of a series in best; false (best unset) once a run failed.
bool Keep(CTime& best, const CTime& t) {
  if (t.Cpu < 0) {
    best = {};
    return false;
  }
  if (best.Cpu < 0 || t.Cpu < best.Cpu) best.Cpu = t.Cpu;
  if (best.Wall < 0 || t.Wall < best.Wall) best.Wall = t.Wall;
  return true;
}

CTime Best(int runs, const std::function<CTime()>& once) {
  CTime best;
  for (int i = 0; i < runs; ++i)
    if (!Keep(best, once())) return {};
  return best;
}

void Row(const char* name, CTime t, CTime floor) {
  if (t.Cpu < 0) {
    std::printf("  %-34s %s\n", name, "n/a (tool not installed)");
    return;
  }
  std::printf("  %-34s cpu %6.3f s %5.2fx   wall %6.3f s %5.2fx\n", name, t.Cpu,
              floor.Cpu > 0 ? t.Cpu / floor.Cpu : 0.0, t.Wall, floor.Wall > 0 ? t.Wall / floor.Wall : 0.0);
}

// One upload preparation of `count` copies of a photo on a 4 × 6 and a 5 × 7 product with the
// given number of workers, run in a child process so that each figure (wall time, processor time,
// peak resident memory) stands alone.
struct CPreparation {
  double Wall = -1;
  double Cpu = -1;
  long PeakKb = -1;
};

CPreparation Prepare(const std::string& photo, const std::string& work, int count, int workers) {
  const std::string folder = work + "/order" + std::to_string(count);
  std::filesystem::create_directories(folder + "/prints");
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::string p = folder + "/photo" + std::to_string(i) + ".jpg";
    std::error_code ec;
    if (!std::filesystem::exists(p)) std::filesystem::create_hard_link(photo, p, ec);
    if (!std::filesystem::exists(p)) std::filesystem::copy_file(photo, p, ec);
    paths.push_back(p);
  }
  const auto a = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<std::unique_ptr<CProduct>> products;
    for (const auto& [name, w, h] : {std::tuple{"4x6", 4000, 6000}, std::tuple{"5x7", 5000, 7000}}) {
      products.push_back(std::make_unique<CProduct>());
      products.back()->Name = name;
      products.back()->iMediaWidthInches1000 = w;
      products.back()->iMediaHeightInches1000 = h;
    }
    COrder order;
    for (const std::string& p : paths) {
      auto item = std::make_unique<CPhoto>();
      item->SourcePath = p;
      item->FileName = std::filesystem::path(p).filename().string();
      item->Quantity[0] = item->Quantity[1] = 1;
      order.Photos.push_back(std::move(item));
    }
    CSilentUserInterface ui;
    CUploadSettings settings;
    settings.FileFolder = folder + "/prints";
    settings.Workers = workers;
    CUploadPreparation prep(order, products, ui, settings);
    const int made = prep.CreateUploadList();
    for (const auto& item : order.Uploads) std::filesystem::remove(item->UploadFile);
    _exit(made == 2 * count ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return {Seconds(a, Clock::now()), cpu, usage.ru_maxrss};
}

// Best processor and wall time of decoding the photo's bytes with libjpeg at exactly n/8 of its
// size (8: whole), into BGR rows as the raster keeps them.
CTime DecodeAt(const std::string& photo, int n, int runs) {
  std::ifstream in(photo, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  return Best(runs, [&] {
    const auto a = Clock::now();
    const double c0 = CpuSeconds(RUSAGE_SELF);
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = static_cast<unsigned>(n);
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(info.output_width) * 3 * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return CTime{Seconds(a, Clock::now()), CpuSeconds(RUSAGE_SELF) - c0};
  });
}

void RatioRow(const char* name, CTime t, CTime base) {
  if (t.Cpu < 0 || base.Cpu <= 0) {
    std::printf("  %-34s %s\n", name, "n/a");
    return;
  }
  std::printf("  %-34s cpu %6.3f s %5.2fx   wall %6.3f s %5.2fx\n", name, t.Cpu, t.Cpu / base.Cpu, t.Wall,
              t.Wall / base.Wall);
}
}  // namespace

int main(int argc, char** argv) {
  std::string work = "/tmp/lumora-bench";
  int runs = 5;
  int photos = 100;
  bool onlyWorkers = false;           // skip the single print-file figures
  std::string cli = LUMORA_CLI_PATH;  // --cli: another build's lumora-cli, for figures side by side
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") work = argv[i + 1];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--photos") photos = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--only-workers") onlyWorkers = std::atoi(argv[i + 1]) != 0;
    if (a == "--cli") cli = argv[i + 1];
  }
  std::filesystem::create_directories(work);
  const bool floorTools = HasTool("djpeg") && HasTool("cjpeg");
  std::printf("Print file 6 x 4 in (2400 x 1600 at 400 ppi), best of %d runs, wall clock\n", runs);

  struct CPhotoSize {
    const char* Name;
    int W, H;
  };
  for (const CPhotoSize& size : {CPhotoSize{"12 MP", 4000, 3000}, CPhotoSize{"24 MP", 6000, 4000}}) {
    const std::string photo =
        work + "/photo-" + std::to_string(size.W) + "x" + std::to_string(size.H) + ".jpg";
    if (!std::filesystem::exists(photo) && !MakeSyntheticPhoto(photo, size.W, size.H)) {
      std::fprintf(stderr, "cannot make %s\n", photo.c_str());
      return 1;
    }
    if (onlyWorkers) continue;  // the photo is made for the preparation figures below
    const std::string out = work + "/print.jpg";
    CStages best;
    CTime ours;
    for (int i = 0; i < runs; ++i) {
      CStages s;
      if (!MakePrint(photo, size.W, size.H, out, s)) {
        std::fprintf(stderr, "print file failed for %s\n", photo.c_str());
        return 1;
      }
      if (ours.Cpu < 0 || s.Total() < ours.Cpu) {
        best = s;
        ours.Cpu = s.Total();
      }
      if (ours.Wall < 0 || s.Wall < ours.Wall) ours.Wall = s.Wall;
    }
    // The yardstick: a plain full-size decode of the same photo, here and as a whole process.
    const CTime plain = DecodeAt(photo, 8, runs);
    const std::string prepareOut = work + "/prepare";
    const std::string folder = work + "/one-" + std::to_string(size.W);
    std::filesystem::create_directories(folder);
    std::error_code ec;
    if (!std::filesystem::exists(folder + "/photo.jpg"))
      std::filesystem::create_hard_link(photo, folder + "/photo.jpg", ec);
    // Whole processes, taken in turns so that a busy moment of a shared machine does not fall on one
    // of them alone: djpeg, the quick lumora-cli and the full tool it hands other commands to.
    auto prepareWith = [&](const std::string& tool) {
      std::filesystem::remove_all(prepareOut);
      return TimeCommand(tool + " prepare --folder " + folder + " --product 6x4=1 --out " + prepareOut);
    };
    const std::string fullTool = (std::filesystem::path(cli).parent_path() / "lumora-cli-full").string();
    bool prepareOk = true, fullOk = std::filesystem::exists(fullTool), djpegOk = floorTools;
    CTime prepare, prepareFull, djpeg;
    for (int i = 0; i < 2 * runs; ++i) {
      if (djpegOk) djpegOk = Keep(djpeg, TimeCommand("djpeg -outfile /dev/null " + photo));
      if (prepareOk) prepareOk = Keep(prepare, prepareWith(cli));
      if (fullOk) fullOk = Keep(prepareFull, prepareWith(fullTool));
    }
    // The floor: libjpeg-turbo decoding the photo, plus encoding a picture of the print's size.
    CTime floor, floorDecode, floorEncode;
    if (floorTools) {
      const std::string ppm = work + "/print.ppm";
      if (std::system(("djpeg -outfile " + ppm + " " + out).c_str()) != 0) return 1;
      floorDecode = Best(runs, [&] { return TimeCommand("djpeg -outfile /dev/null " + photo); });
      floorEncode =
          Best(runs, [&] { return TimeCommand("cjpeg -quality 90 -outfile " + work + "/floor.jpg " + ppm); });
      if (floorDecode.Cpu >= 0 && floorEncode.Cpu >= 0)
        floor = {floorDecode.Wall + floorEncode.Wall, floorDecode.Cpu + floorEncode.Cpu};
    }
    std::printf("\n%s photo (%d x %d, %lld bytes)\n", size.Name, size.W, size.H,
                static_cast<long long>(std::filesystem::file_size(photo)));
    Row("Lumora print file", ours, floor);
    std::printf("    cpu: decode %.3f s (DCT-scaled, reduced while decoding), cut and encode %.3f s\n",
                best.Decode, best.Write);
    std::printf("  against a plain full-size decode of the photo:\n");
    RatioRow("plain libjpeg decode (in process)", plain, plain);
    RatioRow("Lumora print file (in process)", ours, plain);
    RatioRow("djpeg (whole process)", djpeg, djpeg);
    RatioRow("lumora-cli prepare (whole process)", prepare, djpeg);
    if (fullOk) RatioRow("  the same in lumora-cli-full", prepareFull, djpeg);
    std::printf("  libjpeg decode alone at n/8:\n");
    for (int n = 1; n <= 8; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "decode at %d/8 (%d x %d)", n, (size.W * n + 7) / 8,
                    (size.H * n + 7) / 8);
      RatioRow(name, DecodeAt(photo, n, runs), plain);
    }
    Row("floor (djpeg + cjpeg 2400x1600)", floor, floor);
    if (floor.Cpu > 0) std::printf("    cpu: djpeg %.3f s, cjpeg %.3f s\n", floorDecode.Cpu, floorEncode.Cpu);
  }

  std::printf("\nUpload preparation of %d 12 MP photos x 2 products (4 x 6, 5 x 7), %u cores\n", photos,
              std::thread::hardware_concurrency());
  const std::string photo12 = work + "/photo-4000x3000.jpg";
  CPreparation byWorkers[3];
  for (int workers : {1, 2}) {
    const CPreparation p = Prepare(photo12, work, photos, workers);
    byWorkers[workers] = p;
    if (p.Wall < 0) {
      std::printf("  %d worker(s): failed\n", workers);
      continue;
    }
    std::printf("  %d worker(s): wall %6.2f s   cpu %6.2f s   peak %ld MB\n", workers, p.Wall, p.Cpu,
                p.PeakKb / 1024);
  }
  if (byWorkers[1].Wall > 0 && byWorkers[2].Wall > 0)
    std::printf("  speed-up with 2 workers: %.2fx wall (processor time %.2fx of one worker's)\n",
                byWorkers[1].Wall / byWorkers[2].Wall, byWorkers[2].Cpu / byWorkers[1].Cpu);
  return 0;
}
