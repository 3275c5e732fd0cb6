// The business-rules model of a store account and the readers of its three documents: the server's
// business-rules document, the merchant-keys file and the stand-alone server.xml.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/MerchantInfo.h"
#include "model/NewCDProduct.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Promotion.h"
#include "model/ShipMethod.h"
#include "model/TaxRule.h"

// A photo-harvest rule of the account (kept for the record; the program does not act on it).
class CHarvestRule {
 public:
  std::string StoreId;
  std::string Name;
  std::int32_t Type = 0;
  std::int32_t Enabled = 0;
};

// A photographed event published by the store.
class CEventInfo {
 public:
  std::string Name;
  std::string Description;
  std::string Location;
  std::string Photographer;
  std::time_t Date = 0;
  std::int32_t PasswordFlag = 0;
  std::string Password;
  std::int32_t WatermarkFlag = 0;
  std::string Watermark;
  std::string Album;
};

// What the server's business-rules document says. Lists own their records.
class CBusinessRules {
 public:
  // Empties every list and sets the values to their start values; the tax states and the CD
  // description keep what they hold.
  void Reset();

  std::vector<std::string> PickupLocations;
  std::vector<std::string> ProductGroupNames;
  std::vector<std::unique_ptr<CShipMethod>> ShipMethods;
  std::vector<std::unique_ptr<CHarvestRule>> HarvestRules;
  std::vector<std::unique_ptr<CPromotion>> Promotions;
  std::vector<std::unique_ptr<CTaxRule>> TaxRules;
  std::vector<std::unique_ptr<CEventInfo>> Events;
  std::vector<std::unique_ptr<CProductGroupBR>> ProductGroups;
  std::vector<std::unique_ptr<CNewCDProduct>> CDProducts;
  std::int32_t TaxPercent = 0;
  // Bit set: 1 Visa, 2 Mastercard, 4 American Express, 8 Diners Club, 16 Discover; 0x1000 no card
  // details for pickup orders, 0x2000 card details never sent.
  std::int32_t CardsSupported = 0;
  std::int32_t TaxShipping = 0;
  std::string TaxStates;
  std::int32_t OfferCD = 0;
  std::int32_t DefaultCD = 0;
  std::int32_t CDPricePennies = 0;
  std::string CDDescription;
  std::int32_t CDWeight = 0;  // hundredths of an ounce
  std::time_t WriteTime = 0;
  std::string CurrencySymbol = "$";
  std::string DecimalSeparator = ".";
  std::string ThousandsSeparator = ",";
};

// What the stand-alone server.xml says: the products as well as the rules. Lists own their records.
class CLocalRules {
 public:
  static constexpr std::size_t kMaxProducts = 500;

  std::vector<std::unique_ptr<CProduct>> Products;  // in document order, at most kMaxProducts
  std::vector<std::unique_ptr<CShipMethod>> ShipMethods;
  std::vector<std::unique_ptr<CPromotion>> Promotions;
  std::vector<std::unique_ptr<CTaxRule>> TaxRules;
  std::vector<std::unique_ptr<CNewCDProduct>> CDProducts;
  std::vector<std::string> PickupLocations;
  std::int32_t TaxPercent = 0;
  std::int32_t TaxShipping = 0;  // 1 when the document's ship tax percent is not 0
  std::int32_t CardsSupported = 0;
  std::string TaxStates;
};

// Resets rules, then reads the server's business-rules document into it. false when the document
// is not well-formed or is refused; rules then keeps what was read before the failure.
bool ParseBusinessRules(std::string_view bytes, CBusinessRules& rules, std::string* errorText = nullptr);

// Reads the merchant-keys file ("bizrulesssl") into merchant; fields the file does not name keep
// their values. false when the document is not well-formed or is refused.
bool ParseMerchantInfo(std::string_view bytes, CMerchantInfo& merchant, std::string* errorText = nullptr);

// Reads a stand-alone server.xml into rules (appending to its lists). false when the document is
// not well-formed or is refused; rules then keeps what was read before the failure.
bool ParseLocalRules(std::string_view bytes, CLocalRules& rules, std::string* errorText = nullptr);
