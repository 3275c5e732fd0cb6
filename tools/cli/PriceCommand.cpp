// lumora-cli price: prices an order described in a JSON file and prints the results as JSON.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/AtomicFile.h"
#include "platform/ProfileStore.h"
#include "rules/BusinessRules.h"
#include "rules/SaxReading.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/JsonValue.h"
#include "tools/cli/JsonWriter.h"
#include "tools/cli/OrderFile.h"

namespace {

constexpr const char* kUsage = "usage: lumora-cli price ORDER.json\n";

// Pricing without the network: the coupon service is never asked, tax rules come from the catalog
// source (none for the cache, which does not keep them), and the clock may be fixed by the file.
class COfflinePricingServices : public CPricingServices {
 public:
  // No coupon is ever found, so whatever code the form holds, the lookup fails.
  bool GetCouponInfo(const std::string&, CCouponInfo&) override { return false; }
  CTaxRuleSet GetTaxRules() override { return Tax; }
  // A time fixed from the file's "now" replaces the system clock; 0 means none was set.
  std::time_t Now() override { return FixedNow != 0 ? FixedNow : CPricingServices::Now(); }

  // Filled only by TakeRules or TakeLocalRules. For the cache kind it stays default-constructed.
  CTaxRuleSet Tax;
  std::time_t FixedNow = 0;  // 0: the clock
};

// Reads the order file's members into the catalog, the order and the customer's form; false with a
// reason. The file decides every entry of the form that pricing takes (coupon, pickup or shipping,
// ship-to state and zip): one it leaves out is empty, whatever the form held before.
class COrderFileReader {
 public:
  // The reader writes into the four objects it is given, so they must outlive it.
  COrderFileReader(CCatalog& catalog, COrder& order, COrderForm& form, COfflinePricingServices& services)
      : m_catalog(catalog), m_order(order), m_form(form), m_services(services) {}

  bool Read(const CJsonValue& root) {
    if (!root.IsObject()) return Fail("the order file must hold one JSON object");
    static const char* const kKnown[] = {
        "catalog", "products",        "copies", "cdQuantity", "cdPrice",        "cdWeight",       "coupon",
        "pickup",  "shipMethodIndex", "state",  "zip",        "shipMethodName", "pickupLocation", "now"};
    // Every member is checked against the known names first, so a misspelt key such as "coupn"
    // fails instead of pricing without it.
    for (const auto& [key, value] : root.Members()) {
      bool known = false;
      for (const char* name : kKnown) known = known || key == name;
      if (!known) return Fail("unknown member \"" + key + "\"");
    }
    const CJsonValue* catalog = root.Find("catalog");
    if (catalog == nullptr) return Fail("\"catalog\" is missing");
    // Order matters here. The catalog source comes first, then the file's own products are
    // appended after it, then copies are read, and copies find products by their position in that
    // combined list.
    if (!LoadCatalog(*catalog) || !AddProducts(root.Find("products")) || !ReadCopies(root.Find("copies"))) {
      return false;
    }
    // Counted only after copies are read, so products from the catalog source and the file
    // together must stay within kMaxProducts.
    if (m_catalog.Products.size() > static_cast<std::size_t>(CCatalog::kMaxProducts)) {
      return Fail("more than " + std::to_string(CCatalog::kMaxProducts) + " products");
    }
    // The form entries are cleared first, so any entry the file leaves out ends up empty or 0
    // instead of keeping what the caller's form held.
    m_form.m_promo.clear();
    m_form.shipmethod = 0;
    m_form.state_s.clear();
    m_form.zip_s.clear();
    m_form.m_shipmethod_str.clear();
    m_form.m_pickup_str.clear();
    std::int32_t pickup = 0;
    std::string now;
    bool methodNamed = false;
    // Each helper returns true when its member is absent, leaving the cleared value. It fails on a
    // wrong type, and the chain stops at the first bad member with m_error set.
    if (!Int(root, "cdQuantity", m_order.CDQuantity) ||
        !Int(root, "cdPrice", m_catalog.CDOffer.PricePennies) ||
        !Int(root, "cdWeight", m_catalog.CDOffer.WeightOunces100) || !Text(root, "coupon", m_form.m_promo) ||
        !Flag(root, "pickup", pickup) || !Int(root, "shipMethodIndex", m_form.shipmethod) ||
        !Text(root, "state", m_form.state_s) || !Text(root, "zip", m_form.zip_s) ||
        !Text(root, "shipMethodName", m_form.m_shipmethod_str, &methodNamed) ||
        !Text(root, "pickupLocation", m_form.m_pickup_str) || !Text(root, "now", now)) {
      return false;
    }
    // pickup is read as 0 or 1 through a 32-bit temporary, and only then stored in the form.
    m_form.pickup = pickup;
    // The form saves the name of the method chosen by index; an explicit name may differ from it.
    if (!methodNamed && !m_catalog.ShipMethods.empty()) {
      // Example: shipMethodIndex 7 with three methods clamps to index 2 and saves the third
      // method's name, while the form's index itself stays 7; an index of -1 gives the first name.
      const int last = static_cast<int>(m_catalog.ShipMethods.size()) - 1;
      const int index = std::clamp(m_form.shipmethod, 0, last);
      m_form.m_shipmethod_str = m_catalog.ShipMethods[index]->Name;
    }
    if (!now.empty()) {
      m_services.FixedNow = ReadDocTime(now, false);
      // A "now" that ReadDocTime cannot read comes back as 0, which is refused here instead of
      // falling back to the clock.
      if (m_services.FixedNow == 0) return Fail("\"now\" is not a time of the form YYYY-MM-DDTHH:MM:SS");
    }
    return true;
  }

  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }

  // Optional integer member that must fit 32 bits.
  bool Int(const CJsonValue& object, const char* key, std::int32_t& out) {
    const CJsonValue* value = object.Find(key);
    if (value == nullptr) return true;
    return IntValue(*value, key, out);
  }
  bool IntValue(const CJsonValue& value, const std::string& what, std::int32_t& out) {
    // The JSON integer is range-checked before narrowing, so 3000000000 is refused instead of
    // being wrapped.
    if (!value.IsInt() || value.Int() < std::numeric_limits<std::int32_t>::min() ||
        value.Int() > std::numeric_limits<std::int32_t>::max()) {
      return Fail("\"" + what + "\" must be a whole number of 32 bits");
    }
    out = static_cast<std::int32_t>(value.Int());
    return true;
  }
  bool Flag(const CJsonValue& object, const char* key, std::int32_t& out) {
    const CJsonValue* value = object.Find(key);
    if (value == nullptr) return true;
    // Only JSON true or false are accepted, stored as 1 or 0; the number 1 or the string "yes" are
    // refused.
    if (!value->IsBool()) return Fail(std::string("\"") + key + "\" must be true or false");
    out = value->Bool() ? 1 : 0;
    return true;
  }
  bool Text(const CJsonValue& object, const char* key, std::string& out, bool* present = nullptr) {
    const CJsonValue* value = object.Find(key);
    // present reports whether the key exists, even when its value then fails the string check.
    if (present != nullptr) *present = value != nullptr;
    if (value == nullptr) return true;
    if (!value->IsString()) return Fail(std::string("\"") + key + "\" must be a string");
    out = value->String();
    return true;
  }

  bool LoadCatalog(const CJsonValue& source) {
    std::string kind;
    std::string path;
    if (!source.IsObject() || !Text(source, "kind", kind) || !Text(source, "path", path)) {
      // A type error from Text has already set m_error, and that more exact message is kept;
      // otherwise the generic one is used.
      return Fail(m_error.empty() ? "\"catalog\" must be an object with \"kind\" and \"path\"" : m_error);
    }
    if (kind == "cache") {
      // An empty path means the default profile store. The cache kind brings no tax rules, so the
      // services' Tax stays unset.
      CProfileStore store(path.empty() ? CProfileStore::DefaultPath() : path);
      m_catalog.LoadCatalogCache(store);
      return true;
    }
    std::string bytes;
    // Only the two document kinds remain, and both need a readable path.
    if (kind != "rules" && kind != "server.xml")
      return Fail("\"kind\" must be \"cache\", \"rules\" or \"server.xml\"");
    if (path.empty()) return Fail("\"catalog\" needs a \"path\" for kind \"" + kind + "\"");
    if (!ReadWholeFile(path, bytes)) return Fail("cannot read " + path);
    std::string error;
    // Kind "rules" is read with ParseBusinessRules and "server.xml" with ParseLocalRules; only the
    // latter brings products.
    if (kind == "rules") {
      CBusinessRules rules;
      if (!ParseBusinessRules(bytes, rules, &error)) return Fail(path + ": " + error);
      TakeRules(rules);
    } else {
      CLocalRules rules;
      if (!ParseLocalRules(bytes, rules, &error)) return Fail(path + ": " + error);
      TakeLocalRules(rules);
    }
    return true;
  }

  void TakeRules(CBusinessRules& rules) {
    // Each ship method is copied into a new object. Promotions are moved instead, which leaves
    // null pointers behind in rules.Promotions.
    for (const auto& method : rules.ShipMethods)
      m_catalog.ShipMethods.push_back(std::make_unique<CShipMethod>(*method));
    for (auto& promotion : rules.Promotions) {
      // A promotion that names one product only through its apply-to text applies to that product.
      if (!promotion->ApplyToList.empty()) {
        promotion->ApplyTo = promotion->ApplyToList.front();
      } else if (!promotion->ApplyTo.empty()) {
        promotion->ApplyToList.push_back(promotion->ApplyTo);
      }
      m_catalog.Promotions.push_back(std::move(promotion));
    }
    m_catalog.PickupLocations = rules.PickupLocations;
    m_catalog.CDOffer = {rules.OfferCD, rules.DefaultCD, rules.CDDescription, rules.CDPricePennies,
                         rules.CDWeight};
    m_catalog.Tax = {rules.TaxShipping, rules.TaxPercent, rules.TaxStates};
    // Available marks the tax rules as loaded, which the cache kind never does.
    m_services.Tax.Available = true;
    for (const auto& rule : rules.TaxRules) m_services.Tax.Rules.push_back(*rule);
  }

  void TakeLocalRules(CLocalRules& rules) {
    // Local rules replace the catalog's lists outright. The file's own products are appended later
    // by AddProducts.
    m_catalog.Products = std::move(rules.Products);
    m_catalog.ShipMethods = std::move(rules.ShipMethods);
    m_catalog.Promotions = std::move(rules.Promotions);
    m_catalog.PickupLocations = rules.PickupLocations;
    m_catalog.Tax = {rules.TaxShipping, rules.TaxPercent, rules.TaxStates};
    // Sorted before AddProducts runs, so file products land after the sorted ones, and ReadCopies'
    // positions follow this order.
    m_catalog.SortProducts();
    m_services.Tax.Available = true;
    m_services.Tax.LocalFile = true;
    for (const auto& rule : rules.TaxRules) m_services.Tax.Rules.push_back(*rule);
  }

  bool AddProducts(const CJsonValue* products) {
    if (products == nullptr) return true;
    if (!products->IsArray()) return Fail("\"products\" must be an array");
    for (const CJsonValue& item : products->Items()) {
      auto product = std::make_unique<CProduct>();
      // The breaks member is looked up before the checks below, and only when the item is an
      // object.
      const CJsonValue* breaks = item.IsObject() ? item.Find("breaks") : nullptr;
      if (!item.IsObject() || !Text(item, "name", product->Name) ||
          !Int(item, "unitPrice", product->iUnitPricePennies) ||
          !Int(item, "weight", product->iWeightOunces100)) {
        // A type error already recorded by Text or Int is kept; otherwise the item itself was not
        // an object.
        return Fail(m_error.empty() ? "every product must be an object" : m_error);
      }
      if (product->Name.empty()) return Fail("a product needs a \"name\"");
      // DisplayName copies Name. Price breaks start off, and ReadBreaks turns them on only when it
      // reads at least one row.
      product->DisplayName = product->Name;
      product->bUsePriceBreaks = 0;
      product->iNumPriceBreaks = 0;
      if (breaks != nullptr && !ReadBreaks(*breaks, *product)) return false;
      m_catalog.Products.push_back(std::move(product));
    }
    return true;
  }

  bool ReadBreaks(const CJsonValue& breaks, CProduct& product) {
    // At most CProduct::kMaxBreaks rows, checked before any row is written into the fixed arrays
    // iFrom, iTo and iPricePennies.
    if (!breaks.IsArray() || breaks.Items().size() > static_cast<std::size_t>(CProduct::kMaxBreaks)) {
      return Fail("\"breaks\" must be an array of at most ten [from, to, price] rows");
    }
    int row = 0;
    for (const CJsonValue& item : breaks.Items()) {
      if (!item.IsArray() || item.Items().size() != 3) return Fail("a price break is [from, to, price]");
      // Row k fills index k of the three arrays, and each value must fit 32 bits.
      if (!IntValue(item.Items()[0], "from", product.iFrom[row]) ||
          !IntValue(item.Items()[1], "to", product.iTo[row]) ||
          !IntValue(item.Items()[2], "price", product.iPricePennies[row])) {
        return false;
      }
      ++row;
    }
    product.iNumPriceBreaks = row;
    // An empty breaks array leaves zero rows, with price breaks off.
    product.bUsePriceBreaks = row > 0 ? 1 : 0;
    return true;
  }

  // "copies": {"<product name>": [copies of photo 1, copies of photo 2, ...]}.
  bool ReadCopies(const CJsonValue* copies) {
    if (copies == nullptr) return true;
    if (!copies->IsObject()) return Fail("\"copies\" must be an object of product names");
    for (const auto& [name, perPhoto] : copies->Members()) {
      int slot = -1;
      // The slot is the index of the first product with that name, counting catalog-source
      // products before file products.
      for (std::size_t i = 0; i < m_catalog.Products.size() && slot < 0; ++i) {
        if (m_catalog.Products[i]->Name == name) slot = static_cast<int>(i);
      }
      if (slot < 0) return Fail("no product named \"" + name + "\" in the catalog");
      // The slot indexes each photo's Quantity array, which holds kSlots entries, so a product at
      // a later position cannot take copies.
      if (slot >= CPhoto::kSlots) return Fail("product \"" + name + "\" lies beyond the photo slots");
      if (!perPhoto.IsArray()) return Fail("the copies of \"" + name + "\" must be an array");
      for (std::size_t photo = 0; photo < perPhoto.Items().size(); ++photo) {
        while (m_order.Photos.size() <= photo) m_order.Photos.push_back(std::make_unique<CPhoto>());
        std::int32_t count = 0;
        if (!IntValue(perPhoto.Items()[photo], "copies of " + name, count)) return false;
        if (count < 0) return Fail("the copies of \"" + name + "\" cannot be negative");
        m_order.Photos[photo]->Quantity[slot] = count;
      }
    }
    return true;
  }

  CCatalog& m_catalog;
  COrder& m_order;
  COrderForm& m_form;
  COfflinePricingServices& m_services;
  std::string m_error;
};

// Serialises what PriceOrder wrote into each product and into order.Totals, so it only means
// something after pricing.
std::string ResultJson(const CCatalog& catalog, const COrder& order) {
  CJsonWriter out;
  out.BeginObject().Key("products").BeginArray();
  for (const auto& product : catalog.Products) {
    out.BeginObject()
        .Key("name")
        .String(product->Name)
        .Key("totalCopies")
        .Int(product->TotalCopies)
        .Key("appliedUnitPrice")
        .Int(product->AppliedUnitPrice)
        .Key("productTotal")
        .Int(product->ProductTotal)
        .EndObject();
  }
  const COrderTotals& t = order.Totals;
  out.EndArray()
      .Key("subtotal")
      .Int(t.Subtotal)
      .Key("weight")
      .Int(t.Weight)
      .Key("copies")
      .Int(t.Copies)
      .Key("discount")
      .Int(t.Discount)
      .Key("shipping")
      .Int(t.Shipping)
      .Key("tax")
      .Int(t.Tax)
      .Key("total")
      .Int(t.Total)
      .EndObject();
  return out.Text();
}

int RunPrice(const std::vector<std::string>& args) {
  // Exit 2 is a usage error. Exit 1 is a file that cannot be read, parsed or read as an order.
  // Exit 0 comes after printing.
  if (args.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string bytes;
  if (!ReadWholeFile(args[0], bytes)) {
    std::fprintf(stderr, "price: cannot read %s\n", args[0].c_str());
    return 1;
  }
  CJsonValue root;
  std::string error;
  if (!CJsonValue::Parse(bytes, root, error)) {
    std::fprintf(stderr, "price: %s: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  CCatalog catalog;
  COrder order;
  COrderForm form;
  COfflinePricingServices services;
  // The reader fills catalog, order, form and services, all of which live in this stack frame.
  COrderFileReader reader(catalog, order, form, services);
  if (!reader.Read(root)) {
    std::fprintf(stderr, "price: %s: %s\n", args[0].c_str(), reader.Error().c_str());
    return 1;
  }
  // services supplies the file's tax rules and clock to pricing.
  PriceOrder(catalog, order, form, services);
  std::fputs(ResultJson(catalog, order).c_str(), stdout);
  return 0;
}

}  // namespace

LUMORA_CLI_COMMAND("price", "price ORDER.json  price an order described in a JSON file and print the totals",
                   &RunPrice);

bool ReadOrderFile(const std::string& path, CCatalog& catalog, COrder& order, COrderForm& form,
                   std::unique_ptr<CPricingServices>& services, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  return ReadOrderDocument(bytes, catalog, order, form, services, error);
}

bool ReadOrderDocument(std::string_view text, CCatalog& catalog, COrder& order, COrderForm& form,
                       std::unique_ptr<CPricingServices>& services, std::string& error) {
  CJsonValue root;
  // Parse errors are written straight into error.
  if (!CJsonValue::Parse(text, root, error)) return false;
  auto offline = std::make_unique<COfflinePricingServices>();
  COrderFileReader reader(catalog, order, form, *offline);
  if (!reader.Read(root)) {
    error = reader.Error();
    return false;
  }
  // services is replaced only on success. On failure it keeps its old value, while catalog, order
  // and form may still hold what was read before the failure.
  services = std::move(offline);
  return true;
}
