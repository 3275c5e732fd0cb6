// The unattended user interface answers every box with its safe default.
#include <gtest/gtest.h>

#include "platform/UserInterface.h"

// The silent interface answers YesNo with IDYES and RetryCancel with IDCANCEL. A timed box returns
// the default button it is given and sets answered to false, since no user replied.
TEST(SilentUserInterface, AnswersWithDefaults) {
  CSilentUserInterface ui;
  EXPECT_EQ(ui.MessageBox("t", kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question), IDYES);
  EXPECT_EQ(ui.MessageBox("t", kProgramTitle, EMsgButtons::RetryCancel, EMsgIcon::Error), IDCANCEL);
  bool answered = true;
  EXPECT_EQ(ui.TimedMessageBox("t", kProgramTitle, EMsgButtons::RetryCancel, EMsgIcon::Error, 60000, IDRETRY,
                               " (%d)", answered),
            IDRETRY);
  EXPECT_FALSE(answered);
}
