// The receipt's lines and the geometry of the line printer that draws them.
#include "submit/Receipt.h"

#include <algorithm>
#include <cstdint>

#include "model/Pricing.h"

namespace {

// Rounded a × b / c, as the device's multiply-divide works, without overflowing on large pages.
int MulDiv(int a, int b, int c) {
  if (c <= 0) return 0;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

void AddSingle(std::vector<CReceiptLine>& lines, std::string text) {
  lines.push_back({std::move(text), 0, true});
}

void AddPair(std::vector<CReceiptLine>& lines, std::string label, std::string value) {
  lines.push_back({std::move(label), 0, false});
  lines.push_back({std::move(value), kReceiptValuePercent, true});
}

}  // namespace

std::vector<CReceiptLine> ReceiptLines(const CReceiptFacts& facts) {
  std::vector<CReceiptLine> lines;
  AddSingle(lines, " ");
  AddSingle(lines, "Thank you for your order!");
  AddSingle(lines, " ");
  AddSingle(lines, " ");
  AddPair(lines, "Order Confirmation Number:", facts.Confirmation);
  AddSingle(lines, " ");
  AddPair(lines, "Date Submitted:", facts.DateText);
  AddPair(lines, "Name:", facts.Name);
  AddPair(lines, "Email:", facts.Email);
  AddPair(lines, "Total Products:", std::to_string(facts.Copies));
  AddPair(lines, "Order Total:", FormatPrice(facts.Total, false, true));
  if (facts.Pickup)
    AddPair(lines, "Pickup At:", facts.PickupText);
  else
    AddPair(lines, "Ship Via:", facts.ShipViaText);
  return lines;
}

int ReceiptMargin(int pixelsPerInch, int divisor) { return pixelsPerInch / std::max(divisor, 1); }

// A zero-width pen still draws a one-pixel line on a printer, so low resolutions keep a visible rule.
int ReceiptRuleThickness(int horizontalDpi) { return std::max(horizontalDpi / 100, 1); }

int ReceiptFontPixels(int points, int verticalDpi) { return MulDiv(points, verticalDpi, 72); }

int ReceiptLineHeight(int fontHeight, int internalLeading) { return fontHeight + internalLeading; }

// The column is a share of the page's width, so values stand in the same place across the paper
// whatever its length or orientation.
int ReceiptColumnX(int leftMargin, int pageWidth, int percent) {
  return leftMargin + MulDiv(pageWidth, percent, 100);
}

bool ReceiptNeedsPage(bool pageStarted, int pageHeight, int topMargin, int currentY) {
  return !pageStarted || pageHeight - topMargin < currentY;
}

CReceiptLayout::CReceiptLayout(const CReceiptDevice& device, int marginDivisor, int lineHeight,
                               int spaceWidth)
    : m_device(device),
      m_top(ReceiptMargin(device.DpiY, marginDivisor)),
      m_left(ReceiptMargin(device.DpiX, marginDivisor)),
      m_lineHeight(lineHeight),
      m_spaceWidth(spaceWidth),
      m_y(m_top),
      m_lineEnd(0) {}

CReceiptPlacement CReceiptLayout::Place(int percent, bool advance, int textWidth) {
  CReceiptPlacement placement;
  if (ReceiptNeedsPage(m_pageStarted, m_device.Height, m_top, m_y)) {
    placement.NewPage = true;
    ++m_pages;
    m_pageStarted = true;
    m_y = m_top;
    m_lineEnd = 0;
  }
  placement.X = ReceiptColumnX(m_left, m_device.Width, percent);
  if (m_lineEnd > 0) placement.X = std::max(placement.X, m_lineEnd + m_spaceWidth);
  placement.Y = m_y;
  if (advance) {
    m_y += m_lineHeight;
    m_lineEnd = 0;
  } else {
    m_lineEnd = std::max(m_lineEnd, placement.X + std::max(textWidth, 0));
  }
  return placement;
}
