// Photos into the order: the Add Photos choice, the folder scan of the Welcome page.
#pragma once

#include <string>
#include <vector>

#include "pages/WizardContext.h"

// The file dialog behind "Add Photos"; the wizard shows a real one, tests answer from a list.
class CPhotoPicker {
 public:
  virtual ~CPhotoPicker() = default;
  // Lets the customer choose photo files starting in initialFolder; false when cancelled. The
  // chosen paths come back in the dialog's order.
  virtual bool PickPhotos(const std::string& initialFolder, std::vector<std::string>& paths) = 0;
};

// The dialog's title and its file filter (description, then the patterns), as the dialog shows them.
inline constexpr const char* kAddPhotosTitle = "Add Photos";
inline constexpr const char* kAddPhotosFilter =
    "Photos (*.jpg,*.tif,*.png,*.bmp,*.gif)|*.jpg;*.tif;*.png;*.bmp;*.gif|All Files (*.*)|*.*||";

// Runs the picker from AppOptions/InitialPhotoFolder (default: the program folder), appends every
// chosen file to the order as a new photo and writes the first file's folder back. false when cancelled.
bool RunAddPhotos(CWizardContext& context, CPhotoPicker& picker);

// The photo files under folder and all its subfolders, found in six passes by extension (".jpg",
// ".tif", ".tiff", ".bmp", ".png", ".gif", case ignored). A folder of one character or less finds nothing.
std::vector<std::string> ScanPhotoFolder(const std::string& folder);

// Appends one new photo per path (path, display name, size and time of the file) to the order.
void AppendPhotos(COrder& order, const std::vector<std::string>& paths);
