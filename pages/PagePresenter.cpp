// The quit question every page but the last one asks before the sheet closes.
#include "pages/PagePresenter.h"

#include "platform/UserInterface.h"

bool AskQuitWizard(CUserInterface& ui) {
  return ui.MessageBox(kQuitWizardQuestion, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question) == IDYES;
}
