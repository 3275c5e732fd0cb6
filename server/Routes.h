// Route registration of the reference server: each service adds its handlers to both servers.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "server/ServerState.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib
class CProxyStore;

// The order server's proxy endpoint (POST and PUT on "/Base/Quenby/ProxyServ").
void RegisterProxyRoutes(httplib::Server& server, CServerState& state, CProxyStore& store);
// The web-service host's form methods.
void RegisterWebServiceRoutes(httplib::Server& server, CServerState& state);
// The card-payment gateway sandbox.
void RegisterGatewayRoutes(httplib::Server& server, CServerState& state);

// Helpers for routes that honour injected faults. BeginFault takes the waiting fault of `type`
// (sleeping its delay); it returns true when it has already answered with the fault's status, in
// which case the route must return at once. `cut` tells SendBody to break the body off half-way.
bool BeginFault(CServerState& state, const std::string& type, httplib::Response& res, bool& cut);
void SendBody(httplib::Response& res, std::string body, const std::string& contentType, bool cut);

// Decodes an application/x-www-form-urlencoded body into name -> value (defined with the
// web-service host; the gateway sandbox reads its posts with it too).
std::map<std::string, std::string> ParseFormBody(const std::string& body);

// Copy the web-service host's tables (storeFolder/webservice/) and the gateway's merchants
// (storeFolder/gateway/merchants.txt) into the data folder; a store without them is fine.
bool SeedWebServiceHost(CServerState& state, const std::filesystem::path& storeFolder, std::string& error);
bool SeedGatewaySandbox(CServerState& state, const std::filesystem::path& storeFolder, std::string& error);
