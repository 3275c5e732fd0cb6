// libFuzzer target: the order-file reader of lumora-cli, then the pricing of the order it reads.
// The per-user profile store a "cache" catalog falls back to is a scratch folder's, never the real one.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "model/Pricing.h"
#include "tests/fuzz/ScratchFile.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/OrderFile.h"

// The price command registers itself with lumora-cli's table, which this target does not have.
bool RegisterCliCommand(const CCliCommand&) { return true; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", FuzzScratchFolder().c_str(), 1);
  ::setenv("HOME", FuzzScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCatalog catalog;
  COrder order;
  COrderForm form;
  std::unique_ptr<CPricingServices> services;
  std::string error;
  if (ReadOrderDocument(std::string_view(reinterpret_cast<const char*>(data), size), catalog, order, form,
                        services, error)) {
    PriceOrder(catalog, order, form, *services);
  }
  return 0;
}
