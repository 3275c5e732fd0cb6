// The Welcome page: starts the order afresh, shows the welcome text and gets the first photos.
#pragma once

#include <cstddef>
#include <string>

#include "pages/PagePresenter.h"

class CPhotoPicker;

// Shown when profile.ini names no readable, non-empty intro text file.
inline constexpr const char* kBuiltInWelcomeText =
    "Welcome to Brindle Camera Lumora - the easiest way to get great photo-lab quality prints of your "
    "digital memories.\r\n\r\nMove your mouse pointer over buttons and controls for help.\r\n\r\nPlease "
    "click Next to select your photos.";
// At most this many bytes of the intro text file are shown.
inline constexpr std::size_t kIntroTextLimit = 16384;

// The welcome text: the first kIntroTextLimit bytes of the file profile.ini's Profile/IntroTextFile
// names, or the built-in text when that key is empty or the file is missing, unreadable or empty.
std::string ReadWelcomeText(const std::string& profileIniPath);

class CWelcomePresenter : public CPagePresenter {
 public:
  CWelcomePresenter(CWizardContext& context, CSheetRequests& sheet, CPhotoPicker& picker)
      : CPagePresenter(context, sheet), m_picker(picker) {}

  // Empties the photo list, takes in the photos of the command line's folder, reads the welcome
  // text, clears the CD quantity of the stored form, offers Next and shows Cancel.
  bool OnActivate() override;
  // Runs Add Photos until the order holds a photo; a cancelled dialog keeps this page.
  CPageMove OnNext() override;

  const std::string& WelcomeText() const { return m_welcomeText; }
  const std::string& VersionText() const { return m_versionText; }
  // The picture painted beside the text (the catalog's side logo file; may be empty).
  const std::string& SideLogoPath() const;

 private:
  CPhotoPicker& m_picker;
  std::string m_welcomeText;
  std::string m_versionText;
};
