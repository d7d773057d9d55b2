/*
 * Reads a program form by number, loads it and fills the dialog with it edge to edge, giving the
 * dialog its title.
 */
#include "dialogs/ProgramForm.h"

#include <QDialog>
#include <QFile>
#include <QVBoxLayout>
#include <memory>

#include "res/ProgramResources.h"
#include "widgets/FormLoader.h"

namespace zemra {

QWidget* BuildProgramForm(QDialog& dialog, int id) {
  QFile file(ProgramFormPath(id));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  std::unique_ptr<QWidget> form = LoadForm(file.readAll());
  if (!form) return nullptr;
  dialog.setWindowTitle(form->windowTitle());
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dialog never shrinks below what the form needs.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  QWidget* placed = form.release();
  layout->addWidget(placed);
  return placed;
}

}  // namespace zemra
