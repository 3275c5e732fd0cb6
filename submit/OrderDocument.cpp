// Builds the order details document: customer, delivery, payment, order lines and totals.
#include "submit/OrderDocument.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "net/CardGatewayClient.h"
#include "rules/XmlWriter.h"

namespace {

void Text(const char* name, const std::string& value, std::string& doc) {
  WriteTextElement(name, value, doc);
}

// Unlike Text, an empty value writes no element at all.
void TextIfAny(const char* name, const std::string& value, std::string& doc) {
  if (!value.empty()) Text(name, value, doc);
}

// The payment's elements; they follow the card's security code.
void AppendPayment(const CPaymentOutcome& payment, std::string& doc) {
  // AddPaymentToOrderDocument inserts this same sequence right after the security code, so both
  // documents get the payment elements in one order.
  TextIfAny("TransactionDetails", payment.TransactionDetails, doc);
  TextIfAny("BillingStatus", payment.BillingStatus, doc);
  TextIfAny("TransactionCode", payment.TransactionCode, doc);
}

// The match includes the line break, so AddPaymentToOrderDocument finds the element only when its
// close is followed by "\r\n", and inserts after that break.
constexpr const char* kSecurityCodeEnd = "</CCSecurityCode>\r\n";

}  // namespace

// Gives {address, company}. With line2 empty: line1 and company as they are. With company empty,
// line1 is taken as the company: ("Acme Ltd", "5 Oak Rd", "") gives address "5 Oak Rd", company
// "Acme Ltd". With both: ("5 Oak Rd", "Unit 2", "Acme") gives "5 Oak Rd Unit 2" and "Acme".
CDocAddress ApplyAddressRule(const std::string& line1, const std::string& line2, const std::string& company) {
  if (line2.empty()) return {line1, company};
  if (company.empty()) return {line2, line1};
  return {line1 + " " + line2, company};
}

// kCardsNeverSent wins over kCardsNotForPickup; with neither bit set card details are always
// allowed.
bool CardDetailsAllowed(int cardsSupported, bool pickup) {
  if (cardsSupported & kCardsNeverSent) return false;
  if (cardsSupported & kCardsNotForPickup) return !pickup;
  return true;
}

std::string PaymentOptionName(int cardType) { return CardBrandName(cardType); }

// The result tells the caller whether card elements were written, which decides whether payment
// elements follow. Expiry is kept as list indices: month index 0 is written as 1, year index 0 as
// 2007.
bool WriteCardElements(const COrderForm& form, int cardsSupported, const CCardElementNames& names,
                       std::string& doc) {
  if (form.Card.Number.empty() || !CardDetailsAllowed(cardsSupported, form.pickup != 0)) return false;
  Text(names.PaymentType, PaymentOptionName(form.Card.Type), doc);
  Text(names.Number, form.Card.Number, doc);
  WriteIntElement(names.ExpiryMonth, form.Card.ExpiryMonthIndex + 1, doc);
  WriteIntElement(names.ExpiryYear, form.Card.ExpiryYearIndex + 2007, doc);
  Text(names.SecurityCode, form.Card.SecurityCode, doc);
  return true;
}

void BuildOrderDetails(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                       const CPaymentOutcome& payment, std::string& doc) {
  const bool pickup = form.pickup != 0;

  Text("Email", form.email, doc);
  Text("BillToName", form.namefirst + " " + form.namelast, doc);
  const CDocAddress bill = ApplyAddressRule(form.address, form.address2, form.company);
  Text("BillToAddress", bill.Address, doc);
  Text("BillToCompany", bill.Company, doc);
  Text("BillToCity", form.city, doc);
  Text("BillToState", form.state, doc);
  Text("BillToZip", form.zip, doc);
  Text("BillToPhone", form.phone, doc);

  // For pickup the ship-to elements are still written, empty, so the document has the same
  // elements either way.
  if (pickup) {
    for (const char* name : {"ShipToName", "ShipToCompany", "ShipToAddress", "ShipToCity", "ShipToState",
                             "ShipToZip", "ShipToPhone"}) {
      Text(name, "", doc);
    }
  } else {
    Text("ShipToName", form.namefirst_s + " " + form.namelast_s, doc);
    const CDocAddress ship = ApplyAddressRule(form.address_s, form.address2_s, form.company_s);
    Text("ShipToAddress", ship.Address, doc);
    Text("ShipToCompany", ship.Company, doc);
    Text("ShipToCity", form.city_s, doc);
    Text("ShipToState", form.state_s, doc);
    Text("ShipToZip", form.zip_s, doc);
    Text("ShipToPhone", form.phone_s, doc);
  }

  if (WriteCardElements(form, catalog.CardsAccepted, kOrderDocumentCardElements, doc))
    AppendPayment(payment, doc);

  if (pickup) {
    // A pickup or ship method index outside its catalog list writes no method element; without a
    // valid ship method no Shipping amount is written either.
    if (form.pickuploc >= 0 && static_cast<std::size_t>(form.pickuploc) < catalog.PickupLocations.size()) {
      Text("PickupMethod", catalog.PickupLocations[form.pickuploc], doc);
    }
  } else if (form.shipmethod >= 0 && static_cast<std::size_t>(form.shipmethod) < catalog.ShipMethods.size()) {
    Text("ShipMethod", catalog.ShipMethods[form.shipmethod]->Name, doc);
    WriteIntElement("Shipping", order.Priced.Totals.Shipping, doc);
  }

  TextIfAny("SpecialInstructions", form.SpecialInstructions, doc);
  const CPricedCD& cd = order.Priced.CD;
  if (cd.Quantity > 0) {
    WriteIntElement("CDDONE", order.CDDone, doc);
    WriteIntElement("CDQTY", cd.Quantity, doc);
    WriteIntElement("CDUNITPRICEPENNIES", cd.UnitPrice, doc);
  }
  WriteIntElement("PromoDiscount", order.Priced.Totals.Discount, doc);
  Text("PromoCode", form.m_promo, doc);
  WriteIntElement("APPVER", kOrderDocumentAppVersion, doc);
}

void BuildOrderLines(const CCatalog& catalog, const CPricedOrder& priced, std::time_t now, std::string& doc) {
  // The lab's lines go by product name: two products of one name make one line, with the copies of
  // both and the prices of the one used first.
  struct CLine {
    const CPricedLine* First;
    std::int64_t Copies;
  };
  std::vector<CLine> lines;
  // FirstUse holds indices into Lines; indices outside it are skipped, and output lines follow the
  // order in which each name first appears.
  for (const int index : priced.FirstUse) {
    if (index < 0 || static_cast<std::size_t>(index) >= priced.Lines.size()) continue;
    const CPricedLine& priceLine = priced.Lines[index];
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const CLine& l) { return l.First->Name == priceLine.Name; });
    if (line == lines.end()) {
      // The pointer refers into priced.Lines, which outlives lines within this function.
      lines.push_back({&priceLine, priceLine.Copies});
    } else {
      line->Copies += priceLine.Copies;
    }
  }
  for (const CLine& line : lines) {
    doc += "<OrderItem>\r\n";
    Text("Name", line.First->Name, doc);
    Text("Description", line.First->Description, doc);
    // Copies are summed in 64 bits and capped: two lines of 2000000000 copies each are written as
    // 2147483647.
    WriteIntElement("Qty", static_cast<int>(std::min<std::int64_t>(line.Copies, INT32_MAX)), doc);
    WriteIntElement("UnitPrice", line.First->UnitPrice, doc);
    // With lines "4x6" of 10 and 5 copies, Qty is 15 while UnitPrice and ProductTotal come only
    // from the first "4x6" line.
    WriteIntElement("ProductTotal", line.First->LineTotal, doc);
    doc += "</OrderItem>";
  }
  WriteIntElement("SubTotal", priced.Totals.Subtotal, doc);
  WriteIntElement("TaxPennies", priced.Totals.Tax, doc);
  WriteIntElement("TaxPercent", catalog.Tax.Percent, doc);
  Text("DATETIME", FormatDocumentTime(now), doc);
  WriteIntElement("TotalPrice", priced.Totals.Total, doc);
}

std::string MaskCardNumber(const std::string& number) {
  // Up to four characters are all masked; "4111111111111111" becomes twelve stars followed by
  // "1111".
  const std::size_t shown = number.size() > 4 ? 4 : 0;
  return std::string(number.size() - shown, '*') + number.substr(number.size() - shown);
}

std::string MaskCardDetails(const std::string& document) {
  std::string out = document;
  for (const auto& [open, close, keepLastFour] :
       {std::tuple{"<CreditCardNumber>", "</CreditCardNumber>", true},
        std::tuple{"<CCSecurityCode>", "</CCSecurityCode>", false}}) {
    const std::string_view openTag = open;
    // The search resumes after the replaced text, so the masked value is not scanned again; the
    // security code is emptied while the number keeps its last four digits.
    for (std::size_t at = out.find(openTag); at != std::string::npos; at = out.find(openTag, at)) {
      const std::size_t begin = at + openTag.size();
      const std::size_t end = out.find(close, begin);
      if (end == std::string::npos) {
        out.erase(begin);  // a document cut inside the element keeps nothing of its text
        break;
      }
      const std::string masked =
          keepLastFour ? MaskCardNumber(out.substr(begin, end - begin)) : std::string();
      out.replace(begin, end - begin, masked);
      at = begin + masked.size();
    }
  }
  return out;
}

std::string BuildOrderDocument(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                               const CPaymentOutcome& payment, std::time_t now) {
  std::string doc = "<laborder>";
  BuildOrderDetails(catalog, order, form, payment, doc);
  BuildOrderLines(catalog, order.Priced, now, doc);
  doc += "</laborder>";
  return doc;
}

std::string AddPaymentToOrderDocument(const std::string& document, const CPaymentOutcome& payment) {
  // Element values are escaped, so the closing tag can only be the element's own.
  const std::size_t at = document.find(kSecurityCodeEnd);
  // A document without the security code element, such as one whose card details were not allowed,
  // is returned unchanged.
  if (at == std::string::npos) return document;
  std::string elements;
  AppendPayment(payment, elements);
  std::string completed = document;
  // Only the first security code close is used; the payment elements go directly after it.
  completed.insert(at + std::char_traits<char>::length(kSecurityCodeEnd), elements);
  return completed;
}
