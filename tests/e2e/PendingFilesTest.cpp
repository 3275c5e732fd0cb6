// Files of an order waiting to be sent: lost files remade at resubmission, a lost photo, originals
// turned exactly once whatever interrupts them, and nothing left behind once an order is done.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "image/Raster.h"
#include "model/LMSession.h"
#include "platform/TempFile.h"
#include "tests/e2e/OrderRoadTest.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// (product, copies) of every job, sorted.
std::multiset<std::pair<std::string, int>> JobKinds(const CStoredOrder& order) {
  std::multiset<std::pair<std::string, int>> kinds;
  for (const auto& job : order.Jobs) kinds.insert({job.Product, job.Copies});
  return kinds;
}

class PendingRoad : public OrderRoad {
 protected:
  // The next start: Yes to the resubmission question, then the order placed again.
  std::unique_ptr<COrderPlacement> Resubmit(COrder& order) {
    m_ui.Answers.push_back(IDYES);
    EXPECT_TRUE(OfferResubmission(order, m_ui, SessionPath()));
    auto placement = MakePlacement(order);
    EXPECT_EQ(placement->PlaceOrder(), 1);
    return placement;
  }

  std::unique_ptr<COrder> MakeCdOrder() const {
    auto order = MakeOrder();
    order->CDQuantity = 1;
    return order;
  }

  // Decodes bytes fetched from the server.
  bool Decode(const std::string& bytes, CRaster& raster) {
    const std::string path = (m_temp / "decoded.bin").string();
    WriteFileBytes(path, bytes);
    return raster.ReadFile(path);
  }
};

// What happens to the files of a paid order before it is sent again.
struct CLossCase {
  const char* Name;
  bool Prints;        // the print files are harmed
  bool Originals;     // the CD copies of the originals are harmed
  bool CutToNothing;  // emptied instead of deleted
};
void PrintTo(const CLossCase& row, std::ostream* os) { *os << row.Name; }

class LostFiles : public PendingRoad, public ::testing::WithParamInterface<CLossCase> {};

TEST_P(LostFiles, ResubmissionRemakesThemAndTheOrderArrivesComplete) {
  const CLossCase loss = GetParam();
  PlaceUntilKilled([this] { return MakeCdOrder(); }, EPlacementStep::kPaid, 0);
  ASSERT_FALSE(HasFatalFailure());

  // What the first run made, by photo name: the oracle for what must reach the server.
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath()));
  ASSERT_EQ(saved.Items.size(), 7u) << "three CD copies and four print files";
  std::map<std::string, std::string> made;
  for (const auto& item : saved.Items) {
    made[item->PhotoName] = ReadFileBytes(item->UploadFile);
    ASSERT_FALSE(made[item->PhotoName].empty()) << item->FileName;
    const bool original = item->ProductName == "!CD";
    if (original ? !loss.Originals : !loss.Prints) continue;
    if (loss.CutToNothing) {
      WriteFileBytes(item->UploadFile, "");
    } else {
      fs::remove(item->UploadFile);
    }
  }

  COrder order;
  auto placement = Resubmit(order);

  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  const CStoredAccount account = Account();
  ASSERT_EQ(account.Orders.size(), 1u);
  const std::multiset<std::pair<std::string, int>> expected = {{"4x6", 2}, {"4x6", 3}, {"5x7", 1}, {"5x7", 1},
                                                               {"!CD", 1}, {"!CD", 1}, {"!CD", 1}};
  EXPECT_EQ(JobKinds(account.Orders[0]), expected);
  for (const auto& job : account.Orders[0].Jobs) {
    EXPECT_EQ(ServerImage(saved.OrderId, job.Photo), made[job.Photo]) << job.Product << " " << job.Photo;
  }
  EXPECT_EQ(Events("GATEWAY").size(), 1u) << "the card is charged once";
  EXPECT_FALSE(fs::exists(SessionPath()));
  EXPECT_THAT(PendingFiles(), IsEmpty()) << "remade files and the ones they replaced are gone";
}

INSTANTIATE_TEST_SUITE_P(Files, LostFiles,
                         ::testing::Values(CLossCase{"PrintFilesDeleted", true, false, false},
                                           CLossCase{"OriginalCopiesDeleted", false, true, false},
                                           CLossCase{"FolderEmptiedAsAtBoot", true, true, false},
                                           CLossCase{"EveryFileCutToNothing", true, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PendingRoad, GonePhotoIsNamedAndTheOrderWaitsWithoutASecondCharge) {
  PlaceUntilKilled([this] { return MakeOrder(); }, EPlacementStep::kPaid, 0);
  ASSERT_FALSE(HasFatalFailure());
  for (const std::string& name : PendingFiles()) fs::remove(PendingFolder() + name);
  const std::string photo = m_photoPaths[1];
  const std::string kept = (m_temp / "kept.jpg").string();
  fs::rename(photo, kept);

  COrder order;
  auto placement = Resubmit(order);

  EXPECT_FALSE(placement->Succeeded());
  char text[1200];
  std::snprintf(text, sizeof text, kPhotoMissingFormat, photo.c_str());
  EXPECT_EQ(m_ui.Texts(), (std::vector<std::string>{kResubmitQuestion, text}));
  EXPECT_THAT(m_ui.Texts().back(), HasSubstr(photo));
  EXPECT_TRUE(fs::exists(SessionPath())) << "the order stays for a later try";
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "Error");
  EXPECT_TRUE(Events("UPLOAD").empty()) << "nothing is sent of an order that cannot be complete";
  EXPECT_TRUE(Account().Orders.empty());

  // With the photo back, the next start completes the order on the first charge.
  fs::rename(kept, photo);
  COrder later;
  auto again = Resubmit(later);
  ASSERT_TRUE(again->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  EXPECT_EQ(Account().Orders.size(), 1u);
  EXPECT_EQ(Events("GATEWAY").size(), 1u);
  EXPECT_THAT(PendingFiles(), IsEmpty());
}

// What interrupts the order of a photo turned a quarter clockwise whose original goes on a CD.
struct CTurnCase {
  const char* Name;
  bool WithPrint;     // a print of a second photo is sent first
  const char* Fault;  // request type failing until the customer cancels, or nullptr
  bool Kill;          // the process dies once the first file is sent
};
void PrintTo(const CTurnCase& row, std::ostream* os) { *os << row.Name; }

class TurnedOriginal : public PendingRoad, public ::testing::WithParamInterface<CTurnCase> {
 protected:
  // Left half red, right half blue, 60 x 40.
  std::unique_ptr<COrder> MakeSidewaysOrder() const {
    auto order = MakeOrder();
    if (!GetParam().WithPrint) order->Photos.resize(1);
    for (auto& photo : order->Photos) photo->Quantity.fill(0);
    if (GetParam().WithPrint) order->Photos[1]->Quantity[0] = 1;
    order->Photos[0]->SourcePath = SidewaysPath();
    order->Photos[0]->FileName = "side.jpg";
    order->Photos[0]->Rotation = 90;
    order->CDQuantity = 1;
    // Only the CD copy of the first photo: the others are not on the CD.
    for (std::size_t i = 1; i < order->Photos.size(); ++i) order->Photos[i]->Grey = 1;
    return order;
  }
  std::string SidewaysPath() const { return (m_temp / "photos" / "side.jpg").string(); }
};

TEST_P(TurnedOriginal, ReachesTheServerTurnedExactlyOnce) {
  const CTurnCase c = GetParam();
  CRaster side;
  ASSERT_NE(side.Create(60, 40, 24, RASTER_FORMAT_JPEG), nullptr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      side.SetPixel(x, y, x < 30 ? CRgbQuad{0, 0, 255, 0} : CRgbQuad{255, 0, 0, 0});
  ASSERT_TRUE(side.WriteFile(SidewaysPath(), RASTER_FORMAT_JPEG));

  std::string album;
  if (c.Kill) {
    PlaceUntilKilled([this] { return MakeSidewaysOrder(); }, EPlacementStep::kItemUploaded, 1);
    ASSERT_FALSE(HasFatalFailure());
  } else if (c.Fault != nullptr) {
    m_server->State().FailNext(c.Fault, 1000, 500);
    m_ui.Answers = {IDCANCEL};
    auto order = MakeSidewaysOrder();
    auto placement = MakePlacement(*order);
    ASSERT_EQ(placement->PlaceOrder(), 1);
    ASSERT_FALSE(placement->Succeeded());
    m_server->State().FailNext(c.Fault, 0, 0);
  }
  if (c.Kill || c.Fault != nullptr) {
    COrder order;
    auto placement = Resubmit(order);
    ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  } else {
    auto order = MakeSidewaysOrder();
    auto placement = MakePlacement(*order);
    ASSERT_EQ(placement->PlaceOrder(), 1);
    ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  }

  const CStoredAccount account = Account();
  ASSERT_EQ(account.Orders.size(), 1u);
  int cdJobs = 0;
  for (const auto& job : account.Orders[0].Jobs) {
    if (job.Product != "!CD") continue;
    ++cdJobs;
    CRaster stored;
    ASSERT_TRUE(Decode(ServerImage(job.Album, job.Photo), stored));
    // A quarter turn clockwise stands the picture up and brings its left (red) side to the top;
    // a second turn would lay it down again with the red side on the right.
    ASSERT_EQ(stored.Width(), 40);
    ASSERT_EQ(stored.Height(), 60);
    const CRgbQuad top = stored.PixelAt(20, 52),
                   bottom = stored.PixelAt(20, 7);  // rows count from the bottom
    EXPECT_GT(top.Red, 200);
    EXPECT_LT(top.Blue, 60);
    EXPECT_GT(bottom.Blue, 200);
    EXPECT_LT(bottom.Red, 60);
  }
  EXPECT_EQ(cdJobs, 1);
  EXPECT_EQ(Events("GATEWAY").size(), 1u);
  EXPECT_THAT(PendingFiles(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Interruptions, TurnedOriginal,
                         ::testing::Values(CTurnCase{"SentInOneGo", false, nullptr, false},
                                           CTurnCase{"KilledAfterTheFirstFileWasSent", true, nullptr, true},
                                           CTurnCase{"ImageUploadFailed", false, "ADDIMAGE", false},
                                           CTurnCase{"ImageCheckFailed", false, "CHECKIMAGE", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ways an order ends; none may leave a file of it in the pending folder.
class FinishedOrder;
struct CEndCase {
  const char* Name;
  void (FinishedOrder::*Place)();
};
void PrintTo(const CEndCase& row, std::ostream* os) { *os << row.Name; }

class FinishedOrder : public PendingRoad, public ::testing::WithParamInterface<CEndCase> {
 public:
  void Send() {
    auto order = MakeCdOrder();
    auto placement = MakePlacement(*order);
    ASSERT_EQ(placement->PlaceOrder(), 1);
    ASSERT_TRUE(placement->Succeeded());
  }
  void Export() {
    fs::create_directories(m_temp / "lab");
    EnableStandAlone((m_temp / "lab").string() + "/");
    Send();
    EXPECT_TRUE(fs::exists(m_temp / "lab" / "orders.xml"));
  }
  // An unpaid order whose sending was cancelled, placed anew in the same run: the new files
  // replace the old ones, which must not stay behind.
  void NewOrderAfterACancelledOne() {
    auto order = MakeCdOrder();
    auto placement = MakePlacement(*order, "");
    m_server->State().FailNext("CRALBUM", 1000, 500);
    m_ui.Answers = {IDCANCEL};
    ASSERT_EQ(placement->PlaceOrder(), 1);
    ASSERT_FALSE(placement->Succeeded());
    ASSERT_THAT(PendingFiles(), ::testing::SizeIs(7));
    m_server->State().FailNext("CRALBUM", 0, 0);
    ASSERT_EQ(placement->PlaceOrder(), 1);
    ASSERT_TRUE(placement->Succeeded());
    EXPECT_EQ(Account().Orders.size(), 1u);
  }
};

TEST_P(FinishedOrder, LeavesNoFileBehind) {
  (this->*GetParam().Place)();
  EXPECT_THAT(PendingFiles(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FinishedOrder,
    ::testing::Values(CEndCase{"Sent", &FinishedOrder::Send}, CEndCase{"Exported", &FinishedOrder::Export},
                      CEndCase{"NewOrderAfterACancelledOne", &FinishedOrder::NewOrderAfterACancelledOne}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
