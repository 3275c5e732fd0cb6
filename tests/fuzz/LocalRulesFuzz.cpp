// libFuzzer target: the reader of the stand-alone server.xml. What it reads must stay inside the
// limits the catalog and the pricing code rely on.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/BusinessRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CLocalRules rules;
  ParseLocalRules(std::string_view(reinterpret_cast<const char*>(data), size), rules);
  if (rules.Products.size() > CLocalRules::kMaxProducts) std::abort();
  for (const auto& product : rules.Products) {
    if (product->iNumPriceBreaks < 0 || product->iNumPriceBreaks > CProduct::kMaxBreaks) std::abort();
  }
  for (const auto& method : rules.ShipMethods) {
    if (method->NumWeightBreaks < 0 || method->NumWeightBreaks > CShipMethod::kMaxBreaks) std::abort();
  }
  return 0;
}
