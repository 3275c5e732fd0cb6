// Starting and stopping the reference server's plain and TLS listeners.
#include "server/ReferenceServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <chrono>

#include "server/ProxyStore.h"
#include "server/Routes.h"
#include "server/ServerCertificates.h"

CReferenceServer::CReferenceServer(std::filesystem::path dataFolder)
    : m_state(std::move(dataFolder)), m_store(std::make_unique<CProxyStore>(m_state)) {
  m_store->Load();
}

CReferenceServer::~CReferenceServer() { Stop(); }

std::string CReferenceServer::CaFile() const { return (m_state.DataFolder() / "ca.pem").string(); }

bool CReferenceServer::Seed(const std::filesystem::path& storeFolder) {
  return m_store->Seed(storeFolder.string(), m_lastError) &&
         SeedWebServiceHost(m_state, storeFolder, m_lastError) &&
         SeedGatewaySandbox(m_state, storeFolder, m_lastError);
}

bool CReferenceServer::Start(int port, int tlsPort, const std::string& address) {
  Stop();
  CServerCertificates certs;
  if (!MakeServerCertificates(certs, m_lastError, address)) return false;
  if (!m_state.WriteFile("ca.pem", certs.CaPem) || !m_state.WriteFile("server.pem", certs.CertPem) ||
      !m_state.WriteFile("server.key", certs.KeyPem)) {
    m_lastError = "cannot write the certificates into " + m_state.DataFolder().string();
    return false;
  }
  ::chmod((m_state.DataFolder() / "server.key").c_str(), 0600);

  m_plain = std::make_unique<httplib::Server>();
  m_tls = std::make_unique<httplib::SSLServer>((m_state.DataFolder() / "server.pem").c_str(),
                                               (m_state.DataFolder() / "server.key").c_str());
  if (!m_tls->is_valid()) {
    m_lastError = "the TLS server could not load its certificate";
    m_plain.reset();
    m_tls.reset();
    return false;
  }
  for (httplib::Server* s : {m_plain.get(), m_tls.get()}) {
    s->set_payload_max_length(256u * 1024 * 1024);
    s->set_read_timeout(30);
    s->set_write_timeout(30);
    s->set_keep_alive_timeout(2);  // Stop waits for idle kept-alive connections this long at most
    // A client keeps its connection for a whole session (an order's uploads are hundreds of
    // requests), so the server never ends one for its request count; only idleness closes it.
    s->set_keep_alive_max_count(1000000);
    // Answers go out in several writes (headers, then body); with Nagle's algorithm the second write
    // waits for the client's delayed acknowledgement of the first, about 40 ms per answer.
    s->set_tcp_nodelay(true);
    // A connection is known by its client address and port; the first request on it records it.
    s->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::string text =
          req.remote_addr + ":" + std::to_string(req.remote_port) + " via " + std::to_string(req.local_port);
      bool fresh = false;
      {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        fresh = m_connections.insert(text).second;
      }
      if (fresh) m_state.RecordEvent("CONNECTION", text);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    RegisterProxyRoutes(*s, m_state, *m_store);
    RegisterWebServiceRoutes(*s, m_state);
    RegisterGatewayRoutes(*s, m_state);
  }
  auto bind = [&address](httplib::Server& s, int wanted) {
    if (wanted == 0) return s.bind_to_any_port(address.c_str());
    return s.bind_to_port(address.c_str(), wanted) ? wanted : -1;
  };
  m_port = bind(*m_plain, port);
  m_tlsPort = m_port > 0 ? bind(*m_tls, tlsPort) : -1;
  if (m_port <= 0 || m_tlsPort <= 0) {
    m_lastError = "cannot listen on the requested ports";
    m_plain.reset();
    m_tls.reset();
    m_port = m_tlsPort = 0;
    return false;
  }
  m_plainThread = std::thread([this] { m_plain->listen_after_bind(); });
  m_tlsThread = std::thread([this] { m_tls->listen_after_bind(); });
  // stop() is ignored until a server's accept loop runs, so wait for both (bounded).
  for (int i = 0; i < 500 && !(m_plain->is_running() && m_tls->is_running()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_state.RecordEvent("START", std::to_string(m_port) + " " + std::to_string(m_tlsPort));
  return true;
}

void CReferenceServer::Stop() {
  if (m_plain) m_plain->stop();
  if (m_tls) m_tls->stop();
  if (m_plainThread.joinable()) m_plainThread.join();
  if (m_tlsThread.joinable()) m_tlsThread.join();
  m_plain.reset();
  m_tls.reset();
  m_port = m_tlsPort = 0;
}
