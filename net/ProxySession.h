// Opening a session on the order server: the settings it takes, as one value.
#pragma once

#include <string>

class CProxyClient;

// What a proxy session to the order server is opened with (the session itself is the proxy client's).
struct CProxySessionSettings {
  static constexpr const char* kPath = "/Base/Quenby/ProxyServ";
  static constexpr const char* kHostAuthorization = "tarnexhost";  // first part of the Authorization line

  std::string User;
  std::string Server;
  int StdPort = 80;
  int SslPort = 443;
  std::string Group;
  std::string Name;
  std::string Password;

  int Port(bool secure) const { return secure ? SslPort : StdPort; }
};

// Opens client's session on the order server with settings, checking a private server's
// certificate against caFile (empty: the system's CAs). 0 when open.
int OpenProxySession(CProxyClient& client, const CProxySessionSettings& settings, const std::string& caFile,
                     bool secure);
