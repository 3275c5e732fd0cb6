// The HTTPS poster: URL splitting, bounded reply buffers, empty replies and certificate refusal.
#include <gtest/gtest.h>

#include "net/HttpPoster.h"
#include "server/ServerCertificates.h"
#include "tests/net/WebTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

struct SplitCase {
  const char* Name;
  const char* Url;
  const char* Scheme;
  const char* Host;
  int Port;
  const char* Path;
};

class SplitUrlTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrlTest, SplitsIntoSchemeHostPortPath) {
  const SplitCase& c = GetParam();
  const CUrlParts parts = CHttpPoster::SplitUrl(c.Url);
  EXPECT_EQ(parts.Scheme, c.Scheme);
  EXPECT_EQ(parts.Host, c.Host);
  EXPECT_EQ(parts.Port, c.Port);
  EXPECT_EQ(parts.Path, c.Path);
}

// A missing scheme means http; https defaults to port 443 and any other scheme to 80, and an
// explicit port overrides both; the path keeps its query and stays empty rather than becoming /
// when absent.
INSTANTIATE_TEST_SUITE_P(
    Urls, SplitUrlTest,
    ::testing::Values(SplitCase{"HttpsDefaultPort", "https://h/a/b", "https", "h", 443, "/a/b"},
                      SplitCase{"NoSchemeWithPort", "h:8080/x", "http", "h", 8080, "/x"},
                      SplitCase{"SchemeAndHostOnly", "https://pay.example.com", "https", "pay.example.com",
                                443, ""},
                      SplitCase{"HttpDefaultPort", "http://h/p", "http", "h", 80, "/p"},
                      SplitCase{"OtherSchemeGetsPort80", "ftp://h/p", "ftp", "h", 80, "/p"},
                      SplitCase{"ExplicitPortWithQuery", "https://h:8443/gateway/transact.dll?a=1&b=2",
                                "https", "h", 8443, "/gateway/transact.dll?a=1&b=2"},
                      SplitCase{"BareHost", "h", "http", "h", 80, ""},
                      SplitCase{"SchemeOnly", "https:/", "https", "", 443, ""},
                      SplitCase{"Empty", "", "http", "", 80, ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.Name); });

// The poster applies the same 1024-character request limit as the gateway client, so 1500 bytes
// come back as the first 1024.
TEST(HttpPosterBodyTest, RequestBodyIsCutAt1024Characters) {
  CHttpPoster poster;
  poster.SetRequestBody(std::string(1500, 'b'));
  EXPECT_EQ(poster.RequestBody(), std::string(1024, 'b'));
}

// A loopback HTTPS server with a throw-away CA; the poster trusts that CA unless told otherwise.
class HttpPosterTlsTest : public ::testing::Test {
 protected:
  // Generates a fresh CA and server certificate, writes the three PEM files under names prefixed
  // by tag, and starts a server with the certificate and key; it returns null if generation fails
  // so callers can assert on it.
  static std::unique_ptr<CWebTestServer> StartServer(const CTempFolder& folder, const std::string& tag) {
    CServerCertificates certs;
    std::string error;
    if (!MakeServerCertificates(certs, error)) return nullptr;
    WriteFileBytes(folder / (tag + "-ca.pem"), certs.CaPem);
    WriteFileBytes(folder / (tag + "-cert.pem"), certs.CertPem);
    WriteFileBytes(folder / (tag + "-key.pem"), certs.KeyPem);
    return std::make_unique<CWebTestServer>((folder / (tag + "-cert.pem")).string(),
                                            (folder / (tag + "-key.pem")).string());
  }

  // The poster is pointed at the CA that signed this server's certificate, and each test posts
  // this small body unless it sets another.
  void SetUp() override {
    m_server = StartServer(m_folder, "good");
    ASSERT_NE(m_server, nullptr);
    m_poster.SetCaFile((m_folder / "good-ca.pem").string());
    m_poster.SetRequestBody("x_login=a&x_amount=1.00");
  }

  // The URL is built from the server's own port, so no fixed port is assumed.
  std::string Url() const {
    return "https://127.0.0.1:" + std::to_string(m_server->Port()) + "/gateway/transact.dll";
  }

  CTempFolder m_folder;
  std::unique_ptr<CWebTestServer> m_server;
  CHttpPoster m_poster;
};

// The second Transact argument reaches the server as the User-Agent, and the headers are kept from
// the status line onward with their CRLFs.
TEST_F(HttpPosterTlsTest, PostsBodyAndKeepsReplyAndHeaders) {
  m_server->Reply({200, "1|1|1|ok", "text/plain"});
  ASSERT_TRUE(m_poster.Transact(Url(), "ZERUZO(0.9/;p)"));
  EXPECT_EQ(m_poster.ResponseBody(), "1|1|1|ok");
  EXPECT_EQ(m_poster.ResponseHeaders().rfind("HTTP/1.1 200", 0), 0u) << m_poster.ResponseHeaders();
  EXPECT_NE(m_poster.ResponseHeaders().find("\r\n"), std::string::npos);
  ASSERT_EQ(m_server->Requests().size(), 1u);
  EXPECT_EQ(m_server->Requests()[0].Method, "POST");
  EXPECT_EQ(m_server->Requests()[0].Path, "/gateway/transact.dll");
  EXPECT_EQ(m_server->Requests()[0].Body, "x_login=a&x_amount=1.00");
  EXPECT_EQ(m_server->Requests()[0].UserAgent, "ZERUZO(0.9/;p)");
}

// AB sits at bytes 99999 and 100000; with 100000 bytes kept, A is the last byte read and B is
// lost, yet Transact still reports success.
TEST_F(HttpPosterTlsTest, LongReplyIsKeptToCapacityAndStillSucceeds) {
  std::string body(150000, 'z');
  body.replace(99999, 2, "AB");
  m_server->Reply({200, body, "text/plain"});
  ASSERT_TRUE(m_poster.Transact(Url(), "agent"));
  ASSERT_EQ(m_poster.BytesRead(), 100000u);
  EXPECT_EQ(m_poster.ResponseBody().back(), 'A');
}

// A 200 status with an empty body is a failure: success needs at least one body byte.
TEST_F(HttpPosterTlsTest, HeadersWithoutBodyFail) {
  m_server->Reply({200, "", "text/plain"});
  EXPECT_FALSE(m_poster.Transact(Url(), "agent"));
  EXPECT_EQ(m_poster.BytesRead(), 0u);
}

// A 500 status with a body still succeeds, so the status code does not decide the result; only the
// presence of a body does.
TEST_F(HttpPosterTlsTest, ErrorStatusWithBodyCountsAsReply) {
  m_server->Reply({500, "3|1|1|broken", "text/plain"});
  EXPECT_TRUE(m_poster.Transact(Url(), "agent"));
  EXPECT_EQ(m_poster.ResponseBody(), "3|1|1|broken");
}

// The URL says http, yet the post to the TLS test server succeeds: the scheme does not switch TLS
// off.
TEST_F(HttpPosterTlsTest, PlainHttpUrlIsStillSentOverTls) {
  m_server->Reply({200, "1", "text/plain"});
  EXPECT_TRUE(m_poster.Transact("http://127.0.0.1:" + std::to_string(m_server->Port()) + "/p", "agent"));
}

// Both posts fail with kTransportTlsFailed and the server records no request, so the card number
// in the body never leaves the client when the certificate is not trusted.
TEST_F(HttpPosterTlsTest, CertificateFromUnknownCaIsRefusedBeforeAnythingIsSent) {
  CHttpPoster stranger;  // trusts only the system's CAs
  stranger.SetRequestBody("x_card_num=4111111111111111");
  EXPECT_FALSE(stranger.Transact(Url(), "agent"));
  EXPECT_EQ(stranger.LastError(), static_cast<unsigned>(kTransportTlsFailed));
  EXPECT_TRUE(m_server->Requests().empty());

  CTempFolder other;
  // A second server is started only to get a CA that did not sign this server's certificate; the
  // returned server is dropped at once and only other-ca.pem is used.
  ASSERT_NE(StartServer(other, "other"), nullptr);
  CHttpPoster wrongCa;
  wrongCa.SetCaFile((other / "other-ca.pem").string());
  wrongCa.SetRequestBody("x_card_num=4111111111111111");
  EXPECT_FALSE(wrongCa.Transact(Url(), "agent"));
  EXPECT_EQ(wrongCa.LastError(), static_cast<unsigned>(kTransportTlsFailed));
  EXPECT_TRUE(m_server->Requests().empty());
}

// Port 1 on loopback is expected to refuse the connection; the failure must leave both a numeric
// error and its text.
TEST(HttpPosterTest, UnreachableHostFailsWithError) {
  CHttpPoster poster;
  poster.SetRequestBody("a=1");
  EXPECT_FALSE(poster.Transact("https://127.0.0.1:1/x", "agent"));
  EXPECT_NE(poster.LastError(), 0u);
  EXPECT_FALSE(poster.LastErrorText().empty());
}

}  // namespace
