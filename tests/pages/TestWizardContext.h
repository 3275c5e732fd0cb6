// A wizard context for tests: an empty catalog and order, a scripted user interface, and a profile
// store in the test's own temporary folder.
#pragma once

#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/WizardContext.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

struct CTestWizardContext {
  CTempFolder temp;
  CCatalog catalog;
  COrder order;
  CProfileStore store{(temp / "store.ini").string()};
  CScriptedUserInterface ui;
  CWizardContext context{catalog, order, store, ui, "/program/", "", "", 1, {}};
};
