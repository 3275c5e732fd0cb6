// The order road fixture: reference server with a store, program folder, customer, catalog and sample photos.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "appcore/DayLog.h"
#include "image/Raster.h"
#include "model/Pricing.h"
#include "net/ProxyClient.h"
#include "platform/IniFile.h"
#include "platform/TempFile.h"
#include "tests/e2e/OrderRoadTest.h"

namespace fs = std::filesystem;

namespace {

// A picture of width x height with a diagonal gradient, so every file has different bytes.
void WriteSamplePhoto(const std::string& path, int width, int height) {
  // Creates a 24-bit raster for JPEG output. A failed ASSERT here only returns from this helper,
  // so SetUp goes on with the test already marked as failed.
  CRaster raster;
  uint8_t* bits = raster.Create(width, height, 24, RASTER_FORMAT_JPEG);
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red rises with x and green with y, each from 0 to just under 255, since x * 255 / width
      // stays below 255 while x < width. Blue is x + y wrapped to a byte. The 120x80 and 60x90
      // photos therefore differ in size and in content.
      raster.SetPixel(x, y,
                      CRgbQuad{static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height),
                               static_cast<uint8_t>((x + y) & 255), 0});
    }
  }
  // The path is streamed into the failure message so a broken write names the file.
  ASSERT_TRUE(raster.WriteFile(path, RASTER_FORMAT_JPEG)) << path;
}

// A 24-bit bottom-up BMP assembled by hand (the raster class writes only JPEG).
void WriteSampleBmp(const std::string& path, int width, int height) {
  // Each BMP row is padded to a multiple of 4 bytes. For the 50-pixel-wide garden photo, 150 bytes
  // round up to 152, so imageSize is 152 * 50 = 7600.
  const int rowSize = (width * 3 + 3) / 4 * 4;
  const int imageSize = rowSize * height;
  std::string bytes = "BM";
  // Appends v as n little-endian bytes, the byte order of every BMP header field.
  auto le = [&bytes](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // File header: the total size (54 header bytes plus the pixels, 7654 for 50x50), four reserved
  // zero bytes, then the pixel offset 54, which is the 14-byte file header plus the 40-byte info
  // header.
  le(54 + imageSize, 4);
  le(0, 4);
  le(54, 4);
  // Info header: its own size 40, the width, and a positive height so rows are stored bottom-up.
  // Then one plane, 24 bits per pixel, no compression, the pixel byte count, two resolution fields
  // and two zero palette counts.
  le(40, 4);
  le(width, 4);
  le(height, 4);
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(imageSize, 4);
  le(2835, 4);
  le(2835, 4);
  le(0, 4);
  le(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each pixel is written blue, green, red. x * 5 and y * 5 stay within a byte for the 50x50
      // image.
      bytes += static_cast<char>(x * 5);
      bytes += static_cast<char>(y * 5);
      bytes += static_cast<char>(200);
    }
    // Pad bytes: rowSize - 150 gives 2 zeros per row here.
    bytes.append(rowSize - width * 3, '\0');
  }
  WriteFileBytes(path, bytes);
}

// Builds a print product. Its media size is in thousandths of an inch (4000 x 6000 for the 4x6),
// and its price in pennies fills both the unit price and the applied price.
std::unique_ptr<CProduct> Product(const char* name, int width1000, int height1000, int price) {
  auto p = std::make_unique<CProduct>();
  p->Name = name;
  p->DisplayName = name;
  p->Description = std::string("Print ") + name;
  p->iMediaWidthInches1000 = width1000;
  p->iMediaHeightInches1000 = height1000;
  p->iUnitPricePennies = price;
  p->AppliedUnitPrice = price;
  return p;
}

}  // namespace

void OrderRoad::SetUp() {
  // The files of orders waiting to be sent, here and in the command-line processes started.
  const char* state = std::getenv("XDG_STATE_HOME");
  // An empty saved value stands for an unset variable, so TearDown unsets it rather than restoring
  // an empty string.
  m_oldStateHome = state ? state : "";
  // Overwrite flag 1 replaces any existing value. Forked children and command-line runs inherit
  // the variable, so their pending files land in the temporary folder too.
  setenv("XDG_STATE_HOME", (m_temp / "state").c_str(), 1);

  // The store: one login (the program's built-in account) and the shop account.
  fs::create_directories(m_temp / "store" / "accounts" / kShopUser);
  WriteFileBytes(m_temp / "store" / "logins.txt", "lumora:vkqxxjz:rvb275\n");
  m_server = std::make_unique<CReferenceServer>(m_temp / "data");
  ASSERT_TRUE(m_server->Seed(m_temp / "store")) << m_server->LastError();
  // The merchant line matches the LoginID and TransactionKey set on the catalog's Merchant further
  // down.
  ASSERT_TRUE(m_server->State().WriteFile("gateway/merchants.txt", "shoplogin|shopkey\n"));
  ASSERT_TRUE(m_server->State().WriteFile("webservice/coupons.txt", "FREE1|1|0|4x6\n"));
  // Seeding and the extra state files come before Start, so the server begins with them in place.
  ASSERT_TRUE(m_server->Start()) << m_server->LastError();

  SetAppFolderForTests(m_app.Folder());
  const std::string ca = m_server->CaFile();
  // The profile names the server's plain and TLS ports and its CA file. IniValue, EnableStandAlone
  // and several tests read or edit this same file.
  WriteFileBytes(ProfileIni(), ReferenceServerProfileIni("shop", m_server->Port(), m_server->TlsPort(), ca));
  SetLogging(true, m_app.Folder());

  m_store = std::make_unique<CProfileStore>((m_temp / "store.ini").string());
  WriteTestCustomer(*m_store, "FREE1");

  // The prices 29 and 99 pennies are the ones MakeOrder's hand-set subtotal uses.
  m_catalog.Products.push_back(Product("4x6", 4000, 6000, 29));
  m_catalog.Products.push_back(Product("5x7", 5000, 7000, 99));
  auto ground = std::make_unique<CShipMethod>();
  ground->Name = "Ground";
  m_catalog.ShipMethods.push_back(std::move(ground));
  m_catalog.CardsAccepted = 1 | 2;
  m_catalog.Tax.Percent = 6250;
  m_catalog.Merchant.Enabled = 1;
  m_catalog.Merchant.LoginID = "shoplogin";
  m_catalog.Merchant.TransactionKey = "shopkey";
  m_catalog.Merchant.CaptureMethod = 1;

  fs::create_directories(m_temp / "photos");
  // The order of these paths matters: MakeOrder pairs index i with quantity row i.
  m_photoPaths = {(m_temp / "photos" / "beach.jpg").string(), (m_temp / "photos" / "tower.jpg").string(),
                  (m_temp / "photos" / "garden.bmp").string()};
  WriteSamplePhoto(m_photoPaths[0], 120, 80);
  WriteSamplePhoto(m_photoPaths[1], 60, 90);
  WriteSampleBmp(m_photoPaths[2], 50, 50);
}

void OrderRoad::TearDown() {
  // m_server is null when SetUp stopped before creating it.
  if (m_server) m_server->Stop();
  SetLogging(false, "");
  SetAppFolderForTests("");
  if (m_oldStateHome.empty())
    unsetenv("XDG_STATE_HOME");
  else
    setenv("XDG_STATE_HOME", m_oldStateHome.c_str(), 1);
}

std::unique_ptr<COrder> OrderRoad::MakeOrder() const {
  auto order = std::make_unique<COrder>();
  // Each row is {4x6 copies, 5x7 copies} for one photo. The 4x6 total is 2 + 3 = 5 and the 5x7
  // total is 1 + 1 = 2, which gives four nonzero jobs: the kExpectedJobs of the tests.
  const int quantities[3][2] = {{2, 1}, {3, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    auto photo = std::make_unique<CPhoto>();
    photo->SourcePath = m_photoPaths[i];
    photo->FileName = fs::path(m_photoPaths[i]).filename().string();
    photo->Quantity[0] = quantities[i][0];
    photo->Quantity[1] = quantities[i][1];
    order->Photos.push_back(std::move(photo));
  }
  // Hand-set totals in pennies: 5 * 29 + 2 * 99 = 343, less the coupon's one free 4x6 (29), plus
  // 500 shipping and 19 tax, so Total comes to 833.
  order->Totals.Subtotal = 5 * 29 + 2 * 99;
  order->Totals.Discount = 29;
  order->Totals.Shipping = 500;
  order->Totals.Tax = 19;
  order->Totals.Total = order->Totals.Subtotal - 29 + 500 + 19;
  // Priced is computed from the catalog, while the Totals above are fixed, so the placement finds
  // both on the order.
  order->Priced = PricedOrderOf(m_catalog, *order);
  order->CouponCodeUsed = "FREE1";
  order->CouponItemsUsed = 1;
  return order;
}

CPlacementSettings OrderRoad::Settings() const {
  // Reads the placement settings from the profile written in SetUp, then pins the session file to
  // the fixture's SessionPath.
  CPlacementSettings settings = ReadPlacementSettings();
  settings.SessionPath = SessionPath();
  return settings;
}

COrderForm OrderRoad::Form(const std::string& card) const {
  COrderForm form = COrderForm::Read(*m_store);
  // "123" is the security code the tests later search for in documents and session files.
  form.Card = {0, card, 11, 25, "123"};
  return form;
}

std::unique_ptr<COrderPlacement> OrderRoad::MakePlacement(COrder& order, const std::string& card) {
  return std::make_unique<COrderPlacement>(m_catalog, order, Form(card), Settings(), m_ui, DayLogSink());
}

void OrderRoad::PlaceUntilKilled(const std::function<std::unique_ptr<COrder>()>& makeOrder,
                                 EPlacementStep step, int count) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto order = makeOrder();
    auto placement = MakePlacement(*order);
    placement->SetStepObserver([step, count](EPlacementStep s, int n) {
      // SIGKILL cannot be caught, so the child dies at once with no cleanup and leaves its session
      // file as a crash would. count picks the n-th report of steps that repeat per item.
      if (s == step && n == count) raise(SIGKILL);
    });
    placement->PlaceOrder();
    // _exit skips the test framework's and the atexit handlers in the child. Status 3 makes the
    // parent's WIFSIGNALED check fail with the status printed.
    _exit(3);  // the step was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  // A killed placement must have left a session file for the resubmission tests to load.
  ASSERT_TRUE(fs::exists(SessionPath()));
}

std::vector<std::string> OrderRoad::PendingFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload yields an empty list, not an exception, when the pending folder does
  // not exist.
  for (const auto& entry : fs::directory_iterator(PendingFolder(), ec))
    names.push_back(entry.path().filename().string());
  return names;
}

std::string OrderRoad::IniValue(const char* section, const char* key) const {
  // The default "<missing>" tells an absent key apart from an empty value.
  return CIniFile(ProfileIni()).GetString(section, key, "<missing>");
}

// Turns on the stand-alone export into folder. Callers pass the folder with a trailing slash.
void OrderRoad::EnableStandAlone(const std::string& folder) const {
  const CIniFile profileIni(ProfileIni());
  ASSERT_TRUE(profileIni.WriteInt("XConnect", "Enable", 1));
  ASSERT_TRUE(profileIni.WriteString("XConnect", "Folder", folder));
}

std::string OrderRoad::ServerImage(const std::string& album, const std::string& photo) {
  CProxyClient client;
  std::string user;
  // A nonzero return means no session. A marker string is returned instead of bytes, so a
  // comparison fails with a readable value.
  if (OpenProxySession(client, user, false) != 0) return "<no session>";
  const std::string target = (m_temp / "fetched.bin").string();
  const int got = client.GetImage(user, album, photo, 0, target);
  client.CloseSession();
  // The image is read back from a scratch file that every call reuses.
  return got == 0 ? ReadFileBytes(target) : "<GetImage " + std::to_string(got) + ">";
}
