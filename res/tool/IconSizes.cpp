// zemra_icon_sizes: writes the program's icon in the sizes of a desktop icon theme, so that
// menus, docks and window switchers each find a size drawn for them rather than scaling one.
//
// Usage: zemra_icon_sizes ICON.png OUTPUT_FOLDER NAME SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png for each SIZE. A size larger than the source is
// refused: an enlarged icon is only blurred, and the theme scales up by itself.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

bool WriteSize(const QImage& icon, const QString& outputFolder, const QString& name, int size) {
  if (size <= 0 || size > icon.width() || size > icon.height()) {
    std::fprintf(stderr, "zemra_icon_sizes: cannot make a %dx%d icon from a %dx%d one\n", size,
                 size, icon.width(), icon.height());
    return false;
  }
  const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outputFolder).arg(size);
  const QString path = folder + u'/' + name + QStringLiteral(".png");
  // The source's own size is copied as it is; smaller ones are averaged down from it.
  const QImage scaled =
      size == icon.width() && size == icon.height()
          ? icon
          : icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!QDir().mkpath(folder) || !scaled.save(path, "PNG")) {
    std::fprintf(stderr, "zemra_icon_sizes: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: zemra_icon_sizes ICON.png OUTPUT_FOLDER NAME SIZE...\n", stderr);
    return 64;
  }
  QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull()) {
    std::fprintf(stderr, "zemra_icon_sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  icon = icon.convertToFormat(QImage::Format_ARGB32);
  const QString outputFolder = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    if (!WriteSize(icon, outputFolder, name, std::atoi(argv[i]))) return 1;
  }
  return 0;
}
