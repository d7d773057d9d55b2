#pragma once

#include <QString>
#include <QWidget>

class QDialog;

namespace zemra {

// Builds form `id` of the program's own resources into `dialog`: the form fills the dialog and
// gives it its title. Returns the form (a child of the dialog), or null when the form cannot be
// read.
QWidget* BuildProgramForm(QDialog& dialog, int id);

// The control with numeric ID `id` on `form`, or null.
template <class T = QWidget>
T* FormControl(const QWidget* form, int id) {
  return form ? form->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace zemra
