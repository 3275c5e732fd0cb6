// Reader of the stand-alone server.xml: products, shipping, promotions and tax in one local document.
#include <algorithm>
#include <array>

#include "rules/BusinessRules.h"
#include "rules/FieldRules.h"
#include "rules/SaxReading.h"
#include "rules/TaxAndCDRecords.h"

namespace {

// Capacity of the break rows: a price break or price beyond the tenth is dropped, and a larger
// numpricebreaks count is cut to this many.
constexpr int kMaxBreaks = 10;

// The handler's scratch values; name, description and the break rows are shared by products,
// shipping methods and promotions.
struct CLocalScratch {
  std::string Name;
  std::string Description;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BasePrice = 0;
  std::int32_t UnitPrice = 0;
  std::int32_t Sizing = 1;
  std::int32_t Weight = 0;
  std::int32_t NumBreaks = 0;
  std::int32_t SortOrder = 0;
  std::string Sku;
  std::string Mfg;
  std::string ApplyTo;
  std::string Code;
  std::int32_t Amount = 0;
  std::int32_t MinOrder = 0;
  std::int32_t Type = 17;
  std::time_t DateFrom = 0;
  std::time_t DateTo = 0;
  std::array<std::int32_t, kMaxBreaks> From{};
  std::array<std::int32_t, kMaxBreaks> To{};
  std::array<std::int32_t, kMaxBreaks> Price{};
  // Running row index. A pricebreak start tag fills the row at this index, and only a
  // qtypricepennies end tag advances it.
  int BreakIndex = 0;
};

// Fields filled from child elements, whatever record is open. basehandlingpennies writes the same
// BasePrice slot as basepricepennies, so a shipping entry's handling base reaches the ship method
// as its base price.
const CFieldRule<CLocalScratch> kScratchFields[] = {
    {.Element = "name", .Text = &CLocalScratch::Name},
    {.Element = "description", .Text = &CLocalScratch::Description},
    {.Element = "widthinches1000", .Integer = &CLocalScratch::Width},
    {.Element = "heightinches1000", .Integer = &CLocalScratch::Height},
    {.Element = "basepricepennies", .Integer = &CLocalScratch::BasePrice},
    {.Element = "unitpricepennies", .Integer = &CLocalScratch::UnitPrice},
    {.Element = "sizing", .Integer = &CLocalScratch::Sizing},
    {.Element = "weightounces100", .Integer = &CLocalScratch::Weight},
    {.Element = "numpricebreaks", .Integer = &CLocalScratch::NumBreaks},
    {.Element = "SortOrder", .Integer = &CLocalScratch::SortOrder},
    {.Element = "sku", .Text = &CLocalScratch::Sku},
    {.Element = "mfg", .Text = &CLocalScratch::Mfg},
    {.Element = "basehandlingpennies", .Integer = &CLocalScratch::BasePrice},
    {.Element = "code", .Text = &CLocalScratch::Code},
    {.Element = "amount", .Integer = &CLocalScratch::Amount},
    {.Element = "minorder", .Integer = &CLocalScratch::MinOrder},
    {.Element = "type", .Integer = &CLocalScratch::Type},
    {.Element = "datefrom", .UtcTime = &CLocalScratch::DateFrom},
    {.Element = "dateto", .UtcTime = &CLocalScratch::DateTo},
};

// Document-wide values. They are consulted only when the scratch table does not know the element.
const CFieldRule<CLocalRules> kScalarFields[] = {
    {.Element = "taxpercent", .Integer = &CLocalRules::TaxPercent},
    {.Element = "ccsupported", .Integer = &CLocalRules::CardsSupported},
    {.Element = "taxstates", .Text = &CLocalRules::TaxStates},
};

class CLocalRulesHandler : public CSaxTextHandler {
 public:
  // The tax and CD reader is created to skip empty list entries.
  explicit CLocalRulesHandler(CLocalRules& rules)
      : m_rules(rules), m_taxAndCD(rules.TaxRules, rules.CDProducts, true) {
    // A promotion without dates runs from today for a week, as a new promotion record does.
    const CPromotion fresh;
    m_s.DateFrom = fresh.Start;
    m_s.DateTo = fresh.End;
  }

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList& attributes) override {
    if (name == "product") {
      m_product = std::make_unique<CProduct>();
      // Name, Description, Width, Height, UnitPrice and Weight are not reset here, so a product
      // without those elements keeps the values of the previous record of any kind.
      m_s.NumBreaks = m_s.BreakIndex = m_s.BasePrice = m_s.SortOrder = 0;
      m_s.Sku.clear();
      m_s.Mfg.clear();
      m_s.Sizing = 1;
    } else if (name == "shiplistentry") {
      m_ship = std::make_unique<CShipMethod>();
      m_s.NumBreaks = m_s.BreakIndex = m_s.BasePrice = 0;
    } else if (name == "promotion") {
      // No scratch value is reset for a promotion. A promotion without dates, code or type takes
      // them from the previous one, or from the defaults set in the constructor.
      m_promotion = std::make_unique<CPromotion>();
      m_promotion->ApplyToList.clear();
    } else if (name == "pricebreak") {
      ReadPriceBreak(attributes);
    } else {
      // Every other start tag goes to the tax and CD reader. Its answer is not needed because
      // start tags of unknown elements do nothing.
      m_taxAndCD.OnStart(name);
    }
  }

  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "product") {
      FinishProduct();
    } else if (name == "shiplistentry") {
      FinishShipMethod();
    } else if (name == "promotion") {
      FinishPromotion();
    } else if (name == "qtypricepennies") {
      // The index advances even past the capacity. With twelve prices, the index reaches 12 and
      // the last two are dropped.
      if (m_s.BreakIndex < kMaxBreaks) m_s.Price[m_s.BreakIndex] = ReadInt(text);
      ++m_s.BreakIndex;
    } else if (name == "pickuplocation") {
      // Appended at once, empty text included.
      m_rules.PickupLocations.push_back(text);
    } else if (name == "shiptaxpercent") {
      // Any non-zero value becomes 1, so "15" gives 1.
      m_rules.TaxShipping = ReadInt(text) != 0 ? 1 : 0;
    } else if (name == "applyto") {
      m_s.ApplyTo = text;
      // Only the last applyto survives in ApplyTo, but every one read inside an open promotion is
      // listed.
      if (m_promotion) m_promotion->ApplyToList.push_back(text);
    } else if (!m_taxAndCD.OnEnd(name, text)) {
      // Lookup order is tax and CD records, then scratch fields, then document-wide values. An
      // element none of them knows is ignored.
      ApplyFieldRule(kScratchFields, name, text, m_s) || ApplyFieldRule(kScalarFields, name, text, m_rules);
    }
  }

 private:
  // The row at the running index is zeroed; its from and to are read only from exactly the two
  // attributes "from" and "to" in that order. The index moves on with the row's price.
  void ReadPriceBreak(xercesc::AttributeList& attributes) {
    if (m_s.BreakIndex >= kMaxBreaks) return;
    const int i = m_s.BreakIndex;
    // The row is cleared because it may still hold values from an earlier record. The index is not
    // advanced here.
    m_s.From[i] = m_s.To[i] = m_s.Price[i] = 0;
    // Attributes in the other order, or any extra attribute, leave from and to at 0.
    if (attributes.getLength() == 2 && ToSingleByte(attributes.getName(XMLSize_t{0})) == "from" &&
        ToSingleByte(attributes.getName(XMLSize_t{1})) == "to") {
      m_s.From[i] = ReadInt(ToSingleByte(attributes.getValue(XMLSize_t{0})));
      m_s.To[i] = ReadInt(ToSingleByte(attributes.getValue(XMLSize_t{1})));
    }
  }

  int UsedBreaks() const { return std::min<int>(m_s.NumBreaks, kMaxBreaks); }

  void FinishProduct() {
    if (!m_product) return;
    CProduct& p = *m_product;
    p.Name = p.DisplayName = m_s.Name;
    p.Description = m_s.Description;
    p.iUnitPricePennies = m_s.UnitPrice;
    p.iMediaWidthInches1000 = m_s.Width;
    p.iMediaHeightInches1000 = m_s.Height;
    p.iBasePricePennies = m_s.BasePrice;
    p.iSortOrder = m_s.SortOrder;
    p.iDefSizing = m_s.Sizing;
    p.iWeightOunces100 = m_s.Weight;
    p.SKU = m_s.Sku;
    p.MFG = m_s.Mfg;
    // Rows are taken by the declared count, not by how many rows were read.
    if (m_s.NumBreaks > 0) {
      p.bUsePriceBreaks = 1;
      p.iNumPriceBreaks = UsedBreaks();
      for (int k = 0; k < p.iNumPriceBreaks; ++k) {
        p.iFrom[k] = m_s.From[k];
        p.iTo[k] = m_s.To[k];
        p.iPricePennies[k] = m_s.Price[k];
      }
    }
    // Past kMaxProducts the product is not stored. The reset then destroys it.
    if (m_rules.Products.size() < CLocalRules::kMaxProducts) m_rules.Products.push_back(std::move(m_product));
    m_product.reset();
  }

  void FinishShipMethod() {
    if (!m_ship) return;
    m_ship->Name = m_s.Name;
    m_ship->BasePricePennies = m_s.BasePrice;
    if (m_s.NumBreaks > 0) {
      m_ship->NumWeightBreaks = UsedBreaks();
      for (int k = 0; k < m_ship->NumWeightBreaks; ++k)
        m_ship->Breaks[k] = {m_s.From[k], m_s.To[k], m_s.Price[k]};
    }
    // Shipping methods have no cap.
    m_rules.ShipMethods.push_back(std::move(m_ship));
  }

  void FinishPromotion() {
    if (!m_promotion) return;
    CPromotion& p = *m_promotion;
    p.Name = m_s.Name;
    p.Description = m_s.Description;
    p.ApplyTo = m_s.ApplyTo;
    p.Code = m_s.Code;
    p.Amount = m_s.Amount;
    p.MinOrder = m_s.MinOrder;
    p.Start = m_s.DateFrom;
    p.End = m_s.DateTo;
    p.Type = m_s.Type;
    m_rules.Promotions.push_back(std::move(m_promotion));
  }

  CLocalRules& m_rules;
  CLocalScratch m_s;
  std::unique_ptr<CProduct> m_product;
  std::unique_ptr<CShipMethod> m_ship;
  std::unique_ptr<CPromotion> m_promotion;
  CTaxAndCDRecords m_taxAndCD;
};

}  // namespace

// Records are appended to the lists already in rules, which are not cleared first.
bool ParseLocalRules(std::string_view bytes, CLocalRules& rules, std::string* errorText) {
  CLocalRulesHandler handler(rules);
  return ParseXmlBuffer(bytes, handler, errorText);
}
