// Reading of the TAXRULE and NEWCD record elements.
#include "rules/TaxAndCDRecords.h"

namespace {

// Filled into the tax scratch record, which Finish copies whole into the new rule, lists included.
const CFieldRule<CTaxRule> kTaxFields[] = {
    {.Element = "TAXRULENAME", .Text = &CTaxRule::Name},
    {.Element = "TAXRULETYPE", .Integer = &CTaxRule::Type},
    {.Element = "TAXRULESUBTYPE", .Integer = &CTaxRule::SubType},
    {.Element = "TAXRULEALL", .Integer = &CTaxRule::All},
    {.Element = "TAXRULEZIPMATCH", .Text = &CTaxRule::ZipPattern},
    {.Element = "TAXRULEZIPFROM", .Text = &CTaxRule::ZipFrom},
    {.Element = "TAXRULEZIPTO", .Text = &CTaxRule::ZipTo},
    {.Element = "TAXRULEPERCENT", .Integer = &CTaxRule::Percent},
    {.Element = "TAXRULESHIPPING", .Integer = &CTaxRule::TaxShipping},
};

const CFieldRule<CNewCDProduct> kCDFields[] = {
    {.Element = "NEWCD_STYLE", .Integer = &CNewCDProduct::Style},
    {.Element = "NEWCD_PRICEPENNIES", .Integer = &CNewCDProduct::PricePennies},
    {.Element = "NEWCD_WEIGHT", .Integer = &CNewCDProduct::WeightOunces100},
    {.Element = "NEWCD_DESCRIPTION", .Text = &CNewCDProduct::Description},
    {.Element = "NEWCD_THUMBS", .Integer = &CNewCDProduct::ThumbsPerIndexPage},
    {.Element = "NEWCD_MAXINDEXPAGES", .Integer = &CNewCDProduct::MaxIndexPages},
    {.Element = "NEWCD_PRICEINDEXPAGES", .Integer = &CNewCDProduct::PriceIndexPages},
    {.Element = "NEWCD_CDDVDNAME", .Text = &CNewCDProduct::DiscName},
    {.Element = "NEWCD_CDDVDINDEXPRODUCT", .Text = &CNewCDProduct::IndexProduct},
    {.Element = "NEWCD_CDDVDWEBADDRESS", .Text = &CNewCDProduct::WebAddress},
    {.Element = "NEWCD_INSERTNAME", .Text = &CNewCDProduct::InsertName},
    {.Element = "NEWCD_INSERTADDRESS1", .Text = &CNewCDProduct::InsertAddress1},
    {.Element = "NEWCD_INSERTADDRESS2", .Text = &CNewCDProduct::InsertAddress2},
    {.Element = "NEWCD_INSERTTELEPHONE", .Text = &CNewCDProduct::InsertTelephone},
    {.Element = "NEWCD_INSERTWEBADDRESS", .Text = &CNewCDProduct::InsertWebAddress},
};

}  // namespace

// skipEmptyListEntries decides whether empty TAXRULELIST and TAXRULEREGION texts are kept.
CTaxAndCDRecords::CTaxAndCDRecords(std::vector<std::unique_ptr<CTaxRule>>& taxRules,
                                   std::vector<std::unique_ptr<CNewCDProduct>>& cdProducts,
                                   bool skipEmptyListEntries)
    : m_tax(taxRules), m_cd(cdProducts), m_skipEmpty(skipEmptyListEntries) {}

// Returns true only for the two record elements, so callers can try their own handling next.
bool CTaxAndCDRecords::OnStart(const std::string& name) {
  if (name == "TAXRULE") {
    m_tax.Start();
    // Only the lists start empty. Every other tax value carries over from the previous TAXRULE
    // unless the new one sets it.
    m_tax.Scratch.List.clear();
    m_tax.Scratch.Regions.clear();
    return true;
  }
  if (name == "NEWCD") {
    m_cd.Start();
    // Every value starts afresh except the thumbnail count, which carries over.
    CNewCDProduct fresh;
    fresh.ThumbsPerIndexPage = m_cd.Scratch.ThumbsPerIndexPage;
    m_cd.Scratch = fresh;
    return true;
  }
  return false;
}

// Returns false for an element neither table knows. Field elements outside a record still set the
// scratch values, which the next record then inherits.
bool CTaxAndCDRecords::OnEnd(const std::string& name, const std::string& text) {
  if (name == "TAXRULE") {
    // Copies the scratch into the started rule. A second TAXRULE start before this end drops the
    // first rule unfinished.
    m_tax.Finish();
  } else if (name == "TAXRULELIST") {
    AppendListEntry(m_tax.Scratch.List, text, m_skipEmpty);
  } else if (name == "TAXRULEREGION") {
    AppendListEntry(m_tax.Scratch.Regions, text, m_skipEmpty);
  } else if (name == "NEWCD") {
    m_cd.Finish();
  } else {
    // The two tables use disjoint element names, so the order of lookup does not change the
    // result.
    return ApplyFieldRule(kTaxFields, name, text, m_tax.Scratch) ||
           ApplyFieldRule(kCDFields, name, text, m_cd.Scratch);
  }
  return true;
}
