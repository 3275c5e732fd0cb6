// The reference order server: plain and TLS HTTP servers on loopback over one data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "server/ServerState.h"

namespace httplib {
class Server;
}
class CProxyStore;

class CReferenceServer {
 public:
  // State lives in dataFolder (created when missing) and survives a restart.
  explicit CReferenceServer(std::filesystem::path dataFolder);
  ~CReferenceServer();
  CReferenceServer(const CReferenceServer&) = delete;
  CReferenceServer& operator=(const CReferenceServer&) = delete;

  // Copies a store folder (accounts, products, binary files, logos) into the data folder.
  // Existing stored data of the same names is replaced. false with LastError on a bad store.
  bool Seed(const std::filesystem::path& storeFolder);

  // Makes a fresh CA and server certificate (the CA is written to CaFile()), then listens on
  // address (an IP literal; the certificate names it too): port for HTTP and tlsPort for HTTPS,
  // 0 picking free ports. false with LastError. Every client connection is recorded once, at its
  // first request, as a CONNECTION event ("address:port via serverPort").
  bool Start(int port = 0, int tlsPort = 0, const std::string& address = "127.0.0.1");
  // Stops both servers and waits for their threads. Safe to call twice.
  void Stop();

  int Port() const { return m_port; }
  int TlsPort() const { return m_tlsPort; }
  std::string CaFile() const;
  CServerState& State() { return m_state; }
  CProxyStore& Store() { return *m_store; }
  const std::string& LastError() const { return m_lastError; }

 private:
  CServerState m_state;
  std::unique_ptr<CProxyStore> m_store;
  std::unique_ptr<httplib::Server> m_plain;
  std::unique_ptr<httplib::Server> m_tls;
  std::thread m_plainThread;
  std::thread m_tlsThread;
  int m_port = 0;
  int m_tlsPort = 0;
  std::string m_lastError;
  std::mutex m_connectionMutex;
  std::set<std::string> m_connections;  // client connections seen, as their CONNECTION texts
};
