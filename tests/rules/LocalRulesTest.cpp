// The stand-alone server.xml, checked against hand-written values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/BusinessRules.h"
#include "tests/rules/RulesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test runs in a fixed zone five hours behind UTC, so promotion times read from the fixture
// can be compared with kMarch1Utc plus whole hours; a fresh fixture gives every test an empty
// m_rules.
class LocalRulesTest : public CFiveHoursBehindUtc {
 protected:
  CLocalRules m_rules;
};

// Checks row k of the three parallel price-break arrays together; the row number in the message
// shows which row failed when several rows or products are checked in one test.
void ExpectPriceBreak(const CProduct& p, int k, int from, int to, int price) {
  EXPECT_EQ(p.iFrom[k], from) << "row " << k;
  EXPECT_EQ(p.iTo[k], to) << "row " << k;
  EXPECT_EQ(p.iPricePennies[k], price) << "row " << k;
}

// Checks, field by field, what ParseLocalRules fills in from the fixture local-every-element.xml,
// product by product and then the store-wide lists and scalars.
TEST_F(LocalRulesTest, EveryElementReachesItsField) {
  const std::string doc = RulesFixture("local-every-element.xml");
  // RulesFixture returns an empty string when the file is not found, so the test stops here
  // instead of failing later on the parse.
  ASSERT_FALSE(doc.empty());
  ASSERT_TRUE(ParseLocalRules(doc, m_rules));

  ASSERT_EQ(m_rules.Products.size(), 2u);
  const CProduct& p = *m_rules.Products[0];
  EXPECT_EQ(p.Name, "4x6");
  EXPECT_EQ(p.DisplayName, "4x6");
  EXPECT_EQ(p.Description, "Glossy 4x6");
  EXPECT_EQ(p.iMediaWidthInches1000, 6000);
  EXPECT_EQ(p.iMediaHeightInches1000, 4000);
  EXPECT_EQ(p.iBasePricePennies, 50);
  EXPECT_EQ(p.iUnitPricePennies, 29);
  EXPECT_EQ(p.iDefSizing, 0);
  EXPECT_EQ(p.iWeightOunces100, 25);
  EXPECT_EQ(p.iSortOrder, 3);
  EXPECT_EQ(p.SKU, "P46");
  EXPECT_EQ(p.MFG, "KOD");
  EXPECT_EQ(p.bUsePriceBreaks, 1);
  // ASSERT rather than EXPECT, because the two rows checked next only mean something when exactly
  // two breaks were read.
  ASSERT_EQ(p.iNumPriceBreaks, 2);
  ExpectPriceBreak(p, 0, 1, 49, 29);
  ExpectPriceBreak(p, 1, 50, 9999, 19);

  // The second product: description and size carry over; code, sizing, sort order and breaks start afresh.
  const CProduct& poster = *m_rules.Products[1];
  EXPECT_EQ(poster.Name, "Poster");
  EXPECT_EQ(poster.Description, "Glossy 4x6");
  EXPECT_EQ(poster.iMediaWidthInches1000, 6000);
  EXPECT_EQ(poster.iUnitPricePennies, 1999);
  EXPECT_EQ(poster.iSortOrder, 1);
  EXPECT_EQ(poster.iBasePricePennies, 0);
  EXPECT_EQ(poster.iDefSizing, 1);
  EXPECT_EQ(poster.SKU, "");
  EXPECT_EQ(poster.bUsePriceBreaks, 0);
  // The count is 1 while bUsePriceBreaks is 0: the count and the on/off flag are separate fields,
  // and neither is derived from the other.
  EXPECT_EQ(poster.iNumPriceBreaks, 1);

  ASSERT_EQ(m_rules.ShipMethods.size(), 1u);
  EXPECT_EQ(m_rules.ShipMethods[0]->Name, "Ground");
  EXPECT_EQ(m_rules.ShipMethods[0]->BasePricePennies, 495);
  ASSERT_EQ(m_rules.ShipMethods[0]->NumWeightBreaks, 1);
  EXPECT_EQ(m_rules.ShipMethods[0]->Breaks[0].From, 0);
  EXPECT_EQ(m_rules.ShipMethods[0]->Breaks[0].To, 1600);
  EXPECT_EQ(m_rules.ShipMethods[0]->Breaks[0].Price, 100);

  ASSERT_EQ(m_rules.Promotions.size(), 1u);
  // 05:00 UTC on March 1 is local midnight in this zone; ExpectSpringPromotion also checks that
  // the end falls exactly one week later.
  ExpectSpringPromotion(*m_rules.Promotions[0], kMarch1Utc + 5 * kHour);

  EXPECT_THAT(m_rules.PickupLocations, ElementsAre("Main Street Store"));
  EXPECT_EQ(m_rules.TaxPercent, 7000);
  EXPECT_EQ(m_rules.TaxShipping, 1);
  EXPECT_EQ(m_rules.CardsSupported, 3);
  EXPECT_EQ(m_rules.TaxStates, "NJ");

  // Empty list entries are skipped in this form.
  ASSERT_EQ(m_rules.TaxRules.size(), 1u);
  EXPECT_EQ(m_rules.TaxRules[0]->Name, "NJ");
  EXPECT_THAT(m_rules.TaxRules[0]->List, ElementsAre("Ground"));
  EXPECT_THAT(m_rules.TaxRules[0]->Regions, IsEmpty());

  ASSERT_EQ(m_rules.CDProducts.size(), 1u);
  EXPECT_EQ(m_rules.CDProducts[0]->Style, 1);
  EXPECT_EQ(m_rules.CDProducts[0]->Description, "Photo CD");
}

// In row 1 of the first product, the pricebreak attributes are not exactly from then to, so both
// bounds stay 0, but its price of 30 is still stored.
TEST_F(LocalRulesTest, PriceBreakNeedsExactlyFromThenTo) {
  ASSERT_TRUE(ParseLocalRules(RulesFixture("local-pricebreak-three-attributes.xml"), m_rules));
  ASSERT_EQ(m_rules.Products.size(), 2u);
  ExpectPriceBreak(*m_rules.Products[0], 0, 1, 9, 40);
  ExpectPriceBreak(*m_rules.Products[0], 1, 0, 0, 30);
  // The swapped attributes of the second product leave its row zeroed, not filled from the first product.
  ExpectPriceBreak(*m_rules.Products[1], 0, 0, 0, 40);
}

// Row k gets from k, to k+100 and price k+200. Row 9 must therefore read 9, 109, 209, and the
// count is capped at 10 even though numpricebreaks declares 12.
TEST_F(LocalRulesTest, BreaksPastTheTenthAreNotKept) {
  std::string doc = "<server><product><name>Many</name><numpricebreaks>12</numpricebreaks>";
  for (int k = 0; k < 12; ++k) {
    doc += "<pricebreak from=\"" + std::to_string(k) + "\" to=\"" + std::to_string(k + 100) + "\"/>";
    doc += "<qtypricepennies>" + std::to_string(k + 200) + "</qtypricepennies>";
  }
  doc += "</product></server>";
  ASSERT_TRUE(ParseLocalRules(doc, m_rules));
  ASSERT_EQ(m_rules.Products.size(), 1u);
  const CProduct& p = *m_rules.Products[0];
  EXPECT_EQ(p.iNumPriceBreaks, 10);
  ExpectPriceBreak(p, 0, 0, 100, 200);
  ExpectPriceBreak(p, 9, 9, 109, 209);
}

// 502 products are kept in document order up to 500, so the last one kept is P499 and P500 and
// P501 are dropped without failing the parse.
TEST_F(LocalRulesTest, ProductsPastFiveHundredAreDropped) {
  std::string doc = "<server>";
  for (int i = 0; i < 502; ++i) doc += "<product><name>P" + std::to_string(i) + "</name></product>";
  doc += "</server>";
  ASSERT_TRUE(ParseLocalRules(doc, m_rules));
  ASSERT_EQ(m_rules.Products.size(), 500u);
  EXPECT_EQ(m_rules.Products.back()->Name, "P499");
}

// The spellings TAXPERCENT and Taxpercent are ignored here, so TaxPercent keeps its default 0
// while the parse as a whole still succeeds.
TEST_F(LocalRulesTest, ServerFormScalarsAreNotPartOfThisVocabulary) {
  ASSERT_TRUE(
      ParseLocalRules("<server><TAXPERCENT>5</TAXPERCENT><Taxpercent>6</Taxpercent></server>", m_rules));
  EXPECT_EQ(m_rules.TaxPercent, 0);
}

}  // namespace
