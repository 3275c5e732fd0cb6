// The review page's window: bill-to, ship-to or pickup, payment, the order lines and totals, and the
// prints that would carry the quality warning, over the page's presenter.
#pragma once

#include <QWidget>

#include "pages/Step4Presenter.h"
#include "wizard/LabelTable.h"

class QLabel;
class QListWidget;

class CTrayHelperPage4 : public QWidget, public CStep4View {
  Q_OBJECT

 public:
  static constexpr const char* kPreflightId = "preflight";
  static constexpr const char* kSecureTip =
      "All order data is transmitted SECURELY using 128 bit SSL encryption";

  CTrayHelperPage4(CWizardContext& context, CSheetRequests& sheet, QWidget* parent = nullptr);

  // What the sheet calls.
  CPageProtocol& Protocol() { return m_presenter; }
  CStep4Presenter& Presenter() { return m_presenter; }

  // The label of a control id (nullptr for an id the page does not have).
  QLabel* Label(int id) const;

  // CStep4View
  void ShowReview(const CReviewContent& content) override;
  void ShowPreflight(const std::vector<CPreflightEntry>& entries) override;

 private:
  QLabel* MakeLabel(int id, const QString& accessibleName, const QString& text = {});
  void SetText(int id, const std::string& text);
  void Show(std::initializer_list<int> ids, bool show);

  CStep4Presenter m_presenter;
  CLabelTable m_labels{*this};
  QWidget* m_preflightBox;
  QListWidget* m_preflight;
};
