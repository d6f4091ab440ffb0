// Undoable edits of several items of one page at once: cut, delete, paste,
// move to another page and align. Items go back in ascending order of their
// former positions; the jump warning is asked at most once per edit.
#pragma once

#include <vector>

#include "ItemCommands.h"
#include "model/datamodel/PageElement.h"

class CMulSelCommandBase : public CCommand {
 public:
  const CItemArray& GetItems() const { return m_items; }
  // The page the items are on; for moves the source page.
  CPageElement* GetPage() const { return m_page; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.items = m_items;
    facts.page = m_page;
  }

 protected:
  CMulSelCommandBase(int descriptionId, const CItemArray& items, CPageElement* page)
      : CCommand(descriptionId), m_items(items), m_page(page) {}
  // Indices of every item in the page; false (nothing changed) when one is
  // missing, not on the page or marked deleted. Fills the restore order.
  bool TakeIndices(CPageElement* page);
  // True when the removal may go on: asks once, naming every action on a
  // button or key the user sees that would go with the items.
  bool ConfirmRemoval() const;
  // Held items let go of their references first, then are freed.
  void FreeItems();

  CItemArray m_items;
  CPageElement* m_page;
  std::vector<int> m_absolute;
  std::vector<int> m_visible;
  std::vector<int> m_restoreOrder;
};

class CMulSelCutCommand : public CMulSelCommandBase {
 public:
  CMulSelCutCommand(const CItemArray& items, CPageElement* page)
      : CMulSelCommandBase(33067, items, page) {}
  ~CMulSelCutCommand() override;
  enumUpdateHint GetHint() const override { return HINT_MULSEL_CUT; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override;
  bool HoldsItems() const { return m_holds; }

 private:
  bool m_holds = false;
};

class CMulSelDeleteCommand : public CMulSelCommandBase {
 public:
  CMulSelDeleteCommand(const CItemArray& items, CPageElement* page)
      : CMulSelCommandBase(33068, items, page) {}
  enumUpdateHint GetHint() const override { return HINT_MULSEL_DELETED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
};

class CMulSelPasteCommand : public CMulSelCommandBase {
 public:
  // The items are new: the command holds them until Execute.
  CMulSelPasteCommand(const CItemArray& items, CPageElement* page)
      : CMulSelCommandBase(33070, items, page), m_holds(true) {}
  ~CMulSelPasteCommand() override;
  enumUpdateHint GetHint() const override { return HINT_MULSEL_PASTED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override;

 private:
  bool m_holds;
};

class CMulSelMoveCommand : public CMulSelCommandBase {
 public:
  CMulSelMoveCommand(const CItemArray& items, CPageElement* source, CPageElement* target, int dx,
                     int dy)
      : CMulSelCommandBase(33069, items, source), m_target(target), m_dx(dx), m_dy(dy) {}
  enumUpdateHint GetHint() const override { return HINT_MULSEL_MOVED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CPageElement* GetTargetPage() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CMulSelCommandBase::Describe(facts);
    facts.targetPage = m_target;
  }

 private:
  CPageElement* m_target;
  int m_dx;
  int m_dy;
  std::vector<int> m_targetAbsolute;
  std::vector<int> m_targetVisible;
  std::vector<tagSystemOnlyValues> m_cleared;
};

class CMulSelPositionCommand : public CCommand {
 public:
  CMulSelPositionCommand(const CItemArray& items, int alignment,
                         const std::vector<tagPosition>& positions)
      : CCommand(33071), m_items(items), m_alignment(alignment), m_positions(positions) {}
  enumUpdateHint GetHint() const override { return HINT_MULSEL_POSITION; }
  bool Execute() override;
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  int GetAlignment() const { return m_alignment; }
  const CItemArray& GetItems() const { return m_items; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.items = m_items;
  }

 private:
  CItemArray m_items;
  int m_alignment;
  std::vector<tagPosition> m_positions;
};
