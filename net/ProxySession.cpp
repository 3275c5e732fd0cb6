// Opening a session on the order server with one value of settings.
#include "net/ProxySession.h"

#include "net/ProxyClient.h"

int OpenProxySession(CProxyClient& client, const CProxySessionSettings& settings, const std::string& caFile,
                     bool secure) {
  client.SetCaFile(caFile);
  return client.OpenSession(settings.Server, CProxySessionSettings::kPath,
                            CProxySessionSettings::kHostAuthorization, settings.Group, settings.Name,
                            settings.Password, settings.Port(secure), secure);
}
