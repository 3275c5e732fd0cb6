// The wizard's pages in their order, each presenter with its window.
#include "wizard/LumoraWizard.h"

#include "model/Catalog.h"
#include "wizard/CaptionPage.h"
#include "wizard/PhotoEditWnd.h"
#include "wizard/QtUserInterface.h"
#include "wizard/TrayHelperPage1.h"
#include "wizard/TrayHelperPage2.h"
#include "wizard/TrayHelperPage2A.h"
#include "wizard/TrayHelperPage3.h"
#include "wizard/TrayHelperPage4.h"
#include "wizard/TrayHelperPage5.h"

CLumoraWizard::CLumoraWizard(CWizardContext& context, CPhotoPicker* picker)
    : m_welcome(context, m_flow, picker != nullptr ? *picker : m_qtPicker),
      m_sheet(std::make_unique<CTrayHelperSheet>(m_flow)) {
  m_qtPicker.SetOwner(m_sheet.get());
  CPhotoPicker& photoPicker = picker != nullptr ? *picker : m_qtPicker;
  m_step1 = new CTrayHelperPage2(context, m_flow, photoPicker);
  m_step2 = new CTrayHelperPage2A(context, m_flow);
  m_step4 = new CTrayHelperPage4(context, m_flow);
  m_done = new CTrayHelperPage5(context, m_flow, m_step4->Presenter().Result());
  m_step3 = new CTrayHelperPage3(context, m_flow);
  for (CPageProtocol* page : std::initializer_list<CPageProtocol*>{
           &m_welcome, &m_step1->Protocol(), &m_step2->Protocol(), &m_step3->Protocol(), &m_step4->Protocol(),
           &m_done->Protocol()}) {
    m_flow.AddPage(*page);
  }
  auto* welcome = new CTrayHelperPage1(m_welcome);
  m_sheet->AddPage(welcome, [welcome] { welcome->ShowState(); });
  m_sheet->AddPage(m_step1);
  // The photo editor belongs to the Step 1 page: opened, refreshed and closed by it, and telling it
  // through queued messages which photo to show next and when to repaint the preview.
  m_editor = new CPhotoEditWnd(context, m_step1);
  CPhotoEditWnd* editor = m_editor;
  m_step1->SetEditorLink({[editor](CPhoto& photo, bool reload) { return editor->OpenFor(photo, reload); },
                          [editor] { editor->CloseEditor(); }, [editor] { return editor->IsOpen(); }});
  QObject::connect(m_editor, &CPhotoEditWnd::PhotoEditMessage, m_step1,
                   &CTrayHelperPage2::OnPhotoEditMessage);
  // Step 2: sharing, CD offer and special instructions.
  m_sheet->AddPage(m_step2);
  // Step 3: the customer form.
  m_sheet->AddPage(m_step3);
  // Step 4: the review, which places the order.
  m_sheet->AddPage(m_step4);
  // Done: the confirmation and the receipt.
  m_sheet->AddPage(m_done);
  m_sheet->SetBannerPicture(context.Catalog.BannerLogo.Path);
}

CLumoraWizard::~CLumoraWizard() = default;
