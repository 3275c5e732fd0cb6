// The card check: expiry through the current month, length and prefix per brand, digits, checksum.
#include <gtest/gtest.h>

#include <ctime>

#include "model/CardValidation.h"

namespace {

// "Today" for the table is March 2012.
constexpr int kYear = 2012;
// The table passes a fixed today to CheckCard, so its verdicts do not move with the clock.
constexpr int kMonth = 3;

// One card with its expiry month and year and the verdict expected for a March 2012 today.
struct CardCase {
  const char* Name;
  int Brand;
  const char* Number;
  int Month;
  int Year;
  ECardCheck Expected;
};

class CardCheckTest : public ::testing::TestWithParam<CardCase> {};

// The last two arguments stand for today. A card expiring in the current month is still accepted,
// as VisaExpiringThisMonth shows.
TEST_P(CardCheckTest, GivesExpectedVerdict) {
  const CardCase& c = GetParam();
  EXPECT_EQ(CheckCard(c.Brand, c.Number, c.Month, c.Year, kYear, kMonth), c.Expected);
}

// Numbers are the card networks' published test numbers; checksums verified by hand.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardCheckTest,
    ::testing::Values(
        CardCase{"VisaExpiringThisMonth", kCardVisa, "4111111111111111", 3, 2012, ECardCheck::kCardOk},
        CardCase{"VisaExpiredLastMonth", kCardVisa, "4111111111111111", 2, 2012, ECardCheck::kCardExpired},
        CardCase{"VisaExpiredLastDecember", kCardVisa, "4111111111111111", 12, 2011,
                 ECardCheck::kCardExpired},
        CardCase{"EarlyMonthOfNextYear", kCardVisa, "4111111111111111", 1, 2013, ECardCheck::kCardOk},
        CardCase{"VisaThirteenDigits", kCardVisa, "4222222222222", 5, 2013, ECardCheck::kCardOk},
        CardCase{"VisaFourteenDigits", kCardVisa, "42222222222220", 5, 2013, ECardCheck::kCardBadLength},
        CardCase{"VisaTypedWithSpaces", kCardVisa, "4111 1111 1111 1111", 5, 2013,
                 ECardCheck::kCardBadLength},
        CardCase{"VisaNotStartingWith4", kCardVisa, "5555555555554444", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"VisaWrongChecksum", kCardVisa, "4111111111111112", 5, 2013, ECardCheck::kCardBadChecksum},
        // ';' counts 11 in the checksum arithmetic, which would make this one add up.
        CardCase{"SymbolThatBalancesChecksum", kCardVisa, "411111111111111;", 5, 2013,
                 ECardCheck::kCardNotDigits},
        CardCase{"Mastercard55", kCardMastercard, "5555555555554444", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Mastercard51", kCardMastercard, "5105105105105100", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Mastercard56", kCardMastercard, "5655555555554444", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"Mastercard50", kCardMastercard, "5055555555554444", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"Amex37", kCardAmericanExpress, "378282246310005", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Amex34", kCardAmericanExpress, "341111111111111", 5, 2013, ECardCheck::kCardOk},
        CardCase{"AmexSixteenDigits", kCardAmericanExpress, "3782822463100050", 5, 2013,
                 ECardCheck::kCardBadLength},
        CardCase{"Amex35", kCardAmericanExpress, "351111111111111", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"Diners300", kCardDinersClub, "30000000000004", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Diners38", kCardDinersClub, "38520000023237", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Diners36", kCardDinersClub, "36148900647913", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Diners305", kCardDinersClub, "30569309025904", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"Discover6011", kCardDiscover, "6011111111111117", 5, 2013, ECardCheck::kCardOk},
        CardCase{"Discover6012", kCardDiscover, "6012111111111116", 5, 2013, ECardCheck::kCardBadPrefix},
        CardCase{"UnknownBrand", 5, "4111111111111111", 5, 2013, ECardCheck::kCardUnknownBrand},
        CardCase{"NegativeBrand", -1, "4111111111111111", 5, 2013, ECardCheck::kCardUnknownBrand},
        CardCase{"EmptyNumber", kCardVisa, "", 5, 2013, ECardCheck::kCardBadLength}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.Name); });

// This test uses the real clock. The current month must pass and the month before must fail. In
// January the month before is December of the previous year, for example 1/2013 gives 12/2012.
TEST(CardValidityTest, UsesTodaysMonthAsTheLastGoodOne) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts years from 1900 and tm_mon months from 0, hence the corrections below.
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  const int lastMonth = month == 1 ? 12 : month - 1;
  const int lastMonthsYear = month == 1 ? year - 1 : year;
  EXPECT_TRUE(IsCardValid(kCardVisa, "4111111111111111", month, year));
  EXPECT_FALSE(IsCardValid(kCardVisa, "4111111111111111", lastMonth, lastMonthsYear));
}

// Brand numbers 0 to 4 map to these names in order, and the lookup back must return the same
// number.
TEST(CardBrandTest, NamesMapBothWays) {
  const char* names[] = {"Visa", "Mastercard", "American Express", "Diners Club", "Discover"};
  for (int brand = 0; brand < 5; ++brand) {
    EXPECT_STREQ(CardBrandName(brand), names[brand]);
    EXPECT_EQ(CardBrandFromName(names[brand]), brand);
  }
  // A number outside 0..4 gets the generic name instead of failing.
  EXPECT_STREQ(CardBrandName(7), "CreditCard");
  // The name lookup ignores case, and an unlisted brand gives -1.
  EXPECT_EQ(CardBrandFromName("american express"), kCardAmericanExpress);
  EXPECT_EQ(CardBrandFromName("Maestro"), -1);
}

}  // namespace
