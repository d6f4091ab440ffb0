// Undoable structural edits of the items of a page: insert, paste, cut and
// delete for buttons, panels, status fields and groups; item moves between
// pages; z-order; grouping.
#pragma once

#include <memory>
#include <vector>

#include "SwapCommand.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PageElement.h"

// What a button loses on any page but the system page: firm-key GIDs and
// the firm-key and settings system objects.
struct tagSystemOnlyValues {
  bool gidCleared = false;
  tagGID gid;
  bool objectCleared = false;
  int systemObject = 0;
};
tagSystemOnlyValues ClearSystemOnlyValues(CItemElement* item, CPageElement* page, bool gids);
void RestoreSystemOnlyValues(CItemElement* item, const tagSystemOnlyValues& values);

// Whether a removal of these items needs the model-wide notice: only
// buttons are targets of actions, and every action that targets one holds a
// counted reference to it. Without one the notice would change nothing.
bool NeedsRemovalNotice(const CItemArray& items);

// Rules that differ between the item kinds.
struct tagItemRules {
  enumUpdateHint hint;
  int descriptionId;
  bool warnAndNotify;    // referenced items ask first; removals are broadcast
  bool clearSystemOnly;  // a pasted button loses what only the system page holds
};

// Insert and paste: the item is new and not yet on the page.
class CItemInsertCommandBase : public CCommand {
 public:
  enumUpdateHint GetHint() const override { return m_rules.hint; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_item.PassOn(d, p, i, k);
  }
  bool OwnsElement() const { return m_item.Owns(); }
  CItemElement* GetItem() const { return m_item.Get(); }
  CPageElement* GetPage() const { return m_page; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_item.Get();
    facts.page = m_page;
  }

 protected:
  // The item is new: the command holds it until it stands on the page, so
  // a command that never runs, or is refused, frees it.
  CItemInsertCommandBase(const tagItemRules& rules, CItemElement* item, CPageElement* page)
      : CCommand(rules.descriptionId), m_rules(rules), m_item(item, true), m_page(page) {}

  tagItemRules m_rules;
  CHeldElement<CItemElement> m_item;
  CPageElement* m_page;
};

class CItemCutCommandBase : public CCommand {
 public:
  enumUpdateHint GetHint() const override { return m_rules.hint; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_item.PassOn(d, p, i, k);
  }
  bool OwnsElement() const { return m_item.Owns(); }
  CItemElement* GetItem() const { return m_item.Get(); }
  CPageElement* GetPage() const { return m_page; }
  // The item's index among the page's non-deleted items before the cut;
  // -1 before the first run.
  int GetSavedIndex() const { return m_counted; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_item.Get();
    facts.page = m_page;
    facts.savedIndex = m_counted;
  }

 protected:
  CItemCutCommandBase(const tagItemRules& rules, CItemElement* item, CPageElement* page)
      : CCommand(rules.descriptionId), m_rules(rules), m_item(item), m_page(page) {}

  tagItemRules m_rules;
  CHeldElement<CItemElement> m_item;
  CPageElement* m_page;
  int m_absolute = -1;
  int m_counted = -1;
};

class CItemDeleteCommandBase : public CCommand {
 public:
  enumUpdateHint GetHint() const override { return m_rules.hint; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CItemElement* GetItem() const { return m_item; }
  CPageElement* GetPage() const { return m_page; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_item;
    facts.page = m_page;
  }

 protected:
  CItemDeleteCommandBase(const tagItemRules& rules, CItemElement* item, CPageElement* page)
      : CCommand(rules.descriptionId), m_rules(rules), m_item(item), m_page(page) {}

  tagItemRules m_rules;
  CItemElement* m_item;
  CPageElement* m_page;
};

// Moves an item to another page and to a position there.
class CItemMoveCommandBase : public CCommand {
 public:
  enumUpdateHint GetHint() const override { return m_rules.hint; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CItemElement* GetItem() const { return m_item; }
  CPageElement* GetSourcePage() const { return m_oldPage; }
  CPageElement* GetTargetPage() const { return m_newPage; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_item;
    facts.page = m_oldPage;
    facts.targetPage = m_newPage;
  }

 protected:
  CItemMoveCommandBase(const tagItemRules& rules, CItemElement* item, CPageElement* oldPage,
                       CPageElement* newPage, const tagPosition& position)
      : CCommand(rules.descriptionId),
        m_rules(rules),
        m_item(item),
        m_oldPage(oldPage),
        m_newPage(newPage),
        m_position(position) {}

  tagItemRules m_rules;
  CItemElement* m_item;
  CPageElement* m_oldPage;
  CPageElement* m_newPage;
  tagPosition m_position;
  int m_newAbsolute = -1;
  int m_oldAbsolute = -1;
  int m_newCounted = -1;
  int m_oldCounted = -1;
  tagSystemOnlyValues m_cleared;
};

#define KP_ITEM_COMMAND(Name, Base, hint, desc, warn, clear)                                      \
  class Name : public Base {                                                                      \
   public:                                                                                        \
    Name(CItemElement* item, CPageElement* page) : Base({hint, desc, warn, clear}, item, page) {} \
  };

KP_ITEM_COMMAND(CButtonInsertCommand, CItemInsertCommandBase, HINT_BUTTON_INSERTED, 33038, true,
                false)
KP_ITEM_COMMAND(CButtonPasteCommand, CItemInsertCommandBase, HINT_BUTTON_PASTED, 33041, true, true)
KP_ITEM_COMMAND(CButtonCutCommand, CItemCutCommandBase, HINT_BUTTON_CUT, 33035, true, false)
KP_ITEM_COMMAND(CButtonDeleteCommand, CItemDeleteCommandBase, HINT_BUTTON_DELETED, 33036, true,
                false)
KP_ITEM_COMMAND(CPanelInsertCommand, CItemInsertCommandBase, HINT_PANEL_INSERTED, 33084, false,
                false)
KP_ITEM_COMMAND(CPanelPasteCommand, CItemInsertCommandBase, HINT_PANEL_PASTED, 33087, false, false)
KP_ITEM_COMMAND(CPanelCutCommand, CItemCutCommandBase, HINT_PANEL_CUT, 33081, false, false)
KP_ITEM_COMMAND(CPanelDeleteCommand, CItemDeleteCommandBase, HINT_PANEL_DELETED, 33082, false,
                false)
KP_ITEM_COMMAND(CStatusFieldInsertCommand, CItemInsertCommandBase, HINT_STATUS_FIELD_INSERTED,
                33096, false, false)
KP_ITEM_COMMAND(CStatusFieldPasteCommand, CItemInsertCommandBase, HINT_STATUS_FIELD_PASTED, 33097,
                false, false)
KP_ITEM_COMMAND(CStatusFieldCutCommand, CItemCutCommandBase, HINT_STATUS_FIELD_CUT, 33094, false,
                false)
KP_ITEM_COMMAND(CStatusFieldDeleteCommand, CItemDeleteCommandBase, HINT_STATUS_FIELD_DELETED, 33095,
                false, false)
KP_ITEM_COMMAND(CGroupPasteCommand, CItemInsertCommandBase, HINT_GROUP_PASTED, 33063, true, false)
KP_ITEM_COMMAND(CGroupCutCommand, CItemCutCommandBase, HINT_GROUP_CUT, 33060, true, false)
KP_ITEM_COMMAND(CGroupDeleteCommand, CItemDeleteCommandBase, HINT_GROUP_DELETED, 33061, true, false)
#undef KP_ITEM_COMMAND

// A button moved to another page; a firm-key GID or system object that the
// new page cannot hold is cleared, and given back by Undo.
class CButtonMoveCommand : public CItemMoveCommandBase {
 public:
  CButtonMoveCommand(CItemElement* button, CPageElement* source, CPageElement* target,
                     const tagPosition& position)
      : CItemMoveCommandBase({HINT_BUTTON_MOVED, 33040, false, true}, button, source, target,
                             position) {}
};
class CPanelMoveCommand : public CItemMoveCommandBase {
 public:
  CPanelMoveCommand(CItemElement* panel, CPageElement* oldPage, CPageElement* newPage,
                    const tagPosition& position)
      : CItemMoveCommandBase({HINT_PANEL_MOVED, 33086, false, false}, panel, oldPage, newPage,
                             position) {}
};
class CGroupMoveCommand : public CItemMoveCommandBase {
 public:
  CGroupMoveCommand(CItemElement* group, CPageElement* oldPage, CPageElement* newPage,
                    const tagPosition& position)
      : CItemMoveCommandBase({HINT_GROUP_MOVED, 33062, false, false}, group, oldPage, newPage,
                             position) {}
};

// Z-order of one item.
class CItemReorderCommand : public CCommand {
 public:
  enum : int {
    REORDER_TO_BACK = 0,
    REORDER_TO_FRONT = 1,
    REORDER_BACKWARD = 2,
    REORDER_FORWARD = 3
  };
  CItemReorderCommand(CItemElement* item, CPageElement* page, int kind)
      : CCommand(33065), m_item(item), m_page(page), m_kind(kind) {}
  enumUpdateHint GetHint() const override { return HINT_ITEM_REORDERED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CItemElement* GetItem() const { return m_item; }
  CPageElement* GetPage() const { return m_page; }
  int GetKind() const { return m_kind; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_item;
    facts.page = m_page;
  }

 private:
  CItemElement* m_item;
  CPageElement* m_page;
  int m_kind;
  CItemArray m_saved;
};

class CGroupCommand : public CCommand {
 public:
  CGroupCommand(const CItemArray& items, CPageElement* page)
      : CCommand(33059), m_items(items), m_page(page) {}
  ~CGroupCommand() override;
  enumUpdateHint GetHint() const override { return HINT_GROUPED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;
  CGroupElement* GetGroup() const { return m_group; }
  const CItemArray& GetItems() const { return m_items; }
  CPageElement* GetPage() const { return m_page; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.items = m_items;
    facts.page = m_page;
    facts.group = m_group;
    facts.element = m_group;
  }

 private:
  CItemArray m_items;
  CPageElement* m_page;
  CGroupElement* m_group = nullptr;
  std::vector<int> m_absolute;
  std::vector<int> m_counted;
  std::vector<int> m_insertionOrder;
  int m_groupAbsolute = -1;
  bool m_owns = false;
};

class CUngroupCommand : public CCommand {
 public:
  CUngroupCommand(CGroupElement* group, CPageElement* page)
      : CCommand(33100), m_group(group), m_page(page) {}
  ~CUngroupCommand() override;
  enumUpdateHint GetHint() const override { return HINT_UNGROUPED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CGroupElement* GetGroup() const { return m_group; }
  CPageElement* GetPage() const { return m_page; }
  // The members the group let go of; none before the first run.
  const CItemArray* GetMembers() const { return m_members.get(); }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.group = m_group;
    facts.element = m_group;
    facts.page = m_page;
    if (m_members) facts.items = *m_members;
  }

 private:
  CGroupElement* m_group;
  CPageElement* m_page;
  std::unique_ptr<CItemArray> m_members;
  bool m_owns = false;
};
