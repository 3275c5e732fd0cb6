// Shared helpers of the rules tests: a fixed time zone, the fixture files, common expectations.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "model/Promotion.h"
#include "tests/support/TestSupport.h"

// A document from tests/data/rules; empty when it is missing.
inline std::string RulesFixture(const std::string& name) {
  return ReadFileBytes(std::string(LUMORA_RULES_TEST_DATA) + "/" + name);
}

// A zone five hours behind UTC without daylight saving.
class CFiveHoursBehindUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    m_hadTz = old != nullptr;
    if (m_hadTz) m_oldTz = old;
    setenv("TZ", "EST5", 1);
    tzset();
  }
  void TearDown() override {
    if (m_hadTz) {
      setenv("TZ", m_oldTz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // 2011-03-01 00:00:00 UTC as seconds since 1970 (15034 days).
  static constexpr std::time_t kMarch1Utc = 1298937600;
  static constexpr std::time_t kHour = 3600;

 private:
  bool m_hadTz = false;
  std::string m_oldTz;
};

// The "Spring" promotion that both every-element fixtures carry, starting at startLocal for a week.
inline void ExpectSpringPromotion(const CPromotion& promo, std::time_t startLocal) {
  EXPECT_EQ(promo.Name, "Spring");
  EXPECT_EQ(promo.Description, "Ten off");
  EXPECT_EQ(promo.Code, "SPRING10");
  EXPECT_EQ(promo.ApplyTo, "5x7");
  EXPECT_THAT(promo.ApplyToList, ::testing::ElementsAre("4x6", "5x7"));
  EXPECT_EQ(promo.Amount, 10);
  EXPECT_EQ(promo.MinOrder, 1000);
  EXPECT_EQ(promo.Type, 1);
  EXPECT_EQ(promo.Start, startLocal);
  EXPECT_EQ(promo.End, startLocal + 7 * 24 * 3600);
}
