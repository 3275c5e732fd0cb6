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
  CCatalog& Catalog;
  COrder& Order;
  CProfileStore& Store;           // the per-user profile store
  CUserInterface& Ui;             // message boxes, wait cursor, progress
  std::string ProgramFolder;      // GetAppFolder(): ends in a separator
  std::string ProfileIniPath;     // profile.ini in the program folder
  std::string SourceFolder;       // the command line's photo folder; empty: none
  int WarnOnNoProductSelect = 1;  // Kiosk/WarnOnNoProductSelect
  CSepiaTone Sepia;               // Sepia/Hue and Sepia/Saturation
};
