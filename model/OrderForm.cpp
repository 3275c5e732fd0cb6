// Reads and writes the customer's entries: one table of keys serves both directions.
#include "model/OrderForm.h"

#include <cstdlib>

#include "platform/MemberField.h"
#include "platform/ProfileStore.h"

const char* const kOrderFormSection = "OrderForm";
const char* const kShareSection = "Share";

namespace {

const char* const kFormSection = kOrderFormSection;

// Every entry of a section under its key (the field's name).
constexpr CMemberField<COrderForm> kTextKeys[] = {
    TextField("email", &COrderForm::email),
    TextField("namefirst", &COrderForm::namefirst),
    TextField("namelast", &COrderForm::namelast),
    TextField("company", &COrderForm::company),
    TextField("address", &COrderForm::address),
    TextField("address2", &COrderForm::address2),
    TextField("city", &COrderForm::city),
    TextField("state", &COrderForm::state),
    TextField("zip", &COrderForm::zip),
    TextField("phone", &COrderForm::phone),
    TextField("namefirst_s", &COrderForm::namefirst_s),
    TextField("namelast_s", &COrderForm::namelast_s),
    TextField("company_s", &COrderForm::company_s),
    TextField("address_s", &COrderForm::address_s),
    TextField("address2_s", &COrderForm::address2_s),
    TextField("city_s", &COrderForm::city_s),
    TextField("state_s", &COrderForm::state_s),
    TextField("zip_s", &COrderForm::zip_s),
    TextField("phone_s", &COrderForm::phone_s),
    TextField("m_pickup_str", &COrderForm::m_pickup_str),
    TextField("m_shipmethod_str", &COrderForm::m_shipmethod_str),
    TextField("m_promo", &COrderForm::m_promo),
    TextField("SpecialInstructions", &COrderForm::SpecialInstructions),
};

// Read, Set, Write and WriteKeys all walk these tables and the text table above, so a field listed
// here is read, set and stored under its key with no other change. Names are unique across both
// tables, so the order of the searches never picks a different field.
constexpr CMemberField<COrderForm> kIntKeys[] = {
    NumberField("statelist", &COrderForm::statelist),
    NumberField("countrylist", &COrderForm::countrylist),
    NumberField("statelist_s", &COrderForm::statelist_s),
    NumberField("countrylist_s", &COrderForm::countrylist_s),
    NumberField("m_usebill", &COrderForm::m_usebill),
    NumberField("pickup", &COrderForm::pickup),
    NumberField("pickuploc", &COrderForm::pickuploc),
    NumberField("shipmethod", &COrderForm::shipmethod),
    NumberField("RetainICC", &COrderForm::RetainICC),
    NumberField("cdqty", &COrderForm::cdqty),
};

// The Share section is reached only by Read, Write and the kShareSection key of WriteKeys; Set
// never finds these names and returns false for them.
constexpr CMemberField<CShareEntries> kShareTexts[] = {
    TextField("Name", &CShareEntries::Name),           TextField("Email", &CShareEntries::Email),
    TextField("Message", &CShareEntries::Message),     TextField("Subject", &CShareEntries::Subject),
    TextField("AlbumName", &CShareEntries::AlbumName), TextField("ShareTo", &CShareEntries::ShareTo),
};

constexpr CMemberField<CShareEntries> kShareInts[] = {
    NumberField("Type", &CShareEntries::Type),
    NumberField("Also", &CShareEntries::Also),
};

}  // namespace

// Starts from a default form, so the card and any key that is not stored keep their defaults; the
// card is in no table and is never read from the store.
COrderForm COrderForm::Read(const CProfileStore& store, int pickupDefault) {
  COrderForm form;
  for (const auto& k : kTextKeys) form.*k.Text = store.GetString(kFormSection, k.Name, "");
  for (const auto& k : kIntKeys) form.*k.Number = store.GetInt(kFormSection, k.Name, 0);
  // Reads pickup a second time because the loop above gave a missing key 0; now a missing key
  // takes pickupDefault, while a stored value comes out the same either way.
  form.pickup = store.GetInt(kFormSection, "pickup", pickupDefault);
  for (const auto& k : kShareTexts) form.Share.*k.Text = store.GetString(kShareSection, k.Name, "");
  for (const auto& k : kShareInts) form.Share.*k.Number = store.GetInt(kShareSection, k.Name, 0);
  return form;
}

// Searches the text keys, then the number keys, and stops at the first match. The number
// conversion is atoi, so "12abc" gives 12 and "abc" gives 0, and both still return true.
bool COrderForm::Set(const std::string& key, const std::string& value) {
  for (const auto& k : kTextKeys) {
    if (key == k.Name) {
      this->*k.Text = value;
      return true;
    }
  }
  for (const auto& k : kIntKeys) {
    if (key == k.Name) {
      this->*k.Number = std::atoi(value.c_str());
      return true;
    }
  }
  return false;
}

// Uses the same cdqty key as the number table, so the next Read of the form picks this value up as
// cdqty.
void WriteDefaultCDQuantity(CProfileStore& store, int quantity) {
  store.WriteInt(kFormSection, "cdqty", quantity);
}

int ReadCDQuantity(const CProfileStore& store, int missing) {
  return store.GetInt(kFormSection, "cdqty", missing);
}

// Any non-zero marker counts as taken. On the first call the marker is written as 1 and false is
// returned; the write's result is not checked, so if it does not stick the next call again returns
// false.
bool TakeFormReuseMarker(CProfileStore& store) {
  if (store.GetInt(kFormSection, "MyHotFix", 0) != 0) return true;
  store.WriteInt(kFormSection, "MyHotFix", 1);
  return false;
}

// One batch around every write, so Commit's result stands for the whole set of keys.
bool COrderForm::Write(CProfileStore& store) const {
  CProfileStore::CBatch batch(store);
  for (const auto& k : kTextKeys) store.WriteString(kFormSection, k.Name, this->*k.Text);
  for (const auto& k : kIntKeys) store.WriteInt(kFormSection, k.Name, this->*k.Number);
  for (const auto& k : kShareTexts) store.WriteString(kShareSection, k.Name, Share.*k.Text);
  for (const auto& k : kShareInts) store.WriteInt(kShareSection, k.Name, Share.*k.Number);
  return batch.Commit();
}

// Copies the braced list into a vector and runs the run-time overload, so both follow the same
// rules.
bool COrderForm::WriteKeys(CProfileStore& store, std::initializer_list<std::string_view> keys) const {
  return WriteKeys(store, std::vector<std::string_view>(keys));
}

bool COrderForm::WriteKeys(CProfileStore& store, const std::vector<std::string_view>& keys) const {
  // Checked first, so a misspelt key cannot leave half of a batch written.
  for (std::string_view key : keys) {
    // kShareSection is accepted as a key by itself; no OrderForm field has that name.
    bool known = key == kShareSection;
    for (const auto& k : kTextKeys) known = known || key == k.Name;
    for (const auto& k : kIntKeys) known = known || key == k.Name;
    if (!known) return false;
  }
  // Reached only when every key is known. An empty list writes nothing and returns whatever Commit
  // gives, and a key named twice is written twice with the same value.
  CProfileStore::CBatch batch(store);
  for (std::string_view key : keys) {
    // The section key writes the whole Share section; continue skips the field tables, which hold
    // no such name.
    if (key == kShareSection) {
      for (const auto& k : kShareTexts) store.WriteString(kShareSection, k.Name, Share.*k.Text);
      for (const auto& k : kShareInts) store.WriteInt(kShareSection, k.Name, Share.*k.Number);
      continue;
    }
    for (const auto& k : kTextKeys) {
      if (key == k.Name) store.WriteString(kFormSection, k.Name, this->*k.Text);
    }
    for (const auto& k : kIntKeys) {
      if (key == k.Name) store.WriteInt(kFormSection, k.Name, this->*k.Number);
    }
  }
  return batch.Commit();
}

// The marker is taken before reuseUserData is looked at, so it is set even when reuse is off. For
// example, the first call with 1 gives false, a second call with 1 gives true, and a call with 0
// gives false.
bool ShouldReuseUserData(CProfileStore& store, int reuseUserData) {
  if (!TakeFormReuseMarker(store)) return false;
  return reuseUserData != 0;
}
