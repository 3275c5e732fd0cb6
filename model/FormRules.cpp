// Copy counts, e-mail addresses and the customer form's required fields.
#include "model/FormRules.h"

#include <cctype>

#include "model/OrderForm.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Fills %1 with kMinCount and %2 with kMaxCount, so the text reads "Please enter an integer
// between 0 and 999."; each placeholder is replaced only at its first occurrence.
std::string RangeMessage() {
  std::string text = kCountRangeFormat;
  text.replace(text.find("%1"), 2, std::to_string(kMinCount));
  text.replace(text.find("%2"), 2, std::to_string(kMaxCount));
  return text;
}

// One required entry: a pointer to the COrderForm string member to test, the message to show when
// it is empty, and the control to focus.
struct CRequired {
  std::string COrderForm::*Field;
  const char* Message;
  int Control;
};

// The entries are checked in this order, so the first empty one decides the refusal; first and
// last name share a message but focus different controls.
constexpr CRequired kBillTo[] = {
    {&COrderForm::namefirst, "You must enter a billing name", 1093},
    {&COrderForm::namelast, "You must enter a billing name", 1096},
    {&COrderForm::phone, "You must enter a billing phone number", 1105},
    {&COrderForm::address, "You must enter an billing address", 1101},
    {&COrderForm::city, "You must enter a billing city", 1095},
    {&COrderForm::zip, "You must enter a billing zip", 1097},
};

constexpr CRequired kShipTo[] = {
    {&COrderForm::namefirst_s, "You must enter a shipping name", 1094},
    {&COrderForm::namelast_s, "You must enter a shipping name", 1099},
    {&COrderForm::phone_s, "You must enter a shipping phone number", 1106},
    {&COrderForm::address_s, "You must enter a shipping address", 1104},
    {&COrderForm::city_s, "You must enter a shipping city", 1098},
    {&COrderForm::zip_s, "You must enter a shipping zip", 1100},
};

}  // namespace

bool ParseCount(const std::string& text, int& value, std::string& message) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // Empty text, or text made only of blanks, is refused as not a whole number.
  if (begin == end) {
    message = kNotAWholeNumberText;
    return false;
  }
  long long number = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      message = kNotAWholeNumberText;
      return false;
    }
    // Past the range the exact value no longer matters; stop it from growing.
    if (number <= kMaxCount) number = number * 10 + (text[i] - '0');
  }
  // Worked example "1234": number grows 1, 12, 123, then 1234 because 123 is still within range;
  // 1234 exceeds 999, so the range message is set. Long inputs stop growing near 9999, so number
  // cannot overflow.
  if (number > kMaxCount) {
    message = RangeMessage();
    return false;
  }
  // value is written only on success; every failure leaves it as it was.
  value = static_cast<int>(number);
  message.clear();
  return true;
}

bool IsEmailValid(const std::string& email) {
  return email.size() > 4 && email.find('.') != std::string::npos && email.find('@') != std::string::npos;
}

CFormRefusal CheckRequiredEntries(const COrderForm& form) {
  if (!IsEmailValid(form.email)) return {"You must enter a valid email", 1027};
  for (const CRequired& r : kBillTo) {
    if ((form.*r.Field).empty()) return {r.Message, r.Control};
  }
  // With pickup or the billing address reused, the ship-to fields are skipped and the empty
  // refusal (false) is returned.
  if (form.pickup != 0 || form.m_usebill != 0) return {};
  for (const CRequired& r : kShipTo) {
    if ((form.*r.Field).empty()) return {r.Message, r.Control};
  }
  return {};
}
