/*
 * Wraps the base moves so that panel labels are emptied before the base Execute runs, and put back
 * when it is refused or when a later Undo succeeds. The panels are held by raw pointer and must
 * outlive the command's use of them.
 */
#include "WidgetCommands.h"

#include "model/datamodel/PanelElement.h"

CPanelMoveClearTextCommand::CPanelMoveClearTextCommand(CPanelElement* panel, CPageElement* source,
                                                       CPageElement* target,
                                                       const tagPosition& position)
    : CPanelMoveCommand(panel, source, target, position), m_panel(panel) {}

bool CPanelMoveClearTextCommand::Execute() {
  m_text = m_panel->GetLabel();
  m_panel->SetLabel(std::string());
  if (!CPanelMoveCommand::Execute()) {
    m_panel->SetLabel(m_text);
    return false;
  }
  m_cleared = true;
  return true;
}

bool CPanelMoveClearTextCommand::Undo() {
  // The move is undone first; when that is refused, the label stays empty and m_cleared stays set,
  // so a later Undo can still restore it.
  if (!CPanelMoveCommand::Undo()) return false;
  if (m_cleared) m_panel->SetLabel(m_text);
  m_cleared = false;
  return true;
}

CMulSelMoveClearTextCommand::CMulSelMoveClearTextCommand(const CItemArray& items,
                                                         CPageElement* source, CPageElement* target,
                                                         int dx, int dy)
    : CMulSelMoveCommand(items, source, target, dx, dy) {}

bool CMulSelMoveClearTextCommand::Execute() {
  // Undo leaves the saved pairs in place, so without this a repeated Execute would pile new ones
  // on top of them.
  m_texts.clear();
  for (CItemElement* item : m_items) {
    if (auto* panel = dynamic_cast<CPanelElement*>(item)) {
      m_texts.emplace_back(panel, panel->GetLabel());
      panel->SetLabel(std::string());
    }
  }
  if (!CMulSelMoveCommand::Execute()) {
    for (auto& [panel, text] : m_texts) panel->SetLabel(text);
    m_texts.clear();
    return false;
  }
  m_cleared = true;
  return true;
}

bool CMulSelMoveClearTextCommand::Undo() {
  if (!CMulSelMoveCommand::Undo()) return false;
  if (m_cleared)
    for (auto& [panel, text] : m_texts) panel->SetLabel(text);
  m_cleared = false;
  return true;
}
