/*
 * Holds the editable state of a button and keeps its two images and its action list consistent
 * while it is loaded, edited, copied, saved and deleted. Setters read from XML leave numeric ids
 * behind; ResolveAfterLoad turns them into counted image pointers, and PrepareSave produces the
 * ids again from the pointers. Ownership depends on m_manager: with one, images are shared and
 * counted, without one, the button deletes them itself. Calls about references to other elements
 * are passed to the action list. Copying goes through Clone and CopyFrom, which either records the
 * pair for a later Substitute or drops links into another configuration.
 */
#include "ButtonElement.h"

#include "ActionList.h"
#include "ActionProperty.h"
#include "DragPayload.h"
#include "ImageProperty.h"
#include "ImageSource.h"
#include "PageElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

// ---------------------------------------------------------------- item base

int CItemElement::ParentPageType() const { return m_page ? m_page->GetPageType() : -1; }

// Prints the ids as read and the objects as resolved in two separate blocks, since the counts may
// differ. With ids 7 and 9 and one object, it lists Item[0] as 7 and Item[1] as 9, followed by a
// contained count of 1.
std::string DumpContainedItems(const std::vector<int>& itemXmlIds,
                               CObjectCollection<CItemElement>& items) {
  std::string s;
  s += StrFormat("Number of Item XML IDs\t: %d\r\n", static_cast<int>(itemXmlIds.size()));
  for (std::size_t i = 0; i < itemXmlIds.size(); ++i)
    s += StrFormat("XML ID of Item[%d] is\t: %d\r\n", static_cast<int>(i), itemXmlIds[i]);
  s += StrFormat("Num of contained Items\t: %d\r\n", items.GetSize());
  for (int i = 0; i < items.GetSize(); ++i) {
    CItemElement* item = items.GetAt(i);
    const char* name = nullptr;
    switch (item->GetElementType()) {
      case ELEMENT_BUTTON:
        name = "ELEMENT_BUTTON";
        break;
      case ELEMENT_PANEL:
        name = "ELEMENT_PANEL";
        break;
      case ELEMENT_STATUSFIELD:
        name = "ELEMENT_STATUSFIELD";
        break;
      case ELEMENT_GROUP:
        name = "ELEMENT_GROUP";
        break;
      default:
        break;
    }
    // An element type outside the four cases leaves name null. It is still listed as "Unknown",
    // but without an id line.
    s += StrFormat("Type of contained Itm[%d]\t: %s", i, name ? name : "Unknown") + "\r\n";
    if (name) s += StrFormat("Id of contained Item[%d]\t: %d\r\n", i, item->GetObjectId());
  }
  return s;
}

std::string CItemElement::Dump() {
  std::string s = CDataElement::Dump();
  if (m_page)
    s += StrFormat("Id of Parent Page\t\t: %d\r\n", m_page->GetObjectId());
  else
    s += "Obj address of Parent Page\t: NULL";
  return s;
}

// ---------------------------------------------------------------- button

CButtonElement::CButtonElement(CDataManager* manager) : CItemElement(manager) {
  // Bitmap transparency is the starting kind; SetTransparency accepts just this kind and
  // TRANSPARENCY_NONE.
  m_transparency.kind = TRANSPARENCY_BITMAP;
}

CButtonElement::~CButtonElement() {
  // The id is given back first, while the object is still complete. SetDeleted follows so that a
  // button which is still referenced announces its removal before its memory goes; the call is
  // skipped if the deletion was announced earlier.
  if (m_manager) m_manager->RemoveButtonId(this);
  if (!m_deleted) SetDeleted(true, true);
  // Logged for buttons without a manager only, because ReleaseImage below really deletes their
  // images; otherwise it merely gives up a count.
  if (!m_manager) {
    if (m_image)
      KP_LOG(
          8, "CButtonElement::~CButtonElement",
          StrFormat("Button %d \"%s\" is destroying its contained image", m_id, m_label.c_str()));
    if (m_imagePressed)
      KP_LOG(
          8, "CButtonElement::~CButtonElement",
          StrFormat("Button %d \"%s\" is destroying its contained image", m_id, m_label.c_str()));
  }
  ReleaseImage(m_image);
  ReleaseImage(m_imagePressed);
  delete m_actionList;
}

// Gives back the count taken when the slot was filled and leaves the slot null, so a second call
// does nothing. The slot is passed by reference so the same code serves both images.
void CButtonElement::ReleaseImage(CImageSource*& slot) {
  if (!slot) return;
  slot->Release();
  // Outside a configuration the button owns its own copies.
  if (!m_manager) delete slot;
  slot = nullptr;
}

void CButtonElement::SetActionList(const int& xmlId) {
  m_actionType = ACTIONTYPE_LIST;
  // The type is already ACTIONTYPE_LIST at this point, even if no list can be registered or found
  // for the id.
  if (!m_manager || !m_manager->AddActionList(xmlId)) return;
  CActionListProperty* list = m_manager->FindActionList(xmlId);
  // Setting the list the button already has must stop here: further down it would count as the old
  // list and be deleted while still in use.
  if (!list || list == m_actionList) return;
  // A list already held by another element is not taken a second time.
  if (list->GetParentElement() && list->GetParentElement() != this) {
    KP_LOG(2, "CButtonElement::SetActionList", "Action list already belongs to another element");
    return;
  }
  // The earlier list would otherwise be orphaned.
  CActionListProperty* old = m_actionList;
  // The new list is in place before the old one is detached and deleted, so m_actionList does not
  // point to freed memory at any moment.
  m_actionList = list;
  list->SetParentElement(this);
  if (old) {
    old->SetParentElement(nullptr);
    delete old;
  }
}

// A valid image overrides the stored size, the released image before the pressed one. With a
// stored size of 50 x 20 and only a valid pressed image of 32 x 32, the result is 32 x 32.
tagDimension CButtonElement::GetDimension() {
  if (m_image && m_image->IsValid()) return m_image->GetSize();
  if (m_imagePressed && m_imagePressed->IsValid()) return m_imagePressed->GetSize();
  return m_dimension;
}

IXmlActionList* CButtonElement::GetActionListInterface() { return GetActionList(); }

// Answers only in list mode; in GID mode it logs and returns null. Code that just wants to look at
// the pointer uses PeekActionList, which has no such check.
CActionListProperty* CButtonElement::GetActionList() {
  if (m_actionType != ACTIONTYPE_LIST) {
    KP_LOG(2, "CButtonElement::GetActionList", "Get Action List should not have been called");
    return nullptr;
  }
  return actionlistslot::Get(m_actionList, this, m_manager);
}

// Registers each image with the manager and keeps the id of the resulting image property for
// writing. The ids are cleared first, so an image removed since the last save leaves 0 instead of
// a stale id. A deleted button is left untouched.
void CButtonElement::PrepareSave() {
  if (m_deleted) return;
  m_imageXmlId = 0;
  m_imagePressedXmlId = 0;
  if (m_manager) {
    // Both images are registered with the same m_transparency, as the button stores one setting
    // for its two states.
    if (m_image)
      if (CImageProperty* p = m_manager->AddImageUse(m_image, m_transparency))
        m_imageXmlId = p->GetObjectId();
    if (m_imagePressed)
      if (CImageProperty* p = m_manager->AddImageUse(m_imagePressed, m_transparency))
        m_imagePressedXmlId = p->GetObjectId();
  }
  if (m_actionList) m_actionList->PrepareSave();
}

// Turns what was read from XML into live objects. It needs the image properties to be present in
// the manager already, because FindImage looks them up by id. Without a manager no image is found
// and both slots end up empty.
void CButtonElement::ResolveAfterLoad() {
  m_used = true;
  ReleaseImage(m_image);
  if (CImageProperty* p = m_manager ? m_manager->FindImage(m_imageXmlId) : nullptr) {
    // An unusable source leaves the slot empty, yet the transparency of the property is still
    // taken over below.
    if (p->GetImageSource() && p->GetImageSource()->IsValid()) {
      m_image = p->GetImageSource();
      m_image->AddRef();
    }
    SetTransparency(p->GetTransparency());
  }
  ReleaseImage(m_imagePressed);
  if (CImageProperty* p = m_manager ? m_manager->FindImage(m_imagePressedXmlId) : nullptr) {
    if (p->GetImageSource() && p->GetImageSource()->IsValid()) {
      m_imagePressed = p->GetImageSource();
      m_imagePressed->AddRef();
    }
    // The released image has priority: the pressed image supplies the transparency only if the
    // setting is none by now. For example, a released property of an unsupported kind is reduced
    // to none by SetTransparency, and a bitmap setting of the pressed property then replaces it.
    if (m_transparency.kind == TRANSPARENCY_NONE &&
        p->GetTransparency().kind == TRANSPARENCY_BITMAP)
      m_transparency = p->GetTransparency();
  }
  // The size read from XML survives only if neither image could be resolved.
  if (m_image)
    m_dimension = m_image->GetSize();
  else if (m_imagePressed)
    m_dimension = m_imagePressed->GetSize();
  // A button stored with a GID is converted into one with a list holding a single special action,
  // so the rest of the code deals with lists alone. The type has to change before UseActionList is
  // called, as that method refuses in any other mode. If the GID maps to 0, no action is created
  // and m_gid is kept.
  if (m_actionType == ACTIONTYPE_GID) {
    m_actionType = ACTIONTYPE_LIST;
    int special = GidToSpecialActionType(m_gid.gid);
    if (special != 0 && m_manager) {
      CSpecialAction* action = m_manager->CreateSpecialAction();
      CActionListProperty* list = m_manager->CreateActionList();
      if (action && list) {
        action->SetSpecialTypeCode(special);
        list->AddAction(action);
        // A list read for this button as well is replaced, not orphaned.
        CActionListProperty* old = m_actionList;
        // Cleared before the delete so the slot is empty when UseActionList fills it.
        m_actionList = nullptr;
        if (old) {
          old->SetParentElement(nullptr);
          delete old;
        }
        UseActionList(list);
        m_gid = tagGID{};
      } else {
        // One of the two may have been created without the other; deleting a null pointer is
        // harmless.
        delete action;
        delete list;
      }
    }
  }
  // Runs after the GID conversion so that a list created there is resolved as well.
  if (m_actionList) m_actionList->ResolveAfterLoad();
  // The ids have served their purpose; from here on the image pointers count, until PrepareSave
  // assigns ids again.
  m_imageXmlId = 0;
  m_imagePressedXmlId = 0;
}

void CButtonElement::ReleaseReferences() {
  if (m_actionList) m_actionList->ReleaseReferences();
}
void CButtonElement::RemoveForeignReferences() {
  if (m_actionList) m_actionList->RemoveForeignReferences();
}
// Second half of copying with a table: CopyFrom records the old and new button, and this call lets
// the actions replace their targets by the recorded copies.
void CButtonElement::Substitute(CSubstitutionTable* table) {
  if (m_actionList) m_actionList->Substitute(table);
}
void CButtonElement::OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                                       bool typeChanged) {
  if (m_actionList) m_actionList->OnExtenderRemoved(e, r, replaced, typeChanged);
}

void CButtonElement::OnElementsRemoved(CDeviceElement* device, CPageElement* page,
                                       CItemArray* items, CKeyArray* keys) {
  // A button that is itself being removed keeps its actions as they are; only the buttons that
  // stay behind have to drop their links to the removed elements.
  if (items)
    for (CItemElement* i : *items)
      if (i == this) return;
  if (m_actionList) m_actionList->OnElementsRemoved(device, page, items, keys);
}

// Does nothing if the state is unchanged, which prevents a second broadcast. The broadcast goes
// out before the state is stored, and only for a deletion with notify set, a manager present and
// at least one counted reference. Restoring a button is not announced.
void CButtonElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  if (deleted && notify && IsReferenced() && m_manager) {
    CItemArray items{this};
    m_manager->BroadcastElementsRemoved(nullptr, nullptr, &items, nullptr);
  }
  StoreDeleted(deleted);
}

// Chooses the drag code from the modifier keys, and returns null for pages in the range checked
// below. Control wins over the other keys, and Alt with Shift must be tested before either key
// alone: Alt+Shift would otherwise end as DRAG_ACTION_LIST.
std::unique_ptr<CDragPayload> CButtonElement::GetDragObject(const tagKeyModifiers& mod) {
  int t = ParentPageType();
  if (t >= PAGETYPE_ESCIENT && t <= PAGETYPE_WMCEPC) return nullptr;
  auto payload = std::make_unique<CDragPayload>();
  // The payload carries a pointer to this button, not a copy, so the button has to outlive the
  // drag.
  payload->elements.push_back(this);
  if (mod.control)
    payload->code = DRAG_COPY_BUTTON;
  else if (mod.alt && mod.shift)
    payload->code = DRAG_LINKED_ACTION;
  else if (mod.alt)
    payload->code = DRAG_ACTION_LIST;
  else if (mod.shift)
    payload->code = DRAG_BUTTON_APPEARANCE;
  else
    payload->code = DRAG_MOVE_BUTTON;
  return payload;
}

// Tells whether the payload may change this button. Dragging a whole button, as a copy or a move,
// falls to the default case and is refused here.
bool CButtonElement::CanDrop(const CDragPayload* payload) const {
  if (!payload) return false;
  int t = ParentPageType();
  // Shared by both action drags: refuses by page type, by system object and by GID. It reads the
  // stored m_gid, as GetGid returns an empty one.
  auto actionListRules = [&] {
    if (t >= PAGETYPE_DOT && t <= PAGETYPE_WMCEPC) return false;
    if ((m_systemObject >= SYSTEM_OBJECT_FIRMKEY1 && m_systemObject <= SYSTEM_OBJECT_FIRMKEY5) ||
        m_systemObject == SYSTEM_OBJECT_SETTINGS)
      return false;
    if (m_gid.gid >= GID_FIRMKEY1 && m_gid.gid <= GID_FIRMKEY4) return false;
    return true;
  };
  switch (payload->code) {
    case DRAG_BUTTON_APPEARANCE:
    case DRAG_DATABASE_FUNCTION:
    case DRAG_GALLERY_BUTTON_APPEARANCE:
      return true;
    case DRAG_LINKED_ACTION:
      // A link points at the source element, so that element must belong to the same configuration
      // as this button. Only the first element of the payload is examined.
      if (payload->elements.empty() || !payload->elements[0] ||
          payload->elements[0]->GetDataManager() != m_manager)
        return false;
      if (t == PAGETYPE_SYSTEM || (t >= PAGETYPE_ESCIENT && t <= PAGETYPE_WMCEPC)) return false;
      return actionListRules();
    case DRAG_ACTION_LIST:
      return actionListRules();
    default:
      return false;
  }
}

// Creates the copy in the target configuration, or without a manager if target is null. The table
// must be set before CopyFrom, which uses it and then clears it. Returns null if no button could
// be created.
CItemElement* CButtonElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CButtonElement* b =
      target ? target->CreateButton() : CDataFactory::GetInstance()->CreateButton(nullptr);
  if (!b) return nullptr;
  b->SetSubstitutionTable(table);
  b->CopyFrom(*this);
  return b;
}

// Any kind other than none or bitmap is reduced to a default setting of kind none, discarding its
// colour, index and pixel.
void CButtonElement::SetTransparency(const tagTransparency& t) {
  if (t.kind == TRANSPARENCY_NONE || t.kind == TRANSPARENCY_BITMAP) {
    m_transparency = t;
  } else {
    m_transparency = tagTransparency{};
    m_transparency.kind = TRANSPARENCY_NONE;
  }
}

// Fills a slot with a copy of the source, whereas the Attach methods take the source itself. A
// null or invalid source just empties the slot.
void CButtonElement::SetStateImage(CImageSource*& slot, CImageSource* source, bool released) {
  if (source == slot) return;
  ReleaseImage(slot);
  if (source && source->IsValid()) {
    if (m_manager) {
      slot = m_manager->AddImageSourceCopy(source);
    } else {
      slot = new CImageSource();
      slot->CopyFrom(*source);
    }
  }
  CImageSource* other = released ? m_imagePressed : m_image;
  if (slot) {
    slot->AddRef();
    // The released image decides the size; a pressed image does so only while there is no released
    // one. Removing a released image of 40 x 20 beside a valid pressed one of 30 x 30 changes the
    // size to 30 x 30. If no image remains, the last size stays.
    if (released || !m_image) m_dimension = slot->GetSize();
  } else if (other && other->IsValid() && (released || !m_image)) {
    m_dimension = other->GetSize();
  }
}

void CButtonElement::SetImage(CImageSource* source) { SetStateImage(m_image, source, true); }
void CButtonElement::SetImagePressed(CImageSource* source) {
  SetStateImage(m_imagePressed, source, false);
}

// Shares the given source and adds a count instead of copying. Without a manager the button also
// becomes its owner, since ReleaseImage will delete it.
void CButtonElement::AttachImage(CImageSource* source) {
  if (source == m_image) return;
  ReleaseImage(m_image);
  if (source && source->IsValid()) {
    m_image = source;
    m_image->AddRef();
    m_dimension = m_image->GetSize();
  }
}

void CButtonElement::AttachImagePressed(CImageSource* source) {
  if (source == m_imagePressed) return;
  ReleaseImage(m_imagePressed);
  if (source && source->IsValid()) {
    m_imagePressed = source;
    m_imagePressed->AddRef();
    // The size of a released image is not overridden by the pressed one.
    if (!m_image) m_dimension = m_imagePressed->GetSize();
  }
}

void CButtonElement::DeleteActionList() {
  delete m_actionList;
  m_actionList = nullptr;
}

// In any mode but list the call is refused and the list stays with the caller.
void CButtonElement::UseActionList(CActionListProperty* list) {
  if (m_actionType != ACTIONTYPE_LIST) {
    KP_LOG(2, "CButtonElement::UseActionList", "Action type configuration incorrect");
    return;
  }
  actionlistslot::Use(m_actionList, list, this);
}

void CButtonElement::CopyActionList(const CActionListProperty* list) {
  if (m_actionType != ACTIONTYPE_LIST) {
    KP_LOG(2, "CButtonElement::CopyActionList", "Action type configuration incorrect");
    return;
  }
  actionlistslot::Copy(*this, list);
}

void CButtonElement::SetActions(const std::vector<CActionProperty*>* actions) {
  actionlistslot::SetActions(*this, actions);
}

// Takes over an image from another button. Within one configuration the source is shared; across
// configurations a copy is registered with this manager, and the slot uses the pointer
// AddImageSource returns. Without a manager an existing image object is overwritten in place,
// keeping its count, and a new one is made only if the slot was empty.
void CButtonElement::TakeImageFrom(CImageSource*& slot, CImageSource* theirs,
                                   CDataManager* theirManager) {
  if (m_manager) {
    if (slot) slot->Release();
    slot = nullptr;
    if (theirs) {
      if (theirManager == m_manager) {
        slot = theirs;
      } else {
        auto* copy = new CImageSource();
        copy->CopyFrom(*theirs);
        slot = m_manager->AddImageSource(copy);
      }
      if (slot) slot->AddRef();
    }
  } else {
    if (!theirs) {
      ReleaseImage(slot);
    } else if (slot) {
      slot->CopyFrom(*theirs);
    } else {
      slot = new CImageSource();
      slot->CopyFrom(*theirs);
      slot->AddRef();
    }
  }
}

// Copies content but not identity: object id and parent page stay those of this button. The action
// type must be copied before the list, because GetActionList refuses outside list mode.
void CButtonElement::CopyFrom(CButtonElement& o) {
  if (&o == this) return;
  m_label = o.m_label;
  m_script = o.m_script;
  m_scriptName = o.m_scriptName;
  m_activeScript = o.m_activeScript;
  m_functionId = o.m_functionId;
  m_systemObject = o.m_systemObject;
  m_actionType = o.m_actionType;
  SetTransparency(o.m_transparency);
  m_alignment = o.m_alignment;
  m_position = o.m_position;
  m_dimension = o.m_dimension;
  m_textColor = o.m_textColor;
  m_backColor = o.m_backColor;
  m_textColorPressed = o.m_textColorPressed;
  m_backColorPressed = o.m_backColorPressed;
  m_font = o.m_font;
  if (o.m_actionType == ACTIONTYPE_GID) m_gid = o.m_gid;
  // A source without a usable list also removes the list this button had, so no old actions remain
  // after the copy.
  if (o.m_actionType != ACTIONTYPE_LIST || !o.m_actionList) {
    DeleteActionList();
  } else if (CActionListProperty* own = GetActionList()) {
    *own = *o.m_actionList;
  }
  TakeImageFrom(m_image, o.m_image, o.m_manager);
  TakeImageFrom(m_imagePressed, o.m_imagePressed, o.m_manager);
  // With a table, links into the source configuration are left in place for Substitute to replace.
  // The pointer is cleared after one use, so a later CopyFrom does not record into the same table.
  if (m_substitution) {
    m_substitution->Add(&o, this);
    m_substitution = nullptr;
  } else if (o.m_manager != m_manager) {
    // Copied alone: a copy never keeps a link into another configuration.
    RemoveForeignReferences();
  }
}

// Prints stored fields rather than getter results: GetActionType would report a list even for a
// button still in GID mode, and GetDimension could return an image size. For images, "Valid" means
// only that the pointer is set.
std::string CButtonElement::Dump() {
  std::string s = "BUTTON\r\n" + CItemElement::Dump();
  s += StrFormat("User Defined Label\t\t: %s\r\n", m_label.c_str());
  s += StrFormat("Funtion ID\t\t: %d\r\n", m_functionId);
  s += StrFormat("System Object Configured\t: %s\r\n", SystemObjectName(m_systemObject));
  s += "Button Type\t\t: ";
  s += m_buttonType == BUTTON_NORMAL        ? "BUTTON_NORMAL\r\n"
       : m_buttonType == BUTTON_TOGGLE      ? "BUTTON_TOGGLE\r\n"
       : m_buttonType == BUTTON_ENUMERATION ? "BUTTON_ENUMERATION\r\n"
                                            : "Unknown\r\n";
  s += StrFormat("Transparency Type\t\t: %s\r\n", TransparencyName(m_transparency.kind));
  s += StrFormat("Transparency Color\t\t: %s\r\n", m_transparency.color.ToString().c_str());
  s += StrFormat("Transparency Index\t\t: %d\r\n", m_transparency.index);
  s += StrFormat("Transparency Pixel Pos.\t: %s\r\n", m_transparency.pixel.ToString().c_str());
  s += StrFormat("Text Alignment\t\t: %s\r\n", m_alignment.ToString().c_str());
  s += StrFormat("Position\t\t\t: %s\r\n", m_position.ToString().c_str());
  s += StrFormat("Dimension\t\t: %s\r\n", m_dimension.ToString().c_str());
  s += StrFormat("Text Color Released\t: %s\r\n", m_textColor.ToString().c_str());
  s += StrFormat("Background Color Release\t: %s\r\n", m_backColor.ToString().c_str());
  s += StrFormat("Text Color Pressed\t\t: %s\r\n", m_textColorPressed.ToString().c_str());
  s += StrFormat("Background Color Pressed\t: %s\r\n", m_backColorPressed.ToString().c_str());
  s += StrFormat("Font\t\t\t: %s\r\n", m_font.ToString().c_str());
  s += StrFormat("XML ID of Img Prop Relea\t: %d\r\n", m_imageXmlId);
  s += StrFormat("XML ID of Img Prop Press\t: %d\r\n", m_imagePressedXmlId);
  s += std::string("Obj addr of Img Src Rel\t: ") + (m_image ? "Valid\r\n" : "NULL\r\n");
  s += std::string("Obj addr of Img Src Pres\t: ") + (m_imagePressed ? "Valid\r\n" : "NULL\r\n");
  s += "Button Action Type\t\t: ";
  s += m_actionType == ACTIONTYPE_LIST  ? "BUTTON_ACTIONLIST\r\n"
       : m_actionType == ACTIONTYPE_GID ? "BUTTON_GID\r\n"
                                        : "Unknown\r\n";
  if (m_actionList)
    s += StrFormat("Associated Action Lst Id\t: %d\r\n", m_actionList->GetObjectId());
  else
    s += "Associated Action List\t: NULL\r\n";
  s += StrFormat("GID (Special Action)\t: %s\r\n", GidName(m_gid.gid));
  return s + "\r\n";
}
