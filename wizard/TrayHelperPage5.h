// The Done page's window: the confirmation and the order's facts, the receipt's buttons and the way
// on, over the page's presenter.
#pragma once

#include <QWidget>

#include "pages/DonePresenter.h"
#include "wizard/LabelTable.h"

class QLabel;
class QPushButton;

class CTrayHelperPage5 : public QWidget, public CDoneView {
  Q_OBJECT

 public:
  static constexpr const char* kPrintId = "1127";
  static constexpr const char* kSavePdfId = "savepdf";
  static constexpr const char* kActionId = "1142";

  // result: what the review's last placement left (owned by the review page).
  CTrayHelperPage5(CWizardContext& context, CSheetRequests& sheet, const CPlacementResult& result,
                   QWidget* parent = nullptr);

  CPageProtocol& Protocol() { return m_presenter; }
  CDonePresenter& Presenter() { return m_presenter; }
  QLabel* Label(int id) const;

  // CDoneView
  void ShowDone(const CDoneContent& content) override;

 private:
  QLabel* MakeLabel(int id, const QString& accessibleName, const QString& text = {});

  CWizardContext& m_context;
  CDonePresenter m_presenter;
  CLabelTable m_labels{*this};
  QPushButton* m_print;
  QPushButton* m_savePdf;
  QPushButton* m_action;
};
