// Start-up catalog loading from the order server or from the stand-alone server.xml.
#include "app/CatalogRefresh.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/LumoraApp.h"
#include "appcore/Config.h"
#include "model/Catalog.h"
#include "net/ProxyClient.h"
#include "net/RulesFetch.h"
#include "platform/AtomicFile.h"
#include "platform/UserInterface.h"
#include "rules/BusinessRules.h"
#include "submit/OrderPlacement.h"

// The lists below are moved in whether or not parsing succeeded, so the result only reports
// whether the whole file parsed.
bool LoadOfflineCatalog(CCatalog& catalog, const CXConnectSettings& settings, std::string* errorText) {
  catalog.BannerLogo.Path = settings.TopLogo;
  catalog.SideLogo.Path = settings.LeftLogo;

  // Plain concatenation relies on the folder already ending in a separator.
  const std::string path = settings.Folder + "server.xml";
  // A folder in the file's place is refused like a missing file; a stream read of one would throw.
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (errorText) *errorText = "cannot open " + path;
    return false;
  }

  CLocalRules local;
  std::string error;
  const bool ok = ParseLocalRules(bytes, local, &error);
  // The error names the file first and then the parser's own text.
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
  // Sorting waits until every list is in place, since the file gives products in its own order.
  catalog.SortProducts();
  return ok;
}

namespace {

// Text a server description may carry to switch off default sizing for that product; it is cut out
// of the description.
constexpr const char* kFitMarker = "||fit||";

// The error_code overload keeps a path or permission error from throwing; such an error counts as
// no file, and so does a directory.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Truncates any earlier file; false when opening or writing failed, judged from the stream state
// after the write.
bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A logo is fetched when its file is missing or the server's copy changed; a failed download
// leaves the built-in picture in its place so the wizard always has one to draw.
void RefreshLogo(CCatalogSource& source, const std::string& user, const char* photo, const std::string& path,
                 std::string_view fallback, CLogoInfo& logo) {
  // The path is set first so the logo points at the local file whichever branch follows.
  logo.Path = path;
  std::int32_t size = 0;
  std::int32_t dateTime = 0;
  // known is false when the server cannot report the photo; then an existing file is kept, and a
  // missing one is downloaded without recording size or time.
  const bool known = source.GetLogoInfo(user, photo, size, dateTime) == 0;
  // Worked example: a stored Size of 1200 and a server size of 1250 give changed, so the file is
  // fetched again although it exists.
  const bool changed = known && (size != logo.Size || dateTime != logo.DateTime);
  if (FileExists(path) && !changed) return;
  if (source.DownloadLogo(user, photo, path) == 0) {
    if (known) {
      logo.Size = size;
      logo.DateTime = dateTime;
    }
  } else {
    WriteFile(path, fallback);
  }
}

std::unique_ptr<CProduct> MakeProduct(const CServerProduct& from) {
  auto p = std::make_unique<CProduct>();
  p->Name = p->DisplayName = from.Name;
  p->Description = from.Description;
  p->iDefSizing = 1;
  // Only the first occurrence is removed; for example "Glossy ||fit||" becomes "Glossy " with
  // iDefSizing 0.
  const std::size_t marker = p->Description.find(kFitMarker);
  if (marker != std::string::npos) {
    p->Description.erase(marker, std::string_view(kFitMarker).size());
    p->iDefSizing = 0;
  }
  p->iUnitPricePennies = from.PricePennies;
  p->iMediaWidthInches1000 = from.WidthInches1000;
  p->iMediaHeightInches1000 = from.HeightInches1000;
  p->iWeightOunces100 = from.WeightOunces100;
  p->iSortOrder = from.SortOrder;
  // Breaks beyond CProduct::kMaxBreaks are dropped; with none, bUsePriceBreaks and iNumPriceBreaks
  // keep the values a new CProduct starts with.
  const int breaks = static_cast<int>(std::min<std::size_t>(from.Breaks.size(), CProduct::kMaxBreaks));
  if (breaks > 0) {
    p->bUsePriceBreaks = 1;
    p->iNumPriceBreaks = breaks;
    for (int k = 0; k < breaks; ++k) {
      // The three entries are from, to and price in pennies, in the order
      // CProxyCatalogSource::GetProducts packs them.
      p->iFrom[k] = from.Breaks[k][0];
      p->iTo[k] = from.Breaks[k][1];
      p->iPricePennies[k] = from.Breaks[k][2];
    }
  }
  return p;
}

// The rules' shipping methods as the catalog keeps them. Weight breaks are looked up by method
// name, so a second method of the same name shows the first one's breaks.
std::vector<std::unique_ptr<CShipMethod>> CopyShipMethods(const CBusinessRules& rules) {
  std::vector<std::unique_ptr<CShipMethod>> out;
  for (const auto& method : rules.ShipMethods) {
    const CShipMethod* named = method.get();
    for (const auto& candidate : rules.ShipMethods) {
      if (candidate->Name == method->Name) {
        named = candidate.get();
        break;
      }
    }
    auto copy = std::make_unique<CShipMethod>(*named);
    // After copying the first method of that name, the base price is put back from the method
    // itself, so each entry keeps its own price.
    copy->BasePricePennies = method->BasePricePennies;
    out.push_back(std::move(copy));
  }
  return out;
}

// Each copy has ApplyTo and ApplyToList made to agree: a non-empty list sets ApplyTo to its first
// entry, otherwise a non-empty ApplyTo becomes a one-entry list, and both empty stay empty.
std::vector<std::unique_ptr<CPromotion>> CopyPromotions(const CBusinessRules& rules) {
  std::vector<std::unique_ptr<CPromotion>> out;
  for (const auto& promotion : rules.Promotions) {
    auto copy = std::make_unique<CPromotion>(*promotion);
    if (!copy->ApplyToList.empty()) {
      copy->ApplyTo = copy->ApplyToList.front();
    } else if (!copy->ApplyTo.empty()) {
      copy->ApplyToList.push_back(copy->ApplyTo);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// Deep copies each record so the catalog shares no objects with the rules, which the source
// replaces on its next GetBusinessRules call.
template <class T>
std::vector<std::unique_ptr<T>> CopyRecords(const std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::unique_ptr<T>> out;
  for (const auto& record : list) out.push_back(std::make_unique<T>(*record));
  return out;
}

// Steps that fetch the catalog proper; any failure leaves the catalog's lists untouched.
int FetchCatalog(CCatalog& catalog, CCatalogSource& source, const std::string& user) {
  std::vector<CServerProduct> serverProducts;
  // Products, rules and merchant data are fetched in that order, and the first nonzero code is
  // returned as is.
  if (int rc = source.GetProducts(user, serverProducts); rc != 0) return rc;
  const CBusinessRules* rules = nullptr;
  // A success that yields no rules object becomes -9999, so the caller still sees a failure.
  if (int rc = source.GetBusinessRules(user, rules); rc != 0 || rules == nullptr) return rc != 0 ? rc : -9999;
  CMerchantInfo merchant;
  if (int rc = source.GetMerchantInfo(user, merchant); rc != 0) return rc;

  std::vector<std::unique_ptr<CProduct>> products;
  for (const CServerProduct& p : serverProducts) {
    // The cap is applied here as well as in the proxy source, since another CCatalogSource may
    // return more.
    if (products.size() >= static_cast<std::size_t>(CCatalog::kMaxProducts)) break;
    products.push_back(MakeProduct(p));
  }
  catalog.Products = std::move(products);
  catalog.Groups.clear();
  catalog.GroupNames.clear();
  for (const auto& group : rules->ProductGroups)
    catalog.Groups.push_back(std::make_unique<CProductGroup>(group->ToGroup()));
  // Group names are taken only when the rules define no groups.
  if (catalog.Groups.empty()) catalog.GroupNames = rules->ProductGroupNames;
  catalog.SortProducts();

  catalog.CardsAccepted = rules->CardsSupported;
  catalog.PickupLocations = rules->PickupLocations;
  catalog.ShipMethods = CopyShipMethods(*rules);
  catalog.CDOffer.Offer = rules->OfferCD;
  catalog.CDOffer.DefaultChosen = rules->DefaultCD;
  catalog.CDOffer.Description = rules->CDDescription;
  catalog.CDOffer.PricePennies = rules->CDPricePennies;
  catalog.CDOffer.WeightOunces100 = rules->CDWeight;
  catalog.Tax.TaxShipping = rules->TaxShipping;
  catalog.Tax.Percent = rules->TaxPercent;
  catalog.Tax.States = rules->TaxStates;
  catalog.Promotions = CopyPromotions(*rules);
  catalog.CDProducts = CopyRecords(rules->CDProducts);
  catalog.Merchant.Enabled = merchant.Enabled;
  catalog.Merchant.LoginID = merchant.LoginID;
  catalog.Merchant.TransactionKey = merchant.TransactionKey;
  catalog.Merchant.CaptureMethod = merchant.CaptureMethod;
  catalog.Merchant.ProcessOption = merchant.ProcessOption;
  // Reached only after every list and value has been replaced.
  return 0;
}

}  // namespace

bool RefreshCatalog(CCatalog& catalog, CCatalogSource& source, CUserInterface& ui,
                    const std::string& appFolder) {
  std::string user;
  // A session that cannot open ends the refresh with the cached catalog kept and no message.
  if (source.Open(user) != 0) return false;

  std::int32_t modTime = 0;
  // A failed query counts as time 0, which the cache shortcut below refuses, so a full fetch
  // follows.
  if (source.GetAccountModTime(user, 5, modTime) != 0) modTime = 0;

  const std::string bannerPath = appFolder + kBannerLogoFile;
  const std::string sidePath = appFolder + kSideLogoFile;
  // Cache shortcut: the lists loaded from the cache stay as they are and only the logo paths are
  // set.
  if (modTime != 0 && modTime == catalog.CacheStamp && user == catalog.CacheUser && FileExists(bannerPath) &&
      FileExists(sidePath)) {
    catalog.BannerLogo.Path = bannerPath;
    catalog.SideLogo.Path = sidePath;
    source.Close();
    return true;
  }

  // RefreshLogo returns nothing, so a logo problem never fails the refresh.
  RefreshLogo(source, user, "WebPage", bannerPath, DefaultBannerLogo(), catalog.BannerLogo);
  RefreshLogo(source, user, "WebPageLeft", sidePath, DefaultSideLogo(), catalog.SideLogo);
  // Lets the user interface handle pending events between the logo downloads and the catalog
  // fetch.
  ui.PumpEvents();

  if (FetchCatalog(catalog, source, user) != 0) {
    ui.MessageBox(kErrorConnectingText, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
    // With the stamp cleared, the next start cannot take the cache shortcut.
    catalog.CacheStamp = 0;
    source.Close();
    return false;
  }
  // The stamp and user are recorded only after a full fetch; a modTime of 0 leaves the shortcut
  // off next time as well.
  catalog.CacheStamp = modTime;
  catalog.CacheUser = user;
  source.Close();
  return true;
}

namespace {
// Album name and image target used for every logo request.
constexpr const char* kLogoAlbum = "Logos";
constexpr int kOriginalTarget = 0;
}  // namespace

CProxyCatalogSource::CProxyCatalogSource(CProxyClient& client, bool secure)
    : m_client(client), m_secure(secure) {}

CProxyCatalogSource::~CProxyCatalogSource() = default;

int CProxyCatalogSource::Open(std::string& user) { return OpenProxySession(m_client, user, m_secure); }

void CProxyCatalogSource::Close() { m_client.CloseSession(); }

int CProxyCatalogSource::GetAccountModTime(const std::string& user, int selection, std::int32_t& modTime) {
  int time = 0;
  const int rc = m_client.GetAccountModTime(user, selection, time);
  modTime = time;
  return rc;
}

int CProxyCatalogSource::GetLogoInfo(const std::string& user, const std::string& photo, std::int32_t& size,
                                     std::int32_t& dateTime) {
  CProxyImageInfo info;
  // info is read even when rc is nonzero; RefreshLogo uses size and time only on success.
  const int rc = m_client.GetImageInfo(user, kLogoAlbum, photo, kOriginalTarget, info);
  size = info.Size;
  // Time is narrowed to the 32 bits that CLogoInfo::DateTime is compared against.
  dateTime = static_cast<std::int32_t>(info.Time);
  return rc;
}

int CProxyCatalogSource::DownloadLogo(const std::string& user, const std::string& photo,
                                      const std::string& localFile) {
  return m_client.GetImage(user, kLogoAlbum, photo, kOriginalTarget, localFile);
}

int CProxyCatalogSource::GetProducts(const std::string& user, std::vector<CServerProduct>& products) {
  // Cleared first; on a failed product request the partial list comes back with the code and
  // FetchCatalog discards it.
  products.clear();
  int count = 0;
  if (int rc = m_client.GetProductCount(user, count); rc != 0) return rc;
  // Stops at the product count or CCatalog::kMaxProducts, whichever is smaller; a count of zero or
  // less gives an empty list.
  for (int i = 0; i < count && i < CCatalog::kMaxProducts; ++i) {
    CProxyProductInfo info;
    if (int rc = m_client.GetProduct(user, i, info); rc != 0) return rc;
    CServerProduct p;
    p.Name = info.Name;
    p.Description = info.Description;
    p.PricePennies = info.Price;
    p.WidthInches1000 = info.Width;
    p.HeightInches1000 = info.Height;
    p.WeightOunces100 = info.Weight;
    p.SortOrder = info.SortOrder;
    for (int k = 0; k < info.Breaks.Count && k < CPriceBreaks::kMax; ++k)
      p.Breaks.push_back({info.Breaks.From[k], info.Breaks.To[k], info.Breaks.Price[k]});
    products.push_back(std::move(p));
  }
  return 0;
}

int CProxyCatalogSource::GetBusinessRules(const std::string& user, const CBusinessRules*& rules) {
  // Each call makes a new rules object and destroys the one handed out before; rules is set before
  // the fetch, so it is non-null even when the fetch fails.
  m_rules = std::make_unique<CBusinessRules>();
  rules = m_rules.get();
  return FetchBusinessRules(m_client, user, *m_rules);
}

int CProxyCatalogSource::GetMerchantInfo(const std::string& user, CMerchantInfo& merchant) {
  return FetchMerchantInfo(m_client, user, merchant);
}

bool LoadCatalog(CCatalog& catalog, CProfileStore& store, CUserInterface& ui, const std::string& appFolder) {
  // The cache is loaded first so RefreshCatalog can compare its stamp and user, and so a failed
  // refresh still leaves the cached lists.
  catalog.LoadCatalogCache(store);
  ui.BeginWaitCursor();
  ui.ShowProgress(kRetrievingCatalogText);
  ui.EndWaitCursor();
  // The client lives only for this refresh; the source keeps a reference to it.
  CProxyClient client;
  CProxyCatalogSource source(client);
  const bool ok = RefreshCatalog(catalog, source, ui, appFolder);
  // Progress is hidden whatever the refresh returned.
  ui.HideProgress();
  return ok;
}

void SetCatalogHooks(CStartupHooks& hooks, CLumoraApp& app, CCatalog& catalog) {
  // The hooks capture app and catalog by reference, so both must outlive every call through them.
  hooks.LoadCatalog = [&app, &catalog] {
    return LoadCatalog(catalog, app.ProfileStore(), app.UserInterface(), GetAppFolder());
  };
  hooks.LoadOfflineCatalog = [&catalog](const CXConnectSettings& settings) {
    // The result and error text are dropped; the wizard runs with whatever was read.
    LoadOfflineCatalog(catalog, settings);
  };
  hooks.ProductCount = [&catalog] { return static_cast<int>(catalog.Products.size()); };
  // The cache keeps the products as they were when the wizard opened, whatever the wizard changes.
  hooks.RunWizard = [&catalog, run = std::move(hooks.RunWizard)](const std::string& photoFolder) {
    catalog.TakeSnapshot();
    if (run) run(photoFolder);
  };
  hooks.SaveCatalogCache = [&app, &catalog] {
    // The cache is saved under the user named in profile.ini.
    catalog.SaveCatalogCache(app.ProfileStore(), GetProfileUser());
  };
  hooks.ClearLists = [&catalog] { catalog.ClearLists(); };
}
