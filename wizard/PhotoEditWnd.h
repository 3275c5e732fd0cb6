// The photo editor window: the photo large, zoomed by right clicks, red-eye circles, and the button bar.
#pragma once

#include <QSize>
#include <QWidget>
#include <memory>

#include "pages/PhotoEditPresenter.h"

class CPhotoEditBar;
class CPhotoEditImageArea;
class QBoxLayout;

// A window of its own over the Step 1 page, one per page, shown for the page's current photo. Every
// edit goes straight into the photo's transform; closing keeps the edits.
class CPhotoEditWnd : public QWidget {
  Q_OBJECT
 public:
  CPhotoEditWnd(CWizardContext& context, QWidget* step1Page);
  ~CPhotoEditWnd() override;

  // Shows the editor for photo, or refreshes it (reload: decode the file again). false when the
  // photo cannot be decoded; the editor is then left as it was.
  bool OpenFor(CPhoto& photo, bool reload);
  // Stores the window position (PhotoEdit/xpos, ypos) and closes; the edits stay in the photo.
  void CloseEditor();
  bool IsOpen() const;

  // The screen the editor sizes itself for; by default the window's own screen.
  void SetScreenSize(const QSize& size) { m_screenSize = size; }
  const CPhotoEditPresenter& Presenter() const { return *m_presenter; }

 signals:
  // To the Step 1 page: 1 previous photo, 2 next photo, 3 repaint the preview. Delivered queued.
  void PhotoEditMessage(int argument);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class CPageNotifier;

  void OnControlMessage(int command);
  void Refresh();
  QRect ScreenRect() const;

  std::unique_ptr<CPageNotifier> m_notifier;
  std::unique_ptr<CPhotoEditPresenter> m_presenter;
  QBoxLayout* m_box = nullptr;
  CPhotoEditImageArea* m_image = nullptr;
  CPhotoEditBar* m_bar = nullptr;
  QSize m_screenSize;
};
