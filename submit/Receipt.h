// The printed order summary: its lines and the line printer's page geometry, without a device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the receipt tells about a placed order, filled by the page that offers it.
struct CReceiptFacts {
  std::string Confirmation;  // the server's order id, or the local order number of an export
  std::string DateText;      // when the order was submitted, as the customer reads it
  std::string Name;          // first and last name
  std::string Email;
  int Copies = 0;          // the order's total copies
  std::int32_t Total = 0;  // pennies
  bool Pickup = false;
  std::string PickupText;   // the pickup location, when Pickup
  std::string ShipViaText;  // the shipping method, otherwise
};

// One text of the receipt: drawn at Percent of the page's width from the left margin; Advance
// moves to the next line after it. A label is drawn without advancing so its value shares the line.
struct CReceiptLine {
  std::string Text;
  int Percent = 0;
  bool Advance = true;

  bool operator==(const CReceiptLine&) const = default;
};

inline constexpr const char* kReceiptHeader = "Lumora Order Summary";
inline constexpr int kReceiptMarginDivisor = 2;  // half-inch margins
inline constexpr int kReceiptValuePercent = 25;  // the column of every value
inline constexpr int kReceiptFontPoints = 12;

// The receipt's texts in print order: greeting, confirmation number, date, name, e-mail, copies,
// total and either the pickup location or the shipping method.
std::vector<CReceiptLine> ReceiptLines(const CReceiptFacts& facts);

// A margin in device pixels: pixels per inch / divisor (a divisor below 1 counts as 1).
int ReceiptMargin(int pixelsPerInch, int divisor);
// The header rule's thickness: a hundredth of an inch, never thinner than one device pixel.
int ReceiptRuleThickness(int horizontalDpi);
// The font's character height in device pixels for points at the given vertical resolution.
int ReceiptFontPixels(int points, int verticalDpi);
// The distance between lines: the font's cell height plus its internal leading.
int ReceiptLineHeight(int fontHeight, int internalLeading);
// Where a column starts: left margin + page width × percent / 100, rounded to the nearest pixel.
int ReceiptColumnX(int leftMargin, int pageWidth, int percent);
// True when the next line needs a fresh page: none is started yet, or the current y has passed the
// page height less the top margin.
bool ReceiptNeedsPage(bool pageStarted, int pageHeight, int topMargin, int currentY);

// The printable area of a device and its resolution, in device pixels.
struct CReceiptDevice {
  int DpiX = 0;
  int DpiY = 0;
  int Width = 0;
  int Height = 0;
};

// Where a text goes on the device. NewPage asks the printer to start a page (and draw its header)
// before drawing it.
struct CReceiptPlacement {
  bool NewPage = false;
  int X = 0;
  int Y = 0;  // top of the text's cell
};

// The line printer's state for one document: margins, current y, pages started. Texts sharing a
// line never overprint: a value whose column lies inside the label before it moves right of the
// label by spaceWidth.
class CReceiptLayout {
 public:
  CReceiptLayout(const CReceiptDevice& device, int marginDivisor, int lineHeight, int spaceWidth);

  // Places a text of textWidth pixels and moves down a line when advance is set.
  CReceiptPlacement Place(int percent, bool advance, int textWidth);

  int TopMargin() const { return m_top; }
  int LeftMargin() const { return m_left; }
  int LineHeight() const { return m_lineHeight; }
  int PageCount() const { return m_pages; }
  // The header's text cell top-left: the left margin, one and a half lines above the top margin.
  int HeaderX() const { return m_left; }
  int HeaderY() const { return m_top - m_lineHeight * 3 / 2; }
  // The header rule: half a line above the top margin, from the left margin to the width less it.
  int RuleY() const { return m_top - m_lineHeight / 2; }
  int RuleStartX() const { return m_left; }
  int RuleEndX() const { return m_device.Width - m_left; }
  int RuleThickness() const { return ReceiptRuleThickness(m_device.DpiX); }

 private:
  CReceiptDevice m_device;
  int m_top;
  int m_left;
  int m_lineHeight;
  int m_spaceWidth;
  int m_y;
  int m_lineEnd;  // right end of the texts already on the current line; 0 when it is empty
  int m_pages = 0;
  bool m_pageStarted = false;
};
