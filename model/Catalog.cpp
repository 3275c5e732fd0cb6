// The catalog: product order, snapshot, and the catalog cache in the per-user profile store.
#include "model/Catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <functional>

#include "model/Blowfish.h"
#include "model/OrderForm.h"
#include "platform/MemberField.h"
#include "platform/ProfileStore.h"

namespace {

// This section holds the catalog-wide counts and many list entries. Promotion apply-to lists,
// pickups, groups and CD products are keyed here rather than in sections of their own.
constexpr const char* kWeb = "WebServices";

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 127 characters is cut short by vsnprintf; the keys formatted here are far
// shorter.
std::string Fmt(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Counts in the cache come from a file; a damaged count must not make the loader spin through
// billions of missing keys. A list count is cut to the number of values the store holds (plus room
// for entries a writer left out, which read as defaults). Counts inside records (apply-to entries,
// group members) draw on one shared allowance of the same size, so that many records with huge
// inner counts cannot multiply the work.
class CCountBudget {
 public:
  // Each value in each section adds one to the cap, plus 1000. A store of 500 values gives a cap
  // of 1500 for each list, and 1500 in all for the nested counts.
  explicit CCountBudget(const CProfileStore& store) {
    for (const auto& section : store.Sections()) m_cap += static_cast<long long>(section.second.size());
    m_cap += 1000;
    m_nestedLeft = m_cap;
  }
  // Negative counts become 0 and counts above limit become limit before the store cap applies.
  // With a cap of 1500, Cap(-3) is 0 and Cap(2000000000) is 1500.
  int Cap(int count, int limit = 1 << 30) const {
    return static_cast<int>(std::min(std::clamp<long long>(count, 0, limit), m_cap));
  }
  // With 1500 left, two promotions that each claim a million apply-to entries get 1500 and then 0.
  int TakeNested(int count) {
    const long long n = std::min<long long>(Cap(count), m_nestedLeft);
    m_nestedLeft -= n;
    return static_cast<int>(n);
  }

 private:
  long long m_cap = 0;
  long long m_nestedLeft = 0;
};

// Missing keys read as 0 or empty text, so a record that a writer left out loads as defaults
// rather than failing.
class CCacheReader {
 public:
  explicit CCacheReader(const CProfileStore& store) : m_store(store) {}
  int Int(const std::string& section, const std::string& key) const {
    return m_store.GetInt(section, key, 0);
  }
  std::string Text(const std::string& section, const std::string& key) const {
    return m_store.GetString(section, key, "");
  }

 private:
  const CProfileStore& m_store;
};

// The stored values of a record go by their fields' names as keys of the record's section.
template <class R, std::size_t N>
void ReadKeys(const CCacheReader& in, const std::string& section, const CMemberField<R> (&keys)[N],
              R& record) {
  // A field that names a text member is read as text; any other field is read as an integer under
  // the same key.
  for (const CMemberField<R>& k : keys) {
    if (k.Text)
      record.*k.Text = in.Text(section, k.Name);
    else
      record.*k.Number = in.Int(section, k.Name);
  }
}

template <class R, std::size_t N>
void WriteKeys(CProfileStore& out, const std::string& section, const CMemberField<R> (&keys)[N],
               const R& record) {
  for (const CMemberField<R>& k : keys) {
    // Fields marked ReadOnly are loaded by ReadKeys but never written here, so their stored values
    // stay as they were.
    if (k.ReadOnly) continue;
    if (k.Text)
      out.WriteString(section, k.Name, record.*k.Text);
    else
      out.WriteInt(section, k.Name, record.*k.Number);
  }
}

// The keys are the names the cache stores. ReadProduct and WriteProduct share this table, so a key
// added here is both read and written.
constexpr CMemberField<CProduct> kProductKeys[] = {
    TextField("Name", &CProduct::Name),
    TextField("DisplayName", &CProduct::DisplayName),
    TextField("Description", &CProduct::Description),
    TextField("SKU", &CProduct::SKU, true),
    TextField("MFG", &CProduct::MFG, true),
    NumberField("iUnitPricePennies", &CProduct::iUnitPricePennies),
    NumberField("iWeightOunces100", &CProduct::iWeightOunces100),
    NumberField("iNumPriceBreaks", &CProduct::iNumPriceBreaks),
    NumberField("iMediaWidthInches1000", &CProduct::iMediaWidthInches1000),
    NumberField("iMediaHeightInches1000", &CProduct::iMediaHeightInches1000),
    NumberField("iDefSizing", &CProduct::iDefSizing),
    NumberField("iSortOrder", &CProduct::iSortOrder),
    NumberField("bUsePriceBreaks", &CProduct::bUsePriceBreaks),
    NumberField("iProductType", &CProduct::iProductType),
    NumberField("iProductStyle", &CProduct::iProductStyle),
    NumberField("iProductTemplate", &CProduct::iProductTemplate),
    NumberField("iRevShareCategory", &CProduct::iRevShareCategory),
    NumberField("iBasePricePennies", &CProduct::iBasePricePennies),
};

// Break rows live in sections of their own, named after the product's position d and the row k.
// For example, Product3_Break0 holds the first break of the fourth product.
void ReadProduct(const CCacheReader& in, int d, CProduct& p) {
  ReadKeys(in, Fmt("Product%d", d), kProductKeys, p);
  // A product holds ten break rows; a larger stored count is cut to what the rows can hold.
  p.iNumPriceBreaks = std::clamp(p.iNumPriceBreaks, 0, CProduct::kMaxBreaks);
  for (int k = 0; k < p.iNumPriceBreaks; ++k) {
    const std::string b = Fmt("Product%d_Break%d", d, k);
    p.iTo[k] = in.Int(b, "iTo");
    p.iFrom[k] = in.Int(b, "iFrom");
    p.iPricePennies[k] = in.Int(b, "iPricePennies");
  }
}

// Only the rows that fit are written. The count key itself comes from WriteKeys unchanged, and
// ReadProduct clamps it again on loading.
void WriteProduct(CProfileStore& out, int d, const CProduct& p) {
  WriteKeys(out, Fmt("Product%d", d), kProductKeys, p);
  const int breaks = std::clamp(p.iNumPriceBreaks, 0, CProduct::kMaxBreaks);
  for (int k = 0; k < breaks; ++k) {
    const std::string b = Fmt("Product%d_Break%d", d, k);
    out.WriteInt(b, "iTo", p.iTo[k]);
    out.WriteInt(b, "iFrom", p.iFrom[k]);
    out.WriteInt(b, "iPricePennies", p.iPricePennies[k]);
  }
}

// Key names differ from member names here (iWeightBreakCnt for NumWeightBreaks, iFromOz100 for
// From), so the keys are spelled out by hand. The count is clamped to kMaxBreaks before any row is
// read.
void ReadShipMethod(const CCacheReader& in, int d, CShipMethod& m) {
  const std::string s = Fmt("ShipType%d", d);
  m.Name = in.Text(s, "Name");
  m.BasePricePennies = in.Int(s, "iBasePricePennies");
  m.NumWeightBreaks = std::clamp(in.Int(s, "iWeightBreakCnt"), 0, CShipMethod::kMaxBreaks);
  for (int k = 0; k < m.NumWeightBreaks; ++k) {
    const std::string b = Fmt("ShipType%d_WeightBreak%d", d, k);
    m.Breaks[k].From = in.Int(b, "iFromOz100");
    m.Breaks[k].To = in.Int(b, "iToOz100");
    m.Breaks[k].Price = in.Int(b, "iPricePennies");
  }
}

// The count written is the clamped one, so it always matches the number of rows written.
void WriteShipMethod(CProfileStore& out, int d, const CShipMethod& m) {
  const std::string s = Fmt("ShipType%d", d);
  const int breaks = std::clamp(m.NumWeightBreaks, 0, CShipMethod::kMaxBreaks);
  out.WriteString(s, "Name", m.Name);
  out.WriteInt(s, "iBasePricePennies", m.BasePricePennies);
  out.WriteInt(s, "iWeightBreakCnt", breaks);
  for (int k = 0; k < breaks; ++k) {
    const std::string b = Fmt("ShipType%d_WeightBreak%d", d, k);
    out.WriteInt(b, "iFromOz100", m.Breaks[k].From);
    out.WriteInt(b, "iToOz100", m.Breaks[k].To);
    out.WriteInt(b, "iPricePennies", m.Breaks[k].Price);
  }
}

// The times are kept as integers beside these keys.
constexpr CMemberField<CPromotion> kPromotionKeys[] = {
    TextField("csName", &CPromotion::Name),          TextField("csDescription", &CPromotion::Description),
    TextField("csCode", &CPromotion::Code),          TextField("csApplyTo", &CPromotion::ApplyTo),
    NumberField("iType", &CPromotion::Type),         NumberField("iAmount", &CPromotion::Amount),
    NumberField("iMinOrder", &CPromotion::MinOrder),
};

// The apply-to count and its entries sit in the web-services section under Promotion<d>_ keys.
// Their count draws on the shared nested allowance. The times are read as int and widened to
// time_t.
void ReadPromotion(const CCacheReader& in, CCountBudget& budget, int d, CPromotion& p) {
  const std::string s = Fmt("Promotion%d", d);
  ReadKeys(in, s, kPromotionKeys, p);
  p.Start = static_cast<std::time_t>(in.Int(s, "ctStart"));
  p.End = static_cast<std::time_t>(in.Int(s, "ctEnd"));
  const int n = budget.TakeNested(in.Int(kWeb, Fmt("Promotion%d_NumApplyTo", d)));
  for (int k = 0; k < n; ++k) p.ApplyToList.push_back(in.Text(kWeb, Fmt("Promotion%d_ApplyTo%d", d, k)));
}

// The times are narrowed to int, matching how ReadPromotion reads them back.
void WritePromotion(CProfileStore& out, int d, const CPromotion& p) {
  const std::string s = Fmt("Promotion%d", d);
  WriteKeys(out, s, kPromotionKeys, p);
  out.WriteInt(s, "ctStart", static_cast<int>(p.Start));
  out.WriteInt(s, "ctEnd", static_cast<int>(p.End));
  out.WriteInt(kWeb, Fmt("Promotion%d_NumApplyTo", d), static_cast<int>(p.ApplyToList.size()));
  for (std::size_t k = 0; k < p.ApplyToList.size(); ++k) {
    out.WriteString(kWeb, Fmt("Promotion%d_ApplyTo%zu", d, k), p.ApplyToList[k]);
  }
}

// The CD/DVD product keys, in one table so the reader and the writer cannot drift apart; a field's
// name is the format of its key in the web-services section (%d: the product's position).
constexpr CMemberField<CNewCDProduct> kCDIntKeys[] = {
    NumberField("NewCDProductStyle_%d", &CNewCDProduct::Style),
    NumberField("NewCDProductPricePennies_%d", &CNewCDProduct::PricePennies),
    NumberField("NewCDProductWeightOz100_%d", &CNewCDProduct::WeightOunces100),
    NumberField("NewCDProductThumbsPerIndexPage_%d", &CNewCDProduct::ThumbsPerIndexPage),
    NumberField("NewCDProductMaxIndexPages_%d", &CNewCDProduct::MaxIndexPages),
    NumberField("NewCDProductPriceIndexPages_%d", &CNewCDProduct::PriceIndexPages),
};
// "NewCDProductDVDDVDInsertAddress2_%d" is the key as existing caches spell it.
constexpr CMemberField<CNewCDProduct> kCDTextKeys[] = {
    TextField("NewCDProductDescription_%d", &CNewCDProduct::Description),
    TextField("NewCDProductCDDVDIndexProduct_%d", &CNewCDProduct::IndexProduct),
    TextField("NewCDProductCDDVDName_%d", &CNewCDProduct::DiscName),
    TextField("NewCDProductCDDVDWebAddress_%d", &CNewCDProduct::WebAddress),
    TextField("NewCDProductDVDInsertName_%d", &CNewCDProduct::InsertName),
    TextField("NewCDProductDVDInsertAddress1_%d", &CNewCDProduct::InsertAddress1),
    TextField("NewCDProductDVDDVDInsertAddress2_%d", &CNewCDProduct::InsertAddress2),
    TextField("NewCDProductDVDInsertTelephone_%d", &CNewCDProduct::InsertTelephone),
    TextField("NewCDProductDVDInsertWebAddress_%d", &CNewCDProduct::InsertWebAddress),
};

// format is a key table entry with one %d; anything past 95 characters would be cut.
std::string CDKey(const char* format, int d) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, d);
  return buffer;
}

// Size and DateTime come back as 0 when the logo's section is missing.
void ReadLogo(const CCacheReader& in, const char* section, CLogoInfo& logo) {
  logo.Size = in.Int(section, "Size");
  logo.DateTime = in.Int(section, "DateTime");
}

void WriteLogo(CProfileStore& out, const char* section, const CLogoInfo& logo) {
  out.WriteInt(section, "Size", logo.Size);
  out.WriteInt(section, "DateTime", logo.DateTime);
}

}  // namespace

// Products with equal iSortOrder keep their loaded order, so ties keep the cache's sequence.
void CCatalog::SortProducts() {
  // Passes of adjacent swaps until a pass swaps nothing: a stable order by sort order.
  std::stable_sort(Products.begin(), Products.end(),
                   [](const auto& a, const auto& b) { return a->iSortOrder < b->iSortOrder; });
}

// Each product is deep-copied, so the full list survives while RebuildVisibleProducts filters
// Products. A later call replaces the earlier snapshot.
void CCatalog::TakeSnapshot() {
  Snapshot.clear();
  for (const auto& product : Products) {
    auto copy = std::make_unique<CProduct>();
    *copy = *product;
    Snapshot.push_back(std::move(copy));
  }
}

// Entry 0 is "All Products" whenever any choice exists, and entry i+1 is group i.
// RebuildVisibleProducts and DefaultProductGroup use the same numbering. Named groups take
// precedence over plain names, and with neither the list is empty.
std::vector<std::string> ProductGroupChoices(const CCatalog& catalog) {
  std::vector<std::string> choices;
  if (!catalog.Groups.empty()) {
    choices.push_back("All Products");
    for (const auto& group : catalog.Groups) choices.push_back(group->Name);
  } else if (!catalog.GroupNames.empty()) {
    choices.push_back("All Products");
    for (const std::string& name : catalog.GroupNames) choices.push_back(name + " only");
  }
  return choices;
}

// Returns the choice number of the first group flagged Default (the second group gives 2). It
// returns 0, the "All Products" choice, when no group is flagged.
int DefaultProductGroup(const CCatalog& catalog) {
  for (std::size_t i = 0; i < catalog.Groups.size(); ++i) {
    if (catalog.Groups[i]->Default != 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

namespace {
// Each char is made unsigned before tolower, so bytes above 127 stay in tolower's range. An empty
// part matches any non-empty text.
bool ContainsNoCase(const std::string& text, const std::string& part) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}
}  // namespace

void RebuildVisibleProducts(CCatalog& catalog, int group) {
  // The snapshot is taken only when it is empty, so a later call filters the full list rather than
  // the result of an earlier filter.
  if (catalog.Snapshot.empty()) catalog.TakeSnapshot();
  // A plain group name says only what its products are called, so it is matched as part of the
  // product's name or the name the customer sees ("Prints only" keeps "4x6 Prints").
  std::function<bool(const CProduct&)> shown = [](const CProduct&) { return true; };
  // Choice 0, a negative choice, or one past the end of the lists leaves every product shown.
  // Choice 2 picks Groups[1].
  const int index = group - 1;
  if (index >= 0 && index < static_cast<int>(catalog.Groups.size())) {
    const std::vector<std::string>& names = catalog.Groups[index]->Products;
    // The lambdas hold references into catalog.Groups or GroupNames, which the copying loop below
    // does not change.
    shown = [&names](const CProduct& p) {
      return std::find(names.begin(), names.end(), p.Name) != names.end();
    };
  } else if (catalog.Groups.empty() && index >= 0 && index < static_cast<int>(catalog.GroupNames.size())) {
    const std::string& name = catalog.GroupNames[index];
    shown = [&name](const CProduct& p) {
      return ContainsNoCase(p.Name, name) || ContainsNoCase(p.DisplayName, name);
    };
  }
  // Products is rebuilt from copies, so the visible list never shares product objects with the
  // snapshot.
  catalog.Products.clear();
  for (const auto& product : catalog.Snapshot) {
    if (!shown(*product)) continue;
    auto copy = std::make_unique<CProduct>();
    *copy = *product;
    catalog.Products.push_back(std::move(copy));
  }
}

// Ten products fit on a page, rounded up, with at least one page. 0 products give (-1)/10 + 1 = 1
// because integer division truncates toward zero; 10 give 1, 11 give 2 and 25 give 3.
int ProductPagesFor(int products) {
  products = std::clamp(products, 0, CCatalog::kMaxProducts);
  return (products - 1) / 10 + 1;
}

int CCatalog::ComputeProductPages() const { return ProductPagesFor(static_cast<int>(Products.size())); }

void CCatalog::ClearLists() {
  Products.clear();
  Snapshot.clear();
  Groups.clear();
  GroupNames.clear();
  Promotions.clear();
  TaxRules.clear();
  ShipMethods.clear();
  CDProducts.clear();
  PickupLocations.clear();
}

void CCatalog::LoadCatalogCache(const CProfileStore& store) {
  const CCacheReader in(store);
  CCountBudget budget(store);
  // Every list the cache fills starts empty, so loading twice never doubles a list.
  Products.clear();
  ShipMethods.clear();
  PickupLocations.clear();
  Promotions.clear();
  Groups.clear();
  GroupNames.clear();
  CDProducts.clear();

  CacheStamp = in.Int(kWeb, "LastModTime");
  // "na" stands in when the store holds no user.
  CacheUser = store.GetString(kWeb, "LastUser", "na");
  // A cache written under another internal version keeps its contents but loses its stamp:
  // CacheStamp becomes 0.
  if (in.Int(kWeb, "InternalVersion") != kInternalVersion) CacheStamp = 0;

  ReadLogo(in, "LogoFile", BannerLogo);
  ReadLogo(in, "LeftLogoFile", SideLogo);

  // Products are capped at kMaxProducts as well as by the store size. They are then sorted by
  // iSortOrder.
  const int products = budget.Cap(in.Int(kWeb, "iNumProducts"), kMaxProducts);
  for (int d = 0; d < products; ++d) {
    auto product = std::make_unique<CProduct>();
    ReadProduct(in, d, *product);
    Products.push_back(std::move(product));
  }
  SortProducts();

  CardsAccepted = in.Int(kWeb, "iCCSupported");
  // Pickup locations and ship methods are capped only by the store size. Each location is a single
  // text key, Pickup<d>.
  const int pickups = budget.Cap(in.Int(kWeb, "iNumPickupLocations"));
  for (int d = 0; d < pickups; ++d) PickupLocations.push_back(in.Text(kWeb, Fmt("Pickup%d", d)));

  const int shipTypes = budget.Cap(in.Int(kWeb, "iNumShipTypes"));
  for (int d = 0; d < shipTypes; ++d) {
    auto method = std::make_unique<CShipMethod>();
    ReadShipMethod(in, d, *method);
    ShipMethods.push_back(std::move(method));
  }

  CDOffer.Offer = in.Int(kWeb, "bOfferCD");
  CDOffer.DefaultChosen = in.Int(kWeb, "bDefaultCD");
  CDOffer.WeightOunces100 = in.Int(kWeb, "iWeightOz100_CD");
  CDOffer.PricePennies = in.Int(kWeb, "iPricePennies_CD");
  CDOffer.Description = in.Text(kWeb, "csDescription_CD");
  Tax.TaxShipping = in.Int(kWeb, "bTaxShipping");
  Tax.Percent = in.Int(kWeb, "iTaxPercent");
  Tax.States = in.Text(kWeb, "csTaxStates");

  Merchant.Enabled = in.Int("Merchant", "Enabled");
  Merchant.CaptureMethod = in.Int("Merchant", "CaptureMethod");
  // The merchant secrets are stored as hex of enciphered text and unscrambled here. An empty
  // stored value gives empty text.
  Merchant.LoginID = UnscrambleHex(in.Text("Merchant", "LoginID"));
  Merchant.TransactionKey = UnscrambleHex(in.Text("Merchant", "TransactionKey"));

  // Promotions and the group member lists below share this budget object, so their inner counts
  // draw on one allowance.
  const int promotions = budget.Cap(in.Int(kWeb, "iNumPromotions"));
  for (int d = 0; d < promotions; ++d) {
    auto promotion = std::make_unique<CPromotion>();
    ReadPromotion(in, budget, d, *promotion);
    Promotions.push_back(std::move(promotion));
  }

  // A positive iNumProductGroups2 selects named groups with member lists; otherwise the
  // iNumProductGroups form supplies bare names. The raw value is tested before capping, so zero or
  // a negative count falls back.
  const int groups2 = in.Int(kWeb, "iNumProductGroups2");
  if (groups2 > 0) {
    const int groups = budget.Cap(groups2);
    for (int d = 0; d < groups; ++d) {
      auto group = std::make_unique<CProductGroup>();
      group->Name = in.Text(kWeb, Fmt("ProductGroup%d", d));
      group->Default = in.Int(kWeb, Fmt("ProductGroup%d_Default", d));
      // A group can come back with fewer names than its stored count once the shared allowance
      // runs out.
      const int names = budget.TakeNested(in.Int(kWeb, Fmt("ProductGroup%d_NumProducts", d)));
      for (int k = 0; k < names; ++k)
        group->Products.push_back(in.Text(kWeb, Fmt("ProductGroup%d_Product%d", d, k)));
      Groups.push_back(std::move(group));
    }
  } else {
    const int names = budget.Cap(in.Int(kWeb, "iNumProductGroups"));
    for (int d = 0; d < names; ++d) GroupNames.push_back(in.Text(kWeb, Fmt("ProductGroup%d", d)));
  }

  const int cdProducts = budget.Cap(in.Int(kWeb, "iNumNewCDProducts"));
  for (int d = 0; d < cdProducts; ++d) {
    auto cd = std::make_unique<CNewCDProduct>();
    // Each CD field's key is its table format with d filled in, for example NewCDProductStyle_2
    // for the third CD product.
    for (const auto& key : kCDIntKeys) (*cd).*key.Number = in.Int(kWeb, CDKey(key.Name, d));
    for (const auto& key : kCDTextKeys) (*cd).*key.Text = in.Text(kWeb, CDKey(key.Name, d));
    CDProducts.push_back(std::move(cd));
  }
}

// Everything is written inside one batch, and the method returns what Commit returns. The user
// stored is profileUser, not CacheUser.
bool CCatalog::SaveCatalogCache(CProfileStore& out, const std::string& profileUser) {
  CProfileStore::CBatch batch(out);

  // When a snapshot exists, Products is first restored from it, so an active group filter is not
  // saved as the whole catalog. The visible list stays unfiltered afterwards.
  if (!Snapshot.empty()) {
    Products.clear();
    for (const auto& product : Snapshot) {
      auto copy = std::make_unique<CProduct>();
      *copy = *product;
      Products.push_back(std::move(copy));
    }
  }

  out.WriteInt(kWeb, "LastModTime", CacheStamp);
  out.WriteString(kWeb, "LastUser", profileUser);
  out.WriteInt(kWeb, "InternalVersion", kInternalVersion);
  // The call gets 1 when the CD is chosen by default and 0 otherwise.
  WriteDefaultCDQuantity(out, CDOffer.DefaultChosen != 0 ? 1 : 0);

  WriteLogo(out, "LogoFile", BannerLogo);
  WriteLogo(out, "LeftLogoFile", SideLogo);

  // Products are numbered from 0 in their current order, which after loading is iSortOrder order.
  out.WriteInt(kWeb, "iNumProducts", static_cast<int>(Products.size()));
  for (std::size_t i = 0; i < Products.size(); ++i) WriteProduct(out, static_cast<int>(i), *Products[i]);

  out.WriteInt(kWeb, "iCCSupported", CardsAccepted);
  out.WriteInt(kWeb, "iNumPickupLocations", static_cast<int>(PickupLocations.size()));
  for (std::size_t i = 0; i < PickupLocations.size(); ++i) {
    out.WriteString(kWeb, Fmt("Pickup%zu", i), PickupLocations[i]);
  }

  out.WriteInt(kWeb, "iNumShipTypes", static_cast<int>(ShipMethods.size()));
  for (std::size_t i = 0; i < ShipMethods.size(); ++i)
    WriteShipMethod(out, static_cast<int>(i), *ShipMethods[i]);

  out.WriteInt(kWeb, "bOfferCD", CDOffer.Offer);
  out.WriteInt(kWeb, "bDefaultCD", CDOffer.DefaultChosen);
  out.WriteInt(kWeb, "iWeightOz100_CD", CDOffer.WeightOunces100);
  out.WriteString(kWeb, "csDescription_CD", CDOffer.Description);
  out.WriteInt(kWeb, "iPricePennies_CD", CDOffer.PricePennies);
  out.WriteInt(kWeb, "bTaxShipping", Tax.TaxShipping);
  out.WriteInt(kWeb, "iTaxPercent", Tax.Percent);
  out.WriteString(kWeb, "csTaxStates", Tax.States);

  out.WriteInt("Merchant", "Enabled", Merchant.Enabled);
  out.WriteInt("Merchant", "CaptureMethod", Merchant.CaptureMethod);
  // Secrets go out in ScrambleHex's hex form, which LoadCatalogCache reverses with UnscrambleHex.
  // Empty secrets are stored as empty text.
  out.WriteString("Merchant", "LoginID", ScrambleHex(Merchant.LoginID));
  out.WriteString("Merchant", "TransactionKey", ScrambleHex(Merchant.TransactionKey));

  out.WriteInt(kWeb, "iNumPromotions", static_cast<int>(Promotions.size()));
  for (std::size_t i = 0; i < Promotions.size(); ++i)
    WritePromotion(out, static_cast<int>(i), *Promotions[i]);

  // Only one of the two group counts stays in the cache: a count left over from an earlier save
  // would otherwise bring back groups (or names) the store no longer has.
  if (!Groups.empty()) {
    out.DeleteValue(kWeb, "iNumProductGroups");
    out.WriteInt(kWeb, "iNumProductGroups2", static_cast<int>(Groups.size()));
    for (std::size_t d = 0; d < Groups.size(); ++d) {
      const CProductGroup& group = *Groups[d];
      out.WriteString(kWeb, Fmt("ProductGroup%zu", d), group.Name);
      out.WriteInt(kWeb, Fmt("ProductGroup%zu_Default", d), group.Default);
      out.WriteInt(kWeb, Fmt("ProductGroup%zu_NumProducts", d), static_cast<int>(group.Products.size()));
      for (std::size_t k = 0; k < group.Products.size(); ++k) {
        out.WriteString(kWeb, Fmt("ProductGroup%zu_Product%zu", d, k), group.Products[k]);
      }
    }
  } else {
    out.DeleteValue(kWeb, "iNumProductGroups2");
    out.WriteInt(kWeb, "iNumProductGroups", static_cast<int>(GroupNames.size()));
    for (std::size_t d = 0; d < GroupNames.size(); ++d)
      out.WriteString(kWeb, Fmt("ProductGroup%zu", d), GroupNames[d]);
  }

  // These are the same key tables the loader uses, so each key written is the key read back.
  out.WriteInt(kWeb, "iNumNewCDProducts", static_cast<int>(CDProducts.size()));
  for (std::size_t i = 0; i < CDProducts.size(); ++i) {
    const int d = static_cast<int>(i);
    for (const auto& key : kCDIntKeys) out.WriteInt(kWeb, CDKey(key.Name, d), (*CDProducts[i]).*key.Number);
    for (const auto& key : kCDTextKeys) out.WriteString(kWeb, CDKey(key.Name, d), (*CDProducts[i]).*key.Text);
  }

  return batch.Commit();
}
