// libFuzzer target: the reader of the web-service host's XML replies (expat). A reply that reads
// gives exactly a status and a text no longer than the cut.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/WebFormRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  std::string lastText = "before";
  const std::vector<std::string> results = CWebFormRequest::InterpretXmlText(reply, lastText);
  if (results.empty()) return 0;
  if (results.size() != 2 || (results[0] != "ok" && results[0] != "error") || results[1] != lastText ||
      lastText.size() > 4095)
    std::abort();
  return 0;
}
