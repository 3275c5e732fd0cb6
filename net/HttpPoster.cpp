// One form POST over TLS to a full URL, keeping the raw reply body and headers in bounded buffers.
#include "net/HttpPoster.h"

#include <algorithm>
#include <cstdlib>

CHttpPoster::CHttpPoster() = default;
CHttpPoster::~CHttpPoster() { Close(); }

// The cut counts bytes, not the escape-aware characters of CutGatewayBody.
void CHttpPoster::SetRequestBody(const std::string& body) { m_requestBody = body.substr(0, kMaxRequestBody); }

CUrlParts CHttpPoster::SplitUrl(const std::string& url) {
  CUrlParts parts;
  const size_t colon = url.find(':');
  size_t hostStart = 0;
  if (colon != std::string::npos && colon + 1 < url.size() && url[colon + 1] == '/') {
    parts.Scheme = url.substr(0, colon);
    // min keeps hostStart in range when the URL ends right after ":/".
    hostStart = std::min(colon + 3, url.size());
  } else {
    parts.Scheme = "http";
  }
  size_t pathStart = url.find('/', hostStart);
  if (pathStart == std::string::npos) pathStart = url.size();
  const std::string hostPart = url.substr(hostStart, pathStart - hostStart);
  const size_t portColon = hostPart.find(':');
  if (portColon != std::string::npos) {
    parts.Host = hostPart.substr(0, portColon);
    parts.Port = std::atoi(hostPart.c_str() + portColon + 1);
  } else {
    parts.Host = hostPart;
    parts.Port = parts.Scheme == "https" ? 443 : 80;
  }
  parts.Path = url.substr(pathStart);
  return parts;
}

void CHttpPoster::Fail(unsigned code, const std::string& text) {
  m_lastError = code;
  m_lastErrorText = text;
}

bool CHttpPoster::Open(const std::string& host, const std::string& agent, int port) {
  // Any transport from an earlier Open is dropped before the new checks, even when they fail.
  Close();
  if (host.empty() || port <= 0 || port > 65535) {
    Fail(kTransportBadRequest, "no host or port to connect to");
    return false;
  }
  if (!CTransport::GlobalInit()) {
    Fail(kTransportInitFailed, "the HTTP library could not be started");
    return false;
  }
  m_host = host;
  m_agent = agent;
  m_port = port;
  m_transport = std::make_unique<CTransport>();
  return true;
}

bool CHttpPoster::Post(const std::string& path) {
  if (!m_transport) {
    Fail(kTransportBadRequest, "not open");
    return false;
  }
  // Reset before the exchange, so a failed Post leaves nothing posted, status 0 and empty pending
  // buffers.
  m_posted = false;
  m_status = 0;
  m_pendingBody.clear();
  m_pendingHeaders.clear();

  CHttpRequest request;
  request.Method = "POST";
  request.Url =
      "https://" + m_host + ":" + std::to_string(m_port) + (path.empty() || path[0] != '/' ? "/" : "") + path;
  request.Body = m_requestBody;
  request.UserAgent = m_agent;
  request.CaFile = m_caFile;
  // Keep no more than the buffer holds, but read the rest so the exchange completes normally.
  request.OnBody = [this](const char* data, size_t size) {
    // Once the buffer is full, room is 0 and later chunks add nothing. Returning true still lets
    // the transfer finish.
    const size_t room = kResponseCapacity - m_pendingBody.size();
    m_pendingBody.append(data, std::min(room, size));
    return true;
  };

  CHttpResponse response;
  const ETransportResult result = m_transport->Perform(request, response);
  if (result != kTransportOk) {
    Fail(result, m_transport->LastError());
    return false;
  }
  m_pendingHeaders = response.RawHeaders.substr(0, kResponseCapacity);
  m_status = response.Status;
  m_posted = true;
  return true;
}

// True only when headers arrived and the kept body is not empty. An empty body with headers fails
// without calling Fail, and Transact then records it.
bool CHttpPoster::ReadResponse() {
  m_responseBody.clear();
  m_responseHeaders.clear();
  if (!m_posted) {
    Fail(kTransportReceiveFailed, "nothing was posted");
    return false;
  }
  m_responseBody = m_pendingBody;
  if (m_pendingHeaders.empty()) {
    Fail(kTransportReceiveFailed, "the reply carried no headers");
    return false;
  }
  m_responseHeaders = m_pendingHeaders;
  return !m_responseBody.empty();
}

void CHttpPoster::Close() {
  m_transport.reset();
  m_posted = false;
}

bool CHttpPoster::Transact(const std::string& url, const std::string& agent) {
  m_lastError = 0;
  m_lastErrorText.clear();
  const CUrlParts parts = SplitUrl(url);
  // The && chain stops at the first failing step, and that step's Fail has already recorded the
  // code.
  bool ok = Open(parts.Host, agent, parts.Port) && Post(parts.Path) && ReadResponse();
  // This covers the single failure path that sets no code: ReadResponse finding headers but an
  // empty body.
  if (!ok && m_lastError == 0) Fail(kTransportReceiveFailed, "the reply had no body");
  // Close runs on success and failure alike, so no transport outlives one Transact.
  Close();
  return ok;
}
