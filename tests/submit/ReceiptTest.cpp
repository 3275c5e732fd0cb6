// The receipt's lines and the line printer's geometry, checked without a printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "submit/Receipt.h"

// Lets gtest print each receipt line as text, percent and advance flag when two vectors differ.
void PrintTo(const CReceiptLine& line, std::ostream* os) {
  *os << '{' << '"' << line.Text << "\", " << line.Percent << ", " << (line.Advance ? "advance" : "stay")
      << '}';
}

namespace {

// Total is in cents: 123456 becomes "$1234.56". Pickup is false, so the receipt ends with the
// shipping method rather than the pickup location.
CReceiptFacts ShippedOrder() {
  CReceiptFacts facts;
  facts.Confirmation = "A1B2C3";
  facts.DateText = "March 01, 2011 at 09:05AM";
  facts.Name = "Ada Lovelace";
  facts.Email = "ada@example.com";
  facts.Copies = 14;
  facts.Total = 123456;
  facts.Pickup = false;
  facts.PickupText = "Main Street store";
  facts.ShipViaText = "UPS Ground";
  return facts;
}

// ---- content ----

TEST(ReceiptLines, ShippedOrderInPrintOrderWithLabelsAndValuesSharingLines) {
  // Tests run in the C locale, whose currency symbol is empty: prices then carry "$".
  const std::vector<CReceiptLine> expected = {
      {" ", 0, true},
      {"Thank you for your order!", 0, true},
      {" ", 0, true},
      {" ", 0, true},
      {"Order Confirmation Number:", 0, false},
      {"A1B2C3", 25, true},
      {" ", 0, true},
      {"Date Submitted:", 0, false},
      {"March 01, 2011 at 09:05AM", 25, true},
      {"Name:", 0, false},
      {"Ada Lovelace", 25, true},
      {"Email:", 0, false},
      {"ada@example.com", 25, true},
      {"Total Products:", 0, false},
      {"14", 25, true},
      {"Order Total:", 0, false},
      {"$1234.56", 25, true},
      {"Ship Via:", 0, false},
      {"UPS Ground", 25, true},
  };
  // Each label has percent 0 and does not advance; its value follows at 25 % and advances. That
  // pairs every label and value on one printed line. The blank lines are a single space and
  // advance.
  EXPECT_EQ(ReceiptLines(ShippedOrder()), expected);
}

struct DeliveryCase {
  const char* Name;
  bool Pickup;
  const char* Label;
  const char* Value;
  const char* AbsentLabel;
};
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.Name; }

class ReceiptDelivery : public ::testing::TestWithParam<DeliveryCase> {};

// Only the last two lines depend on Pickup. The loop also checks that the other delivery's label
// appears nowhere on the receipt.
TEST_P(ReceiptDelivery, LastLineNamesOnlyTheChosenDelivery) {
  const DeliveryCase& c = GetParam();
  CReceiptFacts facts = ShippedOrder();
  facts.Pickup = c.Pickup;
  const std::vector<CReceiptLine> lines = ReceiptLines(facts);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], (CReceiptLine{c.Label, 0, false}));
  EXPECT_EQ(lines.back(), (CReceiptLine{c.Value, 25, true}));
  for (const CReceiptLine& line : lines) EXPECT_NE(line.Text, c.AbsentLabel);
}

INSTANTIATE_TEST_SUITE_P(Receipt, ReceiptDelivery,
                         ::testing::Values(DeliveryCase{"PickupShowsTheLocation", true,
                                                        "Pickup At:", "Main Street store", "Ship Via:"},
                                           DeliveryCase{"ShippingShowsTheMethod", false,
                                                        "Ship Via:", "UPS Ground", "Pickup At:"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReceiptLines, ZeroAndSmallTotalsKeepTwoDecimals) {
  CReceiptFacts facts = ShippedOrder();
  facts.Total = 5;
  facts.Copies = 0;
  const std::vector<CReceiptLine> lines = ReceiptLines(facts);
  // Index 14 is the Total Products value and index 16 the Order Total value, as in the full list
  // above. A total of 5 cents prints as "$0.05".
  EXPECT_EQ(lines[14].Text, "0");
  EXPECT_EQ(lines[16].Text, "$0.05");
}

// ---- device geometry ----

struct MarginCase {
  const char* Name;
  int DpiX;
  int DpiY;
  int Divisor;
  int Left;
  int Top;
  int Rule;
  int FontPixels;  // 12 points
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.Name; }

class ReceiptMargins : public ::testing::TestWithParam<MarginCase> {};

// The expected values follow these rules: margin = dpi / divisor, per axis; rule = dpiX / 100, at
// least 1; font = 12 points × dpiY / 72. For example, 300 dpi gives 150, 3 and 50. The layout must
// report the same margins and rule as the free functions.
TEST_P(ReceiptMargins, FollowTheDeviceResolution) {
  const MarginCase& c = GetParam();
  EXPECT_EQ(ReceiptMargin(c.DpiX, c.Divisor), c.Left);
  EXPECT_EQ(ReceiptMargin(c.DpiY, c.Divisor), c.Top);
  EXPECT_EQ(ReceiptRuleThickness(c.DpiX), c.Rule);
  EXPECT_EQ(ReceiptFontPixels(12, c.DpiY), c.FontPixels);
  // Page geometry is {dpi x, dpi y, width, height}, followed by the margin divisor, the line
  // height and the space width.
  const CReceiptLayout layout({c.DpiX, c.DpiY, 2000, 3000}, c.Divisor, 60, 10);
  EXPECT_EQ(layout.LeftMargin(), c.Left);
  EXPECT_EQ(layout.TopMargin(), c.Top);
  EXPECT_EQ(layout.RuleThickness(), c.Rule);
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptMargins,
    ::testing::Values(MarginCase{"ThreeHundredDpiHalfInch", 300, 300, 2, 150, 150, 3, 50},
                      MarginCase{"UnequalResolutionsEachAxisItsOwn", 600, 300, 2, 300, 150, 6, 50},
                      MarginCase{"HighResolutionPdf", 1200, 1200, 2, 600, 600, 12, 200},
                      // 72 / 100 is 0: the rule must still be drawn, one pixel thick.
                      MarginCase{"SeventyTwoDpiRuleStaysVisible", 72, 72, 2, 36, 36, 1, 12},
                      MarginCase{"ZeroDivisorCountsAsOne", 300, 300, 0, 300, 300, 3, 50}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ColumnCase {
  const char* Name;
  int Left;
  int Width;
  int Percent;
  int X;
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.Name; }

class ReceiptColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ReceiptColumns, MeasuredFromThePageWidth) {
  const ColumnCase& c = GetParam();
  // X = left + width × percent / 100, rounded half up. For example, 150 + 787.5 gives 938, and 600
  // + 2480.25 gives 3080.
  EXPECT_EQ(ReceiptColumnX(c.Left, c.Width, c.Percent), c.X);
  // The same through the layout on a page whose height differs from its width: the height must not
  // move the column.
  CReceiptLayout layout({c.Left * 2, c.Left * 2, c.Width, 5000}, 2, 50, 0);
  EXPECT_EQ(layout.Place(c.Percent, true, 0).X, c.X);
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptColumns,
    ::testing::Values(ColumnCase{"LabelsAtTheLeftMargin", 150, 2400, 0, 150},
                      // Letter at 300 dpi, 8 × 10.5 inches printable: a quarter of 2400, not of 3150.
                      ColumnCase{"LetterPortraitQuarter", 150, 2400, 25, 750},
                      ColumnCase{"LetterLandscapeQuarter", 150, 3150, 25, 938},  // 787.5 rounds up
                      ColumnCase{"A4At1200Dpi", 600, 9921, 25, 3080}),
    [](const auto& info) { return std::string(info.param.Name); });

// 56 + 6 = 62.
TEST(ReceiptGeometry, LineHeightAddsTheInternalLeading) { EXPECT_EQ(ReceiptLineHeight(56, 6), 62); }

struct PageBreakCase {
  const char* Name;
  bool Started;
  int Height;
  int Top;
  int Y;
  bool NewPage;
};
void PrintTo(const PageBreakCase& c, std::ostream* os) { *os << c.Name; }

class ReceiptPageBreaks : public ::testing::TestWithParam<PageBreakCase> {};

TEST_P(ReceiptPageBreaks, StartOnlyWhenNoneOrPastTheBottomMargin) {
  const PageBreakCase& c = GetParam();
  // The bottom limit is Height − Top = 2850. A line at 2850 stays on the page; one at 2851 starts
  // a new page. Without a started page, any line starts one.
  EXPECT_EQ(ReceiptNeedsPage(c.Started, c.Height, c.Top, c.Y), c.NewPage);
}

INSTANTIATE_TEST_SUITE_P(Receipt, ReceiptPageBreaks,
                         ::testing::Values(PageBreakCase{"FirstLineStartsAPage", false, 3000, 150, 150, true},
                                           PageBreakCase{"InsideThePage", true, 3000, 150, 1000, false},
                                           PageBreakCase{"ExactlyAtTheBottomMargin", true, 3000, 150, 2850,
                                                         false},
                                           PageBreakCase{"OnePixelPast", true, 3000, 150, 2851, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- one document ----

// Letter at 300 dpi (8 × 10.5 inches printable), a 62-pixel line and 14-pixel spaces.
class ReceiptDocument : public ::testing::Test {
 protected:
  // The divisor gives 150-pixel margins at 300 dpi, as the tests below expect.
  CReceiptLayout m_layout{{300, 300, 2400, 3150}, kReceiptMarginDivisor, 62, 14};
};

TEST_F(ReceiptDocument, FirstLineStartsPageOneAtTheTopMarginUnderTheHeader) {
  EXPECT_EQ(m_layout.PageCount(), 0);
  const CReceiptPlacement first = m_layout.Place(0, true, 10);
  EXPECT_TRUE(first.NewPage);
  EXPECT_EQ(m_layout.PageCount(), 1);
  EXPECT_EQ(first.X, 150);
  EXPECT_EQ(first.Y, 150);
  // Header text one and a half lines above the top margin, the rule half a line above it, across
  // the page between the margins.
  EXPECT_EQ(m_layout.HeaderX(), 150);
  // 93 is one and a half 62-pixel lines, and 31 is half a line. The rule ends at 2400 − 150 =
  // 2250.
  EXPECT_EQ(m_layout.HeaderY(), 150 - 93);
  EXPECT_EQ(m_layout.RuleY(), 150 - 31);
  EXPECT_EQ(m_layout.RuleStartX(), 150);
  EXPECT_EQ(m_layout.RuleEndX(), 2250);
  EXPECT_EQ(m_layout.RuleThickness(), 3);
  // A second Place on a started page does not start another.
  EXPECT_FALSE(m_layout.Place(0, true, 10).NewPage);
}

TEST_F(ReceiptDocument, LabelAndValueShareALineAndTheNextLineMovesDown) {
  const CReceiptPlacement label = m_layout.Place(0, false, 300);
  const CReceiptPlacement value = m_layout.Place(25, true, 200);
  const CReceiptPlacement next = m_layout.Place(0, true, 100);
  EXPECT_EQ(label.Y, 150);
  EXPECT_EQ(value.Y, 150);
  EXPECT_EQ(value.X, 750);
  // The label did not advance, so the value shares y 150 at 150 + 2400 × 25 % = 750. The next line
  // moves down one line height to 212.
  EXPECT_EQ(next.Y, 212);
  EXPECT_EQ(next.X, 150);
}

TEST_F(ReceiptDocument, AValueNeverOverprintsALongerLabel) {
  // A 700-pixel label from x 150 ends at 850, past the 750 column: the value starts a space later.
  m_layout.Place(0, false, 700);
  // 850 + 14 = 864, one space past the end of the label.
  EXPECT_EQ(m_layout.Place(25, true, 100).X, 864);
  // The next line's value is back in its column.
  m_layout.Place(0, false, 200);
  EXPECT_EQ(m_layout.Place(25, true, 100).X, 750);
}

TEST_F(ReceiptDocument, WholeReceiptFitsOnePage) {
  for (const CReceiptLine& line : ReceiptLines(ShippedOrder()))
    m_layout.Place(line.Percent, line.Advance, 400);
  EXPECT_EQ(m_layout.PageCount(), 1);
}

TEST(ReceiptLayout, LinesPastTheBottomMarginStartAnotherPageAtTheTop) {
  // 100 dpi: 50-pixel margins; a 300-pixel page holds lines at y 50 .. 250.
  CReceiptLayout layout({100, 100, 850, 300}, 2, 100, 5);
  std::vector<int> ys;
  std::vector<bool> fresh;
  for (int i = 0; i < 5; ++i) {
    const CReceiptPlacement p = layout.Place(0, true, 10);
    ys.push_back(p.Y);
    fresh.push_back(p.NewPage);
  }
  EXPECT_EQ(ys, (std::vector<int>{50, 150, 250, 50, 150}));
  EXPECT_EQ(fresh, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(layout.PageCount(), 2);
}

}  // namespace
