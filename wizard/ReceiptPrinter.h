// The receipt on paper or in a PDF file: a line printer over a QPainter and the dialogs that start it.
#pragma once

#include <QFont>
#include <QPainter>
#include <optional>
#include <string>

#include "submit/Receipt.h"

class CUserInterface;
class QPrinter;
class QWidget;

// Prints lines of text, each at a column given as a percentage of the page's width, under a header
// ("Lumora Order Summary" over a thin blue rule) drawn on every page it starts. The printer is the
// caller's and must outlive this object; its printable area and resolution give the geometry.
class CReceiptPrinter {
 public:
  explicit CReceiptPrinter(QPrinter& printer);
  ~CReceiptPrinter();  // ends a document still open
  CReceiptPrinter(const CReceiptPrinter&) = delete;
  CReceiptPrinter& operator=(const CReceiptPrinter&) = delete;

  // Opens the document with margins of an inch / marginDivisor and the 12-point receipt font.
  // False when the device cannot be opened (no printer, a file that cannot be written).
  bool BeginDocument(int marginDivisor);
  // Draws text at the column; advance moves to the next line afterwards. The first line, and a line
  // that would pass the bottom margin, start a page first.
  void PrintLine(const std::string& text, int percent, bool advance);
  // Finishes the page and the document; false when the device reported a failure.
  bool EndDocument();

  int PageCount() const { return m_layout ? m_layout->PageCount() : 0; }

 private:
  void DrawHeader();

  QPrinter& m_printer;
  QPainter m_painter;
  QFont m_font;
  std::optional<CReceiptLayout> m_layout;
  int m_ascent = 0;
};

// Draws the whole receipt of facts on printer (one document). False when the device failed.
bool DrawReceipt(QPrinter& printer, const CReceiptFacts& facts);

// Shows the print dialog (all pages; no page range, selection or print-to-file) and prints the
// receipt on the printer chosen. A cancelled dialog prints nothing; printing errors are not shown.
void PrintReceipt(QWidget* parent, const CReceiptFacts& facts);
// The same on a printer the caller prepared; true when the receipt went to the device.
bool PrintReceiptWith(QWidget* parent, const CReceiptFacts& facts, QPrinter& printer);

// Writes the receipt as a one-page PDF file at path (replacing it), drawn as on paper. False when
// the file could not be written.
bool WriteReceiptPdf(const std::string& path, const CReceiptFacts& facts);

// Asks for a file name with the desktop's save dialog and writes the receipt there as PDF. True when
// a file was written; false when the customer cancelled or the file could not be written, which is
// told through ui when one is given.
bool SaveReceiptPdf(QWidget* parent, const CReceiptFacts& facts, CUserInterface* ui = nullptr);
