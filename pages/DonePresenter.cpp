// The Done page's place in the page flow.
#include "pages/DonePresenter.h"

bool CDonePresenter::OnActivate() {
  m_sheet.SetWizardButtons(kWizardFinish);
  m_sheet.SetFinishText(kCloseText);
  m_sheet.ShowButton(ENavButton::Cancel, false);
  return true;
}
