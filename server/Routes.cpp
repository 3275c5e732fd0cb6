// Fault helpers shared by the reference server's routes.
#include "server/Routes.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

bool BeginFault(CServerState& state, const std::string& type, httplib::Response& res, bool& cut) {
  cut = false;
  auto fault = state.TakeFault(type);
  if (!fault) return false;
  // Recorded before the delay, so a client that gave up waiting already finds it.
  state.RecordEvent("FAULT", type + (fault->Status    ? " status " + std::to_string(fault->Status)
                                     : fault->CutBody ? " cut"
                                                      : " delay"));
  if (fault->DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->DelayMs));
  if (fault->Status != 0) {
    res.status = fault->Status;
    res.set_content("injected fault\r\n", "text/plain");
    return true;
  }
  cut = fault->CutBody;
  return false;
}

void SendBody(httplib::Response& res, std::string body, const std::string& contentType, bool cut) {
  if (!cut) {
    res.set_content(body, contentType);
    return;
  }
  // Declare the full length, send the first half and then drop the connection.
  auto shared = std::make_shared<std::string>(std::move(body));
  size_t half = shared->size() / 2;
  res.set_content_provider(shared->size(), contentType,
                           [shared, half](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset < half) {
                               sink.write(shared->data() + offset, half - offset);
                               return true;
                             }
                             return false;
                           });
}
