// What every page of the wizard works on: the order, the catalog, the customer's entries, the stores,
// the services the pages call and the user-interface seam.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "image/PhotoEdit.h"
#include "model/OrderForm.h"
#include "submit/OrderPlacement.h"

class CCatalog;
class COrder;
class CProfileStore;
class CUserInterface;
class CLogSink;
class CPricingServices;

// Asks the member service for the member id of an e-mail address: 0 when the service answered (the
// answer may still say that there is no such member), else the client's failure code.
using CMemberLookup = std::function<int(const std::string& email, std::string& answer)>;

// Handed to every page presenter at construction; the application owns everything it names.
struct CWizardContext {
  CWizardContext(CCatalog& catalog, COrder& order, CProfileStore& store, CUserInterface& ui,
                 std::string programFolder = {}, std::string profileIniPath = {},
                 std::string sourceFolder = {}, int warnOnNoProductSelect = 1, CSepiaTone sepia = {})
      : Catalog(catalog),
        Order(order),
        Store(store),
        Ui(ui),
        ProgramFolder(std::move(programFolder)),
        ProfileIniPath(std::move(profileIniPath)),
        SourceFolder(std::move(sourceFolder)),
        WarnOnNoProductSelect(warnOnNoProductSelect),
        Sepia(sepia) {}

  CCatalog& Catalog;
  COrder& Order;
  CProfileStore& Store;           // the per-user profile store
  CUserInterface& Ui;             // message boxes, wait cursor, progress
  std::string ProgramFolder;      // GetAppFolder(): ends in a separator
  std::string ProfileIniPath;     // profile.ini in the program folder
  std::string SourceFolder;       // the command line's photo folder; empty: none
  int WarnOnNoProductSelect = 1;  // Kiosk/WarnOnNoProductSelect
  CSepiaTone Sepia;               // Sepia/Hue and Sepia/Saturation

  // The customer's entries of this run as the pages hold them (Step 2 and Step 3 fill them, the
  // review and the placement read them). The card lives only here and in the order's session.
  COrderForm Form;
  int ReuseUserData = 1;                // Profile/ReuseUserData: the form starts from the saved entries
  std::string MemberAccount;            // the member-service account looked up at start-up; empty: none
  CMemberLookup LookupMemberId;         // the member look-up of the sharing page; empty: never found
  CPricingServices* Pricing = nullptr;  // coupons and fresh tax rules; nullptr: no coupons, no tax
  CPlacementSettings Placement;         // the installation settings an order is placed with
  CPlacementClients Clients;            // empty members: made from Placement
  CLogSink* Log = nullptr;              // the placement's diagnostic lines; nullptr: none
};
