/*
 * Builds the ordered list of folders searched for the language module, leaving out empty inputs.
 * removeDuplicates keeps each folder's first place, so an installed folder identical to the
 * program's folder appears once.
 */
#include "app/ModuleFolders.h"

#include <QDir>

namespace zemra {

QStringList ModuleFolders(const QString& programFolder, const QString& relativeFolder,
                          const QString& installedFolder) {
  QStringList folders;
  if (!programFolder.isEmpty()) folders << programFolder;
  if (!programFolder.isEmpty() && !relativeFolder.isEmpty()) {
    folders << QDir::cleanPath(programFolder + u'/' + relativeFolder);
  }
  if (!installedFolder.isEmpty()) folders << installedFolder;
  folders.removeDuplicates();
  return folders;
}

}  // namespace zemra
