// The network side of order pricing: the coupon web service and the tax rules fetched afresh.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/Pricing.h"
#include "net/ProxySession.h"

class CCatalog;
class CProxyClient;
class CWebServices;

// Reads the coupon service's document: "Amt" (free copies), "OneTime", and one product name per
// "anyType" element, texts cleaned as in every document of the program. false when the text is
// not a well-formed document.
bool ParseCouponInfo(std::string_view document, CCouponInfo& info);

// Pricing services of the running program.
//  - Coupons are asked of the web service (when one is given).
//  - Tax rules: in stand-alone mode the catalog's rules, read from server.xml; otherwise a fresh
//    proxy session (plain connection, account settings) downloads the account's business-rules
//    document again and its rules are used. When the session cannot be opened, the download fails
//    or the document does not parse, no rules are available and the tax is 0; an account without
//    the document has no tax rules.
class CNetworkPricingServices : public CPricingServices {
 public:
  CNetworkPricingServices(const CCatalog& catalog, bool standAlone, CWebServices* webServices,
                          CProxySessionSettings session);

  // Called on every fresh proxy client before its session opens (CA file, timeouts, retry pauses).
  void SetClientPreparation(std::function<void(CProxyClient&)> prepare) { m_prepare = std::move(prepare); }

  bool GetCouponInfo(const std::string& code, CCouponInfo& info) override;
  CTaxRuleSet GetTaxRules() override;

 private:
  const CCatalog& m_catalog;
  bool m_standAlone;
  CWebServices* m_webServices;
  CProxySessionSettings m_session;
  std::function<void(CProxyClient&)> m_prepare;
};
