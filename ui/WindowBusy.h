#pragma once

#include <QString>

namespace zemra {

class CQorvelControllerDlg;

// Marks link work the user should see for as long as it lives: the status line says `what`, the
// live area shows a busy cursor and, when `holdsLinkCommands`, the commands that need the link
// (Read, Write, the laser button, the panel's own set commands) wait until it ends. A window task
// keeps one for the work it does; it ends with the task, also when the window destroys it.
class BusyWork {
 public:
  BusyWork(CQorvelControllerDlg& window, const QString& what, bool holdsLinkCommands);
  ~BusyWork();
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;

 private:
  CQorvelControllerDlg* m_window;
};

}  // namespace zemra
