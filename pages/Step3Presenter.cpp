// Step 3's place in the page flow.
#include "pages/Step3Presenter.h"

bool CStep3Presenter::OnActivate() {
  m_sheet.SetWizardButtons(kWizardBack | kWizardNext);
  return true;
}
