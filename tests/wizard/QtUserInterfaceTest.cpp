// The Qt user interface: message box buttons and icons, the counting-down box, the wait dialog and
// the Add Photos filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "pages/AddPhotos.h"
#include "wizard/AddPhotosDialog.h"
#include "wizard/PleaseWaitDlg.h"
#include "wizard/QtUserInterface.h"

namespace {
// Runs action on the message box once it is up.
void WhenBoxIsUp(std::function<void(QMessageBox&)> action) {
  // MessageBox blocks in its own event loop, so a heap timer polls every 10 ms from inside that
  // loop until the box is the active modal widget. It stops and schedules its own deletion before
  // calling action, so action runs at most once.
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      action(*box);
    }
  });
  poll->start();
}

// One row per case: the buttons and icon handed to the interface, the button the test clicks, the
// code MessageBox must return and the Qt icon the box must show.
struct CBoxCase {
  const char* Name;
  EMsgButtons Buttons;
  EMsgIcon Icon;
  QMessageBox::StandardButton Click;
  int Expected;
  QMessageBox::Icon ExpectedIcon;
};
// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const CBoxCase& row, std::ostream* os) { *os << row.Name; }

class MessageBoxAnswers : public ::testing::TestWithParam<CBoxCase> {};

TEST_P(MessageBoxAnswers, ButtonPressedIsReported) {
  const CBoxCase& c = GetParam();
  CQtUserInterface ui;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The lambda captures by reference and runs inside MessageBox's event loop, before the call
  // returns, so caption, text and icon are filled in by the time they are checked.
  WhenBoxIsUp([&](QMessageBox& box) {
    caption = box.windowTitle();
    text = box.text();
    icon = box.icon();
    ASSERT_NE(box.button(c.Click), nullptr);
    box.button(c.Click)->click();
  });
  // The "\r\n" line break handed to the interface must reach the box as a single "\n".
  EXPECT_EQ(ui.MessageBox("Line one\r\nline two", "", c.Buttons, c.Icon), c.Expected);
  EXPECT_EQ(caption, "Brindle Camera Lumora");
  EXPECT_EQ(text, "Line one\nline two");
  EXPECT_EQ(icon, c.ExpectedIcon);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxAnswers,
    ::testing::Values(CBoxCase{"QuestionNo", EMsgButtons::YesNo, EMsgIcon::Question, QMessageBox::No, IDNO,
                               QMessageBox::Question},
                      CBoxCase{"QuestionYes", EMsgButtons::YesNo, EMsgIcon::Question, QMessageBox::Yes, IDYES,
                               QMessageBox::Question},
                      CBoxCase{"RefusalOk", EMsgButtons::Ok, EMsgIcon::Warning, QMessageBox::Ok, IDOK,
                               QMessageBox::Warning},
                      CBoxCase{"RetryCancelled", EMsgButtons::RetryCancel, EMsgIcon::Error,
                               QMessageBox::Cancel, IDCANCEL, QMessageBox::Critical},
                      CBoxCase{"IgnoreOfThree", EMsgButtons::AbortRetryIgnore, EMsgIcon::Information,
                               QMessageBox::Ignore, IDIGNORE, QMessageBox::Information}),
    [](const auto& info) { return std::string(info.param.Name); });

// Enter presses the button the caller named as the default, whichever the box would pick itself.
class MessageBoxDefault : public ::testing::TestWithParam<int> {};

TEST_P(MessageBoxDefault, EnterPressesTheNamedButton) {
  CQtUserInterface ui;
  // sendEvent delivers Return straight to the box; the call must then return the default it was
  // given, checked for both IDNO and IDYES.
  WhenBoxIsUp([](QMessageBox& box) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
  });
  EXPECT_EQ(
      ui.MessageBoxWithDefault("Keep the order?", "", EMsgButtons::YesNo, EMsgIcon::Warning, GetParam()),
      GetParam());
}

INSTANTIATE_TEST_SUITE_P(Defaults, MessageBoxDefault, ::testing::Values(IDNO, IDYES),
                         [](const auto& info) { return info.param == IDNO ? "No" : "Yes"; });

TEST(TimedMessageBox, PressesTheDefaultButtonWhenTheTimeIsUp) {
  CQtUserInterface ui;
  QString first;
  WhenBoxIsUp([&](QMessageBox& box) { first = box.text(); });
  // answered starts true so that the check below proves the call cleared it.
  bool answered = true;
  // With 1500 ms the first text shows the suffix with 1 second left; nobody clicks, so the box
  // answers IDRETRY by itself.
  EXPECT_EQ(ui.TimedMessageBox("Sending failed.", "", EMsgButtons::RetryCancel, EMsgIcon::Warning, 1500,
                               IDRETRY, " Retry in %lu sec", answered),
            IDRETRY);
  EXPECT_FALSE(answered);
  EXPECT_EQ(first, "Sending failed. Retry in 1 sec");
}

TEST(TimedMessageBox, CustomerPressIsAnAnswer) {
  CQtUserInterface ui;
  WhenBoxIsUp([](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); });
  // answered starts false, and the 60 s limit is long enough that the click always comes first.
  bool answered = false;
  EXPECT_EQ(ui.TimedMessageBox("Sending failed.", "", EMsgButtons::RetryCancel, EMsgIcon::Warning, 60000,
                               IDRETRY, " %d", answered),
            IDCANCEL);
  EXPECT_TRUE(answered);
}

TEST(PleaseWaitDlg, ShowsTheTextAndMovesTheBar) {
  CPleaseWaitDlg fresh;
  EXPECT_EQ(fresh.findChild<QLabel*>("1308")->text(), "Please Wait...");

  CQtUserInterface ui;
  ui.ShowProgress("Retrieving pricing, products and business rules, please wait...");
  CPleaseWaitDlg* dialog = ui.WaitDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->TextControl()->text(), "Retrieving pricing, products and business rules, please wait...");
  ui.SetProgress(3, 4);
  // Compared by cross-multiplying, so 3 of 4 must land at three quarters whatever maximum the bar
  // uses.
  EXPECT_EQ(dialog->Bar()->value() * 4, dialog->Bar()->maximum() * 3);
  ui.SetProgress(9, 4);  // past the end stays full
  EXPECT_EQ(dialog->Bar()->value(), dialog->Bar()->maximum());
  ui.HideProgress();
  EXPECT_FALSE(dialog->isVisible());
}

// The filter string is split into one Qt name filter per description and pattern pair.
TEST(AddPhotosDialog, WindowsFilterBecomesQtNameFilters) {
  EXPECT_EQ(NameFiltersFromWindowsFilter(kAddPhotosFilter),
            (QStringList{"Photos (*.jpg *.tif *.png *.bmp *.gif)", "All Files (*)"}));
}
}  // namespace
