// The user-interface seam on Qt: message boxes, the counting-down box, wait cursor and wait dialog.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/UserInterface.h"
#include "wizard/PleaseWaitDlg.h"

// The program's single-byte texts for the screen: UTF-8 when they are valid UTF-8, else Latin-1
// (older texts in the Windows code page); CR LF line ends become plain line feeds.
QString ProgramText(const std::string& text);

// Message boxes are modal to the owner window (the sheet once it exists), carry the caption they
// are given (the program title when empty) and come to the front when shown.
class CQtUserInterface : public CUserInterface {
 public:
  explicit CQtUserInterface(QWidget* owner = nullptr);
  ~CQtUserInterface() override;

  void SetOwner(QWidget* owner) { m_owner = owner; }

  int MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                 EMsgIcon icon) override;
  int MessageBoxWithDefault(const std::string& text, const std::string& caption, EMsgButtons buttons,
                            EMsgIcon icon, int defaultButton) override;
  // Counts down once a second in the box's text and presses defaultButton when the time is up.
  int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons, EMsgIcon icon,
                      int timeoutMs, int defaultButton, const std::string& countdownFormat,
                      bool& answered) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void ShowProgress(const std::string& text) override;
  void SetProgress(long long position, long long range) override;
  void HideProgress() override;
  void PumpEvents() override;

  // The wait dialog, once ShowProgress made it (else nullptr).
  CPleaseWaitDlg* WaitDialog() const { return m_wait.data(); }

 private:
  QPointer<QWidget> m_owner;
  QPointer<CPleaseWaitDlg> m_wait;  // a child of the owner, which may delete it first
  int m_waitCursors = 0;
};
