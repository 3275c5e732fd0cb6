// The stand-alone catalog reader of the full lumora-cli: products of a server.xml for "prepare --catalog".
#include <string>

#include "platform/AtomicFile.h"
#include "rules/BusinessRules.h"
#include "tools/cli/CliCommand.h"

namespace {

bool ReadCatalogProducts(const std::string& source, std::vector<std::unique_ptr<CProduct>>& products,
                         std::string& error) {
  CLocalRules rules;
  std::string bytes;
  ReadWholeFile(source, bytes);  // a folder or an unreadable file leaves it empty
  if (bytes.empty() || !ParseLocalRules(bytes, rules, &error)) return false;
  products = std::move(rules.Products);
  return true;
}

const bool g_catalogReaderSet = SetCliCatalogReader(&ReadCatalogProducts);

}  // namespace
