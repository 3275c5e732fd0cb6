// A thin synchronous HTTP(S) client over libcurl: one request in, status, headers and body out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Result of CTransport::Perform. Failures are results, never exceptions; the text of the last
// failure is kept on the transport (LastError).
enum ETransportResult : int {
  kTransportOk = 0,
  kTransportInitFailed = 1,     // the library or a handle could not be set up
  kTransportBadRequest = 2,     // malformed URL or unusable request options
  kTransportConnectFailed = 3,  // name lookup or TCP connection failed
  kTransportTlsFailed = 4,      // handshake or certificate verification failed
  kTransportTimedOut = 5,
  kTransportSendFailed = 6,     // the request or its body could not be sent
  kTransportReceiveFailed = 7,  // the answer broke off or could not be read
  kTransportStopped = 8,        // the caller's body sink or body source asked to stop
  kTransportFailed = 9,         // anything else
};

struct CHttpRequest {
  std::string Method = "GET";        // "GET", "POST", "PUT" or any other verb
  std::string Url;                   // full URL, http:// or https://
  std::vector<std::string> Headers;  // complete header lines without CR LF, e.g. "Content-Type: text/xml"
  std::string Body;                  // sent when ReadBody is not set (POST/PUT)

  // Sends the body in pieces instead of `Body`: called with a buffer and its capacity, returns the
  // number of bytes written into it, 0 at the end, or -1 to abandon the request (kTransportStopped).
  // BodyLength must then give the exact total length (it becomes Content-Length).
  std::function<long long(char* buffer, std::size_t capacity)> ReadBody;
  long long BodyLength = 0;
  // Puts ReadBody back to the body's start; false when it cannot. libcurl asks for this when a
  // kept-alive connection turns out closed by the server and the request is sent again on a new
  // one. Without it such a request fails.
  std::function<bool()> RewindBody;

  // Receives the answer body piece by piece instead of CHttpResponse::body; returning false ends
  // the exchange with kTransportStopped.
  std::function<bool(const char* data, std::size_t size)> OnBody;

  std::string UserAgent;
  long ConnectTimeoutMs = 15000;
  long TimeoutMs = 0;         // whole exchange; 0 waits as long as data keeps coming
  long LowSpeedSeconds = 60;  // abandon when under 1 byte/s for this long (0: never)

  // TLS is always verified. CaFile names an extra PEM bundle to trust (a private server's CA);
  // empty uses the system's trust store.
  std::string CaFile;

  // Optional HTTP proxy, e.g. "http://proxy:3128", with credentials.
  std::string Proxy;
  std::string ProxyUser;
  std::string ProxyPassword;
};

struct CHttpResponse {
  int Status = 0;               // HTTP status of the final answer; 0 when none arrived
  std::string RawHeaders;       // status line and header lines of the final answer, each ended by CR LF
  std::string Body;             // the body, unless the request had OnBody
  long long BytesReceived = 0;  // body bytes received (also counted when OnBody took them)

  // Value of the first header of that name (case-insensitive), without surrounding blanks.
  std::string Header(const std::string& name) const;
};

// One transport keeps one connection cache, so consecutive requests to the same host reuse the
// connection (and its TLS session) while the server keeps it open; a connection the server closed
// is replaced on the next request. Not for use from two threads at once.
class CTransport {
 public:
  CTransport();
  ~CTransport();
  CTransport(const CTransport&) = delete;
  CTransport& operator=(const CTransport&) = delete;

  // Process-wide library start-up; runs once, later calls return the first result.
  static bool GlobalInit();

  // Sends the request and waits for the whole answer. The response is emptied first.
  ETransportResult Perform(const CHttpRequest& request, CHttpResponse& response);

  const std::string& LastError() const { return m_lastError; }
  // libcurl's code of the last failure (0 after success).
  int LastErrorCode() const { return m_lastCode; }

  // Since construction: exchanges performed (failed ones too) and the connections opened for them.
  long long Exchanges() const { return m_exchanges; }
  long long ConnectionsOpened() const { return m_connectionsOpened; }

 private:
  void* m_handle = nullptr;  // CURL*
  std::string m_lastError;
  int m_lastCode = 0;
  long long m_exchanges = 0;
  long long m_connectionsOpened = 0;
};
