// Stand-alone mode: writes an order and its print files into the local order folder instead of uploading.
#pragma once

#include <ctime>
#include <set>
#include <string>

class CCatalog;
class COrder;
class CUserInterface;
struct COrderForm;
struct CXConnectSettings;

inline constexpr const char* kNoMoreOrderSpaceText = "No More Space to write Orders!";
// The order folder of a new order is missing or cannot be written (%s: the folder); nothing was charged.
inline constexpr const char* kExportFolderUnusableFormat =
    "The order folder %s does not exist or cannot be written to, so your card has not been charged and "
    "nothing was written.\n\nPlease make sure that the order folder exists and can be written to, then "
    "place the order again.";
// An order, paid or not, could not be written to the order folder (%s: the folder); it stays saved.
inline constexpr const char* kExportFailedFormat =
    "Your order could not be written to the order folder %s.\n\nThe order and its payment are kept: Lumora "
    "offers to write it again the next time it starts, without charging your card again.";

// Every byte below 32, equal to 127 or above 127 becomes '_'.
std::string CleanExportName(const std::string& name);

// The first name among folder + "orders.xml", folder + "orders1.xml" ... "orders999.xml" that does
// not exist yet; empty when all thousand are taken.
std::string FreeExportDocumentName(const std::string& folder);

// folder + cleaned base name + extension of source, or "<base> (Copy N)<ext>" for the first N whose
// name is free: neither an existing file nor one of taken (the names given to earlier jobs of the
// same export, whose copy may have failed).
std::string FreeImageName(const std::string& folder, const std::string& sourcePath,
                          const std::set<std::string>& taken = {});

// Whether folder is an existing folder in which a new file can be made (one is made and removed).
bool ExportFolderUsable(const std::string& folder);

// Places each print file of the order in xconnect.m_folder under its photo's original name (the
// print files are already turned by the photo's rotation), writes the export document under the
// first free name, deletes the prepared files and then advances the order number, saving it to
// profile.ini at profileIniPath. With no free document name nothing is written and the customer is
// told. A folder that is missing or cannot be written, a prepared file that cannot be placed there
// or a document that cannot be written fails the export: the copies already placed are removed and
// the prepared files stay for another try. A prepared file that is gone still gets its job.
// 1 on success, 0 on failure.
int ExportOrder(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                CXConnectSettings& xconnect, CUserInterface& ui, std::time_t now,
                const std::string& profileIniPath);
