/*
 * Keeps the actions of one button or key in order and frees them with itself. Loading first
 * gathers XML IDs only; ResolveAfterLoad turns them into actions, pairs power-sense starts with
 * ends and drops what cannot stay. When an action, extender or element goes away, the notices ask
 * the members in turn, and those that answer true go to DeleteAnswered, which frees them or hands
 * them to the edit journal. An action's list pointer and its place in the collection must change
 * together, because action destructors act on that pointer.
 */
#include "ActionList.h"

#include "ActionProperty.h"
#include "AliasAction.h"
#include "DeviceElement.h"
#include "EditJournal.h"
#include "ItemElement.h"
#include "KeyElement.h"
#include "PageElement.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

CActionListProperty::CActionListProperty(CDataManager* manager) : CDataProperty(manager) {}

// The manager forgets the list first, then the actions are freed. During destruction the virtual
// call runs this class's DeleteAllActions, even for a derived list.
CActionListProperty::~CActionListProperty() {
  if (m_manager) m_manager->RemoveActionListId(this);
  DeleteAllActions();
}

IXmlAction* CActionListProperty::GetAction(int index, IXmlAction** out) {
  CActionProperty* a = m_actions.GetAt(index);
  IXmlAction* r = a ? a->GetXmlAction() : nullptr;
  if (out) *out = r;
  return r;
}

// Appends and returns the index. An action already here keeps its place and its index is returned,
// so a second add changes nothing. Null gives -1.
int CActionListProperty::AddAction(CActionProperty* action) {
  if (!action) return -1;
  int i = m_actions.IndexOf(action);
  if (i >= 0) return i;
  // An action lives in one list only.
  if (action->GetActionList() && action->GetActionList() != this)
    action->GetActionList()->RemoveAction(action);
  // Must follow the removal from the old list, because RemoveAction clears this pointer.
  action->SetActionList(this);
  return m_actions.Add(action);
}

// Unlike AddAction it refuses an action that already has a list instead of moving it. An index
// below 0 or past the end means append.
int CActionListProperty::InsertAction(int index, CActionProperty* action) {
  if (!action || action->GetActionList() || m_actions.IndexOf(action) >= 0) return -1;
  if (index < 0 || index > m_actions.GetSize()) index = m_actions.GetSize();
  action->SetActionList(this);
  m_actions.InsertAt(index, action);
  return index;
}

CEditJournal* CActionListProperty::RecordingJournal() const {
  return m_manager && m_parent ? m_manager->GetEditJournal() : nullptr;
}

// The action loses its list before the notice goes out. For a pair, the start is taken out, its
// end answers the notice and comes here too, and the end's own notice no longer finds the start,
// so the recursion stops. With the list pointer null, the power-sense destructor does not follow
// its link either.
void CActionListProperty::TakeOutAndDelete(CActionProperty* action) {
  if (m_actions.IndexOf(action) >= 0) {
    m_actions.Remove(action);
    action->SetActionList(nullptr);
  }
  // Partners let go before anything is freed.
  OnActionRemoved(action);
  delete action;
}

// An action held by another list is left alone; only one from this list or from none is freed.
void CActionListProperty::DeleteAction(CActionProperty* action) {
  if (!action) return;
  if (m_actions.IndexOf(action) >= 0) {
    TakeOutAndDelete(action);
  } else if (!action->GetActionList()) {
    delete action;
  }
}

// Virtual, and also the first step of the assignment operator. No notices are sent, since every
// possible partner goes as well.
void CActionListProperty::DeleteAllActions() {
  // Unlink everything first: each action is then freed exactly once and no
  // destructor follows a link into an action already gone.
  std::vector<CActionProperty*> actions = m_actions.Items();
  m_actions.RemoveAll();
  for (CActionProperty* a : actions) {
    a->SetLinkedAction(nullptr);
    a->SetActionList(nullptr);
  }
  for (CActionProperty* a : actions) delete a;
}

// Hands the action back without freeing it. Partners are not told, so a caller that needs them
// unlinked has to call OnActionRemoved itself.
bool CActionListProperty::RemoveAction(CActionProperty* action) {
  if (m_actions.IndexOf(action) < 0) return false;
  action->SetActionList(nullptr);
  m_actions.Remove(action);
  return true;
}

void CActionListProperty::RemoveAllActions() {
  for (CActionProperty* a : m_actions) a->SetActionList(nullptr);
  m_actions.RemoveAll();
}

// Takes the new order and frees the old members that are not in it. With A, B, C held and C, A, A
// given, the list becomes C, A and B is freed; nulls and repeats are skipped. Links between the
// kept actions are not rebuilt here, which is the job of RelinkPairs.
void CActionListProperty::SetActions(const std::vector<CActionProperty*>& actions) {
  std::vector<CActionProperty*> old = m_actions.Items();
  m_actions.RemoveAll();
  for (CActionProperty* a : actions) {
    if (a && m_actions.IndexOf(a) < 0) {
      a->SetActionList(this);
      m_actions.Add(a);
    }
  }
  for (CActionProperty* a : old) {
    if (m_actions.IndexOf(a) >= 0) continue;
    // Without a list the destructor neither removes the action again nor takes its partner along;
    // the kept partner is merely unlinked below.
    a->SetActionList(nullptr);
    for (CActionProperty* b : m_actions)
      if (b->GetLinkedAction() == a) b->SetLinkedAction(nullptr);
    a->SetLinkedAction(nullptr);
    delete a;
  }
}

// Returns the index after the move, or -1 when the action is not here. With A, B, C, moving C
// takes it from 2 to 1 and gives A, C, B; the first action stays at 0.
int CActionListProperty::MoveActionUp(CActionProperty* action) {
  int i = m_actions.IndexOf(action);
  if (i <= 0) return i;
  m_actions.RemoveAt(i);
  m_actions.InsertAt(i - 1, action);
  return i - 1;
}

// The index is still right after the removal: with A, B, C, taking out A leaves B, C, and
// inserting at 1 gives B, A, C.
int CActionListProperty::MoveActionDown(CActionProperty* action) {
  int i = m_actions.IndexOf(action);
  if (i < 0 || i >= m_actions.GetSize() - 1) return i;
  m_actions.RemoveAt(i);
  m_actions.InsertAt(i + 1, action);
  return i + 1;
}

// Only the collection is new; it holds the same action pointers as this list, not clones.
CObjectCollection<CActionProperty>* CActionListProperty::CopyActions() const {
  auto* copy = new CObjectCollection<CActionProperty>(257);
  for (CActionProperty* a : m_actions) copy->Add(a);
  return copy;
}

void CActionListProperty::ReleaseReferences() {
  // Walks a copy, because deleting one action can take others out of the list; the check below
  // skips those already gone by comparing the pointer, without touching the object.
  for (CActionProperty* a : std::vector<CActionProperty*>(m_actions.Items())) {
    if (m_actions.IndexOf(a) < 0) continue;
    if (a->GetKind() == ACTION_ALIAS)
      TakeOutAndDelete(a);
    else
      a->ReleaseReferences();
  }
}

void CActionListProperty::RemoveForeignReferences() {
  for (CActionProperty* a : std::vector<CActionProperty*>(m_actions.Items())) {
    if (m_actions.IndexOf(a) < 0 || !a->HasForeignReferences()) continue;
    int kind = a->GetKind();
    // These kinds are removed as a whole when they refer to another configuration; the others only
    // drop the reference and stay.
    if (kind == ACTION_ALIAS || kind == ACTION_POWERSENSE || kind == ACTION_RELAY)
      TakeOutAndDelete(a);
    else
      a->RemoveForeignReferences();
  }
}

void CActionListProperty::Substitute(CSubstitutionTable* table) {
  for (CActionProperty* a : m_actions) a->Substitute(table);
}

void CActionListProperty::DeleteAnswered(std::vector<CActionProperty*>& doomed) {
  CEditJournal* journal = RecordingJournal();
  for (CActionProperty* a : doomed) {
    const int at = m_actions.IndexOf(a);
    // An earlier entry may already have taken this one along as its partner.
    if (at < 0) continue;
    if (!journal) {
      TakeOutAndDelete(a);
      continue;
    }
    // The index is noted as it is at this moment, after earlier removals. Two neighbours at 2 and
    // 3 are both noted at 2, so putting them back in reverse order restores both places.
    m_actions.RemoveAt(at);
    a->SetActionList(nullptr);
    journal->NoteActionSetAside(m_parent, at, a);
    // Partners let go (and are set aside after it when they go too).
    OnActionRemoved(a);
    a->SetAside();
  }
}

// Tells the members that an action goes. A delay only forgets its link, while the other half of a
// power-sense pair answers true and goes too.
void CActionListProperty::OnActionRemoved(CActionProperty* removed) {
  if (!removed) return;
  // Ask everyone first, then free: no copy of the list on the common path
  // where nobody answers.
  std::vector<CActionProperty*> doomed;
  for (CActionProperty* a : m_actions)
    if (a->UnlinkAction(removed)) doomed.push_back(a);
  DeleteAnswered(doomed);
}

void CActionListProperty::OnExtenderRemoved(CExtenderElement* extender,
                                            CExtenderElement* replacement, bool replaced,
                                            bool typeChanged) {
  if (!extender) return;
  CEditJournal* journal = RecordingJournal();
  std::vector<CActionProperty*> doomed;
  for (CActionProperty* a : m_actions) {
    // Remembered before the notice, because the action may drop its extender while answering. An
    // action that stays but lost its extender is thereby noted as well.
    CExtenderElement* held = journal ? a->GetCountedExtender() : nullptr;
    if (a->OnExtenderRemoved(extender, replacement, replaced, typeChanged)) doomed.push_back(a);
    if (held && a->GetCountedExtender() != held)
      journal->NoteActionExtenderDropped(m_parent, a, held);
  }
  DeleteAnswered(doomed);
}

void CActionListProperty::OnElementsRemoved(CDeviceElement* device, CPageElement* page,
                                            CItemArray* items, CKeyArray* keys) {
  std::vector<CActionProperty*> doomed;
  for (CActionProperty* a : m_actions)
    if (a->OnElementsRemoved(device, page, items, keys)) doomed.push_back(a);
  DeleteAnswered(doomed);
}

// For start, delay, end, delay the first delay is linked to the start, start and end to each
// other, and the last delay to null.
void CActionListProperty::RelinkPairs() {
  CPowerSenseAction* start = nullptr;
  for (CActionProperty* a : m_actions) {
    auto* ps = a->GetKind() == ACTION_POWERSENSE ? static_cast<CPowerSenseAction*>(a) : nullptr;
    if (ps && !ps->IsEnd()) {
      start = ps;
    } else if (ps && start) {
      ps->SetLinkedAction(start);
      start->SetLinkedAction(ps);
      start = nullptr;
    } else if (!ps) {
      // An action moved out of a block must not keep its old start.
      a->SetLinkedAction(start);
    }
  }
}

// Clones are made in this list's own configuration. They arrive without links to their partners,
// so the pairs are rebuilt once all are in place.
CActionListProperty& CActionListProperty::operator=(const CActionListProperty& other) {
  if (&other == this) return *this;
  DeleteAllActions();
  for (CActionProperty* a : other.m_actions) {
    CActionProperty* clone = a->Clone(m_manager);
    if (clone) AddAction(clone);
  }
  RelinkPairs();
  return *this;
}

bool CActionListProperty::operator==(const CActionListProperty& other) const {
  if (m_actions.GetSize() != other.m_actions.GetSize()) return false;
  for (int i = 0; i < m_actions.GetSize(); ++i)
    if (!m_actions.GetAt(i)->IsEqualTo(other.m_actions.GetAt(i))) return false;
  return true;
}

// Finds the device through the parent's element type, which decides the cast. Null without a
// parent, for an item on no page and for other element types.
CDeviceElement* CActionListProperty::GetOwnerDevice() const {
  if (!m_parent) return nullptr;
  switch (m_parent->GetElementType()) {
    case ELEMENT_DEVICE:
      return static_cast<CDeviceElement*>(m_parent);
    case ELEMENT_PAGE:
      return static_cast<CPageElement*>(m_parent)->GetParentDevice();
    case ELEMENT_BUTTON:
    case ELEMENT_PANEL:
    case ELEMENT_STATUSFIELD:
    case ELEMENT_GROUP: {
      CPageElement* page = static_cast<CItemElement*>(m_parent)->GetParentPage();
      return page ? page->GetParentDevice() : nullptr;
    }
    case ELEMENT_KEY:
      return static_cast<CKeyElement*>(m_parent)->GetParentDevice();
    default:
      return nullptr;
  }
}

// Turns the gathered XML IDs into members in file order, with at most one power-sense block open
// at a time. For start, delay, relay the delay joins the block, but the relay cannot, so the start
// is dropped while delay and relay stay as plain actions.
void CActionListProperty::ResolveAfterLoad() {
  m_used = true;
  CPowerSenseAction* open = nullptr;
  // Actions the list does not keep; freed below when no other list has them.
  std::vector<CActionProperty*> dropped;
  // The notice must come before the removal from dropped use: the actions already linked to this
  // start forget it, so none points to it once it is freed.
  auto giveUp = [&](CPowerSenseAction* start) {
    OnActionRemoved(start);
    RemoveAction(start);
    start->SetLinkedAction(nullptr);
    dropped.push_back(start);
  };
  for (unsigned xmlId : m_actionXmlIds) {
    CActionProperty* a = m_manager ? m_manager->FindAction(static_cast<int>(xmlId)) : nullptr;
    if (!a) continue;
    // Listed in another list already (or twice here): an action is held once.
    if (a->GetActionList() || std::find(dropped.begin(), dropped.end(), a) != dropped.end())
      continue;
    // Aliases neither join nor close an open block; those of the device type are not kept.
    if (a->GetKind() == ACTION_ALIAS) {
      if (static_cast<CAliasAction*>(a)->GetAliasType() == ALIAS_DEVICE)
        dropped.push_back(a);
      else
        AddAction(a);
      continue;
    }
    auto* ps = a->GetKind() == ACTION_POWERSENSE ? static_cast<CPowerSenseAction*>(a) : nullptr;
    if (ps && !ps->IsEnd()) {
      if (open) giveUp(open);
      open = ps;
      AddAction(ps);
      continue;
    }
    // Outside a block a plain action is simply added, but an end has no start to pair with and is
    // dropped.
    if (!open) {
      if (ps)
        dropped.push_back(ps);
      else
        AddAction(a);
      continue;
    }
    if (open->CanLink(a)) {
      AddAction(a);
      if (ps) {
        ps->SetLinkedAction(open);
        open->SetLinkedAction(ps);
        open = nullptr;
      } else {
        a->SetLinkedAction(open);
      }
    } else {
      giveUp(open);
      open = nullptr;
      AddAction(a);
    }
  }
  if (open) giveUp(open);
  // Runs after all pairs are linked, since power-sense actions judge their use by the link. A
  // start stands before its end, so its result is ready when the end asks for it.
  for (CActionProperty* a : std::vector<CActionProperty*>(m_actions.Items())) {
    if (m_actions.IndexOf(a) < 0) continue;
    a->ResolveAfterLoad();
    if (!a->IsUsed()) {
      OnActionRemoved(a);
      RemoveAction(a);
      a->SetLinkedAction(nullptr);
      dropped.push_back(a);
    }
  }
  for (CActionProperty* a : dropped)
    if (!a->GetActionList()) delete a;
  m_actionXmlIds.clear();
  m_actionXmlIds.shrink_to_fit();
}

// Removes the starts that have no usable extender, and their ends with them, before the list is
// written. Going backwards keeps the lower indexes valid.
void CActionListProperty::PrepareSave() {
  for (int i = m_actions.GetSize() - 1; i >= 0; --i) {
    CActionProperty* a = m_actions.GetAt(i);
    if (!a || a->GetKind() != ACTION_POWERSENSE) continue;
    auto* ps = static_cast<CPowerSenseAction*>(a);
    if (!ps->IsEnd() && !ps->GetExtender()) {
      TakeOutAndDelete(ps);
      // More than one action may have gone; the loop's decrement then lands on the last one left
      // at most.
      if (i > m_actions.GetSize()) i = m_actions.GetSize();
    }
  }
}

std::string CActionListProperty::Dump() {
  std::string s = "ACTION LIST\r\n" + CDataObject::Dump();
  s += StrFormat("Number of Action XML IDs\t: %d\r\n", GetActionXmlIdCount());
  for (std::size_t i = 0; i < m_actionXmlIds.size(); ++i)
    s += StrFormat("XML ID of Action[%d] is\t: %d\r\n", static_cast<int>(i),
                   static_cast<int>(m_actionXmlIds[i]));
  if (m_parent)
    s += StrFormat("Type of Parent Element\t: %s\r\n", ElementTypeName(m_parent->GetElementType()));
  else
    s += "Obj address of Parent Element\t: NULL";
  s += StrFormat("Number of member Actions\t: %d\r\n", m_actions.GetSize());
  for (int i = 0; i < m_actions.GetSize(); ++i)
    s += StrFormat("Id of Action[%d] is\t\t: %d\r\n", i, m_actions.GetAt(i)->GetObjectId());
  return s + "\r\n";
}

namespace actionlistslot {

// Creates the list on first use and ties it to its owner, from which GetOwnerDevice later starts.
CActionListProperty* Get(CActionListProperty*& slot, CDataElement* owner, CDataManager* manager) {
  if (!slot) {
    slot = manager ? manager->CreateActionList()
                   : CDataFactory::GetInstance()->CreateActionList(nullptr);
    if (slot) slot->SetParentElement(owner);
  }
  return slot;
}

void Use(CActionListProperty*& slot, CActionListProperty* list, CDataElement* owner) {
  // Cleared before the new parent is set, so passing the list already held still ends with the
  // owner as its parent.
  if (slot) slot->SetParentElement(nullptr);
  slot = list;
  if (list) list->SetParentElement(owner);
}

}  // namespace actionlistslot
