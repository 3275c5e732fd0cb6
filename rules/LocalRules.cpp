// Reader of the stand-alone server.xml: products, shipping, promotions and tax in one local document.
#include <algorithm>
#include <array>

#include "rules/BusinessRules.h"
#include "rules/FieldRules.h"
#include "rules/SaxReading.h"
#include "rules/TaxAndCDRecords.h"

namespace {

constexpr int kMaxBreaks = 10;

// The handler's scratch values; name, description and the break rows are shared by products,
// shipping methods and promotions.
struct CLocalScratch {
  std::string name;
  std::string description;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t basePrice = 0;
  std::int32_t unitPrice = 0;
  std::int32_t sizing = 1;
  std::int32_t weight = 0;
  std::int32_t numBreaks = 0;
  std::int32_t sortOrder = 0;
  std::string sku;
  std::string mfg;
  std::string applyTo;
  std::string code;
  std::int32_t amount = 0;
  std::int32_t minOrder = 0;
  std::int32_t type = 17;
  std::time_t dateFrom = 0;
  std::time_t dateTo = 0;
  std::array<std::int32_t, kMaxBreaks> from{};
  std::array<std::int32_t, kMaxBreaks> to{};
  std::array<std::int32_t, kMaxBreaks> price{};
  int breakIndex = 0;
};

const CFieldRule<CLocalScratch> kScratchFields[] = {
    {.element = "name", .text = &CLocalScratch::name},
    {.element = "description", .text = &CLocalScratch::description},
    {.element = "widthinches1000", .integer = &CLocalScratch::width},
    {.element = "heightinches1000", .integer = &CLocalScratch::height},
    {.element = "basepricepennies", .integer = &CLocalScratch::basePrice},
    {.element = "unitpricepennies", .integer = &CLocalScratch::unitPrice},
    {.element = "sizing", .integer = &CLocalScratch::sizing},
    {.element = "weightounces100", .integer = &CLocalScratch::weight},
    {.element = "numpricebreaks", .integer = &CLocalScratch::numBreaks},
    {.element = "SortOrder", .integer = &CLocalScratch::sortOrder},
    {.element = "sku", .text = &CLocalScratch::sku},
    {.element = "mfg", .text = &CLocalScratch::mfg},
    {.element = "basehandlingpennies", .integer = &CLocalScratch::basePrice},
    {.element = "code", .text = &CLocalScratch::code},
    {.element = "amount", .integer = &CLocalScratch::amount},
    {.element = "minorder", .integer = &CLocalScratch::minOrder},
    {.element = "type", .integer = &CLocalScratch::type},
    {.element = "datefrom", .utcTime = &CLocalScratch::dateFrom},
    {.element = "dateto", .utcTime = &CLocalScratch::dateTo},
};

const CFieldRule<CLocalRules> kScalarFields[] = {
    {.element = "taxpercent", .integer = &CLocalRules::TaxPercent},
    {.element = "ccsupported", .integer = &CLocalRules::CardsSupported},
    {.element = "taxstates", .text = &CLocalRules::TaxStates},
};

class CLocalRulesHandler : public CSaxTextHandler {
 public:
  explicit CLocalRulesHandler(CLocalRules& rules)
      : m_rules(rules), m_taxAndCD(rules.TaxRules, rules.CDProducts, true) {
    // A promotion without dates runs from today for a week, as a new promotion record does.
    const CPromotion fresh;
    m_s.dateFrom = fresh.Start;
    m_s.dateTo = fresh.End;
  }

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList& attributes) override {
    if (name == "product") {
      m_product = std::make_unique<CProduct>();
      m_s.numBreaks = m_s.breakIndex = m_s.basePrice = m_s.sortOrder = 0;
      m_s.sku.clear();
      m_s.mfg.clear();
      m_s.sizing = 1;
    } else if (name == "shiplistentry") {
      m_ship = std::make_unique<CShipMethod>();
      m_s.numBreaks = m_s.breakIndex = m_s.basePrice = 0;
    } else if (name == "promotion") {
      m_promotion = std::make_unique<CPromotion>();
      m_promotion->ApplyToList.clear();
    } else if (name == "pricebreak") {
      ReadPriceBreak(attributes);
    } else {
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
      if (m_s.breakIndex < kMaxBreaks) m_s.price[m_s.breakIndex] = ReadInt(text);
      ++m_s.breakIndex;
    } else if (name == "pickuplocation") {
      m_rules.PickupLocations.push_back(text);
    } else if (name == "shiptaxpercent") {
      m_rules.TaxShipping = ReadInt(text) != 0 ? 1 : 0;
    } else if (name == "applyto") {
      m_s.applyTo = text;
      if (m_promotion) m_promotion->ApplyToList.push_back(text);
    } else if (!m_taxAndCD.OnEnd(name, text)) {
      ApplyFieldRule(kScratchFields, name, text, m_s) || ApplyFieldRule(kScalarFields, name, text, m_rules);
    }
  }

 private:
  // The row at the running index is zeroed; its from and to are read only from exactly the two
  // attributes "from" and "to" in that order. The index moves on with the row's price.
  void ReadPriceBreak(xercesc::AttributeList& attributes) {
    if (m_s.breakIndex >= kMaxBreaks) return;
    const int i = m_s.breakIndex;
    m_s.from[i] = m_s.to[i] = m_s.price[i] = 0;
    if (attributes.getLength() == 2 && ToSingleByte(attributes.getName(XMLSize_t{0})) == "from" &&
        ToSingleByte(attributes.getName(XMLSize_t{1})) == "to") {
      m_s.from[i] = ReadInt(ToSingleByte(attributes.getValue(XMLSize_t{0})));
      m_s.to[i] = ReadInt(ToSingleByte(attributes.getValue(XMLSize_t{1})));
    }
  }

  int UsedBreaks() const { return std::min<int>(m_s.numBreaks, kMaxBreaks); }

  void FinishProduct() {
    if (!m_product) return;
    CProduct& p = *m_product;
    p.Name = p.DisplayName = m_s.name;
    p.Description = m_s.description;
    p.iUnitPricePennies = m_s.unitPrice;
    p.iMediaWidthInches1000 = m_s.width;
    p.iMediaHeightInches1000 = m_s.height;
    p.iBasePricePennies = m_s.basePrice;
    p.iSortOrder = m_s.sortOrder;
    p.iDefSizing = m_s.sizing;
    p.iWeightOunces100 = m_s.weight;
    p.SKU = m_s.sku;
    p.MFG = m_s.mfg;
    if (m_s.numBreaks > 0) {
      p.bUsePriceBreaks = 1;
      p.iNumPriceBreaks = UsedBreaks();
      for (int k = 0; k < p.iNumPriceBreaks; ++k) {
        p.iFrom[k] = m_s.from[k];
        p.iTo[k] = m_s.to[k];
        p.iPricePennies[k] = m_s.price[k];
      }
    }
    if (m_rules.Products.size() < CLocalRules::kMaxProducts) m_rules.Products.push_back(std::move(m_product));
    m_product.reset();
  }

  void FinishShipMethod() {
    if (!m_ship) return;
    m_ship->Name = m_s.name;
    m_ship->BasePricePennies = m_s.basePrice;
    if (m_s.numBreaks > 0) {
      m_ship->NumWeightBreaks = UsedBreaks();
      for (int k = 0; k < m_ship->NumWeightBreaks; ++k)
        m_ship->Breaks[k] = {m_s.from[k], m_s.to[k], m_s.price[k]};
    }
    m_rules.ShipMethods.push_back(std::move(m_ship));
  }

  void FinishPromotion() {
    if (!m_promotion) return;
    CPromotion& p = *m_promotion;
    p.Name = m_s.name;
    p.Description = m_s.description;
    p.ApplyTo = m_s.applyTo;
    p.Code = m_s.code;
    p.Amount = m_s.amount;
    p.MinOrder = m_s.minOrder;
    p.Start = m_s.dateFrom;
    p.End = m_s.dateTo;
    p.Type = m_s.type;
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

bool ParseLocalRules(std::string_view bytes, CLocalRules& rules, std::string* errorText) {
  CLocalRulesHandler handler(rules);
  return ParseXmlBuffer(bytes, handler, errorText);
}
