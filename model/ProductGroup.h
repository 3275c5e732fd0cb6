// Product groups: a named subset of the catalog's products, one of them shown first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Archive.h"

// The catalog's product group.
class CProductGroup {
 public:
  static constexpr CArchiveClass kClass{"CProductGroup", 0, false};

  // Archive form: the product-name list, the name, the default flag.
  void Write(CArchiveWriter& ar) const;
  void Read(CArchiveReader& ar);

  std::int32_t Default = 0;  // non-zero: the group the photos page shows first
  std::string Name;
  std::vector<std::string> Products;  // product names
};

// The business rules' own group record; same fields and archive form, plus the group's sort order.
class CProductGroupBR : public CProductGroup {
 public:
  static constexpr CArchiveClass kClass{"CProductGroupBR", 0, false};

  std::int32_t SortOrder = -1;

  // The catalog's copy of this record.
  CProductGroup ToGroup() const { return static_cast<const CProductGroup&>(*this); }
};
