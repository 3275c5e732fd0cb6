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

// Places each print file of the order in xconnect.m_folder under its photo's original name (the
// print files are already turned by the photo's rotation), deletes the prepared files, writes the export
// document under the first free name and then advances the order number, saving it to profile.ini
// at profileIniPath. With no free document name nothing is written and the customer is told.
// 1 on success, 0 on failure.
int ExportOrder(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                CXConnectSettings& xconnect, CUserInterface& ui, std::time_t now,
                const std::string& profileIniPath);
