// Default answers of the unattended user interface and the console messages.
#include "platform/UserInterface.h"

#include <cstdio>

// Each button set gets one fixed answer: OK for Ok and OkCancel, Yes for both Yes sets, Cancel for
// RetryCancel and Abort for AbortRetryIgnore, so no unattended answer ever asks for a retry.
int CSilentUserInterface::MessageBox(const std::string&, const std::string&, EMsgButtons buttons, EMsgIcon) {
  switch (buttons) {
    case EMsgButtons::Ok:
    case EMsgButtons::OkCancel:
      return IDOK;
    case EMsgButtons::YesNo:
    case EMsgButtons::YesNoCancel:
      return IDYES;
    case EMsgButtons::RetryCancel:
      return IDCANCEL;
    case EMsgButtons::AbortRetryIgnore:
      return IDABORT;
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast.
  return IDOK;
}

int CConsoleUserInterface::MessageBox(const std::string& text, const std::string& caption,
                                      EMsgButtons buttons, EMsgIcon icon) {
  if (m_showCaption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  // Printing first and then delegating keeps the console's answers identical to the silent ones.
  return CSilentUserInterface::MessageBox(text, caption, buttons, icon);
}
