// Start-up catalog loading from the order server or from the stand-alone server.xml.
#include "app/CatalogRefresh.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "app/Config.h"
#include "model/Catalog.h"
#include "rules/BusinessRules.h"

bool LoadOfflineCatalog(CCatalog& catalog, const CXConnectSettings& settings, std::string* errorText) {
  catalog.BannerLogo.Path = settings.m_topLogo;
  catalog.SideLogo.Path = settings.m_leftLogo;

  const std::string path = settings.m_folder + "server.xml";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errorText) *errorText = "cannot open " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  CLocalRules local;
  std::string error;
  const bool ok = ParseLocalRules(bytes, local, &error);
  if (!ok && errorText) *errorText = path + ": " + error;

  catalog.Products = std::move(local.Products);
  catalog.ShipMethods = std::move(local.ShipMethods);
  catalog.Promotions = std::move(local.Promotions);
  catalog.TaxRules = std::move(local.TaxRules);
  catalog.PickupLocations = std::move(local.PickupLocations);
  catalog.CDProducts = std::move(local.CDProducts);
  catalog.Tax.Percent = local.TaxPercent;
  catalog.Tax.States = local.TaxStates;
  catalog.Tax.TaxShipping = local.TaxShipping;
  catalog.CardsAccepted = local.CardsSupported;
  catalog.SortProducts();
  return ok;
}
