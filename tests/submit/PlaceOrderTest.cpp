// The payment record kept in the saved session, and the placement's refusals before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/LMSession.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "platform/LogSink.h"
#include "submit/OrderPlacement.h"
#include "tests/support/TestSupport.h"

namespace {

// Records a payment, saves the session and loads it back, so the record must be stored in the
// session file; Reset(false) then drops it again.
TEST(PaymentRecordTest, SurvivesTheSessionFileAndMarksOnlyPaidSessions) {
  CTempFolder temp;
  const std::string path = (temp / "qbw_session.sss").string();
  CLMSession paid;
  // A fresh session carries no payment record.
  EXPECT_FALSE(SessionRecordsPayment(paid));
  // The outcome fields are given as transaction code, billing status and transaction details, as
  // the checks after loading show.
  RecordPaymentInSession(paid, {"T-77", "Paid", "Transaction Approved: 77"});
  paid.Items.push_back(std::make_unique<CUploadItem>());
  ASSERT_TRUE(paid.Save(path));

  CLMSession loaded;
  ASSERT_TRUE(loaded.Load(path));
  ASSERT_TRUE(SessionRecordsPayment(loaded));
  const CPaymentOutcome outcome = PaymentFromSession(loaded);
  EXPECT_EQ(outcome.TransactionCode, "T-77");
  EXPECT_EQ(outcome.BillingStatus, "Paid");
  EXPECT_EQ(outcome.TransactionDetails, "Transaction Approved: 77");

  loaded.Reset(false);
  EXPECT_FALSE(SessionRecordsPayment(loaded)) << "a reset session starts a new order";
  EXPECT_EQ(PaymentFromSession(loaded).BillingStatus, "");
}

// The question at start about a saved order, answered either way.
struct CResubmitCase {
  // Answer is the button id the scripted interface returns; Resubmits is both the expected return
  // value and whether the saved order survives.
  const char* Name;
  int Answer;
  bool Resubmits;
};
void PrintTo(const CResubmitCase& row, std::ostream* os) { *os << row.Name; }

class ResubmissionOfferTest : public ::testing::TestWithParam<CResubmitCase> {};

// A saved session is offered once as a Yes/No question with no icon; Yes loads its item into
// order.Session and keeps the file, while No leaves the session empty and deletes the file.
TEST_P(ResubmissionOfferTest, AsksWithoutAnIconAndKeepsTheSessionOnlyForYes) {
  const CResubmitCase& c = GetParam();
  CTempFolder temp;
  const std::string path = (temp / "qbw_session.sss").string();
  CLMSession saved;
  saved.Items.push_back(std::make_unique<CUploadItem>());
  ASSERT_TRUE(saved.Save(path));

  COrder order;
  CScriptedUserInterface ui;
  // The scripted interface hands these answers to the boxes in the order they are shown.
  ui.Answers = {c.Answer};
  EXPECT_EQ(OfferResubmission(order, ui, path), c.Resubmits);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Text, "Your last print order was not submitted succesfully.  Resubmit now?");
  // The box caption is the program title.
  EXPECT_EQ(ui.Messages[0].Caption, kProgramTitle);
  EXPECT_EQ(ui.Messages[0].Buttons, EMsgButtons::YesNo);
  EXPECT_EQ(ui.Messages[0].Icon, EMsgIcon::None);
  EXPECT_EQ(order.Resubmission, c.Resubmits);
  EXPECT_EQ(order.Session.Items.size(), c.Resubmits ? 1u : 0u);
  EXPECT_EQ(std::filesystem::exists(path), c.Resubmits);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResubmissionOfferTest,
                         ::testing::Values(CResubmitCase{"YesLoadsTheSavedOrder", IDYES, true},
                                           CResubmitCase{"NoDeletesIt", IDNO, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A No to the saved order, for a session with and without a record of its charge.
enum class ECharged { kNothing, kPaid, kChargeUnderWay };
// Answers go to the first and second boxes in turn; Kept is both OfferResubmission's result and
// whether the session file still exists afterwards.
struct CDeclineCase {
  const char* Name;
  ECharged Charged;
  std::vector<int> Answers;
  const char* Second;  // the question that follows the No; nullptr: none
  bool Kept;
};
void PrintTo(const CDeclineCase& row, std::ostream* os) { *os << row.Name; }

// Log sink that keeps every line, so the test can check that exactly one line, carrying the
// invoice number, is written when a charged order is discarded.
class CRecordingLog : public CLogSink {
 public:
  void Line(const std::string& text) override { Lines.push_back(text); }
  std::vector<std::string> Lines;
};

class DeclinedSavedOrderTest : public ::testing::TestWithParam<CDeclineCase> {};

// After a No to the resubmit question an unpaid session is deleted at once, while a paid or
// charging one gets a second Yes/No question with No as the default, and only Yes there discards
// it.
TEST_P(DeclinedSavedOrderTest, APaidOrderIsDiscardedOnlyOnAYesToDiscardingAndThenLogged) {
  const CDeclineCase& c = GetParam();
  CTempFolder temp;
  const std::string path = (temp / "qbw_session.sss").string();
  CLMSession saved;
  // The invoice number quoted to the user is the first twenty characters of this id,
  // 5F0C2A9E41B7D3866E2C, as the expectations below show.
  saved.OrderId = "5F0C2A9E41B7D3866E2C9A0B1D4F7E35";
  // Only the last four digits, 1111, appear in the second question.
  saved.CardNumber = "4111111111111111";
  // Total is in pennies: 2347 appears as $23.47 in the question.
  saved.Total = 2347;
  if (c.Charged == ECharged::kPaid) RecordPaymentInSession(saved, {"T-77", "Paid", "Approved"});
  // Records a charge that was started but has no recorded outcome, which brings up the
  // may-have-been-charged wording.
  if (c.Charged == ECharged::kChargeUnderWay) RecordChargeUnderWay(saved, OrderInvoiceNumber(saved));
  saved.Items.push_back(std::make_unique<CUploadItem>());
  ASSERT_TRUE(saved.Save(path));

  COrder order;
  CScriptedUserInterface ui;
  ui.Answers = {c.Answers.begin(), c.Answers.end()};
  CRecordingLog log;
  EXPECT_EQ(OfferResubmission(order, ui, path, &log), c.Kept);

  // One box for unpaid rows and for a Yes to the first question, two when the second question
  // follows.
  ASSERT_EQ(ui.Messages.size(), c.Second != nullptr ? 2u : 1u);
  EXPECT_EQ(ui.Messages[0].Text, kResubmitQuestion);
  if (c.Second != nullptr) {
    EXPECT_EQ(ui.Messages[1].Text, c.Second);
    EXPECT_EQ(ui.Messages[1].Buttons, EMsgButtons::YesNo);
    EXPECT_EQ(ui.Messages[1].DefaultButton, IDNO);
  }
  EXPECT_EQ(std::filesystem::exists(path), c.Kept);
  EXPECT_EQ(order.Resubmission, c.Kept);
  if (c.Kept) {
    // A kept order keeps its saved id, so its invoice number is unchanged.
    EXPECT_EQ(OrderInvoiceNumber(order.Session), "5F0C2A9E41B7D3866E2C");
  }
  // Only discarding a paid or charging session is logged; discarding an unpaid one after No writes
  // nothing.
  const bool discardedCharge = !c.Kept && c.Charged != ECharged::kNothing;
  ASSERT_EQ(log.Lines.size(), discardedCharge ? 1u : 0u);
  if (discardedCharge) {
    EXPECT_NE(log.Lines[0].find("5F0C2A9E41B7D3866E2C"), std::string::npos) << log.Lines[0];
  }
}

// Exact text of the second question for a recorded payment, built from the card's last four
// digits, the total and the invoice number.
const char* const kPaidQuestion =
    "Your card ending in 1111 was charged $23.47 for this order (invoice 5F0C2A9E41B7D3866E2C), but the lab "
    "has not received it.\n\nDiscard the order anyway?\n\nYes: the order is discarded and nothing will be "
    "printed; quote the invoice number to ask for a refund.\nNo: the order is kept and sent to the lab now, "
    "without charging your card again.";
// Text for a charge whose outcome was never recorded: it says the card may have been charged and
// says the customer will be asked before the payment is tried again.
const char* const kChargedQuestion =
    "Your card ending in 1111 may have been charged $23.47 for this order (invoice 5F0C2A9E41B7D3866E2C), "
    "but the lab has not received it.\n\nDiscard the order anyway?\n\nYes: the order is discarded and "
    "nothing will be printed; quote the invoice number to ask for a refund of any charge.\nNo: the order is "
    "kept and sent to the lab now; you will be asked before the payment is tried again.";

INSTANTIATE_TEST_SUITE_P(
    Answers, DeclinedSavedOrderTest,
    ::testing::Values(
        CDeclineCase{"UnpaidNoAsksNothingMore", ECharged::kNothing, {IDNO}, nullptr, false},
        CDeclineCase{"PaidYesAsksNothingMore", ECharged::kPaid, {IDYES}, nullptr, true},
        CDeclineCase{"PaidNoThenYesDiscardsAndLogs", ECharged::kPaid, {IDNO, IDYES}, kPaidQuestion, false},
        CDeclineCase{"PaidNoThenNoKeepsAndResubmits", ECharged::kPaid, {IDNO, IDNO}, kPaidQuestion, true},
        CDeclineCase{"PaidNoThenClosedBoxKeeps", ECharged::kPaid, {IDNO, IDCANCEL}, kPaidQuestion, true},
        // Nobody at the keyboard: the box answers with its default, which keeps the order.
        CDeclineCase{"PaidNoThenTheDefaultKeeps", ECharged::kPaid, {IDNO}, kPaidQuestion, true},
        CDeclineCase{"ChargeUnderWayNoThenYesDiscardsAndLogs",
                     ECharged::kChargeUnderWay,
                     {IDNO, IDYES},
                     kChargedQuestion,
                     false},
        CDeclineCase{
            "ChargeUnderWayNoThenNoKeeps", ECharged::kChargeUnderWay, {IDNO, IDNO}, kChargedQuestion, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// One profile.ini and the settings a placement is expected to take from it.
struct CSettingsCase {
  // Expected values for one profile.ini; StandAloneFolder is the XConnect folder as returned,
  // which ends with a slash.
  const char* Name;
  const char* ProfileIni;
  CGatewaySettings Gateway;
  CWebServiceSettings WebService;
  std::string ProxyCaFile;
  bool StandAlone;
  int OrderNumber;
  std::string StandAloneFolder;
};
void PrintTo(const CSettingsCase& row, std::ostream* os) { *os << row.Name; }

// Points the application folder at a fresh temporary folder for each case, so profile.ini is read
// from there, and clears it afterwards.
class PlacementSettingsTest : public ::testing::TestWithParam<CSettingsCase> {
 protected:
  void SetUp() override { SetAppFolderForTests(m_temp.Folder()); }
  void TearDown() override { SetAppFolderForTests(""); }
  CTempFolder m_temp;
};

// Reads the settings and then rewrites every key in profile.ini; the earlier result must still
// match the row, so the settings are a copy taken at read time.
TEST_P(PlacementSettingsTest, AreReadOnceAndOutliveChangesOfProfileIni) {
  const CSettingsCase& row = GetParam();
  WriteFileBytes(m_temp / "profile.ini", row.ProfileIni);

  const CPlacementSettings settings = ReadPlacementSettings();
  // Whatever the file says later belongs to the next placement, not to this one.
  WriteFileBytes(
      m_temp / "profile.ini",
      "[Gateway]\nLiveUrl=https://moved.example/\nTestUrl=https://moved.example/t\nCaFile=/moved.pem\n"
      "[WebService]\nHost=moved.example\nSecure=0\nCaFile=/moved.pem\n"
      "[Profile]\nCaFile=/moved.pem\n[XConnect]\nEnable=0\nOrderNum=99\nFolder=/moved\n");

  EXPECT_EQ(settings.Gateway, row.Gateway);
  EXPECT_EQ(settings.WebService, row.WebService);
  EXPECT_EQ(settings.ProxyCaFile, row.ProxyCaFile);
  EXPECT_EQ(settings.Xconnect.Enable, row.StandAlone);
  EXPECT_EQ(settings.Xconnect.StoredOrderNum, row.OrderNumber);
  // OrderNum sets both the stored and the current order number.
  EXPECT_EQ(settings.Xconnect.CurrentOrderNum, row.OrderNumber);
  EXPECT_EQ(settings.Xconnect.Folder, row.StandAloneFolder);
  EXPECT_EQ(settings.ProfileIniPath, (m_temp / "profile.ini").string());
  // SessionPath is the application folder string followed directly by the session file name.
  EXPECT_EQ(settings.SessionPath, m_temp.Folder() + CLMSession::kFileName);
}

// An empty file gives the default gateway and web service settings, no CA files, stand-alone off,
// order 0 and folder /; a folder given without a trailing slash, like /lab/orders, gets one added.
INSTANTIATE_TEST_SUITE_P(
    ProfileIni, PlacementSettingsTest,
    ::testing::Values(
        CSettingsCase{"NothingSetGivesTheBuiltInHosts", "", CGatewaySettings{}, CWebServiceSettings{}, "",
                      false, 0, "/"},
        CSettingsCase{
            "EverySettingTaken",
            "[Profile]\nCaFile=/ca/order.pem\n"
            "[Gateway]\nLiveUrl=https://pay.test/live\nTestUrl=https://pay.test/try\nCaFile=/ca/pay.pem\n"
            "[WebService]\nHost=ws.test:8443\nSecure=1\nCaFile=/ca/ws.pem\n"
            "[XConnect]\nEnable=1\nOrderNum=41\nFolder=/lab/orders\n",
            CGatewaySettings{"https://pay.test/live", "https://pay.test/try", "/ca/pay.pem"},
            CWebServiceSettings{"ws.test:8443", true, "/ca/ws.pem"}, "/ca/order.pem", true, 41,
            "/lab/orders/"},
        // The test URL alone leaves the live one at its default: a half-configured test gateway
        // must never send live charges elsewhere.
        CSettingsCase{"TestGatewayAloneKeepsTheLiveDefault", "[Gateway]\nTestUrl=https://pay.test/try\n",
                      CGatewaySettings{kDefaultGatewayLiveUrl, "https://pay.test/try", ""},
                      CWebServiceSettings{}, "", false, 0, "/"},
        CSettingsCase{"SecureFlagTakesAnyNonZeroNumber", "[WebService]\nSecure=7\n", CGatewaySettings{},
                      CWebServiceSettings{kDefaultWebServiceHost, true, ""}, "", false, 0, "/"}),
    [](const ::testing::TestParamInfo<CSettingsCase>& info) { return std::string(info.param.Name); });

class PlacementRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppFolderForTests(m_temp.Folder());
    WriteFileBytes(m_temp / "profile.ini", "[Profile]\nServer=127.0.0.1\nStdPort=1\nSSLPort=1\n");
    auto product = std::make_unique<CProduct>();
    product->Name = "4x6";
    product->iMediaWidthInches1000 = 4000;
    product->iMediaHeightInches1000 = 6000;
    m_catalog.Products.push_back(std::move(product));
  }
  void TearDown() override { SetAppFolderForTests(""); }
  // A saved item whose file is ready to be sent (a copy of an original: any bytes will do).
  void AddReadyItem() {
    auto item = std::make_unique<CUploadItem>();
    // The upload file lies inside the temporary folder and is removed with it.
    item->UploadFile = (m_temp / "job1.tmp").string();
    WriteFileBytes(item->UploadFile, "picture bytes");
    m_order.Session.Items.push_back(std::move(item));
  }

  CTempFolder m_temp;
  COrderForm m_form;
  CCatalog m_catalog;
  COrder m_order;
  CScriptedUserInterface m_ui;
};

// A photo whose source file does not exist makes PlaceOrder return -1 with the preparation error
// as the last text shown, before any session file is written or any payment is recorded.
TEST_F(PlacementRefusalTest, PhotoThatCannotBeOpenedStopsBeforePaymentAndLeavesNoSession) {
  auto photo = std::make_unique<CPhoto>();
  photo->SourcePath = (m_temp / "missing.jpg").string();
  photo->FileName = "missing.jpg";
  photo->Quantity[0] = 1;
  m_order.Photos.push_back(std::move(photo));
  m_form.Card.Number = "4111111111111111";
  m_catalog.Merchant.Enabled = 1;  // a charge would go to an unreachable gateway and fail differently
  COrderPlacement placement(m_catalog, m_order, m_form, ReadPlacementSettings(), m_ui, NullLogSink());

  EXPECT_EQ(placement.PlaceOrder(), -1);

  ASSERT_FALSE(m_ui.Texts().empty());
  EXPECT_EQ(m_ui.Texts().back(), kPreparationErrorText);
  EXPECT_FALSE(std::filesystem::exists(placement.SessionPath()));
  EXPECT_FALSE(SessionRecordsPayment(m_order.Session));
}

// With a stored document, a ready item and Resubmission set, the refused connection brings up a
// timed retry box; Cancel makes PlaceOrder return 1 without success, with last status Error and an
// empty confirmation.
TEST_F(PlacementRefusalTest, UnreachableServerOffersTheRetryBoxAndCancelKeepsTheOrder) {
  auto photo = std::make_unique<CPhoto>();
  photo->SourcePath = (m_temp / "p.jpg").string();
  photo->Quantity[0] = 1;
  m_order.Photos.push_back(std::move(photo));
  AddReadyItem();
  m_order.Session.OrderDocument = "<laborder></laborder>";
  m_order.Resubmission = true;
  m_ui.Answers = {IDCANCEL};
  COrderPlacement placement(m_catalog, m_order, m_form, ReadPlacementSettings(), m_ui, NullLogSink());

  EXPECT_EQ(placement.PlaceOrder(), 1);

  EXPECT_FALSE(placement.Succeeded());
  ASSERT_EQ(m_ui.Messages.size(), 1u);
  EXPECT_TRUE(m_ui.Messages[0].Timed);
  EXPECT_EQ(m_ui.Messages[0].Text, kSubmitProblemText);
  EXPECT_EQ(GetLastOrderStatus(), "Error");
  EXPECT_EQ(GetLastOrderConfirmation(), "");
}

// Replaces the proxy session opener with a hook that records whether each request is secure and
// refuses it with -1; only one non-secure session is asked for before the placement gives up.
TEST_F(PlacementRefusalTest, SessionsAreOpenedThroughTheGivenClient) {
  AddReadyItem();
  m_order.Session.OrderDocument = "<laborder></laborder>";
  m_order.Resubmission = true;
  m_ui.Answers = {IDCANCEL};
  std::vector<bool> opened;  // secure or not, per session asked for
  CPlacementClients clients;
  clients.OpenProxySession = [&opened](CProxyClient&, bool secure) {
    opened.push_back(secure);
    return -1;
  };
  COrderPlacement placement(m_catalog, m_order, m_form, ReadPlacementSettings(), m_ui, NullLogSink(),
                            clients);

  EXPECT_EQ(placement.PlaceOrder(), 1);

  EXPECT_FALSE(placement.Succeeded());
  EXPECT_EQ(opened, std::vector<bool>{false}) << "the upload session, refused, and nothing after it";
}

// A second PlaceOrder on the same placement, made while the first waits in its retry box, returns
// -1, and the outer call still ends with 1 after Cancel.
TEST_F(PlacementRefusalTest, SecondPlacementWhileOneRunsIsRefused) {
  AddReadyItem();
  m_order.Resubmission = true;
  int inner = 0;
  // The retry box is the point where the customer's events run; a second click lands there.
  struct CReentrantUi : CScriptedUserInterface {
    std::function<void()> OnBox;
    int TimedMessageBox(const std::string&, const std::string&, EMsgButtons, EMsgIcon, int, int,
                        const std::string&, bool& a) override {
      // The nested placement runs from inside the box, and only then does the box answer Cancel.
      if (OnBox) OnBox();
      a = true;
      return IDCANCEL;
    }
  } ui;
  COrderPlacement reentrant(m_catalog, m_order, m_form, ReadPlacementSettings(), ui, NullLogSink());
  // Set after construction, because the lambda needs the placement it calls back into.
  ui.OnBox = [&] { inner = reentrant.PlaceOrder(); };

  EXPECT_EQ(reentrant.PlaceOrder(), 1);
  EXPECT_EQ(inner, -1);
}

}  // namespace
