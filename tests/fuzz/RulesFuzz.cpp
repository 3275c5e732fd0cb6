// libFuzzer target: the readers of the server's business-rules document and of the merchant-keys
// file. What they read must stay inside the limits the pricing code relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules/BusinessRules.h"
#include "rules/SaxReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CBusinessRules rules;
  ParseBusinessRules(bytes, rules);
  for (const auto& method : rules.ShipMethods) {
    if (method->NumWeightBreaks < 0 || method->NumWeightBreaks > CShipMethod::kMaxBreaks) std::abort();
  }
  for (const auto& promotion : rules.Promotions) {
    for (const std::string& name : promotion->ApplyToList) {
      if (name.size() > kMaxElementText) std::abort();
    }
  }
  CMerchantInfo merchant;
  ParseMerchantInfo(bytes, merchant);
  return 0;
}
