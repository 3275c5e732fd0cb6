// Default answers of the unattended user interface.
#include "platform/UserInterface.h"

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
  return IDOK;
}
