// What an order costs: price breaks, subtotal, promotion or coupon discount, shipping, tax, total.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "model/PricedOrder.h"
#include "model/TaxRule.h"

class CCatalog;
class COrder;
class CProduct;
struct COrderForm;

// The coupon service's answer for one code.
struct CCouponInfo {
  std::int32_t FreeCopies = 0;            // "Amt"
  std::int32_t OneTime = 0;               // "OneTime" (not used for pricing)
  std::vector<std::string> ProductNames;  // one "anyType" element each, in document order
};

// Tax rules to price with, and which formula goes with them.
struct CTaxRuleSet {
  // false when the rules could not be had (the order server could not be reached, the document
  // could not be loaded): the tax is then 0.
  bool Available = false;
  // true for the rules of the stand-alone server.xml, which are applied with a single-precision
  // factor (see ComputeTax).
  bool LocalFile = false;
  std::vector<CTaxRule> Rules;
};

// The outside world pricing depends on: the coupon web service, fresh tax rules and the clock.
// The program passes a network-backed implementation; tests pass a scripted one.
class CPricingServices {
 public:
  virtual ~CPricingServices() = default;

  // Asks the coupon service about code, exactly as typed. false when the service gave no usable
  // answer (unreachable, not exactly one result text, a document that does not parse).
  virtual bool GetCouponInfo(const std::string& code, CCouponInfo& info) = 0;
  // The tax rules in force now (fetched afresh in normal mode).
  virtual CTaxRuleSet GetTaxRules() = 0;
  // The current time. Default: the system clock.
  virtual std::time_t Now();
  // Difference between local time and UTC in seconds, cut to whole hours. Default: the system's
  // zone at the current time.
  virtual long UtcOffsetSeconds();
};

// Promotion type bits.
inline constexpr std::int32_t kPromoPercent = 1;
inline constexpr std::int32_t kPromoFixed = 2;
inline constexpr std::int32_t kPromoFreeDoubles = 4;
inline constexpr std::int32_t kPromoWholeOrder = 16;

// The name that stands for the photo CD in a promotion's apply-to list.
inline constexpr const char* kPromoCDEntry = "CD";

// Sets every product's copy multiplier to 1.
void ResetCopyMultipliers(CCatalog& catalog);

// The unit price a product's total copies pay: the first fitting price break when the product uses
// breaks (a break fits when from <= copies <= to; the last break has no upper end), else the
// product's unit price.
std::int32_t UnitPriceFor(const CProduct& product, std::int32_t copies);

// Every product's total copies, applied unit price and product total; then the order's subtotal
// (products plus the CD), weight and copies.
void ComputeSubtotal(CCatalog& catalog, COrder& order);

// Discount of a promotion's list. percent: the amount is a whole percent, else pennies (per copy for
// listed products, once for the whole order). Percentages are rounded with the single-precision
// 0.01 factor, so 10 % of 1,005 is 100.
std::int32_t ListDiscount(const CCatalog& catalog, const COrder& order, bool percent, bool wholeOrder,
                          const std::vector<std::string>& applyTo, std::int32_t amount,
                          std::int32_t subtotal);

// The promotion or coupon discount of code; stores it in the order's totals and returns it.
// Promotions match when their code equals the upper-cased code and the current time lies in their
// window. A free-doubles promotion doubles the copy multipliers of what it applies to and reprices
// the subtotal. Below 1 penny of discount the coupon service is asked; its free copies are taken
// from the named products in catalog order, and the items used and the code are stored.
std::int32_t ApplyCoupon(CCatalog& catalog, COrder& order, const std::string& code,
                         CPricingServices& services);

// Whether the customer may go on with code: empty, a promotion in its window (the current time
// moved by the local offset from UTC; the minimum order is not looked at), or a coupon the service
// knows with more than 0 free copies.
bool CheckCoupon(const CCatalog& catalog, const std::string& code, CPricingServices& services);

// Stores the shipping charge of the method at methodIndex (clamped to the list) for the order's
// weight: the base price plus the first weight break that applies (from < weight <= to; the last
// break has no upper end). With no methods the charge is left as it is.
void ComputeShipping(const CCatalog& catalog, COrder& order, int methodIndex);

// The tax on base from the rules for the delivery entries of form: a pickup order (form.pickup) by
// its pickup location (m_pickup_str), a shipped one by its shipping method (m_shipmethod_str), ship-to
// state and zip (state_s, zip_s); the entry of the other mode is ignored, and an empty location or
// method matches no rule. 0 when no rule matches. shipping is added to the base when the matching
// rule taxes shipping and the order is shipped.
std::int32_t TaxFromRules(const std::vector<CTaxRule>& rules, bool localFile, const COrderForm& form,
                          std::int32_t base, std::int32_t shipping);

// Stores the tax of the order for form's delivery entries (see TaxFromRules): rules from services,
// base = subtotal - discount.
void ComputeTax(COrder& order, const COrderForm& form, CPricingServices& services);

// The order as the last pricing steps left it, as one value: a line for every product with copies
// (copies from the photos' counts through CProduct::Copies, the applied unit price and product
// total of the last ComputeSubtotal), the order in which the photos first use them, the CD line of
// the order's CD quantity and the catalog's offer, and the order's totals.
CPricedOrder PricedOrderOf(const CCatalog& catalog, const COrder& order);

// The whole order with the customer's entries of form: copy multipliers reset, subtotal, the
// coupon (m_promo), shipping by the chosen method (shipmethod; 0 for pickup), tax and total = tax +
// shipping + subtotal - discount. The order keeps the result (order.Priced, and the totals in
// order.Totals); it is also returned.
CPricedOrder PriceOrder(CCatalog& catalog, COrder& order, const COrderForm& form, CPricingServices& services);

// Display text of a price: symbol + amount / 100 with two decimals, in parentheses for a
// deduction, every '.' replaced by decimalSeparator. symbol is cut to nine characters; an empty
// symbol gives "$".
std::string FormatPriceWith(std::int32_t amount, bool deduction, bool withSymbol, const std::string& symbol,
                            const std::string& decimalSeparator);
// The same with the user's locale currency symbol and monetary decimal separator.
std::string FormatPrice(std::int32_t amount, bool deduction, bool withSymbol);
