// A sheet for a page tested on its own: it records the buttons the page offers and shows.
#pragma once

#include <map>
#include <string>

#include "pages/PageProtocol.h"

class CRecordingSheet : public CSheetRequests {
 public:
  unsigned Buttons = 0;
  std::map<ENavButton, bool> Shown;
  void SetWizardButtons(unsigned b) override { Buttons = b; }
  void SetFinishText(const std::string&) override {}
  void ShowButton(ENavButton button, bool show) override { Shown[button] = show; }
  void SetActivePage(int) override {}
  void HoldBusy(bool) override {}
};
