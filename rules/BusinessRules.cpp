// Readers of the server's business-rules document and of the merchant-keys file.
#include "rules/BusinessRules.h"

#include <algorithm>

#include "rules/FieldRules.h"
#include "rules/SaxReading.h"
#include "rules/TaxAndCDRecords.h"

// The two strings are moved out before the whole object is replaced by a default-constructed one,
// then put back; without this the assignment would empty them along with everything else.
void CBusinessRules::Reset() {
  const std::string taxStates = std::move(TaxStates);
  const std::string cdDescription = std::move(CDDescription);
  *this = CBusinessRules();
  TaxStates = taxStates;
  CDDescription = cdDescription;
}

namespace {

// Each entry pairs one element name with one member pointer of one kind (Integer, Text, LocalTime
// or UtcTime), which the handler writes from the element's text when that element closes.
const CFieldRule<CBusinessRules> kScalarFields[] = {
    {.Element = "TAXPERCENT", .Integer = &CBusinessRules::TaxPercent},
    {.Element = "TAXSHIPPING", .Integer = &CBusinessRules::TaxShipping},
    {.Element = "OFFERCD", .Integer = &CBusinessRules::OfferCD},
    {.Element = "DEFAULTCD", .Integer = &CBusinessRules::DefaultCD},
    {.Element = "CDPRICEPENNIES", .Integer = &CBusinessRules::CDPricePennies},
    {.Element = "CDDESCRIPTION", .Text = &CBusinessRules::CDDescription},
    {.Element = "CDWEIGHT", .Integer = &CBusinessRules::CDWeight},
    {.Element = "CURRENCYSYMBOL", .Text = &CBusinessRules::CurrencySymbol},
    {.Element = "CURRENCYDECSEPARATOR", .Text = &CBusinessRules::DecimalSeparator},
    {.Element = "CURRENCYTHOUSEPARATOR", .Text = &CBusinessRules::ThousandsSeparator},
    {.Element = "TAXSTATES", .Text = &CBusinessRules::TaxStates},
    {.Element = "CCSUPPORTED", .Integer = &CBusinessRules::CardsSupported},
    {.Element = "WRITETIME", .LocalTime = &CBusinessRules::WriteTime},
};

// Weight breaks are not here: their rows are filled by index in OnEndElement.
const CFieldRule<CShipMethod> kShipFields[] = {
    {.Element = "SHIPNAME", .Text = &CShipMethod::Name},
    {.Element = "SHIPBASEPRICEPENNIES", .Integer = &CShipMethod::BasePricePennies},
};

// PGDEFAULT and PGSORTORDER are set to 0 and -1 when each PRODUCTGROUP2 starts, so a group without
// them gets those values.
const CFieldRule<CProductGroupBR> kGroupFields[] = {
    {.Element = "PGNAME", .Text = &CProductGroupBR::Name},
    {.Element = "PGDEFAULT", .Integer = &CProductGroupBR::Default},
    {.Element = "PGSORTORDER", .Integer = &CProductGroupBR::SortOrder},
};

// PROMOAPPLYTO is not listed because it fills a list rather than one field.
const CFieldRule<CPromotion> kPromotionFields[] = {
    {.Element = "PROMONAME", .Text = &CPromotion::Name},
    {.Element = "PROMODESC", .Text = &CPromotion::Description},
    {.Element = "PROMOCODE", .Text = &CPromotion::Code},
    {.Element = "PROMOAMOUNT", .Integer = &CPromotion::Amount},
    {.Element = "PROMOMINORDER", .Integer = &CPromotion::MinOrder},
    {.Element = "PROMOTYPE", .Integer = &CPromotion::Type},
    {.Element = "PROMODATEFROM", .UtcTime = &CPromotion::Start},
    {.Element = "PROMODATETO", .UtcTime = &CPromotion::End},
};

const CFieldRule<CHarvestRule> kHarvestFields[] = {
    {.Element = "HARVESTRULESTOREID", .Text = &CHarvestRule::StoreId},
    {.Element = "HARVESTRULENAME", .Text = &CHarvestRule::Name},
    {.Element = "HARVESTRULETYPE", .Integer = &CHarvestRule::Type},
    {.Element = "HARVESTRULEENABLE", .Integer = &CHarvestRule::Enabled},
};

// EVENTDATE is read as local time, while the promotion dates are read as UTC.
const CFieldRule<CEventInfo> kEventFields[] = {
    {.Element = "EVENTNAME", .Text = &CEventInfo::Name},
    {.Element = "EVENTDESCRIPTION", .Text = &CEventInfo::Description},
    {.Element = "EVENTLOCATION", .Text = &CEventInfo::Location},
    {.Element = "EVENTPHOTOGRAPHER", .Text = &CEventInfo::Photographer},
    {.Element = "EVENTDATE", .LocalTime = &CEventInfo::Date},
    {.Element = "EVENTPASSWORDFLAG", .Integer = &CEventInfo::PasswordFlag},
    {.Element = "EVENTPASSWORD", .Text = &CEventInfo::Password},
    {.Element = "EVENTWATERMARKFLAG", .Integer = &CEventInfo::WatermarkFlag},
    {.Element = "EVENTWATERMARK", .Text = &CEventInfo::Watermark},
    {.Element = "EVENTALBUM", .Text = &CEventInfo::Album},
};

// The promotion record keeps the apply-to list it collected itself; everything else comes from the
// scratch values.
void CopyPromotion(const CPromotion& scratch, CPromotion& record) {
  // The record's ApplyToList was filled through Current() while the promotion was open; a plain
  // assignment would replace it with the scratch's list.
  std::vector<std::string> applyTo = std::move(record.ApplyToList);
  record = scratch;
  record.ApplyToList = std::move(applyTo);
}

// Start tags open a record builder, and end tags either close the record, append to a list or set
// a field through the tables; any tag it does not name goes to the tax and CD reader first.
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
      // The break count restarts for each ship method.
      m_breakIndex = 0;
    } else if (name == "PRODUCTGROUP2") {
      m_group.Start();
      m_group.Scratch.Default = 0;
      m_group.Scratch.SortOrder = -1;
      m_group.Scratch.Products.clear();
    } else if (name == "PROMOTION") {
      m_promotion.Start();
    } else if (name == "MASTERHARVESTRULE") {
      m_harvest.Start();
    } else if (name == "EVENT") {
      m_event.Start();
      m_event.Scratch = CEventInfo();
      // An event without EVENTDATE is dated with the time it was read.
      m_event.Scratch.Date = std::time(nullptr);
    } else {
      // Every other start tag goes to the tax and CD reader.
      m_taxAndCD.OnStart(name);
    }
  }

  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "PICKUPLOCATION") {
      m_rules.PickupLocations.push_back(text);
    } else if (name == "PRODUCTGROUP") {
      m_rules.ProductGroupNames.push_back(text);
    } else if (name == "SHIPMETHOD") {
      // m_breakIndex counts closed WEIGHTBREAK elements. For example, 12 breaks give a count of
      // 12, which is capped to kMaxBreaks.
      m_ship.Scratch.NumWeightBreaks = std::min(m_breakIndex, CShipMethod::kMaxBreaks);
      m_ship.Finish([](const CShipMethod& scratch, CShipMethod& record) {
        record.Name = scratch.Name;
        record.BasePricePennies = scratch.BasePricePennies;
        record.NumWeightBreaks = scratch.NumWeightBreaks;
        // Only the counted rows are copied, so rows past NumWeightBreaks in the record are not
        // touched.
        std::copy_n(scratch.Breaks.begin(), scratch.NumWeightBreaks, record.Breaks.begin());
      });
    } else if (name == "WEIGHTBREAKFROM" || name == "WEIGHTBREAKTO" || name == "WEIGHTBREAKPRICE") {
      // Breaks past the tenth overwrite the tenth row.
      m_breakIndex = std::clamp(m_breakIndex, 0, CShipMethod::kMaxBreaks - 1);
      CWeightBreak& row = m_ship.Scratch.Breaks[m_breakIndex];
      // From, To and Price all land in the same row, because the index moves only when WEIGHTBREAK
      // closes.
      const int value = ReadInt(text);
      (name == "WEIGHTBREAKFROM" ? row.From : name == "WEIGHTBREAKTO" ? row.To : row.Price) = value;
    } else if (name == "WEIGHTBREAK") {
      // Advancing here rather than at the start tag lets the children of one break share a row.
      ++m_breakIndex;
    } else if (name == "PRODUCTGROUP2") {
      m_group.Finish();
    } else if (name == "PGPRODUCT") {
      m_group.Scratch.Products.push_back(text);
    } else if (name == "PROMOTION") {
      m_promotion.Finish(CopyPromotion);
    } else if (name == "PROMOAPPLYTO") {
      // The scratch keeps only the last target, while each target is appended to the record being
      // built, if there is one. For example, three PROMOAPPLYTO elements give a list of three,
      // with ApplyTo holding the third.
      m_promotion.Scratch.ApplyTo = text;
      if (CPromotion* promotion = m_promotion.Current()) promotion->ApplyToList.push_back(text);
    } else if (name == "MASTERHARVESTRULE") {
      m_harvest.Finish();
    } else if (name == "EVENT") {
      m_event.Finish();
    } else if (!m_taxAndCD.OnEnd(name, text)) {
      // The tables are tried in order and the first one that applies stops the chain; a name that
      // no table lists is ignored. Record fields are written to their scratch wherever the element
      // appears.
      ApplyFieldRule(kScalarFields, name, text, m_rules) ||
          ApplyFieldRule(kShipFields, name, text, m_ship.Scratch) ||
          ApplyFieldRule(kGroupFields, name, text, m_group.Scratch) ||
          ApplyFieldRule(kPromotionFields, name, text, m_promotion.Scratch) ||
          ApplyFieldRule(kHarvestFields, name, text, m_harvest.Scratch) ||
          ApplyFieldRule(kEventFields, name, text, m_event.Scratch);
    }
  }

 private:
  CBusinessRules& m_rules;
  CRecordBuilder<CShipMethod> m_ship;
  // The row that the next WEIGHTBREAK children fill within the current ship method.
  int m_breakIndex = 0;
  CRecordBuilder<CProductGroupBR> m_group;
  CRecordBuilder<CPromotion> m_promotion;
  CRecordBuilder<CHarvestRule> m_harvest;
  CRecordBuilder<CEventInfo> m_event;
  CTaxAndCDRecords m_taxAndCD;
};

// These element names are matched as written, in mixed case.
const CFieldRule<CMerchantInfo> kMerchantFields[] = {
    {.Element = "MerchantLoginID", .Text = &CMerchantInfo::LoginID},
    {.Element = "MerchantTransactionKey", .Text = &CMerchantInfo::TransactionKey},
    {.Element = "MerchantIsEnabled", .Integer = &CMerchantInfo::Enabled},
    {.Element = "MerchantCaptureMethod", .Integer = &CMerchantInfo::CaptureMethod},
    {.Element = "ServantUseMasterPassword", .Integer = &CMerchantInfo::UseMasterPassword},
    {.Element = "ServantPassword", .Text = &CMerchantInfo::ServantPassword},
    {.Element = "ServantHarvestRules", .Integer = &CMerchantInfo::HarvestRules},
    {.Element = "ServantInvoiceOption", .Integer = &CMerchantInfo::InvoiceOption},
    {.Element = "ProcessOption", .Integer = &CMerchantInfo::ProcessOption},
    {.Element = "WP_InstallID", .Text = &CMerchantInfo::InstallID},
    {.Element = "WP_MerchantCode", .Text = &CMerchantInfo::MerchantCode},
};

class CMerchantHandler : public CSaxTextHandler {
 public:
  explicit CMerchantHandler(CMerchantInfo& merchant) : m_merchant(merchant) {}

 protected:
  // There is no reset and no start handling: each end tag that names a field overwrites only that
  // field.
  void OnEndElement(const std::string& name, const std::string& text) override {
    ApplyFieldRule(kMerchantFields, name, text, m_merchant);
  }

 private:
  CMerchantInfo& m_merchant;
};

}  // namespace

bool ParseBusinessRules(std::string_view bytes, CBusinessRules& rules, std::string* errorText) {
  // Reset runs before the handler is built, because the handler holds references to the lists it
  // fills.
  rules.Reset();
  CBusinessRulesHandler handler(rules);
  return ParseXmlBuffer(bytes, handler, errorText);
}

bool ParseMerchantInfo(std::string_view bytes, CMerchantInfo& merchant, std::string* errorText) {
  // Unlike ParseBusinessRules, merchant is not reset first.
  CMerchantHandler handler(merchant);
  return ParseXmlBuffer(bytes, handler, errorText);
}
