// Order pricing on whole pennies: price breaks, subtotal, discounts, shipping by weight, tax rules.
#include "model/Pricing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Catalog.h"
#include "model/Order.h"
#include "platform/LocaleMoney.h"
#include "platform/ProfileStore.h"

namespace {

using Int64 = std::int64_t;

// Amounts are 32-bit pennies. Sums and products are formed in 64 bits and pinned to the 32-bit
// range when stored, so an absurd quantity gives a huge price instead of a wrapped (possibly
// negative or small) one.
std::int32_t Pin(Int64 value) {
  constexpr Int64 lo = std::numeric_limits<std::int32_t>::min();
  constexpr Int64 hi = std::numeric_limits<std::int32_t>::max();
  // Example: 50,000 copies at 50,000 pennies make 2,500,000,000 in 64 bits, which is stored as
  // 2,147,483,647; a sum below the range is stored as the 32-bit minimum.
  return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

std::int32_t PinFloor(long double value) {
  // The integer part, as a C cast takes it (towards zero).
  const long double t = std::trunc(value);
  // The test is written negated so that a NaN, which fails every comparison, also lands here and
  // yields the 32-bit minimum.
  if (!(t >= static_cast<long double>(std::numeric_limits<std::int32_t>::min()))) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (t > static_cast<long double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(t);
}

// Percentages of promotions are rounded with 0.01 as a float holds it (0.0099999997764825821),
// the products formed in extended precision: 10 % of 1,005 gives 100, not 101.
std::int32_t PercentOf(std::int32_t value, std::int32_t percent) {
  constexpr float kPercentFactor = 0.01f;
  // Adding 0.5 and truncating rounds halves up only for non-negative products: -1,005 at 10 %
  // gives -100.4999... + 0.5 = -99.9999..., truncated to -99.
  return PinFloor(static_cast<long double>(value) * percent * static_cast<long double>(kPercentFactor) +
                  0.5L);
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ListHasNoCase(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& entry) { return EqualsNoCase(entry, name); });
}

// Integer by the C atoi rules (leading blanks, optional sign, leading digits), pinned to 32 bits.
std::int32_t AtoI(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  Int64 value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Capping at 2^40 keeps value × 10 far inside 64 bits however many digits follow, and such a
    // number ends pinned to the 32-bit maximum, or the minimum when negative. Example: " -42x"
    // gives -42, and text without digits gives 0.
    value = std::min<Int64>(value * 10 + (text[i] - '0'), Int64{1} << 40);
  }
  return Pin(negative ? -value : value);
}

CProduct* FindProduct(const CCatalog& catalog, const std::string& name) {
  for (const auto& product : catalog.Products) {
    if (product->Name == name) return product.get();
  }
  return nullptr;
}

int UsedSlots(const CCatalog& catalog) {
  // Only the first CPhoto::kSlots products are read from the photos' counts; later products price
  // as 0 copies.
  return static_cast<int>(std::min<std::size_t>(catalog.Products.size(), CPhoto::kSlots));
}

bool InWindow(const CPromotion& promotion, std::time_t when) {
  return promotion.Start <= when && when <= promotion.End;
}

// The first promotion in its window at time when whose code is upperCode, or nullptr.
const CPromotion* FindPromotion(const CCatalog& catalog, const std::string& upperCode, std::time_t when) {
  for (const auto& promotion : catalog.Promotions) {
    if (InWindow(*promotion, when) && promotion->Code == upperCode) return promotion.get();
  }
  return nullptr;
}

bool ZipMatchesPattern(const std::string& zip, const std::string& pattern) {
  if (EqualsNoCase(zip, pattern)) return true;
  // Indexing pattern by zip's positions relies on the caller having checked that both have the
  // same length. '?' matches any character and the others must match exactly, case included, so
  // "9021?" matches "90210" but not "90310".
  for (std::size_t i = 0; i < zip.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != zip[i]) return false;
  }
  return true;
}

// Whether a shipped order's state or zip lies where a rule's subtype says.
bool PlaceMatches(const CTaxRule& rule, const COrderForm& form) {
  const std::string& zip = form.zip_s;
  // Subtype 0 looks the state up in the rule's regions ignoring case, 1 matches the zip against a
  // '?' pattern, 2 tests a numeric zip range, 3 matches any place, and any other subtype matches
  // nothing.
  switch (rule.SubType) {
    case 0:
      return !form.state_s.empty() && ListHasNoCase(rule.Regions, form.state_s);
    case 1:
      return !zip.empty() && zip.size() == rule.ZipPattern.size() && ZipMatchesPattern(zip, rule.ZipPattern);
    case 2: {
      // Equal lengths keep leading zeros meaningful, since AtoI drops them: "02139" against
      // "02000" to "02999" compares 2139 with 2000 and 2999 and matches, while "2139" is refused
      // for its length.
      if (zip.empty() || zip.size() != rule.ZipFrom.size() || zip.size() != rule.ZipTo.size()) return false;
      const std::int32_t value = AtoI(zip);
      return AtoI(rule.ZipFrom) <= value && value <= AtoI(rule.ZipTo);
    }
    case 3:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::time_t CPricingServices::Now() { return std::time(nullptr); }

long CPricingServices::UtcOffsetSeconds() {
  const std::time_t now = Now();
  std::tm local{};
  localtime_r(&now, &local);
  // Integer division truncates towards zero, so a zone at +5:30 (19,800 s) gives 18,000 and one at
  // -3:30 (-12,600 s) gives -10,800.
  return (local.tm_gmtoff / 3600) * 3600;
}

void ResetCopyMultipliers(CCatalog& catalog) {
  for (auto& product : catalog.Products) product->CopyMultiplier = 1;
}

std::int32_t UnitPriceFor(const CProduct& product, std::int32_t copies) {
  // Clamping the count keeps every index into iFrom, iTo and iPricePennies inside the arrays,
  // whatever count was stored.
  const int breaks = std::clamp<int>(product.iNumPriceBreaks, 0, CProduct::kMaxBreaks);
  if (product.bUsePriceBreaks == 0) return product.iUnitPricePennies;
  for (int i = 0; i < breaks; ++i) {
    const bool last = i == breaks - 1;
    // The first fitting break wins. With breaks 1-10 at 100, 11-50 at 80 and 51-60 at 60, 500
    // copies take 60 because the last break ignores its upper end, while 0 copies fit no break and
    // pay the unit price.
    if (copies >= product.iFrom[i] && (last || copies <= product.iTo[i])) return product.iPricePennies[i];
  }
  return product.iUnitPricePennies;
}

void ComputeSubtotal(CCatalog& catalog, COrder& order) {
  const int slots = UsedSlots(catalog);
  Int64 orderCopies = 0;
  Int64 weight = 0;
  Int64 subtotal = 0;
  // Every product is visited, even past the photo slots, so each one's copies, applied price and
  // total are overwritten on every call.
  for (int i = 0; i < static_cast<int>(catalog.Products.size()); ++i) {
    CProduct& product = *catalog.Products[i];
    Int64 copies = 0;
    if (i < slots) {
      // Copies applies the product's CopyMultiplier, which is how a free-doubles promotion doubles
      // copies before the price break is chosen.
      for (const auto& photo : order.Photos) copies += product.Copies(photo->Quantity[i]);
    }
    product.TotalCopies = Pin(copies);
    product.AppliedUnitPrice = UnitPriceFor(product, product.TotalCopies);
    // Each copy pays the applied price and weighs the product's weight. The pinned count keeps
    // each product within 64 bits, and the weight is pinned as it grows, so no sum can wrap.
    product.ProductTotal = Pin(Int64{product.AppliedUnitPrice} * product.TotalCopies);
    orderCopies += copies;
    weight = Pin(weight + Int64{product.iWeightOunces100} * product.TotalCopies);
    subtotal += product.ProductTotal;
  }
  subtotal += Int64{order.CDQuantity} * catalog.CDOffer.PricePennies;
  // weight is at most the 32-bit maximum here and the CD product fits in 62 bits, so this sum
  // cannot wrap before the pin below.
  weight += Int64{order.CDQuantity} * catalog.CDOffer.WeightOunces100;
  order.Totals.Subtotal = Pin(subtotal);
  order.Totals.Weight = Pin(weight);
  order.Totals.Copies = Pin(orderCopies);
}

std::int32_t ListDiscount(const CCatalog& catalog, const COrder& order, bool percent, bool wholeOrder,
                          const std::vector<std::string>& applyTo, std::int32_t amount,
                          std::int32_t subtotal) {
  if (wholeOrder) return percent ? PercentOf(subtotal, amount) : amount;
  Int64 discount = 0;
  for (const std::string& entry : applyTo) {
    // The CD entry discounts the CD line by a percent of it or amount per CD, never more than the
    // line. Example: 3 CDs at 500 with 20 % give 30,000 × 0.0099999997... + 0.5 = 300.4999..., so
    // 300 off.
    if (entry == kPromoCDEntry) {
      const Int64 cdLine = Int64{order.CDQuantity} * catalog.CDOffer.PricePennies;
      const Int64 off = percent ? PercentOf(Pin(cdLine), amount) : Int64{order.CDQuantity} * amount;
      discount += std::min(off, cdLine);
    }
    // A product may also be called "CD"; it is looked up either way.
    if (const CProduct* product = FindProduct(catalog, entry)) {
      const Int64 off =
          percent ? PercentOf(product->ProductTotal, amount) : Int64{product->TotalCopies} * amount;
      // Each listed product loses at most its own product total, so a per-copy amount above the
      // unit price takes nothing from other products.
      discount += std::min<Int64>(off, product->ProductTotal);
    }
  }
  return Pin(discount);
}

std::int32_t ApplyCoupon(CCatalog& catalog, COrder& order, const std::string& code,
                         CPricingServices& services) {
  // Cleared first so that an empty code, or a call that finds nothing, leaves no discount from an
  // earlier pricing.
  order.Totals.Discount = 0;
  if (code.empty()) return 0;
  const std::string upper = UpperCase(code);
  const std::time_t now = services.Now();

  Int64 discount = 0;
  for (const auto& item : catalog.Promotions) {
    const CPromotion& promotion = *item;
    if (!InWindow(promotion, now) || promotion.Code != upper) continue;
    // Only the first promotion in its window with the code counts; under its minimum the loop
    // stops with no discount, which sends the code on to the coupon service below.
    if (order.Totals.Subtotal < promotion.MinOrder) break;
    const bool wholeOrder = (promotion.Type & kPromoWholeOrder) != 0;
    const std::int32_t subtotal = order.Totals.Subtotal;
    if ((promotion.Type & kPromoPercent) != 0) {
      discount =
          ListDiscount(catalog, order, true, wholeOrder, promotion.ApplyToList, promotion.Amount, subtotal);
    } else if ((promotion.Type & kPromoFixed) != 0) {
      discount =
          ListDiscount(catalog, order, false, wholeOrder, promotion.ApplyToList, promotion.Amount, subtotal);
    } else if ((promotion.Type & kPromoFreeDoubles) != 0) {
      // The discount is what the doubled products were worth; the doubled copies are then priced
      // again, through their price breaks.
      discount = ListDiscount(catalog, order, true, wholeOrder, promotion.ApplyToList, 100, subtotal);
      if (wholeOrder) {
        for (auto& product : catalog.Products) product->CopyMultiplier = 2;
      } else {
        for (const std::string& entry : promotion.ApplyToList) {
          if (CProduct* product = FindProduct(catalog, entry)) product->CopyMultiplier = 2;
        }
      }
      // Repricing with multiplier 2 can move products into a cheaper break. Example: 10 copies at
      // 100 give a discount of 1,000; doubled to 20 copies in a break at 80, the subtotal becomes
      // 1,600 and the net cost 600.
      ComputeSubtotal(catalog, order);
    }
    // A discount never exceeds the subtotal, nor raises the price.
    discount = std::clamp<Int64>(discount, 0, std::max<std::int32_t>(order.Totals.Subtotal, 0));
    break;
  }

  // Reached with no promotion, one under its minimum order, or one worth less than a penny.
  if (discount < 1) {
    CCouponInfo info;
    Int64 used = 0;
    // The service gets the code as typed, not upper-cased; with no usable answer the discount and
    // the items used stay 0, yet the code is still recorded.
    if (services.GetCouponInfo(code, info)) {
      Int64 remaining = info.FreeCopies;
      for (const auto& product : catalog.Products) {
        // Copies of this product already discounted: a name listed twice frees no copy twice.
        Int64 taken = 0;
        for (const std::string& name : info.ProductNames) {
          if (remaining <= 0) break;
          // Example: 5 free copies, names "A", "A", product A with 3 copies: the first name takes
          // 3 at A's applied unit price, the second finds none left, and the other 2 go to later
          // products named in the list.
          if (name != product->Name || product->TotalCopies - taken < 1) continue;
          const Int64 c = std::min<Int64>(remaining, product->TotalCopies - taken);
          discount += c * product->AppliedUnitPrice;
          used += c;
          taken += c;
          remaining -= c;
        }
        if (remaining <= 0) break;
      }
    }
    order.CouponItemsUsed = Pin(used);
    order.CouponCodeUsed = code;
  }
  order.Totals.Discount = Pin(discount);
  return order.Totals.Discount;
}

bool CheckCoupon(const CCatalog& catalog, const std::string& code, CPricingServices& services) {
  if (code.empty()) return true;
  const std::string upper = UpperCase(code);
  // Promotion windows are tested here at the current time plus the local offset from UTC.
  const std::time_t shifted = services.Now() + services.UtcOffsetSeconds();
  if (FindPromotion(catalog, upper, shifted) != nullptr) return true;
  CCouponInfo info;
  return services.GetCouponInfo(code, info) && info.FreeCopies > 0;
}

void ComputeShipping(const CCatalog& catalog, COrder& order, int methodIndex) {
  if (catalog.ShipMethods.empty()) return;
  // Out-of-range indexes pick the nearest method: with three methods, 7 picks the last and -1 the
  // first.
  const int index = std::clamp(methodIndex, 0, static_cast<int>(catalog.ShipMethods.size()) - 1);
  const CShipMethod& method = *catalog.ShipMethods[index];
  const std::int32_t weight = order.Totals.Weight;
  Int64 shipping = method.BasePricePennies;
  const int breaks = std::clamp<int>(method.NumWeightBreaks, 0, CShipMethod::kMaxBreaks);
  for (int i = 0; i < breaks; ++i) {
    const CWeightBreak& row = method.Breaks[i];
    const bool last = i == breaks - 1;
    // Weight breaks start just above their from value (unlike quantity breaks).
    if (weight > row.From && (last || weight <= row.To)) {
      shipping += row.Price;
      break;
    }
  }
  order.Totals.Shipping = Pin(shipping);
}

std::int32_t TaxFromRules(const std::vector<CTaxRule>& rules, bool localFile, const COrderForm& form,
                          std::int32_t base, std::int32_t shipping) {
  const bool pickup = form.pickup != 0;
  const bool shipped = !pickup && !form.m_shipmethod_str.empty();
  // A pickup order without a location, or a shipped one without a method, matches no rule, so its
  // tax is 0.
  const bool pickupMode = pickup && !form.m_pickup_str.empty();
  // Both flags stay set from one rule to the next once set.
  bool methodMatched = false;
  bool matched = false;
  for (const CTaxRule& rule : rules) {
    if (rule.Type == 1 && shipped) {
      if (rule.All != 0 || ListHasNoCase(rule.List, form.m_shipmethod_str)) methodMatched = true;
      // Because methodMatched stays set, a later rule whose list does not name this method still
      // applies when its place matches.
      if (methodMatched && PlaceMatches(rule, form)) matched = true;
    } else if (rule.Type == 0 && pickupMode) {
      if (rule.All != 0 || ListHasNoCase(rule.List, form.m_pickup_str)) matched = methodMatched = true;
    } else {
      continue;
    }
    // The first rule at which matched becomes set decides the tax; the function returns from it.
    if (!matched) continue;
    Int64 taxed = base;
    if (rule.TaxShipping != 0 && shipped) taxed += shipping;
    if (localFile) {
      // The stand-alone rules use 0.00001 as a float holds it (0.0000099999997473787516).
      constexpr float kLocalFactor = 0.00001f;
      // The two formulas can differ by a penny: base 1,000 at Percent 6,250 gives 62.4999984... +
      // 0.5, so 62, here and 62.5 + 0.5, so 63, below.
      return PinFloor(
          static_cast<long double>(rule.Percent) * taxed * static_cast<long double>(kLocalFactor) + 0.5L);
    }
    // Percent is divided by 100,000, so 6,250 taxes 6.25 %: 10,000 pennies give 625 + 0.5,
    // truncated to 625.
    return PinFloor(static_cast<long double>(taxed) * rule.Percent / 100000.0L + 0.5L);
  }
  return 0;
}

void ComputeTax(COrder& order, const COrderForm& form, CPricingServices& services) {
  // Reset first so that unavailable rules leave the tax at 0 rather than an earlier value.
  order.Totals.Tax = 0;
  const std::int32_t base = Pin(Int64{order.Totals.Subtotal} - order.Totals.Discount);
  const CTaxRuleSet rules = services.GetTaxRules();
  if (!rules.Available) return;
  order.Totals.Tax = TaxFromRules(rules.Rules, rules.LocalFile, form, base, order.Totals.Shipping);
}

CPricedOrder PricedOrderOf(const CCatalog& catalog, const COrder& order) {
  CPricedOrder priced;
  const int slots = UsedSlots(catalog);
  // lineOf maps a product slot to its index in Lines, or -1 when the product has no copies.
  std::vector<int> lineOf(static_cast<std::size_t>(slots), -1);
  for (int i = 0; i < slots; ++i) {
    const CProduct& product = *catalog.Products[i];
    Int64 copies = 0;
    for (const auto& photo : order.Photos) {
      // Copies are recounted with the current multipliers, which PriceOrder leaves as its last
      // ComputeSubtotal used them.
      if (photo) copies += product.Copies(photo->Quantity[i]);
    }
    if (copies <= 0) continue;
    CPricedLine line;
    line.ProductIndex = i;
    line.Name = product.Name;
    line.DisplayName = product.DisplayName;
    line.Description = product.Description;
    line.Copies = Pin(copies);
    line.UnitPrice = product.AppliedUnitPrice;
    line.LineTotal = product.ProductTotal;
    line.Weight = Pin(Int64{product.iWeightOunces100} * line.Copies);
    lineOf[i] = static_cast<int>(priced.Lines.size());
    priced.Lines.push_back(std::move(line));
  }
  std::vector<bool> used(priced.Lines.size(), false);
  for (const auto& photo : order.Photos) {
    if (!photo) continue;
    for (int i = 0; i < slots; ++i) {
      const int line = lineOf[i];
      // Example: photo 1 has counts in slots 2 and 0, photo 2 in slot 1: FirstUse lists the lines
      // of slot 0, slot 2, then slot 1, each once.
      if (photo->Quantity[i] <= 0 || line < 0 || used[line]) continue;
      used[line] = true;
      priced.FirstUse.push_back(line);
    }
  }
  priced.CD.Name = catalog.CDOffer.Description;
  priced.CD.Quantity = order.CDQuantity;
  priced.CD.UnitPrice = catalog.CDOffer.PricePennies;
  priced.CD.Total = Pin(Int64{order.CDQuantity} * catalog.CDOffer.PricePennies);
  priced.Totals = order.Totals;
  return priced;
}

CPricedOrder PriceOrder(CCatalog& catalog, COrder& order, const COrderForm& form,
                        CPricingServices& services) {
  // Order matters: multipliers go back to 1 so earlier free doubles are undone; the coupon reads
  // the product totals and subtotal; shipping follows the coupon because free doubles change the
  // weight; tax uses the discount and may tax shipping.
  ResetCopyMultipliers(catalog);
  ComputeSubtotal(catalog, order);
  ApplyCoupon(catalog, order, form.m_promo, services);
  if (form.pickup != 0) {
    order.Totals.Shipping = 0;
  } else {
    ComputeShipping(catalog, order, form.shipmethod);
  }
  ComputeTax(order, form, services);
  const COrderTotals& t = order.Totals;
  order.Totals.Total = Pin(Int64{t.Tax} + t.Shipping + t.Subtotal - t.Discount);
  order.Priced = PricedOrderOf(catalog, order);
  return order.Priced;
}

std::string FormatPriceWith(std::int32_t amount, bool deduction, bool withSymbol, const std::string& symbol,
                            const std::string& decimalSeparator) {
  std::string shown;
  if (withSymbol) {
    // The symbol is read into a ten-character buffer; a longer one is cut, though never inside a
    // UTF-8 sequence.
    shown = symbol.empty() ? "$" : symbol.substr(0, 9);
    if (shown.size() < symbol.size()) {
      std::size_t end = shown.size();
      while (end > 0 && (static_cast<unsigned char>(symbol[end]) & 0xC0) == 0x80) --end;
      shown.resize(end);
    }
  }
  char number[64];
  // Example: 1,234 gives "12.34" and -5 gives "-0.05"; with deduction and symbol "$", 1,234 shows
  // as "($12.34)".
  std::snprintf(number, sizeof number, "%.2f", amount / 100.0);
  std::string text = deduction ? "(" + shown + number + ")" : shown + number;
  const std::string& separator = decimalSeparator.empty() ? std::string(".") : decimalSeparator;
  std::string out;
  for (char c : text) {
    // Every '.' is replaced, including any in the symbol, so a separator of "," turns "$12.34"
    // into "$12,34".
    if (c == '.') {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormatPrice(std::int32_t amount, bool deduction, bool withSymbol) {
  return FormatPriceWith(amount, deduction, withSymbol,
                         withSymbol ? GetLocaleCurrencySymbol() : std::string(),
                         GetLocaleMonetaryDecimalSeparator());
}
