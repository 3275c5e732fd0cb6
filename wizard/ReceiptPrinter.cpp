// The receipt's line printer on Qt's printing, and the print and save dialogs around it.
#include "wizard/ReceiptPrinter.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <algorithm>

#include "platform/UserInterface.h"
#include "wizard/QtUserInterface.h"

namespace {

// Arial as the receipt has always used, else the desktop's own sans-serif face.
QFont ReceiptFont(int pixels) {
  // Arial is listed first and the desktop's general face second, so glyphs Arial lacks can still
  // come from the desktop face; without Arial only the desktop face is asked for.
  QFont font;
  const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  if (QFontDatabase::families().contains(QStringLiteral("Arial"), Qt::CaseInsensitive))
    font.setFamilies({QStringLiteral("Arial"), general});
  else
    font.setFamilies({general});
  // No ligatures: the PDF's text then reads back, searches and copies letter for letter.
  font.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
  // QFont takes no pixel size below 1, so a zero or negative size from the caller is raised to 1
  // pixel.
  font.setPixelSize(std::max(pixels, 1));
  return font;
}

// A file name for the save dialog: the confirmation number's letters and digits, in the documents
// folder (the home folder when there is none).
QString SuggestedPdfPath(const CReceiptFacts& facts) {
  // The base name stands alone when the confirmation number has no letters or digits.
  QString name = QStringLiteral("Lumora receipt");
  QString number;
  // Only ASCII letters and digits are kept, so slashes and other path characters never reach the
  // file name; "AB-12/3" becomes "AB123", added after a space.
  for (const char c : facts.Confirmation)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) number += QChar(c);
  if (!number.isEmpty()) name += QLatin1Char(' ') + number;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when the platform reports no documents folder, or one that does
  // not exist.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
}

}  // namespace

CReceiptPrinter::CReceiptPrinter(QPrinter& printer) : m_printer(printer) {}

// Finishes a document that BeginDocument opened but EndDocument never closed, such as after an
// early return, so the print job or PDF is not left open.
CReceiptPrinter::~CReceiptPrinter() {
  if (m_painter.isActive()) m_painter.end();
}

bool CReceiptPrinter::BeginDocument(int marginDivisor) {
  // The document name is set before the painter opens the device, because the job picks it up at
  // that point.
  m_printer.setDocName(QString::fromUtf8(kProgramTitle));
  if (!m_painter.begin(&m_printer)) return false;
  // Resolution and page size are read after begin, so they reflect the paper and resolution the
  // dialog or caller chose, in device pixels.
  const CReceiptDevice device{m_printer.logicalDpiX(), m_printer.logicalDpiY(), m_printer.width(),
                              m_printer.height()};
  const int pixels = ReceiptFontPixels(kReceiptFontPoints, device.DpiY);
  m_font = ReceiptFont(pixels);
  m_painter.setFont(m_font);
  // Metrics are taken against the printer, not the screen, so heights and widths are in printer
  // pixels, the same units the layout and drawText use.
  const QFontMetrics metrics(m_font, &m_printer);
  // drawText places text by its baseline, so PrintLine and DrawHeader add this ascent to a top Y
  // to put the top of the text at that Y.
  m_ascent = metrics.ascent();
  // The cell height less the character height is the font's internal leading.
  const int leading = std::max(metrics.height() - m_font.pixelSize(), 0);
  // emplace replaces any layout left from an earlier BeginDocument on this object, so page
  // counting starts over.
  m_layout.emplace(device, marginDivisor, ReceiptLineHeight(metrics.height(), leading),
                   metrics.horizontalAdvance(QLatin1Char(' ')));
  return true;
}

void CReceiptPrinter::PrintLine(const std::string& text, int percent, bool advance) {
  // Lines before a successful BeginDocument, or after EndDocument, are dropped without drawing
  // anything.
  if (!m_painter.isActive() || !m_layout) return;
  const QString shown = ProgramText(text);
  const QFontMetrics metrics(m_font, &m_printer);
  // The text's width in printer pixels goes to the layout along with the column; the layout
  // returns the position and whether a page must start first.
  const CReceiptPlacement place = m_layout->Place(percent, advance, metrics.horizontalAdvance(shown));
  // QPainter::begin already opened page one, so newPage runs only from the second page on; calling
  // it for the first page would leave a blank sheet.
  if (place.NewPage) {
    // Opening the painter started the first page already.
    if (m_layout->PageCount() > 1) m_printer.newPage();
    // The header is drawn on every page the layout starts, the first page included.
    DrawHeader();
  }
  m_painter.drawText(QPoint(place.X, place.Y + m_ascent), shown);
}

bool CReceiptPrinter::EndDocument() {
  // Also false when BeginDocument failed or EndDocument already ran.
  if (!m_painter.isActive()) return false;
  return m_painter.end();
}

void CReceiptPrinter::DrawHeader() {
  // save and restore keep the header's pen and background mode from carrying over to the receipt
  // lines drawn afterwards.
  m_painter.save();
  m_painter.setPen(Qt::black);
  m_painter.setBackgroundMode(Qt::TransparentMode);
  m_painter.drawText(QPoint(m_layout->HeaderX(), m_layout->HeaderY() + m_ascent),
                     QString::fromLatin1(kReceiptHeader));
  // Flat caps end the rule exactly at its start and end X, rather than half its thickness beyond
  // them.
  m_painter.setPen(QPen(QColor(0, 0, 255), m_layout->RuleThickness(), Qt::SolidLine, Qt::FlatCap));
  m_painter.drawLine(m_layout->RuleStartX(), m_layout->RuleY(), m_layout->RuleEndX(), m_layout->RuleY());
  m_painter.restore();
}

bool DrawReceipt(QPrinter& printer, const CReceiptFacts& facts) {
  CReceiptPrinter receipt(printer);
  // One CReceiptPrinter per document; a failed begin returns before any line is drawn.
  if (!receipt.BeginDocument(kReceiptMarginDivisor)) return false;
  for (const CReceiptLine& line : ReceiptLines(facts))
    receipt.PrintLine(line.Text, line.Percent, line.Advance);
  return receipt.EndDocument();
}

void PrintReceipt(QWidget* parent, const CReceiptFacts& facts) {
  QPrinter printer(QPrinter::HighResolution);
  // The result of PrintReceiptWith is dropped, so the caller learns neither of a cancel nor of a
  // failure.
  PrintReceiptWith(parent, facts, printer);
}

bool PrintReceiptWith(QWidget* parent, const CReceiptFacts& facts, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  // With these options off, the dialog offers only the whole document; setPrintRange below clears
  // any range the printer may still hold.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  // A cancelled or closed dialog returns false before anything is drawn.
  if (dialog.exec() != QDialog::Accepted) return false;
  return DrawReceipt(printer, facts);
}

bool WriteReceiptPdf(const std::string& path, const CReceiptFacts& facts) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // A file already at path is replaced once the painter opens the printer.
  printer.setOutputFileName(QString::fromStdString(path));
  // The customer's usual paper; a PDF has no unprintable edge, so the receipt's own half-inch
  // margins are the only ones.
  const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
  // A locale using US customary measurement gets Letter paper; every other locale gets A4.
  printer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return DrawReceipt(printer, facts);
}

bool SaveReceiptPdf(QWidget* parent, const CReceiptFacts& facts, CUserInterface* ui) {
  const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Receipt as PDF"),
                                                    SuggestedPdfPath(facts), QStringLiteral("PDF (*.pdf)"));
  // An empty path means the dialog was cancelled, so nothing is written and no message is shown.
  if (path.isEmpty()) return false;
  if (WriteReceiptPdf(path.toStdString(), facts)) return true;
  // The empty caption lets the message box fall back to the program title.
  if (ui)
    ui->MessageBox("The receipt could not be saved as \"" + path.toStdString() + "\".", "", EMsgButtons::Ok,
                   EMsgIcon::Warning);
  return false;
}
