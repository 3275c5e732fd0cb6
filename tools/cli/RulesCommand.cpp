// lumora-cli rules and catalog: what the business-rules readers make of a document, and the
// start-up catalog refresh, as JSON.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CatalogRefresh.h"
#include "appcore/Config.h"
#include "model/Catalog.h"
#include "platform/AtomicFile.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "rules/BusinessRules.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/JsonWriter.h"

namespace {

// Members of a JSON document by key, over the tool's JSON writer; a null key is an array element.
class CJsonOut {
 public:
  // A non-null key writes the member name first. Any bracket other than '{' opens an array.
  void Open(const char* key, char bracket) {
    if (key != nullptr) m_w.Key(key);
    if (bracket == '{') {
      m_w.BeginObject();
    } else {
      m_w.BeginArray();
    }
  }
  // Any bracket other than '}' closes an array. Calls must pair with Open in reverse order,
  // because nothing here checks the nesting.
  void Close(char bracket) {
    if (bracket == '}') {
      m_w.EndObject();
    } else {
      m_w.EndArray();
    }
  }
  // A null key writes a bare value, as for an array element.
  void Int(const char* key, long long value) {
    if (key != nullptr) m_w.Key(key);
    m_w.Int(value);
  }
  void Text(const char* key, const std::string& value) {
    if (key != nullptr) m_w.Key(key);
    m_w.String(value);
  }
  // Writes the strings as one array member; an empty vector gives [].
  void Texts(const char* key, const std::vector<std::string>& values) {
    Open(key, '[');
    for (const std::string& v : values) Text(nullptr, v);
    Close(']');
  }
  // Calls write(record) inside an object for every record of a list.
  template <class T, class Write>
  void Records(const char* key, const std::vector<std::unique_ptr<T>>& list, Write write) {
    Open(key, '[');
    for (const auto& record : list) {
      Open(nullptr, '{');
      write(*this, *record);
      Close('}');
    }
    Close(']');
  }
  std::string Str() const { return m_w.Text(); }

 private:
  CJsonWriter m_w;
};

void WriteShipMethod(CJsonOut& j, const CShipMethod& m) {
  j.Text("name", m.Name);
  j.Int("basePricePennies", m.BasePricePennies);
  j.Open("weightBreaks", '[');
  // Rows stop at NumWeightBreaks or kMaxBreaks, whichever is smaller, so a count above the array
  // size prints only the array's rows.
  for (int k = 0; k < m.NumWeightBreaks && k < CShipMethod::kMaxBreaks; ++k) {
    j.Open(nullptr, '{');
    j.Int("from", m.Breaks[k].From);
    j.Int("to", m.Breaks[k].To);
    j.Int("price", m.Breaks[k].Price);
    j.Close('}');
  }
  j.Close(']');
}

void WritePromotion(CJsonOut& j, const CPromotion& p) {
  j.Text("name", p.Name);
  j.Text("description", p.Description);
  j.Text("code", p.Code);
  j.Text("applyTo", p.ApplyTo);
  j.Texts("applyToList", p.ApplyToList);
  j.Int("type", p.Type);
  j.Int("amount", p.Amount);
  j.Int("minOrder", p.MinOrder);
  j.Int("start", p.Start);
  j.Int("end", p.End);
}

void WriteTaxRule(CJsonOut& j, const CTaxRule& t) {
  j.Text("name", t.Name);
  j.Int("type", t.Type);
  j.Int("subType", t.SubType);
  j.Int("all", t.All);
  j.Texts("list", t.List);
  j.Text("zipPattern", t.ZipPattern);
  j.Text("zipFrom", t.ZipFrom);
  j.Text("zipTo", t.ZipTo);
  j.Texts("regions", t.Regions);
  j.Int("percent", t.Percent);
  j.Int("taxShipping", t.TaxShipping);
}

void WriteCDProduct(CJsonOut& j, const CNewCDProduct& c) {
  j.Int("style", c.Style);
  j.Int("pricePennies", c.PricePennies);
  j.Int("weightOunces100", c.WeightOunces100);
  j.Text("description", c.Description);
  j.Int("thumbsPerIndexPage", c.ThumbsPerIndexPage);
  j.Int("maxIndexPages", c.MaxIndexPages);
  j.Int("priceIndexPages", c.PriceIndexPages);
  j.Text("indexProduct", c.IndexProduct);
  j.Text("discName", c.DiscName);
  j.Text("webAddress", c.WebAddress);
  j.Text("insertName", c.InsertName);
  j.Text("insertAddress1", c.InsertAddress1);
  j.Text("insertAddress2", c.InsertAddress2);
  j.Text("insertTelephone", c.InsertTelephone);
  j.Text("insertWebAddress", c.InsertWebAddress);
}

void WriteProduct(CJsonOut& j, const CProduct& p) {
  j.Text("name", p.Name);
  j.Text("displayName", p.DisplayName);
  j.Text("description", p.Description);
  j.Int("unitPricePennies", p.iUnitPricePennies);
  j.Int("widthInches1000", p.iMediaWidthInches1000);
  j.Int("heightInches1000", p.iMediaHeightInches1000);
  j.Int("basePricePennies", p.iBasePricePennies);
  j.Int("weightOunces100", p.iWeightOunces100);
  j.Int("sortOrder", p.iSortOrder);
  j.Int("defSizing", p.iDefSizing);
  j.Text("sku", p.SKU);
  j.Text("mfg", p.MFG);
  j.Int("usePriceBreaks", p.bUsePriceBreaks);
  j.Open("priceBreaks", '[');
  // As for ship methods, iNumPriceBreaks is capped at kMaxBreaks rows.
  for (int k = 0; k < p.iNumPriceBreaks && k < CProduct::kMaxBreaks; ++k) {
    j.Open(nullptr, '{');
    j.Int("from", p.iFrom[k]);
    j.Int("to", p.iTo[k]);
    j.Int("pricePennies", p.iPricePennies[k]);
    j.Close('}');
  }
  j.Close(']');
}

// Shows the server business-rules form member by member in a fixed order; records come out in list
// order.
std::string ServerFormJson(const CBusinessRules& r) {
  CJsonOut j;
  j.Open(nullptr, '{');
  j.Texts("pickupLocations", r.PickupLocations);
  j.Texts("productGroupNames", r.ProductGroupNames);
  j.Records("shipMethods", r.ShipMethods, WriteShipMethod);
  j.Records("harvestRules", r.HarvestRules, [](CJsonOut& o, const CHarvestRule& h) {
    o.Text("storeId", h.StoreId);
    o.Text("name", h.Name);
    o.Int("type", h.Type);
    o.Int("enabled", h.Enabled);
  });
  j.Records("promotions", r.Promotions, WritePromotion);
  j.Records("taxRules", r.TaxRules, WriteTaxRule);
  j.Records("events", r.Events, [](CJsonOut& o, const CEventInfo& e) {
    o.Text("name", e.Name);
    o.Text("description", e.Description);
    o.Text("location", e.Location);
    o.Text("photographer", e.Photographer);
    o.Int("date", e.Date);
    o.Int("passwordFlag", e.PasswordFlag);
    o.Text("password", e.Password);
    o.Int("watermarkFlag", e.WatermarkFlag);
    o.Text("watermark", e.Watermark);
    o.Text("album", e.Album);
  });
  j.Records("productGroups", r.ProductGroups, [](CJsonOut& o, const CProductGroupBR& g) {
    o.Text("name", g.Name);
    o.Int("default", g.Default);
    o.Int("sortOrder", g.SortOrder);
    o.Texts("products", g.Products);
  });
  j.Records("cdProducts", r.CDProducts, WriteCDProduct);
  j.Int("taxPercent", r.TaxPercent);
  j.Int("cardsSupported", r.CardsSupported);
  j.Int("taxShipping", r.TaxShipping);
  j.Text("taxStates", r.TaxStates);
  j.Int("offerCD", r.OfferCD);
  j.Int("defaultCD", r.DefaultCD);
  j.Int("cdPricePennies", r.CDPricePennies);
  j.Text("cdDescription", r.CDDescription);
  j.Int("cdWeight", r.CDWeight);
  j.Int("writeTime", r.WriteTime);
  j.Text("currencySymbol", r.CurrencySymbol);
  j.Text("decimalSeparator", r.DecimalSeparator);
  j.Text("thousandsSeparator", r.ThousandsSeparator);
  j.Close('}');
  return j.Str();
}

// The local form carries products, where the server form has groups, harvest rules and events
// instead.
std::string LocalFormJson(const CLocalRules& r) {
  CJsonOut j;
  j.Open(nullptr, '{');
  j.Records("products", r.Products, WriteProduct);
  j.Records("shipMethods", r.ShipMethods, WriteShipMethod);
  j.Records("promotions", r.Promotions, WritePromotion);
  j.Records("taxRules", r.TaxRules, WriteTaxRule);
  j.Records("cdProducts", r.CDProducts, WriteCDProduct);
  j.Texts("pickupLocations", r.PickupLocations);
  j.Int("taxPercent", r.TaxPercent);
  j.Int("taxShipping", r.TaxShipping);
  j.Int("cardsSupported", r.CardsSupported);
  j.Text("taxStates", r.TaxStates);
  j.Close('}');
  return j.Str();
}

// Every field of the merchant document is printed as parsed.
std::string MerchantJson(const CMerchantInfo& m) {
  CJsonOut j;
  j.Open(nullptr, '{');
  j.Int("processOption", m.ProcessOption);
  j.Text("loginId", m.LoginID);
  j.Text("transactionKey", m.TransactionKey);
  j.Text("installId", m.InstallID);
  j.Text("merchantCode", m.MerchantCode);
  j.Int("enabled", m.Enabled);
  j.Int("captureMethod", m.CaptureMethod);
  j.Int("useMasterPassword", m.UseMasterPassword);
  j.Text("servantPassword", m.ServantPassword);
  j.Int("harvestRules", m.HarvestRules);
  j.Int("invoiceOption", m.InvoiceOption);
  j.Close('}');
  return j.Str();
}

// The catalog after a refresh, in the form that was just saved to the cache.
std::string CatalogJson(const CCatalog& c) {
  CJsonOut j;
  j.Open(nullptr, '{');
  j.Text("cacheUser", c.CacheUser);
  j.Int("cacheStamp", c.CacheStamp);
  j.Records("products", c.Products, WriteProduct);
  j.Records("productGroups", c.Groups, [](CJsonOut& o, const CProductGroup& g) {
    o.Text("name", g.Name);
    o.Int("default", g.Default);
    o.Texts("products", g.Products);
  });
  j.Texts("productGroupNames", c.GroupNames);
  j.Records("shipMethods", c.ShipMethods, WriteShipMethod);
  j.Texts("pickupLocations", c.PickupLocations);
  j.Records("promotions", c.Promotions, WritePromotion);
  j.Records("cdProducts", c.CDProducts, WriteCDProduct);
  j.Int("cardsAccepted", c.CardsAccepted);
  j.Int("offerCD", c.CDOffer.Offer);
  j.Int("defaultCD", c.CDOffer.DefaultChosen);
  j.Text("cdDescription", c.CDOffer.Description);
  j.Int("cdPricePennies", c.CDOffer.PricePennies);
  j.Int("cdWeight", c.CDOffer.WeightOunces100);
  j.Int("taxShipping", c.Tax.TaxShipping);
  j.Int("taxPercent", c.Tax.Percent);
  j.Text("taxStates", c.Tax.States);
  j.Int("merchantEnabled", c.Merchant.Enabled);
  j.Int("merchantCaptureMethod", c.Merchant.CaptureMethod);
  j.Text("merchantLoginId", c.Merchant.LoginID);
  // The transaction key is a secret: only whether one is held is shown.
  j.Int("merchantTransactionKeySet", c.Merchant.TransactionKey.empty() ? 0 : 1);
  j.Text("bannerLogo", c.BannerLogo.Path);
  j.Text("sideLogo", c.SideLogo.Path);
  j.Close('}');
  return j.Str();
}

// catalog refresh [--folder DIR] [--store FILE]: the start-up refresh against the configured server.
int RunCatalog(const std::vector<std::string>& args) {
  // The default store is used unless --store names another file.
  std::string storePath = CProfileStore::DefaultPath();
  bool ok = !args.empty() && args[0] == "refresh";
  // After "refresh", options come in pairs. A flag without its value, or any other word, sets ok
  // to false and ends the loop.
  for (std::size_t i = 1; ok && i < args.size(); ++i) {
    if (args[i] == "--folder" && i + 1 < args.size()) {
      // This is set before GetAppFolder and the profile getters are called, so they see this
      // folder.
      SetAppFolderForTests(args[++i]);
    } else if (args[i] == "--store" && i + 1 < args.size()) {
      storePath = args[++i];
    } else {
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "usage: lumora-cli catalog refresh [--folder DIR] [--store FILE]\n");
    return 2;
  }
  CProfileStore store(storePath);
  CConsoleUserInterface ui;
  CCatalog catalog;
  // A false LoadCatalog means nothing was loaded. The cache is left unwritten, and the message
  // names the profile's server.
  if (!LoadCatalog(catalog, store, ui, GetAppFolder())) {
    std::fprintf(stderr, "catalog refresh: nothing was loaded from %s\n", GetProfileServer().c_str());
    return 1;
  }
  // The catalog is saved under the profile's user only after a successful load, and the JSON is
  // printed only once that save succeeds.
  if (!catalog.SaveCatalogCache(store, GetProfileUser())) {
    std::fprintf(stderr, "catalog refresh: cannot write %s\n", storePath.c_str());
    return 1;
  }
  std::fputs(CatalogJson(catalog).c_str(), stdout);
  return 0;
}

// rules parse FILE [--local | --merchant]
int RunRules(const std::vector<std::string>& args) {
  // Two or three arguments: "parse", the file, and at most one form option.
  if (args.size() < 2 || args[0] != "parse" || args.size() > 3) {
    std::fprintf(stderr, "usage: lumora-cli rules parse FILE [--local | --merchant]\n");
    return 2;
  }
  // No option means the server business-rules form.
  const std::string form = args.size() == 3 ? args[2] : "";
  if (!form.empty() && form != "--local" && form != "--merchant") {
    std::fprintf(stderr, "rules parse: unknown option '%s'\n", form.c_str());
    return 2;
  }
  // A folder or an unreadable file is refused here; a stream read of one would throw and end the tool.
  std::string bytes;
  if (!ReadWholeFile(args[1], bytes)) {
    std::fprintf(stderr, "rules parse: cannot open %s\n", args[1].c_str());
    return 1;
  }

  std::string error;
  std::string json;
  bool ok = false;
  // The JSON is built whether or not parsing succeeded.
  if (form == "--local") {
    CLocalRules local;
    ok = ParseLocalRules(bytes, local, &error);
    json = LocalFormJson(local);
  } else if (form == "--merchant") {
    CMerchantInfo merchant;
    ok = ParseMerchantInfo(bytes, merchant, &error);
    json = MerchantJson(merchant);
  } else {
    CBusinessRules rules;
    ok = ParseBusinessRules(bytes, rules, &error);
    json = ServerFormJson(rules);
  }
  // What was read before a failure is still shown: it is what the program would keep.
  std::fputs(json.c_str(), stdout);
  // A parse failure exits 1 after the partial JSON. The error goes to stderr, so stdout holds only
  // JSON.
  if (!ok) {
    std::fprintf(stderr, "rules parse: %s: %s\n", args[1].c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

LUMORA_CLI_COMMAND(
    "catalog",
    "catalog refresh [--folder DIR] [--store FILE]  refresh the catalog cache from the order server",
    &RunCatalog);
LUMORA_CLI_COMMAND("rules",
                   "rules parse FILE [--local | --merchant]  print a business-rules document as JSON",
                   &RunRules);
