// The order being assembled: photos, upload list, session, totals, CD, card and coupon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LMSession.h"
#include "model/OrderForm.h"
#include "model/Photo.h"
#include "model/PricedOrder.h"
#include "model/UploadItem.h"

// A plain data holder; lists own their records.
class COrder {
 public:
  COrder() = default;
  COrder(const COrder&) = delete;
  COrder& operator=(const COrder&) = delete;

  std::vector<std::unique_ptr<CPhoto>> Photos;        // in the order they were added
  std::vector<std::unique_ptr<CUploadItem>> Uploads;  // files of the upload preparation
  CLMSession Session;
  COrderTotals Totals;  // the working figures of the last pricing step
  CPricedOrder Priced;  // the whole order as last priced; what is shown, stored and sent
  std::int32_t CDQuantity = 0;
  std::int32_t CDDone = 0;
  std::string CouponCode;
  std::int32_t CouponAmount = 0;
  std::int32_t CouponItemsUsed = 0;  // items discounted through the coupon web service
  std::string CouponCodeUsed;
  bool Resubmission = false;
};
