// Readers of the server's business-rules document and of the merchant-keys file.
#include "rules/BusinessRules.h"

#include <algorithm>

#include "rules/FieldRules.h"
#include "rules/SaxReading.h"
#include "rules/TaxAndCDRecords.h"

void CBusinessRules::Reset() {
  const std::string taxStates = std::move(TaxStates);
  const std::string cdDescription = std::move(CDDescription);
  *this = CBusinessRules();
  TaxStates = taxStates;
  CDDescription = cdDescription;
}

namespace {

const CFieldRule<CBusinessRules> kScalarFields[] = {
    {.element = "TAXPERCENT", .integer = &CBusinessRules::TaxPercent},
    {.element = "TAXSHIPPING", .integer = &CBusinessRules::TaxShipping},
    {.element = "OFFERCD", .integer = &CBusinessRules::OfferCD},
    {.element = "DEFAULTCD", .integer = &CBusinessRules::DefaultCD},
    {.element = "CDPRICEPENNIES", .integer = &CBusinessRules::CDPricePennies},
    {.element = "CDDESCRIPTION", .text = &CBusinessRules::CDDescription},
    {.element = "CDWEIGHT", .integer = &CBusinessRules::CDWeight},
    {.element = "CURRENCYSYMBOL", .text = &CBusinessRules::CurrencySymbol},
    {.element = "CURRENCYDECSEPARATOR", .text = &CBusinessRules::DecimalSeparator},
    {.element = "CURRENCYTHOUSEPARATOR", .text = &CBusinessRules::ThousandsSeparator},
    {.element = "TAXSTATES", .text = &CBusinessRules::TaxStates},
    {.element = "CCSUPPORTED", .integer = &CBusinessRules::CardsSupported},
    {.element = "WRITETIME", .localTime = &CBusinessRules::WriteTime},
};

const CFieldRule<CShipMethod> kShipFields[] = {
    {.element = "SHIPNAME", .text = &CShipMethod::Name},
    {.element = "SHIPBASEPRICEPENNIES", .integer = &CShipMethod::BasePricePennies},
};

const CFieldRule<CProductGroupBR> kGroupFields[] = {
    {.element = "PGNAME", .text = &CProductGroupBR::Name},
    {.element = "PGDEFAULT", .integer = &CProductGroupBR::Default},
    {.element = "PGSORTORDER", .integer = &CProductGroupBR::SortOrder},
};

const CFieldRule<CPromotion> kPromotionFields[] = {
    {.element = "PROMONAME", .text = &CPromotion::Name},
    {.element = "PROMODESC", .text = &CPromotion::Description},
    {.element = "PROMOCODE", .text = &CPromotion::Code},
    {.element = "PROMOAMOUNT", .integer = &CPromotion::Amount},
    {.element = "PROMOMINORDER", .integer = &CPromotion::MinOrder},
    {.element = "PROMOTYPE", .integer = &CPromotion::Type},
    {.element = "PROMODATEFROM", .utcTime = &CPromotion::Start},
    {.element = "PROMODATETO", .utcTime = &CPromotion::End},
};

const CFieldRule<CHarvestRule> kHarvestFields[] = {
    {.element = "HARVESTRULESTOREID", .text = &CHarvestRule::StoreId},
    {.element = "HARVESTRULENAME", .text = &CHarvestRule::Name},
    {.element = "HARVESTRULETYPE", .integer = &CHarvestRule::Type},
    {.element = "HARVESTRULEENABLE", .integer = &CHarvestRule::Enabled},
};

const CFieldRule<CEventInfo> kEventFields[] = {
    {.element = "EVENTNAME", .text = &CEventInfo::Name},
    {.element = "EVENTDESCRIPTION", .text = &CEventInfo::Description},
    {.element = "EVENTLOCATION", .text = &CEventInfo::Location},
    {.element = "EVENTPHOTOGRAPHER", .text = &CEventInfo::Photographer},
    {.element = "EVENTDATE", .localTime = &CEventInfo::Date},
    {.element = "EVENTPASSWORDFLAG", .integer = &CEventInfo::PasswordFlag},
    {.element = "EVENTPASSWORD", .text = &CEventInfo::Password},
    {.element = "EVENTWATERMARKFLAG", .integer = &CEventInfo::WatermarkFlag},
    {.element = "EVENTWATERMARK", .text = &CEventInfo::Watermark},
    {.element = "EVENTALBUM", .text = &CEventInfo::Album},
};

// The promotion record keeps the apply-to list it collected itself; everything else comes from the
// scratch values.
void CopyPromotion(const CPromotion& scratch, CPromotion& record) {
  std::vector<std::string> applyTo = std::move(record.ApplyToList);
  record = scratch;
  record.ApplyToList = std::move(applyTo);
}

class CBusinessRulesHandler : public CSaxTextHandler {
 public:
  explicit CBusinessRulesHandler(CBusinessRules& rules)
      : m_rules(rules),
        m_ship(rules.ShipMethods),
        m_group(rules.ProductGroups),
        m_promotion(rules.Promotions),
        m_harvest(rules.HarvestRules),
        m_event(rules.Events),
        m_taxAndCD(rules.TaxRules, rules.CDProducts, false) {}

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList&) override {
    if (name == "SHIPMETHOD") {
      m_ship.Start();
      m_breakIndex = 0;
    } else if (name == "PRODUCTGROUP2") {
      m_group.Start();
      m_group.scratch.Default = 0;
      m_group.scratch.SortOrder = -1;
      m_group.scratch.Products.clear();
    } else if (name == "PROMOTION") {
      m_promotion.Start();
    } else if (name == "MASTERHARVESTRULE") {
      m_harvest.Start();
    } else if (name == "EVENT") {
      m_event.Start();
      m_event.scratch = CEventInfo();
      m_event.scratch.Date = std::time(nullptr);
    } else {
      m_taxAndCD.OnStart(name);
    }
  }

  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "PICKUPLOCATION") {
      m_rules.PickupLocations.push_back(text);
    } else if (name == "PRODUCTGROUP") {
      m_rules.ProductGroupNames.push_back(text);
    } else if (name == "SHIPMETHOD") {
      m_ship.scratch.NumWeightBreaks = std::min(m_breakIndex, CShipMethod::kMaxBreaks);
      m_ship.Finish([](const CShipMethod& scratch, CShipMethod& record) {
        record.Name = scratch.Name;
        record.BasePricePennies = scratch.BasePricePennies;
        record.NumWeightBreaks = scratch.NumWeightBreaks;
        std::copy_n(scratch.Breaks.begin(), scratch.NumWeightBreaks, record.Breaks.begin());
      });
    } else if (name == "WEIGHTBREAKFROM" || name == "WEIGHTBREAKTO" || name == "WEIGHTBREAKPRICE") {
      // Breaks past the tenth overwrite the tenth row.
      m_breakIndex = std::clamp(m_breakIndex, 0, CShipMethod::kMaxBreaks - 1);
      CWeightBreak& row = m_ship.scratch.Breaks[m_breakIndex];
      const int value = ReadInt(text);
      (name == "WEIGHTBREAKFROM" ? row.from : name == "WEIGHTBREAKTO" ? row.to : row.price) = value;
    } else if (name == "WEIGHTBREAK") {
      ++m_breakIndex;
    } else if (name == "PRODUCTGROUP2") {
      m_group.Finish();
    } else if (name == "PGPRODUCT") {
      m_group.scratch.Products.push_back(text);
    } else if (name == "PROMOTION") {
      m_promotion.Finish(CopyPromotion);
    } else if (name == "PROMOAPPLYTO") {
      m_promotion.scratch.ApplyTo = text;
      if (CPromotion* promotion = m_promotion.Current()) promotion->ApplyToList.push_back(text);
    } else if (name == "MASTERHARVESTRULE") {
      m_harvest.Finish();
    } else if (name == "EVENT") {
      m_event.Finish();
    } else if (!m_taxAndCD.OnEnd(name, text)) {
      ApplyFieldRule(kScalarFields, name, text, m_rules) ||
          ApplyFieldRule(kShipFields, name, text, m_ship.scratch) ||
          ApplyFieldRule(kGroupFields, name, text, m_group.scratch) ||
          ApplyFieldRule(kPromotionFields, name, text, m_promotion.scratch) ||
          ApplyFieldRule(kHarvestFields, name, text, m_harvest.scratch) ||
          ApplyFieldRule(kEventFields, name, text, m_event.scratch);
    }
  }

 private:
  CBusinessRules& m_rules;
  CRecordBuilder<CShipMethod> m_ship;
  int m_breakIndex = 0;
  CRecordBuilder<CProductGroupBR> m_group;
  CRecordBuilder<CPromotion> m_promotion;
  CRecordBuilder<CHarvestRule> m_harvest;
  CRecordBuilder<CEventInfo> m_event;
  CTaxAndCDRecords m_taxAndCD;
};

const CFieldRule<CMerchantInfo> kMerchantFields[] = {
    {.element = "MerchantLoginID", .text = &CMerchantInfo::LoginID},
    {.element = "MerchantTransactionKey", .text = &CMerchantInfo::TransactionKey},
    {.element = "MerchantIsEnabled", .integer = &CMerchantInfo::Enabled},
    {.element = "MerchantCaptureMethod", .integer = &CMerchantInfo::CaptureMethod},
    {.element = "ServantUseMasterPassword", .integer = &CMerchantInfo::UseMasterPassword},
    {.element = "ServantPassword", .text = &CMerchantInfo::ServantPassword},
    {.element = "ServantHarvestRules", .integer = &CMerchantInfo::HarvestRules},
    {.element = "ServantInvoiceOption", .integer = &CMerchantInfo::InvoiceOption},
    {.element = "ProcessOption", .integer = &CMerchantInfo::ProcessOption},
    {.element = "WP_InstallID", .text = &CMerchantInfo::InstallID},
    {.element = "WP_MerchantCode", .text = &CMerchantInfo::MerchantCode},
};

class CMerchantHandler : public CSaxTextHandler {
 public:
  explicit CMerchantHandler(CMerchantInfo& merchant) : m_merchant(merchant) {}

 protected:
  void OnEndElement(const std::string& name, const std::string& text) override {
    ApplyFieldRule(kMerchantFields, name, text, m_merchant);
  }

 private:
  CMerchantInfo& m_merchant;
};

}  // namespace

bool ParseBusinessRules(std::string_view bytes, CBusinessRules& rules, std::string* errorText) {
  rules.Reset();
  CBusinessRulesHandler handler(rules);
  return ParseXmlBuffer(bytes, handler, errorText);
}

bool ParseMerchantInfo(std::string_view bytes, CMerchantInfo& merchant, std::string* errorText) {
  CMerchantHandler handler(merchant);
  return ParseXmlBuffer(bytes, handler, errorText);
}
