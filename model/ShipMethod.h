// A shipping method with its weight breaks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct CWeightBreak {
  std::int32_t From = 0;   // hundredths of an ounce
  std::int32_t To = 0;     // hundredths of an ounce
  std::int32_t Price = 0;  // pennies
};

class CShipMethod {
 public:
  static constexpr int kMaxBreaks = 10;

  std::string Name;
  std::int32_t BasePricePennies = 0;
  std::int32_t NumWeightBreaks = 0;  // 0..kMaxBreaks rows of Breaks are used
  std::array<CWeightBreak, kMaxBreaks> Breaks{};
};
