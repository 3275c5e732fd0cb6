// lumora-cli order: places a whole order headless through the same placement code as the wizard.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "submit/OrderPlacement.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliSecrets.h"
#include "tools/cli/OrderFile.h"

namespace fs = std::filesystem;

namespace {

// The usage text is printed for any malformed command line, unless a secret was given as an
// argument; that case prints its own message.
constexpr const char* kUsage =
    "usage: lumora-cli order ORDER.json --photos DIR [--secrets FILE|- [--card-type N]] [--form "
    "KEY=VALUE]...\n"
    "                        [--store FILE] [--folder DIR] [--pending DIR] [--retry N] [--yes]\n"
    "       lumora-cli order --resume [--secrets FILE|-] [--store FILE] [--folder DIR] [--pending DIR]\n"
    "                        [--retry N] [--yes]\n"
    "--secrets names a file only you can read (chmod 600), or - for standard input, holding lines\n"
    "card=NUMBER, expiry=MM/YYYY, cvv=CODE and merchant=LOGIN:KEY[:CAPTURE]; card data and keys are\n"
    "never taken as arguments. A resumed order needs only the merchant line.\n"
    "The store is read for the saved order form and never written; --form entries count for this order "
    "only.\n"
    "Print files wait in --pending DIR (default: the user's pending folder).\n";

// Answers the placement's questions from the command line and reports its progress on stderr.
class CCommandLineUserInterface : public CUserInterface {
 public:
  CCommandLineUserInterface(int retries, bool yes, const CSecretMask& mask)
      : m_retries(retries), m_yes(yes), m_mask(mask) {}

  // Yes/no questions are answered from --yes and a retry offer is always cancelled; every other
  // box gets OK. Each question and its answer go to stderr, with secrets masked.
  int MessageBox(const std::string& text, const std::string&, EMsgButtons buttons, EMsgIcon) override {
    int answer = IDOK;
    if (buttons == EMsgButtons::YesNo || buttons == EMsgButtons::YesNoCancel) answer = m_yes ? IDYES : IDNO;
    if (buttons == EMsgButtons::RetryCancel) answer = IDCANCEL;
    std::fprintf(stderr, "order: %s%s\n", m_mask.Apply(text).c_str(),
                 answer == IDYES  ? " -> yes"
                 : answer == IDNO ? " -> no"
                                  : "");
    return answer;
  }
  int TimedMessageBox(const std::string& text, const std::string&, EMsgButtons, EMsgIcon, int,
                      int defaultButton, const std::string&, bool& answered) override {
    // Each timed question uses up one retry: with --retry 2, the first two answer with the default
    // button and report no answer, and the third gives up with cancel.
    const bool retry = m_retries-- > 0;
    std::fprintf(stderr, "order: %s -> %s\n", m_mask.Apply(text).c_str(), retry ? "retrying" : "giving up");
    answered = !retry;
    return retry ? defaultButton : IDCANCEL;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowProgress(const std::string& text) override {
    // The text is printed only when it changes, and the percentage is reset so the next step
    // reports again.
    if (text != m_text) std::fprintf(stderr, "order: %s\n", m_mask.Apply(text).c_str());
    m_text = text;
    m_percent = -1;
  }
  void SetProgress(long long position, long long range) override {
    const long long percent = range > 0 ? position * 100 / range : 0;
    // Prints once per quarter and once at 100. The reset value -1 falls in the same quarter as 0
    // to 24, so for 50 of 200 the first line printed is "25%".
    if (percent / 25 != m_percent / 25 || (percent == 100 && m_percent != 100)) {
      std::fprintf(stderr, "order:   %lld%%\n", percent);
      m_percent = percent;
    }
  }
  // Clearing the text makes the same text print again the next time it is shown.
  void HideProgress() override { m_text.clear(); }
  void PumpEvents() override {}

 private:
  int m_retries;
  bool m_yes;
  const CSecretMask& m_mask;
  std::string m_text;
  long long m_percent = -1;
};

// The photos of a folder and its subfolders, in six passes by extension, names in byte order.
std::vector<std::string> PhotosOfFolder(const std::string& folder) {
  std::vector<std::string> all;
  std::error_code ec;
  // Walk errors end the walk silently, so an unreadable folder simply gives fewer photos.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) all.push_back(it->path().string());
  }
  // Sorting the full paths before the passes gives a fixed order: within each extension, files
  // come in byte order of their paths.
  std::sort(all.begin(), all.end());
  std::vector<std::string> photos;
  // One pass per extension, so every .jpg comes before any .png: with a.png and b.jpg, b.jpg is
  // first. Extensions match in any case, so X.JPG counts; files with other extensions are left
  // out.
  for (const char* ext : {".jpg", ".tif", ".tiff", ".bmp", ".png", ".gif"}) {
    for (const std::string& path : all) {
      std::string e = fs::path(path).extension().string();
      std::transform(e.begin(), e.end(), e.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (e == ext) photos.push_back(path);
    }
  }
  return photos;
}

// Holds the command line after ParseOptions. Empty strings stand for options that were not given.
struct COrderOptions {
  std::string OrderFile, Photos, Secrets, Store, Folder, Pending;
  std::vector<std::string> Form;  // KEY=VALUE entries of the customer form
  // Passed to the card as given; a value that is not a number reads as 0.
  int CardType = 0;
  int Retries = 0;
  bool AssumeYes = false;
  bool Resume = false;
};

// false on a malformed command line; refused names the message of a secret given as an argument.
bool ParseOptions(const std::vector<std::string>& args, COrderOptions& o, std::string& refused) {
  // Each option word is first checked for a secret passed as an argument, so card data or keys on
  // the command line stop the run with their own message.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    refused = RefusedSecretOption("order", a);
    if (!refused.empty()) return false;
    // Takes the next argument as the option's value and moves past it; the option fails when no
    // argument is left.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string number;
    if (a == "--resume")
      o.Resume = true;
    else if (a == "--yes")
      o.AssumeYes = true;
    else if (a == "--photos") {
      if (!value(o.Photos)) return false;
    } else if (a == "--secrets") {
      if (!value(o.Secrets)) return false;
    } else if (a == "--store") {
      if (!value(o.Store)) return false;
    } else if (a == "--folder") {
      if (!value(o.Folder)) return false;
    } else if (a == "--pending") {
      if (!value(o.Pending)) return false;
    } else if (a == "--form") {
      // A form entry needs an '=' that is not its first character, so "=x" and "name" are refused
      // while "name=" is accepted.
      if (!value(number) || number.find('=') == std::string::npos || number[0] == '=') return false;
      o.Form.push_back(number);
    } else if (a == "--card-type") {
      if (!value(number)) return false;
      o.CardType = std::atoi(number.c_str());
    } else if (a == "--retry") {
      if (!value(number)) return false;
      // Negative counts become 0, so no retry is made.
      o.Retries = std::max(0, std::atoi(number.c_str()));
    } else if (!a.empty() && a[0] != '-' && o.OrderFile.empty())
      o.OrderFile = a;
    else
      return false;
  }
  // A resume takes neither an order file nor photos; a new order needs both.
  if (o.Resume) return o.OrderFile.empty() && o.Photos.empty();
  return !o.OrderFile.empty() && !o.Photos.empty();
}

// Card number, expiry "MM/YYYY", security code and brand into the form; false when malformed.
bool SetCard(const CCliSecrets& secrets, int cardType, COrderForm& form) {
  // Without a card, an expiry or code alone makes the secrets malformed; having no card data at
  // all is valid.
  if (secrets.Card.empty()) return secrets.Expiry.empty() && secrets.Cvv.empty();
  int month = 0, year = 0;
  if (std::sscanf(secrets.Expiry.c_str(), "%d/%d", &month, &year) != 2 || month < 1 || month > 12 ||
      year < 2007)
    return false;
  // The month is stored from zero and the year counted from 2007: "03/2027" becomes month 2, year
  // 20.
  form.Card = {cardType, secrets.Card, month - 1, year - 2007, secrets.Cvv};
  return true;
}

bool SetMerchant(const std::string& text, CCatalog& catalog) {
  // With no merchant line the catalog's merchant is left unchanged.
  if (text.empty()) return true;
  const std::size_t a = text.find(':');
  // The login must not be empty. "L:K" gives capture 1; "L:K:2" gives key K and capture 2.
  if (a == std::string::npos || a == 0) return false;
  const std::size_t b = text.find(':', a + 1);
  catalog.Merchant.Enabled = 1;
  catalog.Merchant.LoginID = text.substr(0, a);
  catalog.Merchant.TransactionKey =
      text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  catalog.Merchant.CaptureMethod = b == std::string::npos ? 1 : std::atoi(text.c_str() + b + 1);
  return true;
}

int Finish(const COrderPlacement& placement, int started) {
  // A negative result from PlaceOrder means nothing was started; otherwise the placement's own
  // outcome decides.
  if (started < 0) {
    std::fprintf(stderr, "order: the order was not started\n");
    return 1;
  }
  if (!placement.Succeeded()) {
    std::fprintf(stderr,
                 "order: the order was not submitted; it is kept for \"lumora-cli order --resume\"\n");
    return 1;
  }
  // Only this confirmation goes to stdout; everything else goes to stderr, so scripts can read the
  // result alone.
  std::printf("Confirmation number: %s\nPlaced: %s\n", placement.OrderNumber().c_str(),
              placement.OrderTimeText().c_str());
  return 0;
}

int RunOrder(const std::vector<std::string>& args) {
  COrderOptions o;
  std::string refused;
  if (!ParseOptions(args, o, refused)) {
    std::fputs(refused.empty() ? kUsage : refused.c_str(), stderr);
    return 2;
  }
  CCliSecrets secrets;
  std::string secretsError;
  if (!o.Secrets.empty() && !ReadCliSecrets(o.Secrets, secrets, secretsError)) {
    std::fprintf(stderr, "order: %s\n", secretsError.c_str());
    return 2;
  }
  // The mask is built before the user interface and the log, so every message and log line they
  // write has the secrets hidden.
  const CSecretMask mask(secrets);
  // The folder override comes before logging is set up, so the log goes into that folder.
  if (!o.Folder.empty()) SetAppFolderForTests(o.Folder);
  SetLogging(GetDoLog() != 0, GetAppFolder());
  // The store is only read: the entries of this order travel in its form value, so orders placed
  // side by side never see each other's customer.
  COrderForm form = COrderForm::Read(CProfileStore(o.Store.empty() ? CProfileStore::DefaultPath() : o.Store));
  CCommandLineUserInterface ui(o.Retries, o.AssumeYes, mask);
  // Every line of the day log passes the mask: the card shows its last four digits, code and key nothing.
  CMaskingLogSink log(DayLogSink(), mask);
  CCatalog catalog;
  COrder order;
  CPlacementSettings settings = ReadPlacementSettings();
  // An empty value here leaves the placement to pick the user's pending folder.
  settings.PendingFolder = o.Pending;
  const std::string& sessionPath = settings.SessionPath;

  if (o.Resume) {
    // The merchant keys are needed only to repeat a charge that got no recorded answer.
    if (!SetMerchant(secrets.Merchant, catalog)) {
      std::fputs("order: the merchant line of the secrets is not LOGIN:KEY[:CAPTURE]\n", stderr);
      return 2;
    }
    // Resubmission is skipped when Xconnect is enabled; otherwise it loads the saved order into
    // order and reports whether there was one.
    if (settings.Xconnect.Enable || !OfferResubmission(order, ui, sessionPath)) {
      std::fprintf(stderr, "order: no saved order to resubmit\n");
      return 1;
    }
    COrderPlacement placement(catalog, order, form, settings, ui, log);
    return Finish(placement, placement.PlaceOrder());
  }

  std::unique_ptr<CPricingServices> pricing;
  std::string error;
  if (!ReadOrderFile(o.OrderFile, catalog, order, form, pricing, error)) {
    std::fprintf(stderr, "order: %s: %s\n", o.OrderFile.c_str(), error.c_str());
    return 1;
  }
  const std::vector<std::string> photos = PhotosOfFolder(o.Photos);
  // Extra photos are ignored, but too few stop the run before anything is priced.
  if (photos.size() < order.Photos.size()) {
    std::fprintf(stderr, "order: the order file has copies for %zu photos but %s holds %zu\n",
                 order.Photos.size(), o.Photos.c_str(), photos.size());
    return 1;
  }
  for (std::size_t i = 0; i < order.Photos.size(); ++i) {
    // Photos are matched by position: the i-th entry of the order file gets the i-th file in
    // PhotosOfFolder order.
    order.Photos[i]->SourcePath = photos[i];
    order.Photos[i]->FileName = fs::path(photos[i]).filename().string();
    std::error_code ec;
    order.Photos[i]->FileSize = static_cast<std::int32_t>(fs::file_size(photos[i], ec));
  }
  // Entries given here replace the saved ones for this order only; the others are as last saved.
  for (const std::string& entry : o.Form) {
    const std::size_t eq = entry.find('=');
    if (!form.Set(entry.substr(0, eq), entry.substr(eq + 1))) {
      std::fprintf(stderr, "order: the order form has no entry %s\n", entry.substr(0, eq).c_str());
      return 2;
    }
  }
  // The card is set after the form entries, so a form entry cannot replace it.
  if (!SetCard(secrets, o.CardType, form)) {
    std::fputs("order: the secrets need card and expiry (MM/YYYY) together, cvv only with a card\n", stderr);
    return 2;
  }
  if (!SetMerchant(secrets.Merchant, catalog)) {
    std::fputs("order: the merchant line of the secrets is not LOGIN:KEY[:CAPTURE]\n", stderr);
    return 2;
  }
  // A previous order still waiting is offered first, as at the program's start.
  if (!settings.Xconnect.Enable && CheckSavedSessionAtStart(sessionPath, order.Session)) {
    std::fprintf(
        stderr,
        "order: a previous order was not submitted; resubmit it with \"lumora-cli order --resume\"\n");
    return 1;
  }

  // Totals are in pennies and are printed to stderr before the order is placed.
  PriceOrder(catalog, order, form, *pricing);
  std::fprintf(stderr, "order: %zu photos, total %d pennies (tax %d, shipping %d, discount %d)\n",
               order.Photos.size(), order.Totals.Total, order.Totals.Tax, order.Totals.Shipping,
               order.Totals.Discount);
  COrderPlacement placement(catalog, order, form, settings, ui, log);
  return Finish(placement, placement.PlaceOrder());
}

// A smooth colour field with a diagonal band, different for every seed.
uint8_t Shade(int a, int b, int seed) { return static_cast<uint8_t>((a * 3 + b + seed * 50) & 255); }

// A small landscape that reads the right way up: sky fading to the horizon, a sun at the top right,
// two rows of hills; colours and hills differ by seed, and seed 4 is a night scene.
CRgbQuad ScenePixel(int x, int y, int width, int height, int seed) {
  // u and v run from 0 to 1, with v growing downward, so larger v is nearer the bottom of the
  // picture.
  const double u = double(x) / width, v = double(y) / height;
  const bool night = seed == 4;
  const double farHill = 0.62 + 0.06 * std::sin(u * 9.4 + seed);
  const double nearHill = 0.80 + 0.05 * std::sin(u * 5.1 + seed * 2.0);
  auto mix = [](int a, int b, double t) {
    return static_cast<uint8_t>(a + (b - a) * std::clamp(t, 0.0, 1.0));
  };
  // Layers are tested from the bottom up: near hills, then far hills, then the sun, then the sky.
  // The sun shows only where no hill covers it.
  if (v > nearHill) return CRgbQuad{mix(40, 20, v), mix(120, 80, v), mix(40, 30, v), 0};
  if (v > farHill) return CRgbQuad{mix(70, 50, v), mix(150, 110, v), mix(80, 60, v), 0};
  // For the 320x240 night scene the sun is centred at (240, 52.8) with a radius of 19.2.
  const double sunX = 0.75 * width, sunY = 0.22 * height, sunR = 0.08 * std::min(width, height);
  if (std::hypot(x - sunX, y - sunY) < sunR)
    return night ? CRgbQuad{215, 220, 225, 0} : CRgbQuad{60, 215, 250, 0};
  // t runs from 0 at the top of the picture to 1 at the far-hill line, fading the sky toward the
  // horizon.
  const double t = v / farHill;
  return night ? CRgbQuad{mix(60, 110, t), mix(20, 40, t), mix(10, 30, t), 0}
               : CRgbQuad{mix(205 - seed * 10, 240, t), mix(130, 205, t), mix(60 + seed * 15, 170, t), 0};
}

bool WriteSampleJpeg(const std::string& path, int width, int height, int seed) {
  CRaster raster;
  // This builds a 24-bit raster in memory, and the same format is used for writing.
  if (!raster.Create(width, height, 24, RASTER_FORMAT_JPEG)) return false;
  for (int y = 0; y < height; ++y) {
    // The raster counts its rows from the bottom.
    for (int x = 0; x < width; ++x) raster.SetPixel(x, height - 1 - y, ScenePixel(x, y, width, height, seed));
  }
  return raster.WriteFile(path, RASTER_FORMAT_JPEG);
}

// A 24-bit BMP written byte by byte (the raster class encodes only JPEG).
bool WriteSampleBmp(const std::string& path, int width, int height, int seed) {
  // Each row is padded to a multiple of four bytes: width 5 needs 15 bytes and is stored in 16.
  const int rowSize = (width * 3 + 3) / 4 * 4;
  std::string bytes = "BM";
  auto le = [&bytes](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // A 14-byte file header and a 40-byte info header, so the pixels start at offset 54. For 400x400
  // the file holds 54 + 1200 * 400 = 480054 bytes.
  for (auto [value, size] : {std::pair<std::uint32_t, int>{54u + rowSize * height, 4},
                             {0, 4},
                             {54, 4},
                             {40, 4},
                             {static_cast<std::uint32_t>(width), 4},
                             {static_cast<std::uint32_t>(height), 4},
                             {1, 2},
                             {24, 2},
                             {0, 4},
                             {static_cast<std::uint32_t>(rowSize * height), 4},
                             {2835, 4},
                             {2835, 4},
                             {0, 4},
                             {0, 4}}) {
    le(value, size);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Three bytes per pixel from Shade with the arguments in a different order, so each channel
      // forms a different pattern.
      bytes += static_cast<char>(Shade(x, y, seed));
      bytes += static_cast<char>(Shade(y, x, seed));
      bytes += static_cast<char>(Shade(seed, x, y));
    }
    // The padding bytes of the row, zero when the width is a multiple of four.
    bytes.append(rowSize - width * 3, '\0');
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed in every case, and a failed write or a failed close both report failure.
  return std::fclose(f) == 0 && ok;
}

// lumora-cli samples DIR: a few small photos of different sizes, orientations and formats.
int RunSamples(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: lumora-cli samples DIR\n", stderr);
    return 2;
  }
  std::error_code ec;
  // An error here is ignored; a folder that cannot be made shows up as a failed write below.
  fs::create_directories(args[0], ec);
  const std::string dir = args[0] + "/";
  // The && stops at the first file that fails, so later files are not written.
  const bool ok =
      WriteSampleJpeg(dir + "beach.jpg", 1200, 800, 1) && WriteSampleJpeg(dir + "tower.jpg", 600, 900, 2) &&
      WriteSampleBmp(dir + "garden.bmp", 400, 400, 3) && WriteSampleJpeg(dir + "night.jpg", 320, 240, 4);
  if (!ok) {
    std::fprintf(stderr, "samples: cannot write the photos into %s\n", args[0].c_str());
    return 1;
  }
  std::printf("%s: beach.jpg 1200x800, tower.jpg 600x900, garden.bmp 400x400, night.jpg 320x240\n",
              args[0].c_str());
  return 0;
}

}  // namespace

LUMORA_CLI_COMMAND("samples",
                   "samples DIR   write a few small sample photos (JPEG and BMP, landscape and portrait)",
                   &RunSamples);
LUMORA_CLI_COMMAND("order",
                   "order ORDER.json --photos DIR [--secrets FILE|-, --retry N, --yes] | order --resume  "
                   "place an order headless",
                   &RunOrder);
