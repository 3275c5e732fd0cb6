// The Step 3 page's window: e-mail, bill-to, pickup or shipping with ship-to, coupon and card, over
// the page's presenter.
#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "pages/Step3Presenter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Every control carries its id as its object name. Changes the customer makes go to the presenter
// one control at a time; what the presenter shows never comes back as a change.
class CTrayHelperPage3 : public QWidget, public CStep3View {
  Q_OBJECT

 public:
  CTrayHelperPage3(CWizardContext& context, CSheetRequests& sheet, QWidget* parent = nullptr);

  // What the sheet calls.
  CPageProtocol& Protocol() { return m_presenter; }
  CStep3Presenter& Presenter() { return m_presenter; }

  // CStep3View
  void SetText(int control, const std::string& text) override;
  void SetChoices(int control, const std::vector<std::string>& entries) override;
  void SelectChoice(int control, int index) override;
  void SetChecked(int control, bool checked) override;
  void ShowControl(int control, bool show) override;
  void FocusControl(int control) override;

 private:
  QLineEdit* Edit(int control, const char* accessibleName);
  QComboBox* Combo(int control, const char* accessibleName);
  QCheckBox* Check(int control, const char* text);
  // A label with its mnemonic, naming the control it leads to; id 0 for a label without one.
  QLabel* Label(const char* text, QWidget* buddy, int id = 0);
  // Widgets shown and hidden with a control (the control first).
  void Group(int control, std::initializer_list<QWidget*> others);

  CStep3Presenter m_presenter;
  std::map<int, QLineEdit*> m_edits;
  std::map<int, QComboBox*> m_combos;
  std::map<int, QCheckBox*> m_checks;
  std::map<int, std::vector<QWidget*>> m_groups;
  bool m_showing = false;  // the presenter is putting values into the controls
};
