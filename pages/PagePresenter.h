// What every page presenter of the wizard shares: its context, its sheet and the quit question.
#pragma once

#include "pages/PageProtocol.h"
#include "pages/WizardContext.h"

class CUserInterface;

inline constexpr const char* kQuitWizardQuestion = "Are you sure you want to quit the wizard?";

// Asks the quit question (Yes/No, question icon); true when the customer answered Yes.
bool AskQuitWizard(CUserInterface& ui);

// A page of the wizard that may be cancelled after the quit question is answered Yes.
class CPagePresenter : public CPageProtocol {
 public:
  CPagePresenter(CWizardContext& context, CSheetRequests& sheet) : m_context(context), m_sheet(sheet) {}

  bool OnQueryCancel() override { return AskQuitWizard(m_context.Ui); }

  CWizardContext& Context() { return m_context; }

 protected:
  CWizardContext& m_context;
  CSheetRequests& m_sheet;
};
