// What pricing made of an order: its priced lines, the CD line and the totals, as one value that the
// review, the confirmation, the receipt and the order's documents all read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct COrderTotals {
  std::int32_t Subtotal = 0;
  std::int32_t Shipping = 0;
  std::int32_t Tax = 0;
  std::int32_t Discount = 0;  // promotion or coupon discount
  std::int32_t Total = 0;
  std::int32_t Copies = 0;
  std::int32_t Weight = 0;  // hundredths of an ounce
  bool operator==(const COrderTotals&) const = default;
};

// One product of the order with at least one copy.
struct CPricedLine {
  int ProductIndex = -1;  // the product's place in the catalog (its photo slot)
  std::string Name;       // the product's name, as the lab knows it
  std::string DisplayName;
  std::string Description;
  std::int32_t Copies = 0;     // over every photo, copy multipliers applied
  std::int32_t UnitPrice = 0;  // after price breaks
  std::int32_t LineTotal = 0;
  std::int32_t Weight = 0;  // hundredths of an ounce, all copies
  bool operator==(const CPricedLine&) const = default;
};

// The photo CD of the order; Quantity 0 when none was chosen.
struct CPricedCD {
  std::string Name;
  std::int32_t Quantity = 0;
  std::int32_t UnitPrice = 0;
  std::int32_t Total = 0;
  bool operator==(const CPricedCD&) const = default;
};

struct CPricedOrder {
  std::vector<CPricedLine> Lines;  // in catalog order
  // Indexes into Lines in the order the photos first use the products (photos in order, each
  // photo's products in catalog order): the order of the lab's order lines.
  std::vector<int> FirstUse;
  CPricedCD CD;
  COrderTotals Totals;
  bool operator==(const CPricedOrder&) const = default;
};

// The line of the product at productIndex in the catalog; nullptr when it has no copies.
inline const CPricedLine* PricedLineOf(const CPricedOrder& priced, int productIndex) {
  for (const CPricedLine& line : priced.Lines) {
    if (line.ProductIndex == productIndex) return &line;
  }
  return nullptr;
}
