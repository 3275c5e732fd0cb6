// STAND-IN for the Step 1 page: its navigation and a count of the order's photos.
#include "wizard/StandInStep1Page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/Order.h"
#include "platform/UserInterface.h"

bool CStandInStep1Presenter::OnActivate() {
  // Each time the page becomes active, Back is made visible and both Back and Next are enabled;
  // returning true lets the activation go ahead.
  m_sheet.ShowButton(ENavButton::Back, true);
  m_sheet.SetWizardButtons(kWizardBack | kWizardNext);
  return true;
}

CPageMove CStandInStep1Presenter::OnBack() {
  const int answer =
      m_context.ui.MessageBox(kBackQuestion, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question);
  // Only Yes goes back; No, or closing the box, keeps the customer on this page.
  return answer == IDYES ? CPageMove::Back() : CPageMove::StayHere();
}

CStandInStep1Page::CStandInStep1Page(CStandInStep1Presenter& presenter, QWidget* parent)
    : QWidget(parent), m_presenter(presenter) {
  auto* heading = new QLabel(tr("Step 1: photos and quantities"), this);
  heading->setAlignment(Qt::AlignCenter);
  m_count = new QLabel(this);
  m_count->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  // Equal stretches above and below keep the heading and the count centred vertically.
  layout->addStretch();
  layout->addWidget(heading);
  layout->addWidget(m_count);
  layout->addStretch();
}

void CStandInStep1Page::ShowState() {
  // %n picks the singular or plural wording for the photo count.
  m_count->setText(
      tr("%n photo(s) in the order", nullptr, static_cast<int>(m_presenter.Context().order.Photos.size())));
}
