// A tax rule: where a tax percentage applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTaxRule {
 public:
  std::string Name;
  std::int32_t Type = 0;     // 1: shipped orders, 0: pickup orders
  std::int32_t SubType = 0;  // 0 region list, 1 zip pattern, 2 zip range, 3 everywhere
  std::int32_t All = 1;
  std::vector<std::string> List;  // shipping-method names (type 1) or pickup-location names (type 0)
  std::string ZipPattern;
  std::string ZipFrom;
  std::string ZipTo;
  std::vector<std::string> Regions;
  std::int32_t Percent = 0;  // thousandths of a percent: 6250 is 6.25 %
  std::int32_t TaxShipping = 0;
};
