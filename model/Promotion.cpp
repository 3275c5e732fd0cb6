// Promotions: the default period of a new promotion.
#include "model/Promotion.h"

CPromotion::CPromotion() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  Start = std::mktime(&local);
  End = Start + 604800;  // seven days
}
