// Benchmark: how long the window stands still while an order is placed. The placement runs on the
// window's thread and lets the window's events through at every step; the longest gap between two of
// those moments is the longest time a customer's clicks, repaints and the progress window wait. The
// order is placed against the reference server on loopback, charge included, exactly as the review
// page places it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticPhoto.h"
#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "model/Product.h"
#include "model/ShipMethod.h"
#include "platform/LogSink.h"
#include "platform/UserInterface.h"
#include "server/ReferenceServer.h"
#include "submit/OrderPlacement.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A duration as fractional milliseconds, so gaps under 1 ms are kept.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Records the moments the placement lets events through and moves its progress window, and answers
// every question Yes (there are none on a good order).
class CStallMeter : public CUserInterface {
 public:
  // A question box counts as a moment events get through, and it answers IDYES.
  int MessageBox(const std::string& text, const std::string&, EMsgButtons, EMsgIcon) override {
    std::fprintf(stderr, "placement asked: %s\n", text.c_str());
    Mark(m_pumps);
    return IDYES;
  }
  int TimedMessageBox(const std::string& text, const std::string&, EMsgButtons, EMsgIcon, int, int,
                      const std::string&, bool& answered) override {
    std::fprintf(stderr, "placement asked: %s\n", text.c_str());
    answered = true;
    Mark(m_pumps);
    return IDCANCEL;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowProgress(const std::string& text) override {
    m_text = text;
    Mark(m_progress);
  }
  void SetProgress(long long position, long long) override {
    m_position = position;
    Mark(m_progress);
  }
  void HideProgress() override {}
  void PumpEvents() override { Mark(m_pumps); }

  // Each list restarts with one moment, so the first gap is measured from the start of the
  // placement.
  void Start() {
    m_pumps = {Clock::now()};
    m_progress = {Clock::now()};
  }
  // A closing moment, so the time after the last event or progress move counts as a gap too.
  void Stop() {
    Mark(m_pumps);
    Mark(m_progress);
  }
  // The gaps between successive moments, in milliseconds, longest first.
  static std::vector<double> Gaps(const std::vector<Clock::time_point>& moments) {
    // n moments give n - 1 gaps. Sorting through reverse iterators puts the longest first.
    std::vector<double> gaps;
    for (std::size_t i = 1; i < moments.size(); ++i) gaps.push_back(Ms(moments[i] - moments[i - 1]));
    std::sort(gaps.rbegin(), gaps.rend());
    return gaps;
  }
  const std::vector<Clock::time_point>& Pumps() const { return m_pumps; }
  const std::vector<Clock::time_point>& Progress() const { return m_progress; }

 private:
  void Mark(std::vector<Clock::time_point>& moments) {
    const Clock::time_point now = Clock::now();
    // With LUMORA_BENCH_WHERE set, each gap over 100 ms is printed with the progress text and
    // position last set, which tells roughly which step was running.
    if (!moments.empty() && Ms(now - moments.back()) > 100 && std::getenv("LUMORA_BENCH_WHERE")) {
      std::fprintf(stderr, "%s gap of %.0f ms ending at \"%s\" %lld%%\n",
                   &moments == &m_pumps ? "event" : "progress", Ms(now - moments.back()), m_text.c_str(),
                   m_position);
    }
    moments.push_back(now);
  }
  std::vector<Clock::time_point> m_pumps, m_progress;
  std::string m_text;
  long long m_position = 0;
};

// Pricing with no coupon found and an empty tax rule set.
class CNoServices : public CPricingServices {
 public:
  bool GetCouponInfo(const std::string&, CCouponInfo&) override { return false; }
  CTaxRuleSet GetTaxRules() override { return {}; }
};

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void PrintGaps(const char* what, const std::vector<double>& gaps) {
  if (gaps.empty()) return;
  // Gaps are longest first, so index size / 100 is the 99th percentile. With 250 gaps it is index
  // 2, the third longest; with fewer than 100 it is index 0, the longest.
  const double p99 = gaps[std::min(gaps.size() - 1, gaps.size() / 100)];
  std::printf("%-44s %8.1f ms longest, %6.1f ms at the 99th percentile, %zu gaps\n", what, gaps.front(), p99,
              gaps.size());
}

}  // namespace

int main(int argc, char** argv) {
  int photos = 100, width = 4000, height = 3000;
  // Arguments come in pairs; a last argument without a value is ignored. An unknown flag or a size
  // not of the form WxH ends with status 2.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--photos")
      photos = std::atoi(argv[i + 1]);
    else if (arg == "--size" && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
    } else {
      std::fprintf(stderr, "usage: lumora-bench-placement [--photos N] [--size WxH]\n");
      return 2;
    }
  }
  // A fresh folder per process id, so copy_file below never meets an existing name.
  const fs::path work = fs::temp_directory_path() / ("lumora-bench-placement-" + std::to_string(::getpid()));
  fs::create_directories(work);
  // Set before anything runs that could read it, so state that follows the XDG convention lands in
  // the work folder and is removed with it.
  setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);

  // Photos: one synthetic camera picture copied under as many names as the order has photos; each
  // print file is still made from its own file.
  const fs::path first = work / "photos" / "photo000.jpg";
  fs::create_directories(first.parent_path());
  if (!MakeSyntheticPhoto(first.string(), width, height)) {
    std::fprintf(stderr, "cannot write %s\n", first.c_str());
    return 1;
  }
  std::vector<std::string> paths{first.string()};
  for (int i = 1; i < photos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%03d.jpg", i);
    fs::copy_file(first, first.parent_path() / name);
    paths.push_back((first.parent_path() / name).string());
  }

  // The reference server with one store account and a gateway merchant.
  WriteText(work / "store" / "logins.txt", "lumora:vkqxxjz:rvb275\n");
  fs::create_directories(work / "store" / "accounts" / "shop");
  CReferenceServer server(work / "data");
  if (!server.Seed(work / "store") ||
      !server.State().WriteFile("gateway/merchants.txt", "shoplogin|shopkey\n") || !server.Start()) {
    std::fprintf(stderr, "reference server: %s\n", server.LastError().c_str());
    return 1;
  }
  const std::string app = (work / "app").string() + "/";
  fs::create_directories(app);
  const std::string tls = std::to_string(server.TlsPort());
  // The profile points every service at the loopback server's ports and its CA file. It is written
  // before the app folder is set and before ReadPlacementSettings runs below.
  WriteText(app + "profile.ini",
            "[Profile]\nUser=shop\nServer=127.0.0.1\nStdPort=" + std::to_string(server.Port()) +
                "\nSSLPort=" + tls + "\nCaFile=" + server.CaFile() +
                "\nCheckForUpdates=0\n[Gateway]\nLiveUrl=https://127.0.0.1:" + tls +
                "/gateway/transact.dll\nCaFile=" + server.CaFile() +
                "\n[WebService]\nHost=127.0.0.1:" + std::to_string(server.Port()) + "\n");
  SetAppFolderForTests(app);

  CCatalog catalog;
  auto print = std::make_unique<CProduct>();
  print->Name = print->DisplayName = "4x6";
  print->iMediaWidthInches1000 = 4000;
  print->iMediaHeightInches1000 = 6000;
  print->iUnitPricePennies = 29;
  catalog.Products.push_back(std::move(print));
  auto ground = std::make_unique<CShipMethod>();
  ground->Name = "Ground";
  catalog.ShipMethods.push_back(std::move(ground));
  catalog.CardsAccepted = 1;
  // The login and key match the line written to gateway/merchants.txt, so the charge goes through.
  catalog.Merchant.Enabled = 1;
  catalog.Merchant.LoginID = "shoplogin";
  catalog.Merchant.TransactionKey = "shopkey";
  catalog.Merchant.CaptureMethod = 1;

  COrder order;
  for (const std::string& path : paths) {
    auto photo = std::make_unique<CPhoto>();
    photo->SourcePath = path;
    photo->FileName = fs::path(path).filename().string();
    // One print of the one product per photo, which is why the report prints the photo count as
    // the print count.
    photo->Quantity[0] = 1;
    order.Photos.push_back(std::move(photo));
  }
  COrderForm form;
  form.email = "ann@example.com";
  form.namefirst = "Ann";
  form.namelast = "Lee";
  form.address = form.address_s = "1 Elm St";
  form.city = form.city_s = "Salem";
  form.zip = form.zip_s = "97301";
  form.phone = form.phone_s = "555-0100";
  form.m_shipmethod_str = "Ground";
  form.Card = {0, "4111111111111111", 11, 25, "123"};
  CNoServices services;
  // The order is priced before placement, with the services above supplying no coupon and no tax.
  PriceOrder(catalog, order, form, services);

  CPlacementSettings settings = ReadPlacementSettings();
  CStallMeter meter;
  CNullLogSink log;
  COrderPlacement placement(catalog, order, form, settings, meter, log);
  // The meter starts just before the clock, so its first gaps and the total cover the same span.
  meter.Start();
  const Clock::time_point start = Clock::now();
  // Runs on this thread; every stall is measured through the meter's callbacks made during this
  // call.
  const int result = placement.PlaceOrder();
  meter.Stop();
  const double total = Ms(Clock::now() - start);

  std::printf("placement of %d photos of %dx%d (%d prints): %s, order %s, %.1f s\n", photos, width, height,
              photos, placement.Succeeded() ? "placed" : "NOT placed", placement.OrderNumber().c_str(),
              total / 1000.0);
  PrintGaps("window events let through (event-loop stall)", CStallMeter::Gaps(meter.Pumps()));
  PrintGaps("progress window moved", CStallMeter::Gaps(meter.Progress()));
  // The server is stopped before its data folder is removed.
  server.Stop();
  std::error_code ec;
  // The error_code overload makes a failed cleanup silent instead of throwing.
  fs::remove_all(work, ec);
  // Success only when PlaceOrder returned 1 and the placement reports success.
  return result == 1 && placement.Succeeded() ? 0 : 1;
}
