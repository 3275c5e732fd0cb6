// The web-service host's form methods on the reference server: member accounts, members, album sharing,
// coupons, order log.
//
// Data below the data folder, "webservice/":
//   member-accounts.txt  lines "<order account>|<member-service account>"
//   members.txt          lines "<e-mail>|<member id, 36 characters>"
//   coupons.txt          lines "<code>|<free copies>|<one-time 0/1>|<product name>|<product name>..."
//   coupon-uses.txt      lines "<code>|<uses so far>" (written by UpdateCoupon)
//   album-copies/<id>.txt, album-mails.txt, order-logs/<order id>.xml (written by the methods; an
//   order log keeps the card number's last four digits only and no security code)
// Lines starting with "#" and blank lines are ignored. Every call is also recorded as an event
// named after its method.
#include <httplib.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "server/Routes.h"

namespace {

namespace fs = std::filesystem;

// Every table and output path is joined to this prefix, so the host's files all stay below
// webservice/ in the data folder.
constexpr const char* kFolder = "webservice/";

// Returning -1 for a non-hex character lets callers check both digits before decoding.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' becomes a space, and '%' followed by two hex digits becomes that byte; any other '%' stays
// as it is. For example, "a+b%2Cc" becomes "a b,c", while "a%2Zb" is unchanged.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at every '|' and keeps empty fields: "a||b" gives {"a","","b"}, a line without a bar
// gives one element.
std::vector<std::string> SplitBars(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t bar = line.find('|', start);
    parts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

// The data lines of a table file, split at "|".
std::vector<std::vector<std::string>> ReadTable(const CServerState& state, const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::string text;
  // A missing table reads as having no rows, so lookups in it simply find nothing.
  if (!state.ReadFile(kFolder + name, text)) return rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is stripped, so tables saved with CRLF line ends still compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(SplitBars(line));
  }
  return rows;
}

// Second column of the first row whose first column equals key (exactly, or without regard to
// case for e-mail addresses).
std::string Lookup(const CServerState& state, const std::string& table, const std::string& key,
                   bool anyCase) {
  // Rereads the file on each call and skips rows with fewer than two columns; the first match
  // wins. Callers treat "" as not found, so a matching row with an empty second column counts as
  // missing.
  for (const auto& row : ReadTable(state, table)) {
    if (row.size() < 2) continue;
    const bool same = anyCase ? strcasecmp(row[0].c_str(), key.c_str()) == 0 : row[0] == key;
    if (same) return row[1];
  }
  return "";
}

// Only '&', '<' and '>' are replaced, which covers element text, the only place the replies put
// values.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The single element an ASP.NET web service answers with.
std::string Element(const char* type, const std::string& value) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + type +
         " xmlns=\"http://tarnex.com/orvanet/\">" + Escape(value) + "</" + type + ">";
}

// Every refusal and failure answers the same "error" string, so a client cannot tell the causes
// apart; only the event record marks administrator refusals.
std::string ErrorReply() { return Element("string", "error"); }

// Accepts exactly 32 hex digits, with lowercase letters only; an uppercase A–F rejects the id. The
// id becomes a file name, and this keeps it to one path component.
bool IsAlbumId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (HexValue(c) < 0 || (c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

using CFields = std::map<std::string, std::string>;

// What one method does with the decoded fields: the reply body.
using CMethod = std::string (*)(CServerState& state, const CFields& fields);

// A missing field reads as an empty string, so absent and empty fields are treated alike.
std::string Field(const CFields& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// Maps an order account (first column) to its member-service account (second column) by exact
// match.
std::string GetABAcctForLMAcct(CServerState& state, const CFields& fields) {
  std::string account = Lookup(state, "member-accounts.txt", Field(fields, "lm_acct"), false);
  return account.empty() ? ErrorReply() : Element("string", account);
}

// The e-mail is matched regardless of case; the answer is the member id from the second column.
std::string GetMemberID(CServerState& state, const CFields& fields) {
  std::string id = Lookup(state, "members.txt", Field(fields, "member_email"), true);
  return id.empty() ? ErrorReply() : Element("string", id);
}

// The member id arrives in braces, as "{id}". Both braces are stripped and the rest is compared
// exactly with the ids in members.txt. Fewer than three characters, or missing braces, are
// refused.
bool IsKnownMember(const CServerState& state, const std::string& bracedId) {
  if (bracedId.size() < 3 || bracedId.front() != '{' || bracedId.back() != '}') return false;
  const std::string id = bracedId.substr(1, bracedId.size() - 2);
  for (const auto& row : ReadTable(state, "members.txt")) {
    if (row.size() >= 2 && row[1] == id) return true;
  }
  return false;
}

// An empty account never matches, even where a row's second column is empty.
bool IsKnownMemberAccount(const CServerState& state, const std::string& account) {
  for (const auto& row : ReadTable(state, "member-accounts.txt")) {
    if (row.size() >= 2 && !account.empty() && row[1] == account) return true;
  }
  return false;
}

// All four checks must pass before anything is written. The copy is stored as name=value lines,
// and a later copy with the same ABAlbumID replaces the earlier one.
std::string CopyToAB(CServerState& state, const CFields& fields) {
  const std::string id = Field(fields, "ABAlbumID");
  if (!IsKnownMemberAccount(state, Field(fields, "qbAccount")) ||
      !IsKnownMember(state, Field(fields, "MemberID")) || !IsAlbumId(id) ||
      Field(fields, "LMAlbumID").empty()) {
    return ErrorReply();
  }
  std::string record;
  for (const char* name : {"qbAccount", "lmAccount", "LMAlbumID", "ABAlbumID", "AlbumName", "MemberID"}) {
    record += std::string(name) + "=" + Field(fields, name) + "\n";
  }
  if (!state.WriteFile(std::string(kFolder) + "album-copies/" + id + ".txt", record)) return ErrorReply();
  state.RecordEvent("CopyToAB", id + " " + Field(fields, "LMAlbumID"));
  return Element("string", "ok");
}

// Mail can be sent only for an album that CopyToAB stored. The destination must contain '@' and no
// line break, because it is written into a line-based table.
std::string SendAlbumMail(CServerState& state, const CFields& fields) {
  const std::string id = Field(fields, "AlbumID");
  const std::string dest = Field(fields, "EmailDest");
  std::string copied;
  if (!IsAlbumId(id) || !state.ReadFile(std::string(kFolder) + "album-copies/" + id + ".txt", copied) ||
      dest.find('@') == std::string::npos || dest.find_first_of("\r\n") != std::string::npos) {
    return ErrorReply();
  }
  // Reads and rewrites the whole table, starting empty when the file is missing. The route holds
  // the state mutex around the call, so two appends never interleave.
  std::string mails;
  state.ReadFile(std::string(kFolder) + "album-mails.txt", mails);
  mails += id + "|" + Field(fields, "EmailSrc") + "|" + dest + "|" + Field(fields, "Subject") + "\n";
  if (!state.WriteFile(std::string(kFolder) + "album-mails.txt", mails)) return ErrorReply();
  state.RecordEvent("SendAlbumMail", id + " " + dest);
  return Element("string", "ok");
}

// atoi of an empty lookup gives 0, so a code with no row counts as unused.
int CouponUses(const CServerState& state, const std::string& code) {
  return std::atoi(Lookup(state, "coupon-uses.txt", code, false).c_str());
}

// A row needs the code, a copy count and a one-time flag; every column from the fourth on is
// listed as a product. Only the first row with the code answers.
std::string GetCouponInfo(CServerState& state, const CFields& fields) {
  const std::string code = Field(fields, "couponcode");
  for (const auto& row : ReadTable(state, "coupons.txt")) {
    if (row.size() < 3 || row[0] != code) continue;
    const bool oneTime = std::atoi(row[2].c_str()) != 0;
    // A one-time coupon that has been used offers nothing more.
    const int copies = oneTime && CouponUses(state, code) > 0 ? 0 : std::atoi(row[1].c_str());
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CouponInfo xmlns=\"http://tarnex.com/orvanet/\">\r\n";
    doc += "  <Amt>" + std::to_string(copies) + "</Amt>\r\n  <OneTime>" + (oneTime ? "1" : "0") +
           "</OneTime>\r\n";
    doc += "  <Products>\r\n";
    for (size_t i = 3; i < row.size(); ++i) doc += "    <anyType>" + Escape(row[i]) + "</anyType>\r\n";
    doc += "  </Products>\r\n</CouponInfo>";
    return doc;
  }
  return ErrorReply();
}

// Adds iDeltaAmt to the code's use count. The code must appear in coupons.txt with a non-empty
// second column, and a zero, negative or non-numeric delta is refused.
std::string UpdateCoupon(CServerState& state, const CFields& fields) {
  const std::string code = Field(fields, "couponcode");
  const int delta = std::atoi(Field(fields, "iDeltaAmt").c_str());
  if (Lookup(state, "coupons.txt", code, false).empty() || delta <= 0) return ErrorReply();
  std::string table;
  bool found = false;
  // Rewrites the whole table and keeps every row. A matching row is increased, for example "X|2"
  // with delta 3 becomes "X|5", and a row without a count is written with 0. An unseen code is
  // appended with the delta as its count.
  for (auto row : ReadTable(state, "coupon-uses.txt")) {
    if (row.size() >= 2 && row[0] == code) {
      row[1] = std::to_string(std::atoi(row[1].c_str()) + delta);
      found = true;
    }
    table += row[0] + "|" + (row.size() > 1 ? row[1] : "0") + "\n";
  }
  if (!found) table += code + "|" + std::to_string(delta) + "\n";
  if (!state.WriteFile(std::string(kFolder) + "coupon-uses.txt", table)) return ErrorReply();
  state.RecordEvent("UpdateCoupon", code + " " + Field(fields, "strAcct") + " " + std::to_string(delta));
  return Element("string", "ok");
}

// SafeName turns any order id into one file name, and the document is masked before it is stored.
// A later log for the same id overwrites the file.
std::string LogLumoraOrder(CServerState& state, const CFields& fields) {
  const std::string id = Field(fields, "strOrderID");
  if (id.empty()) return ErrorReply();
  if (!state.WriteFile(std::string(kFolder) + "order-logs/" + CServerState::SafeName(id) + ".xml",
                       CServerState::MaskCardData(Field(fields, "strXML")))) {
    return ErrorReply();
  }
  state.RecordEvent("LogLumoraOrder", id + " " + Field(fields, "strAcct"));
  return Element("string", "ok");
}

// Each entry pairs the method name used in the URL with its handler. Administrator marks methods
// whose request must carry the administrator fields.
struct CMethodEntry {
  const char* Name;
  CMethod Run;
  bool Administrator;  // needs the administrator fields
};

// Every method except LogLumoraOrder requires the administrator fields.
const CMethodEntry kMethods[] = {
    {"GetABAcctForLMAcct", GetABAcctForLMAcct, true},
    {"GetMemberID", GetMemberID, true},
    {"CopyToAB", CopyToAB, true},
    {"SendAlbumMail", SendAlbumMail, true},
    {"GetCouponInfo", GetCouponInfo, true},
    {"UpdateCoupon", UpdateCoupon, true},
    {"LogLumoraOrder", LogLumoraOrder, false},
};

// All four fields must equal fixed values; a missing or different field fails the check.
bool HasAdministrator(const CFields& fields) {
  return Field(fields, "admin_name") == "kqorder" && Field(fields, "admin_pwd") == "5tqd318" &&
         Field(fields, "host") == "tarnexhost" && Field(fields, "group") == "tarnexgroup";
}

}  // namespace

// Splits at '&', then each pair at its first '='. Name and value are decoded separately, so an
// encoded '&' or '=' survives in a value. A pair without '=' gets an empty value, and empty pairs
// are skipped. The "<=" lets the last pair be read when no '&' follows it.
std::map<std::string, std::string> ParseFormBody(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    if (amp == std::string::npos) amp = body.size();
    const std::string pair = body.substr(start, amp - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string name = Decode(pair.substr(0, eq));
      // The first value of a name counts; a later repetition cannot override it.
      fields.emplace(name, eq == std::string::npos ? std::string() : Decode(pair.substr(eq + 1)));
    }
    start = amp + 1;
  }
  return fields;
}

// Adds one POST route per table entry. Each handler first takes any waiting fault, so a status
// fault answers before the body is parsed. It then checks the administrator fields and runs the
// method, and the reply may be cut half-way.
void RegisterWebServiceRoutes(httplib::Server& server, CServerState& state) {
  for (const CMethodEntry& method : kMethods) {
    server.Post(std::string("/orvanet/QBWebService.asmx/") + method.Name,
                [&state, method](const httplib::Request& req, httplib::Response& res) {
                  bool cut = false;
                  if (BeginFault(state, method.Name, res, cut)) return;
                  const CFields fields = ParseFormBody(req.body);
                  std::string reply;
                  // A refusal touches no stored data, so it is recorded without taking the state
                  // mutex.
                  if (method.Administrator && !HasAdministrator(fields)) {
                    state.RecordEvent(method.Name, "refused: administrator fields");
                    reply = ErrorReply();
                  } else {
                    // The whole method runs under the shared state mutex, so its read-modify-write
                    // of a table cannot interleave with another route's.
                    std::lock_guard<std::mutex> lock(state.Mutex());
                    reply = method.Run(state, fields);
                  }
                  SendBody(res, reply, "text/xml; charset=utf-8", cut);
                });
  }
}

// Copies only the three input tables and leaves the files the methods write untouched. A missing
// folder or file is skipped rather than treated as an error. It fails only when storing a copy
// fails, and existing copies are replaced.
bool SeedWebServiceHost(CServerState& state, const std::filesystem::path& storeFolder, std::string& error) {
  std::error_code ec;
  const fs::path folder = storeFolder / "webservice";
  if (!fs::is_directory(folder, ec)) return true;  // a store without members or coupons
  for (const char* name : {"member-accounts.txt", "members.txt", "coupons.txt"}) {
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) continue;
    std::ostringstream all;
    all << in.rdbuf();
    if (!state.WriteFile(std::string(kFolder) + name, all.str())) {
      error = std::string("cannot store ") + kFolder + name;
      return false;
    }
  }
  return true;
}
