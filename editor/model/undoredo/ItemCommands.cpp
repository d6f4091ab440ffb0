/*
 * Runs, reverts and repeats structural edits on page items. Execute records what Undo needs, such
 * as an item's index, while the page still has it. For insert, paste and cut, the command holds
 * the item whenever it is off the page, and the hold flag flips with each crossing so that one
 * side owns it. A move hands the item straight from one page to the other, and delete leaves the
 * item's return to the page. The grouping commands track ownership of the group object with a
 * similar flag.
 */
#include "ItemCommands.h"

#include <algorithm>

#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"

// Returns a record of what was taken away, which RestoreSystemOnlyValues can put back. The record
// stays empty for a null item, a non-button or the system page. A null page counts as an ordinary
// one, so values are cleared. With gids false only the system object is considered.
tagSystemOnlyValues ClearSystemOnlyValues(CItemElement* item, CPageElement* page, bool gids) {
  tagSystemOnlyValues cleared;
  if (!item || item->GetElementType() != ELEMENT_BUTTON) return cleared;
  if (page && page->GetPageType() == PAGETYPE_SYSTEM) return cleared;
  auto* button = static_cast<CButtonElement*>(item);
  if (gids && button->GetStoredActionType() == ACTIONTYPE_GID) {
    int gid = button->GetStoredGid().gid;
    if (gid >= GID_FIRMKEY1 && gid <= GID_FIRMKEY4) {
      cleared.gidCleared = true;
      cleared.gid = button->GetStoredGid();
      button->SetGid(tagGID{GID_NONE});
    }
  }
  int object = button->GetSystemObject();
  if ((object >= SYSTEM_OBJECT_FIRMKEY1 && object <= SYSTEM_OBJECT_FIRMKEY5) ||
      object == SYSTEM_OBJECT_SETTINGS) {
    cleared.objectCleared = true;
    cleared.systemObject = object;
    button->SetSystemObject(SYSTEM_OBJECT_NONE);
  }
  return cleared;
}

// Acts only on the flags in the record, so an empty record changes nothing and callers need not
// test it first.
void RestoreSystemOnlyValues(CItemElement* item, const tagSystemOnlyValues& values) {
  if (!item || item->GetElementType() != ELEMENT_BUTTON) return;
  auto* button = static_cast<CButtonElement*>(item);
  if (values.gidCleared) button->SetGid(values.gid);
  if (values.objectCleared) button->SetSystemObject(values.systemObject);
}

bool NeedsRemovalNotice(const CItemArray& items) {
  for (CItemElement* item : items) {
    if (!item) continue;
    if (item->GetElementType() == ELEMENT_BUTTON && item->IsReferenced()) return true;
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* group = static_cast<CGroupElement*>(item);
      // Gathering the members into an array lets the recursion reach buttons in nested groups.
      // Count and access use the same flag, which keeps the index in step with the count.
      CItemArray members;
      for (int i = 0; i < group->GetItemCount(true); ++i)
        members.push_back(group->GetItem(i, true));
      if (NeedsRemovalNotice(members)) return true;
    }
  }
  return false;
}

namespace {

bool ConfirmItemRemoval(CItemElement* item) {
  const CItemArray items{item};
  return ConfirmJumpWarning(item->GetDataManager(), nullptr, nullptr, &items);
}

// An item out of its page belongs to no page, so that a page (the same or
// another) can take it back.
void TakeOut(CPageElement* page, CItemElement* item, bool notify) {
  // The notice is decided while the item is still on the page, as arguments are evaluated before
  // the call.
  page->RemoveItem(item, notify && NeedsRemovalNotice({item}));
  item->SetParentPage(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- insert, paste

bool CItemInsertCommandBase::Execute() {
  CItemElement* item = m_item.Get();
  // The record of cleared values is dropped here, so Undo takes the item back without them.
  if (m_rules.clearSystemOnly) ClearSystemOnlyValues(item, m_page, true);
  // On refusal the hold flag is untouched and the command still owns the item.
  if (m_page->AddItem(item) < 0) return false;
  m_item.SetOwns(false);
  return true;
}

bool CItemInsertCommandBase::Undo() {
  CItemElement* item = m_item.Get();
  if (m_rules.warnAndNotify && !ConfirmItemRemoval(item)) return false;
  TakeOut(m_page, item, m_rules.warnAndNotify);
  m_item.SetOwns(true);
  return true;
}

// ---------------------------------------------------------------- cut

bool CItemCutCommandBase::Execute() {
  CItemElement* item = m_item.Get();
  // Both indices must be read before the item leaves the page. Redo comes through here too and
  // reads them afresh.
  m_absolute = m_page->GetItemIndex(item, true);
  m_counted = m_page->GetItemIndex(item, false);
  if (m_absolute == -1 || m_counted == -1 || item->IsDeleted()) return false;
  if (m_rules.warnAndNotify && !ConfirmItemRemoval(item)) return false;
  TakeOut(m_page, item, m_rules.warnAndNotify);
  m_item.SetOwns(true);
  return true;
}

bool CItemCutCommandBase::Undo() {
  if (m_absolute == -1) return false;
  // The absolute index also counts items marked deleted. With A, a deleted B and C on the page, C
  // has absolute index 2 and counted index 1; inserting at 2 puts it behind B again, where 1 would
  // put it in front.
  if (m_page->InsertItem(m_item.Get(), m_absolute, true) < 0) return false;
  m_item.SetOwns(false);
  return true;
}

// ---------------------------------------------------------------- delete

bool CItemDeleteCommandBase::Execute() {
  if (m_rules.warnAndNotify && !ConfirmItemRemoval(m_item)) return false;
  // No index is saved and no ownership taken, because Undo only hands the same item to
  // UndeleteItem.
  m_page->DeleteItem(m_item);
  return true;
}

bool CItemDeleteCommandBase::Undo() {
  m_page->UndeleteItem(m_item);
  return true;
}

// ---------------------------------------------------------------- move

bool CItemMoveCommandBase::Execute() {
  m_oldAbsolute = m_oldPage->GetItemIndex(m_item, true);
  m_oldCounted = m_oldPage->GetItemIndex(m_item, false);
  if (m_oldAbsolute == -1 || m_oldCounted == -1 || m_item->IsDeleted()) return false;
  TakeOut(m_oldPage, m_item, false);
  if (m_rules.clearSystemOnly) m_cleared = ClearSystemOnlyValues(m_item, m_newPage, true);
  if (m_newPage->AddItem(m_item) < 0) {
    // A refused move is rolled back: the values first, then the item at its old index, since
    // TakeOut has already left it without a page.
    RestoreSystemOnlyValues(m_item, m_cleared);
    m_cleared = {};
    m_oldPage->InsertItem(m_item, m_oldAbsolute, true);
    return false;
  }
  m_newAbsolute = m_newPage->GetItemIndex(m_item, true);
  m_newCounted = m_newPage->GetItemIndex(m_item, false);
  // Swapping lets one field serve both directions. With the item at (10,20) and m_position
  // (50,60), Execute leaves the item at (50,60) and m_position at (10,20); Undo swaps them back,
  // ready for Redo.
  tagPosition old = m_item->GetItemPosition();
  m_item->SetItemPosition(m_position);
  m_position = old;
  return true;
}

bool CItemMoveCommandBase::Undo() {
  if (m_oldAbsolute == -1 || m_item->IsDeleted()) return false;
  TakeOut(m_newPage, m_item, false);
  RestoreSystemOnlyValues(m_item, m_cleared);
  m_cleared = {};
  m_oldPage->InsertItem(m_item, m_oldAbsolute, true);
  tagPosition old = m_item->GetItemPosition();
  m_item->SetItemPosition(m_position);
  m_position = old;
  return true;
}

// ---------------------------------------------------------------- z-order

bool CItemReorderCommand::Execute() {
  m_saved.clear();
  m_page->GetItems(m_saved);
  // Ties the range test below to the enum values. A kind outside 0 to 3 leaves the order alone,
  // yet the command still reports success.
  static_assert(REORDER_TO_BACK == 0 && REORDER_FORWARD == 3);
  if (m_kind >= REORDER_TO_BACK && m_kind <= REORDER_FORWARD) m_page->ReorderItem(m_item, m_kind);
  return true;
}

bool CItemReorderCommand::Undo() {
  m_page->SetItems(m_saved);
  return true;
}

// ---------------------------------------------------------------- grouping

CGroupCommand::~CGroupCommand() {
  // After Undo the members belong to the page again, so the group is emptied before it is deleted.
  if (m_owns && m_group) {
    m_group->RemoveAllItems();
    delete m_group;
  }
}

bool CGroupCommand::Execute() {
  std::size_t n = m_items.size();
  std::vector<int> absolute(n), counted(n);
  for (std::size_t i = 0; i < n; ++i) {
    CItemElement* item = m_items[i];
    if (!item) return false;
    absolute[i] = m_page->GetItemIndex(item, true);
    counted[i] = m_page->GetItemIndex(item, false);
    if (absolute[i] == -1 || counted[i] == -1 || item->IsDeleted()) return false;
  }
  if (n == 0) return false;
  // Holds indices into m_items, sorted by page position: absolute indices {5, 2, 9} give the order
  // {1, 0, 2}.
  std::vector<int> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return absolute[a] < absolute[b]; });
  CGroupElement* group = m_page->GroupItems(m_items);
  if (!group) return false;
  // Stored only once the group exists, so a refused run leaves the command's earlier state as it
  // was.
  m_absolute = std::move(absolute);
  m_counted = std::move(counted);
  m_insertionOrder = std::move(order);
  m_group = group;
  m_groupAbsolute = m_page->GetItemIndex(group, true);
  m_owns = false;
  return true;
}

bool CGroupCommand::Undo() {
  if (!m_group) return false;
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (!m_items[i] || m_absolute[i] == -1) return false;
  m_page->RemoveItem(m_group, false);
  // Members go back to the page one by one: an item has one owner.
  m_group->RemoveAllItems();
  // Ascending order matters, because each index was taken with all lower items in place. Inserting
  // at 5 and then at 2 would push the first item on to 6.
  for (int i : m_insertionOrder) m_page->InsertItem(m_items[i], m_absolute[i], true);
  m_owns = true;
  return true;
}

bool CGroupCommand::Redo() {
  if (!m_group) return false;
  CItemArray byPage;
  for (int i : m_insertionOrder) byPage.push_back(m_items[i]);
  // Redo refills the same group object, so pointers to it stay valid. The members must leave the
  // page first, as the group's index was read after grouping.
  m_page->RemoveItems(byPage, false);
  for (CItemElement* item : byPage) m_group->AddItem(item);
  m_page->InsertItem(m_group, m_groupAbsolute, true);
  m_group->SetParentPage(m_page);
  m_owns = false;
  return true;
}

CUngroupCommand::~CUngroupCommand() {
  // The dissolved group holds only members that were marked deleted; they
  // go with it.
  if (m_owns) delete m_group;
}

bool CUngroupCommand::Execute() {
  std::unique_ptr<CItemArray> members = m_page->Ungroup(m_group);
  if (!members) return false;
  m_members = std::move(members);
  // Ownership runs opposite to CGroupCommand: the command owns the group after Execute, and the
  // page has it again after Undo.
  m_owns = true;
  return true;
}

bool CUngroupCommand::Undo() {
  if (!m_members) return false;
  m_page->GroupItemsInto(*m_members, m_group);
  m_owns = false;
  return true;
}
