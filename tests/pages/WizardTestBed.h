// What page and sheet tests share: an order, catalog and profile store in a private folder, a
// scripted user interface, the wizard context over them and an Add Photos dialog that answers from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/AddPhotos.h"
#include "pages/WizardContext.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

// Answers each dialog with the next choice of files; an empty queue cancels.
class CQueuePicker : public CPhotoPicker {
 public:
  std::deque<std::vector<std::string>> Choices;
  int Shown = 0;
  bool PickPhotos(const std::string&, std::vector<std::string>& paths) override {
    ++Shown;
    if (Choices.empty()) return false;
    paths = Choices.front();
    Choices.pop_front();
    return true;
  }
};

// profile.ini and the store live in the bed's folder; there is no source folder.
struct CWizardTestBed {
  CTempFolder Temp;
  CCatalog Catalog;
  COrder Order;
  CProfileStore Store{(Temp / "store.ini").string()};
  CScriptedUserInterface Ui;
  CWizardContext Context{Catalog, Order, Store, Ui, Temp.Folder(), (Temp / "profile.ini").string(),
                         "",      1,     {}};
  CQueuePicker Picker;

  // A small file in the bed's folder standing for a photo.
  std::string Photo(const std::string& name) {
    WriteFileBytes(Temp / name, "jpeg");
    return (Temp / name).string();
  }
};
