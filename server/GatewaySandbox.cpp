// The card-payment gateway sandbox of the reference server.
#include <httplib.h>

#include "server/Routes.h"

void RegisterGatewayRoutes(httplib::Server& /*server*/, CServerState& /*state*/) {
  // No gateway paths are served yet.
}
