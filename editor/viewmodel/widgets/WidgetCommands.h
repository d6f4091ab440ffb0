// Item moves onto a page that carries no panel texts (DOT and POT pages).
// The text is taken away when the move runs and given back by its undo, so
// that a move that is built but never run, or refused, leaves the panel as
// it was.
#pragma once

#include <string>
#include <vector>

#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"

class CPanelElement;

class CPanelMoveClearTextCommand : public CPanelMoveCommand {
 public:
  CPanelMoveClearTextCommand(CPanelElement* panel, CPageElement* source, CPageElement* target,
                             const tagPosition& position);
  bool Execute() override;
  bool Undo() override;

 private:
  CPanelElement* m_panel;
  std::string m_text;
  bool m_cleared = false;
};

class CMulSelMoveClearTextCommand : public CMulSelMoveCommand {
 public:
  CMulSelMoveClearTextCommand(const CItemArray& items, CPageElement* source, CPageElement* target,
                              int dx, int dy);
  bool Execute() override;
  bool Undo() override;

 private:
  // The panels among the items with their texts before the move.
  std::vector<std::pair<CPanelElement*, std::string>> m_texts;
  bool m_cleared = false;
};
