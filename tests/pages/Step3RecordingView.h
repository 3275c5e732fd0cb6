// A Step 3 view that records what the page was told to show, control by control, for tests that
// drive its presenter.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pages/Step3Presenter.h"

class CStep3RecordingView : public CStep3View {
 public:
  std::map<int, std::string> Texts;
  std::map<int, std::vector<std::string>> Choices;
  std::map<int, int> Selected;
  std::map<int, bool> Checked;
  std::map<int, bool> Shown;
  int Focused = 0;

  void SetText(int control, const std::string& text) override { Texts[control] = text; }
  void SetChoices(int control, const std::vector<std::string>& entries) override {
    // A combo filled afresh has nothing selected.
    Choices[control] = entries;
    Selected[control] = -1;
  }
  void SelectChoice(int control, int index) override { Selected[control] = index; }
  void SetChecked(int control, bool checked) override { Checked[control] = checked; }
  void ShowControl(int control, bool show) override { Shown[control] = show; }
  void FocusControl(int control) override { Focused = control; }

  bool IsShown(int control) const {
    const auto at = Shown.find(control);
    return at != Shown.end() && at->second;
  }
  // The text of a combo's selected entry; empty with none.
  std::string SelectedText(int control) const {
    const auto list = Choices.find(control);
    const auto at = Selected.find(control);
    if (list == Choices.end() || at == Selected.end() || at->second < 0) return "";
    return list->second.at(at->second);
  }
};
