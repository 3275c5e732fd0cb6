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
#include "wizard/TrayHelperSheet.h"

class CPhotoEditWnd;
class CTrayHelperPage2;
class CTrayHelperPage2A;
class CTrayHelperPage4;
class CTrayHelperPage5;
class CTrayHelperPage3;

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
  CTrayHelperPage2& Step1Page() { return *m_step1; }
  CTrayHelperPage2A& Step2Page() { return *m_step2; }
  CTrayHelperPage3& Step3Page() { return *m_step3; }
  CTrayHelperPage4& Step4Page() { return *m_step4; }
  CTrayHelperPage5& DonePage() { return *m_done; }
  CPhotoEditWnd& PhotoEditor() { return *m_editor; }

 private:
  CAddPhotosDialog m_qtPicker;
  CSheetFlow m_flow;
  CWelcomePresenter m_welcome;
  std::unique_ptr<CTrayHelperSheet> m_sheet;
  CTrayHelperPage2* m_step1 = nullptr;   // owned by the sheet's page stack
  CTrayHelperPage2A* m_step2 = nullptr;  // owned by the sheet's page stack
  CTrayHelperPage3* m_step3 = nullptr;   // owned by the sheet's page stack
  CTrayHelperPage4* m_step4 = nullptr;   // owned by the sheet's page stack
  CTrayHelperPage5* m_done = nullptr;    // owned by the sheet's page stack
  CPhotoEditWnd* m_editor = nullptr;     // a window of the Step 1 page, owned by it
};
