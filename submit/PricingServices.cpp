// Coupon answers from the web service and business-rules tax rules from the order server.
#include "submit/PricingServices.h"

#include "model/Catalog.h"
#include "net/ProxyClient.h"
#include "net/RulesFetch.h"
#include "net/WebServices.h"
#include "rules/BusinessRules.h"
#include "rules/SaxReading.h"

namespace {

// Collects the coupon document's element texts into the caller's CCouponInfo as each element
// closes; names other than these three are ignored, and every "anyType" element adds one product
// name in document order.
class CCouponHandler : public CSaxTextHandler {
 public:
  explicit CCouponHandler(CCouponInfo& info) : m_info(info) {}

 protected:
  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "Amt") {
      m_info.FreeCopies = ReadInt(text);
    } else if (name == "OneTime") {
      m_info.OneTime = ReadInt(text);
    } else if (name == "anyType") {
      m_info.ProductNames.push_back(text);
    }
  }

 private:
  CCouponInfo& m_info;
};

}  // namespace

// Resets info first, so fields the document lacks keep their defaults instead of an earlier call's
// values; on a parse failure info may hold partly read values.
bool ParseCouponInfo(std::string_view document, CCouponInfo& info) {
  info = CCouponInfo();
  CCouponHandler handler(info);
  return ParseXmlBuffer(document, handler);
}

CNetworkPricingServices::CNetworkPricingServices(const CCatalog& catalog, bool standAlone,
                                                 CWebServices* webServices, CProxySessionSettings session)
    : m_catalog(catalog),
      m_standAlone(standAlone),
      m_webServices(webServices),
      m_session(std::move(session)) {}

bool CNetworkPricingServices::GetCouponInfo(const std::string& code, CCouponInfo& info) {
  if (m_webServices == nullptr) return false;
  std::string document;
  if (!m_webServices->GetCouponInfo(code, document)) return false;
  // A text that does not parse offers no free copies.
  CCouponInfo parsed;
  // Parsing into a local and assigning only on success leaves the caller's info untouched on every
  // failure path.
  if (!ParseCouponInfo(document, parsed)) return false;
  info = std::move(parsed);
  return true;
}

// Available stays false on every network failure, so callers see no rules rather than a partial
// set; LocalFile marks rules taken from the catalog.
CTaxRuleSet CNetworkPricingServices::GetTaxRules() {
  CTaxRuleSet set;
  if (m_standAlone) {
    set.Available = true;
    set.LocalFile = true;
    for (const auto& rule : m_catalog.TaxRules) set.Rules.push_back(*rule);
    return set;
  }
  CProxyClient client;
  // Runs before OpenSession so the preparation's settings apply to this connection.
  if (m_prepare) m_prepare(client);
  const CProxySessionSettings& s = m_session;
  if (client.OpenSession(s.Server, CProxySessionSettings::kPath, CProxySessionSettings::kHostAuthorization,
                         s.Group, s.Name, s.Password, s.Port(false), false) != kProxyOk) {
    return set;
  }
  CBusinessRules rules;
  // Rules from a cut or broken document are not used: a partial list could tax at the wrong rate.
  const bool loaded = FetchBusinessRules(client, s.User, rules) == kProxyOk;
  // Closed before the result is checked, so the session ends on both success and failure.
  client.CloseSession();
  if (!loaded) return set;
  set.Available = true;
  for (const auto& rule : rules.TaxRules) set.Rules.push_back(*rule);
  return set;
}
