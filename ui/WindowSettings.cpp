// "CommsSettings.cfg": read once at initialisation, written at every close request.
#include <QLineEdit>

#include "files/CommsSettingsFile.h"
#include "files/FileLayer.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {
bool CQorvelControllerDlg::LoadCommsSettings() {
  const std::string path = m_dataFolder + std::string(kCommsSettingsFileName);
  const FileContents contents = ReadFileHead(path);
  if (contents.error) {
    // A settings file that cannot be opened is replaced, silently, by one with the defaults.
    if (contents.error->step == FileStep::kOpen) {
      m_comms = CommsSettings::FileDefaults();
      SaveCommsSettings();
    } else {
      ShowFileError(*contents.error);
    }
    return false;
  }
  const CommsParse parse = ParseCommsSettings(contents.bytes, m_comms);
  if (parse.status != TextFormat::kOk) {
    // A bad value stops the reading; the keys before it have been taken.
    if (parse.status == TextFormat::kBadValue) m_comms = parse.settings;
    ShowFormatError();
    return false;
  }
  m_comms = parse.settings;
  return true;
}

bool CQorvelControllerDlg::SaveCommsSettings() {
  // The unit address comes from its field, with the panel's checks.
  if (!DoDataExchange(true)) return false;
  const std::string path = m_dataFolder + std::string(kCommsSettingsFileName);
  if (const FileResult error = ReplaceFile(path, ComposeCommsSettings(m_comms))) {
    ShowFileError(*error);
    return false;
  }
  return true;
}

void CQorvelControllerDlg::ShowFileError(const FileError& error) {
  m_prompts.Message(this, FromLatin1(error.Description()), ModuleString(50),
                    PromptIcon::kExclamation);
}

void CQorvelControllerDlg::ShowFormatError() {
  m_prompts.Message(this, ModuleString(53), ModuleString(1), PromptIcon::kExclamation);
}

}  // namespace zemra
