/*
 * Turns a resource number into its path in the Qt resources compiled into the program; the
 * toolbar's description and its bitmap share one folder and differ only by extension.
 */
#include "res/ProgramResources.h"

namespace zemra {

QString ProgramIconPath(int id) {
  return QStringLiteral(":/program/icons/%1.png").arg(id);
}

QString ProgramToolbarPath(int id) {
  return QStringLiteral(":/program/toolbar/%1.json").arg(id);
}

QString ProgramBitmapPath(int id) {
  return QStringLiteral(":/program/toolbar/%1.png").arg(id);
}

QString ProgramFormPath(int id) {
  return QStringLiteral(":/program/dialogs/%1.ui").arg(id);
}

QString ProgramGuidePath() {
  return QStringLiteral(":/program/help/guide.html");
}

}  // namespace zemra
