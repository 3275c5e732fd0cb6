// Step 4's place in the page flow.
#include "pages/Step4Presenter.h"

#include "model/Order.h"

bool CStep4Presenter::OnActivate() {
  m_sheet.SetWizardButtons(m_context.Order.Resubmission ? kWizardNext : kWizardBack | kWizardNext);
  return true;
}
