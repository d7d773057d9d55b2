/*
 * The live counterpart of ScriptedPrompts: the same four Prompts overrides, answered by the user
 * through modal Qt message boxes and file dialogs instead of a script.
 */
#pragma once

#include "widgets/Prompts.h"

namespace zemra {

// The program's prompts: modal Qt message boxes and file dialogs.
class QtPrompts final : public Prompts {
 public:
  void Message(QWidget* owner, const QString& text, const QString& caption,
               PromptIcon icon) override;
  // Default arguments bind to the static type, so a call made through a Prompts reference takes
  // the base declaration's default, not this one.
  bool AskYesNo(QWidget* owner, const QString& text, const QString& caption,
                PromptDefault defaultButton = PromptDefault::kYes) override;
  QString OpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                       const QString& filter) override;
  QString SaveFileName(QWidget* owner, const QString& caption, const QString& proposed,
                       const QString& filter) override;
};

}  // namespace zemra
