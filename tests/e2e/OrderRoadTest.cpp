// Whole orders against the reference server: a full order, a process killed at each step then
// resubmitted, server faults with the retry box, and the stand-alone export.
#include "tests/e2e/OrderRoadTest.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "appcore/DayLog.h"
#include "model/LMSession.h"
#include "platform/IniFile.h"
#include "server/Routes.h"
#include "submit/ExportOrder.h"
#include "submit/OrderDocument.h"
#include "tests/net/WebTestServer.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What the placement had made when it was about to create the order: photo name -> file bytes.
std::map<std::string, std::string> CaptureUploads(const COrder& order) {
  // Maps each session item's photo name to the bytes of its upload file. A later item with the
  // same name would replace an earlier one.
  std::map<std::string, std::string> files;
  for (const auto& item : order.Session.Items) files[item->PhotoName] = ReadFileBytes(item->UploadFile);
  return files;
}

// (product, copies) of every job, sorted.
std::multiset<std::pair<std::string, int>> JobKinds(const CStoredOrder& order) {
  // A multiset keeps repeated pairs, such as the two {5x7, 1} jobs. Its ordering makes the
  // comparison independent of the order in which the server lists the jobs.
  std::multiset<std::pair<std::string, int>> kinds;
  for (const auto& job : order.Jobs) kinds.insert({job.Product, job.Copies});
  return kinds;
}

// These are the four jobs MakeOrder's quantities produce: 4x6 at 2 and at 3 copies, and 5x7 at 1
// copy for each of two photos.
const std::multiset<std::pair<std::string, int>> kExpectedJobs = {
    {"4x6", 2}, {"4x6", 3}, {"5x7", 1}, {"5x7", 1}};

TEST_F(OrderRoad, FullOrderArrivesWithJobsDocumentAndImages) {
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);
  std::map<std::string, std::string> sent;
  std::string document;
  std::string album;
  // At kOrderCreated the session holds the upload files, the full order document and the order id,
  // which becomes the album name. They are captured at that step for the checks after the
  // placement ends.
  placement->SetStepObserver([&](EPlacementStep step, int) {
    if (step != EPlacementStep::kOrderCreated) return;
    sent = CaptureUploads(*order);
    document = order->Session.OrderDocument;
    album = order->Session.OrderId;
  });

  // PlaceOrder returns 1 both here and after a cancelled retry box; Succeeded tells a completed
  // order apart from one that stopped. The refused cases further down return -1.
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());

  const CStoredAccount account = Account();
  ASSERT_EQ(account.Orders.size(), 1u);
  const CStoredOrder& stored = account.Orders[0];
  EXPECT_EQ(stored.Id, placement->OrderNumber());
  EXPECT_EQ(JobKinds(stored), kExpectedJobs);
  // The document the placement built holds the full card number, while the order server's stored
  // copy must equal that same document with the card masked.
  EXPECT_THAT(document, HasSubstr(std::string("<CreditCardNumber>") + kGoodCard + "</CreditCardNumber>"));
  EXPECT_EQ(stored.Details, MaskCardDetails(document)) << "the order server keeps the card masked";
  EXPECT_THAT(document, HasSubstr("<BillToName>Ann Lee</BillToName>"));
  EXPECT_THAT(document, HasSubstr("<PaymentOption>Visa</PaymentOption>"));
  EXPECT_THAT(document, HasSubstr("<BillingStatus>Paid</BillingStatus>"));
  // The promo discount 29 is the one free 4x6 from MakeOrder, and the tax lines carry the 19
  // pennies and the catalog's percent.
  EXPECT_THAT(document, HasSubstr("<PromoDiscount>29</PromoDiscount>\r\n<PromoCode>FREE1</PromoCode>"));
  EXPECT_THAT(document, HasSubstr("<Qty>5</Qty>"));
  EXPECT_THAT(document, HasSubstr("<TaxPennies>19</TaxPennies>\r\n<TaxPercent>6250</TaxPercent>"));
  // One upload per job, keyed by photo name. Each stored job must point at an upload made under
  // the order's album, and the server must hand back exactly the bytes that were sent.
  ASSERT_EQ(sent.size(), 4u);
  for (const auto& job : stored.Jobs) {
    EXPECT_EQ(job.Album, album);
    ASSERT_TRUE(sent.count(job.Photo)) << job.Photo;
    EXPECT_FALSE(sent[job.Photo].empty());
    EXPECT_EQ(ServerImage(album, job.Photo), sent[job.Photo]) << job.Photo;
  }

  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "OK");
  EXPECT_EQ(IniValue("Order", "LastOrderConfirmation"), placement->OrderNumber());
  EXPECT_FALSE(fs::exists(SessionPath()));
  // One gateway request, one coupon use of one item and one order-log entry. No CopyToAB event,
  // since the order's share choice is 0.
  EXPECT_EQ(Events("GATEWAY").size(), 1u);
  EXPECT_EQ(Events("UpdateCoupon"), std::vector<std::string>{"FREE1 shop 1"});
  EXPECT_EQ(Events("LogLumoraOrder"), std::vector<std::string>{placement->OrderNumber() + " shop"});
  EXPECT_TRUE(Events("CopyToAB").empty()) << "nothing is shared with the share choice 0";

  // After the charge, the order and its log, no file of the server holds the card or its code.
  for (const auto& entry : fs::recursive_directory_iterator(m_temp / "data")) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadFileBytes(entry.path());
    EXPECT_EQ(bytes.find(kGoodCard), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find("<CCSecurityCode>123"), std::string::npos) << entry.path();
  }
  std::string logged;
  // The order log the server keeps shows only the last four digits of the card.
  ASSERT_TRUE(
      m_server->State().ReadFile("webservice/order-logs/" + placement->OrderNumber() + ".xml", logged));
  EXPECT_THAT(logged, HasSubstr("<CreditCardNumber>************1111</CreditCardNumber>"));

  const std::string log = ReadFileBytes(m_app.Folder() + DayLogName(std::time(nullptr)));
  // Each phase of the placement, from opening the session through uploading, adding jobs and
  // submitting, must have left its line in today's day log.
  for (const char* line :
       {"Placing New Order\r\n", "Opening Session\r\n", "Total Upload File Size = ", "Attach Image OK\r\n",
        "Session Closed\r\n", "Opening Secure Session\r\n", "Job Added OK\r\n", "Order Submitted OK\r\n",
        "Closing Secure Session\r\n", "Order Complete\r\n"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
}

// Approved charges in the gateway's records ("<id> <type> <amount> <code> ..."): refusals,
// duplicates among them, charge nothing.
std::size_t ApprovedCharges(const std::vector<std::string>& records) {
  // Reads the first four whitespace-separated fields. Only code "1" counts, so refused or
  // duplicate answers add nothing, and so do short records whose code stays empty.
  return std::count_if(records.begin(), records.end(), [](const std::string& record) {
    std::istringstream in(record);
    std::string id, type, amount, code;
    in >> id >> type >> amount >> code;
    return code == "1";
  });
}

// format with its one "%s" replaced by value.
std::string WithText(const char* format, const std::string& value) {
  std::string text = format;
  // format must contain "%s"; only its first occurrence is replaced.
  return text.replace(text.find("%s"), 2, value);
}

// Accepted image bodies per photo at the server ("<user>/<album>/<photo> <bytes>" events).
std::map<std::string, int> ImagesPerPhoto(const std::vector<std::string>& uploads) {
  std::map<std::string, int> counts;
  // The key is the text before the first space, "<user>/<album>/<photo>", so repeated uploads of
  // one photo add to the same count.
  for (const std::string& upload : uploads) ++counts[upload.substr(0, upload.find(' '))];
  return counts;
}

// Makes webService answer every call and the web-service host of profileIni.
void ServeWebService(CWebTestServer& webService, const std::string& profileIni) {
  // Every request gets status 200 with the same body. The profile's web-service host is pointed at
  // this server so the order log lands here.
  webService.Reply({200, "<string>ok</string>"});
  CIniFile(profileIni).WriteString("WebService", "Host", webService.HostAndPort());
}

// The order document that reached webService's order log; empty when none did.
std::string LoggedOrderXml(CWebTestServer& webService) {
  std::string xml;
  for (const CSeenRequest& request : webService.Requests()) {
    // The last order-log request wins, and its strXML form field carries the document.
    if (request.Path.find("LogLumoraOrder") != std::string::npos) xml = ParseFormBody(request.Body)["strXML"];
  }
  return xml;
}

// The order log goes to the web-service host over plain HTTP by default: the copy that leaves
// carries the card's last four digits only and no security code, while the order server got the
// whole document over the verified secure session.
TEST_F(OrderRoad, OrderLogLeavesWithoutCardNumberOrSecurityCode) {
  CWebTestServer webService;
  ServeWebService(webService, ProfileIni());
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);
  std::string document;
  placement->SetStepObserver([&](EPlacementStep step, int) {
    // Captures the document as built, before any copy leaves, for comparison with the copy the web
    // service received.
    if (step == EPlacementStep::kOrderCreated) document = order->Session.OrderDocument;
  });
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());

  const std::string sentXml = LoggedOrderXml(webService);
  ASSERT_FALSE(sentXml.empty());
  EXPECT_THAT(document, HasSubstr(std::string("<CreditCardNumber>") + kGoodCard + "</CreditCardNumber>"));
  EXPECT_THAT(document, HasSubstr("<CCSecurityCode>123</CCSecurityCode>"));
  // The copy sent to the web service keeps only the last four digits and an empty security code,
  // while other fields such as the bill-to name are intact.
  EXPECT_EQ(sentXml.find(kGoodCard), std::string::npos);
  EXPECT_THAT(sentXml, HasSubstr("<CreditCardNumber>************1111</CreditCardNumber>"));
  EXPECT_THAT(sentXml, HasSubstr("<CCSecurityCode></CCSecurityCode>"));
  EXPECT_THAT(sentXml, HasSubstr("<BillToName>Ann Lee</BillToName>"));
}

// The security code is kept in the session file while the charge may still need repeating, and
// is gone from it once the gateway has answered; the lab's order document is left as it was.
TEST_F(OrderRoad, SessionFileDropsTheSecurityCodeOnceTheGatewayAnswered) {
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);
  CLMSession beforeCharge, afterCharge;
  bool loadedBefore = false, loadedAfter = false;
  placement->SetStepObserver([&](EPlacementStep step, int) {
    // kChargeRecorded comes before the gateway call and kPaid after its answer. Each loads the
    // session file as it stood at that step.
    if (step == EPlacementStep::kChargeRecorded) loadedBefore = beforeCharge.Load(SessionPath());
    if (step == EPlacementStep::kPaid) loadedAfter = afterCharge.Load(SessionPath());
  });
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());

  ASSERT_TRUE(loadedBefore);
  EXPECT_EQ(beforeCharge.CardSecurityCode, "123");
  ASSERT_TRUE(loadedAfter);
  EXPECT_TRUE(placement->GatewayAnswered());
  // After the answer only the security code is cleared from the session: the card number stays,
  // and the order document inside the session still carries the code.
  EXPECT_EQ(afterCharge.CardSecurityCode, "");
  EXPECT_EQ(afterCharge.CardNumber, kGoodCard);
  EXPECT_THAT(afterCharge.OrderDocument, HasSubstr("<CCSecurityCode>123</CCSecurityCode>"));
}

// The placement talks to the gateway and the web-service host that profile.ini named when its
// settings were read: an edit of the file during the order does not send the card elsewhere.
TEST_F(OrderRoad, PlacementKeepsTheHostsOfItsSettings) {
  auto order = MakeOrder();
  CWebTestServer webService;
  ServeWebService(webService, ProfileIni());
  // The settings are read when the placement is made, so the edits below come after it. They point
  // the gateway and the web service at port 1 on the local host and must not take effect.
  auto placement = MakePlacement(*order);
  const CIniFile profileIni(ProfileIni());
  profileIni.WriteString("Gateway", "LiveUrl", "https://127.0.0.1:1/gateway/transact.dll");
  profileIni.WriteString("WebService", "Host", "127.0.0.1:1");

  ASSERT_EQ(placement->PlaceOrder(), 1);

  EXPECT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  // One approved charge plus an order log at the first web service show that the hosts read at
  // creation were the ones used.
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u);
  EXPECT_FALSE(LoggedOrderXml(webService).empty()) << "the order log went to the host of the settings";
}

// How the gateway answers the first charge of a row.
enum class EGatewayAnswer { kWhole, kServerError, kCutShort };

// The process dies at a step; the next start resubmits the saved session.
struct CKillCase {
  const char* Name;
  EPlacementStep Step;
  // The occurrence the observer must report before the kill: 0 for steps that happen once, 1 to 4
  // for the per-item upload steps.
  int Count;
  bool ChargeUnderWay;  // the saved session shows a charge without a recorded answer
  // How the gateway answers the first charge before the kill. The default is a whole answer.
  EGatewayAnswer Gateway = EGatewayAnswer::kWhole;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CKillCase& row, std::ostream* os) { *os << row.Name; }

// Holds the kill-and-resubmit step shared by the parameterized suites. The answered-No and
// stand-alone suites derive from it and reuse its rows' format.
class KilledOrder : public OrderRoad, public ::testing::WithParamInterface<CKillCase> {
 protected:
  // Places a new order in a child process that dies at the row's step.
  void PlaceAndKill() {
    const CKillCase kill = GetParam();
    // The fault is armed before the child starts so the child's first gateway request meets it.
    // FailNext answers that request with status 503, while CutNext breaks the answer off.
    if (kill.Gateway == EGatewayAnswer::kServerError) m_server->State().FailNext("GATEWAY", 1, 503);
    if (kill.Gateway == EGatewayAnswer::kCutShort) m_server->State().CutNext("GATEWAY", 1);
    // The child builds its own order from MakeOrder and dies at the row's step.
    PlaceUntilKilled([this] { return MakeOrder(); }, kill.Step, kill.Count);
  }
};

TEST_P(KilledOrder, ResubmissionEndsWithOneCompleteOrderOneChargeAndNoImageTwice) {
  PlaceAndKill();
  // ASSERT failures inside PlaceAndKill only return from it, so the test stops here when one
  // occurred.
  if (HasFatalFailure()) return;
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath()));
  // Rows marked ChargeUnderWay die after the charge is recorded and before the gateway's answer
  // is; the saved session must show exactly that state.
  ASSERT_EQ(SessionRecordsChargeUnderWay(saved), GetParam().ChargeUnderWay);
  const std::string invoice = ChargeUnderWayInvoice(saved);

  COrder order;
  // The first Yes answers the resubmission question. The second answers the charge-under-way
  // question, which is asked only for rows with a charge under way and otherwise stays unused.
  m_ui.Answers = {IDYES, IDYES};
  ASSERT_TRUE(OfferResubmission(order, m_ui, SessionPath()));
  auto placement = MakePlacement(order);
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());

  // The questions shown must be exactly the resubmission question plus, for a charge under way,
  // the charge question naming the saved invoice.
  std::vector<std::string> questions = {kResubmitQuestion};
  if (GetParam().ChargeUnderWay) {
    questions.push_back(WithText(kChargeUnderWayQuestion, invoice));
  }
  EXPECT_EQ(m_ui.Texts(), questions);
  const CStoredAccount account = Account();
  ASSERT_EQ(account.Orders.size(), 1u);
  EXPECT_EQ(account.Orders[0].Id, placement->OrderNumber());
  EXPECT_EQ(JobKinds(account.Orders[0]), kExpectedJobs);
  if (!GetParam().ChargeUnderWay) {
    // With the payment already recorded, the server stores the saved document as it was, only
    // masked.
    EXPECT_EQ(account.Orders[0].Details, MaskCardDetails(saved.OrderDocument))
        << "the stored document is sent unchanged";
  } else {
    // A charge under way is saved without a billing status. The resubmission inserts the gateway's
    // approval right after the security-code element.
    EXPECT_EQ(saved.OrderDocument.find("<BillingStatus>"), std::string::npos);
    EXPECT_THAT(account.Orders[0].Details,
                HasSubstr("</CCSecurityCode>\r\n<TransactionDetails>Transaction Approved"));
  }
  EXPECT_THAT(account.Orders[0].Details, HasSubstr("<BillingStatus>Paid</BillingStatus>"));
  // The jobs reuse the album saved in the session, so images uploaded before the kill count toward
  // this order.
  for (const auto& job : account.Orders[0].Jobs) EXPECT_EQ(job.Album, saved.OrderId) << "the same album";
  // Exactly one approved charge, one coupon use, and each of the four uploads exactly once:
  // uploads finished before the kill are not repeated, and interrupted ones are sent once.
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u) << "the card is charged once";
  EXPECT_EQ(Events("UpdateCoupon"), std::vector<std::string>{"FREE1 shop 1"});
  const std::map<std::string, int> images = ImagesPerPhoto(Events("UPLOAD"));
  EXPECT_EQ(images.size(), 4u);
  for (const auto& [photo, count] : images) EXPECT_EQ(count, 1) << photo << " was sent " << count << " times";
  for (const auto& job : account.Orders[0].Jobs) {
    // Each job's photo must be among the counted uploads under the shop user and the album.
    EXPECT_EQ(images.count(kShopUser + ("/" + job.Album + "/" + job.Photo)), 1u) << job.Photo;
  }
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "OK");
  EXPECT_FALSE(fs::exists(SessionPath()));
}

// The rows cover each step from recording the charge to after the server accepted the order. Item
// steps at counts 1, 3 and 4 stop around the first, third and last of the four uploads, both
// before and after the checkpoint.
INSTANTIATE_TEST_SUITE_P(
    Steps, KilledOrder,
    ::testing::Values(CKillCase{"ChargeRecordedNotSent", EPlacementStep::kChargeRecorded, 0, true},
                      CKillCase{"BetweenApprovalAndSessionWrite", EPlacementStep::kChargeApproved, 0, true},
                      CKillCase{"AfterAnErrorPageFromTheGateway", EPlacementStep::kChargeUnsettled, 0, true,
                                EGatewayAnswer::kServerError},
                      CKillCase{"AfterAGatewayAnswerCutShort", EPlacementStep::kChargeUnsettled, 0, true,
                                EGatewayAnswer::kCutShort},
                      CKillCase{"AfterPayment", EPlacementStep::kPaid, 0, false},
                      CKillCase{"AfterDocumentStored", EPlacementStep::kDocumentStored, 0, false},
                      CKillCase{"FirstImageMarkedNotSent", EPlacementStep::kItemSending, 1, false},
                      CKillCase{"BetweenFirstPutAndCheckpoint", EPlacementStep::kItemSent, 1, false},
                      CKillCase{"AfterFirstUpload", EPlacementStep::kItemUploaded, 1, false},
                      CKillCase{"BetweenThirdPutAndCheckpoint", EPlacementStep::kItemSent, 3, false},
                      CKillCase{"AfterThreeOfFourUploads", EPlacementStep::kItemUploaded, 3, false},
                      CKillCase{"BetweenLastPutAndCheckpoint", EPlacementStep::kItemSent, 4, false},
                      CKillCase{"AfterOrderCreatedBeforeSubmit", EPlacementStep::kOrderCreated, 0, false},
                      CKillCase{"AfterServerAcceptedBeforeRecorded", EPlacementStep::kOrderSubmitted, 0,
                                false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The customer answers No to the question about a charge without a recorded answer: the order is
// placed without a new charge, and its document tells the lab which invoice to check.
class ChargeQuestionAnsweredNo : public KilledOrder {};

TEST_P(ChargeQuestionAnsweredNo, PlacesTheOrderWithoutChargingAndMarksThePaymentUnconfirmed) {
  // There is no HasFatalFailure check here: a failed kill makes the session load below fail
  // instead.
  PlaceAndKill();
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath()));
  const std::string invoice = ChargeUnderWayInvoice(saved);
  // The invoice of a charge under way is 20 characters long.
  ASSERT_EQ(invoice.size(), 20u);
  // Counts are taken before the resubmission, because the killed child may already have reached
  // the gateway, as in the approval row.
  const std::size_t chargesBefore = ApprovedCharges(Events("GATEWAY"));
  const std::size_t requestsBefore = Events("GATEWAY").size();

  COrder order;
  // Yes to resubmitting, No to charging again.
  m_ui.Answers = {IDYES, IDNO};
  ASSERT_TRUE(OfferResubmission(order, m_ui, SessionPath()));
  auto placement = MakePlacement(order);
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded());

  ASSERT_EQ(m_ui.Messages.size(), 2u);
  // The second message is the Yes/No charge question, and it names the invoice.
  EXPECT_EQ(m_ui.Messages[1].Buttons, EMsgButtons::YesNo);
  EXPECT_THAT(m_ui.Messages[1].Text, HasSubstr("may already have been charged for this order"));
  EXPECT_THAT(m_ui.Messages[1].Text, HasSubstr(invoice));
  EXPECT_EQ(Events("GATEWAY").size(), requestsBefore) << "nothing was sent to the gateway";
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), chargesBefore);
  ASSERT_EQ(Account().Orders.size(), 1u);
  const std::string details = Account().Orders[0].Details;
  // Without a new charge, the document carries an unconfirmed-payment note with the invoice and no
  // billing status.
  EXPECT_THAT(details, HasSubstr("<TransactionDetails>Payment Unconfirmed: invoice " + invoice +
                                 "</TransactionDetails>"));
  EXPECT_EQ(details.find("<BillingStatus>"), std::string::npos);
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs);
}

// Only the two rows with a whole gateway answer run here; both leave a charge under way.
INSTANTIATE_TEST_SUITE_P(
    Steps, ChargeQuestionAnsweredNo,
    ::testing::Values(CKillCase{"ChargeRecordedNotSent", EPlacementStep::kChargeRecorded, 0, true},
                      CKillCase{"BetweenApprovalAndSessionWrite", EPlacementStep::kChargeApproved, 0, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The session file cannot be written when the charge is about to be recorded.
enum class EUnwritable { kReadOnlyFolder, kSessionPathIsAFolder, kFolderIsAFile };
struct CUnwritableCase {
  const char* Name;
  EUnwritable How;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CUnwritableCase& row, std::ostream* os) { *os << row.Name; }

// Gives the owner back every right on the program folder in TearDown, so the temporary tree can be
// removed after the read-only case.
class SessionNotWritable : public OrderRoad, public ::testing::WithParamInterface<CUnwritableCase> {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_app.Path(), fs::perms::owner_all, fs::perm_options::add, ec);  // so it can be removed
    OrderRoad::TearDown();
  }
};

TEST_P(SessionNotWritable, StopsBeforeTheChargeAndTellsTheCustomer) {
  std::string sessionPath = SessionPath();
  const bool readOnly = GetParam().How == EUnwritable::kReadOnlyFolder;
  switch (GetParam().How) {
    case EUnwritable::kReadOnlyFolder:
      // The placement runs as an ordinary user (root writes into read-only folders), who can still
      // read the photos and make print files.
      for (const fs::path& folder : {m_temp.Path(), m_temp / "photos"}) {
        // The owner keeps full rights, and group and others may read and enter, so the ordinary
        // user can reach the photos.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
      }
      // The ordinary user makes the pending folder of print files for itself.
      fs::remove_all(m_temp / "state");
      fs::create_directories(m_temp / "state");
      // perms::all makes the state folder writable by everyone, the ordinary user included.
      fs::permissions(m_temp / "state", fs::perms::all);
      // The program folder loses every write bit, so a session file in it cannot be created.
      fs::permissions(m_app.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
      break;
    case EUnwritable::kSessionPathIsAFolder:
      // A folder standing at the session path makes the file write fail.
      fs::create_directories(sessionPath);
      break;
    case EUnwritable::kFolderIsAFile:
      WriteFileBytes(m_temp / "blocker", "x");
      // A path whose parent is a regular file cannot be created.
      sessionPath = (m_temp / "blocker" / "qbw_session.sss").string();
      break;
  }
  // The child reports the texts shown to the customer through this pipe, each followed by a NUL.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    // setgid must come before setuid, because after dropping the user id the process can no longer
    // change its group. The child exits with 20 when either call fails.
    if (readOnly && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(20);
    auto order = MakeOrder();
    CScriptedUserInterface ui;
    COrderPlacement placement(m_catalog, *order, Form(), Settings(), ui, DayLogSink());
    // The session path is set on the placement directly, since the kFolderIsAFile case moves it
    // away from the fixture's path.
    placement.SetSessionPath(sessionPath);
    const int result = placement.PlaceOrder();
    std::string texts;
    for (const std::string& text : ui.Texts()) texts += text + '\0';
    const bool written = write(out[1], texts.data(), texts.size()) == static_cast<ssize_t>(texts.size());
    // The child exits with 0 only when the report was written in full and PlaceOrder returned -1.
    _exit(!written ? 21 : result == -1 ? 0 : 22);
  }
  // The parent closes its write end so that read returns 0 once the child has exited.
  close(out[1]);
  std::string texts;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    texts.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "20: no ordinary user, 21: no report, 22: the placement went on";

  // The expected message names the folder that holds the session path.
  const std::string folder = fs::path(sessionPath).parent_path().string();
  EXPECT_EQ(texts, WithText(kSessionNotSavedText, folder) + '\0');
  EXPECT_THAT(texts, HasSubstr("your card has not been charged"));
  EXPECT_TRUE(Events("GATEWAY").empty()) << "nothing was sent to the gateway";
  EXPECT_TRUE(Events("UPLOAD").empty());
  EXPECT_TRUE(Account().Orders.empty());
  // is_regular_file is checked because in the kSessionPathIsAFolder case a folder stands at the
  // path.
  EXPECT_FALSE(fs::is_regular_file(sessionPath));
  EXPECT_TRUE(PendingFiles().empty()) << "the print files of the stopped order are removed";
}

INSTANTIATE_TEST_SUITE_P(Folders, SessionNotWritable,
                         ::testing::Values(CUnwritableCase{"ReadOnlyFolder", EUnwritable::kReadOnlyFolder},
                                           CUnwritableCase{"SessionPathIsAFolder",
                                                           EUnwritable::kSessionPathIsAFolder},
                                           CUnwritableCase{"FolderIsAFile", EUnwritable::kFolderIsAFile}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Makes the session file writable again when the retry box comes up, and notes how many images
// the server had received by then.
class CRepairingUserInterface : public CScriptedUserInterface {
 public:
  // repair runs each time the retry box opens, before the scripted answer is given.
  explicit CRepairingUserInterface(std::function<void()> repair) : m_repair(std::move(repair)) {}
  int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons, EMsgIcon icon,
                      int timeoutMs, int defaultButton, const std::string& countdownFormat,
                      bool& answered) override {
    m_repair();
    return CScriptedUserInterface::TimedMessageBox(text, caption, buttons, icon, timeoutMs, defaultButton,
                                                   countdownFormat, answered);
  }

 private:
  std::function<void()> m_repair;
};

TEST_F(OrderRoad, FailedCheckpointSaveStopsTheRoundUntilTheSessionCanBeWritten) {
  // 99 marks that the retry box never came up.
  std::size_t imagesAtRetryBox = 99;
  CRepairingUserInterface ui([&] {
    imagesAtRetryBox = Events("UPLOAD").size();
    // Removes the empty folder the step observer put at the session path, so the next save can
    // write the file.
    fs::remove(SessionPath());
  });
  auto order = MakeOrder();
  COrderPlacement placement(m_catalog, *order, Form(), Settings(), ui, DayLogSink());
  // At kDocumentStored the session file is replaced by a folder, so the checkpoint before the
  // first image fails to save and the round stops.
  placement.SetStepObserver([this](EPlacementStep step, int) {
    if (step != EPlacementStep::kDocumentStored) return;
    // From here on the file cannot be replaced: a folder stands where it was.
    fs::remove(SessionPath());
    fs::create_directory(SessionPath());
  });

  ASSERT_EQ(placement.PlaceOrder(), 1);

  EXPECT_TRUE(placement.Succeeded());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Text, kSubmitProblemText);
  // No image was sent before the failed save. After the repair, each of the four is sent once and
  // the card is charged once.
  EXPECT_EQ(imagesAtRetryBox, 0u) << "no image is sent that the session file could not record";
  EXPECT_THAT(
      ReadFileBytes(m_app.Folder() + DayLogName(std::time(nullptr))),
      HasSubstr("Saving the order session failed: " + SessionPath() + "\r\nError Uploading Photos\r\n"));
  ASSERT_EQ(Account().Orders.size(), 1u);
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs);
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u);
  const std::map<std::string, int> images = ImagesPerPhoto(Events("UPLOAD"));
  EXPECT_EQ(images.size(), 4u);
  for (const auto& [photo, count] : images) EXPECT_EQ(count, 1) << photo;
}

// Answers the retry box by letting its countdown run out, after lifting the server's fault.
class CFaultLiftingUserInterface : public CScriptedUserInterface {
 public:
  // type is the request type whose fault is lifted when the box comes up.
  CFaultLiftingUserInterface(CServerState& state, std::string type)
      : m_state(state), m_type(std::move(type)) {}
  int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons, EMsgIcon icon,
                      int timeoutMs, int defaultButton, const std::string& countdownFormat,
                      bool& answered) override {
    // Records the countdown and its format for the test's checks.
    Timeouts.push_back(timeoutMs);
    Formats.push_back(countdownFormat);
    // Count 0 lifts the fault before the scripted answer, so the retry that follows the box meets
    // a working server.
    m_state.FailNext(m_type, 0, 0);
    return CScriptedUserInterface::TimedMessageBox(text, caption, buttons, icon, timeoutMs, defaultButton,
                                                   countdownFormat, answered);
  }
  std::vector<int> Timeouts;
  std::vector<std::string> Formats;

 private:
  CServerState& m_state;
  std::string m_type;
};

TEST_F(OrderRoad, ServerErrorsDuringUploadOfferTheRetryBoxWhichRetriesByItself) {
  // 1000 queued failures keep every album request failing until the retry box lifts them.
  m_server->State().FailNext("CRALBUM", 1000, 500);
  CFaultLiftingUserInterface ui(m_server->State(), "CRALBUM");
  auto order = MakeOrder();
  COrderPlacement placement(m_catalog, *order, Form(), Settings(), ui, DayLogSink());

  ASSERT_EQ(placement.PlaceOrder(), 1);

  EXPECT_TRUE(placement.Succeeded());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Text, kSubmitProblemText);
  EXPECT_EQ(ui.Messages[0].Caption, "Lumora");
  EXPECT_EQ(ui.Messages[0].Buttons, EMsgButtons::RetryCancel);
  // One box with a 60-second countdown and the given countdown format.
  EXPECT_EQ(ui.Timeouts, std::vector<int>{60000});
  EXPECT_EQ(ui.Formats, std::vector<std::string>{"\n\n...We will retry in %lu sec"});
  EXPECT_EQ(Account().Orders.size(), 1u);
  // The day log holds the failed album call's return -4 followed by the upload error.
  EXPECT_THAT(ReadFileBytes(m_app.Folder() + DayLogName(std::time(nullptr))),
              HasSubstr("AddAlbum ret = -4\r\nError Uploading Photos\r\n"));
}

// The share an order carries, the recipients the store still holds from the form, and what the
// placement must upload and share.
struct CShareRoadCase {
  const char* Name;
  int Type;                             // the order's share type
  std::vector<std::string> Recipients;  // the order's checked recipients
  const char* StoredShareTo;            // the form's stored lines, never mailed as they are
  // Uploads counts UPLOAD events: four print files, plus three originals when the order shares.
  std::size_t Uploads;
  std::size_t Copies;
  std::vector<std::string> Mailed;
};
void PrintTo(const CShareRoadCase& row, std::ostream* os) { *os << row.Name; }

class SharedOrder : public OrderRoad, public ::testing::WithParamInterface<CShareRoadCase> {};

TEST_P(SharedOrder, UploadsOriginalsOutsideTheJobsAndMailsOnlyTheCheckedRecipients) {
  const CShareRoadCase& row = GetParam();
  // Registers a share account for the shop and a member for the sender, whose id the order repeats
  // below in braces.
  ASSERT_TRUE(m_server->State().WriteFile("webservice/member-accounts.txt", "shop|abshop\n"));
  ASSERT_TRUE(m_server->State().WriteFile("webservice/members.txt",
                                          "ann@example.com|01234567-89ab-cdef-0123-456789abcdef\n"));
  // The form's stored share asks for everything; only the order's share counts.
  m_store->WriteInt("Share", "Type", 1);
  m_store->WriteInt("Share", "Also", 1);
  m_store->WriteString("Share", "ShareTo", row.StoredShareTo);
  auto order = MakeOrder();
  order->Share.Type = row.Type;
  order->Share.Account = "abshop";
  order->Share.MemberId = "{01234567-89ab-cdef-0123-456789abcdef}";
  order->Share.SenderEmail = "ann@example.com";
  order->Share.AlbumName = "Summer";
  order->Share.Recipients = row.Recipients;
  auto placement = MakePlacement(*order);

  ASSERT_EQ(placement->PlaceOrder(), 1);

  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  EXPECT_TRUE(m_ui.Messages.empty()) << ::testing::PrintToString(m_ui.Texts());
  ASSERT_EQ(Account().Orders.size(), 1u);
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs) << "share-only originals are not printed";
  EXPECT_EQ(Events("UPLOAD").size(), row.Uploads) << "four print files and the originals shared";
  EXPECT_EQ(Events("CopyToAB").size(), row.Copies);
  std::vector<std::string> mailed;
  for (const std::string& event : Events("SendAlbumMail"))
    mailed.push_back(event.substr(event.find(' ') + 1));
  EXPECT_EQ(mailed, row.Mailed);
}

// Type 1 uploads seven files (four prints and three originals) and copies once. With no checked
// recipients nothing is mailed, and stored lines, invalid one included, never reach the mail list.
// Type 0 uploads only the four prints and copies nothing.
INSTANTIATE_TEST_SUITE_P(
    Shares, SharedOrder,
    ::testing::Values(
        CShareRoadCase{"EveryPhotoToTwoRecipients",
                       1,
                       {"bob@example.com", "cy@example.com"},
                       "bob@example.com\r\nnot an address\r\ncy@example.com\r\n",
                       7,
                       1,
                       {"bob@example.com", "cy@example.com"}},
        CShareRoadCase{"AlbumOnlyMailsNobody", 1, {}, "bob@example.com\r\ncy@example.com\r\n", 7, 1, {}},
        CShareRoadCase{"NoShareOnTheOrderSharesNothing", 0, {}, "bob@example.com\r\n", 4, 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A request type that keeps failing with status 500 until the retry box comes up, and the log
// lines that the failed round must leave.
struct CFaultCase {
  const char* Name;
  const char* Type;
  const char* LogLines;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CFaultCase& row, std::ostream* os) { *os << row.Name; }

class FaultyRequest : public OrderRoad, public ::testing::WithParamInterface<CFaultCase> {};

TEST_P(FaultyRequest, FailedRoundIsLoggedAndTheRetryCompletesTheOrder) {
  // The chosen request type fails with status 500 until the retry box lifts the fault.
  m_server->State().FailNext(GetParam().Type, 1000, 500);
  CFaultLiftingUserInterface ui(m_server->State(), GetParam().Type);
  auto order = MakeOrder();
  COrderPlacement placement(m_catalog, *order, Form(), Settings(), ui, DayLogSink());

  ASSERT_EQ(placement.PlaceOrder(), 1);

  EXPECT_TRUE(placement.Succeeded());
  // Exactly one retry box shows that a single failed round came before the completed order.
  EXPECT_EQ(ui.Timeouts.size(), 1u);
  EXPECT_EQ(Account().Orders.size(), 1u);
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs);
  EXPECT_THAT(ReadFileBytes(m_app.Folder() + DayLogName(std::time(nullptr))), HasSubstr(GetParam().LogLines));
}

// A failing CHECKIMAGE is logged under AttachImage, as the rows expect, while a failed order
// submission logs its own error line.
INSTANTIATE_TEST_SUITE_P(Requests, FaultyRequest,
                         ::testing::Values(CFaultCase{"AddPhoto", "ADDPHOTO",
                                                      "AddPhoto ret = -4\r\nError Uploading Photos\r\n"},
                                           CFaultCase{"AttachImage", "ADDIMAGE",
                                                      "AttachImage ret = -4\r\nError Uploading Photos\r\n"},
                                           CFaultCase{"CheckWithinTheAttach", "CHECKIMAGE",
                                                      "AttachImage ret = -4\r\nError Uploading Photos\r\n"},
                                           CFaultCase{"SubmitOrder", "ADDORDER",
                                                      "SubmitOrder ret = -4\r\nError Submitting Order\r\n"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OrderRoad, DroppedAnswerToTheOrderStillMakesOneOrder) {
  // The server keeps the order but cuts its answer off. The placement sends the order again, and
  // the account still ends with one order under the placement's number.
  m_server->State().CutNext("ADDORDER", 1);
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);

  ASSERT_EQ(placement->PlaceOrder(), 1);

  EXPECT_TRUE(placement->Succeeded());
  const CStoredAccount account = Account();
  ASSERT_EQ(account.Orders.size(), 1u);
  EXPECT_EQ(account.Orders[0].Id, placement->OrderNumber());
  EXPECT_EQ(Events("ORDER").size(), 2u) << "the order was sent again after the lost answer";
}

TEST_F(OrderRoad, CancelledRetryKeepsTheSessionAndTheNextStartCompletesWithoutChargingAgain) {
  // Cancel on the retry box ends the first run unfinished. Status and confirmation in the profile
  // show the error, and the paid session file is kept.
  m_server->State().FailNext("CRALBUM", 1000, 500);
  m_ui.Answers = {IDCANCEL};
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);

  ASSERT_EQ(placement->PlaceOrder(), 1);
  EXPECT_FALSE(placement->Succeeded());
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "Error");
  EXPECT_EQ(IniValue("Order", "LastOrderConfirmation"), "");
  ASSERT_TRUE(fs::exists(SessionPath()));

  // Lifts the fault. The next start resumes from the session file with one Yes to the resubmission
  // question.
  m_server->State().FailNext("CRALBUM", 0, 0);
  COrder next;
  m_ui.Answers = {IDYES};
  ASSERT_TRUE(OfferResubmission(next, m_ui, SessionPath()));
  auto again = MakePlacement(next);
  ASSERT_EQ(again->PlaceOrder(), 1);
  EXPECT_TRUE(again->Succeeded());
  EXPECT_EQ(Account().Orders.size(), 1u);
  // Still one gateway request: the resumed order is not charged again.
  EXPECT_EQ(Events("GATEWAY").size(), 1u);
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "OK");
}

TEST_F(OrderRoad, SamePlacementAfterCancelDoesNotChargeAgain) {
  m_server->State().FailNext("CRALBUM", 1000, 500);
  m_ui.Answers = {IDCANCEL};
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_FALSE(placement->Succeeded());

  m_server->State().FailNext("CRALBUM", 0, 0);
  // The same placement object runs again after the cancel and must not send a second charge.
  ASSERT_EQ(placement->PlaceOrder(), 1);
  EXPECT_TRUE(placement->Succeeded());
  EXPECT_EQ(Events("GATEWAY").size(), 1u);
  EXPECT_EQ(Account().Orders.size(), 1u);
}

TEST_F(OrderRoad, DecliningTheResubmissionDeletesTheSession) {
  m_server->State().FailNext("CRALBUM", 1000, 500);
  m_ui.Answers = {IDCANCEL};
  auto order = MakeOrder();
  MakePlacement(*order)->PlaceOrder();
  ASSERT_TRUE(fs::exists(SessionPath()));

  COrder next;
  // The order was paid: No to sending it again is followed by the question whether to discard it.
  m_ui.Answers = {IDNO, IDYES};
  m_ui.Messages.clear();
  EXPECT_FALSE(OfferResubmission(next, m_ui, SessionPath()));
  ASSERT_EQ(m_ui.Messages.size(), 2u);
  // The discard question defaults to No, so the paid session is kept unless the customer chooses
  // otherwise.
  EXPECT_EQ(m_ui.Messages[1].DefaultButton, IDNO);
  EXPECT_FALSE(fs::exists(SessionPath()));
  // Declining leaves next without the resubmission mark, and OfferResubmission returns false.
  EXPECT_FALSE(next.Resubmission);
}

TEST_F(OrderRoad, LostGatewayAnswerKeepsTheChargeUnderWayAndTheNextTryIsNotChargedAgain) {
  m_server->State().CutNext("GATEWAY", 1);  // the gateway approves, its answer breaks off
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);

  // Without the gateway's answer the placement stops with -1. It keeps the session, all four items
  // included, marked as a charge under way.
  ASSERT_EQ(placement->PlaceOrder(), -1);
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Processing Credit Card Transaction"});
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u);
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath())) << "the order stays for the next start";
  ASSERT_TRUE(SessionRecordsChargeUnderWay(saved));
  EXPECT_EQ(saved.Items.size(), 4u);

  // Yes to the charge-under-way question: the same placement repeats the charge, the gateway
  // refuses it as a duplicate, and the paid order completes with each upload sent once.
  m_ui.Answers = {IDYES};
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded());
  ASSERT_EQ(m_ui.Texts().size(), 2u);
  EXPECT_EQ(m_ui.Texts()[1], WithText(kChargeUnderWayQuestion, ChargeUnderWayInvoice(saved)));
  EXPECT_EQ(Events("GATEWAY").size(), 2u) << "the repeat reached the gateway";
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u) << "and was refused as a duplicate";
  ASSERT_EQ(Account().Orders.size(), 1u);
  EXPECT_THAT(Account().Orders[0].Details, HasSubstr("<BillingStatus>Paid</BillingStatus>"));
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs);
  EXPECT_EQ(Events("UPLOAD").size(), 4u);
  EXPECT_FALSE(fs::exists(SessionPath()));
}

TEST_F(OrderRoad, DeclinedCardStartsNothing) {
  auto order = MakeOrder();
  auto placement = MakePlacement(*order, "4222222222222");  // the sandbox declines this card

  EXPECT_EQ(placement->PlaceOrder(), -1);

  // A refused card leaves no session, order, upload or print file.
  EXPECT_FALSE(fs::exists(SessionPath()));
  EXPECT_TRUE(Account().Orders.empty());
  EXPECT_TRUE(Events("UPLOAD").empty());
  EXPECT_THAT(PendingFiles(), ::testing::IsEmpty()) << "the print files of the refused order are removed";
}

TEST_F(OrderRoad, StandAloneOrdersGoToNumberedDocumentsWithTheirImages) {
  const fs::path folder = m_temp / "lab";
  fs::create_directories(folder);
  EnableStandAlone(folder.string() + "/");
  // The photo name carries a non-ASCII byte, which the export writes as an underscore (caf_.jpg).
  const std::string accented = (m_temp / "photos" / "caf\xE9.jpg").string();
  fs::copy_file(m_photoPaths[0], accented);

  // Two runs: the first writes orders.xml and the second orders1.xml, leaving the profile counter
  // at 2. The second run's photo of the same name is written with a "(Copy 1)" suffix.
  for (int run = 0; run < 2; ++run) {
    auto order = MakeOrder();
    order->Photos[0]->SourcePath = accented;
    order->Photos[0]->FileName = "caf\xE9.jpg";
    auto placement = MakePlacement(*order);
    ASSERT_EQ(placement->PlaceOrder(), 1);
    EXPECT_TRUE(placement->Succeeded());
  }

  EXPECT_TRUE(fs::exists(folder / "orders.xml"));
  EXPECT_THAT(ReadFileBytes(folder / "orders1.xml"), HasSubstr("<order id = \"1\">"));
  EXPECT_EQ(IniValue("XConnect", "OrderNum"), "2");
  EXPECT_TRUE(fs::exists(folder / "caf_.jpg"));
  EXPECT_TRUE(fs::exists(folder / "caf_ (Copy 1).jpg"));
  EXPECT_TRUE(fs::exists(folder / "tower.jpg"));
  EXPECT_TRUE(fs::exists(folder / "garden.bmp"));
  // Stand-alone orders never reach the order server.
  EXPECT_TRUE(Account().Orders.empty());
}

// A stand-alone order whose process dies at a step: the next start writes it once, charged once.
class KilledStandAloneOrder : public KilledOrder {};

TEST_P(KilledStandAloneOrder, NextStartWritesTheOrderOnceWithOneCharge) {
  const fs::path folder = m_temp / "lab";
  fs::create_directories(folder);
  EnableStandAlone(folder.string() + "/");
  // The stand-alone export is enabled before the kill, so the child takes that path.
  PlaceAndKill();
  if (HasFatalFailure()) return;
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath()));
  ASSERT_EQ(SessionRecordsChargeUnderWay(saved), GetParam().ChargeUnderWay);
  // The killed child had not written a document yet.
  EXPECT_FALSE(fs::exists(folder / "orders.xml"));

  COrder order;
  m_ui.Answers = {IDYES, IDYES};
  ASSERT_TRUE(OfferResubmission(order, m_ui, SessionPath()));
  auto placement = MakePlacement(order);
  ASSERT_EQ(placement->PlaceOrder(), 1);
  ASSERT_TRUE(placement->Succeeded()) << ::testing::PrintToString(m_ui.Texts());

  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u) << "the card is charged once";
  // The total saved in the session appears in the written document.
  EXPECT_THAT(ReadFileBytes(folder / "orders.xml"), HasSubstr("<totalamt>" + std::to_string(saved.Total)));
  EXPECT_FALSE(fs::exists(folder / "orders1.xml")) << "the order is written once";
  // Photo 0 is printed in two products, so its second file gets the "(Copy 1)" suffix.
  for (const char* image : {"beach.jpg", "beach (Copy 1).jpg", "tower.jpg", "garden.bmp"})
    EXPECT_TRUE(fs::exists(folder / image)) << image;
  EXPECT_FALSE(fs::exists(SessionPath()));
  EXPECT_THAT(PendingFiles(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledStandAloneOrder,
    ::testing::Values(CKillCase{"ChargeRecordedNotSent", EPlacementStep::kChargeRecorded, 0, true},
                      CKillCase{"BetweenApprovalAndSessionWrite", EPlacementStep::kChargeApproved, 0, true},
                      CKillCase{"AfterAnErrorPageFromTheGateway", EPlacementStep::kChargeUnsettled, 0, true,
                                EGatewayAnswer::kServerError},
                      CKillCase{"AfterPayment", EPlacementStep::kPaid, 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stand-alone order whose order folder cannot take it.
enum class EOrderFolder { kMissing, kIsAFile, kInsideAFile };
struct CUnusableFolderCase {
  const char* Name;
  EOrderFolder How;
};
void PrintTo(const CUnusableFolderCase& row, std::ostream* os) { *os << row.Name; }

class UnusableOrderFolder : public OrderRoad, public ::testing::WithParamInterface<CUnusableFolderCase> {};

TEST_P(UnusableOrderFolder, IsRefusedBeforeTheCardIsChargedWithAMessageNamingIt) {
  fs::path folder = m_temp / "lab";
  // kMissing leaves the folder absent, kIsAFile puts a file at its path, and kInsideAFile places
  // it under a file.
  if (GetParam().How == EOrderFolder::kIsAFile) WriteFileBytes(folder, "not a folder");
  if (GetParam().How == EOrderFolder::kInsideAFile) {
    WriteFileBytes(m_temp / "file", "not a folder");
    folder = m_temp / "file" / "lab";
  }
  EnableStandAlone(folder.string() + "/");
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);

  EXPECT_EQ(placement->PlaceOrder(), -1);

  EXPECT_EQ(m_ui.Texts(),
            std::vector<std::string>{WithText(kExportFolderUnusableFormat, folder.string() + "/")});
  EXPECT_TRUE(Events("GATEWAY").empty()) << "nothing was charged";
  EXPECT_FALSE(fs::exists(SessionPath()));
  EXPECT_THAT(PendingFiles(), ::testing::IsEmpty());
  EXPECT_EQ(fs::is_directory(folder), false) << "the folder is not made";
  // The stand-alone counter in the profile was never written.
  EXPECT_EQ(IniValue("XConnect", "OrderNum"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableOrderFolder,
                         ::testing::Values(CUnusableFolderCase{"Missing", EOrderFolder::kMissing},
                                           CUnusableFolderCase{"IsAFile", EOrderFolder::kIsAFile},
                                           CUnusableFolderCase{"InsideAFile", EOrderFolder::kInsideAFile}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OrderRoad, FailedExportKeepsThePaidOrderAndTheNextStartWritesItWithoutChargingAgain) {
  const fs::path folder = m_temp / "lab";
  fs::create_directories(folder);
  // Every document name is taken: the export fails after the card was charged.
  WriteFileBytes(folder / "orders.xml", "x");
  // orders.xml and orders1 to orders999 occupy every name the export may take.
  for (int n = 1; n <= 999; ++n) WriteFileBytes(folder / ("orders" + std::to_string(n) + ".xml"), "x");
  EnableStandAlone(folder.string() + "/");
  auto order = MakeOrder();
  auto placement = MakePlacement(*order);

  ASSERT_EQ(placement->PlaceOrder(), 1);

  EXPECT_FALSE(placement->Succeeded());
  // The no-more-space message comes first, then the export failure naming the folder.
  EXPECT_EQ(m_ui.Texts(), (std::vector<std::string>{kNoMoreOrderSpaceText,
                                                    WithText(kExportFailedFormat, folder.string() + "/")}));
  EXPECT_EQ(ApprovedCharges(Events("GATEWAY")), 1u);
  CLMSession saved;
  ASSERT_TRUE(saved.Load(SessionPath())) << "the paid order stays for the next start";
  // The session records the payment and keeps every upload file, so the next start can write the
  // export without charging.
  EXPECT_TRUE(SessionRecordsPayment(saved));
  ASSERT_EQ(saved.Items.size(), 4u);
  for (const auto& item : saved.Items) EXPECT_TRUE(fs::exists(item->UploadFile)) << item->UploadFile;
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "Error");
  EXPECT_FALSE(fs::exists(folder / "beach.jpg")) << "no image of the failed export stays";

  // The lab makes room; the next start offers the order and writes it.
  for (int n = 1; n <= 999; ++n) fs::remove(folder / ("orders" + std::to_string(n) + ".xml"));
  m_ui.Messages.clear();
  COrder next;
  m_ui.Answers = {IDYES};
  ASSERT_TRUE(OfferResubmission(next, m_ui, SessionPath()));
  auto again = MakePlacement(next);
  ASSERT_EQ(again->PlaceOrder(), 1);

  EXPECT_TRUE(again->Succeeded()) << ::testing::PrintToString(m_ui.Texts());
  // Only the resubmission question is shown: a recorded payment raises no charge question.
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{kResubmitQuestion});
  EXPECT_EQ(Events("GATEWAY").size(), 1u) << "the card is not charged again";
  EXPECT_EQ(IniValue("Order", "LastOrderStatus"), "OK");
  const std::string doc = ReadFileBytes(folder / "orders1.xml");
  EXPECT_THAT(doc, HasSubstr("<order id = \"" + IniValue("Order", "LastOrderConfirmation") + "\">"));
  EXPECT_THAT(doc, HasSubstr("<totalamt>" + std::to_string(saved.Total) + "</totalamt>"));
  std::multiset<std::string> copies;
  // Collects each <copies> value: 8 is the length of "<copies>", and the value runs to the next
  // '<'.
  for (std::size_t at = doc.find("<copies>"); at != std::string::npos; at = doc.find("<copies>", at + 1))
    copies.insert(doc.substr(at + 8, doc.find('<', at + 8) - at - 8));
  // Copies 2, 1, 3 and 1 from the four jobs, in sorted order.
  EXPECT_EQ(copies, (std::multiset<std::string>{"1", "1", "2", "3"}));
  for (const char* image : {"beach.jpg", "beach (Copy 1).jpg", "tower.jpg", "garden.bmp"})
    EXPECT_TRUE(fs::exists(folder / image)) << image;
  EXPECT_FALSE(fs::exists(SessionPath()));
  EXPECT_THAT(PendingFiles(), ::testing::IsEmpty());
}

}  // namespace

namespace {

// Starts lumora-cli with args (after the environment assignments env, e.g. "XDG_CONFIG_HOME='/x'");
// its output is read through the pipe.
FILE* StartCli(const std::vector<std::string>& args, const std::string& env = "") {
  // env comes first so the shell applies its assignments to the command. Each argument is
  // single-quoted, and stderr is merged into the pipe.
  std::string command = env + " " + LUMORA_CLI_PATH;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  return popen(command.c_str(), "r");
}

// Waits for a started lumora-cli; returns its exit status and fills output with what it printed.
int FinishCli(FILE* pipe, std::string& output) {
  // A failed popen gives a null pipe and -1.
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  // -1 also when the program did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs lumora-cli with args; returns the exit status and fills output with what it printed.
int RunCli(const std::vector<std::string>& args, std::string& output) {
  return FinishCli(StartCli(args), output);
}

// A small catalog file for the command line with the two products at 29 and 99 pennies.
const char* const kCliServerXml =
    "<server><product><name>4x6</name><description>Glossy 4x6</description>"
    "<widthinches1000>6000</widthinches1000><heightinches1000>4000</heightinches1000>"
    "<unitpricepennies>29</unitpricepennies><SortOrder>1</SortOrder></product>"
    "<product><name>5x7</name><widthinches1000>7000</widthinches1000>"
    "<heightinches1000>5000</heightinches1000><unitpricepennies>99</unitpricepennies>"
    "<SortOrder>2</SortOrder></product><taxpercent>6250</taxpercent><ccsupported>3</ccsupported>"
    "</server>";

TEST_F(OrderRoad, CommandLinePlacesAnOrderAndResumesACancelledOne) {
  WriteFileBytes(m_temp / "server.xml", kCliServerXml);
  WriteFileBytes(m_temp / "order.json", "{\"catalog\": {\"kind\": \"server.xml\", \"path\": \"" +
                                            (m_temp / "server.xml").string() +
                                            "\"}, \"copies\": {\"4x6\": [2, 3, 0], \"5x7\": [1, 0, 1]}}");
  const std::vector<std::string> common = {"--folder", m_app.Folder(), "--store", m_store->Path()};
  // The card and the merchant key come from a file only the user can read.
  const fs::path secrets = m_temp / "secrets";
  WriteFileBytes(
      secrets, std::string("card=") + kGoodCard + "\nexpiry=12/2032\ncvv=123\nmerchant=shoplogin:shopkey\n");
  // Only the owner may read or write the secrets file.
  fs::permissions(secrets, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> place = {"order",     (m_temp / "order.json").string(),
                                    "--photos",  (m_temp / "photos").string(),
                                    "--secrets", secrets.string()};
  place.insert(place.end(), common.begin(), common.end());

  std::string output;
  ASSERT_EQ(RunCli(place, output), 0) << output;
  ASSERT_EQ(Account().Orders.size(), 1u);
  EXPECT_THAT(output, HasSubstr("Confirmation number: " + Account().Orders[0].Id + "\n"));
  EXPECT_EQ(JobKinds(Account().Orders[0]), kExpectedJobs);

  // Album creation fails, so the second run gives up with exit 1 and keeps its session.
  m_server->State().FailNext("CRALBUM", 1000, 500);
  output.clear();
  EXPECT_EQ(RunCli(place, output), 1) << output;
  EXPECT_THAT(output, HasSubstr("There was a Problem Submitting your Order -> giving up"));
  ASSERT_TRUE(fs::exists(SessionPath()));

  m_server->State().FailNext("CRALBUM", 0, 0);
  // --resume with --yes answers the resubmission question. The account then holds two orders, each
  // charged once.
  std::vector<std::string> resume = {"order", "--resume", "--yes"};
  resume.insert(resume.end(), common.begin(), common.end());
  output.clear();
  ASSERT_EQ(RunCli(resume, output), 0) << output;
  EXPECT_EQ(Account().Orders.size(), 2u);
  EXPECT_EQ(Events("GATEWAY").size(), 2u) << "one charge per order";
  EXPECT_FALSE(fs::exists(SessionPath()));
}

// The order file's delivery entries are the order's: the document sent carries the ship-to state
// that the tax was computed for, not the one saved in the store (Oregon).
TEST_F(OrderRoad, CommandLineOrderIsTaxedForTheStateItsDocumentNames) {
  WriteFileBytes(
      m_temp / "server.xml",
      "<server><product><name>4x6</name><widthinches1000>6000</widthinches1000><heightinches1000>4000</"
      "heightinches1000><unitpricepennies>29</unitpricepennies></product>"
      "<shiplistentry><name>Ground</name><basehandlingpennies>0</basehandlingpennies></shiplistentry>"
      "<TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>0</TAXRULESUBTYPE><TAXRULEALL>1</TAXRULEALL>"
      "<TAXRULEREGION>NY</TAXRULEREGION><TAXRULEPERCENT>10000</TAXRULEPERCENT></TAXRULE></server>");
  WriteFileBytes(m_temp / "order.json", "{\"catalog\": {\"kind\": \"server.xml\", \"path\": \"" +
                                            (m_temp / "server.xml").string() +
                                            "\"}, \"copies\": {\"4x6\": [10]}, \"state\": \"NY\"}");
  std::string output;
  ASSERT_EQ(RunCli({"order", (m_temp / "order.json").string(), "--photos", (m_temp / "photos").string(),
                    "--folder", m_app.Folder(), "--store", m_store->Path()},
                   output),
            0)
      << output;

  ASSERT_EQ(Account().Orders.size(), 1u);
  const std::string details = Account().Orders[0].Details;  // a copy: Account() reads the account afresh
  EXPECT_THAT(details, HasSubstr("<ShipToState>NY</ShipToState>"));
  EXPECT_THAT(details, HasSubstr("<TaxPennies>29</TaxPennies>")) << "10 % of 290 for New York";
}

// Two orders placed side by side from the command line, each with its own customer given on the
// command line: the user's store is only read (its bytes stay), and each order reaches the server
// with its own customer, never the other's or the store's.
TEST_F(OrderRoad, CommandLineOrdersSideBySideKeepTheirCustomersAndLeaveTheStoreAlone) {
  WriteFileBytes(m_temp / "server.xml", kCliServerXml);
  WriteFileBytes(m_temp / "order.json", "{\"catalog\": {\"kind\": \"server.xml\", \"path\": \"" +
                                            (m_temp / "server.xml").string() +
                                            "\"}, \"copies\": {\"4x6\": [2, 3, 0], \"5x7\": [1, 0, 1]}}");
  // The user's store where the program looks for it, holding the customer Ann of SetUp.
  const fs::path config = m_temp / "config";
  fs::create_directories(config / "Tarnex");
  const fs::path storeFile = config / "Tarnex" / "Brindle Camera Lumora.ini";
  // A copy of the fixture's store sits where the program looks under XDG_CONFIG_HOME. Its bytes
  // are kept to show later that it was not written.
  fs::copy_file(m_store->Path(), storeFile);
  const std::string storeBytes = ReadFileBytes(storeFile);
  ASSERT_NE(storeBytes.find("Ann"), std::string::npos);

  struct CCustomer {
    const char* First;
    const char* Last;
    const char* Email;
  };
  const CCustomer customers[] = {{"Bo", "Berg", "bo@example.com"}, {"Cy", "Chen", "cy@example.com"}};
  std::vector<FILE*> runs;
  for (const CCustomer& c : customers) {
    // Each run has its own program folder (with the same profile.ini) and its own pending folder.
    const fs::path folder = m_temp / (std::string("app-") + c.First);
    const fs::path pending = m_temp / (std::string("pending-") + c.First);
    fs::create_directories(folder);
    fs::copy_file(ProfileIni(), folder / "profile.ini");
    // Both runs are started before either is awaited, so they overlap.
    runs.push_back(StartCli({"order", (m_temp / "order.json").string(), "--photos",
                             (m_temp / "photos").string(), "--folder", folder.string() + "/", "--pending",
                             pending.string() + "/", "--form", std::string("namefirst=") + c.First, "--form",
                             std::string("namelast=") + c.Last, "--form", std::string("email=") + c.Email},
                            "XDG_CONFIG_HOME='" + config.string() + "'"));
  }
  for (FILE* run : runs) {
    std::string output;
    EXPECT_EQ(FinishCli(run, output), 0) << output;
  }

  EXPECT_EQ(ReadFileBytes(storeFile), storeBytes) << "the user's store was written";
  const std::vector<CStoredOrder> orders = Account().Orders;
  ASSERT_EQ(orders.size(), 2u);
  for (const CCustomer& c : customers) {
    const std::string name = std::string("<BillToName>") + c.First + " " + c.Last + "</BillToName>";
    const std::string email = std::string("<Email>") + c.Email + "</Email>";
    // Each customer's name and email must appear together in exactly one stored order.
    const auto mine = std::count_if(orders.begin(), orders.end(), [&](const CStoredOrder& o) {
      return o.Details.find(name) != std::string::npos && o.Details.find(email) != std::string::npos;
    });
    EXPECT_EQ(mine, 1) << c.First;
  }
  for (const CStoredOrder& o : orders) {
    // The entries not given on the command line are the store's.
    EXPECT_THAT(o.Details, HasSubstr("<BillToCity>Salem</BillToCity>"));
    EXPECT_THAT(o.Details, Not(HasSubstr("<BillToName>Ann")));
    EXPECT_THAT(o.Details, Not(HasSubstr("ann@example.com")));
  }
}

}  // namespace
