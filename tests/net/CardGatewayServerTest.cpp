// Payments against the reference server's gateway sandbox, and the payment step's reading of replies.
#include <gtest/gtest.h>

#include <ctime>

#include "appcore/DayLog.h"
#include "net/CardGatewayClient.h"
#include "server/ReferenceServer.h"
#include "server/ServerCertificates.h"
#include "tests/net/WebTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

// An expiry a year ahead of today, as the order form's indexes.
CPaymentCard CardAYearAhead(const std::string& number) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {number, 5, local.tm_year + 1900 + 1 - 2007, "123"};
}

class GatewaySandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.State().WriteFile("gateway/merchants.txt", "demo-login|demo-key\n"));
    ASSERT_TRUE(server.Start()) << server.LastError();
    client = std::make_unique<CCardGatewayClient>(GatewayUrl(), "");
    client->SetCaFile(server.CaFile());
    request.loginId = "demo-login";
    request.transactionKey = "demo-key";
    request.captureMethod = 1;
    request.card = CardAYearAhead("4111111111111111");
    request.totalPennies = 1999;
    request.customer.firstName = "Jo";
    request.customer.email = "jo@example.com";
  }

  std::string GatewayUrl() const {
    return "https://127.0.0.1:" + std::to_string(server.TlsPort()) + "/gateway/transact.dll";
  }
  std::vector<std::string> Charges() { return server.State().EventsOf("GATEWAY"); }

  CTempFolder folder;
  CReferenceServer server{folder.Path()};
  std::unique_ptr<CCardGatewayClient> client;
  CPaymentRequest request;
  CPaymentOutcome outcome;
  CScriptedUserInterface ui;
};

TEST_F(GatewaySandboxTest, CaptureIsApprovedAndChargedExactlyOnce) {
  ASSERT_TRUE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  ASSERT_EQ(Charges().size(), 1u);
  const std::string id = client->TransactionId();
  EXPECT_EQ(Charges()[0], id + " AUTH_CAPTURE 19.99 1 1111");
  EXPECT_EQ(outcome.transactionCode, id);
  EXPECT_EQ(outcome.billingStatus, "Paid");
  EXPECT_EQ(outcome.transactionDetails, "Transaction Approved: " + id);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(GatewaySandboxTest, CaptureMethodZeroOnlyAuthorizes) {
  request.captureMethod = 0;
  ASSERT_TRUE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  EXPECT_NE(client->RequestBody().find("&x_type=AUTH_ONLY&"), std::string::npos);
  ASSERT_EQ(Charges().size(), 1u);
  EXPECT_NE(Charges()[0].find(" AUTH_ONLY 19.99 1 "), std::string::npos);
  EXPECT_EQ(outcome.billingStatus, "Authorized");
  EXPECT_EQ(outcome.transactionDetails, "Transaction Authorized");
}

struct RefusalCase {
  const char* name;
  std::string card;
  int pennies;
  std::string key;
  std::string message;
  bool recorded;  // whether the sandbox counted a transaction on the card
};

class GatewayRefusalTest : public GatewaySandboxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GatewayRefusalTest, ShowsGatewayReasonAndTakesNoPayment) {
  request.card.number = GetParam().card;
  request.totalPennies = GetParam().pennies;
  request.transactionKey = GetParam().key;
  EXPECT_FALSE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(outcome.transactionDetails, GetParam().message);
  EXPECT_EQ(outcome.billingStatus, "");
  EXPECT_EQ(Charges().size(), 1u);
  EXPECT_EQ(Charges()[0].rfind("0 ", 0) != 0, GetParam().recorded) << Charges()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, GatewayRefusalTest,
    ::testing::Values(
        RefusalCase{"DeclinedCard", "4222222222222", 1999, "demo-key",
                    "Transaction Declined: This transaction has been declined.", true},
        RefusalCase{"DeclinedAmount", "4111111111111111", 1502, "demo-key",
                    "Transaction Declined: This transaction has been declined.", true},
        RefusalCase{"ProcessingError", "4111111111111111", 1503, "demo-key",
                    "Transaction Error: An error occurred during processing. Please try again in 5 minutes.",
                    true},
        RefusalCase{
            "WrongMerchantKey", "4111111111111111", 1999, "stolen-key",
            "Transaction Error: The merchant login ID or password is invalid or the account is inactive.",
            false},
        RefusalCase{"BadCardNumber", "4111111111111112", 1999, "demo-key",
                    "Transaction Error: The credit card number is invalid.", false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A second charge after an approved one of invoice "INV-1" and 19.99: the sandbox refuses a repeat
// of both as a duplicate, and only a repeat of a charge without a recorded answer reads that
// refusal as the earlier payment.
struct DuplicateCase {
  const char* name;
  std::string invoice;
  int pennies;
  bool repeat;
  bool duplicate;  // the sandbox refuses it as a duplicate
  bool paid;       // the payment step reports the order paid
  std::string message;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const DuplicateCase& row, std::ostream* os) { *os << row.name; }

class GatewayDuplicateTest : public GatewaySandboxTest,
                             public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(GatewayDuplicateTest, RepeatedInvoiceAndAmountIsNeverChargedTwice) {
  request.invoiceNumber = "INV-1";
  ASSERT_TRUE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  const std::string first = client->TransactionId();
  EXPECT_NE(client->RequestBody().find("&x_invoice_num=INV-1"), std::string::npos);

  auto again = std::make_unique<CCardGatewayClient>(GatewayUrl(), "");
  again->SetCaFile(server.CaFile());
  request.invoiceNumber = GetParam().invoice;
  request.totalPennies = GetParam().pennies;
  request.repeat = GetParam().repeat;
  EXPECT_EQ(TakePayment(*again, request, outcome, ui, DayLogSink()), GetParam().paid);

  const std::vector<std::string> records = Charges();
  ASSERT_EQ(records.size(), 2u);
  if (GetParam().duplicate) {
    EXPECT_EQ(again->ResponseCode(), 3);
    EXPECT_EQ(again->ReasonCode(), kGatewayReasonDuplicate);
    EXPECT_EQ(again->ReasonText(), "A duplicate transaction has been submitted.");
    EXPECT_EQ(again->TransactionId(), first) << "the duplicate names the charge it repeats";
    EXPECT_EQ(records[1].substr(records[1].find(' ')), " AUTH_CAPTURE 19.99 3 1111");
  } else {
    EXPECT_EQ(again->ResponseCode(), 1);
    EXPECT_NE(again->TransactionId(), first);
  }
  EXPECT_EQ(ui.Texts(), GetParam().message.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{GetParam().message});
  if (GetParam().duplicate && GetParam().paid) {
    EXPECT_EQ(outcome.billingStatus, "Paid");
    EXPECT_EQ(outcome.transactionCode, first);
    EXPECT_EQ(outcome.transactionDetails, "Transaction Approved Earlier: " + first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, GatewayDuplicateTest,
    ::testing::Values(DuplicateCase{"RepeatOfTheSameChargeIsTheEarlierPayment", "INV-1", 1999, true, true,
                                    true, ""},
                      DuplicateCase{"NewChargeRefusedAsDuplicateIsAnError", "INV-1", 1999, false, true, false,
                                    "Transaction Error: A duplicate transaction has been submitted."},
                      DuplicateCase{"OtherAmountIsCharged", "INV-1", 2999, true, false, true, ""},
                      DuplicateCase{"OtherInvoiceIsCharged", "INV-2", 1999, true, false, true, ""},
                      DuplicateCase{"NoInvoiceIsCharged", "", 1999, false, false, true, ""}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST_F(GatewaySandboxTest, DeclinedChargeLeavesNoInvoiceToRefuseLater) {
  request.invoiceNumber = "INV-9";
  request.card.number = "4222222222222";
  ASSERT_FALSE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  request.card.number = "4111111111111111";
  EXPECT_TRUE(TakePayment(*client, request, outcome, ui, DayLogSink()))
      << "the customer's next card is charged";
  EXPECT_EQ(client->ResponseCode(), 1);
}

TEST_F(GatewaySandboxTest, CustomerFieldsAndOutcomeAreWrittenToTheDayLog) {
  CTempFolder logs;
  SetLogging(true, logs.Folder());
  request.customer.city = "Salem";
  const bool paid = TakePayment(*client, request, outcome, ui, DayLogSink());
  SetLogging(false, "");
  ASSERT_TRUE(paid);
  EXPECT_EQ(ReadFileBytes(logs / DayLogName(std::time(nullptr))),
            "cc_http.csEmail = jo@example.com\r\ncc_http.csFirstName = Jo\r\ncc_http.csLastName = \r\n"
            "cc_http.csAddress = \r\ncc_http.csCity = Salem\r\ncc_http.csState = \r\ncc_http.csZip = \r\n"
            "cc_http.csPhone = \r\nTransaction Approved: " +
                client->TransactionId() + "\r\n");
}

TEST_F(GatewaySandboxTest, GatewayWithUnknownCaIsRefusedAndNoCardDataSent) {
  CCardGatewayClient stranger(GatewayUrl(), "");  // trusts only the system's CAs
  EXPECT_FALSE(TakePayment(stranger, request, outcome, ui, DayLogSink()));
  EXPECT_TRUE(Charges().empty());
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], std::string("Error Processing Credit Card Transaction") + kUnverifiedGatewayText);
  EXPECT_EQ(outcome.transactionDetails, "");
}

TEST_F(GatewaySandboxTest, UnreachableGatewayShowsProcessingError) {
  CCardGatewayClient nowhere("https://127.0.0.1:1/gateway/transact.dll", "");
  EXPECT_FALSE(TakePayment(nowhere, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Error Processing Credit Card Transaction"});
}

TEST_F(GatewaySandboxTest, TestModeUsesTheTestEndpoint) {
  CCardGatewayClient testClient("https://127.0.0.1:1/gateway/transact.dll", GatewayUrl());
  testClient.SetCaFile(server.CaFile());
  testClient.SetTestMode(true);
  EXPECT_TRUE(TakePayment(testClient, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(Charges().size(), 1u);
}

TEST_F(GatewaySandboxTest, PlainHttpRequestIsNotServed) {
  // The poster speaks TLS whatever the URL says, so the plain port cannot be used by mistake.
  CCardGatewayClient plain("http://127.0.0.1:" + std::to_string(server.Port()) + "/gateway/transact.dll", "");
  plain.SetCaFile(server.CaFile());
  EXPECT_FALSE(TakePayment(plain, request, outcome, ui, DayLogSink()));
  EXPECT_TRUE(Charges().empty());
}

// Replies the sandbox never gives, from a canned HTTPS server.
class GatewayReplyReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CServerCertificates certs;
    std::string error;
    ASSERT_TRUE(MakeServerCertificates(certs, error)) << error;
    WriteFileBytes(folder / "ca.pem", certs.caPem);
    WriteFileBytes(folder / "cert.pem", certs.certPem);
    WriteFileBytes(folder / "key.pem", certs.keyPem);
    server = std::make_unique<CWebTestServer>((folder / "cert.pem").string(), (folder / "key.pem").string());
    client = std::make_unique<CCardGatewayClient>(
        "https://127.0.0.1:" + std::to_string(server->Port()) + "/gateway/transact.dll", "");
    client->SetCaFile((folder / "ca.pem").string());
    request.card = CardAYearAhead("4111111111111111");
    request.card.monthIndex = 11;
    request.card.yearIndex = 5;
    request.totalPennies = 1234;
  }

  CTempFolder folder;
  std::unique_ptr<CWebTestServer> server;
  std::unique_ptr<CCardGatewayClient> client;
  CPaymentRequest request;
  CPaymentOutcome outcome;
  CScriptedUserInterface ui;
};

TEST_F(GatewayReplyReadingTest, SingleCharacterReplyIsAnUnknownError) {
  server->Reply({200, "3", "text/plain"});
  EXPECT_FALSE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Transaction Error: Unknown"});
  EXPECT_EQ(outcome.transactionCode, "Unknown");
  ASSERT_EQ(server->Requests().size(), 1u);
  EXPECT_NE(server->Requests()[0].body.find("&x_exp_date=12/2012&x_amount=12.34&"), std::string::npos);
  EXPECT_EQ(server->Requests()[0].userAgent, "ZERUZO(0.9/;p)");
}

TEST_F(GatewayReplyReadingTest, ApprovalWithoutTransactionIdKeepsErrorAsCode) {
  server->Reply({200, "1|1|1|approved", "text/plain"});
  request.captureMethod = 1;
  EXPECT_TRUE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(outcome.transactionCode, "Error");
  EXPECT_EQ(outcome.transactionDetails, "Transaction Approved: Error");
}

TEST_F(GatewayReplyReadingTest, EmptyReplyIsAProcessingError) {
  server->Reply({200, "", "text/plain"});
  EXPECT_FALSE(TakePayment(*client, request, outcome, ui, DayLogSink()));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Error Processing Credit Card Transaction"});
}

}  // namespace
