// The wait dialog: a text line and a progress bar, shown modeless.
#include "wizard/PleaseWaitDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/UserInterface.h"
#include "wizard/QtUserInterface.h"

namespace {
constexpr int kBarSteps = 1000;
}

CPleaseWaitDlg::CPleaseWaitDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  setModal(false);
  m_text = new QLabel(QString::fromUtf8(kInitialText), this);
  m_text->setObjectName("1308");
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setWordWrap(true);
  m_text->setAccessibleName(m_text->text());
  m_bar = new QProgressBar(this);
  m_bar->setObjectName("progress");
  m_bar->setAccessibleName("Progress");
  m_bar->setTextVisible(false);
  // A range of 0 to 0 makes the bar a busy indicator until SetProgress is given a known range.
  m_bar->setRange(0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_bar);
  // Wide enough for about fifty average characters of the dialog's font.
  setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

void CPleaseWaitDlg::SetText(const std::string& text) {
  m_text->setText(ProgramText(text));
  // The accessible name follows the text so that a screen reader reads the new line.
  m_text->setAccessibleName(m_text->text());
}

void CPleaseWaitDlg::SetProgress(long long position, long long range) {
  if (range <= 0) {
    m_bar->setRange(0, 0);
    return;
  }
  m_bar->setRange(0, kBarSteps);
  const long long clamped = std::clamp(position, 0LL, range);
  // The position is clamped to 0..range and scaled to 1000 steps: 3 of 4 gives 750, and 9 of 4 is
  // clamped to 4 and gives 1000.
  m_bar->setValue(static_cast<int>(clamped * kBarSteps / range));
}
