// The order details document sent with an order, and the rules that decide what it carries.
#pragma once

#include <ctime>
#include <string>

class CCatalog;
class COrder;
struct COrderForm;
struct CPaymentOutcome;
struct CPricedOrder;

// Version number written into every order document.
inline constexpr int kOrderDocumentAppVersion = 1276;

// Cards-supported bits that keep the card details out of the documents and away from the gateway.
inline constexpr int kCardsNeverSent = 0x2000;
inline constexpr int kCardsNotForPickup = 0x1000;

// Whether card details are sent for an order: never with kCardsNeverSent; not for a pickup order
// with kCardsNotForPickup; otherwise always. The caller checks that a card number was entered.
bool CardDetailsAllowed(int cardsSupported, bool pickup);

// The element names under which a kind of document carries the card.
struct CCardElementNames {
  const char* PaymentType;
  const char* Number;
  const char* ExpiryMonth;
  const char* ExpiryYear;
  const char* SecurityCode;
};
// The order document sent with an order, and the stand-alone export's document.
inline constexpr CCardElementNames kOrderDocumentCardElements{"PaymentOption", "CreditCardNumber",
                                                              "CCExpMonth", "CCExpYear", "CCSecurityCode"};
inline constexpr CCardElementNames kExportCardElements{
    "paymenttype", "creditcardnumber", "creditcardexpiremon", "creditcardexpireyear", "CCSecurityCode"};

// Appends the card of form under names (the brand's name, the number, month 1-12, the four-digit
// year, the security code) when the form holds a card number and cardsSupported allows card details
// for the form's delivery (CardDetailsAllowed). true when the card was written.
bool WriteCardElements(const COrderForm& form, int cardsSupported, const CCardElementNames& names,
                       std::string& doc);

// An address as the documents carry it, from line 1, line 2 and company as entered: without line 2
// the lines stay; with line 2 and no company, line 2 is the address and line 1 moves into the
// company slot; with both, the address is "line1 line2" and the company stays.
struct CDocAddress {
  std::string Address;
  std::string Company;
};
CDocAddress ApplyAddressRule(const std::string& line1, const std::string& line2, const std::string& company);

// The text shown for a card brand code (0 Visa ... 4 Discover), "CreditCard" for anything else.
std::string PaymentOptionName(int cardType);

// Appends the customer, delivery and payment elements (the card is the form's; shipping, CD and
// discount are the priced order's, order.Priced). payment holds what the card gateway left (its
// empty texts are left out).
void BuildOrderDetails(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                       const CPaymentOutcome& payment, std::string& doc);

// Appends one OrderItem block per product name of the priced order, in the order the photos first
// use them, then the priced totals, stamped with now.
void BuildOrderLines(const CCatalog& catalog, const CPricedOrder& priced, std::time_t now, std::string& doc);

// A document built before the card was charged (with an empty payment) completed with the
// payment's elements, in the place where BuildOrderDetails writes them: right after the card's
// security code. A document without card details is returned unchanged.
std::string AddPaymentToOrderDocument(const std::string& document, const CPaymentOutcome& payment);

// A card number as receipts and logs show it: every character but the last four digits becomes
// '*' ("************1111"); a number of four characters or fewer is all '*'.
std::string MaskCardNumber(const std::string& number);

// The copy of an order document that may leave the verified order session (the web-service order
// log, support dumps): the text of every CreditCardNumber element masked by MaskCardNumber and
// every CCSecurityCode element emptied. Everything else stays byte for byte.
std::string MaskCardDetails(const std::string& document);

// "<laborder>" + details + lines + "</laborder>", from the order as last priced (order.Priced).
std::string BuildOrderDocument(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                               const CPaymentOutcome& payment, std::time_t now);
