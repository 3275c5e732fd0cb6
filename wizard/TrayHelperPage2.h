// The Step 1 page's window: photo preview, photo navigation and framing buttons, product rows with
// copy counts, over the page's presenter.
#pragma once

#include <QAbstractSpinBox>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

#include "pages/Step1Presenter.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// Arrows without a number: each press reports its step (+1 up or right, -1 down or left) and the
// owner decides what it means. Used for the product-page spin.
class CArrowSpin : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit CArrowSpin(QWidget* parent = nullptr);
  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Stepped(int steps);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void keyPressEvent(QKeyEvent* event) override;
};

// A copy count: one control holding the number the customer types and the arrows that step it
// (the arrow keys, Page Up and Page Down too). Any text may be typed; the page decides what it
// means and says so. Each typed change, each step and the end of typing (focus gone, Enter) is
// reported; text set by the page is not reported as typing.
class CCountField : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit CCountField(QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  // Where the arrows stop.
  void SetRange(int minimum, int maximum);
  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void Typed();
  void Stepped(int steps);
  void Finished();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int m_minimum = 0;
  int m_maximum = 999;
};

// Control 1002: the print preview, painted off-screen and copied at once. A press inside the frame
// starts a pan drag with the hand cursor; a double-click inside it opens the photo editor. With the
// focus, the arrow keys pan by ten pixels and Enter opens the editor.
class CPreviewArea : public QWidget {
  Q_OBJECT

 public:
  explicit CPreviewArea(CStep1Presenter& presenter, QWidget* parent = nullptr);
  // The picture must be rendered again before the next paint.
  void Invalidate();
  void EndDrag();
  bool IsDragging() const { return m_dragging; }
  QSize sizeHint() const override { return QSize(420, 420); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CStep1Presenter& m_presenter;
  QImage m_picture;  // the photo as it will print, sized to the painted frame
  bool m_stale = true;
  QString m_why;  // why the photo cannot be shown; empty when it is
  bool m_dragging = false;
};

// The photo editor as the page sees it; the sheet connects the real window here.
struct CStep1EditorLink {
  std::function<bool(CPhoto&, bool)> Open;  // open for a photo, or reload the open editor
  std::function<void()> Close;
  std::function<bool()> IsOpen;
};

class CTrayHelperPage2 : public QWidget, public CStep1View {
  Q_OBJECT

 public:
  CTrayHelperPage2(CWizardContext& context, CSheetRequests& sheet, CPhotoPicker& picker,
                   QWidget* parent = nullptr);

  // What the sheet calls.
  CPageProtocol& Protocol() { return m_presenter; }
  CStep1Presenter& Presenter() { return m_presenter; }
  // Connects the photo editor window (without one, the editor button does nothing).
  void SetEditorLink(CStep1EditorLink link) { m_editor = std::move(link); }

 public slots:
  // The editor's message: 1 previous photo, 2 next photo, 3 repaint.
  void OnPhotoEditMessage(int message) { m_presenter.EditorMessage(message); }

 public:
  // CStep1View
  void SetGroupChoices(const std::vector<std::string>& entries) override;
  void SelectGroup(int index) override;
  void SetSubtotalLabel(const std::string& text) override;
  void SetProductChoices(const std::vector<std::string>& names) override;
  void SelectProductChoice(int index) override;
  void SetPhotoChoices(const std::vector<std::string>& names) override;
  void SelectPhoto(int index) override;
  void SetPhotoPosition(const std::string& text) override;
  void ShowPageControls(bool show, int spinMinimum, int spinMaximum) override;
  void SetPageTexts(const std::string& label, const std::string& position) override;
  void ShowRow(int row, const CStep1Row& content) override;
  void HideRow(int row) override;
  std::string CountText(int row) const override;
  void SetCountText(int row, const std::string& text) override;
  void FocusCount(int row) override;
  void SetTotals(const std::string& prints, const std::string& subtotal) override;
  void EnablePhotoButtons(bool firstAndPrevious, bool nextAndLast) override;
  void ShowQualityWarning(bool show, const std::string& text) override;
  void PreviewAreaSize(int& width, int& height) const override;
  void RepaintPreview() override;
  void EndDrag() override;
  bool IsEditorOpen() const override;
  void OpenEditor(CPhoto& photo, bool reload) override;
  void CloseEditor() override;

 private:
  struct CRowControls {
    QPushButton* Name;
    QLabel* Price;
    CCountField* Count;
    QPushButton* ApplyToAll;
  };

  QToolButton* ImageButton(const char* id, const char* themeIcon, const char* fallback, const char* title,
                           const char* tip, void (CStep1Presenter::*action)());

  CStep1Presenter m_presenter;
  CStep1EditorLink m_editor;

  QLabel* m_groupLabel;
  QComboBox* m_groups;
  QComboBox* m_viewOn;
  QLabel* m_pageLabel;
  QLabel* m_pagePosition;
  CArrowSpin* m_pageSpin;
  std::array<CRowControls, CStep1Presenter::kRows> m_rows;
  QLabel* m_subtotalLabel;
  QLabel* m_subtotal;
  QLabel* m_prints;
  CPreviewArea* m_preview;
  QLabel* m_warningText;
  QLabel* m_warningIcon;
  QComboBox* m_photos;
  QLabel* m_photoPosition;
  QToolButton* m_first;
  QToolButton* m_previous;
  QToolButton* m_next;
  QToolButton* m_last;
};
