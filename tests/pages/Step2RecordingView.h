// A Step 2 view that records what the page was told to show, for tests that drive its presenter.
#pragma once

#include <string>
#include <vector>

#include "pages/Step2Presenter.h"

class CStep2RecordingView : public CStep2View {
 public:
  std::string SubtotalLabel, Subtotal;
  bool ShareShown = false, ShareFieldsEnabled = false, OthersFieldsEnabled = false;
  bool CDShown = false;
  std::string CDPrice, CDToolTip;
  CStep2Values Shown;  // the values of the last ShowValues, with later CD rewrites
  int ShowValuesCalls = 0;
  bool CDFocused = false;
  std::vector<std::string> Opened;

  void SetSubtotalLabel(const std::string& text) override { SubtotalLabel = text; }
  void ShowShareArea(bool show) override { ShareShown = show; }
  void EnableShareFields(bool enable) override { ShareFieldsEnabled = enable; }
  void EnableShareWithOthersFields(bool enable) override { OthersFieldsEnabled = enable; }
  void ShowCDOffer(bool show, const std::string& price, const std::string& toolTip) override {
    CDShown = show;
    CDPrice = price;
    CDToolTip = toolTip;
  }
  void SetSubtotal(const std::string& text) override { Subtotal = text; }
  void ShowValues(const CStep2Values& values) override {
    Shown = values;
    ++ShowValuesCalls;
  }
  void SetCDQuantity(int quantity) override { Shown.CDQuantity = quantity; }
  void FocusCDQuantity() override { CDFocused = true; }
  void OpenAddress(const std::string& url) override { Opened.push_back(url); }
};
