// The libcurl transport against a loopback server: bodies both ways, headers, sinks, TLS trust, failures.
#include "net/Transport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/Certificates.h"
#include "tests/support/TestSupport.h"

namespace {

// One loopback server per test; routes are added before Start.
class TransportTest : public ::testing::Test {
 protected:
  void Start(httplib::Server* server) {
    m_server = server;
    m_port = server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([server] { server->listen_after_bind(); });
  }
  void TearDown() override {
    m_transport.reset();  // closes the kept-alive connection so the server stops at once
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
  rq.method = "POST";
  rq.url = Url();
  rq.headers = {"Content-Type: text/xml", "X-Extra: a b"};
  rq.body = std::string("a=1&b=2\0z", 9);  // an embedded NUL must travel too
  CHttpResponse rs;
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << m_transport->LastError();
  EXPECT_EQ(seenBody, std::string("a=1&b=2\0z", 9));
  EXPECT_EQ(seenType, "text/xml");
  EXPECT_EQ(seenExtra, "a b");
  EXPECT_EQ(rs.status, 201);
  EXPECT_EQ(rs.body, "answer body");
  EXPECT_EQ(rs.bytesReceived, 11);
  EXPECT_EQ(rs.Header("x-answer"), "yes");
  EXPECT_EQ(rs.rawHeaders.compare(0, 5, "HTTP/"), 0);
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
    rq.method = method;
    rq.url = Url();
    rq.headers = {"Content-Type: application/octet-stream"};
    rq.bodyLength = static_cast<long long>(source.size());
    rq.readBody = [&](char* buffer, size_t capacity) -> long long {
      ++calls;
      size_t n = std::min<size_t>({capacity, 7000, source.size() - offset});
      std::memcpy(buffer, source.data() + offset, n);
      offset += n;
      return static_cast<long long>(n);
    };
    CHttpResponse rs;
    ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << method << ": " << m_transport->LastError();
    EXPECT_EQ(rs.status, 200) << method;
    EXPECT_EQ(seenMethod, method);
    EXPECT_EQ(seenBody, source) << method;
    EXPECT_EQ(seenLength, "100000") << method;
    EXPECT_GE(calls, 15) << method;  // 100,000 bytes at 7,000 per piece
  }
}

TEST_F(TransportTest, BodySinkTakesTheBodyAndCanStopIt) {
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(50000, 'x'), "a/b"); });
  Start(&m_plain);
  CHttpRequest rq;
  rq.url = Url();
  std::string taken;
  rq.onBody = [&](const char* d, size_t n) {
    taken.append(d, n);
    return true;
  };
  CHttpResponse rs;
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk);
  EXPECT_EQ(taken, std::string(50000, 'x'));
  EXPECT_TRUE(rs.body.empty());
  EXPECT_EQ(rs.bytesReceived, 50000);

  rq.onBody = [](const char*, size_t) { return false; };
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportStopped);
}

TEST_F(TransportTest, ABodyCutHalfWayIsAReceiveFailure) {
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "a/b", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write(std::string(500, 'y').data(), 500);
      return true;
    });
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.url = Url();
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportReceiveFailed);
  EXPECT_FALSE(m_transport->LastError().empty());
}

TEST_F(TransportTest, NobodyListeningIsAConnectFailure) {
  CHttpRequest rq;
  rq.url = "http://127.0.0.1:1/p";  // a privileged port nothing here listens on
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportConnectFailed);
  EXPECT_NE(m_transport->LastErrorCode(), 0);
  EXPECT_FALSE(m_transport->LastError().empty());
  EXPECT_EQ(rs.status, 0);
}

TEST_F(TransportTest, ASlowAnswerEndsAtTheTimeLimit) {
  std::atomic<bool> release{false};
  m_plain.Get("/p", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 100 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content("late", "text/plain");
  });
  Start(&m_plain);
  CHttpRequest rq;
  rq.url = Url();
  rq.timeoutMs = 200;
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportTimedOut);
  release = true;
}

TEST_F(TransportTest, MalformedUrlIsABadRequest) {
  CHttpRequest rq;
  rq.url = "ftp://127.0.0.1/x";
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportBadRequest);
}

// TLS: a server certificate from a private CA is refused until the CA file is named.
class TransportTlsTest : public TransportTest {
 protected:
  void SetUp() override {
    CServerCertificates certs;
    std::string error;
    ASSERT_TRUE(MakeServerCertificates(certs, error)) << error;
    WriteFileBytes(m_folder / "ca.pem", certs.caPem);
    WriteFileBytes(m_folder / "cert.pem", certs.certPem);
    WriteFileBytes(m_folder / "key.pem", certs.keyPem);
    m_tls = std::make_unique<httplib::SSLServer>((m_folder / "cert.pem").c_str(), (m_folder / "key.pem").c_str());
    ASSERT_TRUE(m_tls->is_valid());
    m_tls->Get("/p", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    Start(m_tls.get());
  }
  CTempFolder m_folder;
  std::unique_ptr<httplib::SSLServer> m_tls;
};

TEST_F(TransportTlsTest, UnknownAuthorityIsRefusedAndNamedCaIsTrusted) {
  CHttpRequest rq;
  rq.url = Url("https");
  CHttpResponse rs;
  EXPECT_EQ(m_transport->Perform(rq, rs), kTransportTlsFailed);
  EXPECT_TRUE(rs.body.empty());

  rq.caFile = (m_folder / "ca.pem").string();
  ASSERT_EQ(m_transport->Perform(rq, rs), kTransportOk) << m_transport->LastError();
  EXPECT_EQ(rs.body, "secret");

}

}  // namespace
