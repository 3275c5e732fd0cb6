// Photos into the order: the Add Photos choice and the folder scan of the Welcome page.
#include "pages/AddPhotos.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/Order.h"
#include "platform/ProfileStore.h"
#include "platform/TextCompare.h"

namespace fs = std::filesystem;

void AppendPhotos(COrder& order, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) order.Photos.push_back(MakePhotoFromFile(path));
}

bool RunAddPhotos(CWizardContext& context, CPhotoPicker& picker) {
  const std::string initial =
      context.Store.GetString("AppOptions", "InitialPhotoFolder", context.ProgramFolder);
  std::vector<std::string> paths;
  if (!picker.PickPhotos(initial, paths)) return false;
  AppendPhotos(context.Order, paths);
  if (!paths.empty()) {
    context.Store.WriteString("AppOptions", "InitialPhotoFolder",
                              fs::path(paths.front()).parent_path().string());
  }
  return true;
}

std::vector<std::string> ScanPhotoFolder(const std::string& folder) {
  std::vector<std::string> found;
  if (folder.size() <= 1) return found;
  // Every file under the folder once, in a stable order; unreadable subfolders are passed over.
  std::vector<fs::path> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // One pass per extension, in this order: a folder's JPEGs come first, then its TIFFs, and so on.
  for (const char* extension : {".jpg", ".tif", ".tiff", ".bmp", ".png", ".gif"}) {
    for (const fs::path& file : files) {
      if (EqualNoCase(file.extension().string(), extension)) found.push_back(file.string());
    }
  }
  return found;
}
