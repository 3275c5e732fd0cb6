// The receipt drawn into PDF files and read back with poppler's tools, and the dialogs around it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "wizard/ReceiptPrinter.h"

namespace {

// Output of a poppler tool; empty when it failed.
std::string RunTool(const QString& program, const QStringList& args) {
  // The tool gets up to 30 s; a program that will not start, a timeout or a nonzero exit all give
  // an empty string. Only standard output is kept.
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  return process.readAllStandardOutput().toStdString();
}

// Splits on '\n' and drops the '\f' that pdftotext puts between pages, so "a\n\fb" gives {"a",
// "b"}. Blank lines are kept, but a trailing piece with no newline is kept only when it is not
// empty.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\f') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The first line of the laid-out text holding needle; empty when none does.
std::string LineWith(const std::vector<std::string>& lines, const std::string& needle) {
  // A plain substring search, so the first line that holds needle wins even when another line
  // holds it too; callers compare the result with "".
  for (const std::string& line : lines)
    if (line.find(needle) != std::string::npos) return line;
  return {};
}

// Answers the next modal dialog with answer once it is shown (polled, as exec() shows it late).
void WhenModalShown(std::function<void(QWidget*)> answer) {
  // The same polling as the message box helper, every 20 ms: exec() runs the dialog in its own
  // event loop, so the timer fires inside it and waits there until a modal widget appears.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start(20);
}

// Types a whole path into the save dialog's name box and presses Save, as a customer would.
void TypeFileNameAndSave(QWidget* modal, const std::string& path) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  // ASSERT in a void helper only leaves the helper; the dialog is then not accepted.
  ASSERT_NE(dialog, nullptr);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(path));
  static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, which checks the name
}

// The fixed facts every receipt test prints. Total 4321 appears as "$43.21", and Pickup decides
// whether PickupText or ShipViaText is printed.
CReceiptFacts Facts(bool pickup) {
  CReceiptFacts facts;
  facts.Confirmation = "7F3A9C21";
  facts.DateText = "March 01, 2011 at 09:05AM";
  facts.Name = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";  // UTF-8, as the customer typed it
  facts.Email = "zoe@example.com";
  facts.Copies = 37;
  facts.Total = 4321;
  facts.Pickup = pickup;
  facts.PickupText = "Harbour Road store";
  facts.ShipViaText = "Priority Mail";
  return facts;
}

// Each test gets its own temporary folder. Write expects the PDF to be written but returns the
// path either way, so the checks after it still run and report what is missing.
class ReceiptPdf : public ::testing::Test {
 protected:
  CTempFolder m_temp;

  std::string Write(const CReceiptFacts& facts, const std::string& name = "receipt.pdf") {
    const std::string path = (m_temp / name).string();
    EXPECT_TRUE(WriteReceiptPdf(path, facts));
    return path;
  }
  // -layout keeps each label and its value on one text line, and "-" sends the text to standard
  // output.
  static std::string Text(const std::string& path) {
    return RunTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  }
  static std::string Info(const std::string& path) {
    return RunTool("pdfinfo", {QString::fromStdString(path)});
  }
};

struct ReceiptCase {
  const char* Name;
  bool Pickup;
  // Absent is text that must appear nowhere in the receipt.
  std::vector<std::pair<std::string, std::string>> Pairs;  // label and value on one printed line
  const char* Absent;
};
void PrintTo(const ReceiptCase& c, std::ostream* os) { *os << c.Name; }

class ReceiptPdfContent : public ReceiptPdf, public ::testing::WithParamInterface<ReceiptCase> {};

TEST_P(ReceiptPdfContent, OnePageWithHeaderAndEveryLabelBesideItsValue) {
  const ReceiptCase& c = GetParam();
  const std::string path = Write(Facts(c.Pickup));
  const std::string info = Info(path);
  // pdfinfo's "Pages:" line is found with a multiline match; if the tool failed, info is empty and
  // the empty capture fails the check.
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
          .match(QString::fromStdString(info));
  EXPECT_EQ(pages.captured(1), QStringLiteral("1")) << info;
  const std::string text = Text(path);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_NE(LineWith(lines, kReceiptHeader), "") << text;
  EXPECT_NE(LineWith(lines, "Thank you for your order!"), "") << text;
  // The header stands above everything else.
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    EXPECT_NE(line.find(kReceiptHeader), std::string::npos) << text;
    break;
  }
  for (const auto& [label, value] : c.Pairs) {
    const std::string line = LineWith(lines, label);
    ASSERT_NE(line, "") << label << "\n" << text;
    // The search for the value starts at the end of the label, so a value printed before its label
    // on the same line does not count.
    const size_t valueAt = line.find(value, line.find(label) + label.size());
    EXPECT_NE(valueAt, std::string::npos) << "'" << value << "' not after '" << label << "' in: " << line;
  }
  EXPECT_EQ(text.find(c.Absent), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptPdfContent,
    ::testing::Values(ReceiptCase{"Shipped",
                                  false,
                                  {{"Order Confirmation Number:", "7F3A9C21"},
                                   {"Date Submitted:", "March 01, 2011 at 09:05AM"},
                                   {"Name:", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"},
                                   {"Email:", "zoe@example.com"},
                                   {"Total Products:", "37"},
                                   {"Order Total:", "$43.21"},
                                   {"Ship Via:", "Priority Mail"}},
                                  "Pickup At:"},
                      ReceiptCase{"PickedUp", true, {{"Pickup At:", "Harbour Road store"}}, "Ship Via:"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ReceiptPdf, ValuesOfShortLabelsStandInOneColumn) {
  const std::vector<std::string> lines = Lines(Text(Write(Facts(false))));
  const std::vector<std::pair<std::string, std::string>> shortPairs = {
      {"Name:", "Zo"}, {"Email:", "zoe@"}, {"Total Products:", "37"}, {"Ship Via:", "Priority"}};
  std::vector<size_t> columns;
  // Each value's starting column within its line; a missing label gives an empty line and npos,
  // which fails the check below.
  for (const auto& [label, value] : shortPairs) columns.push_back(LineWith(lines, label).find(value));
  for (size_t column : columns) {
    EXPECT_NE(column, std::string::npos);
    EXPECT_EQ(column, columns.front());
  }
}

// Rendered at 100 dpi, the blue rule lies under the header between the half-inch margins.
TEST_F(ReceiptPdf, BlueRuleSpansTheMarginsUnderTheHeader) {
  // At 100 dpi half an inch is 50 pixels and a quarter inch 25, so the rule must start at row 25
  // or later, and its ends must fall between pixels 47 and 52 from each side.
  const std::string path = Write(Facts(false));
  const QString prefix = QString::fromStdString((m_temp / "page").string());
  // -singlefile writes prefix + ".png" with no page number added.
  RunTool("pdftoppm", {"-r", "100", "-png", "-singlefile", QString::fromStdString(path), prefix});
  const QImage page(prefix + ".png");
  ASSERT_FALSE(page.isNull());
  auto blue = [&](int x, int y) {
    const QColor c = page.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 100 && c.green() < 100;
  };
  int ruleRow = -1;
  // Only the middle column of the top 50 rows is scanned, stopping at the first blue pixel.
  for (int y = 0; y < 50 && ruleRow < 0; ++y)
    if (blue(page.width() / 2, y)) ruleRow = y;
  ASSERT_GE(ruleRow, 25) << "no rule between a quarter and half an inch from the top";
  EXPECT_TRUE(blue(52, ruleRow));
  EXPECT_TRUE(blue(page.width() - 53, ruleRow));
  EXPECT_FALSE(blue(46, ruleRow));
  EXPECT_FALSE(blue(page.width() - 47, ruleRow));
}

TEST_F(ReceiptPdf, UnwritableFileIsAFailure) {
  // missing-folder is never created, so writing must fail and leave no file behind.
  const std::string path = (m_temp / "missing-folder" / "receipt.pdf").string();
  EXPECT_FALSE(WriteReceiptPdf(path, Facts(false)));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ReceiptPdf, SaveWritesTheFileTheCustomerNames) {
  const std::string path = (m_temp / "chosen.pdf").string();
  // path is captured by value because the lambda runs later, from the timer.
  WhenModalShown([path](QWidget* modal) { TypeFileNameAndSave(modal, path); });
  EXPECT_TRUE(SaveReceiptPdf(nullptr, Facts(false)));
  EXPECT_NE(Text(path).find("Order Confirmation Number:"), std::string::npos);
}

TEST_F(ReceiptPdf, CancelledSaveWritesNothing) {
  // Rejecting the save dialog must make SaveReceiptPdf return false and leave the temporary folder
  // empty.
  WhenModalShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(SaveReceiptPdf(nullptr, Facts(false)));
  EXPECT_TRUE(std::filesystem::is_empty(m_temp.Path()));
}

TEST_F(ReceiptPdf, SaveThatCannotWriteTellsTheCustomer) {
  // The dialog takes a name in a folder that does not exist; writing it then fails.
  const std::string path = (m_temp / "missing-folder" / "receipt.pdf").string();
  WhenModalShown([path](QWidget* modal) { TypeFileNameAndSave(modal, path); });
  // The scripted interface records the message instead of showing a box; exactly one message,
  // quoting the full path, is expected.
  CScriptedUserInterface ui;
  EXPECT_FALSE(SaveReceiptPdf(nullptr, Facts(false), &ui));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Text, "The receipt could not be saved as \"" + path + "\".");
}

TEST_F(ReceiptPdf, CancelledPrintDialogPrintsNothing) {
  // A printer that would write a file if anything were printed on it.
  const std::string path = (m_temp / "printed.pdf").string();
  // The printer writes to a PDF file, so anything printed on it would create that file; a rejected
  // print dialog must return false and leave no file.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  WhenModalShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(PrintReceiptWith(nullptr, Facts(false), printer));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
