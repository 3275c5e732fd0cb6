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
  std::deque<std::vector<std::string>> choices;
  int shown = 0;
  bool PickPhotos(const std::string&, std::vector<std::string>& paths) override {
    ++shown;
    if (choices.empty()) return false;
    paths = choices.front();
    choices.pop_front();
    return true;
  }
};

// profile.ini and the store live in the bed's folder; there is no source folder.
struct CWizardTestBed {
  CTempFolder m_temp;
  CCatalog m_catalog;
  COrder m_order;
  CProfileStore m_store{(m_temp / "store.ini").string()};
  CScriptedUserInterface m_ui;
  CWizardContext m_context{
      m_catalog, m_order, m_store, m_ui, m_temp.Folder(), (m_temp / "profile.ini").string(), "", 1, {}};
  CQueuePicker m_picker;

  // A small file in the bed's folder standing for a photo.
  std::string Photo(const std::string& name) {
    WriteFileBytes(m_temp / name, "jpeg");
    return (m_temp / name).string();
  }
};
