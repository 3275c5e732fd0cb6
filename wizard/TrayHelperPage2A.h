// The Step 2 page's window: special instructions, the CD offer and the share area, over the page's
// presenter.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "pages/Step2Presenter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CTrayHelperPage2A : public QWidget, public CStep2View {
  Q_OBJECT

 public:
  CTrayHelperPage2A(CWizardContext& context, CSheetRequests& sheet, QWidget* parent = nullptr);

  // What the sheet calls.
  CPageProtocol& Protocol() { return m_presenter; }
  CStep2Presenter& Presenter() { return m_presenter; }
  // How an address is opened; the desktop's URL handler unless replaced (tests record instead).
  void SetAddressOpener(std::function<void(const QString&)> opener) { m_opener = std::move(opener); }

  // CStep2View
  void SetSubtotalLabel(const std::string& text) override;
  void ShowShareArea(bool show) override;
  void EnableShareFields(bool enable) override;
  void EnableShareWithOthersFields(bool enable) override;
  void ShowCDOffer(bool show, const std::string& price, const std::string& toolTip) override;
  void SetSubtotal(const std::string& text) override;
  void ShowValues(const CStep2Values& values) override;
  void SetCDQuantity(int quantity) override;
  void FocusCDQuantity() override;
  void OpenAddress(const std::string& url) override;

 private:
  QLabel* Label(const char* id, const char* text, QWidget* buddy);
  QLineEdit* LineField(const char* id, const char* name, EStep2Text field);
  QPlainTextEdit* TextField(const char* id, const char* name, EStep2Text field);

  CStep2Presenter m_presenter;
  std::function<void(const QString&)> m_opener;
  bool m_showing = false;  // the presenter is filling the controls: no edits are reported

  QPlainTextEdit* m_instructions;
  QGroupBox* m_cdArea;
  QLabel* m_cdHeading;
  QLabel* m_cdLabel;
  QLabel* m_cdPrice;
  QSpinBox* m_cdQuantity;
  QLabel* m_shareHeading;
  QPushButton* m_register;
  QComboBox* m_shareType;
  QLineEdit* m_albumName;
  QLineEdit* m_email;
  QCheckBox* m_shareWithOthers;
  QLineEdit* m_senderName;
  QLineEdit* m_subject;
  QPlainTextEdit* m_message;
  QPlainTextEdit* m_shareTo;
  QLabel* m_subtotalLabel;
  QLabel* m_subtotal;
  QCheckBox* m_retainIcc;
  std::vector<QWidget*> m_shareArea;          // everything ShowShareArea shows or hides
  std::vector<QWidget*> m_shareFields;        // album name, e-mail, "Share with Others" and labels
  std::vector<QWidget*> m_shareOthersFields;  // sender's name, subject, message, recipients and labels
};
