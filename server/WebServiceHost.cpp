// The web-service host's form methods on the reference server.
#include <httplib.h>

#include "server/Routes.h"

void RegisterWebServiceRoutes(httplib::Server& /*server*/, CServerState& /*state*/) {
  // No methods are served yet.
}
