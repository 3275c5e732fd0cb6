// One form POST to a web-service host: name=value fields, the reply kept raw and read as XML text or whole
// text.
#include "net/WebFormRequest.h"

#include <expat.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "net/Transport.h"

namespace {

// The cap applies both while a run is gathered and when it is saved, so a saved text never exceeds
// 4,095 bytes.
constexpr size_t kMaxText = 4095;
// No web-service reply comes near this; a longer one is refused rather than held in memory.
constexpr size_t kMaxReply = 4 * 1024 * 1024;
constexpr const char* kAgent = "Brindle Camera Lumora";

// The same six bytes as isspace in the C locale, checked directly so the result does not depend on
// the locale.
bool IsFormBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsFormBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsFormBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Compares the whole text without regard to case: "OK" matches "ok", but " ok" does not.
bool SameWord(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// Character data arrives in pieces (an entity or a line end starts a new one); the pieces of one
// run between two tags are joined so that a value such as "a&amp;b" is read whole.
struct CXmlTextState {
  // Kept so that OnDoctype can stop this parser.
  XML_Parser Parser = nullptr;
  std::string Run;
  // Points at a copy in InterpretXmlText, so a failed parse leaves the caller's lastText
  // untouched.
  std::string* LastText = nullptr;
  bool HasText = false;

  // Saves only when character data arrived since the last tag, so an element with no text keeps
  // the previous value.
  void EndRun() {
    if (!HasText) return;
    *LastText = Run.substr(0, kMaxText);
    Run.clear();
    HasText = false;
  }
};

// Pieces past the cap are dropped but still mark the run as having text.
void XMLCALL OnCharacters(void* userData, const XML_Char* text, int length) {
  auto* state = static_cast<CXmlTextState*>(userData);
  if (state->Run.size() < kMaxText)
    state->Run.append(text, std::min<size_t>(length, kMaxText - state->Run.size()));
  state->HasText = true;
}

// Every start tag and every end tag closes the current run.
void XMLCALL OnStart(void* userData, const XML_Char*, const XML_Char**) {
  static_cast<CXmlTextState*>(userData)->EndRun();
}
void XMLCALL OnEnd(void* userData, const XML_Char*) { static_cast<CXmlTextState*>(userData)->EndRun(); }

// A reply has no use for a document type; refusing one keeps entity definitions out entirely.
void XMLCALL OnDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // A stop that cannot be resumed makes XML_Parse return an error, so a reply with any DOCTYPE
  // gives no results.
  XML_StopParser(static_cast<CXmlTextState*>(userData)->Parser, XML_FALSE);
}

}  // namespace

CWebFormRequest::CWebFormRequest(std::string host, std::string path)
    : m_host(std::move(host)), m_path(std::move(path)) {}

void CWebFormRequest::AddField(const std::string& name, const std::string& text) {
  m_fields.emplace_back(name, text);
}

void CWebFormRequest::AddField(const std::string& name, int value) {
  m_fields.emplace_back(name, std::to_string(value));
}

// For example, "a b&c" becomes "a+b%26c": the high nibble of '&' (0x26) gives '2' and the low
// nibble gives '6'.
std::string CWebFormRequest::UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      encoded += ch;
    } else if (IsFormBlank(c)) {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string CWebFormRequest::Body() const {
  std::string body;
  for (const auto& [name, value] : m_fields) {
    if (!body.empty()) body += '&';
    // Only values are encoded; names go into the body exactly as given.
    body += name + "=" + UrlEncode(value);
  }
  return body;
}

std::vector<std::string> CWebFormRequest::InterpretXmlText(const std::string& reply, std::string& lastText) {
  // XML_Parse takes an int length, so a longer reply is treated as no document.
  if (reply.size() > static_cast<size_t>(INT_MAX)) return {};
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return {};
  CXmlTextState state;
  state.Parser = parser;
  std::string text = lastText;
  state.LastText = &text;
  XML_SetUserData(parser, &state);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
  // The whole reply is parsed in one call, marked final.
  const bool parsed =
      XML_Parse(parser, reply.data(), static_cast<int>(reply.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!parsed) return {};
  // Closes a run that the last tag did not.
  state.EndRun();
  lastText = text;
  // "error" only when the last text is exactly "error", ignoring case; anything else counts as
  // "ok". For example, "<r><s>ok</s><v>42</v></r>" gives {"ok", "42"}.
  return {SameWord(lastText, "error") ? "error" : "ok", lastText};
}

bool CWebFormRequest::Send(bool secure, int mode) {
  // Everything from an earlier Send is cleared first, so a failed Send leaves no stale results or
  // error flags.
  m_rawResponse.clear();
  m_results.clear();
  m_transportError.clear();
  m_certificateRefused = false;

  // "name:port" overrides the port the secure flag would choose.
  std::string host = m_host;
  int port = secure ? 443 : 80;
  // A port is split off only when the host has exactly one colon and text follows it. "ws:8080"
  // becomes "ws" and 8080. "ws:" keeps its colon, and a host with several colons is left whole.
  // "ws:abc" gives port 0 from atoi and is refused.
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos && colon + 1 < host.size() && host.find(':') == colon) {
    port = std::atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
  if (host.empty() || port <= 0 || port > 65535 || !CTransport::GlobalInit()) {
    m_transportError = "no usable web-service host";
    return false;
  }

  CHttpRequest request;
  request.Method = "POST";
  request.Url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
                (m_path.empty() || m_path[0] != '/' ? "/" : "") + m_path;
  request.Headers.push_back("Content-Type: application/x-www-form-urlencoded");
  request.Body = Body();
  request.UserAgent = kAgent;
  request.CaFile = m_caFile;

  // The reply is read as text lines; carriage returns are dropped so lines end in bare line feeds.
  std::string reply;
  request.OnBody = [&reply](const char* data, size_t size) {
    // The cap counts bytes already kept, which excludes removed carriage returns. Returning false
    // ends the exchange with kTransportStopped. This sink is the only stopper in this request, so
    // that result always means the reply was too long.
    if (reply.size() + size > kMaxReply) return false;
    for (size_t i = 0; i < size; ++i) {
      if (data[i] != '\r') reply += data[i];
    }
    return true;
  };
  // A new transport for each Send, so no connection is reused from one Send to the next.
  CTransport transport;
  CHttpResponse response;
  const ETransportResult result = transport.Perform(request, response);
  if (result != kTransportOk) {
    m_transportError = result == kTransportStopped ? "the reply is too long" : transport.LastError();
    // Set for any kTransportTlsFailed, which covers both handshake and certificate failures.
    m_certificateRefused = result == kTransportTlsFailed;
    return false;
  }
  m_rawResponse = std::move(reply);
  // A mode outside the two known values leaves the results empty, and StatusOf then reports
  // "Unknown error".
  if (mode == kWebFormXmlText) {
    m_results = InterpretXmlText(m_rawResponse, m_lastText);
  } else if (mode == kWebFormWholeText) {
    m_results.push_back(m_rawResponse);
  }
  return true;
}

int CWebFormRequest::StatusOf(std::string& message) const {
  // The first result is compared untrimmed; InterpretXmlText always produces exactly "ok" or
  // "error" there.
  if (!m_results.empty() && SameWord(m_results[0], "ok")) {
    message = m_results.size() > 1 ? m_results[1] : std::string();
    return 0;
  }
  if (!m_results.empty() && SameWord(m_results[0], "error")) {
    message = m_results.size() > 1 ? m_results[1] : std::string();
    return -1;
  }
  message = "Unknown error";
  return -1;
}

// Appends to list without clearing it, so a caller that reuses list keeps its earlier entries.
int CWebFormRequest::StatusInto(std::vector<std::string>& list) const {
  const std::string first = m_results.empty() ? std::string() : Trim(m_results[0]);
  if (!m_results.empty() && SameWord(first, "ok")) {
    for (size_t i = 1; i < m_results.size(); ++i) list.push_back(Trim(m_results[i]));
    return 0;
  }
  if (!m_results.empty() && SameWord(first, "error")) {
    if (m_results.size() > 1) list.push_back(Trim(m_results[1]));
    return -1;
  }
  list.push_back("Unknown error");
  return -1;
}
