/*
 * Loads the language module: a file name built from the language code is tried first, then the
 * English module with a notice to the user, and a message reports when neither opens.
 */
#include "ui/ModuleLoading.h"

#include <QDir>

#include "lang/StringTable.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

const QString kNotFoundCaption = QStringLiteral("File not Found");

}  // namespace

// The opener tries the folders in the order given, skips empty ones, and returns the first module
// that opens, or null when none does.
ModuleOpener SearchFolders(QStringList folders) {
  return [folders = std::move(folders)](const QString& fileName) {
    std::unique_ptr<LanguageModule> module;
    for (const QString& folder : folders) {
      if (folder.isEmpty()) continue;
      module = LanguageModule::Open(QDir(folder).filePath(fileName));
      if (module) break;
    }
    return module;
  };
}

// Only the low 16 bits count, as four zero-padded hex digits: code 0x10409 gives
// "ZEMRAnetRes_0409.dll".
QString ModuleFileName(unsigned languageCode) {
  // QString::arg writes hexadecimal digits in lower case.
  return QStringLiteral("ZEMRAnetRes_%1.dll").arg(languageCode & 0xFFFF, 4, 16, QLatin1Char('0'));
}

void ReportNoModule(Prompts& prompts) {
  prompts.Message(
      nullptr,
      QStringLiteral("The resource dll %1 could not be found.").arg(ModuleFileName(kLanguageCode)),
      kNotFoundCaption, PromptIcon::kExclamation);
}

std::unique_ptr<LanguageModule> LoadLanguageModule(unsigned languageCode, const ModuleOpener& open,
                                                   Prompts& prompts) {
  const QString wanted = ModuleFileName(languageCode);
  const QString english = ModuleFileName(kLanguageCode);
  std::unique_ptr<LanguageModule> module = open(wanted);
  // The notice about the missing language module is shown only after English has opened; when both
  // fail, only the not-found message is shown.
  if (!module) {
    module = open(english);
    if (!module) {
      ReportNoModule(prompts);
      return nullptr;
    }
    prompts.Message(nullptr,
                    QStringLiteral("The language specific dll %1 could not be found.\n"
                                   "The English version will be loaded instead.")
                        .arg(wanted),
                    kNotFoundCaption, PromptIcon::kExclamation);
  }
  return module;
}

}  // namespace zemra
