// Reads and writes the customer's entries: one table of keys serves both directions.
#include "model/OrderForm.h"

#include <cstdlib>

#include "platform/ProfileStore.h"

const char* const kOrderFormSection = "OrderForm";
const char* const kShareSection = "Share";

namespace {

const char* const kFormSection = kOrderFormSection;

struct CTextKey {
  const char* section;
  const char* key;
  std::string COrderForm::*field;
};
struct CIntKey {
  const char* section;
  const char* key;
  int COrderForm::*field;
};
struct CShareText {
  const char* key;
  std::string CShareEntries::*field;
};
struct CShareInt {
  const char* key;
  int CShareEntries::*field;
};

constexpr CTextKey kTextKeys[] = {
    {kFormSection, "email", &COrderForm::email},
    {kFormSection, "namefirst", &COrderForm::namefirst},
    {kFormSection, "namelast", &COrderForm::namelast},
    {kFormSection, "company", &COrderForm::company},
    {kFormSection, "address", &COrderForm::address},
    {kFormSection, "address2", &COrderForm::address2},
    {kFormSection, "city", &COrderForm::city},
    {kFormSection, "state", &COrderForm::state},
    {kFormSection, "zip", &COrderForm::zip},
    {kFormSection, "phone", &COrderForm::phone},
    {kFormSection, "namefirst_s", &COrderForm::namefirst_s},
    {kFormSection, "namelast_s", &COrderForm::namelast_s},
    {kFormSection, "company_s", &COrderForm::company_s},
    {kFormSection, "address_s", &COrderForm::address_s},
    {kFormSection, "address2_s", &COrderForm::address2_s},
    {kFormSection, "city_s", &COrderForm::city_s},
    {kFormSection, "state_s", &COrderForm::state_s},
    {kFormSection, "zip_s", &COrderForm::zip_s},
    {kFormSection, "phone_s", &COrderForm::phone_s},
    {kFormSection, "m_pickup_str", &COrderForm::m_pickup_str},
    {kFormSection, "m_shipmethod_str", &COrderForm::m_shipmethod_str},
    {kFormSection, "m_promo", &COrderForm::m_promo},
    {kFormSection, "SpecialInstructions", &COrderForm::SpecialInstructions},
};

constexpr CIntKey kIntKeys[] = {
    {kFormSection, "statelist", &COrderForm::statelist},
    {kFormSection, "countrylist", &COrderForm::countrylist},
    {kFormSection, "statelist_s", &COrderForm::statelist_s},
    {kFormSection, "countrylist_s", &COrderForm::countrylist_s},
    {kFormSection, "m_usebill", &COrderForm::m_usebill},
    {kFormSection, "pickup", &COrderForm::pickup},
    {kFormSection, "pickuploc", &COrderForm::pickuploc},
    {kFormSection, "shipmethod", &COrderForm::shipmethod},
    {kFormSection, "RetainICC", &COrderForm::RetainICC},
    {kFormSection, "cdqty", &COrderForm::cdqty},
};

constexpr CShareText kShareTexts[] = {
    {"Name", &CShareEntries::Name},           {"Email", &CShareEntries::Email},
    {"Message", &CShareEntries::Message},     {"Subject", &CShareEntries::Subject},
    {"AlbumName", &CShareEntries::AlbumName}, {"ShareTo", &CShareEntries::ShareTo},
};

constexpr CShareInt kShareInts[] = {
    {"Type", &CShareEntries::Type},
    {"Also", &CShareEntries::Also},
};

}  // namespace

COrderForm COrderForm::Read(const CProfileStore& store) {
  COrderForm form;
  for (const CTextKey& k : kTextKeys) form.*k.field = store.GetString(k.section, k.key, "");
  for (const CIntKey& k : kIntKeys) form.*k.field = store.GetInt(k.section, k.key, 0);
  for (const CShareText& k : kShareTexts) form.Share.*k.field = store.GetString(kShareSection, k.key, "");
  for (const CShareInt& k : kShareInts) form.Share.*k.field = store.GetInt(kShareSection, k.key, 0);
  return form;
}

bool COrderForm::Set(const std::string& key, const std::string& value) {
  for (const CTextKey& k : kTextKeys) {
    if (key == k.key) {
      this->*k.field = value;
      return true;
    }
  }
  for (const CIntKey& k : kIntKeys) {
    if (key == k.key) {
      this->*k.field = std::atoi(value.c_str());
      return true;
    }
  }
  return false;
}

void WriteDefaultCDQuantity(CProfileStore& store, int quantity) {
  store.WriteInt(kFormSection, "cdqty", quantity);
}

bool TakeFormReuseMarker(CProfileStore& store) {
  if (store.GetInt(kFormSection, "MyHotFix", 0) != 0) return true;
  store.WriteInt(kFormSection, "MyHotFix", 1);
  return false;
}

bool COrderForm::Write(CProfileStore& store) const {
  CProfileStore::Batch batch(store);
  for (const CTextKey& k : kTextKeys) store.WriteString(k.section, k.key, this->*k.field);
  for (const CIntKey& k : kIntKeys) store.WriteInt(k.section, k.key, this->*k.field);
  for (const CShareText& k : kShareTexts) store.WriteString(kShareSection, k.key, Share.*k.field);
  for (const CShareInt& k : kShareInts) store.WriteInt(kShareSection, k.key, Share.*k.field);
  return batch.Commit();
}

bool ShouldReuseUserData(CProfileStore& store, int reuseUserData) {
  if (!TakeFormReuseMarker(store)) return false;
  return reuseUserData != 0;
}
