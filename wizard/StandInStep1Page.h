// STAND-IN for the Step 1 page (photos and quantities) until its own presenter and window join the
// sheet: only its place in the page flow, so the sheet can be walked through end to end.
#pragma once

#include <QWidget>

#include "pages/PagePresenter.h"

class QLabel;

// Shows Back and offers Back and Next; Back asks before the photos are dropped, Next goes on.
class CStandInStep1Presenter : public CPagePresenter {
 public:
  static constexpr const char* kBackQuestion =
      "If you go back, all photos will be removed from the list. Are you sure?";

  using CPagePresenter::CPagePresenter;
  bool OnActivate() override;
  CPageMove OnBack() override;
};

// The page's window: its heading and how many photos the order holds.
class CStandInStep1Page : public QWidget {
  Q_OBJECT

 public:
  explicit CStandInStep1Page(CStandInStep1Presenter& presenter, QWidget* parent = nullptr);
  void ShowState();

 private:
  CStandInStep1Presenter& m_presenter;
  QLabel* m_count;
};
