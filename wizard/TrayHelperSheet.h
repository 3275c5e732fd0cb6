// The wizard sheet: the program's main window, showing the page flow's current page.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "pages/SheetFlow.h"

class QStackedWidget;
class CLogoArea;

// A white window with the banner logo on top, the current page below it and the Back, Next,
// Finish and Cancel buttons at the bottom (no Help). Every press goes to the flow; the flow tells
// the window what to show. Escape and the window's close box ask the current page like Cancel does,
// so a page that refuses (the Done page) keeps the window open. Return presses Next or Finish.
// A press on the window's background drags the window.
class CTrayHelperSheet : public QWidget, public CSheetView {
  Q_OBJECT

 public:
  // Object names of the buttons: the classic wizard button ids.
  static constexpr const char* kBackId = "12323";
  static constexpr const char* kNextId = "12324";
  static constexpr const char* kCancelId = "2";
  static constexpr const char* kFinishId = "12325";
  static constexpr const char* kBannerId = "2090";

  explicit CTrayHelperSheet(CSheetFlow& flow, QWidget* parent = nullptr);
  ~CTrayHelperSheet() override;

  // Adds the widget of the next page (in index order, before Start). onShown runs each time the
  // page becomes current, after its presenter was activated, so the widget can show its state.
  void AddPage(QWidget* page, std::function<void()> onShown = {});
  // The banner logo painted over every page (decoded once here).
  void SetBannerPicture(const std::string& path);

  // Opens the flow on its start page and shows the window.
  void Start();
  // Brings the window to the front, restoring it when minimised.
  void BringToFront();
  // Makes the Welcome page current (the request another program may send).
  void ReturnToStart();

  QPushButton* Button(ENavButton button) const;
  CSheetFlow& Flow() { return m_flow; }

  // CSheetView
  void ShowPage(int index) override;
  void ShowButton(ENavButton button, bool visible, bool enabled) override;
  void SetFinishText(const std::string& text) override;
  void SetTitle(const std::string& title) override;
  void CloseSheet() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPushButton* MakeButton(const char* id, const QString& text, const QString& accessible,
                          const char* themeIcon);

  CSheetFlow& m_flow;
  CLogoArea* m_banner;
  QStackedWidget* m_pages;
  std::vector<std::function<void()>> m_onShown;
  QWidget* m_buttonBar;
  QPushButton* m_buttons[4] = {};  // Back, Next, Cancel, Finish
  bool m_mayClose = false;         // the flow has ended the sheet
  bool m_inCloseEvent = false;
};
