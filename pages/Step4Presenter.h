// Step 4 (review and submission): its place in the page flow.
#pragma once

#include "pages/PagePresenter.h"

// Offers Back and Next, or only Next while a saved order is being resubmitted (the order it came
// from is gone, so there is nothing to go back to); Back and Next move on.
class CStep4Presenter : public CPagePresenter {
 public:
  using CPagePresenter::CPagePresenter;
  bool OnActivate() override;
};
