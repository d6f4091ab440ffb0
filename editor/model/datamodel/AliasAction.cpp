/*
 * Implements the action that refers to one other element: a page, key, button or device, as m_kind
 * says. The kind has to be set first, because each setter refuses a target of another kind. A
 * target is counted and also noted with CDataManager under the element, so that a removal can find
 * the action; setters and Clear methods keep both in step. Loading stores identifiers, which
 * ResolveAfterLoad turns into pointers once the elements exist. After a clone or paste, Substitute
 * and RemoveForeignReferences move or drop pointers into another configuration, while SetAside and
 * TakeBack serve undo.
 */
#include "AliasAction.h"

#include <algorithm>

#include "ButtonElement.h"
#include "DeviceElement.h"
#include "KeyElement.h"
#include "PageElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"
#include "model/strings/StringTable.h"

namespace {
// __LINE__ expands inside this helper, so it is the method name and the text that tell where a
// message came from.
void AliasLog(unsigned level, const char* method, const std::string& text) {
  ::logbrook::CLogbrook::Instance().Log(level, "AliasAction", method, __LINE__, text);
}
}  // namespace

// Gives back the counts still held. An element remembered in m_aside is not counted and needs no
// release.
CAliasAction::~CAliasAction() { ClearTargets(); }

// Reads m_kind to know whether the device was counted, so it must run before the kind changes. If
// a key alias became a device alias first, its hint would be released without ever having been
// counted.
void CAliasAction::ClearDevice() {
  // Only a device alias counts its device; a key alias keeps it as a hint.
  if (m_device && m_kind == ALIAS_DEVICE) {
    // The note goes first, because Release may destroy the element and NoteReference still needs
    // it.
    CDataManager::NoteReference(m_device, this, false);
    m_device->Release();
  }
  m_device = nullptr;
}
void CAliasAction::ClearPage() {
  if (m_page) {
    CDataManager::NoteReference(m_page, this, false);
    m_page->Release();
  }
  m_page = nullptr;
}
void CAliasAction::ClearButton() {
  if (m_button) {
    CDataManager::NoteReference(m_button, this, false);
    m_button->Release();
  }
  m_button = nullptr;
}
void CAliasAction::ClearKey() {
  if (m_key) {
    CDataManager::NoteReference(m_key, this, false);
    m_key->Release();
  }
  m_key = nullptr;
}
void CAliasAction::ClearTargets() {
  ClearDevice();
  ClearPage();
  ClearButton();
  ClearKey();
}

// The element is remembered without a count, so whoever keeps the action for undo must see that
// the element outlives it there. A second call returns at once; otherwise it would overwrite the
// remembered element with null, as the target is already cleared.
void CAliasAction::SetAside() {
  if (m_aside) return;
  m_aside = const_cast<CDataElement*>(GetReferencedElement());
  switch (m_kind) {
    case ALIAS_JUMP:
      ClearPage();
      break;
    case ALIAS_KEY:
      // The key id stays, and the device the key alias keeps as a hint.
      ClearKey();
      break;
    case ALIAS_BUTTON:
      ClearButton();
      break;
    case ALIAS_DEVICE:
      ClearDevice();
      break;
    default:
      break;
  }
}

// Goes back through the normal setter, which counts and notes the element again. The kind must be
// the same as at SetAside, since it alone decides which type m_aside is cast to.
void CAliasAction::TakeBack() {
  CDataElement* target = m_aside;
  m_aside = nullptr;
  if (!target) return;
  switch (m_kind) {
    case ALIAS_JUMP:
      SetPage(static_cast<CPageElement*>(target));
      break;
    case ALIAS_KEY:
      SetKey(static_cast<CKeyElement*>(target));
      break;
    case ALIAS_BUTTON:
      SetButton(static_cast<CButtonElement*>(target));
      break;
    case ALIAS_DEVICE:
      SetDevice(static_cast<CDeviceElement*>(target));
      break;
    default:
      break;
  }
}

void CAliasAction::SetAliasType(const int& kind) {
  if (kind == m_kind) return;
  // Runs while m_kind still has the old value, which ClearDevice depends on. It also comes before
  // the range check, so an invalid kind drops the target but leaves the old kind.
  ClearTargets();
  if (kind < ALIAS_JUMP || kind > ALIAS_DEVICE) {
    AliasLog(4, "CAliasAction::SetAliasType", "Received an invalid Alias Type");
    return;
  }
  m_kind = kind;
}

void CAliasAction::SetPage(CPageElement* page) {
  if (m_kind != ALIAS_JUMP) {
    AliasLog(2, "CAliasAction::SetPage", "Alias action is not of ALIAS_JUMP type");
    return;
  }
  // Without this test, setting the same page again would release it first, and if this was the
  // last count the page would be gone before AddRef. The other setters test for the same reason.
  if (page == m_page) return;
  ClearPage();
  m_page = page;
  if (m_page) {
    m_page->AddRef();
    CDataManager::NoteReference(m_page, this, true);
  }
}

void CAliasAction::SetButton(CButtonElement* button) {
  if (m_kind != ALIAS_BUTTON) {
    AliasLog(2, "CAliasAction::SetButton", "Alias action is not of ALIAS_BUTTON type");
    return;
  }
  if (button == m_button) return;
  ClearButton();
  m_button = button;
  if (m_button) {
    m_button->AddRef();
    CDataManager::NoteReference(m_button, this, true);
  }
}

void CAliasAction::SetKey(CKeyElement* key) {
  if (m_kind != ALIAS_KEY) {
    AliasLog(2, "CAliasAction::SetKey", "Alias action is not of ALIAS_KEY type");
    return;
  }
  if (key != m_key) {
    ClearKey();
    m_key = key;
    if (m_key) {
      m_key->AddRef();
      CDataManager::NoteReference(m_key, this, true);
    }
  }
  // Refreshed even when the key is unchanged, since the key's own id may have changed. A null key
  // sets the id to 0, so a caller that wants to keep an id without a key must store it after this
  // call.
  m_keyId = m_key ? m_key->GetKeyId() : 0;
}

// Ignores another kind without logging. A key alias can't set its device hint this way; Substitute
// writes the member directly.
void CAliasAction::SetDevice(CDeviceElement* device) {
  if (m_kind != ALIAS_DEVICE || device == m_device) return;
  ClearDevice();
  m_device = device;
  if (m_device) {
    m_device->AddRef();
    CDataManager::NoteReference(m_device, this, true);
  }
}

CDeviceElement* CAliasAction::GetTargetDevice() const {
  switch (m_kind) {
    case ALIAS_JUMP:
      return m_page ? m_page->GetParentDevice() : nullptr;
    case ALIAS_KEY:
      // The key's own parent is preferred, and the hint answers only when there is no key.
      return m_key ? m_key->GetParentDevice() : m_device;
    case ALIAS_BUTTON: {
      CPageElement* p = m_button ? m_button->GetParentPage() : nullptr;
      return p ? p->GetParentDevice() : nullptr;
    }
    default:
      return m_device;
  }
}

CPageElement* CAliasAction::GetTargetPage() const {
  if (m_kind == ALIAS_JUMP) return m_page;
  if (m_kind == ALIAS_BUTTON) return m_button ? m_button->GetParentPage() : nullptr;
  return nullptr;
}

// Gives the target the action counts. For a key alias this is the key or null, never the device
// hint.
const CDataElement* CAliasAction::GetReferencedElement() const {
  switch (m_kind) {
    case ALIAS_JUMP:
      return m_page;
    case ALIAS_KEY:
      return m_key;
    case ALIAS_BUTTON:
      return m_button;
    case ALIAS_DEVICE:
      return m_device;
    default:
      return nullptr;
  }
}

CKeyElement* CAliasAction::GetKey() const {
  if (m_kind != ALIAS_KEY) {
    AliasLog(2, "CAliasAction::GetKey", "Alias action is not of ALIAS_KEY type");
    return nullptr;
  }
  // A key alias may know just a device and a key id. The key is then looked up on each call and
  // not stored, so the lookup takes no count.
  if (m_key) return m_key;
  if (m_device) return m_device->FindKey(m_keyId);
  AliasLog(4, "CAliasAction::GetKey", "Invalid Device and Key pointers");
  return nullptr;
}

IXmlDevice* CAliasAction::GetDeviceXml() { return GetTargetDevice(); }

IXmlPage* CAliasAction::GetPageXml() {
  if (m_kind != ALIAS_JUMP) {
    AliasLog(2, "CAliasAction::GetPage", "Alias action is not of ALIAS_JUMP type");
    return nullptr;
  }
  return m_page;
}

int CAliasAction::GetKeyID() {
  if (m_kind != ALIAS_KEY) {
    AliasLog(2, "CAliasAction::GetKeyID", "Alias action is not of ALIAS_KEY type");
    return 0;
  }
  // The live key's id comes before the stored one, which serves while the key is missing.
  return m_key ? m_key->GetKeyId() : m_keyId;
}

IXmlButton* CAliasAction::GetButtonXml() {
  if (m_kind != ALIAS_BUTTON) {
    AliasLog(2, "CAliasAction::GetButton", "Alias action is not of ALIAS_BUTTON type");
    return nullptr;
  }
  return m_button;
}

CAliasAction& CAliasAction::operator=(const CAliasAction& other) {
  if (&other == this) return *this;
  if (other.m_kind < ALIAS_JUMP || other.m_kind > ALIAS_DEVICE) {
    AliasLog(4, "CAliasAction::operator`='", "RHS is an invalid Alias Type");
    return *this;
  }
  // GetKey also resolves a key known only by device hint and id, so the copy gets a real, counted
  // key where the source had none.
  CKeyElement* otherKey = other.m_kind == ALIAS_KEY ? other.GetKey() : nullptr;
  // Comes before the new kind is stored, so that a counted device is still recognised as one.
  ClearTargets();
  m_keyId = 0;
  m_kind = other.m_kind;
  switch (m_kind) {
    case ALIAS_JUMP:
      SetPage(other.m_page);
      break;
    case ALIAS_KEY:
      SetKey(otherKey);
      // SetKey(nullptr) has just set the id to 0. For a source with id 5 and no key to be found,
      // this puts the 5 back, so the copy still knows which key was meant.
      if (!otherKey) m_keyId = other.m_keyId;
      break;
    case ALIAS_BUTTON:
      SetButton(other.m_button);
      break;
    default:
      SetDevice(other.m_device);
      break;
  }
  return *this;
}

// Compares targets by identity, not content. Two pages with equal labels, or a page and its copy
// in another configuration, make the aliases differ.
bool CAliasAction::operator==(const CAliasAction& o) const {
  if (m_kind != o.m_kind) return false;
  switch (m_kind) {
    case ALIAS_JUMP:
      return m_page == o.m_page;
    case ALIAS_KEY:
      return m_key == o.m_key;
    case ALIAS_BUTTON:
      return m_button == o.m_button;
    case ALIAS_DEVICE:
      return m_device == o.m_device;
    default:
      return true;
  }
}

// Meant to run once per load, after the elements have been read. It ends by zeroing the
// identifiers, and 0 means no target, so a second run would clear the target and mark the action
// unused. A missing manager has the same effect as a target that isn't found.
void CAliasAction::ResolveAfterLoad() {
  m_used = true;
  CDataManager* m = m_manager;
  switch (m_kind) {
    case ALIAS_JUMP: {
      CPageElement* page = m && m_pageXmlId ? m->FindPage(m_pageXmlId) : nullptr;
      ClearTargets();
      m_keyId = 0;
      if (page)
        SetPage(page);
      else
        m_used = false;
      break;
    }
    case ALIAS_KEY: {
      CDeviceElement* device = m && m_deviceXmlId ? m->FindDevice(m_deviceXmlId) : nullptr;
      CKeyElement* key = device ? device->FindKey(m_keyId) : nullptr;
      // SetKey replaces m_keyId with the key's own id, so the loaded id is saved here and put back
      // below. It also survives when no key is found.
      int keyId = m_keyId;
      ClearTargets();
      if (key)
        SetKey(key);
      else
        m_used = false;
      m_keyId = keyId;
      break;
    }
    case ALIAS_BUTTON: {
      CButtonElement* button = m && m_buttonXmlId ? m->FindButton(m_buttonXmlId) : nullptr;
      ClearTargets();
      m_keyId = 0;
      if (button)
        SetButton(button);
      else
        m_used = false;
      break;
    }
    case ALIAS_DEVICE: {
      CDeviceElement* device = m && m_deviceXmlId ? m->FindDevice(m_deviceXmlId) : nullptr;
      ClearTargets();
      m_keyId = 0;
      if (device)
        SetDevice(device);
      else
        m_used = false;
      break;
    }
    default:
      AliasLog(4, "CAliasAction::ResolveAfterLoad", "Alias Type was never set to a valid value");
      break;
  }
  m_deviceXmlId = m_pageXmlId = m_buttonXmlId = 0;
}

// The arguments narrow the removal: a device alone means the whole device goes, while a page,
// items or keys mean just that part of it. The action answers yes only if its target is within
// that part.
bool CAliasAction::OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                     CKeyArray* keys) {
  switch (m_kind) {
    case ALIAS_JUMP:
      if (items || keys) return false;
      // A given page decides alone. Removing page A of a device leaves a jump to page B of the
      // same device in place.
      if (page) return page == m_page;
      return device && m_page && m_page->GetParentDevice() == device;
    case ALIAS_KEY:
      if (page || items) return false;
      // Only the listed keys go, so a key alias to another key of the same device answers no.
      if (keys)
        return !keys->empty() && m_key &&
               std::find(keys->begin(), keys->end(), m_key) != keys->end();
      return device && m_key && m_key->GetParentDevice() == device;
    case ALIAS_BUTTON: {
      if (keys) return false;
      CPageElement* own = m_button ? m_button->GetParentPage() : nullptr;
      if (page) return page == own;
      if (items)
        return m_button && std::find(items->begin(), items->end(), m_button) != items->end();
      return device && own && own->GetParentDevice() == device;
    }
    case ALIAS_DEVICE:
      // Removing a page, buttons or keys leaves the device itself, so each of these must be
      // absent.
      return device && !page && !items && !keys && device == m_device;
    default:
      return false;
  }
}

// Replaces what the table knows and keeps the rest, so a target without an entry may still be
// foreign afterwards. Members that don't belong to the kind are cleared along the way.
void CAliasAction::Substitute(CSubstitutionTable* table) {
  if (!table) return;
  // Worked out before the switch, because the branches below may clear or overwrite m_device.
  CDeviceElement* replacementDevice = m_device;
  if (m_device) {
    if (CDeviceElement* r = table->Lookup(m_device)) replacementDevice = r;
  }
  switch (m_kind) {
    case ALIAS_JUMP:
      if (CPageElement* r = m_page ? table->Lookup(m_page) : nullptr) SetPage(r);
      ClearDevice();
      ClearButton();
      m_keyId = 0;
      break;
    case ALIAS_KEY:
      if (CKeyElement* r = m_key ? table->Lookup(m_key) : nullptr) {
        SetKey(r);
      }
      // Assigned directly and uncounted, as ClearDevice expects for a key alias. The hint is kept
      // only if it lies in this action's own configuration, because HasForeignReferences looks at
      // the key and would not notice a foreign hint.
      m_device = replacementDevice && replacementDevice->GetDataManager() == m_manager
                     ? replacementDevice
                     : nullptr;
      ClearPage();
      ClearButton();
      break;
    case ALIAS_BUTTON:
      if (CButtonElement* r = m_button ? table->Lookup(m_button) : nullptr) SetButton(r);
      ClearDevice();
      ClearPage();
      m_keyId = 0;
      break;
    case ALIAS_DEVICE:
      if (replacementDevice != m_device) SetDevice(replacementDevice);
      ClearPage();
      ClearButton();
      m_keyId = 0;
      break;
    default:
      break;
  }
}

bool CAliasAction::HasForeignReferences() const {
  const CDataElement* target = nullptr;
  switch (m_kind) {
    case ALIAS_JUMP:
      target = m_page;
      break;
    case ALIAS_KEY:
      target = m_key;
      break;
    case ALIAS_BUTTON:
      target = m_button;
      break;
    case ALIAS_DEVICE:
      target = m_device;
      break;
    default:
      break;
  }
  // Without a target there is nothing foreign, so an alias with an empty reference answers no.
  return target && target->GetDataManager() != m_manager;
}

void CAliasAction::RemoveForeignReferences() {
  // Clears the device hint too, but leaves the kind and the key id.
  if (HasForeignReferences()) ClearTargets();
}

std::string CAliasAction::GetDescription() {
  auto deviceLabel = [](CDeviceElement* d) { return d ? d->GetLabelText() : std::string(); };
  switch (m_kind) {
    case ALIAS_JUMP:
      return FormatStringById(IDS_ALIAS_JUMP_DESCRIPTION, deviceLabel(GetTargetDevice()).c_str(),
                              m_page ? m_page->GetLabelText().c_str() : "");
    case ALIAS_KEY: {
      CKeyElement* key = m_key;
      std::string label = key ? key->GetLabelText() : std::string();
      // A key without a label is described by its hard key name, so the text still says which key
      // is meant.
      if (label.empty() && key) label = key->GetHardKeyName();
      return FormatStringById(IDS_ALIAS_KEY_DESCRIPTION, deviceLabel(GetTargetDevice()).c_str(),
                              label.c_str());
    }
    case ALIAS_BUTTON: {
      std::string raw = m_button ? m_button->GetLabel() : std::string();
      std::string label;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // A line break in the label becomes one space, so "Vol\r\nUp" reads "Vol Up". The second
        // character is skipped with the extra step, and a lone \r or \n is copied as it is.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
          label.push_back(' ');
          ++i;
        } else {
          label.push_back(raw[i]);
        }
      }
      CPageElement* page = GetTargetPage();
      return FormatStringById(IDS_ALIAS_BUTTON_DESCRIPTION, deviceLabel(GetTargetDevice()).c_str(),
                              page ? page->GetLabelText().c_str() : "", label.c_str());
    }
    case ALIAS_DEVICE:
      return FormatStringById(IDS_ALIAS_DEVICE_DESCRIPTION, deviceLabel(m_device).c_str());
    default:
      return std::string();
  }
}

// Without a target the factory creates an action that belongs to no configuration. The assignment
// copies the pointers themselves, so a clone for another configuration starts out with a foreign
// target.
CActionProperty* CAliasAction::Clone(CDataManager* target) {
  CAliasAction* a = target ? target->CreateAliasAction()
                           : CDataFactory::GetInstance()->CreateAliasAction(nullptr);
  if (a) *a = *this;
  return a;
}

// Null, the action itself or another kind leaves this action unchanged. The kind test is what
// makes the cast below valid.
CActionProperty* CAliasAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CAliasAction*>(other);
  return this;
}

bool CAliasAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CAliasAction*>(other);
}

// Prints the members as they are, whatever the kind, so the device line of a key alias shows its
// hint and the key id appears even when the key is missing.
std::string CAliasAction::Dump() {
  std::string s = "ALIAS ACTION\r\n" + BaseDump();
  s += StrFormat("Alias Type\t\t: %s\r\n", AliasTypeName(m_kind));
  s += StrFormat("Identifier of Linked Key\t: %s\r\n", HardKeyName(m_keyId));
  s += m_device ? StrFormat("Associated Device Id\t: %d\r\n", m_device->GetObjectId())
                : "Associated Device\t\t: NULL\r\n";
  s += m_page ? StrFormat("Associated Page Id\t\t: %d\r\n", m_page->GetObjectId())
              : "Associated Page\t\t: NULL\r\n";
  s += m_button ? StrFormat("Associated Button Id\t: %d\r\n", m_button->GetObjectId())
                : "Associated Button\t\t: NULL\r\n";
  s += m_key ? StrFormat("Associated Key Id\t: %d\r\n", m_key->GetObjectId())
             : "Associated Key\t\t: NULL\r\n";
  return s + "\r\n";
}
