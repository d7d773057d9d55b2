/*
 * Registers a language module file as a Qt resource bundle under a root unique to the module. At
 * open, it decodes the bundle's string table into a map of texts converted from Latin-1. Strings,
 * raw resources and bitmaps are then served by kind and numeric id from that root until the
 * destructor unregisters it.
 */
#include "ui/LanguageModule.h"

#include <QFile>
#include <QResource>
#include <atomic>

#include "lang/StringTable.h"
#include "widgets/Latin1.h"

namespace zemra {
namespace {

// Resource IDs are file names inside the bundle: the string table is "string/table".
constexpr int kStringTableResource = -1;

QString NextRoot() {
  // Every module gets a root of its own, so two windows (in tests) never share a tree.
  static std::atomic<int> counter{0};
  // Atomic, so concurrent opens still get distinct roots. Pre-increment makes the first root end
  // in 1.
  return QStringLiteral("/zemra-module-%1").arg(++counter);
}

}  // namespace

LanguageModule::LanguageModule(QString path, QString root)
    : m_path(std::move(path)), m_root(std::move(root)) {}

std::unique_ptr<LanguageModule> LanguageModule::Open(const QString& path) {
  // Returns null when the file is missing or cannot be registered.
  if (!QFile::exists(path)) return nullptr;
  const QString root = NextRoot();
  if (!QResource::registerResource(path, root)) return nullptr;
  std::unique_ptr<LanguageModule> module(new LanguageModule(path, root));
  const QByteArray table = module->Resource(QStringLiteral("string"), kStringTableResource);
  for (const auto& [id, text] : DecodeStringTable(std::string_view(table.data(), table.size())))
    module->m_strings[id] = FromLatin1(text);
  return module;
}

LanguageModule::~LanguageModule() {
  QResource::unregisterResource(m_path, m_root);
}

QString LanguageModule::ResourcePath(const QString& kind, int id) const {
  // Example: kind "bitmap", id 7 and root "/zemra-module-3" give ":/zemra-module-3/bitmap/7",
  // while the sentinel id gives the path ending in "string/table".
  const QString name = id == kStringTableResource ? QStringLiteral("table") : QString::number(id);
  return QStringLiteral(":%1/%2/%3").arg(m_root, kind, name);
}

QByteArray LanguageModule::Resource(const QString& kind, int id) const {
  QFile file(ResourcePath(kind, id));
  // An absent resource gives an empty array, which leaves Bitmap's pixmap null.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool LanguageModule::Has(const QString& kind, int id) const {
  return QFile::exists(ResourcePath(kind, id));
}

QString LanguageModule::String(int id) const {
  auto it = m_strings.find(id);
  // An unknown id gives a null QString rather than failing.
  return it == m_strings.end() ? QString() : it->second;
}

QPixmap LanguageModule::Bitmap(int id) const {
  QPixmap pixmap;
  pixmap.loadFromData(Resource(QStringLiteral("bitmap"), id));
  return pixmap;
}

}  // namespace zemra
