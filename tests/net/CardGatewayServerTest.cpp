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
  // The year index counts from 2007 and the month index from zero, as the reply-reading test's 11
  // and 5 sent as 12/2012 show. This card therefore expires a year after the current year.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {number, 5, local.tm_year + 1900 + 1 - 2007, "123"};
}

class GatewaySandboxTest : public ::testing::Test {
 protected:
  // The sandbox knows one merchant login and key. The client trusts the server's own CA, and its
  // empty second argument gives no test endpoint. CaptureMethod 1 asks for an immediate capture of
  // 1999 pennies.
  void SetUp() override {
    ASSERT_TRUE(m_server.State().WriteFile("gateway/merchants.txt", "demo-login|demo-key\n"));
    ASSERT_TRUE(m_server.Start()) << m_server.LastError();
    m_client = std::make_unique<CCardGatewayClient>(GatewayUrl(), "");
    m_client->SetCaFile(m_server.CaFile());
    m_request.LoginId = "demo-login";
    m_request.TransactionKey = "demo-key";
    m_request.CaptureMethod = 1;
    m_request.Card = CardAYearAhead("4111111111111111");
    m_request.TotalPennies = 1999;
    m_request.Customer.FirstName = "Jo";
    m_request.Customer.Email = "jo@example.com";
  }

  std::string GatewayUrl() const {
    return "https://127.0.0.1:" + std::to_string(m_server.TlsPort()) + "/gateway/transact.dll";
  }
  // One event per transaction the sandbox saw: transaction id, type, amount in dollars, response
  // code and the card's last four digits.
  std::vector<std::string> Charges() { return m_server.State().EventsOf("GATEWAY"); }

  CTempFolder m_folder;
  CReferenceServer m_server{m_folder.Path()};
  std::unique_ptr<CCardGatewayClient> m_client;
  CPaymentRequest m_request;
  CPaymentOutcome m_outcome;
  CScriptedUserInterface m_ui;
};

TEST_F(GatewaySandboxTest, CaptureIsApprovedAndChargedExactlyOnce) {
  ASSERT_TRUE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  ASSERT_EQ(Charges().size(), 1u);
  const std::string id = m_client->TransactionId();
  // 1999 pennies is sent as 19.99, and response code 1 is an approval. An approval shows nothing
  // to the user.
  EXPECT_EQ(Charges()[0], id + " AUTH_CAPTURE 19.99 1 1111");
  EXPECT_EQ(m_outcome.TransactionCode, id);
  EXPECT_EQ(m_outcome.BillingStatus, "Paid");
  EXPECT_EQ(m_outcome.TransactionDetails, "Transaction Approved: " + id);
  EXPECT_TRUE(m_ui.Texts().empty());
}

TEST_F(GatewaySandboxTest, CaptureMethodZeroOnlyAuthorizes) {
  // CaptureMethod 0 sends AUTH_ONLY, and the outcome is Authorized instead of Paid.
  m_request.CaptureMethod = 0;
  ASSERT_TRUE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_NE(m_client->RequestBody().find("&x_type=AUTH_ONLY&"), std::string::npos);
  ASSERT_EQ(Charges().size(), 1u);
  EXPECT_NE(Charges()[0].find(" AUTH_ONLY 19.99 1 "), std::string::npos);
  EXPECT_EQ(m_outcome.BillingStatus, "Authorized");
  EXPECT_EQ(m_outcome.TransactionDetails, "Transaction Authorized");
}

struct RefusalCase {
  const char* Name;
  std::string Card;
  int Pennies;
  std::string Key;
  std::string Message;
  // A transaction the sandbox did not count is logged with id 0, which the test detects as a
  // leading "0 ".
  bool Recorded;  // whether the sandbox counted a transaction on the card
};

class GatewayRefusalTest : public GatewaySandboxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GatewayRefusalTest, ShowsGatewayReasonAndTakesNoPayment) {
  m_request.Card.Number = GetParam().Card;
  m_request.TotalPennies = GetParam().Pennies;
  m_request.TransactionKey = GetParam().Key;
  EXPECT_FALSE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{GetParam().Message});
  EXPECT_EQ(m_outcome.TransactionDetails, GetParam().Message);
  EXPECT_EQ(m_outcome.BillingStatus, "");
  EXPECT_EQ(Charges().size(), 1u);
  EXPECT_EQ(Charges()[0].rfind("0 ", 0) != 0, GetParam().Recorded) << Charges()[0];
}

// The sandbox declines card 4222222222222 and the amount 15.02, and reports a processing error for
// 15.03. These are still counted. A wrong key or a card number with a bad check digit is refused
// before any transaction is counted.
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
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

// A second charge after an approved one of invoice "INV-1" and 19.99: the sandbox refuses a repeat
// of both as a duplicate, and only a repeat of a charge without a recorded answer reads that
// refusal as the earlier payment.
struct DuplicateCase {
  const char* Name;
  std::string Invoice;
  int Pennies;
  bool Repeat;
  bool Duplicate;  // the sandbox refuses it as a duplicate
  bool Paid;       // the payment step reports the order paid
  std::string Message;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const DuplicateCase& row, std::ostream* os) { *os << row.Name; }

class GatewayDuplicateTest : public GatewaySandboxTest,
                             public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(GatewayDuplicateTest, RepeatedInvoiceAndAmountIsNeverChargedTwice) {
  m_request.InvoiceNumber = "INV-1";
  ASSERT_TRUE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  const std::string first = m_client->TransactionId();
  EXPECT_NE(m_client->RequestBody().find("&x_invoice_num=INV-1"), std::string::npos);

  // A fresh client proves that duplicate detection happens at the gateway, not in client state.
  // Repeat marks a retry of a charge whose answer was never recorded.
  auto again = std::make_unique<CCardGatewayClient>(GatewayUrl(), "");
  again->SetCaFile(m_server.CaFile());
  m_request.InvoiceNumber = GetParam().Invoice;
  m_request.TotalPennies = GetParam().Pennies;
  m_request.Repeat = GetParam().Repeat;
  EXPECT_EQ(TakePayment(*again, m_request, m_outcome, m_ui, DayLogSink()), GetParam().Paid);

  const std::vector<std::string> records = Charges();
  ASSERT_EQ(records.size(), 2u);
  if (GetParam().Duplicate) {
    // The duplicate reply has response code 3 and the duplicate reason. It names the first
    // charge's id and is itself logged with code 3.
    EXPECT_EQ(again->ResponseCode(), 3);
    EXPECT_EQ(again->ReasonCode(), kGatewayReasonDuplicate);
    EXPECT_EQ(again->ReasonText(), "A duplicate transaction has been submitted.");
    EXPECT_EQ(again->TransactionId(), first) << "the duplicate names the charge it repeats";
    EXPECT_EQ(records[1].substr(records[1].find(' ')), " AUTH_CAPTURE 19.99 3 1111");
  } else {
    EXPECT_EQ(again->ResponseCode(), 1);
    EXPECT_NE(again->TransactionId(), first);
  }
  EXPECT_EQ(m_ui.Texts(), GetParam().Message.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{GetParam().Message});
  // Only a repeat that is refused as a duplicate takes its outcome from the first charge; a new
  // charge refused this way stays an error.
  if (GetParam().Duplicate && GetParam().Paid) {
    EXPECT_EQ(m_outcome.BillingStatus, "Paid");
    EXPECT_EQ(m_outcome.TransactionCode, first);
    EXPECT_EQ(m_outcome.TransactionDetails, "Transaction Approved Earlier: " + first);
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
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.Name); });

// A declined charge leaves no invoice behind, so the same invoice on the next card is not refused
// as a duplicate.
TEST_F(GatewaySandboxTest, DeclinedChargeLeavesNoInvoiceToRefuseLater) {
  m_request.InvoiceNumber = "INV-9";
  m_request.Card.Number = "4222222222222";
  ASSERT_FALSE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  m_request.Card.Number = "4111111111111111";
  EXPECT_TRUE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()))
      << "the customer's next card is charged";
  EXPECT_EQ(m_client->ResponseCode(), 1);
}

TEST_F(GatewaySandboxTest, CustomerFieldsAndOutcomeAreWrittenToTheDayLog) {
  CTempFolder logs;
  // Logging is switched off again before the assertion, so a failed payment cannot leave it on for
  // later tests.
  SetLogging(true, logs.Folder());
  m_request.Customer.City = "Salem";
  const bool paid = TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink());
  SetLogging(false, "");
  ASSERT_TRUE(paid);
  // Each customer field is one "cc_http.csName = value" line ending in CRLF, in a fixed order.
  // Empty fields are written too, and the outcome text comes last.
  EXPECT_EQ(ReadFileBytes(logs / DayLogName(std::time(nullptr))),
            "cc_http.csEmail = jo@example.com\r\ncc_http.csFirstName = Jo\r\ncc_http.csLastName = \r\n"
            "cc_http.csAddress = \r\ncc_http.csCity = Salem\r\ncc_http.csState = \r\ncc_http.csZip = \r\n"
            "cc_http.csPhone = \r\nTransaction Approved: " +
                m_client->TransactionId() + "\r\n");
}

TEST_F(GatewaySandboxTest, GatewayWithUnknownCaIsRefusedAndNoCardDataSent) {
  // Without SetCaFile, the sandbox's certificate fails verification before any request is sent.
  // That is why no charge is logged and the message gets kUnverifiedGatewayText appended.
  CCardGatewayClient stranger(GatewayUrl(), "");  // trusts only the system's CAs
  EXPECT_FALSE(TakePayment(stranger, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_TRUE(Charges().empty());
  ASSERT_EQ(m_ui.Texts().size(), 1u);
  EXPECT_EQ(m_ui.Texts()[0],
            std::string("Error Processing Credit Card Transaction") + kUnverifiedGatewayText);
  EXPECT_EQ(m_outcome.TransactionDetails, "");
}

TEST_F(GatewaySandboxTest, UnreachableGatewayShowsProcessingError) {
  // A connection that cannot be made shows only the generic processing error.
  CCardGatewayClient nowhere("https://127.0.0.1:1/gateway/transact.dll", "");
  EXPECT_FALSE(TakePayment(nowhere, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Processing Credit Card Transaction"});
}

TEST_F(GatewaySandboxTest, TestModeUsesTheTestEndpoint) {
  // The second argument is the test endpoint. With test mode on, the payment goes there, not to
  // the main URL.
  CCardGatewayClient testClient("https://127.0.0.1:1/gateway/transact.dll", GatewayUrl());
  testClient.SetCaFile(m_server.CaFile());
  testClient.SetTestMode(true);
  EXPECT_TRUE(TakePayment(testClient, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(Charges().size(), 1u);
}

TEST_F(GatewaySandboxTest, PlainHttpRequestIsNotServed) {
  // The poster speaks TLS whatever the URL says, so the plain port cannot be used by mistake.
  CCardGatewayClient plain("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/gateway/transact.dll",
                           "");
  plain.SetCaFile(m_server.CaFile());
  EXPECT_FALSE(TakePayment(plain, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_TRUE(Charges().empty());
}

// Replies the sandbox never gives, from a canned HTTPS server.
class GatewayReplyReadingTest : public ::testing::Test {
 protected:
  // Fresh certificates are written to the folder. The canned server serves them and answers each
  // request with the reply set by Reply.
  void SetUp() override {
    CServerCertificates certs;
    std::string error;
    ASSERT_TRUE(MakeServerCertificates(certs, error)) << error;
    WriteFileBytes(m_folder / "ca.pem", certs.CaPem);
    WriteFileBytes(m_folder / "cert.pem", certs.CertPem);
    WriteFileBytes(m_folder / "key.pem", certs.KeyPem);
    m_server =
        std::make_unique<CWebTestServer>((m_folder / "cert.pem").string(), (m_folder / "key.pem").string());
    m_client = std::make_unique<CCardGatewayClient>(
        "https://127.0.0.1:" + std::to_string(m_server->Port()) + "/gateway/transact.dll", "");
    m_client->SetCaFile((m_folder / "ca.pem").string());
    m_request.Card = CardAYearAhead("4111111111111111");
    // Fixed indexes make the sent expiry known: month index 11 and year index 5 are sent as
    // 12/2012, and 1234 pennies as 12.34.
    m_request.Card.MonthIndex = 11;
    m_request.Card.YearIndex = 5;
    m_request.TotalPennies = 1234;
  }

  CTempFolder m_folder;
  std::unique_ptr<CWebTestServer> m_server;
  std::unique_ptr<CCardGatewayClient> m_client;
  CPaymentRequest m_request;
  CPaymentOutcome m_outcome;
  CScriptedUserInterface m_ui;
};

// A lone code with no reason field reads as an error with the reason Unknown, which also becomes
// the transaction code.
TEST_F(GatewayReplyReadingTest, SingleCharacterReplyIsAnUnknownError) {
  m_server->Reply({200, "3", "text/plain"});
  EXPECT_FALSE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Transaction Error: Unknown"});
  EXPECT_EQ(m_outcome.TransactionCode, "Unknown");
  ASSERT_EQ(m_server->Requests().size(), 1u);
  EXPECT_NE(m_server->Requests()[0].Body.find("&x_exp_date=12/2012&x_amount=12.34&"), std::string::npos);
  EXPECT_EQ(m_server->Requests()[0].UserAgent, "ZERUZO(0.9/;p)");
}

// An approval cut short before the transaction id keeps "Error" as its code but still counts as
// paid.
TEST_F(GatewayReplyReadingTest, ApprovalWithoutTransactionIdKeepsErrorAsCode) {
  m_server->Reply({200, "1|1|1|approved", "text/plain"});
  m_request.CaptureMethod = 1;
  EXPECT_TRUE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_outcome.TransactionCode, "Error");
  EXPECT_EQ(m_outcome.TransactionDetails, "Transaction Approved: Error");
}

// An empty body cannot be read at all and gives the generic processing error.
TEST_F(GatewayReplyReadingTest, EmptyReplyIsAProcessingError) {
  m_server->Reply({200, "", "text/plain"});
  EXPECT_FALSE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{"Error Processing Credit Card Transaction"});
}

// A reply that takes no payment, and whether it is a whole refusal, which alone settles that
// nothing was charged.
struct CRefusalReplyCase {
  const char* Name;
  int Status;
  std::string Body;
  bool Refusal;
};
void PrintTo(const CRefusalReplyCase& row, std::ostream* os) { *os << row.Name; }

class GatewayRefusalReply : public GatewayReplyReadingTest,
                            public ::testing::WithParamInterface<CRefusalReplyCase> {};

// A reply is a whole refusal only with status 200, a bare code of 2 or 3, and fields through the
// seventh, the transaction id. An error page, code 4, "2x", a cut reply or a lone code all fail
// that test, though none of them pays.
TEST_P(GatewayRefusalReply, IsAWholeRefusalOnlyWhenItSaysSoInFull) {
  m_server->Reply({GetParam().Status, GetParam().Body, "text/plain"});
  EXPECT_FALSE(TakePayment(*m_client, m_request, m_outcome, m_ui, DayLogSink()));
  EXPECT_EQ(m_client->ReplyIsRefusal(), GetParam().Refusal);
  EXPECT_EQ(m_outcome.BillingStatus, "");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GatewayRefusalReply,
    ::testing::Values(
        CRefusalReplyCase{"Declined", 200,
                          "2|1|2|This transaction has been declined.||P|0|inv||12.34|CC|AUTH_ONLY", true},
        CRefusalReplyCase{"Error", 200, "3|1|6|The credit card number is invalid.||P|0", true},
        CRefusalReplyCase{"DeclineOnAnErrorPage", 503, "2|1|2|This transaction has been declined.||P|0",
                          false},
        CRefusalReplyCase{"ServerErrorPage", 500, "<html><body>Internal Server Error</body></html>", false},
        CRefusalReplyCase{"UnknownCode", 200, "4|1|252|Held for review.||P|4711", false},
        CRefusalReplyCase{"CodeWithTrailingText", 200, "2x|1|2|Declined.||P|0", false},
        CRefusalReplyCase{"CutBeforeTheTransactionId", 200, "2|1|2|This transaction has", false},
        CRefusalReplyCase{"SingleCharacter", 200, "3", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
