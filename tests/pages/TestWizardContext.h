// A wizard context for tests: an empty catalog and order, a scripted user interface, and a profile
// store in the test's own temporary folder.
#pragma once

#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/WizardContext.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

struct CTestWizardContext {
  CTempFolder Temp;
  CCatalog Catalog;
  COrder Order;
  CProfileStore Store{(Temp / "store.ini").string()};
  CScriptedUserInterface Ui;
  CWizardContext Context{Catalog, Order, Store, Ui, "/program/", "", "", 1, {}};
};
