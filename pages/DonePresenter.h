// The Done page (confirmation): the end of the page flow.
#pragma once

#include "pages/PagePresenter.h"

// Offers only Finish, labelled "Close", and hides Cancel; Cancel, Escape and the close box are
// refused without a word, Finish ends the sheet.
class CDonePresenter : public CPagePresenter {
 public:
  static constexpr const char* kCloseText = "Close";

  using CPagePresenter::CPagePresenter;
  bool OnActivate() override;
  bool OnFinish() override { return true; }
  bool OnQueryCancel() override { return false; }
};
