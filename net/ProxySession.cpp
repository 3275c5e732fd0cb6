// Opening a session on the order server with one value of settings.
#include "net/ProxySession.h"

#include "net/ProxyClient.h"

int OpenProxySession(CProxyClient& client, const CProxySessionSettings& settings, const std::string& caFile,
                     bool secure) {
  client.SetCaFile(caFile);
  return client.OpenSession(settings.m_server, CProxySessionSettings::kPath,
                            CProxySessionSettings::kHostAuthorization, settings.m_group, settings.m_name,
                            settings.m_password, settings.Port(secure), secure);
}
