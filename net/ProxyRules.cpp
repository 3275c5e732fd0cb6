// CProxyClient's business-rules and merchant-key loading and accessors.
#include <utility>

#include "net/ProxyClient.h"
#include "net/RulesFetch.h"

namespace {
// Gives the record at index, or null when index is negative or past the end, so callers can leave
// their outputs empty instead of failing. The pointer is owned by the list and stays valid only
// while that list is unchanged.
template <typename T>
const T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}
}  // namespace

int CProxyClient::LoadBusinessRules(const std::string& user) {
  if (!m_open) return SetError(kProxyNotActive, "no active session");
  // A failed fetch, or an account without the document, keeps the slot dirty and the rules held
  // before, so the next accessor asks again.
  CBusinessRules rules;
  bool found = false;
  // The rules are read into a local first. A failed parse resets the local to an empty model, so
  // m_rules would be wiped if it were parsed in place. Only a found and parsed document replaces
  // the model and marks the slot filled for this user.
  if (FetchBusinessRules(*this, user, rules, &found) == kProxyOk && found) {
    m_rules = std::move(rules);
    Filled(kSlotRules, user);
  }
  return kProxyOk;
}

// Only -52 is passed on. Any other failure, such as a bad file-info read or a not-well-formed keys
// file, returns 0 with the slot still dirty. An account whose file list has no merchant-keys file
// comes back from FetchMerchantInfo as 0 with empty keys, so the slot is filled.
int CProxyClient::LoadMerchantInfo(const std::string& user) {
  if (!m_open) return SetError(kProxyNotActive, "no active session");
  CMerchantInfo merchant;
  const int rc = FetchMerchantInfo(*this, user, merchant);
  if (rc == kProxyBinListFailed) return rc;
  if (rc == kProxyOk) {
    m_merchant = std::move(merchant);
    Filled(kSlotMerchant, user);
  }
  return kProxyOk;
}

// Since LoadBusinessRules returns 0 on every fetch failure, the only code that reaches the
// accessors from here is -9 without a session. After a failed fetch they read whatever the model
// held.
int CProxyClient::EnsureRules(const std::string& user) {
  if (!NeedsRefill(kSlotRules, user)) return kProxyOk;
  return LoadBusinessRules(user);
}

int CProxyClient::EnsureMerchant(const std::string& user) {
  if (!NeedsRefill(kSlotMerchant, user)) return kProxyOk;
  return LoadMerchantInfo(user);
}

// The pointer is null on failure. On success it points at the client's own model, so a later load
// changes what it shows.
int CProxyClient::GetBusinessRules(const std::string& user, const CBusinessRules*& rules) {
  rules = nullptr;
  if (int code = EnsureRules(user)) return code;
  rules = &m_rules;
  return kProxyOk;
}

// Outputs are cleared before the load, so a -9 answer leaves zero or empty values. The same
// pattern is used by the accessors below.
int CProxyClient::GetShipMethodCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = static_cast<int>(m_rules.ShipMethods.size());
  return kProxyOk;
}

int CProxyClient::GetShipMethod(const std::string& user, int index, std::string& name, int& basePrice) {
  name.clear();
  basePrice = 0;
  if (int code = EnsureRules(user)) return code;
  if (const CShipMethod* m = At(m_rules.ShipMethods, index)) {
    name = m->Name;
    basePrice = m->BasePricePennies;
  }
  return kProxyOk;
}

// The first method whose name matches exactly is used. The stored break count is reported as it
// is, even if it is larger than the break array.
int CProxyClient::GetWeightBreakCount(const std::string& user, const std::string& method, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  for (const auto& m : m_rules.ShipMethods) {
    if (m->Name == method) {
      count = m->NumWeightBreaks;
      return kProxyOk;
    }
  }
  return SetError(kProxyNoShipMethod, "can't find ship method " + method);
}

int CProxyClient::GetWeightBreak(const std::string& user, const std::string& method, int index, int& from,
                                 int& to, int& price) {
  from = to = price = 0;
  if (int code = EnsureRules(user)) return code;
  for (const auto& m : m_rules.ShipMethods) {
    if (m->Name != method) continue;
    // The index must be below both the stored count and the array size. For example, with three
    // breaks, index 5 leaves from, to and price at 0 and still returns 0.
    if (index >= 0 && index < m->NumWeightBreaks && index < CShipMethod::kMaxBreaks) {
      const CWeightBreak& b = m->Breaks[static_cast<size_t>(index)];
      from = b.From;
      to = b.To;
      price = b.Price;
    }
    // A matching method always ends the search with 0, even when the index is out of range. -54 is
    // given only when no method has that name.
    return kProxyOk;
  }
  return SetError(kProxyNoShipMethod, "can't find ship method " + method);
}

namespace {
int CountOf(const std::vector<std::string>& list) { return static_cast<int>(list.size()); }
// An index out of range gives an empty string, not an error.
std::string ItemOf(const std::vector<std::string>& list, int index) {
  return index >= 0 && index < CountOf(list) ? list[static_cast<size_t>(index)] : std::string();
}
}  // namespace

int CProxyClient::GetPickupLocationCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = CountOf(m_rules.PickupLocations);
  return kProxyOk;
}

int CProxyClient::GetPickupLocation(const std::string& user, int index, std::string& location) {
  location.clear();
  if (int code = EnsureRules(user)) return code;
  location = ItemOf(m_rules.PickupLocations, index);
  return kProxyOk;
}

int CProxyClient::GetProductGroupNameCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = CountOf(m_rules.ProductGroupNames);
  return kProxyOk;
}

int CProxyClient::GetProductGroupName(const std::string& user, int index, std::string& name) {
  name.clear();
  if (int code = EnsureRules(user)) return code;
  name = ItemOf(m_rules.ProductGroupNames, index);
  return kProxyOk;
}

int CProxyClient::GetTaxPercent(const std::string& user, int& percent) {
  percent = 0;
  if (int code = EnsureRules(user)) return code;
  percent = m_rules.TaxPercent;
  return kProxyOk;
}

int CProxyClient::GetTaxShipping(const std::string& user, int& taxShipping) {
  taxShipping = 0;
  if (int code = EnsureRules(user)) return code;
  taxShipping = m_rules.TaxShipping;
  return kProxyOk;
}

int CProxyClient::GetTaxStates(const std::string& user, std::string& states) {
  states.clear();
  if (int code = EnsureRules(user)) return code;
  states = m_rules.TaxStates;
  return kProxyOk;
}

int CProxyClient::GetCardsSupported(const std::string& user, int& cards) {
  cards = 0;
  if (int code = EnsureRules(user)) return code;
  cards = m_rules.CardsSupported;
  return kProxyOk;
}

int CProxyClient::GetCDOffer(const std::string& user, int& offer, int& byDefault, std::string& description,
                             int& price, int& weight) {
  offer = byDefault = price = weight = 0;
  description.clear();
  if (int code = EnsureRules(user)) return code;
  offer = m_rules.OfferCD;
  byDefault = m_rules.DefaultCD;
  description = m_rules.CDDescription;
  price = m_rules.CDPricePennies;
  weight = m_rules.CDWeight;
  return kProxyOk;
}

int CProxyClient::GetPromotionCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = static_cast<int>(m_rules.Promotions.size());
  return kProxyOk;
}

// Unlike the other indexed accessors, an index out of range is an error here (-57). In that case,
// and on a failed load, promotion is left untouched rather than cleared.
int CProxyClient::GetPromotion(const std::string& user, int index, CPromotion& promotion) {
  if (int code = EnsureRules(user)) return code;
  const CPromotion* p = At(m_rules.Promotions, index);
  if (!p) return SetError(kProxyNoPromotion, "can't find promotion at index " + std::to_string(index));
  promotion = *p;
  return kProxyOk;
}

int CProxyClient::GetProductGroupCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = static_cast<int>(m_rules.ProductGroups.size());
  return kProxyOk;
}

int CProxyClient::GetProductGroup(const std::string& user, int index, std::string& name, int& isDefault,
                                  std::vector<std::string>& products) {
  name.clear();
  isDefault = 0;
  products.clear();
  if (int code = EnsureRules(user)) return code;
  if (const CProductGroupBR* g = At(m_rules.ProductGroups, index)) {
    name = g->Name;
    isDefault = g->Default;
    products = g->Products;
  }
  return kProxyOk;
}

int CProxyClient::GetCDProductCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = static_cast<int>(m_rules.CDProducts.size());
  return kProxyOk;
}

// An index out of range, or a failed load, leaves product as the caller passed it. The
// out-of-range case still returns 0.
int CProxyClient::GetCDProduct(const std::string& user, int index, CNewCDProduct& product) {
  if (int code = EnsureRules(user)) return code;
  if (const CNewCDProduct* p = At(m_rules.CDProducts, index)) product = *p;
  return kProxyOk;
}

int CProxyClient::GetTaxRuleCount(const std::string& user, int& count) {
  count = 0;
  if (int code = EnsureRules(user)) return code;
  count = static_cast<int>(m_rules.TaxRules.size());
  return kProxyOk;
}

// Like GetCDProduct, this leaves rule unchanged when the index is out of range and returns 0.
int CProxyClient::GetTaxRule(const std::string& user, int index, CTaxRule& rule) {
  if (int code = EnsureRules(user)) return code;
  if (const CTaxRule* r = At(m_rules.TaxRules, index)) rule = *r;
  return kProxyOk;
}

// Merchant keys use their own slot, so switching users dirties it separately from the rules slot.
int CProxyClient::GetMerchantInfo(const std::string& user, const CMerchantInfo*& merchant) {
  merchant = nullptr;
  if (int code = EnsureMerchant(user)) return code;
  merchant = &m_merchant;
  return kProxyOk;
}

int CProxyClient::GetMerchantInfo(const std::string& user, int& enabled, std::string& loginId,
                                  std::string& transactionKey, int& captureMethod, int& processOption) {
  enabled = captureMethod = processOption = 0;
  loginId.clear();
  transactionKey.clear();
  const CMerchantInfo* m = nullptr;
  // m is set whenever the code is 0, so the reads below need no null check.
  if (int code = GetMerchantInfo(user, m)) return code;
  enabled = m->Enabled;
  loginId = m->LoginID;
  transactionKey = m->TransactionKey;
  captureMethod = m->CaptureMethod;
  processOption = m->ProcessOption;
  return kProxyOk;
}
