// The order being assembled: photos, upload list, session, totals, CD, card and coupon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/LMSession.h"
#include "model/OrderForm.h"
#include "model/Photo.h"
#include "model/UploadItem.h"

struct COrderTotals {
  std::int32_t Subtotal = 0;
  std::int32_t Shipping = 0;
  std::int32_t Tax = 0;
  std::int32_t Discount = 0;  // promotion or coupon discount
  std::int32_t Total = 0;
  std::int32_t Copies = 0;
  std::int32_t Weight = 0;  // hundredths of an ounce
};

// A plain data holder; lists own their records.
class COrder {
 public:
  COrder() = default;
  COrder(const COrder&) = delete;
  COrder& operator=(const COrder&) = delete;

  std::vector<std::unique_ptr<CPhoto>> Photos;        // in the order they were added
  std::vector<std::unique_ptr<CUploadItem>> Uploads;  // files of the upload preparation
  CLMSession Session;
  COrderTotals Totals;
  std::int32_t CDQuantity = 0;
  std::int32_t CDDone = 0;
  std::string CouponCode;
  std::int32_t CouponAmount = 0;
  std::int32_t CouponItemsUsed = 0;  // items discounted through the coupon web service
  std::string CouponCodeUsed;
  bool Resubmission = false;
};
