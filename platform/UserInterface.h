// The seam between the core and whatever shows windows: every message, wait and progress goes here.
#pragma once

#include <string>

// Button sets and icons of a message box, as the program's questions and refusals use them.
enum class EMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class EMsgIcon { None, Information, Warning, Error, Question };

// Answers carry the classic button identifiers so callers can compare with fixed numbers.
enum EMsgAnswer : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

// The program title used as every message box caption.
inline constexpr const char* kProgramTitle = "Brindle Camera Lumora";

// Implemented by the Qt wizard, by lumora-cli (answers from its command line) and by tests
// (a scripted fake that records every message and answers from a queue). The core owns no window:
// it calls these and carries on with the answer.
class CUserInterface {
 public:
  virtual ~CUserInterface() = default;

  // A modal message box; returns the button pressed (EMsgAnswer).
  virtual int MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                         EMsgIcon icon) = 0;
  // The same box with defaultButton (an EMsgAnswer) as the button that Enter presses, for a
  // question whose careless answer must be the safe one. A front end that cannot set a default
  // shows the plain box.
  virtual int MessageBoxWithDefault(const std::string& text, const std::string& caption, EMsgButtons buttons,
                                    EMsgIcon icon, int defaultButton) {
    (void)defaultButton;
    return MessageBox(text, caption, buttons, icon);
  }

  // A message box that presses defaultButton by itself after timeoutMs. The text shown is text
  // followed by countdownFormat filled with the seconds left. answered is set to false when the
  // box closed by timing out, true when the customer pressed a button.
  virtual int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                              EMsgIcon icon, int timeoutMs, int defaultButton,
                              const std::string& countdownFormat, bool& answered) = 0;

  // Wait cursor for short work without a dialog.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // The one-line modeless wait or progress dialog: show with a text, move the bar, hide.
  virtual void ShowProgress(const std::string& text) = 0;
  virtual void SetProgress(long long position, long long range) = 0;
  virtual void HideProgress() = 0;

  // Lets pending window events through between the steps of a long operation.
  virtual void PumpEvents() = 0;
};

// Answers every question with its default and shows nothing: for work that runs unattended.
class CSilentUserInterface : public CUserInterface {
 public:
  int MessageBox(const std::string&, const std::string&, EMsgButtons buttons, EMsgIcon) override;
  // Shows the box as MessageBox does and answers with the default button.
  int MessageBoxWithDefault(const std::string& text, const std::string& caption, EMsgButtons buttons,
                            EMsgIcon icon, int defaultButton) override {
    MessageBox(text, caption, buttons, icon);
    return defaultButton;
  }
  int TimedMessageBox(const std::string&, const std::string&, EMsgButtons, EMsgIcon, int, int defaultButton,
                      const std::string&, bool& answered) override {
    answered = false;
    return defaultButton;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowProgress(const std::string&) override {}
  void SetProgress(long long, long long) override {}
  void HideProgress() override {}
  void PumpEvents() override {}
};

// For the programs run without windows: messages go to standard error ("caption: text", or the
// text alone when showCaption is false) and every question gets the unattended default answer.
class CConsoleUserInterface : public CSilentUserInterface {
 public:
  explicit CConsoleUserInterface(bool showCaption = true) : m_showCaption(showCaption) {}
  int MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                 EMsgIcon icon) override;

 private:
  bool m_showCaption;
};
