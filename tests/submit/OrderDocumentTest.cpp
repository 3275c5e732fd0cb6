// Order details documents built from a small catalog and order, compared with documents written out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "net/CardGatewayClient.h"
#include "submit/OrderDocument.h"

namespace {

// 2011-03-01 00:00:00 UTC.
constexpr std::time_t kMarch1 = 1298937600;

// Joins document lines with CR LF; the last line ("...</laborder>") gets none.
std::string Doc(std::initializer_list<const char*> lines) {
  std::string out;
  std::size_t i = 0;
  for (const char* line : lines) {
    out += line;
    // The pre-increment counts the line just appended, so a separator follows it only while more
    // lines remain; an empty list gives an empty string and a single line gets no CR LF at all.
    if (++i < lines.size()) out += "\r\n";
  }
  return out;
}

// One row of the parameterized document test: SetUp adjusts the shared catalog, order, form and
// payment, and Expected holds the whole document text for that row.
struct CDocCase {
  const char* Name;
  // Runs after the fixture has filled in the catalog, totals and plain customer, and before
  // PricedOrderOf, so any product or photo it changes is reflected in the priced order.
  std::function<void(CCatalog&, COrder&, COrderForm&, CPaymentOutcome&)> SetUp;
  std::string Expected;
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CDocCase& row, std::ostream* os) { *os << row.Name; }

// Appends a product whose position in Products is the slot number used by CPhoto::Quantity; in the
// fixture 4x6 is slot 0, 5x7 slot 1 and 8x10 slot 2, as the rows' photos show.
void AddProduct(CCatalog& catalog, const char* name, const char* description, int applied, int total,
                int multiplier = 1) {
  auto product = std::make_unique<CProduct>();
  product->Name = name;
  product->Description = description;
  product->AppliedUnitPrice = applied;
  product->ProductTotal = total;
  // A multiplier of 2 doubles the Qty written for the product while its prices stay as given, as
  // FreeDoublesShowTenForFiveOrderedCopies shows.
  product->CopyMultiplier = multiplier;
  catalog.Products.push_back(std::move(product));
}

// Adds one photo with the given quantity per product slot and returns a reference to it, taken
// from back() after the unique_ptr has moved into the order.
CPhoto& AddPhoto(COrder& order, std::initializer_list<std::pair<int, int>> slotQuantities) {
  auto photo = std::make_unique<CPhoto>();
  for (auto [slot, quantity] : slotQuantities) photo->Quantity[slot] = quantity;
  order.Photos.push_back(std::move(photo));
  return *order.Photos.back();
}

// A shipped customer with one address line each side and everything else empty.
void PlainCustomer(COrderForm& form) {
  // Fields with the _s suffix fill the ShipTo elements and the others fill the BillTo elements, as
  // PLAIN_CUSTOMER_LINES shows.
  form.email = "ann@example.com";
  form.namefirst = "Ann";
  form.namelast = "Lee";
  form.address = "1 Elm St";
  form.city = "Salem";
  form.state = "OR";
  form.zip = "97301";
  form.phone = "555-0100";
  form.namefirst_s = "Bob";
  form.namelast_s = "Lee";
  form.address_s = "9 Oak Ave";
  form.city_s = "Bend";
  form.state_s = "OR";
  form.zip_s = "97701";
  form.phone_s = "555-0199";
}

// Forces the process time zone to UTC for each case, so kMarch1 is written as 2011-03-01T00:00:00
// in DATETIME, and puts the previous setting back afterwards.
class OrderDocumentTest : public ::testing::TestWithParam<CDocCase> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    m_oldTz = old ? old : "";
    // Whether TZ existed is kept apart from its text, so TearDown can unset it again instead of
    // leaving it set to an empty string.
    m_hadTz = old != nullptr;
    setenv("TZ", "UTC", 1);
    // tzset makes the changed TZ take effect for later local time conversions in this process.
    tzset();
  }
  void TearDown() override {
    if (m_hadTz)
      setenv("TZ", m_oldTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string m_oldTz;
  bool m_hadTz = false;
};

// Builds each row's document twice: once directly with the payment outcome, and once without it
// and then completed by AddPaymentToOrderDocument; both must equal the hand-written text.
TEST_P(OrderDocumentTest, MatchesHandWrittenDocument) {
  CCatalog catalog;
  // form.pickuploc indexes this list, so 1 selects Mall and 2 falls outside it.
  catalog.PickupLocations = {"Main Street", "Mall"};
  auto ground = std::make_unique<CShipMethod>();
  ground->Name = "Ground";
  // Only index 0 exists; the first row leaves shipmethod alone and gets Ground, while rows that
  // set 3, 9 or -1 get neither ShipMethod nor Shipping.
  catalog.ShipMethods.push_back(std::move(ground));
  // Written unchanged into the TaxPercent element.
  catalog.Tax.Percent = 6250;
  AddProduct(catalog, "4x6", "Print 4x6", 29, 145);
  AddProduct(catalog, "5x7", "Print 5x7", 99, 297);
  AddProduct(catalog, "8x10", "Print 8x10", 399, 399);
  COrder order;
  // The totals are set by hand and written as given, so they need not match the product prices;
  // Shipping is written only when a listed ship method is chosen.
  order.Totals.Subtotal = 841;
  order.Totals.Tax = 53;
  order.Totals.Total = 1394;
  order.Totals.Shipping = 500;
  COrderForm form;
  PlainCustomer(form);
  CPaymentOutcome payment;
  GetParam().SetUp(catalog, order, form, payment);
  // Priced after the row's changes, so photos and multipliers added by SetUp reach the OrderItem
  // lines.
  order.Priced = PricedOrderOf(catalog, order);

  // kMarch1 is the order time; under the fixture's UTC zone it becomes the DATETIME line.
  EXPECT_EQ(BuildOrderDocument(catalog, order, form, payment, kMarch1), GetParam().Expected);
  // A document stored before the charge and completed with its outcome afterwards is the same.
  EXPECT_EQ(AddPaymentToOrderDocument(BuildOrderDocument(catalog, order, form, {}, kMarch1), payment),
            GetParam().Expected);
}

// The shipped customer's block up to the ship-to phone, for rows that do not vary it.
#define PLAIN_CUSTOMER_LINES                                                                             \
  "<laborder><Email>ann@example.com</Email>", "<BillToName>Ann Lee</BillToName>",                        \
      "<BillToAddress>1 Elm St</BillToAddress>", "<BillToCompany></BillToCompany>",                      \
      "<BillToCity>Salem</BillToCity>", "<BillToState>OR</BillToState>", "<BillToZip>97301</BillToZip>", \
      "<BillToPhone>555-0100</BillToPhone>", "<ShipToName>Bob Lee</ShipToName>",                         \
      "<ShipToAddress>9 Oak Ave</ShipToAddress>", "<ShipToCompany></ShipToCompany>",                     \
      "<ShipToCity>Bend</ShipToCity>", "<ShipToState>OR</ShipToState>", "<ShipToZip>97701</ShipToZip>",  \
      "<ShipToPhone>555-0199</ShipToPhone>"

// The first literal has no comma before it, so rows write "</OrderItem>" PLAIN_TOTAL_LINES and the
// two adjacent literals join into the single line "</OrderItem><SubTotal>841</SubTotal>".
#define PLAIN_TOTAL_LINES                                                                     \
  "<SubTotal>841</SubTotal>", "<TaxPennies>53</TaxPennies>", "<TaxPercent>6250</TaxPercent>", \
      "<DATETIME>2011-03-01T00:00:00</DATETIME>", "<TotalPrice>1394</TotalPrice>", "</laborder>"

// Each row's Name states the rule it shows, and its SetUp changes only what that rule needs,
// starting from the fixture's plain customer and catalog.
const CDocCase kDocCases[] = {
    {"SecondAddressLineWithoutCompanyMovesFirstLineToCompany",
     [](CCatalog&, COrder& order, COrderForm& form, CPaymentOutcome&) {
       // The billing side has a second line and no company, so BillToAddress becomes Suite 5 and
       // BillToCompany takes 1 Elm St; the ship side has a company, so its two lines join with a
       // space into 9 Oak Ave Apt 2.
       form.address2 = "Suite 5";
       form.address2_s = "Apt 2";
       form.company_s = "Acme";
       // Slot 0 is the 4x6 product, giving one OrderItem with Qty 1 at unit price 29.
       AddPhoto(order, {{0, 1}});
     },
     Doc({"<laborder><Email>ann@example.com</Email>",
          "<BillToName>Ann Lee</BillToName>",
          "<BillToAddress>Suite 5</BillToAddress>",
          "<BillToCompany>1 Elm St</BillToCompany>",
          "<BillToCity>Salem</BillToCity>",
          "<BillToState>OR</BillToState>",
          "<BillToZip>97301</BillToZip>",
          "<BillToPhone>555-0100</BillToPhone>",
          "<ShipToName>Bob Lee</ShipToName>",
          "<ShipToAddress>9 Oak Ave Apt 2</ShipToAddress>",
          "<ShipToCompany>Acme</ShipToCompany>",
          "<ShipToCity>Bend</ShipToCity>",
          "<ShipToState>OR</ShipToState>",
          "<ShipToZip>97701</ShipToZip>",
          "<ShipToPhone>555-0199</ShipToPhone>",
          "<ShipMethod>Ground</ShipMethod>",
          "<Shipping>500</Shipping>",
          "<PromoDiscount>0</PromoDiscount>",
          "<PromoCode></PromoCode>",
          "<APPVER>1276</APPVER>",
          "<OrderItem>",
          "<Name>4x6</Name>",
          "<Description>Print 4x6</Description>",
          "<Qty>1</Qty>",
          "<UnitPrice>29</UnitPrice>",
          "<ProductTotal>145</ProductTotal>",
          "</OrderItem><SubTotal>841</SubTotal>",
          "<TaxPennies>53</TaxPennies>",
          "<TaxPercent>6250</TaxPercent>",
          "<DATETIME>2011-03-01T00:00:00</DATETIME>",
          "<TotalPrice>1394</TotalPrice>",
          "</laborder>"})},
    {"PickupWritesSevenEmptyShipToElementsAndNoShipping",
     [](CCatalog& catalog, COrder& order, COrderForm& form, CPaymentOutcome&) {
       // Pickup writes all seven ShipTo elements empty, with ShipToCompany before ShipToAddress,
       // and leaves out ShipMethod and Shipping.
       form.pickup = 1;
       // Index 1 into PickupLocations gives PickupMethod Mall.
       form.pickuploc = 1;
       form.m_promo = "SPRING";
       catalog.CardsAccepted = 1 | 0x1000;  // no card details for pickup orders
       // The number is filled in, so the expected lines show that it is held back for this pickup
       // order rather than merely absent.
       form.Card.Number = "4111111111111111";
       // Written as PromoDiscount 25 alongside the form's PromoCode SPRING.
       order.Totals.Discount = 25;
       // Slot 2 is 8x10, written at unit price 399 and product total 399.
       AddPhoto(order, {{2, 1}});
     },
     Doc({"<laborder><Email>ann@example.com</Email>",
          "<BillToName>Ann Lee</BillToName>",
          "<BillToAddress>1 Elm St</BillToAddress>",
          "<BillToCompany></BillToCompany>",
          "<BillToCity>Salem</BillToCity>",
          "<BillToState>OR</BillToState>",
          "<BillToZip>97301</BillToZip>",
          "<BillToPhone>555-0100</BillToPhone>",
          "<ShipToName></ShipToName>",
          "<ShipToCompany></ShipToCompany>",
          "<ShipToAddress></ShipToAddress>",
          "<ShipToCity></ShipToCity>",
          "<ShipToState></ShipToState>",
          "<ShipToZip></ShipToZip>",
          "<ShipToPhone></ShipToPhone>",
          "<PickupMethod>Mall</PickupMethod>",
          "<PromoDiscount>25</PromoDiscount>",
          "<PromoCode>SPRING</PromoCode>",
          "<APPVER>1276</APPVER>",
          "<OrderItem>",
          "<Name>8x10</Name>",
          "<Description>Print 8x10</Description>",
          "<Qty>1</Qty>",
          "<UnitPrice>399</UnitPrice>",
          "<ProductTotal>399</ProductTotal>",
          "</OrderItem>" PLAIN_TOTAL_LINES})},
    {"PickupLocationOutsideListIsLeftOut",
     [](CCatalog&, COrder&, COrderForm& form, CPaymentOutcome&) {
       form.pickup = 1;
       // Index 2 is past the two-entry list, so no PickupMethod line is written while the ShipTo
       // elements stay empty; with no photos there are no OrderItem elements.
       form.pickuploc = 2;
     },
     Doc({"<laborder><Email>ann@example.com</Email>", "<BillToName>Ann Lee</BillToName>",
          "<BillToAddress>1 Elm St</BillToAddress>", "<BillToCompany></BillToCompany>",
          "<BillToCity>Salem</BillToCity>", "<BillToState>OR</BillToState>", "<BillToZip>97301</BillToZip>",
          "<BillToPhone>555-0100</BillToPhone>", "<ShipToName></ShipToName>",
          "<ShipToCompany></ShipToCompany>", "<ShipToAddress></ShipToAddress>", "<ShipToCity></ShipToCity>",
          "<ShipToState></ShipToState>", "<ShipToZip></ShipToZip>", "<ShipToPhone></ShipToPhone>",
          "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>", "<APPVER>1276</APPVER>",
          PLAIN_TOTAL_LINES})},
    {"TwoAndThreeCopiesOfOneProductMakeOneLineInOrderOfFirstUse",
     [](CCatalog&, COrder& order, COrderForm& form, CPaymentOutcome&) {
       form.shipmethod = 3;  // outside the method list: no ShipMethod or Shipping
       // The first photo uses 5x7, so it is listed first; the second photo adds three more for a
       // Qty of 5, and brings in 4x6 with 4, listed second.
       AddPhoto(order, {{1, 2}});
       AddPhoto(order, {{0, 4}, {1, 3}});
     },
     Doc({PLAIN_CUSTOMER_LINES, "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>",
          "<APPVER>1276</APPVER>", "<OrderItem>", "<Name>5x7</Name>", "<Description>Print 5x7</Description>",
          "<Qty>5</Qty>", "<UnitPrice>99</UnitPrice>", "<ProductTotal>297</ProductTotal>",
          "</OrderItem><OrderItem>", "<Name>4x6</Name>", "<Description>Print 4x6</Description>",
          "<Qty>4</Qty>", "<UnitPrice>29</UnitPrice>", "<ProductTotal>145</ProductTotal>",
          "</OrderItem>" PLAIN_TOTAL_LINES})},
    {"FreeDoublesShowTenForFiveOrderedCopies",
     [](CCatalog& catalog, COrder& order, COrderForm& form, CPaymentOutcome&) {
       // -1 lies before the method list, so again no ShipMethod or Shipping is written.
       form.shipmethod = -1;
       // Doubling 4x6 turns five ordered copies into Qty 10, while UnitPrice 29 and ProductTotal
       // 145 stay the catalog values.
       catalog.Products[0]->CopyMultiplier = 2;
       AddPhoto(order, {{0, 5}});
     },
     Doc({PLAIN_CUSTOMER_LINES, "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>",
          "<APPVER>1276</APPVER>", "<OrderItem>", "<Name>4x6</Name>", "<Description>Print 4x6</Description>",
          "<Qty>10</Qty>", "<UnitPrice>29</UnitPrice>", "<ProductTotal>145</ProductTotal>",
          "</OrderItem>" PLAIN_TOTAL_LINES})},
    {"CardPaymentWithGatewayTextsCdAndInstructions",
     [](CCatalog& catalog, COrder& order, COrderForm& form, CPaymentOutcome& payment) {
       form.shipmethod = 9;
       // The angle brackets and ampersand come out as &lt;, &gt; and &amp; in SpecialInstructions.
       form.SpecialInstructions = "Matte <please> & thanks";
       // Neither 0x1000 nor 0x2000 is set, so the card details are written.
       catalog.CardsAccepted = 1 | 2;
       catalog.CDOffer.PricePennies = 795;
       // In the expected lines card type 1 is written as Mastercard, and expiry fields 2 and 5 are
       // written as CCExpMonth 3 and CCExpYear 2012.
       form.Card = {1, "5500000000000004", 2, 5, "123"};
       // Written as CDQTY and CDDONE, next to the catalog's CD price in CDUNITPRICEPENNIES.
       order.CDQuantity = 2;
       order.CDDone = 1;
       // These outcome texts follow the card elements, which is where AddPaymentToOrderDocument
       // must also place them in the document built without payment.
       payment.TransactionDetails = "Transaction Approved: 42";
       payment.BillingStatus = "Paid";  // transaction code left empty: no element
     },
     Doc({PLAIN_CUSTOMER_LINES, "<PaymentOption>Mastercard</PaymentOption>",
          "<CreditCardNumber>5500000000000004</CreditCardNumber>", "<CCExpMonth>3</CCExpMonth>",
          "<CCExpYear>2012</CCExpYear>", "<CCSecurityCode>123</CCSecurityCode>",
          "<TransactionDetails>Transaction Approved: 42</TransactionDetails>",
          "<BillingStatus>Paid</BillingStatus>",
          "<SpecialInstructions>Matte &lt;please&gt; &amp; thanks</SpecialInstructions>",
          "<CDDONE>1</CDDONE>", "<CDQTY>2</CDQTY>", "<CDUNITPRICEPENNIES>795</CDUNITPRICEPENNIES>",
          "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>", "<APPVER>1276</APPVER>",
          PLAIN_TOTAL_LINES})},
    {"CardsNeverSentKeepsCardOutEvenWhenShipped",
     [](CCatalog& catalog, COrder&, COrderForm& form, CPaymentOutcome&) {
       form.shipmethod = 9;
       // Bit 0x2000 refuses card details for shipped orders too, so no card lines appear even
       // though a full card is filled in.
       catalog.CardsAccepted = 1 | 0x2000;
       form.Card = {7, "4111111111111111", 0, 0, "999"};
     },
     Doc({PLAIN_CUSTOMER_LINES, "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>",
          "<APPVER>1276</APPVER>", PLAIN_TOTAL_LINES})},
    {"UnknownCardTypeIsCreditCardAndNotForPickupStillSendsShippedCard",
     [](CCatalog& catalog, COrder&, COrderForm& form, CPaymentOutcome&) {
       form.shipmethod = 9;
       // Only 0x1000 is set and the order is shipped, so card details go out; type 7 has no name
       // and is written as CreditCard, and fields 11 and 9 give month 12 and year 2016.
       catalog.CardsAccepted = 0x1000;
       // The empty security code still produces an empty CCSecurityCode element.
       form.Card = {7, "4111111111111111", 11, 9, ""};
     },
     Doc({PLAIN_CUSTOMER_LINES, "<PaymentOption>CreditCard</PaymentOption>",
          "<CreditCardNumber>4111111111111111</CreditCardNumber>", "<CCExpMonth>12</CCExpMonth>",
          "<CCExpYear>2016</CCExpYear>", "<CCSecurityCode></CCSecurityCode>",
          "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>", "<APPVER>1276</APPVER>",
          PLAIN_TOTAL_LINES})},
    {"MarkupAndAccentInCustomerValuesAreEscaped",
     [](CCatalog&, COrder&, COrderForm& form, CPaymentOutcome&) {
       // The form is reset first, so every customer value is empty apart from the name; the empty
       // ship-to first and last names still join into a single space in ShipToName.
       form = {};
       // The single byte 0xE9 is written as the character reference &#233;, its decimal value.
       form.namefirst = "Ren\xE9";
       // The apostrophe, ampersand and double quotes become &apos;, &amp; and &quot;.
       form.namelast = "O'Hara & \"Sons\"";
       form.shipmethod = 9;
     },
     Doc({"<laborder><Email></Email>",
          "<BillToName>Ren&#233; O&apos;Hara &amp; &quot;Sons&quot;</BillToName>",
          "<BillToAddress></BillToAddress>", "<BillToCompany></BillToCompany>", "<BillToCity></BillToCity>",
          "<BillToState></BillToState>", "<BillToZip></BillToZip>", "<BillToPhone></BillToPhone>",
          "<ShipToName> </ShipToName>", "<ShipToAddress></ShipToAddress>", "<ShipToCompany></ShipToCompany>",
          "<ShipToCity></ShipToCity>", "<ShipToState></ShipToState>", "<ShipToZip></ShipToZip>",
          "<ShipToPhone></ShipToPhone>", "<PromoDiscount>0</PromoDiscount>", "<PromoCode></PromoCode>",
          "<APPVER>1276</APPVER>", PLAIN_TOTAL_LINES})},
};

// Cases are named after each row's Name, so every Name must be a unique, valid test name.
INSTANTIATE_TEST_SUITE_P(Cases, OrderDocumentTest, ::testing::ValuesIn(kDocCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each row gives the accepted-cards value, whether the order is a pickup, and the expected answer:
// 0x1000 refuses only pickups, 0x2000 refuses every order, and low bits alone such as 0x1F refuse
// nothing.
TEST(CardDetailsAllowedTest, FollowsTheCardsSupportedBits) {
  struct {
    int Cards;
    bool Pickup;
    bool Allowed;
  } const rows[] = {
      {0, false, true},       {0, true, true},        {0x1000, false, true}, {0x1000, true, false},
      {0x2000, false, false}, {0x3000, false, false}, {0x1F, true, true},
  };
  for (const auto& row : rows) {
    // The streamed values identify the failing row.
    EXPECT_EQ(CardDetailsAllowed(row.Cards, row.Pickup), row.Allowed)
        << row.Cards << " pickup " << row.Pickup;
  }
}

// The copy of a document that leaves the secure order session: card elements masked, the rest kept.
struct CMaskCase {
  const char* Name;
  std::string Document;
  std::string Expected;
};
void PrintTo(const CMaskCase& row, std::ostream* os) { *os << row.Name; }

class MaskCardDetailsTest : public ::testing::TestWithParam<CMaskCase> {};

// MaskCardDetails works on the text alone, so rows can be fragments rather than whole documents.
TEST_P(MaskCardDetailsTest, KeepsLastFourDigitsAndNoSecurityCode) {
  EXPECT_EQ(MaskCardDetails(GetParam().Document), GetParam().Expected);
}

// The number keeps its last four characters and every earlier character, blanks included, becomes
// an asterisk, so fifteen characters give eleven asterisks; the security code is emptied, and a
// value cut off before its closing tag is dropped entirely.
const CMaskCase kMaskCases[] = {
    {"SixteenDigitsAndCode",
     "<laborder><PaymentOption>Visa</PaymentOption>\r\n<CreditCardNumber>4111111111111111</"
     "CreditCardNumber>\r\n"
     "<CCExpMonth>3</CCExpMonth>\r\n<CCSecurityCode>123</CCSecurityCode>\r\n<TotalPrice>9</TotalPrice>\r\n</"
     "laborder>",
     "<laborder><PaymentOption>Visa</PaymentOption>\r\n<CreditCardNumber>************1111</"
     "CreditCardNumber>\r\n"
     "<CCExpMonth>3</CCExpMonth>\r\n<CCSecurityCode></CCSecurityCode>\r\n<TotalPrice>9</TotalPrice>\r\n</"
     "laborder>"},
    {"ThirteenDigitsWithBlanks", "<CreditCardNumber>4222 2222 22222</CreditCardNumber>",
     "<CreditCardNumber>***********2222</CreditCardNumber>"},
    {"FourCharactersAreAllHidden",
     "<CreditCardNumber>1234</CreditCardNumber><CCSecurityCode>9</CCSecurityCode>",
     "<CreditCardNumber>****</CreditCardNumber><CCSecurityCode></CCSecurityCode>"},
    {"NoCardLeavesTheDocumentAlone",
     "<laborder><Email>a@b.c</Email>\r\n<TotalPrice>9</TotalPrice>\r\n</laborder>",
     "<laborder><Email>a@b.c</Email>\r\n<TotalPrice>9</TotalPrice>\r\n</laborder>"},
    {"EveryOccurrenceIsMasked",
     "<CreditCardNumber>5500000000000004</CreditCardNumber><CreditCardNumber>4111111111111111</"
     "CreditCardNumber>",
     "<CreditCardNumber>************0004</CreditCardNumber><CreditCardNumber>************1111</"
     "CreditCardNumber>"},
    {"CutInsideTheNumberKeepsNoneOfIt", "<Email>x</Email><CreditCardNumber>41111111",
     "<Email>x</Email><CreditCardNumber>"},
    {"CutInsideTheCodeKeepsNoneOfIt", "<CCSecurityCode>12", "<CCSecurityCode>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MaskCardDetailsTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Checks on a built document that masking changes only the card number and the security code and
// keeps every other byte.
TEST(MaskCardDetailsTest, BuiltDocumentDiffersOnlyInTheCardElements) {
  CCatalog catalog;
  // No refusing bit is set, so card details are written, which the ASSERT below confirms before
  // masking is checked.
  catalog.CardsAccepted = 1;
  COrder order;
  COrderForm form;
  form.Card = {0, "4111111111111111", 2, 5, "737"};
  form.namefirst = "Ann";
  const std::string document = BuildOrderDocument(catalog, order, form, CPaymentOutcome{}, kMarch1);
  ASSERT_NE(document.find("4111111111111111"), std::string::npos);

  std::string expected = document;
  // The expected copy swaps the sixteen digits for twelve asterisks followed by 1111, and empties
  // the security code by turning >737< into ><.
  expected.replace(expected.find("4111111111111111"), 16, "************1111");
  expected.replace(expected.find(">737<"), 5, "><");
  EXPECT_EQ(MaskCardDetails(document), expected);
}

}  // namespace
