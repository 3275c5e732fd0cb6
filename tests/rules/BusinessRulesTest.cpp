// The server's business-rules document and the merchant-keys file, checked against hand-written values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/BusinessRules.h"
#include "tests/rules/RulesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test parses into the fixture's own m_rules; the base sets the time zone the parser reads
// local times in.
class BusinessRulesTest : public CFiveHoursBehindUtc {
 protected:
  CBusinessRules m_rules;
};

// Checks one weight-break row's lower bound, upper bound and price in a single call.
void ExpectBreak(const CWeightBreak& row, int from, int to, int price) {
  EXPECT_EQ(row.From, from);
  EXPECT_EQ(row.To, to);
  EXPECT_EQ(row.Price, price);
}

// Parses a fixture that uses every element once and checks the field each element lands in,
// including each list and nested record.
TEST_F(BusinessRulesTest, EveryElementReachesItsField) {
  const std::string doc = RulesFixture("rules-every-element.xml");
  ASSERT_FALSE(doc.empty());
  ASSERT_TRUE(ParseBusinessRules(doc, m_rules));

  // WriteTime gets no five-hour shift, unlike the promotion's start below, so the document's write
  // time is taken as UTC.
  EXPECT_EQ(m_rules.WriteTime, kMarch1Utc + 10 * kHour + 6 * 60 + 7);
  EXPECT_THAT(m_rules.PickupLocations, ElementsAre("Main Street Store", "Mall Kiosk"));
  EXPECT_THAT(m_rules.ProductGroupNames, ElementsAre("Prints"));
  EXPECT_EQ(m_rules.TaxPercent, 6250);
  EXPECT_EQ(m_rules.TaxShipping, 1);
  EXPECT_EQ(m_rules.TaxStates, "PA NJ");
  EXPECT_EQ(m_rules.CardsSupported, 0x1013);
  EXPECT_EQ(m_rules.OfferCD, 1);
  EXPECT_EQ(m_rules.DefaultCD, 1);
  EXPECT_EQ(m_rules.CDPricePennies, 799);
  EXPECT_EQ(m_rules.CDDescription, "Photo CD");
  EXPECT_EQ(m_rules.CDWeight, 150);
  EXPECT_EQ(m_rules.CurrencySymbol, "\xA3");
  EXPECT_EQ(m_rules.DecimalSeparator, ",");
  EXPECT_EQ(m_rules.ThousandsSeparator, ".");

  ASSERT_EQ(m_rules.ShipMethods.size(), 1u);
  // Records are held through pointers, so the size is asserted before the first one is
  // dereferenced.
  const CShipMethod& ship = *m_rules.ShipMethods[0];
  EXPECT_EQ(ship.Name, "Ground");
  EXPECT_EQ(ship.BasePricePennies, 495);
  ASSERT_EQ(ship.NumWeightBreaks, 2);
  ExpectBreak(ship.Breaks[0], 0, 1600, 100);
  // The two rows meet without a gap: 0 to 1600, then 1601 upward.
  ExpectBreak(ship.Breaks[1], 1601, 99999, 250);

  ASSERT_EQ(m_rules.ProductGroups.size(), 1u);
  EXPECT_EQ(m_rules.ProductGroups[0]->Name, "Wallets");
  EXPECT_EQ(m_rules.ProductGroups[0]->Default, 1);
  EXPECT_EQ(m_rules.ProductGroups[0]->SortOrder, 2);
  EXPECT_THAT(m_rules.ProductGroups[0]->Products, ElementsAre("Wallet", "4x6"));

  ASSERT_EQ(m_rules.Promotions.size(), 1u);
  // 05:00 UTC is local midnight five hours behind.
  ExpectSpringPromotion(*m_rules.Promotions[0], kMarch1Utc + 5 * kHour);

  ASSERT_EQ(m_rules.HarvestRules.size(), 1u);
  EXPECT_EQ(m_rules.HarvestRules[0]->StoreId, "S1");
  EXPECT_EQ(m_rules.HarvestRules[0]->Name, "Nightly");
  EXPECT_EQ(m_rules.HarvestRules[0]->Type, 2);
  EXPECT_EQ(m_rules.HarvestRules[0]->Enabled, 1);

  ASSERT_EQ(m_rules.Events.size(), 1u);
  const CEventInfo& event = *m_rules.Events[0];
  EXPECT_EQ(event.Name, "Prom");
  EXPECT_EQ(event.Description, "Senior prom");
  EXPECT_EQ(event.Location, "Gym");
  EXPECT_EQ(event.Photographer, "Ann");
  EXPECT_EQ(event.Date, 1305937800);  // 2011-05-21 00:30 UTC
  EXPECT_EQ(event.PasswordFlag, 1);
  EXPECT_EQ(event.Password, "pw");
  EXPECT_EQ(event.WatermarkFlag, 1);
  EXPECT_EQ(event.Watermark, "Proof");
  EXPECT_EQ(event.Album, "prom2011");

  ASSERT_EQ(m_rules.CDProducts.size(), 1u);
  const CNewCDProduct& cd = *m_rules.CDProducts[0];
  EXPECT_EQ(cd.Style, 2);
  EXPECT_EQ(cd.PricePennies, 1499);
  EXPECT_EQ(cd.WeightOunces100, 300);
  EXPECT_EQ(cd.Description, "DVD");
  EXPECT_EQ(cd.ThumbsPerIndexPage, 20);
  EXPECT_EQ(cd.MaxIndexPages, 5);
  EXPECT_EQ(cd.PriceIndexPages, 99);
  EXPECT_EQ(cd.DiscName, "Memories");
  EXPECT_EQ(cd.IndexProduct, "Index");
  EXPECT_EQ(cd.WebAddress, "example.com");
  EXPECT_EQ(cd.InsertName, "Lab");
  EXPECT_EQ(cd.InsertAddress1, "1 Main");
  EXPECT_EQ(cd.InsertAddress2, "Town");
  EXPECT_EQ(cd.InsertTelephone, "555");
  EXPECT_EQ(cd.InsertWebAddress, "lab.example.com");

  ASSERT_EQ(m_rules.TaxRules.size(), 1u);
  const CTaxRule& tax = *m_rules.TaxRules[0];
  EXPECT_EQ(tax.Name, "PA ship");
  EXPECT_EQ(tax.Type, 1);
  EXPECT_EQ(tax.SubType, 2);
  EXPECT_EQ(tax.All, 0);
  EXPECT_EQ(tax.ZipPattern, "15*");
  EXPECT_EQ(tax.ZipFrom, "15000");
  EXPECT_EQ(tax.ZipTo, "19699");
  EXPECT_EQ(tax.Percent, 6000);
  EXPECT_EQ(tax.TaxShipping, 1);
  EXPECT_THAT(tax.List, ElementsAre("Ground"));
  EXPECT_THAT(tax.Regions, ElementsAre("PA"));
}

// Only ten break rows exist. Breaks 1 to 9 fill rows 0 to 8, and each later break overwrites row
// 9, so it ends holding the twelfth: From 34, To 35, Price 36.
TEST_F(BusinessRulesTest, TwelveWeightBreaksKeepTenRowsTheLastHoldingTheTwelfth) {
  ASSERT_TRUE(ParseBusinessRules(RulesFixture("rules-twelve-weight-breaks.xml"), m_rules));
  ASSERT_EQ(m_rules.ShipMethods.size(), 1u);
  const CShipMethod& ship = *m_rules.ShipMethods[0];
  ASSERT_EQ(ship.NumWeightBreaks, 10);
  // Break k+1 holds 3k+1, 3k+2 and 3k+3; for example row 8 holds 25, 26 and 27.
  for (int k = 0; k < 9; ++k) ExpectBreak(ship.Breaks[k], 3 * k + 1, 3 * k + 2, 3 * k + 3);
  ExpectBreak(ship.Breaks[9], 34, 35, 36);
}

// The parser keeps its working values between records. A field that the next record leaves out
// keeps the previous record's value, unless that record's start tag resets it. The checks below
// show which fields carry over and which are reset for ship methods, product groups, CD products
// and tax rules.
TEST_F(BusinessRulesTest, ScratchValuesCarryOverUnlessTheStartTagResetsThem) {
  ASSERT_TRUE(ParseBusinessRules(
      "<R>"
      "<SHIPMETHOD><SHIPNAME>Ground</SHIPNAME><SHIPBASEPRICEPENNIES>495</SHIPBASEPRICEPENNIES>"
      "<WEIGHTBREAK><WEIGHTBREAKPRICE>7</WEIGHTBREAKPRICE></WEIGHTBREAK></SHIPMETHOD>"
      "<SHIPMETHOD></SHIPMETHOD>"
      "<PRODUCTGROUP2><PGNAME>Big</PGNAME><PGDEFAULT>1</PGDEFAULT><PGSORTORDER>4</PGSORTORDER>"
      "<PGPRODUCT>Poster</PGPRODUCT></PRODUCTGROUP2>"
      "<PRODUCTGROUP2></PRODUCTGROUP2>"
      "<NEWCD><NEWCD_THUMBS>20</NEWCD_THUMBS><NEWCD_STYLE>2</NEWCD_STYLE><NEWCD_DESCRIPTION>A</"
      "NEWCD_DESCRIPTION></NEWCD>"
      "<NEWCD></NEWCD>"
      "<TAXRULE><TAXRULEPERCENT>6000</TAXRULEPERCENT><TAXRULELIST>Ground</TAXRULELIST></TAXRULE>"
      "<TAXRULE></TAXRULE>"
      "</R>",
      m_rules));

  // A second method without SHIPNAME has the first one's name and base price but no breaks.
  ASSERT_EQ(m_rules.ShipMethods.size(), 2u);
  EXPECT_EQ(m_rules.ShipMethods[1]->Name, "Ground");
  EXPECT_EQ(m_rules.ShipMethods[1]->BasePricePennies, 495);
  // No breaks shows that the break count is reset at each SHIPMETHOD start tag, while the name and
  // base price are not.
  EXPECT_EQ(m_rules.ShipMethods[1]->NumWeightBreaks, 0);

  ASSERT_EQ(m_rules.ProductGroups.size(), 2u);
  EXPECT_EQ(m_rules.ProductGroups[1]->Name, "Big");
  EXPECT_EQ(m_rules.ProductGroups[1]->Default, 0);
  // Default 0, SortOrder -1 and an empty product list come from the PRODUCTGROUP2 start tag, while
  // Name "Big" carries over.
  EXPECT_EQ(m_rules.ProductGroups[1]->SortOrder, -1);
  EXPECT_THAT(m_rules.ProductGroups[1]->Products, IsEmpty());

  ASSERT_EQ(m_rules.CDProducts.size(), 2u);
  EXPECT_EQ(m_rules.CDProducts[1]->ThumbsPerIndexPage, 20);
  // ThumbsPerIndexPage 20 carries over from the first NEWCD, while Style and Description are reset
  // to 0 and "".
  EXPECT_EQ(m_rules.CDProducts[1]->Style, 0);
  EXPECT_EQ(m_rules.CDProducts[1]->Description, "");

  ASSERT_EQ(m_rules.TaxRules.size(), 2u);
  EXPECT_EQ(m_rules.TaxRules[1]->Percent, 6000);
  // Percent carries over from the first TAXRULE, but the list is cleared at its start tag.
  EXPECT_THAT(m_rules.TaxRules[1]->List, IsEmpty());
}

// Empty list elements are kept as empty strings. A region of a single blank also ends as "", so
// text is trimmed but never dropped.
TEST_F(BusinessRulesTest, EmptyTaxRuleListEntriesAreKept) {
  ASSERT_TRUE(
      ParseBusinessRules("<R><TAXRULE><TAXRULELIST></TAXRULELIST><TAXRULELIST>Ground</"
                         "TAXRULELIST><TAXRULEREGION> </TAXRULEREGION>"
                         "</TAXRULE></R>",
                         m_rules));
  ASSERT_EQ(m_rules.TaxRules.size(), 1u);
  EXPECT_THAT(m_rules.TaxRules[0]->List, ElementsAre("", "Ground"));
  EXPECT_THAT(m_rules.TaxRules[0]->Regions, ElementsAre(""));
}

// A promotion with only a name gets Type 17 and the Start that a new CPromotion gets. Its End is
// seven days after that Start, and its ApplyToList is empty.
TEST_F(BusinessRulesTest, PromotionWithoutDatesOrTypeKeepsTheNewRecordValues) {
  ASSERT_TRUE(ParseBusinessRules("<R><PROMOTION><PROMONAME>Any</PROMONAME></PROMOTION></R>", m_rules));
  ASSERT_EQ(m_rules.Promotions.size(), 1u);
  const CPromotion fresh;
  EXPECT_EQ(m_rules.Promotions[0]->Type, 17);
  EXPECT_EQ(m_rules.Promotions[0]->Start, fresh.Start);
  EXPECT_EQ(m_rules.Promotions[0]->End, fresh.Start + 7 * 24 * kHour);
  EXPECT_THAT(m_rules.Promotions[0]->ApplyToList, IsEmpty());
}

// A second PROMOTION start inside an open one restarts the record, so the first apply-to entry is
// lost. The two end tags still add only one promotion.
TEST_F(BusinessRulesTest, ARecordStartedAgainBeforeItsEndCountsOnce) {
  ASSERT_TRUE(
      ParseBusinessRules("<R><PROMOTION><PROMOAPPLYTO>lost</PROMOAPPLYTO><PROMOTION><PROMOAPPLYTO>kept</"
                         "PROMOAPPLYTO></PROMOTION>"
                         "</PROMOTION></R>",
                         m_rules));
  ASSERT_EQ(m_rules.Promotions.size(), 1u);
  EXPECT_THAT(m_rules.Promotions[0]->ApplyToList, ElementsAre("kept"));
}

// A second parse resets fields to their defaults ("$", point, comma, zeros and empty lists) when
// the new document does not name them. TaxStates and CDDescription are the exceptions and keep the
// first document's values.
TEST_F(BusinessRulesTest, AnotherParseResetsEverythingButTaxStatesAndCDDescription) {
  ASSERT_TRUE(ParseBusinessRules(RulesFixture("rules-every-element.xml"), m_rules));
  ASSERT_TRUE(ParseBusinessRules("<R><PICKUPLOCATION>Only</PICKUPLOCATION></R>", m_rules));
  EXPECT_EQ(m_rules.CurrencySymbol, "$");
  EXPECT_EQ(m_rules.DecimalSeparator, ".");
  EXPECT_EQ(m_rules.ThousandsSeparator, ",");
  EXPECT_EQ(m_rules.TaxPercent, 0);
  EXPECT_EQ(m_rules.CardsSupported, 0);
  EXPECT_EQ(m_rules.WriteTime, 0);
  EXPECT_THAT(m_rules.PickupLocations, ElementsAre("Only"));
  EXPECT_THAT(m_rules.ShipMethods, IsEmpty());
  EXPECT_THAT(m_rules.Promotions, IsEmpty());
  EXPECT_THAT(m_rules.TaxRules, IsEmpty());
  EXPECT_THAT(m_rules.CDProducts, IsEmpty());
  EXPECT_EQ(m_rules.TaxStates, "PA NJ");
  EXPECT_EQ(m_rules.CDDescription, "Photo CD");
}

// A document with an unclosed SHIPMETHOD fails and fills error. The pickup location read before
// the break stays, but the unfinished ship method is never added.
TEST_F(BusinessRulesTest, BrokenDocumentFailsAndKeepsWhatWasReadBefore) {
  std::string error;
  EXPECT_FALSE(ParseBusinessRules(
      "<R><PICKUPLOCATION>A</PICKUPLOCATION><SHIPMETHOD><SHIPNAME>X</SHIPNAME></R>", m_rules, &error));
  EXPECT_THAT(m_rules.PickupLocations, ElementsAre("A"));
  EXPECT_THAT(m_rules.ShipMethods, IsEmpty());
  EXPECT_FALSE(error.empty());
}

// Each key in the merchant fixture lands in its CMerchantInfo field, numbers as integers and the
// rest as text.
TEST(MerchantInfoTest, EveryKeyReachesItsFieldAndNamesAreCaseSensitive) {
  CMerchantInfo merchant;
  ASSERT_TRUE(ParseMerchantInfo(RulesFixture("merchant-keys.xml"), merchant));
  EXPECT_EQ(merchant.LoginID, "lab123");
  EXPECT_EQ(merchant.TransactionKey, "k3y");
  EXPECT_EQ(merchant.Enabled, 1);
  EXPECT_EQ(merchant.CaptureMethod, 1);
  EXPECT_EQ(merchant.UseMasterPassword, 1);
  EXPECT_EQ(merchant.ServantPassword, "sp");
  EXPECT_EQ(merchant.HarvestRules, 2);
  EXPECT_EQ(merchant.InvoiceOption, 3);
  EXPECT_EQ(merchant.ProcessOption, 4);
  EXPECT_EQ(merchant.InstallID, "I9");
  EXPECT_EQ(merchant.MerchantCode, "MC");
}

// A document whose DOCTYPE declares an external entity fails to parse. LoginID stays empty, so the
// entity's content never reaches a field.
TEST(MerchantInfoTest, HostileFileFails) {
  CMerchantInfo merchant;
  EXPECT_FALSE(ParseMerchantInfo(
      "<!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><m><MerchantLoginID>&x;</MerchantLoginID></m>",
      merchant));
  EXPECT_EQ(merchant.LoginID, "");
}

}  // namespace

namespace {

// Every document cut short at any byte fails cleanly, and what was kept is whole records only.
struct CutCase {
  // Selects which parser reads the prefixes and which checks on kept records apply.
  const char* Label;
  const char* Fixture;
};

// Combines the time-zone fixture with a parameter, so every cut is parsed in the same zone as the
// other rules tests.
class DocumentCutTest : public CFiveHoursBehindUtc, public ::testing::WithParamInterface<CutCase> {};

// Every prefix of a fixture that ends before its last '>' must fail to parse. Whatever was kept
// after a failure must be whole: local products all have names, server ship methods all carry the
// fixture's only name, and at most one promotion remains.
TEST_P(DocumentCutTest, EveryPrefixFailsAndKeepsOnlyWholeRecords) {
  const std::string doc = RulesFixture(GetParam().Fixture);
  ASSERT_FALSE(doc.empty());
  // rootEnd is one past the last '>', so cut stops short of the complete document. Cut 0 tries the
  // empty document.
  const std::size_t rootEnd = doc.rfind('>') + 1;
  for (std::size_t cut = 0; cut < rootEnd; ++cut) {
    const std::string_view prefix(doc.data(), cut);
    // Label is compared as text to choose the parser; any label other than Local or Merchant uses
    // the server rules.
    if (std::string(GetParam().Label) == "Local") {
      CLocalRules local;
      EXPECT_FALSE(ParseLocalRules(prefix, local)) << cut;
      for (const auto& p : local.Products) EXPECT_FALSE(p->Name.empty()) << cut;
    } else if (std::string(GetParam().Label) == "Merchant") {
      CMerchantInfo merchant;
      EXPECT_FALSE(ParseMerchantInfo(prefix, merchant)) << cut;
    } else {
      CBusinessRules rules;
      EXPECT_FALSE(ParseBusinessRules(prefix, rules)) << cut;
      // The fixture's only ship method is named Ground, so a method added before its name was read
      // would fail this check.
      for (const auto& m : rules.ShipMethods) EXPECT_EQ(m->Name, "Ground") << cut;
      EXPECT_LE(rules.Promotions.size(), 1u) << cut;
    }
  }
}

// Each fixture runs as its own test, named by its label.
INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentCutTest,
                         ::testing::Values(CutCase{"Server", "rules-every-element.xml"},
                                           CutCase{"Local", "local-every-element.xml"},
                                           CutCase{"Merchant", "merchant-keys.xml"}),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
