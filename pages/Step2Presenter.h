// Step 2 (sharing, CD offer, special instructions): its place in the page flow.
#pragma once

#include "pages/PagePresenter.h"

// Keeps the buttons the previous page offered (Back and Next); Back and Next move on.
class CStep2Presenter : public CPagePresenter {
 public:
  using CPagePresenter::CPagePresenter;
};
