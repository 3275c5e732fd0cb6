// The customer's entries for one order, as one value, with the one reader and writer of the profile
// store's OrderForm and Share sections.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CProfileStore;

// The profile store's sections that hold the customer's entries.
extern const char* const kOrderFormSection;
extern const char* const kShareSection;

// The card as the customer typed it. It is never written to the profile store.
struct CCardData {
  std::int32_t Type = 0;
  std::string Number;
  std::int32_t ExpiryMonthIndex = 0;  // month = index + 1
  std::int32_t ExpiryYearIndex = 0;   // year = index + 2007
  std::string SecurityCode;
  bool operator==(const CCardData&) const = default;
};

// What to share through the member album service after the order is placed.
struct CShareEntries {
  int Type = 0;  // 0 share nothing, 1 every photo, 2 printed photos only
  int Also = 0;  // "Share with Others" ticked
  std::string Name, Email, Message, Subject, AlbumName;
  std::string ShareTo;  // recipients, one address per line
  bool operator==(const CShareEntries&) const = default;
};

// Field names follow the store's keys, so a value's key is read off its name.
struct COrderForm {
  // NOLINTBEGIN(readability-identifier-naming): each field is named after its store key
  // Bill-to.
  std::string email, namefirst, namelast, company, address, address2, city, state, zip, phone;
  int statelist = 0, countrylist = 0;
  // Ship-to.
  std::string namefirst_s, namelast_s, company_s, address_s, address2_s, city_s, state_s, zip_s, phone_s;
  int statelist_s = 0, countrylist_s = 0;
  int m_usebill = 0;  // ship to the billing address
  // Pickup or shipping, with the texts of the chosen entries.
  int pickup = 0;
  int pickuploc = 0;
  int shipmethod = 0;
  std::string m_pickup_str, m_shipmethod_str;
  // Promotion or coupon code as typed.
  std::string m_promo;
  std::string SpecialInstructions;
  int RetainICC = 0;
  int cdqty = 0;
  // NOLINTEND(readability-identifier-naming)
  CShareEntries Share;
  CCardData Card;  // held only in memory

  // Every key of both sections, a missing one giving its default (all empty or 0; pickupDefault
  // for a missing pickup flag, since the customer form starts a returning customer on pickup).
  static COrderForm Read(const CProfileStore& store, int pickupDefault = 0);
  // Writes every key of both sections in one batch; false when the store could not be written.
  // The card stays out of the store.
  bool Write(CProfileStore& store) const;
  // Writes only the named entries, in one batch: OrderForm keys by their names, and kShareSection
  // for every key of that section. false when the store could not be written; an unknown key
  // writes nothing and gives false.
  bool WriteKeys(CProfileStore& store, std::initializer_list<std::string_view> keys) const;
  // The same for a list of keys put together at run time.
  bool WriteKeys(CProfileStore& store, const std::vector<std::string_view>& keys) const;
  // Sets the OrderForm entry named key (a store key of that section) from its text; a number
  // key takes the text's leading decimal number. false for a key the section does not have.
  bool Set(const std::string& key, const std::string& value);

  bool operator==(const COrderForm&) const = default;
};

// The form's CD quantity as the catalog's CD offer presets it (the catalog cache writes it with
// the offer; the next Read of the form starts from it).
void WriteDefaultCDQuantity(CProfileStore& store, int quantity);
// The form's stored CD quantity; missing when none is stored yet.
int ReadCDQuantity(const CProfileStore& store, int missing);

// The first-run marker of the form section that decides whether earlier entries are offered for
// reuse: false on the first call for a store (the marker is then written), true after that.
bool TakeFormReuseMarker(CProfileStore& store);

// Whether the customer form is filled from the saved entries. The first time a user reaches the
// form with this version (the first-run marker still unset) the marker is set and the answer is
// no; afterwards reuseUserData, profile.ini's Profile/ReuseUserData, decides.
bool ShouldReuseUserData(CProfileStore& store, int reuseUserData);
