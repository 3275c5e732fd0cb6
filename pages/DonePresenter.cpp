// The Done page's rules: the outcome of the order, its texts and the way on.
#include "pages/DonePresenter.h"

#include "model/LMSession.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "pages/SheetFlow.h"
#include "pages/Step4Presenter.h"

namespace {

// A saved session that loads and lists files is an order the server has not accepted.
bool FailedSessionLeft(const std::string& path) {
  if (path.empty()) return false;
  CLMSession saved;
  return saved.Load(path) && !saved.Items.empty();
}

}  // namespace

CDonePresenter::CDonePresenter(CWizardContext& context, CSheetRequests& sheet, CDoneView& view,
                               const CPlacementResult& result)
    : CPagePresenter(context, sheet), m_view(view), m_result(result) {}

bool CDonePresenter::OnActivate() {
  m_sheet.SetWizardButtons(kWizardFinish);
  m_sheet.SetFinishText(kCloseText);
  m_sheet.ShowButton(ENavButton::Cancel, false);

  const bool standAlone = m_context.Placement.Xconnect.Enable;
  const COrderForm& form = m_context.Form;
  COrder& order = m_context.Order;
  CDoneContent c;
  // A stand-alone order that could not be written stays in its session as an uploaded one does;
  // after a written one, a session left from elsewhere is no failure of this order.
  c.Failed = (!standAlone || !m_result.Succeeded) && FailedSessionLeft(m_context.Placement.SessionPath);
  c.ActionText = c.Failed ? kResubmitText : kStartAgainText;
  c.ActionToolTip = c.Failed ? kResubmitTip : kStartAgainTip;
  // An export that could not be written has no order number to show: it failed too, also when
  // nothing of it was kept to send again.
  if (c.Failed || (standAlone && !m_result.Succeeded)) {
    c.Confirmation = kOrderFailedText;
  } else if (standAlone) {
    c.Confirmation = std::to_string(m_result.ExportNumber);
  } else {
    c.Confirmation = m_result.OrderNumber;
  }
  c.DateText = m_result.OrderTimeText;
  c.Name = form.namefirst + " " + form.namelast;
  c.Email = form.email;
  const COrderTotals& totals = order.Priced.Totals;
  c.Copies = std::to_string(totals.Copies);
  c.Total = FormatPrice(totals.Total, false, true);
  c.ShowPickup = form.pickup != 0;
  if (c.ShowPickup) {
    c.PickupAt = form.m_pickup_str;
  } else {
    c.ShipVia = form.m_shipmethod_str;
  }
  const CCardData& card = m_result.Card;
  if (!card.Number.empty()) {
    c.CardLine =
        MaskedCardText(card.Number) + "   " + CardExpiryText(card.ExpiryMonthIndex, card.ExpiryYearIndex);
    c.GatewayText = m_result.GatewayText;
  }
  m_content = c;

  m_facts = {};
  m_facts.Confirmation = c.Confirmation;
  m_facts.DateText = c.DateText;
  m_facts.Name = c.Name;
  m_facts.Email = c.Email;
  m_facts.Copies = totals.Copies;
  m_facts.Total = totals.Total;
  m_facts.Pickup = c.ShowPickup;
  m_facts.PickupText = c.PickupAt;
  m_facts.ShipViaText = c.ShipVia;

  // The CD was part of this order; the next one starts without it.
  order.CDQuantity = 0;
  m_view.ShowDone(m_content);
  return true;
}

void CDonePresenter::ActionPressed() { m_sheet.SetActivePage(m_content.Failed ? kStep3Page : kWelcomePage); }
