// A loopback HTTP(S) server for client tests: answers from a queue of canned replies and records every
// request.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct CCannedReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "text/xml; charset=utf-8";
};

struct CSeenRequest {
  std::string Method;
  std::string Path;
  std::string Body;
  std::string ContentType;
  std::string UserAgent;
};

class CWebTestServer {
 public:
  // Plain HTTP on 127.0.0.1 and a free port.
  CWebTestServer();
  // HTTPS with the given PEM certificate and key files.
  CWebTestServer(const std::string& certFile, const std::string& keyFile);
  ~CWebTestServer();
  CWebTestServer(const CWebTestServer&) = delete;
  CWebTestServer& operator=(const CWebTestServer&) = delete;

  int Port() const { return m_port; }
  // "127.0.0.1:<port>"
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }

  // Queues the reply to the next request. With the queue empty the last reply is given again
  // (an empty 200 at first).
  void Reply(CCannedReply reply);
  std::vector<CSeenRequest> Requests() const;

 private:
  void Start();

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::deque<CCannedReply> m_replies;
  CCannedReply m_last;
  std::vector<CSeenRequest> m_seen;
};
