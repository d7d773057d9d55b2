#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "widgets/Prompts.h"

namespace zemra {

// Prompts for tests: records every prompt and answers from a script instead of waiting for a
// user. A question with no scripted answer is answered No, a file dialog with none is
// cancelled; both are recorded like any other prompt.
class ScriptedPrompts final : public Prompts {
 public:
  enum class Kind { kMessage, kQuestion, kOpenFile, kSaveFile };
  struct Shown {
    Kind kind;
    QString text;  // the message, or the file dialog's folder or proposed name
    QString caption;
    PromptIcon icon;
    bool hadOwner;
    QString filter = {};                                // a file dialog's
    PromptDefault defaultButton = PromptDefault::kYes;  // a question's
  };

  void AnswerYes() { m_answers.push_back(true); }
  void AnswerNo() { m_answers.push_back(false); }
  void AnswerPath(const QString& path) { m_paths.push_back(path); }

  // Runs while a message is "open", before it is answered: a test can look at the window, or
  // spin its event loop, as a user would with the message box still up.
  void WhileShowing(std::function<void(const Shown&)> hook) { m_whileShowing = std::move(hook); }

  const std::vector<Shown>& shown() const { return m_shown; }
  void Clear() { m_shown.clear(); }
  // Takes the prompts that `match` picks off the record.
  void Forget(const std::function<bool(const Shown&)>& match) { std::erase_if(m_shown, match); }

  void Message(QWidget* owner, const QString& text, const QString& caption,
               PromptIcon icon) override;
  bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                PromptDefault defaultButton = PromptDefault::kYes) override;
  QString OpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                       const QString& filter) override;
  QString SaveFileName(QWidget* owner, const QString& caption, const QString& proposed,
                       const QString& filter) override;

 private:
  QString NextPath();

  std::vector<Shown> m_shown;
  std::function<void(const Shown&)> m_whileShowing;
  std::deque<bool> m_answers;
  std::deque<QString> m_paths;
};

}  // namespace zemra
