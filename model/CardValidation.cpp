// The payment card check shared by the order form and the payment step.
#include "model/CardValidation.h"

#include <strings.h>

#include <ctime>

namespace {

// rfind from position 0 can only match at the start, so this is a prefix test. An empty prefix
// matches any text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Visa takes both 13- and 16-digit numbers. Codes outside the five brands fail here, though
// CheckCard has already refused them.
bool LengthFits(int brand, size_t length) {
  switch (brand) {
    case kCardVisa:
      return length == 13 || length == 16;
    case kCardMastercard:
      return length == 16;
    case kCardAmericanExpress:
      return length == 15;
    case kCardDinersClub:
      return length == 14;
    case kCardDiscover:
      return length == 16;
    default:
      return false;
  }
}

// Mastercard is tested on its first two characters, so 5412... passes and 5612... fails. Diners
// Club mixes three- and two-digit prefixes.
bool PrefixFits(int brand, const std::string& number) {
  switch (brand) {
    case kCardVisa:
      return StartsWith(number, "4");
    case kCardMastercard:
      return number.size() >= 2 && number[0] == '5' && number[1] >= '1' && number[1] <= '5';
    case kCardAmericanExpress:
      return StartsWith(number, "34") || StartsWith(number, "37");
    case kCardDinersClub:
      for (const char* prefix : {"300", "301", "302", "303", "36", "38"}) {
        if (StartsWith(number, prefix)) return true;
      }
      return false;
    case kCardDiscover:
      return StartsWith(number, "6011");
    default:
      return false;
  }
}

// Luhn: from the last digit backwards, every second digit (starting with the second-to-last) is
// doubled and reduced by 9 when it reaches 10.
bool ChecksumFits(const std::string& number) {
  // For 4111111111111111, the undoubled digits add up to 8, the seven doubled 1s to 14 and the
  // doubled leading 4 to 8. That makes 30, which is divisible by 10. A doubled 7 gives 14 and then
  // 5.
  int sum = 0;
  bool doubled = false;
  for (auto it = number.rbegin(); it != number.rend(); ++it) {
    int value = *it - '0';
    if (doubled) {
      value *= 2;
      if (value >= 10) value -= 9;
    }
    sum += value;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

}  // namespace

// The checks run in the order of ECardCheck and the first failure is returned, so an expired card
// reports kCardExpired whatever its number. With today in March 2012, an expiry of 3/2012 passes,
// while 2/2012 or 12/2011 is expired.
ECardCheck CheckCard(int brand, const std::string& number, int month, int year, int currentYear,
                     int currentMonth) {
  if (year < currentYear || (year == currentYear && month < currentMonth)) return ECardCheck::kCardExpired;
  if (brand < kCardVisa || brand > kCardDiscover) return ECardCheck::kCardUnknownBrand;
  if (!LengthFits(brand, number.size())) return ECardCheck::kCardBadLength;
  if (!PrefixFits(brand, number)) return ECardCheck::kCardBadPrefix;
  // A letter or symbol has a "digit value" too and could make the checksum come out right; a
  // number that is not all digits is never a card number.
  for (char c : number) {
    if (c < '0' || c > '9') return ECardCheck::kCardNotDigits;
  }
  if (!ChecksumFits(number)) return ECardCheck::kCardBadChecksum;
  return ECardCheck::kCardOk;
}

ECardCheck CheckCard(int brand, const std::string& number, int month, int year) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments. localtime_r fills the
  // caller's own tm.
  return CheckCard(brand, number, month, year, local.tm_year + 1900, local.tm_mon + 1);
}

bool IsCardValid(int brand, const std::string& number, int month, int year) {
  return CheckCard(brand, number, month, year) == ECardCheck::kCardOk;
}

// The trailing return covers values outside the enumeration, which the switch does not list.
const char* CardCheckText(ECardCheck result) {
  switch (result) {
    case ECardCheck::kCardOk:
      return "valid";
    case ECardCheck::kCardExpired:
      return "expired";
    case ECardCheck::kCardUnknownBrand:
      return "unknown card type";
    case ECardCheck::kCardBadLength:
      return "wrong number of digits for this card type";
    case ECardCheck::kCardBadPrefix:
      return "number does not start like this card type";
    case ECardCheck::kCardNotDigits:
      return "number holds characters other than digits";
    case ECardCheck::kCardBadChecksum:
      return "checksum does not match";
  }
  return "invalid";
}

namespace {
const char* const kBrandNames[] = {"Visa", "Mastercard", "American Express", "Diners Club", "Discover"};
}

// Brand codes double as indexes into kBrandNames, so the table must keep the enum's order.
const char* CardBrandName(int brand) {
  if (brand < kCardVisa || brand > kCardDiscover) return "CreditCard";
  return kBrandNames[brand];
}

// The comparison ignores case but needs the whole name, so "visa" gives 0 and "Vis" gives -1.
int CardBrandFromName(const std::string& name) {
  for (int brand = kCardVisa; brand <= kCardDiscover; ++brand) {
    if (strcasecmp(name.c_str(), kBrandNames[brand]) == 0) return brand;
  }
  return -1;
}

// Options 5 (bits 0 and 2) accept Visa and American Express. A code outside 0..4 is refused before
// any shift.
bool IsBrandAccepted(int options, int brand) {
  return brand >= kCardVisa && brand <= kCardDiscover && (options & (1 << brand)) != 0;
}

// kPaymentNoCard decides on its own. The pickup bit matters only for pickup orders, so a delivery
// order still needs a card when only that bit is set.
bool IsCardNeeded(int options, bool pickup) {
  if ((options & kPaymentNoCard) != 0) return false;
  return !(pickup && (options & kPaymentNoCardForPickup) != 0);
}
