#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "dialogs/ProgramForm.h"
#include "net/UnitDiscovery.h"
#include "platform/Adapters.h"

namespace zemra {

class Prompts;

// The Device Settings dialog (form 166): one found unit, its IP address, subnet mask and gateway
// to edit, and the password of its configuration service. It sends nothing itself: after OK the
// caller takes Unit() and Password() and sends them. OK refuses settings the unit could not be
// reached with (see RefusedIpSettings), telling the user why, and the dialog stays open; it
// ends without sending when nothing was changed; otherwise it asks before the unit is changed,
// with No as the default answer, since the unit drops off the network while it restarts.
//
// The Static/DHCP choice shows what the unit reported and cannot be changed: the settings
// request has no address-mode field, so no choice here could be carried out. A unit sent
// addresses keeps them as static ones; a note on the form, and the question, say so.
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
  // The password typed, the units' default unless changed; meaningful after OK.
  std::string Password() const;
  // The adapters of this computer that a new address is checked against. None: every address
  // is on a network this computer has no address on.
  void SetLocalAdapters(std::vector<Adapter> adapters) { m_adapters = std::move(adapters); }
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
  UnitInfo EditedUnit() const;
  bool IsUnchanged(const UnitInfo& edited) const;
  QString Confirmation(const UnitInfo& edited) const;

  Prompts& m_prompts;
  QString m_messageCaption;
  QWidget* m_form = nullptr;
  UnitInfo m_unit;
  int m_mode = 0;
  std::vector<Adapter> m_adapters;
};

}  // namespace zemra
