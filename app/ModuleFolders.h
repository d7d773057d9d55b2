#pragma once

#include <QString>
#include <QStringList>

namespace zemra {

// Where the program looks for its language module, in order: beside the program first (the
// build tree, a hand-copied program); then `relativeFolder` seen from the program's folder
// (../share/zemranet of the installation the program sits in, so that a moved or staged
// installation finds its own module); then `installedFolder`, the one it was installed to.
// Empty folders are left out.
QStringList ModuleFolders(const QString& programFolder, const QString& relativeFolder,
                          const QString& installedFolder);

}  // namespace zemra
