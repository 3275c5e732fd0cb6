// lumora-cli session, cache, scramble and unscramble: inspect and rewrite the saved order session
// and the catalog cache, and scramble merchant secrets the way the cache stores them.
#include <cstdio>
#include <string>
#include <vector>

#include "model/Blowfish.h"
#include "model/Catalog.h"
#include "model/LMSession.h"
#include "platform/ProfileStore.h"
#include "platform/ProgramFolder.h"
#include "submit/OrderDocument.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/JsonWriter.h"

namespace {

// Keyed members over the tool's JSON writer: a null key is an array element.
class CJson {
 public:
  // Writes the key first when one is given, then opens the container. '{' opens an object and any
  // other character opens an array, so each Begin must be closed by an End with the matching
  // bracket, in reverse order, for the writer to produce balanced JSON.
  CJson& Begin(const char* key, char bracket) {
    Key(key);
    if (bracket == '{') {
      m_writer.BeginObject();
    } else {
      m_writer.BeginArray();
    }
    return *this;
  }
  // '}' closes an object and any other character closes an array. Because every call returns
  // *this, a whole member can be written in one chained expression, as RectJson does.
  CJson& End(char bracket) {
    if (bracket == '}') {
      m_writer.EndObject();
    } else {
      m_writer.EndArray();
    }
    return *this;
  }
  CJson& Int(const char* key, long long value) {
    Key(key);
    m_writer.Int(value);
    return *this;
  }
  // The float is widened to double before the writer sees it.
  CJson& Float(const char* key, float value) {
    Key(key);
    m_writer.Double(value);
    return *this;
  }
  CJson& Text(const char* key, const std::string& value) {
    Key(key);
    m_writer.String(value);
    return *this;
  }
  // Writes the list as an array of key-less strings, so an empty vector gives [] rather than
  // leaving the member out.
  CJson& Texts(const char* key, const std::vector<std::string>& values) {
    Begin(key, '[');
    for (const std::string& v : values) Text(nullptr, v);
    return End(']');
  }
  // Returns the text written so far, so it is called only after the outermost End, once the JSON
  // is complete.
  std::string Str() const { return m_writer.Text(); }

 private:
  // A null key writes nothing, and that is how a value becomes an array element.
  void Key(const char* key) {
    if (key != nullptr) m_writer.Key(key);
  }

  CJsonWriter m_writer;
};

// With reveal false every character becomes '*', so "1234" prints as "****". The length still
// shows, and an empty text stays empty.
std::string Masked(const std::string& text, bool reveal) {
  return reveal ? text : std::string(text.size(), '*');
}

// Crop rectangles are written as floats under named edges, unlike the red-eye rectangles in
// TransformJson, which are four-integer arrays.
void RectJson(CJson& j, const char* key, const CFRect& r) {
  j.Begin(key, '{')
      .Float("left", r.left)
      .Float("top", r.top)
      .Float("right", r.right)
      .Float("bottom", r.bottom)
      .End('}');
}

void TransformJson(CJson& j, const char* key, const CTransform& t) {
  j.Begin(key, '{');
  j.Int("grey", t.Grey).Int("autoFix", t.AutoFix).Int("sepia", t.Sepia).Int("displayValue", t.DisplayValue);
  j.Int("brightness", t.Brightness).Int("contrast", t.Contrast);
  // Each red-eye node becomes an object with its tolerance and two arrays, circle and reference,
  // each in left, top, right, bottom order.
  j.Begin("redEyes", '[');
  for (const auto& node : t.RedEyes) {
    j.Begin(nullptr, '{').Int("tolerance", node->Tolerance);
    // The initializer list of pairs lets one loop body write both rectangles, each under its own
    // key.
    for (const auto& [name, r] :
         {std::pair{"circle", node->Circle}, std::pair{"reference", node->Reference}}) {
      j.Begin(name, '[')
          .Int(nullptr, r.left)
          .Int(nullptr, r.top)
          .Int(nullptr, r.right)
          .Int(nullptr, r.bottom)
          .End(']');
    }
    j.End('}');
  }
  // Closes the redEyes array and then the transform object opened at the top.
  j.End(']').End('}');
}

void PhotoJson(CJson& j, const CPhoto& p) {
  j.Begin("photo", '{');
  // Values2to4 indexes 0 to 2 are printed under the names value2 to value4.
  j.Int("grey", p.Grey)
      .Int("value2", p.Values2to4[0])
      .Int("value3", p.Values2to4[1])
      .Int("value4", p.Values2to4[2]);
  j.Text("sourcePath", p.SourcePath).Text("foundPath", p.FoundPath).Text("fileName", p.FileName);
  j.Int("fileSize", p.FileSize).Int("fileTime", p.FileTime);
  j.Float("previewWidth", p.PreviewWidth).Float("previewHeight", p.PreviewHeight);
  j.Int("rotation", p.Rotation).Int("turn", p.Turn).Int("previewRotation", p.PreviewRotation);
  j.Int("previewTurn", p.PreviewTurn).Int("value11", p.Value11).Int("previewEditValue", p.PreviewEditValue);
  j.Text("text1", p.Text1);
  j.Begin("triple", '[');
  for (const CPhotoTriple& t : p.Triple)
    j.Begin(nullptr, '{').Int("a", t.A).Int("b", t.B).Text("text", t.Text).End('}');
  j.End(']');
  j.Int("infoRead", p.InfoRead).Int("value14", p.Value14).Int("jpegQuality", p.JpegQuality);
  j.Int("value16", p.Value16).Int("shareOnly", p.ShareOnly).Text("text2", p.Text2);
  // Only the block's byte count is printed, not its contents.
  j.Int("dataBlockBytes", static_cast<long long>(p.DataBlock.size()));
  // Only slots that differ from a new photo's are listed; the others hold the defaults.
  const CPhoto fresh;
  // A default-constructed photo supplies the comparison values for quantity, zoom and crop mode.
  // Each listed slot keeps its index under "slot", so the printed array can skip numbers, e.g. it
  // may list only slots 0 and 3.
  j.Begin("slots", '[');
  for (int i = 0; i < CPhoto::kSlots; ++i) {
    if (p.Quantity[i] == fresh.Quantity[i] && p.Zoom[i] == fresh.Zoom[i] && p.PanX[i] == 0 &&
        p.PanY[i] == 0 && !p.Crop[i].IsSet() && p.CropMode[i] == fresh.CropMode[i] &&
        p.PrintFile[i].empty() && p.SlotValue[i] == 0) {
      continue;
    }
    j.Begin(nullptr, '{').Int("slot", i).Int("quantity", p.Quantity[i]).Int("zoom", p.Zoom[i]);
    j.Float("panX", p.PanX[i]).Float("panY", p.PanY[i]);
    RectJson(j, "crop", p.Crop[i]);
    j.Int("cropMode", p.CropMode[i])
        .Text("printFile", p.PrintFile[i])
        .Int("slotValue", p.SlotValue[i])
        .End('}');
  }
  j.End(']');
  // The pending edits and the applied edits share one layout, so the two can be compared field by
  // field.
  TransformJson(j, "edits", p.Edits);
  TransformJson(j, "appliedEdits", p.AppliedEdits);
  j.End('}');
}

// key is null when the product is an element of the catalog's products array, and "product" when
// it belongs to a session item.
void ProductJson(CJson& j, const char* key, const CProduct& p) {
  j.Begin(key, '{');
  j.Text("Name", p.Name).Text("DisplayName", p.DisplayName).Text("Description", p.Description);
  j.Int("iUnitPricePennies", p.iUnitPricePennies).Int("iMediaWidthInches1000", p.iMediaWidthInches1000);
  j.Int("iMediaHeightInches1000", p.iMediaHeightInches1000).Int("iNumPriceBreaks", p.iNumPriceBreaks);
  j.Int("bUsePriceBreaks", p.bUsePriceBreaks);
  j.Begin("breaks", '[');
  // All kMaxBreaks entries are written whatever iNumPriceBreaks holds, so entries past the used
  // count appear as well.
  for (int k = 0; k < CProduct::kMaxBreaks; ++k) {
    j.Begin(nullptr, '{')
        .Int("iFrom", p.iFrom[k])
        .Int("iTo", p.iTo[k])
        .Int("iPricePennies", p.iPricePennies[k])
        .End('}');
  }
  j.End(']');
  j.Int("iWeightOunces100", p.iWeightOunces100)
      .Int("iSortOrder", p.iSortOrder)
      .Int("ProductTotal", p.ProductTotal);
  j.Int("TotalCopies", p.TotalCopies).Int("AppliedUnitPrice", p.AppliedUnitPrice);
  j.Int("iProductType", p.iProductType).Int("iProductStyle", p.iProductStyle);
  j.Int("iProductTemplate", p.iProductTemplate).Int("iRevShareCategory", p.iRevShareCategory);
  j.Int("iBasePricePennies", p.iBasePricePennies).Int("iDefSizing", p.iDefSizing).Text("SKU", p.SKU);
  j.Text("MFG", p.MFG);
  j.End('}');
}

// Builds the whole session as one JSON object. With reveal false, the order document, card number
// and security code are masked, while every other field, coupon code included, prints as stored.
std::string SessionJson(const CLMSession& s, bool reveal) {
  CJson j;
  j.Begin(nullptr, '{');
  j.Text("orderId", s.OrderId).Text("textA", s.TextA).Int("created", s.Created).Int("changed", s.Changed);
  j.Int("promotionDiscount", s.PromotionDiscount).Int("shipping", s.Shipping).Int("tax", s.Tax);
  j.Int("subtotal", s.Subtotal).Int("total", s.Total).Int("sent", s.Sent).Int("copies", s.Copies);
  j.Int("cardType", s.CardType)
      .Int("expiryMonthIndex", s.ExpiryMonthIndex)
      .Int("expiryYearIndex", s.ExpiryYearIndex);
  j.Int("cdUnitPrice", s.CDUnitPrice).Text("cdDescription", s.CDDescription);
  // The stored order document carries the card too: its card elements are masked like the fields.
  j.Text("orderDocument", reveal ? s.OrderDocument : MaskCardDetails(s.OrderDocument));
  j.Text("cardNumber", reveal ? s.CardNumber : MaskCardNumber(s.CardNumber));
  // The security code is starred character for character unless revealed, so a three-digit code
  // prints as "***".
  j.Text("cardSecurityCode", Masked(s.CardSecurityCode, reveal));
  j.Text("textB", s.TextB).Int("value99", s.Value99).Int("cdQuantity", s.CDQuantity);
  j.Text("couponCode", s.CouponCode).Int("couponAmount", s.CouponAmount);
  j.Begin("items", '[');
  // Each item carries its own photo under "photo" and its own product under "product", written by
  // the same helpers the cache dump uses.
  for (const auto& item : s.Items) {
    j.Begin(nullptr, '{');
    j.Text("sourcePath", item->SourcePath)
        .Text("uploadFile", item->UploadFile)
        .Text("photoName", item->PhotoName);
    j.Int("fileSize", item->FileSize);
    RectJson(j, "crop", item->Crop);
    j.Int("fileTime", item->FileTime).Int("uploaded", item->Uploaded).Text("fileName", item->FileName);
    j.Int("slotValue", item->SlotValue)
        .Int("quantity", item->Quantity)
        .Text("productName", item->ProductName);
    j.Int("share", item->Share).Int("copyOfOriginal", item->CopyOfOriginal).Int("rotation", item->Rotation);
    j.Int("needsReduction", item->NeedsReduction).Int("itemValue", item->ItemValue);
    PhotoJson(j, item->Photo);
    ProductJson(j, "product", item->Product);
    j.Int("slot", item->Slot).Int("rebuild", item->Rebuild).Int("cropMode", item->CropMode);
    j.End('}');
  }
  j.End(']');
  // The copies, unitPrice and lineTotal fields of a summary line are written as text, as the
  // summary holds them, while used is a number.
  j.Begin("summary", '[');
  for (const CProductSummaryItem& line : s.Summary) {
    j.Begin(nullptr, '{').Text("copies", line.Copies).Text("displayName", line.DisplayName);
    j.Text("unitPrice", line.UnitPrice).Text("lineTotal", line.LineTotal).Int("used", line.Used).End('}');
  }
  j.End(']').End('}');
  return j.Str();
}

// The file name is appended with no separator added between folder and name.
std::string DefaultSessionPath() { return GetExecutableFolder() + CLMSession::kFileName; }

int RunSession(const std::vector<std::string>& args) {
  // After "dump", "--reveal" may come anywhere and every other word is taken as the file. When
  // several are given the last one wins, so "dump a --reveal b" reads b with secrets shown.
  if (!args.empty() && args[0] == "dump") {
    bool reveal = false;
    std::string path;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--reveal") {
        reveal = true;
      } else {
        path = args[i];
      }
    }
    if (path.empty()) path = DefaultSessionPath();
    CLMSession session;
    // A file that fails to load exits with 1. Exit code 2 is kept for a bad command line and 0 for
    // success.
    if (!session.Load(path)) {
      std::fprintf(stderr, "lumora-cli session: %s does not load as a saved session\n", path.c_str());
      return 1;
    }
    std::fputs(SessionJson(session, reveal).c_str(), stdout);
    return 0;
  }
  // rewrite needs exactly IN and OUT. The session is loaded from IN and written to OUT through
  // Save, so OUT holds whatever Save writes for the loaded values rather than a byte copy of IN.
  if (args.size() == 3 && args[0] == "rewrite") {
    CLMSession session;
    if (!session.Load(args[1])) {
      std::fprintf(stderr, "lumora-cli session: %s does not load as a saved session\n", args[1].c_str());
      return 1;
    }
    if (!session.Save(args[2])) {
      std::fprintf(stderr, "lumora-cli session: cannot write %s\n", args[2].c_str());
      return 1;
    }
    return 0;
  }
  // Reached for an empty argument list, an unknown subcommand, or a rewrite with the wrong number
  // of words.
  std::fprintf(stderr, "usage: lumora-cli session dump [--reveal] [FILE] | session rewrite IN OUT\n");
  return 2;
}

// Builds the catalog cache as one JSON object. The merchant login ID and transaction key are the
// only masked fields, and they are always masked, since the cache command takes no reveal flag.
std::string CatalogJson(const CCatalog& c) {
  CJson j;
  j.Begin(nullptr, '{');
  j.Int("cacheStamp", c.CacheStamp).Text("cacheUser", c.CacheUser);
  j.Begin("bannerLogo", '{').Int("size", c.BannerLogo.Size).Int("dateTime", c.BannerLogo.DateTime).End('}');
  j.Begin("sideLogo", '{').Int("size", c.SideLogo.Size).Int("dateTime", c.SideLogo.DateTime).End('}');
  j.Begin("products", '[');
  for (const auto& p : c.Products) ProductJson(j, nullptr, *p);
  j.End(']');
  j.Int("cardsAccepted", c.CardsAccepted).Texts("pickupLocations", c.PickupLocations);
  j.Begin("shipMethods", '[');
  for (const auto& m : c.ShipMethods) {
    j.Begin(nullptr, '{').Text("name", m->Name).Int("basePricePennies", m->BasePricePennies);
    j.Begin("weightBreaks", '[');
    // Only the first NumWeightBreaks entries of each ship method are written, unlike product price
    // breaks, which are written in full.
    for (int k = 0; k < m->NumWeightBreaks; ++k) {
      j.Begin(nullptr, '{')
          .Int("from", m->Breaks[k].From)
          .Int("to", m->Breaks[k].To)
          .Int("price", m->Breaks[k].Price)
          .End('}');
    }
    j.End(']').End('}');
  }
  j.End(']');
  j.Begin("cdOffer", '{').Int("offer", c.CDOffer.Offer).Int("defaultChosen", c.CDOffer.DefaultChosen);
  j.Text("description", c.CDOffer.Description).Int("pricePennies", c.CDOffer.PricePennies);
  j.Int("weightOunces100", c.CDOffer.WeightOunces100).End('}');
  j.Begin("tax", '{')
      .Int("taxShipping", c.Tax.TaxShipping)
      .Int("percent", c.Tax.Percent)
      .Text("states", c.Tax.States)
      .End('}');
  // The merchant secrets are shown only as present or absent.
  j.Begin("merchant", '{').Int("enabled", c.Merchant.Enabled).Int("captureMethod", c.Merchant.CaptureMethod);
  // Passing false always stars the text, so the login ID prints as stars of its length, or as ""
  // when none is cached.
  j.Text("loginId", Masked(c.Merchant.LoginID, false));
  j.Text("transactionKey", Masked(c.Merchant.TransactionKey, false)).End('}');
  j.Begin("promotions", '[');
  for (const auto& p : c.Promotions) {
    j.Begin(nullptr, '{').Text("name", p->Name).Text("description", p->Description).Text("code", p->Code);
    j.Text("applyTo", p->ApplyTo)
        .Texts("applyToList", p->ApplyToList)
        .Int("type", p->Type)
        .Int("amount", p->Amount);
    j.Int("minOrder", p->MinOrder).Int("start", p->Start).Int("end", p->End).End('}');
  }
  j.End(']');
  j.Begin("productGroups", '[');
  for (const auto& g : c.Groups) {
    j.Begin(nullptr, '{')
        .Text("name", g->Name)
        .Int("default", g->Default)
        .Texts("products", g->Products)
        .End('}');
  }
  j.End(']');
  j.Texts("groupNames", c.GroupNames);
  j.Begin("cdProducts", '[');
  for (const auto& cd : c.CDProducts) {
    j.Begin(nullptr, '{').Int("style", cd->Style).Int("pricePennies", cd->PricePennies);
    j.Int("weightOunces100", cd->WeightOunces100).Text("description", cd->Description);
    j.Int("thumbsPerIndexPage", cd->ThumbsPerIndexPage).Int("maxIndexPages", cd->MaxIndexPages);
    j.Int("priceIndexPages", cd->PriceIndexPages).Text("indexProduct", cd->IndexProduct);
    j.Text("discName", cd->DiscName).Text("webAddress", cd->WebAddress).Text("insertName", cd->InsertName);
    j.Text("insertAddress1", cd->InsertAddress1).Text("insertAddress2", cd->InsertAddress2);
    j.Text("insertTelephone", cd->InsertTelephone).Text("insertWebAddress", cd->InsertWebAddress).End('}');
  }
  j.End(']').End('}');
  return j.Str();
}

int RunCache(const std::vector<std::string>& args) {
  // Accepts exactly "dump" or "dump STOREFILE". More words, another subcommand or no words at all
  // give the usage text and exit code 2.
  if (args.empty() || args[0] != "dump" || args.size() > 2) {
    std::fprintf(stderr, "usage: lumora-cli cache dump [STOREFILE]\n");
    return 2;
  }
  // Without STOREFILE, the profile store's default path is used.
  const CProfileStore store(args.size() == 2 ? args[1] : CProfileStore::DefaultPath());
  CCatalog catalog;
  catalog.LoadCatalogCache(store);
  // The catalog is printed as LoadCatalogCache leaves it, and the command exits with 0.
  std::fputs(CatalogJson(catalog).c_str(), stdout);
  return 0;
}

// Exactly one word is scrambled, so a secret containing blanks must be quoted to arrive whole. The
// hex result is printed with a newline.
int RunScramble(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: lumora-cli scramble TEXT\n");
    return 2;
  }
  std::printf("%s\n", ScrambleHex(args[0]).c_str());
  return 0;
}

// The inverse of scramble: one hex word goes in and its text comes out on one line. Exit code 2 is
// returned only for a wrong word count.
int RunUnscramble(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: lumora-cli unscramble HEX\n");
    return 2;
  }
  std::printf("%s\n", UnscrambleHex(args[0]).c_str());
  return 0;
}

}  // namespace

// Each registration pairs a command word with its help line and its runner. The runner gets the
// words after the command word, which is why RunSession tests args[0] for "dump".
LUMORA_CLI_COMMAND("session", "session dump [--reveal] [FILE] | session rewrite IN OUT", &RunSession);
LUMORA_CLI_COMMAND("cache", "cache dump [STOREFILE]   the catalog cache as JSON", &RunCache);
LUMORA_CLI_COMMAND("scramble", "scramble TEXT            a merchant secret as the cache stores it",
                   &RunScramble);
LUMORA_CLI_COMMAND("unscramble", "unscramble HEX           the text of a scrambled secret", &RunUnscramble);
