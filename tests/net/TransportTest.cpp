// The libcurl transport against a loopback server: bodies both ways, headers, sinks, TLS trust, failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "net/Transport.h"
#include "server/ServerCertificates.h"
#include "tests/support/TestSupport.h"

namespace {

// One loopback server per test; routes are added before Start.
class TransportTest : public ::testing::Test {
 protected:
  void Start(httplib::Server* server) {
    m_server = server;
    // Binding to any free loopback port before listening gives the port at once, so Url works as
    // soon as Start returns.
    m_port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(m_port, 0);
    // Listening runs on its own thread until TearDown stops it.
    m_thread = std::thread([server] { server->listen_after_bind(); });
  }
  void TearDown() override {
    m_transport.reset();  // closes the kept-alive connection so the server stops at once
    // m_server stays null when a test never started a server.
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
  }
  std::string Url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + "/p";
  }

  httplib::Server m_plain;
  httplib::Server* m_server = nullptr;
  std::thread m_thread;
  int m_port = 0;
  // Held by pointer so that TearDown can destroy it before stopping the server.
  std::unique_ptr<CTransport> m_transport = std::make_unique<CTransport>();
};

TEST_F(TransportTest, PostSendsBodyAndHeadersAndReturnsTheAnswer) {
  std::string seenBody, seenType, seenExtra;
  m_plain.Post("/p", [&](const httplib::Request& req, httplib::Response& res) {
    seenBody = req.body;
    seenType = req.get_header_value("Content-Type");
    seenExtra = req.get_header_value("X-Extra");
    res.status = 201;
    res.set_header("X-Answer", "yes");
    res.set_content("answer body", "text/plain");
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.Method = "POST";
  rq.Url = Url();
  rq.Headers = {"Content-Type: text/xml", "X-Extra: a b"};
  rq.Body = std::string("a=1&b=2\0z", 9);  // an embedded NUL must travel too
  CHttpResponse rs;
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << m_transport->LastError();
  EXPECT_EQ(seenBody, std::string("a=1&b=2\0z", 9));
  EXPECT_EQ(seenType, "text/xml");
  EXPECT_EQ(seenExtra, "a b");
  EXPECT_EQ(rs.Status, 201);
  EXPECT_EQ(rs.Body, "answer body");
  // 11 is the length of "answer body".
  EXPECT_EQ(rs.BytesReceived, 11);
  // The header lookup matches the name without regard to case.
  EXPECT_EQ(rs.Header("x-answer"), "yes");
  // RawHeaders keeps the status line at its start.
  EXPECT_EQ(rs.RawHeaders.compare(0, 5, "HTTP/"), 0);
}

TEST_F(TransportTest, BodySentInPiecesArrivesWholeWithItsDeclaredLength) {
  std::string seenMethod, seenBody, seenLength;
  auto record = [&](const httplib::Request& req, httplib::Response& res) {
    seenMethod = req.method;
    seenBody = req.body;
    seenLength = req.get_header_value("Content-Length");
    res.set_content("ok", "text/plain");
  };
  m_plain.Put("/p", record);
  m_plain.Post("/p", record);
  Start(&m_plain);
  std::string source;
  for (int i = 0; i < 100000; ++i) source += static_cast<char>('a' + i % 26);
  for (const char* method : {"PUT", "POST"}) {
    size_t offset = 0;
    int calls = 0;
    CHttpRequest rq;
    rq.Method = method;
    rq.Url = Url();
    rq.Headers = {"Content-Type: application/octet-stream"};
    // With BodyLength and ReadBody set instead of Body, the transport pulls the body through the
    // callback.
    rq.BodyLength = static_cast<long long>(source.size());
    rq.ReadBody = [&](char* buffer, size_t capacity) -> long long {
      ++calls;
      // Each call copies at most 7,000 bytes: 14 full pieces and a 2,000-byte rest make 15 calls.
      // A smaller capacity only adds calls.
      size_t n = std::min<size_t>({capacity, 7000, source.size() - offset});
      std::memcpy(buffer, source.data() + offset, n);
      offset += n;
      return static_cast<long long>(n);
    };
    CHttpResponse rs;
    ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << method << ": " << m_transport->LastError();
    EXPECT_EQ(rs.Status, 200) << method;
    EXPECT_EQ(seenMethod, method);
    EXPECT_EQ(seenBody, source) << method;
    // The declared length goes out as Content-Length for both methods.
    EXPECT_EQ(seenLength, "100000") << method;
    EXPECT_GE(calls, 15) << method;  // 100,000 bytes at 7,000 per piece
  }
}

TEST_F(TransportTest, BodySinkTakesTheBodyAndCanStopIt) {
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(50000, 'x'), "a/b");
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.Url = Url();
  std::string taken;
  // With OnBody set, the transport hands the body to the sink instead of rs.Body, but still counts
  // BytesReceived.
  rq.OnBody = [&](const char* d, size_t n) {
    taken.append(d, n);
    return true;
  };
  CHttpResponse rs;
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk);
  EXPECT_EQ(taken, std::string(50000, 'x'));
  EXPECT_TRUE(rs.Body.empty());
  EXPECT_EQ(rs.BytesReceived, 50000);

  // A sink returning false stops the transfer with kTransportStopped.
  rq.OnBody = [](const char*, size_t) { return false; };
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportStopped);
}

TEST_F(TransportTest, ABodyCutHalfWayIsAReceiveFailure) {
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) {
    // The provider promises 1,000 bytes, writes 500 and then returns false, so the connection ends
    // with the body short.
    res.set_content_provider(1000, "a/b", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write(std::string(500, 'y').data(), 500);
      return true;
    });
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.Url = Url();
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportReceiveFailed);
  EXPECT_FALSE(m_transport->LastError().empty());
}

TEST_F(TransportTest, NobodyListeningIsAConnectFailure) {
  CHttpRequest rq;
  rq.Url = "http://127.0.0.1:1/p";  // a privileged port nothing here listens on
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportConnectFailed);
  EXPECT_NE(m_transport->LastErrorCode(), 0);
  EXPECT_FALSE(m_transport->LastError().empty());
  // No answer arrives, so Status stays 0.
  EXPECT_EQ(rs.Status, 0);
}

TEST_F(TransportTest, ASlowAnswerEndsAtTheTimeLimit) {
  std::atomic<bool> release{false};
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) {
    // The handler waits up to 100 × 20 ms = 2 s. Setting release lets it return as soon as the
    // test ends, so TearDown does not wait out the full time.
    for (int i = 0; i < 100 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content("late", "text/plain");
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.Url = Url();
  // 200 ms is far below the handler's wait.
  rq.TimeoutMs = 200;
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportTimedOut);
  release = true;
}

TEST_F(TransportTest, MalformedUrlIsABadRequest) {
  CHttpRequest rq;
  rq.Url = "ftp://127.0.0.1/x";
  CHttpResponse rs;
  // An ftp URL is refused as a bad request.
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportBadRequest);
}

// TLS: a server certificate from a private CA is refused until the CA file is named.
class TransportTlsTest : public TransportTest {
 protected:
  void SetUp() override {
    // Certificates are made fresh for each test and written to files, because the SSL server is
    // built from file paths.
    CServerCertificates certs;
    std::string error;
    ASSERT_TRUE(MakeServerCertificates(certs, error)) << error;
    WriteFileBytes(m_folder / "ca.pem", certs.CaPem);
    WriteFileBytes(m_folder / "cert.pem", certs.CertPem);
    WriteFileBytes(m_folder / "key.pem", certs.KeyPem);
    m_tls =
        std::make_unique<httplib::SSLServer>((m_folder / "cert.pem").c_str(), (m_folder / "key.pem").c_str());
    ASSERT_TRUE(m_tls->is_valid());
    m_tls->Get("/p", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret", "text/plain");
    });
    Start(m_tls.get());
  }
  CTempFolder m_folder;
  std::unique_ptr<httplib::SSLServer> m_tls;
};

TEST_F(TransportTlsTest, UnknownAuthorityIsRefusedAndNamedCaIsTrusted) {
  CHttpRequest rq;
  rq.Url = Url("https");
  CHttpResponse rs;
  // Without a CA file the private authority is unknown and the handshake fails, leaving rs.Body
  // empty.
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportTlsFailed);
  EXPECT_TRUE(rs.Body.empty());

  // Naming the CA file lets the same request through on the same transport.
  rq.CaFile = (m_folder / "ca.pem").string();
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << m_transport->LastError();
  EXPECT_EQ(rs.Body, "secret");
}

// ---- connections the server closes between requests ----------------------------------------------

// What a hand-written HTTP/1.1 server does with each connection.
enum class EClosePolicy {
  kKeepOpen,           // answers every request on the connection it came on
  kSayCloseEachTime,   // answers with "Connection: close" and closes
  kCloseSilently,      // answers as if keeping the connection, then closes it at once
  kDropSecondRequest,  // first connection: answers one request, reads the next whole and closes unanswered
};

// Serves one connection at a time on 127.0.0.1, answering "ok" to every request it answers and
// recording the bodies of those requests.
class CClosingServer {
 public:
  explicit CClosingServer(EClosePolicy policy) : m_policy(policy) {
    // A zero port in addr lets the system pick a free one, which getsockname reads back. On any
    // failure the constructor returns with port 0 and no thread, which the test's port check
    // catches.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CClosingServer() {
    ::shutdown(m_listen, SHUT_RDWR);  // wakes the accept
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listen);
  }
  int Port() const { return m_port; }
  int Connections() const { return m_connections; }
  // Copies the list under the lock, because the serving thread appends to it.
  std::vector<std::string> Answered() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answered;
  }

 private:
  void Serve() {
    for (;;) {
      // accept fails once the destructor shuts the socket down, and that ends the loop.
      int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) return;
      // A 5 s receive limit keeps a silent client from holding the thread forever.
      timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      // Post-increment, so only the first accepted connection sees 0.
      const bool first = m_connections++ == 0;
      for (int served = 0;; ++served) {
        std::string body;
        if (!ReadRequest(fd, body)) break;
        // The second request is read whole before the close, so it never appears in the answered
        // list.
        if (m_policy == EClosePolicy::kDropSecondRequest && first && served == 1) break;
        const bool sayClose = m_policy == EClosePolicy::kSayCloseEachTime;
        const std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") +
                                   (sayClose ? "Connection: close\r\n" : "") + "\r\nok";
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          // The body is recorded before sending, so the list holds each request the server replied
          // to.
          m_answered.push_back(body);
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
        if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
          break;
        if (sayClose || m_policy == EClosePolicy::kCloseSilently) break;
      }
      ::close(fd);
    }
  }
  // Reads one request with a Content-Length body (all the transport sends here).
  bool ReadRequest(int fd, std::string& body) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (!ReadMore(fd, head)) return false;
    }
    // Bytes read past the blank line already belong to the body.
    const size_t end = head.find("\r\n\r\n") + 4;
    body = head.substr(end);
    head.resize(end);
    // Only the head is lower-cased, so the body keeps its bytes.
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = head.find("content-length:");
    // 15 is the length of "content-length:". Without that header, the body is taken as empty.
    const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    while (body.size() < length) {
      if (!ReadMore(fd, body)) return false;
    }
    return true;
  }
  static bool ReadMore(int fd, std::string& into) {
    char buffer[16384];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A closed peer, an error and the receive timeout all end the request.
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  EClosePolicy m_policy;
  int m_listen = -1;
  int m_port = 0;
  // Atomic, because the test thread reads it while Serve increments it.
  std::atomic<int> m_connections{0};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_answered;
  std::thread m_thread;
};

struct CClosingCase {
  const char* Name;
  EClosePolicy Policy;
  long long Connections;  // the transport opens this many for the three requests
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CClosingCase& row, std::ostream* os) { *os << row.Name; }

class TransportReconnectTest : public ::testing::TestWithParam<CClosingCase> {};

// A POST, a PUT whose body comes in pieces (a dropped one must be sent again from its start), and
// a POST: each is answered whole whatever the server does with the connection in between.
TEST_P(TransportReconnectTest, EveryRequestIsAnsweredAndConnectionsAreReusedWhileOpen) {
  const CClosingCase& c = GetParam();
  CClosingServer server(c.Policy);
  ASSERT_GT(server.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p";
  std::string big;
  for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + i % 26);
  // Counts how often the PUT body is restarted from its first byte.
  int rewinds = 0;
  {
    CTransport transport;
    std::vector<CHttpRequest> requests(3);
    requests[0].Method = requests[2].Method = "POST";
    requests[0].Body = "one";
    requests[2].Body = "three";
    size_t offset = 0;
    CHttpRequest& put = requests[1];
    put.Method = "PUT";
    put.BodyLength = static_cast<long long>(big.size());
    put.ReadBody = [&](char* buffer, size_t capacity) -> long long {
      size_t n = std::min({capacity, size_t{7000}, big.size() - offset});
      std::memcpy(buffer, big.data() + offset, n);
      offset += n;
      return static_cast<long long>(n);
    };
    // Resetting offset makes a resent PUT start again from its first byte.
    put.RewindBody = [&] {
      ++rewinds;
      offset = 0;
      return true;
    };
    for (auto& rq : requests) {
      rq.Url = url;
      CHttpResponse rs;
      ASSERT_EQ(transport.Perform(rq, rs), kTransportOk) << rq.Method << ": " << transport.LastError();
      EXPECT_EQ(rs.Status, 200);
      EXPECT_EQ(rs.Body, "ok");
      // Gives a silently closing server time to close before the next request.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Three exchanges whatever the policy; only the connection count changes.
    EXPECT_EQ(transport.Exchanges(), 3);
    EXPECT_EQ(transport.ConnectionsOpened(), c.Connections);
  }
  // Checked after the transport's scope ends, which closes its connection.
  EXPECT_EQ(server.Answered(), (std::vector<std::string>{"one", big, "three"}));
  EXPECT_EQ(server.Connections(), c.Connections);
  if (c.Policy == EClosePolicy::kDropSecondRequest) {
    EXPECT_EQ(rewinds, 1);
  }
}

// With a kept connection, all three requests share one. Saying close, or closing silently, forces
// a new connection per request, so 3. When the second request is dropped, the PUT is sent again
// from its start on a second connection, where the last POST also goes, so 2.
INSTANTIATE_TEST_SUITE_P(
    Servers, TransportReconnectTest,
    ::testing::Values(CClosingCase{"KeepsTheConnection", EClosePolicy::kKeepOpen, 1},
                      CClosingCase{"SaysCloseEachTime", EClosePolicy::kSayCloseEachTime, 3},
                      CClosingCase{"ClosesSilentlyAfterEachAnswer", EClosePolicy::kCloseSilently, 3},
                      CClosingCase{"DropsTheSecondRequestUnanswered", EClosePolicy::kDropSecondRequest, 2}),
    [](const ::testing::TestParamInfo<CClosingCase>& info) { return std::string(info.param.Name); });

}  // namespace
