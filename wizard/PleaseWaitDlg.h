// The one-line wait dialog shown, without blocking, while long work runs.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

// One centred line of text ("Please Wait..." until told otherwise) over a progress bar. Without a
// known range the bar runs as a busy indicator, so the customer always sees something moving.
class CPleaseWaitDlg : public QDialog {
 public:
  static constexpr const char* kInitialText = "Please Wait...";

  explicit CPleaseWaitDlg(QWidget* parent = nullptr);

  void SetText(const std::string& text);
  // position of range; a range of 0 or less makes the bar a busy indicator.
  void SetProgress(long long position, long long range);

  QLabel* TextControl() const { return m_text; }
  QProgressBar* Bar() const { return m_bar; }

 private:
  QLabel* m_text;
  QProgressBar* m_bar;
};
