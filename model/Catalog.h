// The store's catalog: products, groups and the business-rules values, with their per-user cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/MerchantInfo.h"
#include "model/NewCDProduct.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Promotion.h"
#include "model/ShipMethod.h"
#include "model/TaxRule.h"

class CProfileStore;

// The optional photo CD offered with every order.
struct CCDOffer {
  std::int32_t Offer = 0;          // non-zero: the CD is offered
  std::int32_t DefaultChosen = 0;  // non-zero: the CD is chosen by default
  std::string Description;
  std::int32_t PricePennies = 0;
  std::int32_t WeightOunces100 = 0;
};

struct CTaxValues {
  std::int32_t TaxShipping = 0;  // non-zero: shipping is taxed
  std::int32_t Percent = 0;
  std::string States;
};

// Logo file on the server as last downloaded, plus the local file and its picture size.
struct CLogoInfo {
  std::string Path;        // local file (e.g. ~logo.jpg in the program folder)
  std::int32_t Width = 0;  // pixels of the loaded picture
  std::int32_t Height = 0;
  std::int32_t Size = 0;      // size on the server at the last download
  std::int32_t DateTime = 0;  // date on the server at the last download
};

// Pages of ten products for a list of this many: one page when there are none. A photo has a slot
// for only the first 500 products, so those are the ones shown and counted (no page stays empty).
int ProductPagesFor(int products);

// A plain data holder; lists own their records.
class CCatalog {
 public:
  static constexpr int kMaxProducts = 500;       // a photo has one slot per product
  static constexpr int kInternalVersion = 1276;  // cache layout stamp

  CCatalog() = default;
  CCatalog(const CCatalog&) = delete;
  CCatalog& operator=(const CCatalog&) = delete;

  // Orders the products by ascending sort order; equal sort orders keep their order.
  void SortProducts();
  // Copies the products into the snapshot, replacing what it held.
  void TakeSnapshot();
  // The pages the product list fills: ProductPagesFor(number of products).
  int ComputeProductPages() const;

  // Fills the catalog from the cache sections of the profile store. Missing values read as
  // their defaults. A cache of another internal version clears the cache stamp.
  void LoadCatalogCache(const CProfileStore& store);
  // Writes the catalog into the profile store (one batch). The product list is first restored from
  // the snapshot when that is not empty. profileUser is profile.ini's Profile/User. false when the
  // store file could not be written.
  bool SaveCatalogCache(CProfileStore& store, const std::string& profileUser);

  // Removes every record of every list (the values beside the lists stay).
  void ClearLists();

  std::vector<std::unique_ptr<CProduct>> Products;  // sorted by sort order; index = photo slot
  std::vector<std::unique_ptr<CProduct>> Snapshot;  // products as they were when the wizard opened
  std::vector<std::unique_ptr<CProductGroup>> Groups;
  std::vector<std::string> GroupNames;  // plain group names, used when there are no groups
  std::vector<std::unique_ptr<CPromotion>> Promotions;
  std::vector<std::unique_ptr<CTaxRule>> TaxRules;
  std::vector<std::unique_ptr<CShipMethod>> ShipMethods;
  std::vector<std::unique_ptr<CNewCDProduct>> CDProducts;
  std::vector<std::string> PickupLocations;

  std::int32_t CardsAccepted = 0;  // bit set of cards supported
  CCDOffer CDOffer;
  CTaxValues Tax;
  CMerchantInfo Merchant;

  std::int32_t CacheStamp = 0;  // account modification time of the last refresh, 0 = unknown
  std::string CacheUser;

  CLogoInfo BannerLogo;
  CLogoInfo SideLogo;
  int ProductPages = 1;
};

// The "Show:" choices of the photos page: "All Products" then every named group's name; without
// named groups "All Products" then every plain group name with " only" appended; no choice at all
// when the catalog has neither.
std::vector<std::string> ProductGroupChoices(const CCatalog& catalog);

// The group shown first: 1 + the index of the first named group marked as default, 0 for none.
int DefaultProductGroup(const CCatalog& catalog);

// Makes the visible product list (Products) new copies of the snapshot's products that belong to
// group, a "Show:" choice: 0 (or any number outside the choices) shows every product; a named
// group shows the products whose Name is on its list; a plain group name shows the products whose
// Name or DisplayName contains that name, letters compared without regard to case. An empty
// snapshot is taken from Products first, so the full list is never lost to a filter.
void RebuildVisibleProducts(CCatalog& catalog, int group);
