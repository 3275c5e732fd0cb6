// Loading the catalog at start-up: from the order server through the proxy protocol (with the
// per-user cache as a shortcut), or from the stand-alone server.xml.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CBusinessRules;
class CCatalog;
class CLumoraApp;
struct CStartupHooks;
class CMerchantInfo;
class CProfileStore;
class CProxyClient;
class CUserInterface;
struct CXConnectSettings;

// Message shown while the catalog is refreshed, and the one shown when the server's answers fail.
inline constexpr const char* kRetrievingCatalogText =
    "Retrieving pricing, products and business rules, please wait...";
inline constexpr const char* kErrorConnectingText = "Error connecting to server!";

// Names of the logo files in the program folder and of their photos in the account album "Logos".
inline constexpr const char* kBannerLogoFile = "~logo.jpg";
inline constexpr const char* kSideLogoFile = "~leftlogo.jpg";

// A product as the order server lists it.
struct CServerProduct {
  std::string Name;
  std::string Description;  // may carry the marker "||fit||"
  std::int32_t PricePennies = 0;
  std::int32_t WidthInches1000 = 0;
  std::int32_t HeightInches1000 = 0;
  std::int32_t WeightOunces100 = 0;
  std::int32_t SortOrder = 0;
  std::vector<std::array<std::int32_t, 3>> Breaks;  // (from, to, price), at most ten
};

// What the catalog refresh asks of the order server. Results are the proxy protocol's codes:
// 0 success, negative codes of the client, positive codes of the server.
class CCatalogSource {
 public:
  virtual ~CCatalogSource() = default;
  // Opens the session; user receives the account user (profile.ini Profile/User).
  virtual int Open(std::string& user) = 0;
  virtual void Close() = 0;
  // The account's modification time combined with the times chosen by selection.
  virtual int GetAccountModTime(const std::string& user, int selection, std::int32_t& modTime) = 0;
  // Size and time on the server of a photo of the account album "Logos".
  virtual int GetLogoInfo(const std::string& user, const std::string& photo, std::int32_t& size,
                          std::int32_t& dateTime) = 0;
  // Downloads a photo of the album "Logos" into localFile.
  virtual int DownloadLogo(const std::string& user, const std::string& photo,
                           const std::string& localFile) = 0;
  virtual int GetProducts(const std::string& user, std::vector<CServerProduct>& products) = 0;
  // The account's business rules, valid until the next call on this source.
  virtual int GetBusinessRules(const std::string& user, const CBusinessRules*& rules) = 0;
  virtual int GetMerchantInfo(const std::string& user, CMerchantInfo& merchant) = 0;
};

// Brings the catalog up to date with the order server (the catalog cache already loaded into it):
// when the account's modification time and user match the cache stamp and both logo files exist in
// appFolder nothing is downloaded; otherwise the logos, products, groups and business rules are
// fetched and replace the catalog's, and the cache stamp is set. false when the session cannot be
// opened (nothing is shown) or an answer fails ("Error connecting to server!" is shown, the cache
// stamp is cleared so that the next start fetches again, and the catalog keeps its lists).
bool RefreshCatalog(CCatalog& catalog, CCatalogSource& source, CUserInterface& ui,
                    const std::string& appFolder);

// The catalog source over the proxy protocol: one session of client for one refresh. The rules come
// from the account's binary file "<user>_bizrules.xml" and the merchant keys from "bizrulesssl"; an
// account without such a file has none, but a download that breaks off or a document that is not
// well-formed is a failure, so that a half-read store is never cached as complete.
class CProxyCatalogSource : public CCatalogSource {
 public:
  explicit CProxyCatalogSource(CProxyClient& client, bool secure = false);
  ~CProxyCatalogSource() override;

  int Open(std::string& user) override;
  void Close() override;
  int GetAccountModTime(const std::string& user, int selection, std::int32_t& modTime) override;
  int GetLogoInfo(const std::string& user, const std::string& photo, std::int32_t& size,
                  std::int32_t& dateTime) override;
  int DownloadLogo(const std::string& user, const std::string& photo, const std::string& localFile) override;
  int GetProducts(const std::string& user, std::vector<CServerProduct>& products) override;
  int GetBusinessRules(const std::string& user, const CBusinessRules*& rules) override;
  int GetMerchantInfo(const std::string& user, CMerchantInfo& merchant) override;

 private:
  CProxyClient& m_client;
  bool m_secure;
  std::unique_ptr<CBusinessRules> m_rules;
};

// Normal-mode start-up: loads the catalog cache from store, shows the wait text and refreshes the
// catalog from the order server with a fresh proxy client. true when the wizard may run.
bool LoadCatalog(CCatalog& catalog, CProfileStore& store, CUserInterface& ui, const std::string& appFolder);

// Fills the catalog steps of start-up for catalog, held by the caller for the program's life:
// loading in both modes, the product count, the snapshot taken just before RunWizard (which must
// already be set), the cache save after the wizard and the clearing of the lists.
void SetCatalogHooks(CStartupHooks& hooks, CLumoraApp& app, CCatalog& catalog);

// Offline mode: reads folder + "server.xml" into the catalog's products, ship methods, promotions,
// tax rules, pickup locations, CD products, tax values and card flags (replacing what they held),
// sorts the products and takes the logo paths from the settings. false, with a reason in
// errorText, when the file cannot be read or is not a well-formed document; what was read before a
// parse failure is kept.
bool LoadOfflineCatalog(CCatalog& catalog, const CXConnectSettings& settings,
                        std::string* errorText = nullptr);

// The built-in logos written in place of a logo that cannot be downloaded (JPEG bytes).
std::string_view DefaultBannerLogo();
std::string_view DefaultSideLogo();
