// Benchmark: time to make one 6 × 4 inch print file from a 12 MP and a 24 MP photo, beside the
// libjpeg-turbo floor and libvips, ImageMagick and GraphicsMagick doing the same job.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/Raster.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wall time of a shell command; negative when it failed.
double TimeCommand(const std::string& command) {
  const auto a = Clock::now();
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  const auto b = Clock::now();
  return rc == 0 ? Seconds(a, b) : -1;
}

// A photo-like synthetic picture: sky gradient, rolling hills, a sun, fine texture and sensor noise,
// so that JPEG sizes and decode work resemble a camera's.
bool MakePhoto(const std::string& path, int w, int h) {
  CRaster r;
  if (!r.Create(w, h, 24, RASTER_FORMAT_JPEG)) return false;
  uint32_t seed = 2463534242u;
  auto noise = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<int>(seed & 15) - 8;
  };
  const double sunX = w * 0.7, sunY = h * 0.25, sunR = h * 0.08;
  for (int row = 0; row < h; ++row) {
    uint8_t* p = r.Row(h - 1 - row);
    for (int x = 0; x < w; ++x) {
      const double fx = double(x) / w, fy = double(row) / h;
      const double horizon = 0.55 + 0.08 * std::sin(fx * 9.0) + 0.03 * std::sin(fx * 37.0 + 1.3);
      double red, green, blue;
      if (fy < horizon) {
        red = 90 + 100 * fy;
        green = 140 + 80 * fy;
        blue = 230 - 40 * fy;
        const double d = std::hypot(x - sunX, row - sunY);
        if (d < sunR) red = green = blue = 250;
      } else {
        const double t = 0.5 + 0.5 * std::sin(x * 0.05 + row * 0.11) * std::cos(x * 0.013 - row * 0.07);
        red = 40 + 70 * t;
        green = 90 + 90 * t;
        blue = 30 + 40 * t;
      }
      p[3 * x] = uint8_t(std::clamp(blue + noise(), 0.0, 255.0));
      p[3 * x + 1] = uint8_t(std::clamp(green + noise(), 0.0, 255.0));
      p[3 * x + 2] = uint8_t(std::clamp(red + noise(), 0.0, 255.0));
    }
  }
  r.SetQuality(92);
  return r.WriteFile(path, RASTER_FORMAT_JPEG);
}

struct SStages {
  double decode = 0, reduce = 0, crop = 0, encode = 0;
  double Total() const { return decode + reduce + crop + encode; }
};

// The print-file path: decode with an exact DCT scale no smaller than the 400 ppi size, area-average
// to that size, crop the print's shape from the middle, write JPEG at 90.
bool MakePrint(const std::string& photo, int photoW, int photoH, const std::string& out, SStages& s) {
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
  const int targetW = int(photoW * k + 0.5), targetH = int(photoH * k + 0.5);
  auto t0 = Clock::now();
  CRaster raster;
  raster.SetDecodeSizeHint(targetW, targetH);
  if (!raster.ReadFile(photo)) return false;
  auto t1 = Clock::now();
  if (!raster.ScaleTo(targetW, targetH)) return false;
  auto t2 = Clock::now();
  const int left = int(((photoW - cropW) / 2) * k + 0.5), top = int(((photoH - cropH) / 2) * k + 0.5);
  if (!raster.CropTo(left, top, left + int(cropW * k + 0.5), top + int(cropH * k + 0.5))) return false;
  auto t3 = Clock::now();
  raster.SetQuality(90);
  if (!raster.WriteFile(out, RASTER_FORMAT_JPEG)) return false;
  auto t4 = Clock::now();
  s = {Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3), Seconds(t3, t4)};
  return true;
}

double Best(int runs, const std::function<double()>& once) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    const double t = once();
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

void Row(const char* name, double t, double floor) {
  if (t < 0)
    std::printf("  %-34s %8s\n", name, "n/a");
  else
    std::printf("  %-34s %8.3f s  %5.2f x floor\n", name, t, floor > 0 ? t / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string work = "/tmp/lumora-bench";
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") work = argv[i + 1];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::filesystem::create_directories(work);
  const bool floorTools = HasTool("djpeg") && HasTool("cjpeg");
  const std::string im = HasTool("convert-im6.q16") ? "convert-im6.q16" : HasTool("magick") ? "magick" : "";
  std::printf("Print file 6 x 4 in (2400 x 1600 at 400 ppi), best of %d runs, wall clock\n", runs);

  struct SPhotoSize {
    const char* name;
    int w, h;
  };
  for (const SPhotoSize& size : {SPhotoSize{"12 MP", 4000, 3000}, SPhotoSize{"24 MP", 6000, 4000}}) {
    const std::string photo = work + "/photo-" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".jpg";
    if (!std::filesystem::exists(photo) && !MakePhoto(photo, size.w, size.h)) {
      std::fprintf(stderr, "cannot make %s\n", photo.c_str());
      return 1;
    }
    const std::string out = work + "/print.jpg";
    SStages best;
    double bestTotal = -1;
    for (int i = 0; i < runs; ++i) {
      SStages s;
      if (!MakePrint(photo, size.w, size.h, out, s)) {
        std::fprintf(stderr, "print file failed for %s\n", photo.c_str());
        return 1;
      }
      if (bestTotal < 0 || s.Total() < bestTotal) {
        best = s;
        bestTotal = s.Total();
      }
    }
    // The floor: libjpeg-turbo decoding the photo, plus encoding a picture of the print's size.
    double floor = -1, floorDecode = -1, floorEncode = -1;
    if (floorTools) {
      const std::string ppm = work + "/print.ppm";
      std::system(("djpeg -outfile " + ppm + " " + out).c_str());
      floorDecode = Best(runs, [&] { return TimeCommand("djpeg -outfile /dev/null " + photo); });
      floorEncode = Best(runs, [&] { return TimeCommand("cjpeg -quality 90 -outfile " + work + "/floor.jpg " + ppm); });
      if (floorDecode >= 0 && floorEncode >= 0) floor = floorDecode + floorEncode;
    }
    const double vips = HasTool("vipsthumbnail")
                            ? Best(runs, [&] {
                                return TimeCommand("vipsthumbnail " + photo + " -s 2400x1600 -m centre -o '" + work +
                                                   "/vips.jpg[Q=90]'");
                              })
                            : -1;
    const double magick = im.empty() ? -1 : Best(runs, [&] {
      return TimeCommand(im + " " + photo + " -resize '2400x1600!' -quality 90 " + work + "/im.jpg");
    });
    const double gm = HasTool("gm") ? Best(runs, [&] {
      return TimeCommand("gm convert " + photo + " -resize '2400x1600!' -quality 90 " + work + "/gm.jpg");
    })
                                    : -1;
    std::printf("\n%s photo (%d x %d, %lld bytes)\n", size.name, size.w, size.h,
                static_cast<long long>(std::filesystem::file_size(photo)));
    Row("Lumora print file", bestTotal, floor);
    std::printf("    decode %.3f s (DCT-scaled), reduce %.3f s, crop %.3f s, encode %.3f s\n", best.decode, best.reduce,
                best.crop, best.encode);
    Row("floor (djpeg + cjpeg 2400x1600)", floor, floor);
    if (floor > 0) std::printf("    djpeg %.3f s, cjpeg %.3f s\n", floorDecode, floorEncode);
    Row("libvips (vipsthumbnail)", vips, floor);
    Row("ImageMagick (-resize)", magick, floor);
    Row("GraphicsMagick (-resize)", gm, floor);
  }
  return 0;
}
