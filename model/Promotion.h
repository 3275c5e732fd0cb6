// A promotion: a discount offered under a code for a period.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CPromotion {
 public:
  // Starts today at 00:00:00 local time and ends seven days later.
  CPromotion();

  std::string Name;
  std::string Description;
  std::string Code;
  std::string ApplyTo;  // the last apply-to entry seen
  std::vector<std::string> ApplyToList;
  std::int32_t Type = 17;  // bit set: 1 percent, 2 fixed, 4 free doubles, 16 whole order
  std::int32_t Amount = 0;
  std::int32_t MinOrder = 0;  // pennies
  std::time_t Start = 0;
  std::time_t End = 0;
};
