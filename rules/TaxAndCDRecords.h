// The tax-rule and CD-product record families, read the same way by both business-rules forms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/NewCDProduct.h"
#include "model/TaxRule.h"
#include "rules/FieldRules.h"

class CTaxAndCDRecords {
 public:
  // skipEmptyListEntries: empty TAXRULELIST and TAXRULEREGION entries are dropped (stand-alone form).
  CTaxAndCDRecords(std::vector<std::unique_ptr<CTaxRule>>& taxRules,
                   std::vector<std::unique_ptr<CNewCDProduct>>& cdProducts, bool skipEmptyListEntries);

  // Each returns true when the element belongs to these families.
  bool OnStart(const std::string& name);
  bool OnEnd(const std::string& name, const std::string& text);

 private:
  CRecordBuilder<CTaxRule> m_tax;
  CRecordBuilder<CNewCDProduct> m_cd;
  bool m_skipEmpty;
};
