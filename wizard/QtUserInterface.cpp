// Message boxes, the counting-down box, the wait cursor and the wait dialog on Qt widgets.
#include "wizard/QtUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>

#include "appcore/Countdown.h"

namespace {
// Pairs each Qt standard button with the program's answer code; ButtonFor reads the table one way
// and AnswerFor the other.
struct CButtonAnswer {
  QMessageBox::StandardButton Button;
  int Answer;
};
constexpr CButtonAnswer kAnswers[] = {
    {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
    {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
    {QMessageBox::No, IDNO},
};

QMessageBox::StandardButtons ButtonsOf(EMsgButtons buttons) {
  switch (buttons) {
    case EMsgButtons::Ok:
      return QMessageBox::Ok;
    case EMsgButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case EMsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case EMsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case EMsgButtons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case EMsgButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  // A value outside the enum falls back to a single Ok button.
  return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(EMsgIcon icon) {
  switch (icon) {
    case EMsgIcon::None:
      return QMessageBox::NoIcon;
    case EMsgIcon::Information:
      return QMessageBox::Information;
    case EMsgIcon::Warning:
      return QMessageBox::Warning;
    case EMsgIcon::Error:
      return QMessageBox::Critical;
    case EMsgIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// An answer code with no pair gives NoButton, for which the box has no button, so no default is
// set.
QMessageBox::StandardButton ButtonFor(int answer) {
  for (const CButtonAnswer& a : kAnswers) {
    if (a.Answer == answer) return a.Button;
  }
  return QMessageBox::NoButton;
}

// With no clicked button, as when the box is closed by Escape or its close box, standardButton
// gives NoButton, which has no pair, so the answer is IDCANCEL.
int AnswerFor(QAbstractButton* clicked, const QMessageBox& box) {
  const QMessageBox::StandardButton button = box.standardButton(clicked);
  for (const CButtonAnswer& a : kAnswers) {
    if (a.Button == button) return a.Answer;
  }
  return IDCANCEL;  // closed without a button
}

// A box of the program's look; the caller shows it.
void Prepare(QMessageBox& box, const std::string& text, const std::string& caption, EMsgButtons buttons,
             EMsgIcon icon) {
  box.setIcon(IconOf(icon));
  // An empty caption falls back to the program's title.
  box.setWindowTitle(ProgramText(caption.empty() ? std::string(kProgramTitle) : caption));
  box.setText(ProgramText(text));
  // Plain text, so a message that contains '<' is shown as written rather than read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(ButtonsOf(buttons));
}

// The box is shown, raised and activated before exec so that it comes in front of the program's
// other windows.
int RunInFront(QMessageBox& box) {
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
  return AnswerFor(box.clickedButton(), box);
}
}  // namespace

// Decodes the bytes as UTF-8; if any sequence is invalid, the whole text is decoded as Latin-1
// instead. Windows line ends then become single newlines.
QString ProgramText(const std::string& text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return result;
}

CQtUserInterface::CQtUserInterface(QWidget* owner) : m_owner(owner) {}

// Ends every wait cursor this object still holds, so the application's override cursors are left
// as they were, and deletes the wait dialog if it still exists.
CQtUserInterface::~CQtUserInterface() {
  while (m_waitCursors > 0) EndWaitCursor();
  delete m_wait.data();
}

int CQtUserInterface::MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                                 EMsgIcon icon) {
  QMessageBox box(m_owner.data());
  Prepare(box, text, caption, buttons, icon);
  return RunInFront(box);
}

int CQtUserInterface::MessageBoxWithDefault(const std::string& text, const std::string& caption,
                                            EMsgButtons buttons, EMsgIcon icon, int defaultButton) {
  QMessageBox box(m_owner.data());
  Prepare(box, text, caption, buttons, icon);
  // A default is set only when defaultButton names a button that the box has.
  if (auto* push = qobject_cast<QPushButton*>(box.button(ButtonFor(defaultButton))))
    box.setDefaultButton(push);
  return RunInFront(box);
}

int CQtUserInterface::TimedMessageBox(const std::string& text, const std::string& caption,
                                      EMsgButtons buttons, EMsgIcon icon, int timeoutMs, int defaultButton,
                                      const std::string& countdownFormat, bool& answered) {
  // answered stays true when the customer clicks a button; only the timeout below sets it to
  // false.
  answered = true;
  QMessageBox box(m_owner.data());
  Prepare(box, CountdownText(text, countdownFormat, CountdownSecondsAtStart(timeoutMs)), caption, buttons,
          icon);
  // When defaultButton is not on the box, the first button is used; this one button is both the
  // default and the one clicked at timeout.
  QAbstractButton* pressed = box.button(ButtonFor(defaultButton));
  if (pressed == nullptr && !box.buttons().isEmpty()) pressed = box.buttons().front();
  if (auto* push = qobject_cast<QPushButton*>(pressed)) box.setDefaultButton(push);

  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  tick.setInterval(1000);
  // Every second the text is rewritten with the seconds left, worked out from the elapsed time
  // rather than by counting ticks. Once time is up, the timer stops, answered becomes false and
  // the chosen button is clicked, which ends exec with that button's answer.
  QObject::connect(&tick, &QTimer::timeout, &box, [&] {
    const int elapsed = static_cast<int>(clock.elapsed());
    if (!CountdownExpired(timeoutMs, elapsed)) {
      box.setText(ProgramText(CountdownText(text, countdownFormat, CountdownSeconds(timeoutMs, elapsed))));
      return;
    }
    tick.stop();
    answered = false;
    if (pressed != nullptr) pressed->click();
  });
  tick.start();
  return RunInFront(box);
}

void CQtUserInterface::BeginWaitCursor() {
  // Each call pushes one override cursor, and the count lets EndWaitCursor pop only as many as
  // were pushed.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++m_waitCursors;
}

void CQtUserInterface::EndWaitCursor() {
  // An End without a matching Begin is ignored, so this object never pops override cursors it did
  // not push.
  if (m_waitCursors == 0) return;
  --m_waitCursors;
  QApplication::restoreOverrideCursor();
}

void CQtUserInterface::ShowProgress(const std::string& text) {
  // A dialog made under an earlier owner is deleted; the QPointer then reads null, so a new dialog
  // is made under the current owner.
  if (m_wait && m_wait->parentWidget() != m_owner.data()) delete m_wait.data();  // centred on the new owner
  if (!m_wait) m_wait = new CPleaseWaitDlg(m_owner.data());
  m_wait->SetText(text);
  // Each new wait starts as a busy indicator until SetProgress is given a range.
  m_wait->SetProgress(0, 0);
  m_wait->show();
  m_wait->raise();
  // Processes pending events so the dialog paints even while the caller keeps the event loop busy.
  QCoreApplication::processEvents();
}

void CQtUserInterface::SetProgress(long long position, long long range) {
  // SetProgress before the first ShowProgress does nothing.
  if (!m_wait) return;
  m_wait->SetProgress(position, range);
  QCoreApplication::processEvents();
}

void CQtUserInterface::HideProgress() {
  // Hiding keeps the dialog, so the next ShowProgress reuses it.
  if (m_wait) m_wait->hide();
}

void CQtUserInterface::PumpEvents() { QCoreApplication::processEvents(); }
