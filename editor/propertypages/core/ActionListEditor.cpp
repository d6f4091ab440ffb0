/*
 * Edits an action list through a working array, m_items, mirrored by rows in a tree; the list's
 * own order and membership stay as they are until TakeForCommit hands the result out. Deleted
 * items lose their row but keep their place in the array, and a row's data is its item's index, so
 * code that shifts items must renumber the rows. A power-sense start and end enclose a block,
 * tracked by each item's inBlock flag, which decides a row's look and what may be inserted or
 * moved there. Load fills both structures, RunCommand carries out toolbar commands, and
 * UpdateToolbarState then decides which commands may run next.
 */
#include "ActionListEditor.h"

#include <algorithm>

#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/strings/StringTable.h"

namespace {

// The commands UpdateToolbarState enables or greys as a group by the block rule. A new insert
// command belongs here and in kAllCommands, or it is never enabled.
const int kInsertCommands[] = {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_RELAY,
                               ID_ACTION_INSERT_DELAY,  ID_ACTION_INSERT_SOUND,
                               ID_ACTION_INSERT_JUMP,   ID_ACTION_INSERT_MACRO,
                               ID_ACTION_INSERT_POWERSENSE, ID_ACTION_INSERT_SPECIAL,
                               ID_ACTION_INSERT_RS232,  ID_ACTION_INSERT_ALIAS};

const int kAllCommands[] = {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_RELAY,
                            ID_ACTION_INSERT_DELAY,  ID_ACTION_INSERT_SOUND,
                            ID_ACTION_INSERT_JUMP,   ID_ACTION_INSERT_MACRO,
                            ID_ACTION_INSERT_POWERSENSE, ID_ACTION_INSERT_SPECIAL,
                            ID_ACTION_MOVE_UP,       ID_ACTION_MOVE_DOWN,
                            ID_ACTION_DELETE,        ID_ACTION_RESTORE,
                            ID_ACTION_INSERT_RS232,  ID_ACTION_INSERT_ALIAS,
                            ID_ACTION_SCRIPT_MODE,   ID_ACTION_DUPLICATE};

CPowerSenseAction* AsPowerSense(CActionProperty* action) {
  return action && action->GetKind() == ACTION_POWERSENSE ? static_cast<CPowerSenseAction*>(action)
                                                          : nullptr;
}

}  // namespace

CActionListEditor::CActionListEditor(IActionTreeAdapter& tree, IActionEditorHost& host)
    : m_tree(tree), m_host(host) {
  for (int c : kAllCommands) SetState(c, false);
}

// Frees the actions created here and not yet handed over; those loaded from the list belong to the
// list.
CActionListEditor::~CActionListEditor() { FreeNewActions(); }

bool CActionListEditor::IsPowerSense(const CActionProperty* action) {
  return action && action->GetKind() == ACTION_POWERSENSE;
}

// False for a null action and for other kinds as well as for an end, so callers need no check of
// their own. The const_cast is just for calling IsEnd.
bool CActionListEditor::IsPowerSenseStart(const CActionProperty* action) {
  return IsPowerSense(action) &&
         !const_cast<CPowerSenseAction*>(static_cast<const CPowerSenseAction*>(action))->IsEnd();
}

bool CActionListEditor::IsPowerSenseEnd(const CActionProperty* action) {
  return IsPowerSense(action) &&
         const_cast<CPowerSenseAction*>(static_cast<const CPowerSenseAction*>(action))->IsEnd();
}

int CActionListEditor::GetActionIcon(CActionProperty* action, bool inBlock) {
  if (!action) return -1;
  int icon = -1;
  // Inside a block the membership icon replaces the one for the kind; the start and end themselves
  // keep theirs.
  if (inBlock && !IsPowerSense(action)) {
    icon = ICON_IN_BLOCK;
  } else {
    switch (action->GetKind()) {
      case ACTION_SOUND: icon = 0; break;
      case ACTION_DELAY: icon = 1; break;
      case ACTION_IRCODE: {
        int type = static_cast<CIrAction*>(action)->GetIrType();
        icon = type == IRCODE_IR ? 2 : type == IRCODE_DB ? 10 : -1;
        break;
      }
      case ACTION_ALIAS: {
        int type = static_cast<CAliasAction*>(action)->GetAliasType();
        icon = type == 1 ? 3 : (type == 2 || type == 3) ? 4 : -1;
        break;
      }
      case ACTION_LEGACY: icon = 5; break;
      case ACTION_POWERSENSE: icon = 6; break;
      case ACTION_RELAY: icon = 7; break;
      case ACTION_RS232: icon = 8; break;
      case ACTION_SPECIAL: icon = 9; break;
      default: icon = -1;
    }
  }
  // Invalid actions use a second run of images in the same order, so a broken delay shows image 1
  // + ICON_INVALID_SHIFT. The test keeps -1, no image, from being shifted onto a real one.
  if (icon >= 0 && !action->IsValid()) icon += ICON_INVALID_SHIFT;
  return icon;
}

std::string CActionListEditor::GetItemText(CActionProperty* action, bool inBlock) {
  if (!action) return {};
  if (inBlock && !IsPowerSense(action)) return "   " + action->GetDescription();
  return action->GetDescription();
}

// ---------------------------------------------------------------- loading

void CActionListEditor::FreeNewActions() {
  // New actions never reached the model; everything else is the list's.
  for (CActionItem& item : m_items)
    if (item.isNew) {
      delete item.action;
      // Cleared so that a second pass over the same items deletes nothing.
      item.action = nullptr;
    }
}

void CActionListEditor::Clear() {
  m_tree.DeleteAllItems();
  FreeNewActions();
  m_items.clear();
  ForgetDeletion();
  m_listChanged = false;
}

void CActionListEditor::Load(CActionListProperty* list, const tagActionContext& context,
                             bool editable) {
  m_tree.BeginBatch();
  // Must come before the new items are added: it frees inserted actions of the previous list that
  // were not taken for commit, so those edits are lost.
  Clear();
  m_list = list;
  m_context = context;
  m_editable = editable && list != nullptr;
  if (list)
    for (int i = 0; i < list->GetActionCount(); ++i) {
      CActionItem item;
      item.action = list->GetAction(i);
      m_items.push_back(item);
    }
  BuildTree();
  m_tree.EnableTree(m_editable);
  m_tree.EndBatch();
  UpdateToolbarState();
}

void CActionListEditor::BuildTree() {
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CActionItem& item = m_items[i];
    if (item.deleted) continue;
    // The row goes in with its plain look first, because UpdateBlockMembership finds the row
    // before it through the tree. Items that turn out to be inside a block are then redrawn;
    // power-sense rows look the same either way.
    item.treeItem = m_tree.AppendItem(GetItemText(item.action, false),
                                      GetActionIcon(item.action, false));
    m_tree.SetItemData(item.treeItem, i);
    UpdateBlockMembership(i);
    if (!IsPowerSense(item.action)) RefreshItem(i);
  }
  // With the last row selected, the next insertion lands at the end of the list.
  if (ActionTreeItem last = m_tree.GetLastItem()) m_tree.SelectItem(last);
}

void CActionListEditor::SetEditable(bool editable) {
  m_editable = editable && m_list != nullptr;
  m_tree.EnableTree(m_editable);
  UpdateToolbarState();
}

void CActionListEditor::TakeForCommit(std::vector<CActionProperty*>& actions,
                                      std::vector<CActionProperty*>& discarded) {
  // Shown actions go to the caller in order, old and new alike. A new action that was deleted
  // again goes to discarded, as nobody else owns it; a deleted action of the list goes to neither,
  // and its absence is the sign that it was removed.
  for (CActionItem& item : m_items) {
    if (!item.deleted)
      actions.push_back(item.action);
    else if (item.isNew)
      discarded.push_back(item.action);
    // Ownership has moved to the caller, so FreeNewActions must find nothing left to delete.
    item.action = nullptr;
    item.isNew = false;
  }
  m_tree.DeleteAllItems();
  m_items.clear();
  ForgetDeletion();
  m_listChanged = false;
}

// ---------------------------------------------------------------- blocks

int CActionListEditor::IndexOf(ActionTreeItem item) const {
  // Gives -1 for no row and for row data outside the array, so results can be tested with one
  // comparison.
  if (!item) return -1;
  int data = m_tree.GetItemData(item);
  if (data < 0 || data >= static_cast<int>(m_items.size())) return -1;
  return data;
}

void CActionListEditor::UpdateBlockMembership(int index) {
  CActionItem& item = m_items[index];
  // Power-sense actions always carry the flag, even alone; the rows after them derive their own
  // state from it.
  if (IsPowerSense(item.action)) {
    item.inBlock = true;
    return;
  }
  int before = IndexOf(m_tree.GetPrevItem(item.treeItem));
  if (before < 0) {
    item.inBlock = false;
    return;
  }
  const CActionItem& prev = m_items[before];
  // Looks at the row above only, so rows must be settled from top to bottom. For start, IR code,
  // end, delay: the IR code follows a start and joins, the delay follows an end and stays out.
  if (prev.inBlock) {
    if (IsPowerSenseEnd(prev.action)) {
      item.inBlock = false;
      item.action->SetLinkedAction(nullptr);
    } else if (IsPowerSenseStart(prev.action)) {
      item.inBlock = true;
      item.action->SetLinkedAction(prev.action);
    } else {
      item.inBlock = true;
      // Members link to the block's start, not to each other, so the link is taken over from the
      // neighbour.
      item.action->SetLinkedAction(prev.action->GetLinkedAction());
    }
  } else {
    item.inBlock = false;
    item.action->SetLinkedAction(nullptr);
  }
}

void CActionListEditor::RefreshItem(int index) {
  const CActionItem& item = m_items[index];
  if (!item.treeItem) return;
  m_tree.SetItemText(item.treeItem, GetItemText(item.action, item.inBlock));
  m_tree.SetItemImage(item.treeItem, GetActionIcon(item.action, item.inBlock));
}

int CActionListEditor::PartnerIndex(int index) const {
  const CActionProperty* action = m_items[index].action;
  int n = static_cast<int>(m_items.size());
  // The nearest opposite action is the partner because blocks neither nest nor overlap: inserting
  // a pair inside a block is greyed and PlanMove lets no two power-sense actions pass each other.
  // Deleted partners are found too, so callers check that themselves.
  if (IsPowerSenseStart(action)) {
    for (int i = index + 1; i < n; ++i)
      if (IsPowerSenseEnd(m_items[i].action)) return i;
  } else if (IsPowerSenseEnd(action)) {
    for (int i = index - 1; i >= 0; --i)
      if (IsPowerSenseStart(m_items[i].action)) return i;
  }
  return -1;
}

void CActionListEditor::UpdateBlockBetween(int index) {
  CActionItem& item = m_items[index];
  if (!IsPowerSense(item.action)) return;
  item.inBlock = true;
  int other = PartnerIndex(index);
  if (other < 0) return;
  m_items[other].inBlock = true;
  int from = std::min(index, other);
  int to = std::max(index, other);
  // The block stays a block only while its start (an end: the start before
  // it) or its end (a start: the end after it) is shown.
  bool keep = !m_items[other].deleted;
  // Deleted items in between get the flag as well, so that they come back with the right look if
  // restored; just the shown ones have a row to redraw.
  for (int i = from + 1; i < to; ++i) {
    m_items[i].inBlock = keep;
    if (!m_items[i].deleted) RefreshItem(i);
  }
}

// ---------------------------------------------------------------- state

int CActionListEditor::GetActionCount() const {
  // A pair counts as one action, since its end is skipped: start, IR code, end, delay makes 3.
  // Deleted items do not count towards the limit.
  int n = 0;
  for (const CActionItem& item : m_items)
    if (!item.deleted && !IsPowerSenseEnd(item.action)) ++n;
  return n;
}

int CActionListEditor::GetSelectedIndex() const { return IndexOf(m_tree.GetSelection()); }

void CActionListEditor::SelectIndex(int index) {
  // A deleted item has no row and cannot be selected.
  if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_items[index].treeItem) return;
  m_tree.SelectItem(m_items[index].treeItem);
  m_tree.EnsureVisible(m_items[index].treeItem);
  UpdateToolbarState();
}

int CActionListEditor::GetToolState(int command) const {
  auto it = m_states.find(command);
  return it == m_states.end() ? TOOLSTATE_GREYED : it->second;
}

void CActionListEditor::ForgetDeletion() { m_lastDeleted = -1; }

void CActionListEditor::GreyAll() {
  for (int c : kAllCommands) SetState(c, false);
}

void CActionListEditor::SetScriptMode(bool on) {
  m_scriptMode = on;
  UpdateToolbarState();
}

bool CActionListEditor::RelayAllowed() const {
  // One live advanced extender anywhere in the configuration is enough here, whereas
  // PowerSenseAllowed looks at the extender of the context's own device.
  CDataManager* m = m_context.manager;
  if (!m) return false;
  for (int i = 0; i < m->GetExtenderCountEx(false); ++i) {
    CExtenderElement* e = m->GetExtenderAt(i);
    if (e && !e->IsDeleted() && e->GetExtenderType() == EXTENDER_ADVANCED) return true;
  }
  return false;
}

bool CActionListEditor::PowerSenseAllowed() const {
  CExtenderElement* e = m_context.device ? m_context.device->GetExtender() : nullptr;
  return e && !e->IsDeleted() && e->GetExtenderType() == EXTENDER_ADVANCED;
}

int CActionListEditor::GetToolTipId(int command) const {
  const bool greyed = !IsCommandEnabled(command);
  switch (command) {
    case ID_ACTION_INSERT_RELAY:
      return greyed ? IDS_TIP_RELAY_GREYED : IDS_TIP_INSERT_RELAY;
    case ID_ACTION_INSERT_POWERSENSE:
      // On the system device this reason is given whether or not the button is greyed, so it is
      // tested first.
      if (m_context.device && m_context.device->GetDeviceType() == DEVICETYPE_SYSTEM)
        return IDS_TIP_POWERSENSE_SYSTEM;
      return greyed ? IDS_TIP_POWERSENSE_GREYED : IDS_TIP_INSERT_POWERSENSE;
    default:
      return 0;
  }
}

void CActionListEditor::UpdateToolbarState() {
  bool usable = m_editable && !m_scriptMode;
  // Stays available for a read-only list and in script mode, where it is the way back to the tree.
  SetState(ID_ACTION_SCRIPT_MODE, m_list != nullptr || m_scriptMode);
  if (!usable) {
    for (int c : kInsertCommands) SetState(c, false);
    SetState(ID_ACTION_MOVE_UP, false);
    SetState(ID_ACTION_MOVE_DOWN, false);
    SetState(ID_ACTION_DELETE, false);
    SetState(ID_ACTION_RESTORE, false);
    SetState(ID_ACTION_DUPLICATE, false);
    return;
  }
  int sel = GetSelectedIndex();
  bool restricted = false;
  if (sel >= 0) {
    const CActionItem& item = m_items[sel];
    // A new row goes below the selected one. After a start or an inner item that is inside the
    // block; after an end it is outside, so an end does not restrict.
    restricted = IsPowerSenseStart(item.action) || (item.inBlock && !IsPowerSense(item.action));
  }
  // A block takes only IR codes and delays.
  for (int c : kInsertCommands)
    SetState(c, !restricted || c == ID_ACTION_INSERT_IRCODE || c == ID_ACTION_INSERT_DELAY);
  // Run just for an unrestricted position, or these two would switch back on what the block rule
  // has turned off.
  if (!restricted) {
    SetState(ID_ACTION_INSERT_RELAY, RelayAllowed());
    SetState(ID_ACTION_INSERT_POWERSENSE, PowerSenseAllowed());
  }
  if (!m_host.HasMyDatabaseDevices()) SetState(ID_ACTION_INSERT_MACRO, false);
  // Planning the move without making it tells whether it is possible, so the buttons and Move
  // follow the same rules.
  SetState(ID_ACTION_MOVE_UP, PlanMove(true).kind != MOVE_NONE);
  SetState(ID_ACTION_MOVE_DOWN, PlanMove(false).kind != MOVE_NONE);
  SetState(ID_ACTION_DELETE, sel >= 0);
  SetState(ID_ACTION_RESTORE, m_lastDeleted >= 0);
  SetState(ID_ACTION_DUPLICATE, sel >= 0);
}

// ---------------------------------------------------------------- commands

bool CActionListEditor::RunCommand(int command) {
  // Greyed commands are refused here, which the command methods rely on: Move, for one, expects a
  // move that PlanMove allows.
  if (!IsCommandEnabled(command)) return false;
  switch (command) {
    case ID_ACTION_MOVE_UP: Move(true); return true;
    case ID_ACTION_MOVE_DOWN: Move(false); return true;
    case ID_ACTION_DELETE: DeleteSelected(); return true;
    case ID_ACTION_RESTORE: RestoreLastDeleted(); return true;
    case ID_ACTION_DUPLICATE: Duplicate(); return true;
    case ID_ACTION_INSERT_MACRO: return false;  // the page commits after it
    case ID_ACTION_SCRIPT_MODE: return false;   // the page owns the script
    default: break;
  }
  // From here on the command is an insertion. A refused or cancelled one still returns true,
  // because the command was dealt with.
  if (!CheckActionLimit()) return true;
  if (!m_context.manager) return false;
  if (command == ID_ACTION_INSERT_DELAY && !m_host.IsShiftDown()) {
    // Without Shift the last used duration goes in without a dialog.
    // A fresh registry holds none: the delay then has 0 ms, as stored
    // configurations and the remote expect.
    CDelayAction* delay = m_context.manager->CreateDelayAction();
    delay->SetDelay(static_cast<int>(CEditorRegistry::GetRegistryValue("Last Delay Duration")));
    InsertAction(delay);
    return true;
  }
  // The returned action belongs to the editor from here on; null means the dialog gave none.
  CActionProperty* action = m_host.RunInsertDialog(command, m_context);
  if (!action) return true;
  if (command == ID_ACTION_INSERT_POWERSENSE) {
    CPowerSenseAction* start = AsPowerSense(action);
    if (!start) {
      delete action;
      return true;
    }
    start->SetEnd(0);
    start->SetActionList(m_list);
    CPowerSenseAction* end = m_context.manager->CreatePowerSenseAction();
    end->SetEnd(1);
    end->SetActionList(m_list);
    // The pair is linked both ways before either half enters the tree.
    start->SetLinkedAction(end);
    end->SetLinkedAction(start);
    // InsertAction selects what it inserted, so the end lands directly below the start. Selecting
    // the row above the end afterwards brings the selection back to the start, and the next
    // insertion falls inside the block.
    InsertAction(start);
    InsertAction(end);
    SelectIndex(IndexOf(m_tree.GetPrevItem(m_tree.GetSelection())));
    return true;
  }
  InsertAction(action);
  return true;
}

bool CActionListEditor::CheckActionLimit(int adding) {
  int limit = m_list ? m_list->GetMaxActions() : MAX_ACTIONS;
  // With a limit of 20, a count of 19 and one more passes, while 20 and one more shows the
  // message. Without a list the general maximum applies.
  if (GetActionCount() + adding <= limit) return true;
  m_host.ShowActionMessage(FormatStringById(IDS_TOO_MANY_ACTIONS, limit));
  return false;
}

void CActionListEditor::Renumber() {
  // Deleted items have no row to update, but they still take up an index, so row data can skip
  // numbers.
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
    if (m_items[i].treeItem) m_tree.SetItemData(m_items[i].treeItem, i);
}

void CActionListEditor::InsertAction(CActionProperty* action) {
  InsertNewItem(action);
  // The recorded deletion and its predecessor are array indexes, which the insertion has just
  // shifted, so Restore would bring back the wrong item.
  ForgetDeletion();
  m_listChanged = true;
  UpdateToolbarState();
}

bool CActionListEditor::InsertNewItem(CActionProperty* action) {
  CActionItem item;
  item.action = action;
  item.isNew = true;
  int sel = GetSelectedIndex();
  // Array position and row have to match: just below the selection, or at the end when nothing is
  // selected. Deleted items right after the selection end up behind the new one.
  int at = sel >= 0 ? sel + 1 : static_cast<int>(m_items.size());
  ActionTreeItem after = sel >= 0 ? m_items[sel].treeItem : m_tree.GetLastItem();
  item.treeItem =
      m_tree.InsertItem(after, GetItemText(action, false), GetActionIcon(action, false));
  m_items.insert(m_items.begin() + at, item);
  // Must run before UpdateBlockMembership, which finds the previous item by the index stored in
  // its row.
  Renumber();
  m_tree.SelectItem(item.treeItem);
  m_tree.EnsureVisible(item.treeItem);
  UpdateBlockMembership(at);
  if (!IsPowerSense(action)) RefreshItem(at);
  return true;
}

void CActionListEditor::DeleteItem(int index) {
  CActionItem& item = m_items[index];
  if (item.deleted || !item.treeItem) return;
  // Neighbours are read while the row still exists. The previous one is remembered by index,
  // because its row may itself be gone by the time this item is restored.
  ActionTreeItem prev = m_tree.GetPrevItem(item.treeItem);
  ActionTreeItem next = m_tree.GetNextItem(item.treeItem);
  bool wasSelected = m_tree.GetSelection() == item.treeItem;
  item.predecessor = prev ? m_tree.GetItemData(prev) : -1;
  m_tree.DeleteItem(item.treeItem);
  item.treeItem = 0;
  item.deleted = true;
  // Chains the deletions so that a pair can be restored together. Deleting a start at 2 with its
  // end at 5 removes 5 first, then 2: m_lastDeleted is 2 and item 2 points to 5.
  item.previousDeleted = m_lastDeleted;
  m_lastDeleted = index;
  if (wasSelected) {
    if (next)
      m_tree.SelectItem(next);
    else if (prev)
      m_tree.SelectItem(prev);
  }
}

void CActionListEditor::DeleteSelected() {
  int sel = GetSelectedIndex();
  if (sel < 0) return;
  // The partner goes first, while the selected half is still shown, so that UpdateBlockBetween
  // finds a block with one side missing and redraws its members as ordinary rows. They stay in the
  // list.
  if (IsPowerSense(m_items[sel].action)) {
    int partner = PartnerIndex(sel);
    if (partner >= 0 && !m_items[partner].deleted) {
      DeleteItem(partner);
      UpdateBlockBetween(sel);
    }
  }
  DeleteItem(sel);
  m_listChanged = true;
  UpdateToolbarState();
}

void CActionListEditor::RestoreItem(int index) {
  CActionItem& item = m_items[index];
  item.deleted = false;
  // After the nearest shown item at or before the predecessor.
  ActionTreeItem after = 0;
  // Walks back over items that have no row. If none is shown before it, after stays 0 and the item
  // becomes the first row.
  for (int i = std::min(item.predecessor, static_cast<int>(m_items.size()) - 1); i >= 0; --i)
    if (m_items[i].treeItem) {
      after = m_items[i].treeItem;
      break;
    }
  item.treeItem = m_tree.InsertItem(after, GetItemText(item.action, item.inBlock),
                                    GetActionIcon(item.action, item.inBlock));
  // The item never left its place in the array, so no other row needs a new number.
  m_tree.SetItemData(item.treeItem, index);
  m_tree.EnsureVisible(item.treeItem);
  m_tree.SelectItem(item.treeItem);
  m_lastDeleted = item.previousDeleted;
}

void CActionListEditor::RestoreLastDeleted() {
  if (m_lastDeleted < 0) return;
  int index = m_lastDeleted;
  RestoreItem(index);
  // RestoreItem has moved m_lastDeleted on to the deletion before this one, which for a pair is
  // the partner.
  if (IsPowerSense(m_items[index].action) && m_lastDeleted >= 0) {
    int partner = m_lastDeleted;
    RestoreItem(partner);
    // Both halves must be shown again first, or the block would not be marked as one.
    UpdateBlockBetween(partner);
    SelectIndex(index);
  } else {
    RefreshItem(index);
  }
  // Only the latest delete (one item or one pair) comes back.
  ForgetDeletion();
  UpdateToolbarState();
}

CActionListEditor::MovePlan CActionListEditor::PlanMove(bool up) const {
  MovePlan plan;
  if (m_tree.GetCount() < 2) return plan;
  ActionTreeItem sel = m_tree.GetSelection();
  int p = IndexOf(sel);
  if (p < 0) return plan;
  // The neighbour is taken from the tree, so deleted items between the two are stepped over.
  int q = IndexOf(up ? m_tree.GetPrevItem(sel) : m_tree.GetNextItem(sel));
  if (q < 0) return plan;
  plan.q = q;
  const CActionItem& P = m_items[p];
  const CActionItem& Q = m_items[q];
  bool pPs = IsPowerSense(P.action), qPs = IsPowerSense(Q.action);
  // The power-sense action that p passes: the end above, the start below.
  auto passes = [&](const CActionProperty* a) {
    return up ? IsPowerSenseEnd(a) : IsPowerSenseStart(a);
  };
  // The power-sense action that leads p's own block away from q: the
  // start moving up, the end moving down.
  auto leads = [&](const CActionProperty* a) {
    return up ? IsPowerSenseStart(a) : IsPowerSenseEnd(a);
  };
  // Two power-sense actions never change places: a start would end up below its end, or two blocks
  // would overlap.
  if (pPs && qPs) return plan;
  if (!P.inBlock && !Q.inBlock) {
    plan.kind = MOVE_SWAP;
    return plan;
  }
  // An outside item reaches the edge of a block. With start 0, IR code 1, end 2 and a delay at 3
  // moving up, a delay that can link swaps with the end and joins; an action that cannot link
  // jumps to index 0, above the start.
  if (!P.inBlock && passes(Q.action)) {
    auto* ps = static_cast<CPowerSenseAction*>(Q.action);
    if (ps->CanLink(P.action)) {
      plan.kind = MOVE_SWAP;
      plan.refresh = p;
      plan.newInBlock = true;
      return plan;
    }
    int other = PartnerIndex(q);
    if (other < 0 || m_items[other].deleted) return plan;
    plan.kind = MOVE_JUMP;
    plan.jumpTarget = other;
    return plan;
  }
  if (P.inBlock && !pPs && Q.inBlock && !qPs) {
    plan.kind = MOVE_SWAP;
    return plan;
  }
  // An inner item steps over its block's edge and leaves the block; the edge itself keeps its
  // flag.
  if (P.inBlock && !pPs && leads(Q.action)) {
    plan.kind = MOVE_SWAP;
    plan.refresh = p;
    plan.newInBlock = false;
    return plan;
  }
  // The block grows: its edge moves outwards over an outside item, which joins. If that item
  // cannot link, the edge stays where it is.
  if (leads(P.action) && !Q.inBlock) {
    if (static_cast<CPowerSenseAction*>(P.action)->CanLink(Q.action)) {
      plan.kind = MOVE_SWAP;
      plan.refresh = q;
      plan.newInBlock = true;
    }
    return plan;
  }
  // The block shrinks: its edge moves inwards over an inner item, which is then outside.
  if (passes(P.action) && Q.inBlock && !qPs) {
    plan.kind = MOVE_SWAP;
    plan.refresh = q;
    plan.newInBlock = false;
    return plan;
  }
  return plan;
}

void CActionListEditor::Move(bool up) {
  MovePlan plan = PlanMove(up);
  int p = GetSelectedIndex();
  if (plan.kind == MOVE_SWAP) {
    int q = plan.q;
    // Set before the row is built, since its text and icon depend on the flag.
    if (plan.refresh >= 0) m_items[plan.refresh].inBlock = plan.newInBlock;
    ActionTreeItem qItem = m_items[q].treeItem;
    m_tree.DeleteItem(m_items[p].treeItem);
    // The moved row is already out of the tree here. Moving C up in A, B, C leaves A, B; the row
    // before B is A, so C goes in between them.
    ActionTreeItem after = up ? m_tree.GetPrevItem(qItem) : qItem;
    m_items[p].treeItem = m_tree.InsertItem(after, GetItemText(m_items[p].action, m_items[p].inBlock),
                                            GetActionIcon(m_items[p].action, m_items[p].inBlock));
    // Actions, flags and rows change places together, after which the moved item sits at q. The
    // stored indexes of both rows are then out of date and are rewritten.
    std::swap(m_items[p], m_items[q]);
    m_tree.SetItemData(m_items[p].treeItem, p);
    m_tree.SetItemData(m_items[q].treeItem, q);
    // The planned index dates from before the swap, so both rows are redrawn instead of working
    // out which one changed.
    if (plan.refresh >= 0) {
      RefreshItem(p);
      RefreshItem(q);
    }
    m_tree.SelectItem(m_items[q].treeItem);
    m_tree.EnsureVisible(m_items[q].treeItem);
  } else if (plan.kind == MOVE_JUMP) {
    CActionItem moved = m_items[p];
    ActionTreeItem target = m_items[plan.jumpTarget].treeItem;
    m_tree.DeleteItem(moved.treeItem);
    ActionTreeItem after = up ? m_tree.GetPrevItem(target) : target;
    moved.treeItem = m_tree.InsertItem(after, GetItemText(moved.action, moved.inBlock),
                                       GetActionIcon(moved.action, moved.inBlock));
    // Moving down with p = 0 and the end at 3, the erase shifts the end to 2, and inserting at 3
    // puts the item right behind it.
    m_items.erase(m_items.begin() + p);
    // Up: before the start, whose index is below p. Down: after the end,
    // whose index dropped by one when p went out.
    m_items.insert(m_items.begin() + plan.jumpTarget, moved);
    Renumber();
    m_tree.SelectItem(moved.treeItem);
    m_tree.EnsureVisible(moved.treeItem);
  }
  ForgetDeletion();
  m_listChanged = true;
  UpdateToolbarState();
}

void CActionListEditor::Duplicate() {
  if (!CheckActionLimit()) return;
  int sel = GetSelectedIndex();
  if (sel < 0) return;
  CActionProperty* action = m_items[sel].action;
  CDataManager* m = m_context.manager;
  if (IsPowerSense(action)) {
    int partner = PartnerIndex(sel);
    // A pair without its partner can only come from a file: not copied.
    if (partner < 0 || m_items[partner].deleted) return;
    int start = IsPowerSenseStart(action) ? sel : partner;
    int end = IsPowerSenseStart(action) ? partner : sel;
    // The copy goes below the whole block, not into it. Just the start and end are cloned, so the
    // new block is empty.
    SelectIndex(end);
    CActionProperty* startClone = m_items[start].action->Clone(m);
    CActionProperty* endClone = m_items[end].action->Clone(m);
    // A pair is inserted whole or not at all.
    if (!startClone || !endClone) {
      delete startClone;
      delete endClone;
      return;
    }
    startClone->SetActionList(m_list);
    endClone->SetActionList(m_list);
    // The clones are tied to each other, so that neither refers to the original pair.
    startClone->SetLinkedAction(endClone);
    endClone->SetLinkedAction(startClone);
    InsertAction(startClone);
    InsertAction(endClone);
    return;
  }
  CActionProperty* clone = action->Clone(m);
  if (clone) InsertAction(clone);
}

bool CActionListEditor::ReplaceByChannelMacro(const std::string& digits) {
  std::vector<CActionProperty*> actions = m_host.RunChannelMacro(m_context, digits);
  // An empty result leaves the list as it is.
  if (actions.empty()) return false;
  int count = 0;
  for (CActionProperty* a : actions)
    if (!IsPowerSenseEnd(a)) ++count;
  int limit = m_list ? m_list->GetMaxActions() : MAX_ACTIONS;
  if (count > limit) {
    // The macro replaces the list: its own size is what must fit.
    m_host.ShowActionMessage(FormatStringById(IDS_TOO_MANY_ACTIONS, limit));
    // These actions never became items, so nothing else would free them.
    for (CActionProperty* a : actions) delete a;
    return false;
  }
  m_tree.BeginBatch();
  m_tree.DeleteAllItems();
  // Old actions that belong to the list are dropped from the array without being deleted;
  // TakeForCommit then returns just the macro's. They cannot be brought back with Restore.
  FreeNewActions();
  m_items.clear();
  // Each insertion selects its row and the next goes below it, which keeps the macro's order.
  for (CActionProperty* a : actions) InsertNewItem(a);
  m_tree.EndBatch();
  ForgetDeletion();
  m_listChanged = true;
  UpdateToolbarState();
  return true;
}

bool CActionListEditor::EditSelected() {
  int sel = GetSelectedIndex();
  if (sel < 0 || !m_editable || m_scriptMode) return false;
  CActionProperty* action = m_items[sel].action;
  switch (action->GetKind()) {
    case ACTION_LEGACY:
      return false;
    case ACTION_ALIAS: {
      int type = static_cast<CAliasAction*>(action)->GetAliasType();
      // Other alias types have no edit dialog here.
      if (type < 1 || type > 3) return false;
      break;
    }
    case ACTION_SOUND:
      if (!action->IsValid() &&
          !m_host.AskActionQuestion("The sound file of this action is missing. Choose another?"))
        return false;
      break;
    case ACTION_POWERSENSE:
      // A pair is edited through its start.
      if (IsPowerSenseEnd(action)) return false;
      if (!action->IsValid()) {
        m_host.ShowActionMessage(
            "This power-sense action cannot be edited: the device has no advanced extender "
            "or the port does not exist.");
        return false;
      }
      break;
    default:
      break;
  }
  // The dialog gets the action itself, not a copy, so a loaded action of the list is edited in
  // place.
  if (!m_host.RunEditDialog(action, m_context)) return false;
  RefreshItem(sel);
  m_listChanged = true;
  UpdateToolbarState();
  return true;
}

bool CActionListEditor::OnKeyUp() {
  ActionTreeItem sel = m_tree.GetSelection();
  // Up on the first row wraps to the last one. True tells the caller that the key was used; false
  // leaves it to the tree, as when there are fewer than two rows.
  if (!sel || sel != m_tree.GetFirstItem() || m_tree.GetCount() < 2) return false;
  m_tree.SelectItem(m_tree.GetLastItem());
  UpdateToolbarState();
  return true;
}

bool CActionListEditor::OnKeyDown() {
  ActionTreeItem sel = m_tree.GetSelection();
  // The mirror case: Down on the last row wraps to the first.
  if (!sel || sel != m_tree.GetLastItem() || m_tree.GetCount() < 2) return false;
  m_tree.SelectItem(m_tree.GetFirstItem());
  UpdateToolbarState();
  return true;
}
