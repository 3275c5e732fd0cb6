// The card-payment gateway client: name/value request (protocol 3.1), delimited reply, and the payment step
// of an order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/HttpPoster.h"

class CLogSink;
class CUserInterface;
class CIniFile;
struct COrderForm;

// profile.ini settings of the gateway, with their built-in defaults. The CA file names a PEM CA to
// trust besides the system's (a private or test gateway); empty trusts the system's CAs only.
inline constexpr const char* kGatewaySection = "Gateway";
inline constexpr const char* kGatewayLiveUrlKey = "LiveUrl";
inline constexpr const char* kGatewayTestUrlKey = "TestUrl";
inline constexpr const char* kGatewayCaFileKey = "CaFile";
inline constexpr const char* kDefaultGatewayLiveUrl =
    "https://gateway.lumora-lab.example/gateway/transact.dll";
inline constexpr const char* kDefaultGatewayTestUrl =
    "https://test-gateway.lumora-lab.example/gateway/transact.dll";

// Added to the payment error when the gateway's certificate could not be verified.
inline constexpr const char* kUnverifiedGatewayText =
    "\n\nThe payment gateway's security certificate could not be verified, so your card details were "
    "not sent.";

// The agent text the gateway sees.
inline constexpr const char* kGatewayAgent = "ZERUZO(0.9/;p)";

// The reason code with which the gateway refuses a transaction that repeats an approved one (same
// invoice number and amount within its duplicate window).
inline constexpr int kGatewayReasonDuplicate = 11;

// The card as the order form holds it.
struct CPaymentCard {
  std::string Number;
  int MonthIndex = 0;  // 0 = January
  int YearIndex = 0;   // 0 = 2007
  std::string SecurityCode;
};

// The customer's details sent along with the card; empty ones are left out of the request.
struct CPaymentCustomer {
  std::string FirstName;
  std::string LastName;
  std::string Address;
  std::string City;
  std::string State;
  std::string Country;  // never filled by the program and never sent
  std::string Zip;
  std::string Phone;
  std::string Email;
};

// The bill-to fields of the customer's order form.
CPaymentCustomer PaymentCustomerFrom(const COrderForm& form);

// "%02d/%d" of month index + 1 and year index + 2007: month 11, year 5 give "12/2012".
std::string FormatGatewayExpiry(int monthIndex, int yearIndex);
// Pennies as a decimal amount with two places and a full stop, no currency sign: 1234 gives "12.34".
std::string FormatGatewayAmount(int pennies);
// The first maxChars characters of a request body, where a %XX escape counts as the one character
// it stands for and is kept or dropped whole.
std::string CutGatewayBody(const std::string& body, std::size_t maxChars);

// One object per payment attempt.
class CCardGatewayClient {
 public:
  // The gateway's live and test endpoints; the test one is used only after SetTestMode(true).
  CCardGatewayClient(std::string liveUrl = kDefaultGatewayLiveUrl,
                     std::string testUrl = kDefaultGatewayTestUrl);

  void SetTestMode(bool test) { m_testMode = test; }
  void SetCaFile(const std::string& caFile) { m_poster.SetCaFile(caFile); }
  void SetCustomer(const CPaymentCustomer& customer) { m_customer = customer; }
  // Sent as x_invoice_num when not empty: the gateway's duplicate check recognises a repeated
  // charge of the same order by it.
  void SetInvoiceNumber(const std::string& invoice) { m_invoiceNumber = invoice; }

  // Send x_type "AUTH_ONLY" or "AUTH_CAPTURE". true when the exchange itself succeeded (whatever
  // the gateway decided: read ResponseCode).
  bool Authorize(const std::string& login, const std::string& key, const std::string& cardNumber,
                 const std::string& expiry, const std::string& amount, const std::string& cardCode);
  bool AuthorizeAndCapture(const std::string& login, const std::string& key, const std::string& cardNumber,
                           const std::string& expiry, const std::string& amount, const std::string& cardCode);

  // The request body in the gateway's fixed field order, cut at 1,024 characters (CutGatewayBody).
  // Values are sent as they are but for the bytes that would break a form body, which are %XX-encoded.
  std::string BuildRequestBody(const std::string& type, const std::string& login, const std::string& key,
                               const std::string& cardNumber, const std::string& expiry,
                               const std::string& amount, const std::string& cardCode,
                               const std::string& transactionId = "") const;

  // Splits a reply at every "|" into the reply fields.
  void ParseReply(const std::string& reply);

  // First field as a decimal number (1 approved, 2 declined, anything else an error); -1 with no fields.
  int ResponseCode() const;
  // Seventh field, or "Error" when there are fewer than seven.
  std::string TransactionId() const;
  // Fourth field, or "Unknown" when there are fewer than four.
  std::string ReasonText() const;
  // Third field as a decimal number; -1 when there are fewer than three.
  int ReasonCode() const;

  // Whether the reply is a well-formed refusal: an HTTP 2xx answer whose first field is exactly "2"
  // (declined) or "3" (error) and that carries every field up to the transaction id. Anything else
  // that came back (an error page, an unknown code, a reply cut short) says nothing sure about the
  // charge.
  bool ReplyIsRefusal() const;
  // HTTP status of the reply; 0 when none arrived.
  int HttpStatus() const { return m_poster.Status(); }

  const std::vector<std::string>& ReplyFields() const { return m_fields; }
  const std::string& RequestBody() const { return m_requestBody; }
  bool TransportOk() const { return m_transportOk; }
  unsigned LastSystemError() const { return m_poster.LastError(); }
  const std::string& LastErrorText() const { return m_poster.LastErrorText(); }

 private:
  bool Run(const char* type, const std::string& login, const std::string& key, const std::string& cardNumber,
           const std::string& expiry, const std::string& amount, const std::string& cardCode);

  CHttpPoster m_poster;
  std::string m_liveUrl;
  std::string m_testUrl;
  bool m_testMode = false;
  CPaymentCustomer m_customer;
  std::string m_invoiceNumber;
  std::string m_method = "CC";
  std::string m_delimitData = "true";
  std::string m_delimiter = "|";
  std::string m_relayResponse = "false";
  std::vector<std::string> m_fields;
  std::string m_requestBody;
  bool m_transportOk = false;
};

// Where the gateway is and what its certificate is checked against, as one value.
struct CGatewaySettings {
  std::string LiveUrl = kDefaultGatewayLiveUrl;
  std::string TestUrl = kDefaultGatewayTestUrl;
  std::string CaFile;  // empty: the system's CAs only
  bool operator==(const CGatewaySettings&) const = default;
};
// The gateway settings of profile.ini ([Gateway] LiveUrl, TestUrl, CaFile), each with its default.
CGatewaySettings ReadGatewaySettings(const CIniFile& profileIni);
// A client for the gateway that settings name.
std::unique_ptr<CCardGatewayClient> MakeGatewayClient(const CGatewaySettings& settings);

// What one payment needs besides the customer: the merchant keys and the order's card and total.
struct CPaymentRequest {
  std::string LoginId;
  std::string TransactionKey;
  int CaptureMethod = 0;  // 1 charges at once; anything else only authorises
  CPaymentCard Card;
  int TotalPennies = 0;
  CPaymentCustomer Customer;
  std::string InvoiceNumber;  // the order's own, sent with every charge of that order
  // A charge sent again because an earlier one of the same order got no recorded answer: the
  // gateway's duplicate refusal then means that the earlier one went through.
  bool Repeat = false;
};

// What the order document records of the payment.
struct CPaymentOutcome {
  std::string TransactionCode;
  std::string BillingStatus;       // "Paid", "Authorized" or empty
  std::string TransactionDetails;  // "Transaction Approved: <id>", "Transaction Declined: <reason>"...
};

// The payment step of an order: logs the customer fields to log, charges or authorises, fills outcome and
// shows the refusal through ui. true only for an approved card, or for a repeat that the gateway
// refuses as a duplicate of the earlier approved charge (recorded as paid, nothing charged again).
bool TakePayment(CCardGatewayClient& client, const CPaymentRequest& request, CPaymentOutcome& outcome,
                 CUserInterface& ui, CLogSink& log);
