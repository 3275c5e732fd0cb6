// The card-payment gateway client: name/value request (protocol 3.1), delimited reply, and the payment step
// of an order.
#include "net/CardGatewayClient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/OrderForm.h"
#include "platform/IniFile.h"
#include "platform/LogSink.h"
#include "platform/UserInterface.h"

namespace {

// This counts characters as CutGatewayBody counts them, where an escape is one character, and not
// bytes of the encoded body.
constexpr size_t kMaxBody = 1024;

// Values go into the body as they are, except the bytes that would end a value or change its
// meaning in a form body ("&", "=", "+", "%", "#", blanks, control and non-ASCII bytes): an
// address such as "Smith & Sons" must not break the request or add fields to it.
std::string GatewayValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    // Without the unsigned cast, bytes from 0x80 up would be negative and miss the >= 0x7F test.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '&' || c == '=' || c == '+' || c == '%' || c == '#') {
      // Each such byte becomes three characters, upper-case hex: "&" (0x26) gives "%26" and a
      // blank gives "%20".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string CutGatewayBody(const std::string& body, std::size_t maxChars) {
  // The limit counts the characters the fields stand for, so "%26" is one character: encoding an
  // address does not use up the room of the fields after it, and a cut never splits an escape.
  std::size_t at = 0;
  // Tracing "a%26b" with maxChars 2: "a" moves at to 1 and "%26" moves it to 4, then the loop
  // stops, returning "a%26". The min keeps substr in range when a "%" near the end makes at pass
  // the size.
  for (std::size_t chars = 0; at < body.size() && chars < maxChars; ++chars) at += body[at] == '%' ? 3 : 1;
  return body.substr(0, std::min(at, body.size()));
}

// Only the bill-to fields are copied; Country stays empty.
CPaymentCustomer PaymentCustomerFrom(const COrderForm& form) {
  CPaymentCustomer customer;
  customer.Email = form.email;
  customer.FirstName = form.namefirst;
  customer.LastName = form.namelast;
  customer.Address = form.address;
  customer.City = form.city;
  customer.State = form.state;
  customer.Zip = form.zip;
  customer.Phone = form.phone;
  return customer;
}

std::string FormatGatewayExpiry(int monthIndex, int yearIndex) {
  char text[32];
  // Month index 0 with year index 0 gives "01/2007". The year is always printed in full.
  std::snprintf(text, sizeof text, "%02d/%d", monthIndex + 1, yearIndex + 2007);
  return text;
}

std::string FormatGatewayAmount(int pennies) {
  // Whole-number arithmetic gives the exact "%.2f" digits. The separator is always a full stop:
  // the gateway reads amounts that way whatever language the customer's desktop uses.
  const long long value = pennies;
  const long long magnitude = value < 0 ? -value : value;
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", value < 0 ? "-" : "", magnitude / 100, magnitude % 100);
  return text;
}

CCardGatewayClient::CCardGatewayClient(std::string liveUrl, std::string testUrl)
    : m_liveUrl(std::move(liveUrl)), m_testUrl(std::move(testUrl)) {}

std::string CCardGatewayClient::BuildRequestBody(const std::string& type, const std::string& login,
                                                 const std::string& key, const std::string& cardNumber,
                                                 const std::string& expiry, const std::string& amount,
                                                 const std::string& cardCode,
                                                 const std::string& transactionId) const {
  // The transaction id field appears only when one is passed, and Run never passes one.
  std::string body = "x_login=" + GatewayValue(login) + "&x_tran_key=" + GatewayValue(key);
  if (!transactionId.empty()) body += "&x_trans_id=" + GatewayValue(transactionId);
  // The type and the member settings go in without encoding. They are fixed strings of this class,
  // and the "|" delimiter is not among the encoded bytes in any case.
  body += "&x_method=" + m_method + "&x_type=" + type + "&x_card_num=" + GatewayValue(cardNumber) +
          "&x_card_code=" + GatewayValue(cardCode) + "&x_exp_date=" + GatewayValue(expiry) +
          "&x_amount=" + GatewayValue(amount) + "&x_version=3.1" + "&x_delim_char=" + m_delimiter +
          "&x_delim_data=" + m_delimitData + "&x_relay_response=" + m_relayResponse;
  if (!m_invoiceNumber.empty()) body += "&x_invoice_num=" + GatewayValue(m_invoiceNumber);
  // The optional fields keep this order, and an empty value adds nothing, not even its name.
  const std::pair<const char*, const std::string*> optional[] = {
      {"&x_first_name=", &m_customer.FirstName}, {"&x_last_name=", &m_customer.LastName},
      {"&x_address=", &m_customer.Address},      {"&x_city=", &m_customer.City},
      {"&x_state=", &m_customer.State},          {"&x_zip=", &m_customer.Zip},
      {"&x_phone=", &m_customer.Phone},          {"&x_email=", &m_customer.Email},
  };
  // The country is never sent: the form does not ask for it in a form the gateway accepts.
  for (const auto& [name, value] : optional) {
    if (!value->empty()) body += name + GatewayValue(*value);
  }
  // The cut is applied last, so when the body is too long the customer fields at its end are lost
  // first.
  return CutGatewayBody(body, kMaxBody);
}

// Splitting "1|2||x" gives "1", "2", "" and "x". A trailing delimiter adds an empty last field,
// and an empty reply yields one empty field, so ResponseCode then gives 0, not -1.
void CCardGatewayClient::ParseReply(const std::string& reply) {
  m_fields.clear();
  size_t start = 0;
  while (true) {
    const size_t bar = reply.find(m_delimiter, start);
    if (bar == std::string::npos) {
      m_fields.push_back(reply.substr(start));
      break;
    }
    m_fields.push_back(reply.substr(start, bar - start));
    start = bar + m_delimiter.size();
  }
}

int CCardGatewayClient::ResponseCode() const {
  if (m_fields.empty()) return -1;
  // atoi turns text that is not a number into 0, which TakePayment treats as an error code.
  return std::atoi(m_fields[0].c_str());
}

std::string CCardGatewayClient::TransactionId() const { return m_fields.size() < 7 ? "Error" : m_fields[6]; }

std::string CCardGatewayClient::ReasonText() const { return m_fields.size() < 4 ? "Unknown" : m_fields[3]; }

int CCardGatewayClient::ReasonCode() const {
  return m_fields.size() < 3 ? -1 : std::atoi(m_fields[2].c_str());
}

bool CCardGatewayClient::ReplyIsRefusal() const {
  // The transaction id is the seventh field: a reply without it is not whole.
  constexpr std::size_t kFieldsOfAWholeReply = 7;
  const int status = HttpStatus();
  // A failed exchange, a non-2xx status or fewer than seven fields all answer false: any of them
  // leaves the charge's fate unknown.
  if (!m_transportOk || status < 200 || status > 299 || m_fields.size() < kFieldsOfAWholeReply) return false;
  // The strings are compared exactly, so " 2" or "02" is not a refusal here even though
  // ResponseCode would read it as 2.
  return m_fields[0] == "2" || m_fields[0] == "3";
}

bool CCardGatewayClient::Run(const char* type, const std::string& login, const std::string& key,
                             const std::string& cardNumber, const std::string& expiry,
                             const std::string& amount, const std::string& cardCode) {
  // Clearing first means a failed exchange leaves no fields from an earlier reply, and
  // ResponseCode then returns -1.
  m_fields.clear();
  m_requestBody = BuildRequestBody(type, login, key, cardNumber, expiry, amount, cardCode);
  m_poster.SetRequestBody(m_requestBody);
  // The endpoint is chosen on each call, so SetTestMode takes effect for the next exchange.
  m_transportOk = m_poster.Transact(m_testMode ? m_testUrl : m_liveUrl, kGatewayAgent);
  // The reply is parsed only when Transact succeeded, which means at least one body byte arrived.
  // The HTTP status is not checked here.
  if (m_transportOk) ParseReply(m_poster.ResponseBody());
  return m_transportOk;
}

bool CCardGatewayClient::Authorize(const std::string& login, const std::string& key,
                                   const std::string& cardNumber, const std::string& expiry,
                                   const std::string& amount, const std::string& cardCode) {
  return Run("AUTH_ONLY", login, key, cardNumber, expiry, amount, cardCode);
}

bool CCardGatewayClient::AuthorizeAndCapture(const std::string& login, const std::string& key,
                                             const std::string& cardNumber, const std::string& expiry,
                                             const std::string& amount, const std::string& cardCode) {
  return Run("AUTH_CAPTURE", login, key, cardNumber, expiry, amount, cardCode);
}

CGatewaySettings ReadGatewaySettings(const CIniFile& profileIni) {
  CGatewaySettings settings;
  settings.LiveUrl = profileIni.GetString(kGatewaySection, kGatewayLiveUrlKey, kDefaultGatewayLiveUrl);
  settings.TestUrl = profileIni.GetString(kGatewaySection, kGatewayTestUrlKey, kDefaultGatewayTestUrl);
  // An empty default means no extra CA unless profile.ini names one.
  settings.CaFile = profileIni.GetString(kGatewaySection, kGatewayCaFileKey, "");
  return settings;
}

std::unique_ptr<CCardGatewayClient> MakeGatewayClient(const CGatewaySettings& settings) {
  auto client = std::make_unique<CCardGatewayClient>(settings.LiveUrl, settings.TestUrl);
  client->SetCaFile(settings.CaFile);
  return client;
}

// outcome is reset first, so a transport failure leaves all three of its fields empty.
bool TakePayment(CCardGatewayClient& client, const CPaymentRequest& request, CPaymentOutcome& outcome,
                 CUserInterface& ui, CLogSink& log) {
  outcome = CPaymentOutcome{};
  const CPaymentCustomer& customer = request.Customer;
  log.Line("cc_http.csEmail = " + customer.Email);
  log.Line("cc_http.csFirstName = " + customer.FirstName);
  log.Line("cc_http.csLastName = " + customer.LastName);
  log.Line("cc_http.csAddress = " + customer.Address);
  log.Line("cc_http.csCity = " + customer.City);
  log.Line("cc_http.csState = " + customer.State);
  log.Line("cc_http.csZip = " + customer.Zip);
  log.Line("cc_http.csPhone = " + customer.Phone);

  // Both must be set before the call, because BuildRequestBody reads them from the client.
  client.SetCustomer(customer);
  client.SetInvoiceNumber(request.InvoiceNumber);
  const std::string expiry = FormatGatewayExpiry(request.Card.MonthIndex, request.Card.YearIndex);
  const std::string amount = FormatGatewayAmount(request.TotalPennies);
  // Only the value 1 charges. The values 0, 2 or any other number only authorise.
  const bool capture = request.CaptureMethod == 1;
  const bool sent =
      capture ? client.AuthorizeAndCapture(request.LoginId, request.TransactionKey, request.Card.Number,
                                           expiry, amount, request.Card.SecurityCode)
              : client.Authorize(request.LoginId, request.TransactionKey, request.Card.Number, expiry, amount,
                                 request.Card.SecurityCode);
  // A false result means no gateway decision came back. The extra certificate text is added only
  // for the transport's TLS failure code.
  if (!sent) {
    log.Line("Error Processing Credit Card Transaction: " + client.LastErrorText());
    std::string text = "Error Processing Credit Card Transaction";
    if (client.LastSystemError() == kTransportTlsFailed) text += kUnverifiedGatewayText;
    ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::None);
    return false;
  }

  const int code = client.ResponseCode();
  // The seventh reply field becomes the transaction code. When the reply has fewer fields, it is
  // "Error".
  if (code == 1) {
    outcome.TransactionCode = client.TransactionId();
    if (capture) {
      outcome.TransactionDetails = "Transaction Approved: " + outcome.TransactionCode;
      outcome.BillingStatus = "Paid";
    } else {
      outcome.TransactionDetails = "Transaction Authorized";
      outcome.BillingStatus = "Authorized";
    }
    log.Line(outcome.TransactionDetails);
    return true;
  }
  // All three conditions must hold. A duplicate refusal on a first attempt, or without reason 11,
  // falls through to the error path below.
  if (request.Repeat && code == 3 && client.ReasonCode() == kGatewayReasonDuplicate) {
    // The gateway holds an approved charge of this invoice and amount: the earlier attempt went
    // through, so the order counts as paid by it and nothing more is charged.
    const std::string id = client.TransactionId();
    // When the reply carries no usable id ("Error" or "0"), the invoice number is recorded as the
    // code instead.
    outcome.TransactionCode = id == "Error" || id == "0" ? request.InvoiceNumber : id;
    outcome.BillingStatus = capture ? "Paid" : "Authorized";
    outcome.TransactionDetails =
        (capture ? "Transaction Approved Earlier: " : "Transaction Authorized Earlier: ") +
        outcome.TransactionCode;
    log.Line(outcome.TransactionDetails + " (" + client.ReasonText() + ")");
    return true;
  }
  // Any other code, 0 from text included, is reported as an error with the reply's fourth field as
  // the reason. Only 2 reads "Declined".
  outcome.TransactionCode = client.ReasonText();
  outcome.TransactionDetails =
      (code == 2 ? "Transaction Declined: " : "Transaction Error: ") + outcome.TransactionCode;
  log.Line(outcome.TransactionDetails);
  ui.MessageBox(outcome.TransactionDetails, kProgramTitle, EMsgButtons::Ok, EMsgIcon::None);
  return false;
}
