// libcurl behind CTransport: request options, piecewise upload, body sinks and result mapping.
#include "net/Transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Per-call state that Perform hands to every libcurl callback. It lives on Perform's stack, so the
// callbacks may only run inside curl_easy_perform. The two flags let Perform tell a stop asked for
// by the caller's sink or source from a real failure, because libcurl reports both as ordinary
// error codes.
struct CExchange {
  const CHttpRequest* Request;
  CHttpResponse* Response;
  bool StoppedBySink = false;
  bool StoppedBySource = false;
};

// libcurl passes size * count bytes. They are counted in BytesReceived even when OnBody takes
// them. Returning any count other than n ends the transfer with CURLE_WRITE_ERROR, which Perform
// turns into kTransportStopped through StoppedBySink.
size_t OnBodyPiece(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<CExchange*>(user);
  size_t n = size * count;
  x->Response->BytesReceived += static_cast<long long>(n);
  if (x->Request->OnBody) {
    if (!x->Request->OnBody(data, n)) {
      x->StoppedBySink = true;
      return 0;  // makes libcurl abandon the transfer
    }
    return n;
  }
  // Without a sink the whole body is gathered in memory, with no cap.
  x->Response->Body.append(data, n);
  return n;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<CExchange*>(user);
  size_t n = size * count;
  // A new status line starts the headers of another answer (after a 100 Continue or a redirect);
  // only the final answer's headers are kept.
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) x->Response->RawHeaders.clear();
  // Each line keeps the CR LF libcurl delivers it with; Header trims the CR when it reads a value.
  x->Response->RawHeaders.append(data, n);
  return n;
}

// libcurl sends whatever one call returns as it is, so a source that hands out small pieces would
// turn into as many small sends (and TLS records); the buffer is filled from several pieces instead.
size_t OnReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* x = static_cast<CExchange*>(user);
  const size_t capacity = size * count;
  size_t filled = 0;
  // The source is asked again until the buffer is full or it reports the end. For example, with a
  // 256 KiB buffer and a source that hands out 16 KiB at a time, one call here makes 16 source
  // calls and one send.
  while (filled < capacity) {
    long long got = x->Request->ReadBody(buffer + filled, capacity - filled);
    // Any negative count abandons the upload. libcurl then fails with CURLE_ABORTED_BY_CALLBACK,
    // which the flag turns into kTransportStopped.
    if (got < 0) {
      x->StoppedBySource = true;
      return CURL_READFUNC_ABORT;
    }
    // A source at its end may leave the buffer part full; that part is returned. A later call gets
    // 0 from the source, and returning 0 tells libcurl the upload is complete.
    if (got == 0) break;
    // The clamp keeps filled from passing capacity when a source claims to have written more than
    // the room it was given.
    filled += static_cast<size_t>(std::min<long long>(got, static_cast<long long>(capacity - filled)));
  }
  return filled;
}

int OnSeekBody(void* user, curl_off_t offset, int origin) {
  auto* x = static_cast<CExchange*>(user);
  // Only a rewind to offset 0 is supported. Any other seek, or a request without RewindBody,
  // answers CANTSEEK. A rewind that returns false answers FAIL, so the resend fails instead of
  // sending a body from the wrong position.
  if (offset != 0 || origin != SEEK_SET || !x->Request->RewindBody) return CURL_SEEKFUNC_CANTSEEK;
  return x->Request->RewindBody() ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// 256 KiB, given to libcurl as the upload buffer size for streamed bodies.
constexpr long kStreamedBodyPiece = 256 * 1024;

// Groups libcurl's codes into the transport's results; any code not listed becomes
// kTransportFailed. CURLE_WRITE_ERROR and CURLE_ABORTED_BY_CALLBACK reach this only when neither
// stop flag was set.
ETransportResult MapCurlCode(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return kTransportOk;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return kTransportBadRequest;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return kTransportConnectFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return kTransportTlsFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return kTransportTimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return kTransportSendFailed;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WRITE_ERROR:
      return kTransportReceiveFailed;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
      return kTransportInitFailed;
    default:
      return kTransportFailed;
  }
}

}  // namespace

// Walks RawHeaders one line at a time and matches the name against the text before the first
// colon, ignoring case. A line with blanks before its colon does not match. For "Content-Length:
// 42\r", Header("content-length") returns "42". A value made only of blanks gives an empty string,
// and so does a missing header.
std::string CHttpResponse::Header(const std::string& name) const {
  size_t pos = 0;
  while (pos < RawHeaders.size()) {
    size_t end = RawHeaders.find('\n', pos);
    if (end == std::string::npos) end = RawHeaders.size();
    std::string line = RawHeaders.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon != name.size()) continue;
    bool same = std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (!same) continue;
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  }
  return {};
}

bool CTransport::GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  // The first result sticks: if curl_global_init fails once, every later call returns false
  // without trying again.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

CTransport::CTransport() {
  // When start-up or the handle fails, m_handle stays null, and every Perform then returns
  // kTransportInitFailed.
  if (GlobalInit()) m_handle = curl_easy_init();
}

CTransport::~CTransport() {
  if (m_handle) curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

ETransportResult CTransport::Perform(const CHttpRequest& request, CHttpResponse& response) {
  // The response is emptied before any early return, so a failed call never leaves data from an
  // earlier exchange.
  response = CHttpResponse{};
  m_lastError.clear();
  m_lastCode = 0;
  if (!m_handle) {
    m_lastError = "the HTTP library could not be started";
    m_lastCode = CURLE_FAILED_INIT;
    return kTransportInitFailed;
  }
  CURL* curl = static_cast<CURL*>(m_handle);
  curl_easy_reset(curl);  // keeps the connection cache, drops the previous request's options

  CExchange exchange{&request, &response};
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
  // NOSIGNAL stops libcurl from using signals for its timeouts, which matters when the process has
  // other threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Only http and https are accepted. With redirects off, a 3xx answer comes back as it is, with
  // its status.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBodyPiece);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.TimeoutMs);
  // The low-speed limit of 1 byte per second over LowSpeedSeconds ends a stalled exchange with
  // CURLE_OPERATION_TIMEDOUT, which maps to kTransportTimedOut.
  if (request.LowSpeedSeconds > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.LowSpeedSeconds);
  }
  if (!request.UserAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.UserAgent.c_str());

  // Certificates are always checked: a lab server with its own CA is trusted by naming the CA file.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.CaFile.c_str());

  if (!request.Proxy.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, request.Proxy.c_str());
    if (!request.ProxyUser.empty()) curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.ProxyUser.c_str());
    if (!request.ProxyPassword.empty())
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.ProxyPassword.c_str());
  }

  // Every verb except GET and HEAD carries a body. A DELETE, for example, sends Body as POST data
  // and is renamed by CUSTOMREQUEST below.
  bool hasBody = request.Method != "GET" && request.Method != "HEAD";
  if (request.Method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (hasBody) {
    if (request.ReadBody) {
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &OnReadBody);
      curl_easy_setopt(curl, CURLOPT_READDATA, &exchange);
      curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &OnSeekBody);
      curl_easy_setopt(curl, CURLOPT_SEEKDATA, &exchange);
      // Streamed bodies are photos: bigger pieces mean fewer read callbacks and fewer, fuller
      // sends (TLS records included) per photo.
      curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kStreamedBodyPiece);
      // CURLOPT_UPLOAD makes libcurl send a PUT by itself, so a streamed PUT needs no custom verb.
      // Other streamed verbs go out as POST with the length given by BodyLength.
      if (request.Method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.BodyLength));
      } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.BodyLength));
      }
    } else {
      // POSTFIELDS points at request.Body; request outlives curl_easy_perform. The explicit size
      // keeps zero bytes in the body.
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    }
    // A custom verb is needed for every body-carrying method except POST and streamed PUT. An
    // in-memory PUT, for example, is sent in POST mode under the name PUT.
    if (request.Method != "POST" && !(request.Method == "PUT" && request.ReadBody))
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  } else if (request.Method != "GET" && request.Method != "HEAD") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }

  // The header list must stay alive during curl_easy_perform; it is freed right after.
  curl_slist* headers = nullptr;
  for (const auto& h : request.Headers) headers = curl_slist_append(headers, h.c_str());
  // The servers answer at once; waiting for "100 Continue" would only add a second's delay.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  // The status is read even after a failure: 0 when no answer arrived, or the status of a partial
  // answer.
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.Status = static_cast<int>(status);
  long connects = 0;
  // NUM_CONNECTS counts only connections newly opened for this exchange; it is 0 when a cached
  // connection was reused.
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
  ++m_exchanges;
  m_connectionsOpened += connects;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  // A success leaves LastError empty and LastErrorCode at 0, as cleared at the start.
  if (code == CURLE_OK) return kTransportOk;
  m_lastCode = static_cast<int>(code);
  // libcurl's detailed text is preferred over the generic text for the code, and line ends are cut
  // off so the text fits in a log line.
  m_lastError = errorText[0] ? errorText : curl_easy_strerror(code);
  while (!m_lastError.empty() && (m_lastError.back() == '\n' || m_lastError.back() == '\r'))
    m_lastError.pop_back();
  // The stop flags are checked before mapping. Otherwise a sink stop, which libcurl reports as
  // CURLE_WRITE_ERROR, would show up as kTransportReceiveFailed.
  if (exchange.StoppedBySink || exchange.StoppedBySource) return kTransportStopped;
  return MapCurlCode(code);
}
