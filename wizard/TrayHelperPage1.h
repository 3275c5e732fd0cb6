// The Welcome page's window: the welcome text, the version and the side logo.
#pragma once

#include <QWidget>

class QLabel;
class CLogoArea;
class CWelcomePresenter;

class CTrayHelperPage1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kTextId = "1051";
  static constexpr const char* kVersionId = "1140";
  static constexpr const char* kSideLogoId = "2092";

  explicit CTrayHelperPage1(CWelcomePresenter& presenter, QWidget* parent = nullptr);

  // Shows what the presenter's activation prepared.
  void ShowState();

 private:
  CWelcomePresenter& m_presenter;
  CLogoArea* m_sideLogo;
  QLabel* m_text;
  QLabel* m_version;
};
