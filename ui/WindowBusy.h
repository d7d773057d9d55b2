#pragma once

#include <QString>
#include <cstdint>

namespace zemra {

class CQorvelControllerDlg;

// Marks link work the user should see for as long as it lives: the status line says `what` and
// the live area shows a busy cursor; when `holdsLinkCommands`, the commands that need the link
// (Read, Write, the laser button, the panel's own set commands) wait until it ends. A window task
// keeps one for the work it does; it ends with the task, also when the window destroys it, and
// takes its own entry off the status line whatever began or ended meanwhile.
class BusyWork {
 public:
  BusyWork(CQorvelControllerDlg& window, const QString& what, bool holdsLinkCommands);
  ~BusyWork();
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;

  // What the status line says once the counted exchanges are done (the memory store).
  void SetAfterProgress(const QString& text);

 private:
  CQorvelControllerDlg* m_window;
  std::uint64_t m_id;
};

}  // namespace zemra
