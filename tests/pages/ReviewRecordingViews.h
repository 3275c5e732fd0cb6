// Views of the review and Done pages that keep what they were last told to show.
#pragma once

#include <vector>

#include "pages/DonePresenter.h"
#include "pages/Step4Presenter.h"

class CStep4RecordingView : public CStep4View {
 public:
  void ShowReview(const CReviewContent& content) override {
    Review = content;
    ++Shown;
  }
  void ShowPreflight(const std::vector<CPreflightEntry>& entries) override { Preflight = entries; }

  CReviewContent Review;
  std::vector<CPreflightEntry> Preflight;
  int Shown = 0;
};

class CDoneRecordingView : public CDoneView {
 public:
  void ShowDone(const CDoneContent& content) override { Done = content; }

  CDoneContent Done;
};
