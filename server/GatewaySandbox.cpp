// The card-payment gateway sandbox of the reference server: name/value requests (protocol 3.1), delimited
// replies.
//
// POST "/gateway/transact.dll", over HTTPS only (a plain request gets 403 and is not looked at).
// Merchants: "gateway/merchants.txt" in the data folder, lines "<login>|<transaction key>".
// The request is checked in this order; the first rule that applies decides:
//   x_version other than 3.1                          -> 3, reason 16 "The version is not supported."
//   unknown login or wrong key                        -> 3, reason 13 (merchant login invalid)
//   x_type other than AUTH_ONLY or AUTH_CAPTURE       -> 3, reason 16 "The transaction type is invalid."
//   x_amount not a positive amount with two decimals  -> 3, reason 5 "A valid amount is required."
//   x_card_num not 13 to 16 digits passing Luhn       -> 3, reason 6 "The credit card number is invalid."
//   x_exp_date not MM/YYYY or before this month       -> 3, reason 8 "The credit card has expired."
//   card 4222222222222, or an amount ending in .02    -> 2, reason 2 "This transaction has been declined."
//   an amount ending in .03                           -> 3, reason 19 (processing error, try again)
//   anything else                                     -> 1, reason 1 "This transaction has been approved."
// An approval whose merchant, x_invoice_num and x_amount repeat an approved transaction of the last
// x_duplicate_window seconds (default 120, 0 turns the check off) is refused instead, as real
// gateways' duplicate checks do: 3, reason 11 "A duplicate transaction has been submitted.", with
// the earlier transaction's id. Approved invoices are kept in "gateway/invoices.txt", lines
// "<seconds since 1970> <login> <invoice> <amount> <transaction id>". Requests without an invoice
// number are never duplicates.
// Reply fields, joined by x_delim_char ("|" when missing): code, subcode, reason code, reason text,
// authorisation code, AVS result, transaction id, invoice, description, amount, method, type.
// Every request that reaches a decision is recorded as an event "GATEWAY" with the text
// "<transaction id> <type> <amount> <code> <last four digits>" and appended to
// "gateway/transactions.txt"; no full card number is ever stored. Fault type: "GATEWAY".
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "server/Routes.h"

namespace {

namespace fs = std::filesystem;

struct CDecision {
  int Code = 3;
  int Reason = 0;
  std::string Text;
};

std::string Field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

bool KnownMerchant(const CServerState& state, const std::string& login, const std::string& key) {
  std::string text;
  if (login.empty() || !state.ReadFile("gateway/merchants.txt", text)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == login + "|" + key) return true;
  }
  return false;
}

// Pennies of an amount written with exactly two decimals; -1 when it is not one.
long long AmountPennies(const std::string& amount) {
  const size_t dot = amount.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 9 || amount.size() != dot + 3) return -1;
  long long pennies = 0;
  for (size_t i = 0; i < amount.size(); ++i) {
    if (i == dot) continue;
    if (amount[i] < '0' || amount[i] > '9') return -1;
    pennies = pennies * 10 + (amount[i] - '0');
  }
  return pennies;
}

bool CardNumberValid(const std::string& number) {
  if (number.size() < 13 || number.size() > 16) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = number.rbegin(); it != number.rend(); ++it) {
    if (*it < '0' || *it > '9') return false;
    int digit = *it - '0';
    if (doubled && (digit *= 2) > 9) digit -= 9;
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

bool ExpiryCurrent(const std::string& expiry) {
  if (expiry.size() != 7 || expiry[2] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 5, 6}) {
    if (expiry[i] < '0' || expiry[i] > '9') return false;
  }
  const int month = std::atoi(expiry.substr(0, 2).c_str());
  const int year = std::atoi(expiry.substr(3).c_str());
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return month >= 1 && month <= 12 &&
         (year > local.tm_year + 1900 || (year == local.tm_year + 1900 && month >= local.tm_mon + 1));
}

CDecision Decide(const CServerState& state, const std::map<std::string, std::string>& fields) {
  const std::string type = Field(fields, "x_type");
  const long long pennies = AmountPennies(Field(fields, "x_amount"));
  const std::string card = Field(fields, "x_card_num");
  if (Field(fields, "x_version") != "3.1") return {3, 16, "The version is not supported."};
  if (!KnownMerchant(state, Field(fields, "x_login"), Field(fields, "x_tran_key"))) {
    return {3, 13, "The merchant login ID or password is invalid or the account is inactive."};
  }
  if (type != "AUTH_ONLY" && type != "AUTH_CAPTURE") return {3, 16, "The transaction type is invalid."};
  if (pennies <= 0) return {3, 5, "A valid amount is required."};
  if (!CardNumberValid(card)) return {3, 6, "The credit card number is invalid."};
  if (!ExpiryCurrent(Field(fields, "x_exp_date"))) return {3, 8, "The credit card has expired."};
  if (card == "4222222222222" || pennies % 100 == 2) return {2, 2, "This transaction has been declined."};
  if (pennies % 100 == 3)
    return {3, 19, "An error occurred during processing. Please try again in 5 minutes."};
  return {1, 1, "This transaction has been approved."};
}

constexpr long long kDefaultDuplicateWindow = 120;
constexpr long long kMaxDuplicateWindow = 28800;
constexpr const char* kInvoicesFile = "gateway/invoices.txt";

// Seconds within which a repeated invoice and amount is refused; 0 when the request turns the check off.
long long DuplicateWindow(const std::map<std::string, std::string>& fields) {
  const auto it = fields.find("x_duplicate_window");
  if (it == fields.end() || it->second.empty()) return kDefaultDuplicateWindow;
  const long long seconds = std::atoll(it->second.c_str());
  return seconds < 0 ? 0 : std::min(seconds, kMaxDuplicateWindow);
}

// The id of an approved transaction of login with this invoice and amount made within window
// seconds of now; empty when there is none.
std::string EarlierApproval(const CServerState& state, const std::string& login, const std::string& invoice,
                            const std::string& amount, long long window, std::time_t now) {
  std::string text;
  if (invoice.empty() || window <= 0 || !state.ReadFile(kInvoicesFile, text)) return {};
  std::istringstream in(text);
  long long when = 0;
  std::string l, i, a, id;
  while (in >> when >> l >> i >> a >> id) {
    if (l == login && i == invoice && a == amount && now - when <= window) return id;
  }
  return {};
}

// Next transaction id, kept in the data folder so ids stay unique across restarts.
long long NextTransactionId(CServerState& state) {
  std::string text;
  long long id = state.ReadFile("gateway/next-id.txt", text) ? std::atoll(text.c_str()) : 0;
  if (id <= 0) id = 2000000001;
  state.WriteFile("gateway/next-id.txt", std::to_string(id + 1));
  return id;
}

}  // namespace

void RegisterGatewayRoutes(httplib::Server& server, CServerState& state) {
  server.Post("/gateway/transact.dll", [&state](const httplib::Request& req, httplib::Response& res) {
    if (req.ssl == nullptr) {
      res.status = 403;
      res.set_content("The gateway accepts requests over HTTPS only.\r\n", "text/plain");
      return;
    }
    bool cut = false;
    if (BeginFault(state, "GATEWAY", res, cut)) return;
    const std::map<std::string, std::string> fields = ParseFormBody(req.body);
    std::string delimiter = Field(fields, "x_delim_char");
    if (delimiter.size() != 1) delimiter = "|";

    std::lock_guard<std::mutex> lock(state.Mutex());
    CDecision decision = Decide(state, fields);
    const std::time_t now = std::time(nullptr);
    // The invoices file separates its fields with blanks: an invoice number holding one is not checked.
    const std::string invoice = Field(fields, "x_invoice_num").find_first_of(" \t\r\n") == std::string::npos
                                    ? Field(fields, "x_invoice_num")
                                    : std::string();
    std::string earlier;
    if (decision.Code == 1) {
      earlier = EarlierApproval(state, Field(fields, "x_login"), invoice, Field(fields, "x_amount"),
                                DuplicateWindow(fields), now);
      if (!earlier.empty()) decision = {3, 11, "A duplicate transaction has been submitted."};
    }
    const std::string card = Field(fields, "x_card_num");
    const std::string lastFour = card.size() >= 4 ? card.substr(card.size() - 4) : card;
    const std::string type = Field(fields, "x_type");
    const std::string amount = Field(fields, "x_amount");
    // Refused merchants and malformed requests get no transaction; decisions on a card do.
    const bool onCard = decision.Code != 3 || decision.Reason == 19;
    const std::string id = !earlier.empty() ? earlier
                           : onCard         ? std::to_string(NextTransactionId(state))
                                            : "0";
    if (decision.Code == 1 && !invoice.empty()) {
      std::string invoices;
      state.ReadFile(kInvoicesFile, invoices);
      state.WriteFile(kInvoicesFile, invoices + std::to_string(static_cast<long long>(now)) + " " +
                                         Field(fields, "x_login") + " " + invoice + " " +
                                         Field(fields, "x_amount") + " " + id + "\n");
    }
    const std::string authCode = decision.Code == 1 ? "A" + id.substr(id.size() - 5) : "";

    const std::string replyFields[] = {std::to_string(decision.Code),
                                       "1",
                                       std::to_string(decision.Reason),
                                       decision.Text,
                                       authCode,
                                       decision.Code == 1 ? "Y" : "P",
                                       id,
                                       Field(fields, "x_invoice_num"),
                                       Field(fields, "x_description"),
                                       amount,
                                       "CC",
                                       type};
    std::string reply;
    for (size_t i = 0; i < std::size(replyFields); ++i) reply += (i == 0 ? "" : delimiter) + replyFields[i];
    const std::string record = id + " " + (type.empty() ? "-" : type) + " " +
                               (amount.empty() ? "-" : amount) + " " + std::to_string(decision.Code) + " " +
                               (lastFour.empty() ? "-" : lastFour);
    state.RecordEvent("GATEWAY", record);
    std::string ledger;
    state.ReadFile("gateway/transactions.txt", ledger);
    state.WriteFile("gateway/transactions.txt", ledger + record + "\n");
    SendBody(res, reply, "text/plain", cut);
  });
}

bool SeedGatewaySandbox(CServerState& state, const std::filesystem::path& storeFolder, std::string& error) {
  std::ifstream in(storeFolder / "gateway" / "merchants.txt", std::ios::binary);
  if (!in) return true;  // a store without card payments
  std::ostringstream all;
  all << in.rdbuf();
  if (!state.WriteFile("gateway/merchants.txt", all.str())) {
    error = "cannot store gateway/merchants.txt";
    return false;
  }
  return true;
}
