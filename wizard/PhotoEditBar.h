// The photo editor's button bar: ten image buttons in a column beside the photo or a row below it.
#pragma once

#include <QWidget>

#include "pages/PhotoEditPresenter.h"

class QBoxLayout;
class QToolButton;

class CPhotoEditBar : public QWidget {
  Q_OBJECT
 public:
  explicit CPhotoEditBar(QWidget* parent = nullptr);

  // A column for the vertical layout (bar at the right), a row for the horizontal one.
  void SetLayout(EPhotoEditLayout layout);
  EPhotoEditLayout Layout() const { return m_layout; }

 signals:
  // A bar command for the editor window (EPhotoEditCommand).
  void ControlMessage(int command);
  // The previous (1) or next (2) photo button.
  void StepPhoto(int argument);

 private:
  QBoxLayout* m_box = nullptr;
  EPhotoEditLayout m_layout = EPhotoEditLayout::Horizontal;
};
