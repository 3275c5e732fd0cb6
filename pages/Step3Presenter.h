// Step 3 (e-mail, addresses, delivery and payment): its place in the page flow.
#pragma once

#include "pages/PagePresenter.h"

// Offers Back and Next on activation; Back and Next move on.
class CStep3Presenter : public CPagePresenter {
 public:
  using CPagePresenter::CPagePresenter;
  bool OnActivate() override;
};
