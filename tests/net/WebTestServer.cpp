// A loopback HTTP(S) server for client tests: answers from a queue of canned replies and records every
// request.
#include "tests/net/WebTestServer.h"

#include <httplib.h>

#include <chrono>

// Binding and starting the accept thread both happen inside the constructor. Port() and
// HostAndPort() can therefore be used as soon as construction returns.
CWebTestServer::CWebTestServer() : m_server(std::make_unique<httplib::Server>()) { Start(); }

// Takes the HTTPS path of the same Start, so replies and request records behave exactly as over
// plain HTTP.
CWebTestServer::CWebTestServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
  Start();
}

void CWebTestServer::Start() {
  // Recording the request and choosing the reply both happen under m_mutex; the response is filled
  // after the lock is released. A queued reply is moved into m_last as it is used. With the queue
  // empty, m_last is given again, and it starts as a default CCannedReply (200, empty body).
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    CCannedReply reply;
    {
      std::lock_guard lock(m_mutex);
      m_seen.push_back({request.method, request.path, request.body, request.get_header_value("Content-Type"),
                        request.get_header_value("User-Agent")});
      if (!m_replies.empty()) {
        m_last = m_replies.front();
        m_replies.pop_front();
      }
      reply = m_last;
    }
    response.status = reply.Status;
    response.set_content(reply.Body, reply.ContentType.c_str());
  };
  // Every path of GET and POST reaches the one handler; other methods are not routed to it.
  m_server->Post(".*", handler);
  m_server->Get(".*", handler);
  m_port = m_server->bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks in the accept loop, so it runs on its own thread, which the
  // destructor joins.
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // stop() is ignored until the accept loop runs, so wait for it (bounded).
  for (int i = 0; i < 500 && !m_server->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CWebTestServer::~CWebTestServer() {
  // The thread is stopped and joined before any member is destroyed, because the handler captures
  // this.
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
}

void CWebTestServer::Reply(CCannedReply reply) {
  std::lock_guard lock(m_mutex);
  m_replies.push_back(std::move(reply));
}

// Returns a copy taken under the lock, so a test can read it while the server thread keeps
// appending.
std::vector<CSeenRequest> CWebTestServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_seen;
}
