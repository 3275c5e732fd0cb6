// HTTP side of the proxy endpoint: credentials, faults, then the store answers.
#include <httplib.h>

#include "server/ProxyStore.h"
#include "server/Routes.h"

namespace {
// Every POST on this path reaches one handler, which tells requests apart by the type attribute in
// the body, not by the URL.
const char* kProxyPath = "/Base/Quenby/ProxyServ";
}

void RegisterProxyRoutes(httplib::Server& server, CServerState& state, CProxyStore& store) {
  // The type is read before the credentials are checked so that a fault set for that type, and the
  // REFUSED event, can name it; a body that is not a request gives an empty type.
  server.Post(kProxyPath, [&state, &store](const httplib::Request& req, httplib::Response& res) {
    std::string type = CProxyStore::RequestType(req.body);
    bool cut = false;
    if (BeginFault(state, type, res, cut)) return;
    if (!store.Authorised(req.get_header_value("Authorization"))) {
      state.RecordEvent("REFUSED", type);
      res.status = 401;
      res.set_content("Unauthorized\r\n", "text/plain");
      return;
    }
    CProxyAnswer answer = store.HandleRequest(req.body);
    res.status = answer.Status;
    SendBody(res, std::move(answer.Body), answer.ContentType, cut);
  });
  // A PUT carries the bytes of an image announced by ADDIMAGE, picked out by the token header.
  server.Put(kProxyPath, [&state, &store](const httplib::Request& req, httplib::Response& res) {
    bool cut = false;
    if (BeginFault(state, "PUT", res, cut)) return;
    if (!store.Authorised(req.get_header_value("Authorization"))) {
      state.RecordEvent("REFUSED", "PUT");
      res.status = 401;
      return;
    }
    // -1 means no Content-Length header was sent, so HandleUpload has only the body size to check.
    long long declared = -1;
    if (req.has_header("Content-Length"))
      declared = std::atoll(req.get_header_value("Content-Length").c_str());
    res.status = store.HandleUpload(req.get_header_value("X-Tarnex-Token"), req.body, declared);
    SendBody(res, res.status == 200 ? "OK\r\n" : "rejected\r\n", "text/plain", cut);
  });
}
