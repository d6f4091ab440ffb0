// The shell's questions, messages and file dialogs as the user sees them,
// and the questions of the edit commands routed through the same prompt (so
// tests replace one object and answer everything).
#pragma once

#include "../core/EditorDoc.h"
#include "model/undoredo/Command.h"

class wxWindow;

class CWxPrompt : public IShellPrompt {
 public:
  explicit CWxPrompt(wxWindow* (*parent)()) : m_parent(parent) {}
  void ShowMessage(int id, const std::string& text, int icon) override;
  bool AskYesNo(int id, const std::string& text, int icon) override;
  int AskYesNoCancel(int id, const std::string& text) override;
  bool ChooseFile(bool save, const tagFileChoice& choice, std::string& path,
                  int& filterIndex) override;
  bool ChoosePackage(const tagFileChoice& choice, std::string& path, std::string& firstText,
                     std::string& secondText) override;
  // The display's bell: the toolkit has one sound for both.
  void Beep(bool warning) override;

 private:
  wxWindow* (*m_parent)();
};

// The edit commands' warnings over a shell prompt.
class CShellCommandPrompt : public ICommandPrompt {
 public:
  explicit CShellCommandPrompt(IShellPrompt* (*prompt)()) : m_prompt(prompt) {}
  bool IsAliasWarningEnabled() override;
  int AskJumpWarning(const std::string& details) override;
  int AskExtenderWarning(int textId, int detailId, int questionId) override;
  void ShowMessage(int stringId) override;

 private:
  IShellPrompt* (*m_prompt)();
};

// "label|pattern|label|pattern|" as the toolkit's wildcard ("label|pattern|...").
std::string ToWildcard(const std::string& filter);
