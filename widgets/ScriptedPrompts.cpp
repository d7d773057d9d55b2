/*
 * Each override records a Shown entry before it answers, so a test sees every prompt even when the
 * script has run out. Questions draw from the answer queue and both file dialogs from one path
 * queue, in the order the test queued them.
 */
#include "widgets/ScriptedPrompts.h"

namespace zemra {

void ScriptedPrompts::Message(QWidget* owner, const QString& text, const QString& caption,
                              PromptIcon icon) {
  // Only whether an owner was given is kept, not the pointer itself.
  m_shown.push_back({Kind::kMessage, text, caption, icon, owner != nullptr});
  if (m_whileShowing) {
    // A copy, not a reference into m_shown: the hook may raise another prompt, and that push_back
    // could reallocate the vector under a reference.
    const Shown shown = m_shown.back();
    m_whileShowing(shown);
  }
}

bool ScriptedPrompts::AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                               PromptDefault defaultButton) {
  m_shown.push_back(
      {Kind::kQuestion, text, caption, PromptIcon::kQuestion, owner != nullptr, {}, defaultButton});
  if (m_answers.empty()) return false;
  bool yes = m_answers.front();
  m_answers.pop_front();
  return yes;
}

QString ScriptedPrompts::OpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                                      const QString& filter) {
  // The dialog's folder is kept in the text field.
  m_shown.push_back(
      {Kind::kOpenFile, folder, caption, PromptIcon::kInformation, owner != nullptr, filter});
  // Open and save dialogs share one queue, so a queued path goes to whichever dialog comes first.
  return NextPath();
}

QString ScriptedPrompts::SaveFileName(QWidget* owner, const QString& caption,
                                      const QString& proposed, const QString& filter) {
  m_shown.push_back(
      {Kind::kSaveFile, proposed, caption, PromptIcon::kInformation, owner != nullptr, filter});
  return NextPath();
}

QString ScriptedPrompts::NextPath() {
  if (m_paths.empty()) return {};
  QString path = m_paths.front();
  m_paths.pop_front();
  return path;
}

}  // namespace zemra
