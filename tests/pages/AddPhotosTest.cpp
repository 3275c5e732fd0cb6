// The Welcome page's folder scan and the Add Photos choice.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/AddPhotos.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// Makes each path relative to root, so the expected lists do not depend on where the temporary
// folder lives.
std::vector<std::string> Names(const std::vector<std::string>& paths, const fs::path& root) {
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(fs::relative(p, root).string());
  return names;
}

// Stands in for the file dialog. It records the folder it was asked to open in and hands back
// Files as the choice. It returns Ok, so setting Ok to false plays a cancelled dialog.
class CListPicker : public CPhotoPicker {
 public:
  bool Ok = true;
  std::vector<std::string> Files;
  std::string AskedFolder;
  bool PickPhotos(const std::string& initialFolder, std::vector<std::string>& paths) override {
    AskedFolder = initialFolder;
    paths = Files;
    return Ok;
  }
};
}  // namespace

TEST(ScanPhotoFolder, SixPassesByExtensionThroughSubfolders) {
  CTempFolder temp;
  fs::create_directories(temp / "sub/deeper");
  // One file of every kind, a second JPEG in a subfolder, and names that must not be taken.
  for (const char* name : {"a.gif", "b.PNG", "c.bmp", "d.tiff", "e.TIF", "f.jpg", "sub/deeper/g.JPG",
                           "h.jpeg", "i.txt", "jpg", "k.jpg.bak"}) {
    WriteFileBytes(temp / name, "x");
  }
  // The expected list shows several rules. Extensions match whatever their case, and subfolders
  // are searched. "jpg" with no dot, "k.jpg.bak", "i.txt" and "h.jpeg" are all left out. Files
  // come in passes by kind: the JPEGs (f then sub/deeper/g), then .TIF, .tiff, .bmp, .PNG and
  // .gif.
  EXPECT_EQ(
      Names(ScanPhotoFolder(temp.Folder()), temp.Path()),
      (std::vector<std::string>{"f.jpg", "sub/deeper/g.JPG", "e.TIF", "d.tiff", "c.bmp", "b.PNG", "a.gif"}));
}

TEST(ScanPhotoFolder, ShortOrMissingFoldersFindNothing) {
  // An empty name, the root folder and a folder that does not exist each yield an empty list
  // rather than an error.
  EXPECT_TRUE(ScanPhotoFolder("").empty());
  EXPECT_TRUE(ScanPhotoFolder("/").empty());
  EXPECT_TRUE(ScanPhotoFolder("/no/such/folder/").empty());
}

TEST(RunAddPhotos, AppendsInDialogOrderAndRemembersTheFirstFolder) {
  CTempFolder temp;
  fs::create_directories(temp / "one");
  fs::create_directories(temp / "two");
  WriteFileBytes(temp / "one/z.jpg", "12345");
  WriteFileBytes(temp / "two/a.png", "1");
  CCatalog catalog;
  COrder order;
  order.Photos.push_back(MakePhotoFromFile("/kept/already.jpg"));
  CProfileStore store((temp / "store.ini").string());
  CScriptedUserInterface ui;
  // The program folder is "/program/", and the store starts with no InitialPhotoFolder, so the
  // first dialog has only the program folder to start in.
  CWizardContext context{catalog, order, store, ui, "/program/", "", "", 1, {}};
  CListPicker picker;
  picker.Files = {(temp / "one/z.jpg").string(), (temp / "two/a.png").string()};

  ASSERT_TRUE(RunAddPhotos(context, picker));
  // With nothing stored, the dialog is opened in the context's program folder.
  EXPECT_EQ(picker.AskedFolder, "/program/");
  // The count is three because the photo already in the order is kept and the two chosen ones
  // follow it, in the dialog's order.
  ASSERT_EQ(order.Photos.size(), 3u);
  EXPECT_EQ(order.Photos[1]->FileName, "z.jpg");
  // FileSize is read from the file on disk: "12345" is 5 bytes.
  EXPECT_EQ(order.Photos[1]->FileSize, 5);
  EXPECT_EQ(order.Photos[2]->SourcePath, (temp / "two/a.png").string());
  // Only the first chosen file's folder is remembered; "two" is ignored.
  EXPECT_EQ(store.GetString("AppOptions", "InitialPhotoFolder", ""), (temp / "one").string());

  // The next choice starts where the last one was made; a cancelled one adds nothing.
  picker.Ok = false;
  // A cancel returns false and adds nothing, yet the dialog still opened in the folder stored by
  // the previous choice.
  EXPECT_FALSE(RunAddPhotos(context, picker));
  EXPECT_EQ(picker.AskedFolder, (temp / "one").string());
  EXPECT_EQ(order.Photos.size(), 3u);
}
