// libFuzzer target: the reader of the proxy server's answers, with the price-breaks text of every
// product it lists.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/ProxyResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CProxyResponse response;
  ParseProxyAnswer(std::string_view(reinterpret_cast<const char*>(data), size), response);
  for (const CProxyProduct& product : response.Products) {
    const CPriceBreaks breaks = ParsePriceBreaks(product.PriceBreaks);
    if (breaks.Count < 0 || breaks.Count > CPriceBreaks::kMax) std::abort();
  }
  return 0;
}
