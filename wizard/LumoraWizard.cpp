// The wizard's pages in their order, each presenter with its window.
#include "wizard/LumoraWizard.h"

#include "model/Catalog.h"
#include "wizard/CaptionPage.h"
#include "wizard/QtUserInterface.h"
#include "wizard/TrayHelperPage1.h"

CLumoraWizard::CLumoraWizard(CWizardContext& context, CPhotoPicker* picker)
    : m_welcome(context, m_flow, picker != nullptr ? *picker : m_qtPicker),
      m_step1(context, m_flow),
      m_step2(context, m_flow),
      m_step3(context, m_flow),
      m_step4(context, m_flow),
      m_done(context, m_flow),
      m_sheet(std::make_unique<CTrayHelperSheet>(m_flow)) {
  m_qtPicker.SetOwner(m_sheet.get());
  for (CPageProtocol* page :
       std::initializer_list<CPageProtocol*>{&m_welcome, &m_step1, &m_step2, &m_step3, &m_step4, &m_done}) {
    m_flow.AddPage(*page);
  }
  auto* welcome = new CTrayHelperPage1(m_welcome);
  m_sheet->AddPage(welcome, [welcome] { welcome->ShowState(); });
  auto* step1 = new CStandInStep1Page(m_step1);
  m_sheet->AddPage(step1, [step1] { step1->ShowState(); });
  for (int page = kStep2Page; page < kSheetPageCount; ++page) {
    m_sheet->AddPage(new CCaptionPage(ProgramText(SheetCaption(page))));
  }
  m_sheet->SetBannerPicture(context.catalog.BannerLogo.Path);
}

CLumoraWizard::~CLumoraWizard() = default;
