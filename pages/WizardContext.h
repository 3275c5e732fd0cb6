// What every page of the wizard works on: the order, the catalog, the stores and the user-interface seam.
#pragma once

#include <string>

#include "image/PhotoEdit.h"

class CCatalog;
class COrder;
class CProfileStore;
class CUserInterface;

// Handed to every page presenter at construction; the application owns everything it names.
struct CWizardContext {
  CCatalog& catalog;
  COrder& order;
  CProfileStore& store;           // the per-user profile store
  CUserInterface& ui;             // message boxes, wait cursor, progress
  std::string programFolder;      // GetAppFolder(): ends in a separator
  std::string profileIniPath;     // profile.ini in the program folder
  std::string sourceFolder;       // the command line's photo folder; empty: none
  int warnOnNoProductSelect = 1;  // Kiosk/WarnOnNoProductSelect
  CSepiaTone sepia;               // Sepia/Hue and Sepia/Saturation
};
