#pragma once

#include <QDialog>
#include <QString>

#include "dialogs/ProgramForm.h"
#include "net/UnitDiscovery.h"

namespace zemra {

class Prompts;

// The Device Settings dialog (form 166): one found unit, its IP address, subnet mask and gateway
// to edit. It sends nothing itself: after OK the caller takes Unit() and sends it. OK refuses
// settings the unit could not be reached with (see UnreachableIpSettings), telling the user
// why, and the dialog stays open.
//
// The Static/DHCP choice shows what the unit reported and cannot be changed: the settings
// request has no address-mode field, so no choice here could be carried out. A note on the form
// says so.
class CDeviceCommsDlg : public QDialog {
  Q_OBJECT

 public:
  // `prompts` is not owned and outlives the dialog; `messageCaption` is the caption of its
  // messages (the program's name).
  CDeviceCommsDlg(UnitInfo unit, Prompts& prompts, QString messageCaption,
                  QWidget* parent = nullptr);

  bool HasTemplate() const { return m_form != nullptr; }
  // The modal run: QDialog::Accepted or Rejected; -1 at once without the form.
  int DoModal();

  // The record as the caller gave it, and after OK as edited.
  const UnitInfo& Unit() const { return m_unit; }
  // 0 Static, 1 DHCP.
  int Mode() const { return m_mode; }

  bool OnInitDialog();
  void OnOK();

  template <class T = QWidget>
  T* Control(int id) const {
    return FormControl<T>(m_form, id);
  }

 private:
  void DoDataExchange(bool save);

  Prompts& m_prompts;
  QString m_messageCaption;
  QWidget* m_form = nullptr;
  UnitInfo m_unit;
  int m_mode = 0;
};

}  // namespace zemra
