// The Add Photos file dialog on Qt.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <string>

#include "pages/AddPhotos.h"

// Qt name filters from a Windows filter text ("description|patterns|...||"): patterns separated
// by ';' become one space-separated list in the description's brackets, and "*.*" becomes "*" (a
// file name without a dot is a file too).
QStringList NameFiltersFromWindowsFilter(const std::string& filter);

// A file dialog titled "Add Photos" over the owner window that takes several existing files. The
// desktop's own dialog is used where it has one.
class CAddPhotosDialog : public CPhotoPicker {
 public:
  explicit CAddPhotosDialog(QWidget* owner = nullptr) : m_owner(owner) {}
  void SetOwner(QWidget* owner) { m_owner = owner; }

  bool PickPhotos(const std::string& initialFolder, std::vector<std::string>& paths) override;

 private:
  QPointer<QWidget> m_owner;
};
