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

// What the customer asked to share through the member album service once the order is placed, as
// the sharing page set it up after finding the member.
struct COrderShare {
  std::int32_t Type = 0;  // 0 share nothing, 1 every photo, 2 printed photos only
  std::string Account;    // the member-service account the album is copied to
  std::string MemberId;   // the member's id in braces
  std::string SenderName, SenderEmail, Message, Subject, AlbumName;
  std::vector<std::string> Recipients;  // each is mailed a link to the album, in this order
  bool operator==(const COrderShare&) const = default;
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
  COrderTotals Totals;  // the working figures of the last pricing step
  CPricedOrder Priced;  // the whole order as last priced; what is shown, stored and sent
  std::int32_t CDQuantity = 0;
  std::int32_t CDDone = 0;
  std::string CouponCode;
  std::int32_t CouponAmount = 0;
  std::int32_t CouponItemsUsed = 0;  // items discounted through the coupon web service
  std::string CouponCodeUsed;
  bool Resubmission = false;
  COrderShare Share;                // nothing to share until the sharing page found the member
  std::string SpecialInstructions;  // for the lab, as typed on the sharing page
};
