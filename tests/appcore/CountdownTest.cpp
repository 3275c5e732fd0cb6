// The counting-down retry box: seconds shown at each tick, when it gives up waiting, and its text.
#include <gtest/gtest.h>

#include "appcore/Countdown.h"

namespace {
// One sample of the 60-second box. It pairs the elapsed milliseconds with the seconds shown and
// whether waiting is over.
struct CTickCase {
  int ElapsedMs;
  int Seconds;
  bool Expired;
};

// The seconds are clamped at 0. For 1100 ms, (60000 - 1 - 1100 + 100) / 1000 = 58999 / 1000 = 58.
// For 59100 ms the result is 999 / 1000 = 0, yet the box only expires at 59999, one millisecond
// before 60000. A negative result, as at 60500, shows 0.
TEST(Countdown, SixtySecondRetryBox) {
  EXPECT_EQ(CountdownSecondsAtStart(60000), 60);
  // (60000 - 1 - elapsed + 100) / 1000, worked by hand.
  const CTickCase ticks[] = {{0, 60, false},    {1000, 59, false}, {1099, 59, false}, {1100, 58, false},
                             {58999, 1, false}, {59099, 1, false}, {59100, 0, false}, {59998, 0, false},
                             {59999, 0, true},  {60500, 0, true}};
  for (const CTickCase& t : ticks) {
    EXPECT_EQ(CountdownSeconds(60000, t.ElapsedMs), t.Seconds) << "elapsed " << t.ElapsedMs;
    EXPECT_EQ(CountdownExpired(60000, t.ElapsedMs), t.Expired) << "elapsed " << t.ElapsedMs;
  }
}

struct CTextCase {
  const char* Name;
  const char* Format;
  int Seconds;
  const char* Text;
};

class CountdownTextTest : public ::testing::TestWithParam<CTextCase> {};

// The title comes first, then the format with its first numeric conversion filled in. "%%" becomes
// '%'. "%s", a lone trailing '%' and any later conversions stay as literal text.
TEST_P(CountdownTextTest, FillsTheOneNumber) {
  EXPECT_EQ(CountdownText("There was a Problem Submitting your Order", GetParam().Format, GetParam().Seconds),
            std::string("There was a Problem Submitting your Order") + GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountdownTextTest,
                         ::testing::Values(CTextCase{"RetryLine", "\n\n...We will retry in %lu sec", 60,
                                                     "\n\n...We will retry in 60 sec"},
                                           CTextCase{"PlainD", " (%d)", 7, " (7)"},
                                           CTextCase{"PercentSign", " 100%% in %u s", 3, " 100% in 3 s"},
                                           CTextCase{"OnlyTheFirstConversion", " %d %d", 5, " 5 %d"},
                                           CTextCase{"StringConversionNotFollowed", " %s %d", 5, " %s 5"},
                                           CTextCase{"TrailingPercent", " %", 5, " %"},
                                           CTextCase{"NoConversion", "", 5, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });
}  // namespace
