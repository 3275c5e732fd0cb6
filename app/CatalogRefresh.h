// Loading the catalog at start-up: from the order server through the proxy protocol (with the
// per-user cache as a shortcut), or from the stand-alone server.xml.
#pragma once

#include <string>
#include <string_view>

class CCatalog;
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

// Offline mode: reads folder + "server.xml" into the catalog's products, ship methods, promotions,
// tax rules, pickup locations, CD products, tax values and card flags (replacing what they held),
// sorts the products and takes the logo paths from the settings. false, with a reason in
// errorText, when the file cannot be read or is not a well-formed document; what was read before a
// parse failure is kept.
bool LoadOfflineCatalog(CCatalog& catalog, const CXConnectSettings& settings, std::string* errorText = nullptr);

// The built-in logos written in place of a logo that cannot be downloaded (JPEG bytes).
std::string_view DefaultBannerLogo();
std::string_view DefaultSideLogo();
