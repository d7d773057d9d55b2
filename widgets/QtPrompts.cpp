/*
 * Implements Prompts with modal Qt dialogs, each run with exec. Questions return true only for
 * Yes. The file dialogs return the first selected file, or an empty string when cancelled.
 */
#include "widgets/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace zemra {
namespace {

// kExclamation falls through to the Warning icon after the switch.
QMessageBox::Icon BoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::kQuestion:
      return QMessageBox::Question;
    case PromptIcon::kInformation:
      return QMessageBox::Information;
    case PromptIcon::kExclamation:
      break;
  }
  return QMessageBox::Warning;
}

// The extension of a filter's first pattern: "zcf" for "Configuration files (*.zcf)".
QString DefaultSuffix(const QString& filter) {
  // Takes the first "(*." followed by letters or digits. "All files (*.*)" has no match, so there
  // is no default suffix and no extension is added.
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)")).match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

void QtPrompts::Message(QWidget* owner, const QString& text, const QString& caption,
                        PromptIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, owner);
  box.exec();
}

bool QtPrompts::AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                         PromptDefault defaultButton) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
  // With PromptDefault::kNo, Enter answers No, which guards the questions whose Yes cannot be
  // undone.
  box.setDefaultButton(defaultButton == PromptDefault::kNo ? QMessageBox::No : QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

QString QtPrompts::OpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                                const QString& filter) {
  QFileDialog dialog(owner, caption, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(DefaultSuffix(filter));
  // value(0) yields an empty QString if nothing was selected.
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtPrompts::SaveFileName(QWidget* owner, const QString& caption, const QString& proposed,
                                const QString& filter) {
  // A name typed without an extension gets the filter's, and the overwrite question is asked
  // for the name as completed.
  QFileDialog dialog(owner, caption, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(DefaultSuffix(filter));
  // The proposed name is preselected, and the starting folder was left empty.
  dialog.selectFile(proposed);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace zemra
