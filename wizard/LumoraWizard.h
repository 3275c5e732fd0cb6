// The running wizard put together: the six page presenters, the page flow and the sheet window.
#pragma once

#include <memory>

#include "pages/DonePresenter.h"
#include "pages/SheetFlow.h"
#include "pages/Step2Presenter.h"
#include "pages/Step3Presenter.h"
#include "pages/Step4Presenter.h"
#include "pages/WelcomePresenter.h"
#include "wizard/AddPhotosDialog.h"
#include "wizard/StandInStep1Page.h"
#include "wizard/TrayHelperSheet.h"

// Builds the pages in their order over context (owned by the caller, outliving this object).
// picker: the Add Photos dialog; nullptr uses the Qt file dialog over the sheet.
class CLumoraWizard {
 public:
  explicit CLumoraWizard(CWizardContext& context, CPhotoPicker* picker = nullptr);
  ~CLumoraWizard();
  CLumoraWizard(const CLumoraWizard&) = delete;
  CLumoraWizard& operator=(const CLumoraWizard&) = delete;

  CTrayHelperSheet& Sheet() { return *m_sheet; }
  CSheetFlow& Flow() { return m_flow; }

 private:
  CQtPhotoPicker m_qtPicker;
  CSheetFlow m_flow;
  CWelcomePresenter m_welcome;
  CStandInStep1Presenter m_step1;
  CStep2Presenter m_step2;
  CStep3Presenter m_step3;
  CStep4Presenter m_step4;
  CDonePresenter m_done;
  std::unique_ptr<CTrayHelperSheet> m_sheet;
};
