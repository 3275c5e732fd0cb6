// The Add Photos file dialog: the customer's choice of photo files.
#include "wizard/AddPhotosDialog.h"

#include <QFile>
#include <QFileDialog>

QStringList NameFiltersFromWindowsFilter(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;  // the closing "||"
    QString description = parts[i];
    // The description's own bracketed pattern list is cut off, so Qt sees only the patterns built
    // below.
    if (const qsizetype bracket = description.indexOf(QLatin1Char('(')); bracket >= 0) {
      description = description.left(bracket);
    }
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << description.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

bool CAddPhotosDialog::PickPhotos(const std::string& initialFolder, std::vector<std::string>& paths) {
  QFileDialog dialog(m_owner.data(), QString::fromUtf8(kAddPhotosTitle),
                     QFile::decodeName(initialFolder.c_str()));
  dialog.setObjectName("AddPhotos");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFiltersFromWindowsFilter(kAddPhotosFilter));
  // A cancelled dialog returns false and leaves paths as they were; only an accepted one replaces
  // them.
  if (dialog.exec() != QDialog::Accepted) return false;
  paths.clear();
  // encodeName gives each chosen path in the local 8-bit file name form, the reverse of the
  // decodeName used for the initial folder.
  for (const QString& file : dialog.selectedFiles()) paths.push_back(QFile::encodeName(file).toStdString());
  return true;
}
