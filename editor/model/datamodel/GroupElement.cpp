/*
 * Implements a group as an owner of items, some of which may be groups themselves. It stores no
 * position or size but derives both from its members, and it passes moves, notices, reference
 * handling and page changes on to them. Loading first collects ids and later turns them into
 * members through AddItem, the gate that keeps a single owner per item and prevents cycles.
 * Deletion is a flag at first; Compact and the destructor free the memory.
 */
#include "GroupElement.h"

#include <algorithm>
#include <climits>

#include "ButtonElement.h"
#include "DragPayload.h"
#include "PageElement.h"
#include "PanelElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

// Null passes through, so the result of a failed item look-up can be given in directly.
IXmlItem* ItemInterface(CItemElement* item) { return item ? item->GetXmlItem() : nullptr; }

// A plain item counts 0, a group of plain items 1, and a group holding such a group 2. Deleted
// members count as well.
int GroupNestingDepth(const CItemElement* item) {
  if (!item || item->GetElementType() != ELEMENT_GROUP) return 0;
  // Walked with a list of its own: a file or a paste may bring any shape.
  int deepest = 0;
  std::vector<std::pair<const CGroupElement*, int>> open{
      {static_cast<const CGroupElement*>(item), 1}};
  while (!open.empty()) {
    // The pair is copied out because pop_back destroys the element.
    auto [group, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    for (int i = 0; i < group->GetItemCount(true); ++i) {
      const CItemElement* member = group->GetItem(i, true);
      if (member && member->GetElementType() == ELEMENT_GROUP)
        open.emplace_back(static_cast<const CGroupElement*>(member), depth + 1);
    }
  }
  return deepest;
}

bool CanGroupTogether(const CItemArray& items) {
  int deepest = 0;
  for (const CItemElement* item : items) deepest = std::max(deepest, GroupNestingDepth(item));
  // The 1 is the new group that would surround the items.
  return deepest + 1 <= MAX_GROUP_NESTING;
}

CGroupElement::~CGroupElement() {
  if (m_manager) m_manager->RemoveGroupId(this);
  // Must run before the members are freed, because IsReferenced asks them whether a notice is
  // needed.
  if (!m_deleted) SetDeleted(true, true);
  // Members may refer to one another, so the references are released in a full pass before the
  // first member is deleted.
  for (CItemElement* i : m_items) i->ReleaseReferences();
  DeleteAllMembers();
}

void CGroupElement::DeleteAllMembers() {
  std::vector<CItemElement*> members = m_items.Items();
  // The list is emptied before the deletes, so code reached from a member's destructor cannot find
  // freed items in it.
  m_items.RemoveAll();
  for (CItemElement* i : members) {
    i->SetParentGroup(nullptr);
    delete i;
  }
}

// A group has no text or system object of its own. These four functions exist for the item
// interface; they log the call, and the getters return a default.
void CGroupElement::SetTextAlignment(const tagTextAlignment&) {
  KP_LOG(2, "CGroupElement::SetTextAlignment", "SetTextAlignment called on a Group Object");
}
void CGroupElement::SetSystemObject(const int&) {
  KP_LOG(2, "CGroupElement::SetSystemObject", "SetSystemObject called on a Group Object");
}
tagTextAlignment CGroupElement::GetTextAlignment() {
  KP_LOG(2, "CGroupElement::GetTextAlignment", "GetTextAlignment called on a Group Object");
  return tagTextAlignment{};
}
int CGroupElement::GetSystemObject() {
  KP_LOG(2, "CGroupElement::GetSystemObject", "GetSystemObject called on a Group Object");
  return 0;
}

void CGroupElement::AddItem(const int& xmlId) {
  if (std::find(m_itemXmlIds.begin(), m_itemXmlIds.end(), xmlId) == m_itemXmlIds.end())
    m_itemXmlIds.push_back(xmlId);
}

IXmlItem* CGroupElement::GetItem(int index) { return ItemInterface(GetItem(index, false)); }

// With `all` false, deleted members are left out: of three members with one deleted, the count is
// 2, otherwise 3. A loop must use the same flag here and in GetItem, or its indexes will not
// match.
int CGroupElement::GetItemCount(bool all) const {
  if (all) return m_items.GetSize();
  int n = 0;
  for (CItemElement* i : m_items)
    if (!i->IsDeleted()) ++n;
  return n;
}

CItemElement* CGroupElement::GetItem(int index, bool all) const {
  if (all) return m_items.GetAt(index);
  return m_cursor.Get(m_items, index);
}

void CGroupElement::PrepareSave() {
  for (CItemElement* i : m_items) i->PrepareSave();
}

void CGroupElement::ResolveAfterLoad() {
  m_used = true;
  for (int xmlId : m_itemXmlIds) {
    CItemElement* item = m_manager ? m_manager->FindItem(xmlId) : nullptr;
    if (!item) continue;
    // A refused item is logged and loading goes on without it.
    if (AddItem(item) < 0)
      KP_LOG(4, "CGroupElement::ResolveAfterLoad",
             StrFormat("Item %d refused: it is held elsewhere or would contain its group", xmlId));
  }
  // The ids have served their purpose; clearing them keeps a second call from adding the items
  // again.
  m_itemXmlIds.clear();
  // A member listed twice in the file is resolved once.
  for (CItemElement* i : std::vector<CItemElement*>(m_items.Items()))
    if (!i->IsUsed()) i->ResolveAfterLoad();
}

// The group counts as referenced as soon as one member is, at whatever depth, since nested groups
// answer the same way.
bool CGroupElement::IsReferenced() const {
  for (CItemElement* i : m_items)
    if (i->IsReferenced()) return true;
  return false;
}

void CGroupElement::ReleaseReferences() {
  for (CItemElement* i : m_items) i->ReleaseReferences();
}
void CGroupElement::RemoveForeignReferences() {
  for (CItemElement* i : m_items) i->RemoveForeignReferences();
}
void CGroupElement::Substitute(CSubstitutionTable* table) {
  for (CItemElement* i : m_items) i->Substitute(table);
}
void CGroupElement::OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                                      bool typeChanged) {
  for (CItemElement* i : m_items) i->OnExtenderRemoved(e, r, replaced, typeChanged);
}
void CGroupElement::OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                      CKeyArray* keys) {
  for (CItemElement* i : m_items) i->OnElementsRemoved(device, page, items, keys);
}

void CGroupElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  // Sent before the flag changes, and naming the group alone. The members' own flags are not
  // touched, so one deleted earlier is still deleted when the group comes back.
  if (deleted && notify && IsReferenced() && m_manager) {
    CItemArray items{this};
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, &items, nullptr);
  }
  StoreDeleted(deleted);
}

void CGroupElement::Compact() {
  // Going backwards keeps RemoveAt from shifting members not yet visited. This pass frees deleted
  // members, so the next one works on live ones.
  for (int i = m_items.GetSize() - 1; i >= 0; --i) {
    CItemElement* item = m_items.GetAt(i);
    if (item->IsDeleted()) {
      m_items.RemoveAt(i);
      item->SetParentGroup(nullptr);
      delete item;
    }
  }
  for (int i = m_items.GetSize() - 1; i >= 0; --i) {
    CItemElement* item = m_items.GetAt(i);
    item->Compact();
    // Checked after the nested group has compacted itself, so a group whose last members were just
    // freed goes too. An outer group emptied this way is removed by its own owner in turn.
    if (item->GetElementType() == ELEMENT_GROUP &&
        static_cast<CGroupElement*>(item)->GetItemCount(false) == 0) {
      m_items.RemoveAt(i);
      item->SetParentGroup(nullptr);
      delete item;
    }
  }
}

std::unique_ptr<CDragPayload> CGroupElement::GetDragObject(const tagKeyModifiers& mod) {
  auto payload = std::make_unique<CDragPayload>();
  payload->elements.push_back(this);
  payload->code = mod.control ? DRAG_COPY_GROUP : DRAG_MOVE_GROUP;
  return payload;
}

CItemElement* CGroupElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CGroupElement* g =
      target ? target->CreateGroup() : CDataFactory::GetInstance()->CreateGroup(nullptr);
  if (!g) return nullptr;
  // The table must be set before CopyFrom. With one given, CopyFrom leaves the substitution to the
  // outer copy; with null, it makes its own.
  g->SetSubstitutionTable(table);
  g->CopyFrom(*this);
  return g;
}

void CGroupElement::SetParentPage(CPageElement* page) {
  m_page = page;
  for (CItemElement* i : m_items) i->SetParentPage(page);
}

tagPosition CGroupElement::GetPosition() {
  // An empty group would otherwise report INT_MAX for both coordinates.
  if (m_items.IsEmpty()) return tagPosition{};
  tagPosition p{INT_MAX, INT_MAX};
  for (CItemElement* i : m_items) {
    tagPosition q = i->GetItemPosition();
    p.x = std::min(p.x, q.x);
    p.y = std::min(p.y, q.y);
  }
  return p;
}

// The size is that of the box around the members. One at (10, 10) sized 20 by 30 and one at (50,
// 0) sized 10 by 10 span 10 to 60 and 0 to 40, which gives 50 by 40. The wide type keeps position
// plus size from overflowing int.
tagDimension CGroupElement::GetDimension() {
  if (m_items.IsEmpty()) return tagDimension{};
  long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
  for (CItemElement* i : m_items) {
    tagPosition p = i->GetItemPosition();
    tagDimension d = i->GetItemDimension();
    left = std::min<long long>(left, p.x);
    top = std::min<long long>(top, p.y);
    right = std::max<long long>(right, static_cast<long long>(p.x) + d.width);
    bottom = std::max<long long>(bottom, static_cast<long long>(p.y) + d.height);
  }
  return tagDimension{static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// Shifts the members by the same distance, which keeps their layout. A group at (10, 0) moved to
// (15, 5) adds 5 to both coordinates. An empty group has nothing to move and does not remember the
// position.
void CGroupElement::SetPosition(const tagPosition& position) {
  tagPosition now = GetPosition();
  int dx = position.x - now.x, dy = position.y - now.y;
  for (CItemElement* i : m_items) {
    tagPosition p = i->GetItemPosition();
    i->SetItemPosition(tagPosition{p.x + dx, p.y + dy});
  }
}

bool CGroupElement::ContainsStatusField() const {
  for (CItemElement* i : m_items)
    if (i->GetElementType() == ELEMENT_STATUSFIELD) return true;
  return false;
}

// Searches nested groups too, but does not count the group as containing itself; AddItem tests
// that case separately.
bool CGroupElement::ContainsItem(const CItemElement* item) const {
  for (CItemElement* i : m_items) {
    if (i == item) return true;
    if (i->GetElementType() == ELEMENT_GROUP && static_cast<CGroupElement*>(i)->ContainsItem(item))
      return true;
  }
  return false;
}

// Returns the member's index, or -1 when refused. On refusal the item is unchanged and still
// belongs to the caller; once accepted, the group will delete it.
int CGroupElement::AddItem(CItemElement* item) {
  if (!item || item == this) return -1;
  int at = m_items.IndexOf(item);
  // Adding a member again is harmless and gives its present index.
  if (at >= 0) return at;
  // A member has one owner, and a group never contains itself.
  if (item->GetParentGroup() && item->GetParentGroup() != this) return -1;
  if (item->GetElementType() == ELEMENT_GROUP &&
      static_cast<CGroupElement*>(item)->ContainsItem(this))
    return -1;
  // Looks upwards through the parent links, whereas the test before looked downwards through the
  // item's members.
  for (CGroupElement* g = GetParentGroup(); g; g = g->GetParentGroup())
    if (g == item) return -1;
  item->SetParentGroup(this);
  if (m_page) item->SetParentPage(m_page);
  return m_items.Add(item);
}

// Ownership returns to the caller, as nothing is deleted. An item that is not a member keeps its
// parent.
void CGroupElement::RemoveItem(CItemElement* item) {
  if (m_items.Remove(item)) item->SetParentGroup(nullptr);
}

void CGroupElement::RemoveAllItems() {
  for (CItemElement* i : m_items) i->SetParentGroup(nullptr);
  m_items.RemoveAll();
}

void CGroupElement::CopyFrom(CGroupElement& other) {
  if (&other == this) return;
  DeleteAllMembers();
  // Without a table from outside, this is the outermost copy and must finish the substitution
  // itself.
  bool own = !m_substitution;
  CSubstitutionTable* table = own ? new CSubstitutionTable() : m_substitution;
  for (int i = 0; i < other.GetItemCount(true); ++i) {
    CItemElement* member = other.GetItem(i, true);
    if (member->IsDeleted()) continue;
    CItemElement* copy = member->Clone(m_manager, table);
    // A copy that the group refuses has no other owner and is freed at once.
    if (copy && AddItem(copy) < 0) delete copy;
  }
  if (own) {
    // Waits until the members are copied, because an early member may refer to a later one whose
    // copy did not exist before.
    Substitute(table);
    delete table;
    // A copy never keeps a link into the configuration it came from.
    if (other.m_manager != m_manager) RemoveForeignReferences();
  }
  // The table serves one copy; it may be freed by now, so the pointer must not stay behind.
  m_substitution = nullptr;
}

std::string CGroupElement::Dump() {
  std::string s = "GROUP\r\n" + CItemElement::Dump();
  s += DumpContainedItems(m_itemXmlIds, m_items);
  return s + "\r\n";
}
