// Reading of the TAXRULE and NEWCD record elements.
#include "rules/TaxAndCDRecords.h"

namespace {

const CFieldRule<CTaxRule> kTaxFields[] = {
    {.element = "TAXRULENAME", .text = &CTaxRule::Name},
    {.element = "TAXRULETYPE", .integer = &CTaxRule::Type},
    {.element = "TAXRULESUBTYPE", .integer = &CTaxRule::SubType},
    {.element = "TAXRULEALL", .integer = &CTaxRule::All},
    {.element = "TAXRULEZIPMATCH", .text = &CTaxRule::ZipPattern},
    {.element = "TAXRULEZIPFROM", .text = &CTaxRule::ZipFrom},
    {.element = "TAXRULEZIPTO", .text = &CTaxRule::ZipTo},
    {.element = "TAXRULEPERCENT", .integer = &CTaxRule::Percent},
    {.element = "TAXRULESHIPPING", .integer = &CTaxRule::TaxShipping},
};

const CFieldRule<CNewCDProduct> kCDFields[] = {
    {.element = "NEWCD_STYLE", .integer = &CNewCDProduct::Style},
    {.element = "NEWCD_PRICEPENNIES", .integer = &CNewCDProduct::PricePennies},
    {.element = "NEWCD_WEIGHT", .integer = &CNewCDProduct::WeightOunces100},
    {.element = "NEWCD_DESCRIPTION", .text = &CNewCDProduct::Description},
    {.element = "NEWCD_THUMBS", .integer = &CNewCDProduct::ThumbsPerIndexPage},
    {.element = "NEWCD_MAXINDEXPAGES", .integer = &CNewCDProduct::MaxIndexPages},
    {.element = "NEWCD_PRICEINDEXPAGES", .integer = &CNewCDProduct::PriceIndexPages},
    {.element = "NEWCD_CDDVDNAME", .text = &CNewCDProduct::DiscName},
    {.element = "NEWCD_CDDVDINDEXPRODUCT", .text = &CNewCDProduct::IndexProduct},
    {.element = "NEWCD_CDDVDWEBADDRESS", .text = &CNewCDProduct::WebAddress},
    {.element = "NEWCD_INSERTNAME", .text = &CNewCDProduct::InsertName},
    {.element = "NEWCD_INSERTADDRESS1", .text = &CNewCDProduct::InsertAddress1},
    {.element = "NEWCD_INSERTADDRESS2", .text = &CNewCDProduct::InsertAddress2},
    {.element = "NEWCD_INSERTTELEPHONE", .text = &CNewCDProduct::InsertTelephone},
    {.element = "NEWCD_INSERTWEBADDRESS", .text = &CNewCDProduct::InsertWebAddress},
};

}  // namespace

CTaxAndCDRecords::CTaxAndCDRecords(std::vector<std::unique_ptr<CTaxRule>>& taxRules,
                                   std::vector<std::unique_ptr<CNewCDProduct>>& cdProducts,
                                   bool skipEmptyListEntries)
    : m_tax(taxRules), m_cd(cdProducts), m_skipEmpty(skipEmptyListEntries) {}

bool CTaxAndCDRecords::OnStart(const std::string& name) {
  if (name == "TAXRULE") {
    m_tax.Start();
    m_tax.scratch.List.clear();
    m_tax.scratch.Regions.clear();
    return true;
  }
  if (name == "NEWCD") {
    m_cd.Start();
    // Every value starts afresh except the thumbnail count, which carries over.
    CNewCDProduct fresh;
    fresh.ThumbsPerIndexPage = m_cd.scratch.ThumbsPerIndexPage;
    m_cd.scratch = fresh;
    return true;
  }
  return false;
}

bool CTaxAndCDRecords::OnEnd(const std::string& name, const std::string& text) {
  if (name == "TAXRULE") {
    m_tax.Finish();
  } else if (name == "TAXRULELIST") {
    AppendListEntry(m_tax.scratch.List, text, m_skipEmpty);
  } else if (name == "TAXRULEREGION") {
    AppendListEntry(m_tax.scratch.Regions, text, m_skipEmpty);
  } else if (name == "NEWCD") {
    m_cd.Finish();
  } else {
    return ApplyFieldRule(kTaxFields, name, text, m_tax.scratch) ||
           ApplyFieldRule(kCDFields, name, text, m_cd.scratch);
  }
  return true;
}
