// The payment card check shared by the order form and the payment step: brand, length, prefix, expiry,
// checksum.
#pragma once

#include <string>

// Brand codes as the order form's card list numbers them (position among all brands, not among the
// brands a store accepts).
enum ECardBrand : int {
  kCardVisa = 0,
  kCardMastercard = 1,
  kCardAmericanExpress = 2,
  kCardDinersClub = 3,
  kCardDiscover = 4,
};

// Why a card was refused, in the order the checks run; kCardOk when it passes them all.
enum class ECardCheck {
  kCardOk,
  kCardExpired,
  kCardUnknownBrand,
  kCardBadLength,
  kCardBadPrefix,
  kCardNotDigits,
  kCardBadChecksum
};

// Checks a card against a given "today". month is 1..12, year the full year (2012). The number is
// taken exactly as typed: nothing is removed, so blanks between digit groups fail the length rule.
// A card is good through its expiry month.
ECardCheck CheckCard(int brand, const std::string& number, int month, int year, int currentYear,
                     int currentMonth);

// The same check against the local calendar date of now.
ECardCheck CheckCard(int brand, const std::string& number, int month, int year);

// true when CheckCard against today gives kCardOk.
bool IsCardValid(int brand, const std::string& number, int month, int year);

// A short English reason for support tools ("valid", "expired", ...).
const char* CardCheckText(ECardCheck result);

// "Visa", "Mastercard", "American Express", "Diners Club", "Discover"; "CreditCard" for any other code.
const char* CardBrandName(int brand);

// The brand code of a name as CardBrandName writes it (case-insensitive); -1 when unknown.
int CardBrandFromName(const std::string& name);

// The store's payment options (the business rules' cards-supported value), a bit set: bit k accepts
// brand k (kCardVisa to kCardDiscover), and three bits say when a card is asked for at all.
inline constexpr int kPaymentNoCardForPickup = 1 << 12;
inline constexpr int kPaymentNoCard = 1 << 13;
inline constexpr int kPaymentSecurityCodeRequired = 1 << 28;

// Whether the store accepts brand (a brand code) under options.
bool IsBrandAccepted(int options, int brand);

// Whether the customer must give a card: not when the store takes no card at all, nor for a
// pickup order when the store takes none for pickup.
bool IsCardNeeded(int options, bool pickup);
