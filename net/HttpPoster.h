// One form POST over TLS to a full URL, keeping the raw reply body and headers in bounded buffers.
#pragma once

#include <memory>
#include <string>

#include "net/Transport.h"

// The parts of a URL as CHttpPoster::SplitUrl reads them.
struct CUrlParts {
  std::string Scheme;
  std::string Host;
  int Port = 0;
  std::string Path;  // from the first "/" after the host to the end, query included; may be empty
};

// Made for one exchange: set the body, Transact (or Open, Post, ReadResponse, Close), read the
// reply. Always speaks TLS with certificate verification, whatever scheme the URL names; a host
// whose certificate cannot be verified is refused before the body leaves this machine. Failures
// are false with the transport's code kept in LastError.
class CHttpPoster {
 public:
  static constexpr size_t kMaxRequestBody = 1024;
  static constexpr size_t kResponseCapacity = 100000;

  CHttpPoster();
  ~CHttpPoster();
  CHttpPoster(const CHttpPoster&) = delete;
  CHttpPoster& operator=(const CHttpPoster&) = delete;

  // The body to POST; longer text is cut at kMaxRequestBody characters.
  void SetRequestBody(const std::string& body);
  const std::string& RequestBody() const { return m_requestBody; }

  // PEM file of a CA to trust besides the system's (a private gateway); empty: system CAs only.
  void SetCaFile(std::string caFile) { m_caFile = std::move(caFile); }

  // Splits the URL, opens, posts, reads and closes. true only when the POST went out, at least
  // one body byte came back and the headers could be read. The HTTP status is not examined.
  bool Transact(const std::string& url, const std::string& agent);

  // Scheme "http" unless the text before the first ":" is followed by "/"; port after a ":" in the
  // host part, else 443 for "https" and 80 for anything else.
  static CUrlParts SplitUrl(const std::string& url);

  // The steps of Transact for callers that drive them one by one.
  bool Open(const std::string& host, const std::string& agent, int port);
  bool Post(const std::string& path);
  bool ReadResponse();
  void Close();

  // Transport result code of the last failed step (0 when none failed), and its text.
  unsigned LastError() const { return m_lastError; }
  const std::string& LastErrorText() const { return m_lastErrorText; }

  // The reply body (at most kResponseCapacity bytes; the rest of a longer body is dropped) and the
  // raw reply headers, lines ended by CR LF (also bounded by kResponseCapacity).
  const std::string& ResponseBody() const { return m_responseBody; }
  const std::string& ResponseHeaders() const { return m_responseHeaders; }
  // HTTP status of the last reply that arrived; 0 when none did.
  int Status() const { return m_status; }
  size_t BytesRead() const { return m_responseBody.size(); }

 private:
  void Fail(unsigned code, const std::string& text);

  std::string m_requestBody;
  std::string m_caFile;
  std::string m_host;
  std::string m_agent;
  int m_port = 0;
  std::unique_ptr<CTransport> m_transport;  // set between Open and Close
  bool m_posted = false;
  std::string m_pendingBody;  // what Post received, bounded while it arrives
  std::string m_pendingHeaders;
  std::string m_responseBody;
  std::string m_responseHeaders;
  unsigned m_lastError = 0;
  std::string m_lastErrorText;
  int m_status = 0;
};
