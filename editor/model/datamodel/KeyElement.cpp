/*
 * Manages what one key does: its identity, label and the list of actions it owns. A key may be
 * loaded with a special action given as a GID instead of a list; ResolveAfterLoad turns that into
 * an ordinary list, so the list methods work only once the action type is 0. Events about removed
 * devices, pages, items or extenders are passed on to the list. Copying fills the key's own list
 * from the source and then either records the pair for later substitution or drops links into the
 * foreign configuration.
 */
#include "KeyElement.h"

#include "ActionList.h"
#include "ActionProperty.h"
#include "DeviceElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

// Ids 20 and 22 share one name. Gaps in the numbering, such as 18, 21 and 26 to 29, give an empty
// string like any unknown id.
std::string HardKeyDisplayName(int keyId) {
  switch (keyId) {
    case 1:
      return "Backlight";
    case 2:
      return "Page Up";
    case 3:
      return "Page Down";
    case 4:
      return "Firm1";
    case 5:
      return "Firm2";
    case 6:
      return "Firm3";
    case 7:
      return "Firm4";
    case 8:
      return "Volume +";
    case 9:
      return "Volume -";
    case 10:
      return "Channel +";
    case 11:
      return "Channel -";
    case 12:
      return "Up";
    case 13:
      return "Down";
    case 14:
      return "Left";
    case 15:
      return "Right";
    case 16:
      return "Ok";
    case 17:
      return "Mute";
    case 19:
      return "Exit";
    case 20:
    case 22:
      return "NavMode";
    case 23:
      return "QuickRove";
    case 24:
      return "OK";
    case 25:
      return "Home";
    case 30:
      return "Firm5";
    case 31:
      return "Menu";
    case 32:
      return "Guide";
    case 33:
      return "Power";
    default:
      return std::string();
  }
}

// The id is withdrawn from the manager first. SetDeleted may then broadcast the removal while the
// action list still exists, so the list is freed last.
CKeyElement::~CKeyElement() {
  if (m_manager) m_manager->RemoveKeyId(this);
  if (!m_deleted) SetDeleted(true, true);
  delete m_actionList;
}

// Derives the programmable flag and the kind from the id, overwriting a kind set before. HK_FIRM5
// is tested on its own because it is not covered by the range of the first four.
void CKeyElement::SetKeyId(int id) {
  m_keyId = id;
  m_programmable = id != HK_BACKLIGHT;
  m_kind = (id >= HK_FIRM1 && id <= HK_FIRM4) || id == HK_FIRM5 ? KEY_FIRMKEY : KEY_HARDKEY;
}

// Takes over the list with this XML id. The action type becomes 0 even when the list is not found
// or is refused.
void CKeyElement::SetActionList(const int& xmlId) {
  m_actionType = 0;
  if (!m_manager || !m_manager->AddActionList(xmlId)) return;
  CActionListProperty* list = m_manager->FindActionList(xmlId);
  // Setting the list already held must stop here, since the code below would delete it as the old
  // one.
  if (!list || list == m_actionList) return;
  // A list has one owner that deletes it. Taking one from another element would lead to a double
  // delete.
  if (list->GetParentElement() && list->GetParentElement() != this) {
    KP_LOG(2, "CKeyElement::SetActionList", "Action list already belongs to another element");
    return;
  }
  CActionListProperty* old = m_actionList;
  // The new list is in place before the old one is deleted, so the key does not point at freed
  // memory in between.
  m_actionList = list;
  list->SetParentElement(this);
  if (old) {
    old->SetParentElement(nullptr);
    delete old;
  }
}

// Depends on the current kind, so the key id or kind must be set before the label.
void CKeyElement::SetLabel(const std::string& label) {
  if (m_kind == KEY_HARDKEY) {
    KP_LOG(2, "CKeyElement::SetLabel", "Trying to set the Label for a Hard Key");
    return;
  }
  m_label = label;
}

std::string CKeyElement::GetLabel() {
  if (m_kind == KEY_HARDKEY) {
    KP_LOG(2, "CKeyElement::GetLabel", "Trying to get the Label for a Hard Key");
    return std::string();
  }
  return m_label;
}

IXmlActionList* CKeyElement::GetActionListInterface() { return GetActionList(); }

bool CKeyElement::IsSystemKey() {
  return m_device && m_device->GetDeviceType() == DEVICETYPE_SYSTEM;
}

// Returns null while a GID waits to be converted, that is from SetGid until ResolveAfterLoad, so
// callers must test the result.
CActionListProperty* CKeyElement::GetActionList() {
  if (m_actionType != 0) {
    KP_LOG(2, "CKeyElement::GetActionList", "Get Action List should not have been called");
    return nullptr;
  }
  return actionlistslot::Get(m_actionList, this, m_manager);
}

// Clearing the pointer keeps the destructor or a second call from freeing the list again.
void CKeyElement::DeleteActionList() {
  delete m_actionList;
  m_actionList = nullptr;
}

// When the action type is not 0 the list is not taken, and the caller still has to dispose of it.
void CKeyElement::UseActionList(CActionListProperty* list) {
  if (m_actionType != 0) {
    KP_LOG(2, "CKeyElement::UseActionList", "Action type configuration incorrect");
    return;
  }
  actionlistslot::Use(m_actionList, list, this);
}

void CKeyElement::CopyActionList(const CActionListProperty* list) {
  if (m_actionType != 0) {
    KP_LOG(2, "CKeyElement::CopyActionList", "Action type configuration incorrect");
    return;
  }
  actionlistslot::Copy(*this, list);
}

void CKeyElement::SetActions(const std::vector<CActionProperty*>* actions) {
  actionlistslot::SetActions(*this, actions);
}

std::string CKeyElement::GetHardKeyName() const { return HardKeyDisplayName(m_keyId); }

void CKeyElement::ResolveAfterLoad() {
  m_used = true;
  if (m_actionType == 1) {
    // Must be reset before UseActionList below, which refuses a list while the type is not 0. A
    // GID without a special action leaves the key with whatever list it had.
    m_actionType = 0;
    int special = GidToSpecialActionType(m_gid.gid);
    if (special != 0 && m_manager) {
      CSpecialAction* action = m_manager->CreateSpecialAction();
      CActionListProperty* list = m_manager->CreateActionList();
      // Both objects are needed. If one could not be created, the other is deleted, and the key
      // keeps its list and GID.
      if (action && list) {
        action->SetSpecialTypeCode(special);
        list->AddAction(action);
        DeleteActionList();
        UseActionList(list);
        // The action in the list now stands for the GID, so the stored one is cleared.
        m_gid = tagGID{};
      } else {
        delete action;
        delete list;
      }
    }
  }
  if (m_actionList) {
    m_actionList->ResolveAfterLoad();
    // A key with actions of its own does not punch through; an empty list leaves the flag as it
    // was.
    if (m_actionList->GetActionCount() > 0) m_punchThrough = false;
  }
  // A label alone also ends punch through on a firm key, even without actions.
  if (m_punchThrough && m_kind == KEY_FIRMKEY && !m_label.empty()) m_punchThrough = false;
}

// Like the forwarding methods below, this uses the pointer directly instead of GetActionList, so a
// key without a list does nothing and a pending GID logs nothing.
void CKeyElement::ReleaseReferences() {
  if (m_actionList) m_actionList->ReleaseReferences();
}
void CKeyElement::RemoveForeignReferences() {
  if (m_actionList) m_actionList->RemoveForeignReferences();
}
void CKeyElement::Substitute(CSubstitutionTable* table) {
  if (m_actionList) m_actionList->Substitute(table);
}
void CKeyElement::OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                                    bool typeChanged) {
  if (m_actionList) m_actionList->OnExtenderRemoved(e, r, replaced, typeChanged);
}
void CKeyElement::OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                    CKeyArray* keys) {
  if (m_actionList) m_actionList->OnElementsRemoved(device, page, items, keys);
}

// Users of the key are told before the flag changes, and only if references exist. Restoring a key
// or passing notify as false sends nothing.
void CKeyElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  if (deleted && notify && IsReferenced() && m_manager) {
    CKeyArray keys{this};
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, nullptr, &keys);
  }
  StoreDeleted(deleted);
}

CKeyElement* CKeyElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CKeyElement* k = target ? target->CreateKey() : CDataFactory::GetInstance()->CreateKey(nullptr);
  if (!k) return nullptr;
  // The table must be set before CopyFrom, which records the pair in it and then lets go of it.
  k->SetSubstitutionTable(table);
  k->CopyFrom(*this);
  return k;
}

// Copies the key's settings but not its parent device or default-key flag, which belong to the
// place where the key stands.
void CKeyElement::CopyFrom(CKeyElement& o) {
  if (&o == this) return;
  // SetKeyId derives a kind from the id, so the source's kind is written after it; the other order
  // would lose a kind set through SetKeyKind.
  SetKeyId(o.m_keyId);
  m_functionId = o.m_functionId;
  m_kind = o.m_kind;
  m_actionType = o.m_actionType;
  // A hard key has no label: a copy of one is no attempt to set it.
  if (m_kind != KEY_HARDKEY) m_label = o.m_label;
  m_punchThrough = o.m_punchThrough;
  m_script = o.m_script;
  m_activeScript = o.m_activeScript;
  if (o.m_actionType == 1) m_gid = o.m_gid;
  // A source without a usable list removes the list here too. Otherwise the contents are copied
  // into this key's own list, so the two keys do not share one.
  if (o.m_actionType != 0 || !o.m_actionList) {
    DeleteActionList();
  } else if (CActionListProperty* own = GetActionList()) {
    *own = *o.m_actionList;
  }
  // With a table the links stay for a later Substitute call, which can map them from old to new
  // elements. The table is dropped after one use, so a later copy does not register again.
  if (m_substitution) {
    m_substitution->Add(&o, this);
    m_substitution = nullptr;
  } else if (o.m_manager != m_manager) {
    // Copied alone: a copy never keeps a link into another configuration.
    RemoveForeignReferences();
  }
}

std::string CKeyElement::Dump() {
  std::string s = "KEY\r\n" + CDataElement::Dump();
  s += "Key Type\t\t\t: ";
  s += m_kind == KEY_FIRMKEY   ? "KEY_FIRMKEY\r\n"
       : m_kind == KEY_HARDKEY ? "KEY_HARDKEY\r\n"
                               : "Unknown\r\n";
  s += StrFormat("Hard Key Identifier\t\t: %s\r\n", HardKeyName(m_keyId));
  s += "Programmable\t\t: ";
  s += BoolText(m_programmable);
  s += StrFormat("User Assigned Label\t: %s\r\n", m_label.c_str());
  s += StrFormat("Funtion ID\t\t: %d\r\n", m_functionId);
  s += "Action Type\t\t: ";
  // Prints the stored type, which can be 1 before ResolveAfterLoad, whereas GetActionType reports
  // 0.
  s += m_actionType == 0 ? "KEY_ACTIONLIST\r\n" : m_actionType == 1 ? "KEY_GID\r\n" : "Unknown\r\n";
  if (m_actionList)
    s += StrFormat("Associated Action Lst Id\t: %d\r\n", m_actionList->GetObjectId());
  else
    s += "Associated Action List\t: NULL\r\n";
  s += StrFormat("GID (Special Action)\t: %s\r\n", GidName(m_gid.gid));
  if (m_device)
    s += StrFormat("Id of Parent Device\t\t: %d\r\n", m_device->GetObjectId());
  else
    s += "Obj address of Parent Device\t: NULL";
  if (m_punchThrough) s += "Punch Through Supported for this Key\r\n";
  return s + "\r\n";
}
