/*
 * Keeps one page's items in drawing order and decides what may be dropped, pasted or added there.
 * Loading first collects item ids; ResolveAfterLoad later turns them into pointers and lets groups
 * claim their members. After that an item sits either in the page's list or in a group, and
 * CanTake guards entry through InsertItem and AddItem. Deleting an item while editing has two
 * stages: SetDeleted marks it, which UndeleteItem can reverse, and Compact frees it. Removals are
 * broadcast through the data manager so that other elements can drop their links. Clone and the
 * assignment operator copy a page, using a substitution table that pairs old elements with new
 * ones.
 */
#include "PageElement.h"

#include <algorithm>

#include "ButtonElement.h"
#include "DeviceElement.h"
#include "DragPayload.h"
#include "GroupElement.h"
#include "ItemElement.h"
#include "PanelElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

CPageElement::~CPageElement() {
  if (m_manager) m_manager->RemovePageId(this);
  // The items must still exist here: SetDeleted asks IsReferenced, which walks them, and the
  // broadcast lets others drop their links before the memory goes. A page already marked deleted
  // is not announced again.
  if (!m_deleted) SetDeleted(true, true);
  // Links held by the items are released while all the items are still alive; only then are they
  // freed.
  ReleaseReferences();
  DeleteAllItems();
}

// Frees the items at once, marked deleted or not, without any broadcast. Callers that need others
// told must do so first.
void CPageElement::DeleteAllItems() {
  std::vector<CItemElement*> items = m_items.Items();
  // The list is emptied before the first delete, so the page holds no pointer to a freed item
  // while the destructors run.
  m_items.RemoveAll();
  for (CItemElement* i : items) delete i;
}

// Only notes the id, since the item itself may not be loaded yet. Order is kept because it becomes
// the drawing order, and a repeated id is ignored.
void CPageElement::AddItem(const int& xmlId) {
  if (std::find(m_itemXmlIds.begin(), m_itemXmlIds.end(), xmlId) == m_itemXmlIds.end())
    m_itemXmlIds.push_back(xmlId);
}

// Passes false to match GetItemCount(), so the XML side counts and indexes items on the same
// basis.
IXmlItem* CPageElement::GetItem(int index) { return ItemInterface(GetItem(index, false)); }

int CPageElement::GetItemCount(bool all) const {
  if (all) return m_items.GetSize();
  int n = 0;
  for (CItemElement* i : m_items)
    if (!i->IsDeleted()) ++n;
  return n;
}

CItemElement* CPageElement::GetItem(int index, bool all) const {
  if (all) return m_items.GetAt(index);
  return m_cursor.Get(m_items, index);
}

// A deleted page is skipped as a whole, so its items get no image ids assigned for the save.
void CPageElement::PrepareSave() {
  if (m_deleted) return;
  for (CItemElement* i : m_items) i->PrepareSave();
}

// Ownership test: an item inside a group is refused even if that group is on this page, and so is
// an item of another page. Items without an owner, or already pointing at this page, pass.
bool CPageElement::CanTake(const CItemElement* item) const {
  if (!item) return false;
  if (item->GetParentGroup()) return false;
  return !item->GetParentPage() || item->GetParentPage() == this;
}

// Runs in a fixed order: ids to items, groups claim members, claimed members leave the page, empty
// groups go, and the remaining items resolve themselves. Resolving a member before its group would
// leave it to be handled as a plain page item.
void CPageElement::ResolveAfterLoad() {
  m_used = true;
  for (int xmlId : m_itemXmlIds) {
    CItemElement* item = m_manager ? m_manager->FindItem(xmlId) : nullptr;
    // Unknown ids are dropped silently, and the IndexOf test keeps an item from entering the list
    // twice.
    if (!item || m_items.IndexOf(item) >= 0) continue;
    // An item has one owner: one listed on another page stays there.
    if (!CanTake(item)) {
      KP_LOG(4, "CPageElement::ResolveAfterLoad",
             StrFormat("Item %d already belongs to another page", xmlId));
      continue;
    }
    m_items.Add(item);
    item->SetParentPage(this);
  }
  std::vector<CGroupElement*> groups;
  // Walks a copy, so changes to the page's list during a group's own resolving cannot upset the
  // loop. Groups already marked used have been resolved and are passed over.
  for (CItemElement* i : std::vector<CItemElement*>(m_items.Items())) {
    if (i->GetElementType() != ELEMENT_GROUP || i->IsUsed()) continue;
    auto* g = static_cast<CGroupElement*>(i);
    g->ResolveAfterLoad();
    groups.push_back(g);
  }
  // Members are listed among the page's items too; the group keeps them.
  for (CItemElement* i : std::vector<CItemElement*>(m_items.Items()))
    if (i->GetParentGroup()) m_items.Remove(i);
  // The index moves on only when nothing was removed, because RemoveAt shifts the next item into
  // the same slot. Groups count with true here, so one that holds only deleted members is kept.
  for (int i = 0; i < m_items.GetSize();) {
    CItemElement* item = m_items.GetAt(i);
    if (item->GetElementType() == ELEMENT_GROUP &&
        static_cast<CGroupElement*>(item)->GetItemCount(true) == 0) {
      m_items.RemoveAt(i);
      delete item;
      continue;
    }
    // Groups resolved above are expected to be marked used by now; this check keeps an item from
    // being resolved twice.
    if (!item->IsUsed()) item->ResolveAfterLoad();
    ++i;
  }
  // The ids have served their purpose; from here on m_items is the only record of what the page
  // holds.
  m_itemXmlIds.clear();
  m_itemXmlIds.shrink_to_fit();
  m_nextPageXmlId = 0;
}

// A page counts as referenced if it is linked to itself or through any of its items, including
// those marked deleted.
bool CPageElement::IsReferenced() const {
  if (m_refCount > 0) return true;
  for (CItemElement* i : m_items)
    if (i->IsReferenced()) return true;
  return false;
}

void CPageElement::ReleaseReferences() {
  for (CItemElement* i : m_items) i->ReleaseReferences();
}
void CPageElement::RemoveForeignReferences() {
  for (CItemElement* i : m_items) i->RemoveForeignReferences();
}
void CPageElement::Substitute(CSubstitutionTable* table) {
  for (CItemElement* i : m_items) i->Substitute(table);
}
void CPageElement::OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                                     bool typeChanged) {
  for (CItemElement* i : m_items) i->OnExtenderRemoved(e, r, replaced, typeChanged);
}
void CPageElement::OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                     CKeyArray* keys) {
  // This is the form SetDeleted sends when the page itself goes. Its items go with it, so they
  // need not drop their links to it. With an item list given, the call is passed on even for this
  // page.
  if (page == this && !items) return;
  for (CItemElement* i : m_items) i->OnElementsRemoved(device, page, items, keys);
}

// Changes the page's own mark only; the items keep theirs, so restoring the page brings back
// exactly the items that were visible before.
void CPageElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  // The broadcast comes before the mark is stored and only when something refers to the page.
  // Restoring a page is not broadcast.
  if (deleted && notify && IsReferenced() && m_manager)
    m_manager->BroadcastElementsRemoved(nullptr, this, nullptr, nullptr);
  StoreDeleted(deleted);
}

// Ends the chance to undelete: items marked deleted are freed in the first pass, and the survivors
// are compacted in the second. Both passes run from the end, so removing an entry does not shift
// those still to be visited.
void CPageElement::Compact() {
  for (int i = m_items.GetSize() - 1; i >= 0; --i) {
    CItemElement* item = m_items.GetAt(i);
    if (item->IsDeleted()) {
      // The item leaves the list first, so when the broadcast comes back to this page it is not
      // passed to the item being removed. The delete must come last, as listeners receive the
      // pointer.
      m_items.RemoveAt(i);
      if (item->IsReferenced() && m_manager) {
        CItemArray items{item};
        m_manager->BroadcastElementsRemoved(nullptr, nullptr, &items, nullptr);
      }
      delete item;
    }
  }
  for (int i = m_items.GetSize() - 1; i >= 0; --i) {
    CItemElement* item = m_items.GetAt(i);
    // Compacting may free a group's last members, so the test for an empty group has to follow it.
    item->Compact();
    if (item->GetElementType() == ELEMENT_GROUP &&
        static_cast<CGroupElement*>(item)->GetItemCount(false) == 0) {
      m_items.RemoveAt(i);
      delete item;
    }
  }
}

// Brand pages cannot be dragged. The payload only borrows the page pointer, and the control key
// turns a move into a copy.
std::unique_ptr<CDragPayload> CPageElement::GetDragObject(const tagKeyModifiers& mod) {
  if (IsBrandPage()) return nullptr;
  auto payload = std::make_unique<CDragPayload>();
  payload->elements.push_back(this);
  payload->code = mod.control ? DRAG_COPY_PAGES : DRAG_MOVE_PAGES;
  return payload;
}

// Moves are only possible inside one configuration. The first element stands for the whole
// payload; the others are not compared.
bool CPageElement::SameConfiguration(const CDragPayload* payload) const {
  return !payload->elements.empty() && payload->elements[0] &&
         payload->elements[0]->GetDataManager() == m_manager;
}

// Dot and pot pages take no groups at all. A group containing a status field fits only a system
// page, as a single status field does.
bool CPageElement::AcceptGroupCopy(const CDataElement* element) const {
  if (m_type == PAGETYPE_DOT || m_type == PAGETYPE_POT) return false;
  if (!element || element->GetElementType() != ELEMENT_GROUP) return false;
  if (static_cast<const CGroupElement*>(element)->ContainsStatusField())
    return m_type == PAGETYPE_SYSTEM;
  return true;
}

bool CPageElement::CanDrop(const CDragPayload* payload) const {
  if (!payload || IsBrandPage()) return false;
  const int t = m_type;
  auto fromOtherPage = [&] {
    for (CDataElement* e : payload->elements) {
      if (!e) continue;
      int et = e->GetElementType();
      // The type range must be tested before the cast, since a payload can also carry pages or
      // other elements that are not items.
      if (et >= ELEMENT_BUTTON && et <= ELEMENT_GROUP &&
          static_cast<CItemElement*>(e)->GetParentPage() != this)
        return true;
    }
    return false;
  };
  // All or nothing: one null entry, one element that is not an item, or one item this page type
  // cannot hold refuses the whole selection. An empty selection passes.
  auto copySelection = [&] {
    for (CDataElement* e : payload->elements) {
      if (!e) return false;
      int et = e->GetElementType();
      if (et < ELEMENT_BUTTON || et > ELEMENT_GROUP) return false;
      if (et == ELEMENT_STATUSFIELD && t != PAGETYPE_SYSTEM) return false;
      if (et == ELEMENT_GROUP && !AcceptGroupCopy(e)) return false;
    }
    return true;
  };
  switch (payload->code) {
    case DRAG_MOVE_BUTTON:
      // Moving a button within a dot or pot page is allowed, while bringing one in from another
      // page is not.
      if (fromOtherPage() && (t == PAGETYPE_DOT || t == PAGETYPE_POT)) return false;
      return SameConfiguration(payload);
    case DRAG_COPY_BUTTON:
    case DRAG_COPY_PANEL:
    case DRAG_GALLERY_BITMAP:
    case DRAG_GALLERY_BUTTON:
      return true;
    case DRAG_MOVE_PANEL:
      return SameConfiguration(payload);
    case DRAG_MOVE_STATUSFIELD:
      return SameConfiguration(payload) && t == PAGETYPE_SYSTEM;
    case DRAG_COPY_STATUSFIELD:
      return t == PAGETYPE_SYSTEM;
    case DRAG_MOVE_GROUP:
      if (!SameConfiguration(payload)) return false;
      return !payload->elements.empty() && AcceptGroupCopy(payload->elements[0]);
    case DRAG_COPY_GROUP:
      return !payload->elements.empty() && AcceptGroupCopy(payload->elements[0]);
    case DRAG_MOVE_SELECTION:
      // With elements coming from another page, a single button in the selection blocks the move
      // to a dot or pot page. For example, two panels pass this test, but a panel and a button do
      // not.
      if (fromOtherPage() && (t == PAGETYPE_DOT || t == PAGETYPE_POT)) {
        for (CDataElement* e : payload->elements) {
          if (!e) return false;
          int et = e->GetElementType();
          if (et < ELEMENT_BUTTON || et > ELEMENT_GROUP || et == ELEMENT_BUTTON) return false;
        }
      }
      if (!SameConfiguration(payload)) return false;
      return copySelection();
    case DRAG_COPY_SELECTION:
      return copySelection();
    default:
      return false;
  }
}

// Mirrors the drop rules by clipboard kind: whatever contains status fields needs a system page,
// and groups are kept off dot and pot pages. Page kinds end in the default and are refused.
bool CPageElement::CanPaste(int kind) const {
  if (IsBrandPage()) return false;
  switch (kind) {
    case CLIPBOARD_BUTTON:
    case CLIPBOARD_PANEL:
    case CLIPBOARD_SELECTION:
      return true;
    case CLIPBOARD_STATUSFIELD:
    case CLIPBOARD_GROUP_STATUSFIELDS:
    case CLIPBOARD_SELECTION_STATUSFIELDS:
    case CLIPBOARD_SELECTION_GROUPS_STATUSFIELDS:
      return m_type == PAGETYPE_SYSTEM;
    case CLIPBOARD_GROUP:
    case CLIPBOARD_SELECTION_GROUPS:
      return m_type != PAGETYPE_DOT && m_type != PAGETYPE_POT;
    default:
      return false;
  }
}

// Answers for new single items only; a group is refused here because it is formed from items
// already on the page. Room is measured by GetItemCountExpanded, not by the length of the list.
bool CPageElement::CanAddItem(int elementType) const {
  if (IsBrandPage()) return false;
  switch (elementType) {
    case ELEMENT_BUTTON:
    case ELEMENT_PANEL:
      return GetItemCountExpanded() < GetMaxItemCount();
    case ELEMENT_STATUSFIELD:
      return m_type == PAGETYPE_SYSTEM && GetItemCountExpanded() < GetMaxItemCount();
    default:
      return false;
  }
}

// Also looks inside groups, unlike GetItemIndex, which finds only items directly on the page. An
// item can therefore be contained and still have index -1.
bool CPageElement::ContainsItem(const CItemElement* item) const {
  for (CItemElement* i : m_items) {
    if (i == item) return true;
    if (i->GetElementType() == ELEMENT_GROUP && static_cast<CGroupElement*>(i)->ContainsItem(item))
      return true;
  }
  return false;
}

// With all set, the result is the position in the stored list; otherwise deleted items are not
// counted. For A, a deleted B, and C, the index of C is 2 with all and 1 without. A deleted item
// has no visible index and gives -1.
int CPageElement::GetItemIndex(const CItemElement* item, bool all) const {
  if (all) return m_items.IndexOf(item);
  if (!item || item->IsDeleted()) return -1;
  int visible = 0;
  for (CItemElement* i : m_items) {
    if (i == item) return visible;
    if (!i->IsDeleted()) ++visible;
  }
  return -1;
}

CItemElement* CPageElement::FindSystemItem(int systemObject) const {
  if (m_type != PAGETYPE_SYSTEM) return nullptr;
  for (CItemElement* i : m_items) {
    int et = i->GetElementType();
    if (et == ELEMENT_GROUP || et < ELEMENT_BUTTON || et > ELEMENT_GROUP) return nullptr;
    if (i->GetXmlItem()->GetSystemObject() == systemObject) return i;
  }
  return nullptr;
}

int CPageElement::GetItemCountExpanded() const {
  int n = 0;
  for (CItemElement* i : m_items) {
    if (i->IsDeleted()) continue;
    if (i->GetElementType() == ELEMENT_GROUP)
      n += static_cast<CGroupElement*>(i)->GetItemCount(false) - 1;
    else
      ++n;
  }
  return n;
}

// Puts an item at a stored position (all) or a visible one. An item already on the page is not
// moved; its present index is returned. A null item or one owned elsewhere gives -1.
int CPageElement::InsertItem(CItemElement* item, int index, bool all) {
  if (!item) return -1;
  if (m_items.IndexOf(item) >= 0) return GetItemIndex(item, all);
  if (!CanTake(item)) return -1;
  if (all) {
    // Out-of-range positions are pulled to the nearest end rather than refused.
    int at = std::clamp(index, 0, m_items.GetSize());
    m_items.InsertAt(at, item);
    item->SetParentPage(this);
    return at;
  }
  int visible = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    if (m_items.GetAt(i)->IsDeleted()) continue;
    if (visible == index) {
      // The new item goes directly before the visible item at that index, behind any deleted ones
      // in front of it. With A, a deleted X, and B, inserting at 1 gives A, X, new, B.
      m_items.InsertAt(i, item);
      item->SetParentPage(this);
      return index;
    }
    ++visible;
  }
  // No visible item has that index, so the new one is placed on top.
  m_items.Add(item);
  item->SetParentPage(this);
  return visible > 0 ? visible - 1 : 0;
}

// Appends the item on top of the drawing order. Adding it again changes nothing and returns its
// stored index, which counts deleted items.
int CPageElement::AddItem(CItemElement* item) {
  if (!item) return -1;
  int at = m_items.IndexOf(item);
  if (at >= 0) return at;
  if (!CanTake(item)) return -1;
  item->SetParentPage(this);
  return m_items.Add(item);
}

// Takes the item off the list without deleting it, so the caller becomes responsible for it. The
// broadcast goes out while the item is still on the page.
void CPageElement::RemoveItem(CItemElement* item, bool notify) {
  if (notify && m_manager) {
    CItemArray items{item};
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, &items, nullptr);
  }
  m_items.Remove(item);
}

int CPageElement::RemoveItems(const CItemArray& items, bool notify) {
  if (notify && m_manager) {
    // The broadcast takes a pointer to a changeable list, so it gets a copy and the loop below
    // still works on the caller's original.
    CItemArray copy = items;
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, &copy, nullptr);
  }
  for (CItemElement* i : items) m_items.Remove(i);
  return static_cast<int>(items.size());
}

// Only marks the item; it keeps its place in the list until Compact, so UndeleteItem restores it
// at the same depth.
void CPageElement::DeleteItem(CItemElement* item, bool notify) {
  if (item) item->SetDeleted(true, notify);
}

void CPageElement::DeleteItems(const CItemArray& items) {
  if (m_manager) {
    CItemArray copy = items;
    // One broadcast covers the whole batch, which is why the items are then marked with notify
    // off. The links are cut before any item changes state.
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, &copy, nullptr);
  }
  for (CItemElement* i : items)
    if (i) i->SetDeleted(true, false);
}

void CPageElement::UndeleteItem(CItemElement* item, bool notify) {
  if (item) item->SetDeleted(false, notify);
}

// Hands out the full stored list, deleted items included, without transferring ownership.
void CPageElement::GetItems(CItemArray& out) const { out = m_items.Items(); }

// Replaces the list without deleting the old items and without asking CanTake, so the caller must
// account for items left out and for earlier owners. Nulls and repeats are skipped.
void CPageElement::SetItems(const CItemArray& items) {
  m_items.RemoveAll();
  for (CItemElement* i : items) {
    if (!i || m_items.IndexOf(i) >= 0) continue;
    m_items.Add(i);
    i->SetParentPage(this);
  }
}

// Moves an item within the drawing order and returns its new stored index, or -1 if it is not
// directly on the page. An unknown mode leaves it in place.
int CPageElement::ReorderItem(CItemElement* item, int how) {
  int from = m_items.IndexOf(item);
  if (from < 0) return -1;
  int to = from;
  switch (how) {
    case REORDER_BACK:
      to = 0;
      break;
    case REORDER_FRONT:
      to = m_items.GetSize() - 1;
      break;
    case REORDER_BACKWARD:
      // Deleted items are stepped over, since trading places with one would show no change. With
      // A, a deleted X, and B, moving B backward gives B, A, X.
      for (int i = from - 1; i >= 0; --i)
        if (!m_items.GetAt(i)->IsDeleted()) {
          to = i;
          break;
        }
      break;
    case REORDER_FORWARD:
      for (int i = from + 1; i < m_items.GetSize(); ++i)
        if (!m_items.GetAt(i)->IsDeleted()) {
          to = i;
          break;
        }
      break;
    default:
      break;
  }
  if (to == from) return from;
  m_items.RemoveAt(from);
  to = std::min(to, m_items.GetSize());
  // Removing the item first shifts everything above it down by one, so the target index now lies
  // just past the item to be overtaken. Moving A forward in A, X, B removes index 0 and inserts at
  // 2, giving X, B, A.
  m_items.InsertAt(to, item);
  return to;
}

// Fills an existing group, such as one kept after ungrouping. Items not directly on this page are
// ignored, and if none is found the group is not placed.
void CPageElement::GroupItemsInto(const CItemArray& items, CGroupElement* group) {
  if (!group) return;
  int last = -1;
  for (int i = 0; i < m_items.GetSize();) {
    CItemElement* item = m_items.GetAt(i);
    if (std::find(items.begin(), items.end(), item) != items.end()) {
      m_items.RemoveAt(i);
      // The group takes back members that an ungrouping gave to the page.
      group->AddItem(item);
      // Holds the slot of the topmost member, already corrected for those removed below it.
      // Grouping B and D in A, B, C, D sets it to 1, then 2, and the page becomes A, C, group.
      last = i;
      continue;
    }
    ++i;
  }
  if (last < 0) return;
  m_items.InsertAt(std::min(last, m_items.GetSize()), group);
  group->SetParentPage(this);
}

// Returns null, with the page untouched, if no item is on the page, the items cannot be grouped,
// or no group could be created. All of this is settled before the first item is moved.
CGroupElement* CPageElement::GroupItems(const CItemArray& items) {
  bool any = false;
  for (CItemElement* i : items)
    if (m_items.IndexOf(i) >= 0) any = true;
  if (!any || !CanGroupTogether(items)) return nullptr;
  CGroupElement* group =
      m_manager ? m_manager->CreateGroup() : CDataFactory::GetInstance()->CreateGroup(nullptr);
  if (!group) return nullptr;
  int last = -1;
  for (int i = 0; i < m_items.GetSize();) {
    CItemElement* item = m_items.GetAt(i);
    if (std::find(items.begin(), items.end(), item) != items.end()) {
      m_items.RemoveAt(i);
      group->AddItem(item);
      last = i;
      continue;
    }
    ++i;
  }
  // The group takes the depth of its topmost member, as in GroupItemsInto.
  m_items.InsertAt(std::min(last, m_items.GetSize()), group);
  group->SetParentPage(this);
  return group;
}

// The group leaves the page but is not deleted, so the caller has to keep it or free it.
std::unique_ptr<CItemArray> CPageElement::Ungroup(CGroupElement* group) {
  int at = m_items.IndexOf(group);
  if (at < 0) return nullptr;
  // The members are collected first, because removing them while reading the group by index would
  // skip some.
  auto members = std::make_unique<CItemArray>();
  for (int i = 0; i < group->GetItemCount(true); ++i) {
    CItemElement* m = group->GetItem(i, true);
    if (!m->IsDeleted()) members->push_back(m);
  }
  // Each member gets exactly one owner again: the page. The group keeps
  // only deleted members, so deleting it later frees nothing twice.
  for (CItemElement* m : *members) group->RemoveItem(m);
  m_items.RemoveAt(at);
  // Members take over the group's slot in their own order: A, group of B and C, D becomes A, B, C,
  // D.
  int pos = at;
  for (CItemElement* m : *members) {
    m_items.InsertAt(pos++, m);
    m->SetParentPage(this);
  }
  return members;
}

// Creates the copy in the target configuration, or without a manager if target is null. Null is
// returned if no page could be created.
CPageElement* CPageElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CPageElement* p =
      target ? target->CreatePage() : CDataFactory::GetInstance()->CreatePage(nullptr);
  if (!p) return nullptr;
  // Must be set before the assignment, which reads it. A given table leaves the final substitution
  // to its owner; with null, the assignment makes its own table and finishes the job.
  p->SetSubstitutionTable(table);
  *p = *this;
  return p;
}

// Copies settings, scripts and visible items; the parent device and the next page id are left
// alone. The previous items are freed, so nobody may still be using them.
CPageElement& CPageElement::operator=(CPageElement& other) {
  if (&other == this) return *this;
  m_hidden = other.m_hidden;
  SetPageType(other.m_type);
  m_label = other.m_label;
  m_script = other.m_script;
  m_scriptName = other.m_scriptName;
  m_repeatScript = other.m_repeatScript;
  DeleteAllItems();
  bool own = !m_substitution;
  CSubstitutionTable* table = own ? new CSubstitutionTable() : m_substitution;
  // The page pair goes in before the items are cloned with the same table, so links to the old
  // page can be redirected too.
  table->Add(&other, this);
  for (CItemElement* i : other.m_items) {
    if (i->IsDeleted()) continue;
    CItemElement* copy = i->Clone(m_manager, table);
    if (copy) {
      m_items.Add(copy);
      copy->SetParentPage(this);
    }
  }
  if (own) {
    // Runs after all items are copied, because an item may link to one that comes later in the
    // list. With a shared table this is left to the caller, who may still be copying other pages.
    Substitute(table);
    delete table;
    // A copy never keeps a link into the configuration it came from.
    if (other.m_manager != m_manager) RemoveForeignReferences();
  }
  // The table may be gone after this call, so the pointer must not survive into the next
  // assignment.
  m_substitution = nullptr;
  return *this;
}

// Stores the device without owning it. A brand device forces its own page type, which makes this a
// brand page; other devices, or null, leave the type as it was.
void CPageElement::SetParentDevice(CDeviceElement* device) {
  m_device = device;
  if (!device) return;
  switch (device->GetDeviceType()) {
    case DEVICETYPE_ESCIENT:
      m_type = PAGETYPE_ESCIENT;
      break;
    case DEVICETYPE_LUTRON:
      m_type = PAGETYPE_LUTRON;
      break;
    case DEVICETYPE_IMERGE:
      m_type = PAGETYPE_IMERGE;
      break;
    case DEVICETYPE_WMCEPC:
      m_type = PAGETYPE_WMCEPC;
      break;
    default:
      break;
  }
}

std::string CPageElement::Dump() {
  std::string s = "PAGE\r\n" + CDataElement::Dump();
  s += StrFormat("User Defined Label\t\t: %s\r\n", m_label.c_str());
  s += StrFormat("Page Type\t\t: %s\r\n", PageTypeName(m_type));
  s += "Hidden\t\t\t: ";
  s += BoolText(m_hidden);
  s += StrFormat("XML ID of Next Page\t: %d\r\n", m_nextPageXmlId);
  if (m_device)
    s += StrFormat("Id of Parent Device\t\t: %d\r\n", m_device->GetObjectId());
  else
    s += "Obj address of Parent Device\t: NULL";
  // Shows the pending ids next to the resolved items; after ResolveAfterLoad the id list is empty.
  s += DumpContainedItems(m_itemXmlIds, m_items);
  return s + "\r\n";
}
