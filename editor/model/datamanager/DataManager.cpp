// The root of one configuration: its life as an object, the ids it hands
// out, its XML-id tables and the system and home devices. The rest of the
// root lives beside it: the builder and getter interface the XML layer
// calls (DataManagerBuilder), the device and extender lists
// (DataManagerLists), image sources and uses (DataManagerImages), notices
// and the index of who refers to an element (DataManagerNotices), post-load
// resolution, save preparation, compaction and clearing
// (DataManagerLifeCycle), and reading and writing files (DataManagerFiles).
#include "DataManager.h"

#include <unordered_set>

#include "../datamodel/ControlPanelSettings.h"
#include "../datamodel/ExtDataProperty.h"
#include "DataFactory.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace {

// Managers alive now: an element may outlive the manager it was made in (a
// replica on the clipboard), and then it must not reach back into it.
std::mutex g_liveManagersMutex;
// The set is a local static, so it exists by the time the first manager registers, even one built
// during static initialization. Callers hold g_liveManagersMutex for as long as they use the
// returned reference.
std::unordered_set<const CDataManager*>& LiveManagers() {
  static std::unordered_set<const CDataManager*> live;
  return live;
}

}  // namespace

// The settings are made before the manager registers, so if making them throws, no address of a
// half-built manager stays in the set.
CDataManager::CDataManager() {
  m_settings = std::make_unique<CControlPanelSettings>(this);
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  LiveManagers().insert(this);
}

// Clear must run before the lock is taken: elements freed by it call ForgetFreedElement, which
// locks the same non-recursive mutex and would deadlock. The manager is still registered then, so
// its remembered targets are dropped as their elements go. Members are destroyed after this body,
// when the manager is already out of the set, and an element freed that late leaves it alone.
CDataManager::~CDataManager() {
  Clear();
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  LiveManagers().erase(this);
}

// ---------------------------------------------------------------- remembered targets

void CDataManager::SetLastJumpTarget(CDeviceElement* device, CPageElement* page) {
  m_jumpDevice = device;
  m_jumpPage = page;
  // Slots 0 and 1 belong to the jump and 2 to 5 to the alias; ForgetFreedElement relies on this
  // numbering. The conversion to the base pointer is done now, while the objects are alive.
  m_targetElements[0] = device;
  m_targetElements[1] = page;
}

// Stores each target twice, typed for the dialogs and as a base pointer for comparison; both
// copies must change together. Null is allowed for a part that was not chosen.
void CDataManager::SetLastAliasTarget(CDeviceElement* d, CPageElement* p, CKeyElement* k,
                                      CButtonElement* b) {
  m_aliasDevice = d, m_aliasPage = p, m_aliasKey = k, m_aliasButton = b;
  m_targetElements[2] = d;
  m_targetElements[3] = p;
  m_targetElements[4] = k;
  m_targetElements[5] = b;
}

// Goes through the setters so that the typed pointers and the comparison slots are emptied
// together.
void CDataManager::ClearTargets() {
  SetLastJumpTarget(nullptr, nullptr);
  SetLastAliasTarget(nullptr, nullptr, nullptr, nullptr);
}

// The manager pointer may be stale, so it is only compared by address until the set confirms that
// it is alive. Example: a page remembered in slot 1 and slot 3 clears both the jump and the alias
// target, while a key in slot 4 clears the alias alone.
void CDataManager::ForgetFreedElement(CDataManager* manager, const CDataElement* element) {
  // A null element would match any empty slot and drop a target that is still good.
  if (!manager || !element) return;
  // Held to the end, so that the manager cannot leave the set between the check and the changes;
  // the setters called below take no lock themselves.
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  if (!LiveManagers().count(manager)) return;
  const auto* t = manager->m_targetElements;
  // A jump or an alias target is a whole: losing any part drops it.
  if (t[0] == element || t[1] == element) manager->SetLastJumpTarget(nullptr, nullptr);
  if (t[2] == element || t[3] == element || t[4] == element || t[5] == element)
    manager->SetLastAliasTarget(nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- create

namespace {
// Counts up first and then assigns: with the counter at 0 the first object gets id 1. A null from
// the factory passes through and uses up no number.
template <class T>
T* Numbered(T* object, int& counter) {
  if (object) object->SetId(++counter);
  return object;
}
}  // namespace

CExtenderElement* CDataManager::CreateExtender(bool ports) {
  return Numbered(CDataFactory::GetInstance()->CreateExtender(this, ports), m_extenderCounter);
}
// The id is set after the constructor has returned, so whatever the constructor does with the keys
// flag happens before the device has this number.
CDeviceElement* CDataManager::CreateDevice(bool keys) {
  return Numbered(CDataFactory::GetInstance()->CreateDevice(this, keys), m_deviceCounter);
}
CPageElement* CDataManager::CreatePage() {
  return Numbered(CDataFactory::GetInstance()->CreatePage(this), m_pageCounter);
}
// Buttons, panels, status fields and groups draw on one counter, so their ids do not collide
// across these kinds: a button, a panel and a group made in turn from 0 get 1, 2 and 3.
CButtonElement* CDataManager::CreateButton() {
  return Numbered(CDataFactory::GetInstance()->CreateButton(this), m_itemCounter);
}
CPanelElement* CDataManager::CreatePanel() {
  return Numbered(CDataFactory::GetInstance()->CreatePanel(this), m_itemCounter);
}
CStatusFieldElement* CDataManager::CreateStatusField() {
  return Numbered(CDataFactory::GetInstance()->CreateStatusField(this), m_itemCounter);
}
CGroupElement* CDataManager::CreateGroup() {
  return Numbered(CDataFactory::GetInstance()->CreateGroup(this), m_itemCounter);
}
// Keys count separately from items, so a key and a button may carry the same number; an id
// identifies an object only together with its kind.
CKeyElement* CDataManager::CreateKey() {
  return Numbered(CDataFactory::GetInstance()->CreateKey(this), m_keyCounter);
}
CActionListProperty* CDataManager::CreateActionList() {
  return Numbered(CDataFactory::GetInstance()->CreateActionList(this), m_actionListCounter);
}
// Actions of every kind share m_actionCounter, so an IR action followed by an alias action gets
// consecutive ids. The lists that hold actions have a counter of their own.
CIrAction* CDataManager::CreateIrAction() {
  return Numbered(CDataFactory::GetInstance()->CreateIrAction(this), m_actionCounter);
}
CAliasAction* CDataManager::CreateAliasAction() {
  return Numbered(CDataFactory::GetInstance()->CreateAliasAction(this), m_actionCounter);
}
CSoundAction* CDataManager::CreateSoundAction() {
  return Numbered(CDataFactory::GetInstance()->CreateSoundAction(this), m_actionCounter);
}
CRelayAction* CDataManager::CreateRelayAction() {
  return Numbered(CDataFactory::GetInstance()->CreateRelayAction(this), m_actionCounter);
}
CDelayAction* CDataManager::CreateDelayAction() {
  return Numbered(CDataFactory::GetInstance()->CreateDelayAction(this), m_actionCounter);
}
CLegacyAction* CDataManager::CreateLegacyAction() {
  return Numbered(CDataFactory::GetInstance()->CreateLegacyAction(this), m_actionCounter);
}
CSpecialAction* CDataManager::CreateSpecialAction() {
  return Numbered(CDataFactory::GetInstance()->CreateSpecialAction(this), m_actionCounter);
}
CRs232Action* CDataManager::CreateRs232Action() {
  return Numbered(CDataFactory::GetInstance()->CreateRs232Action(this), m_actionCounter);
}
CPowerSenseAction* CDataManager::CreatePowerSenseAction() {
  return Numbered(CDataFactory::GetInstance()->CreatePowerSenseAction(this), m_actionCounter);
}
CExtDataProperty* CDataManager::CreateExtendedData() {
  return Numbered(CDataFactory::GetInstance()->CreateExtendedData(this), m_extDataCounter);
}
CImageProperty* CDataManager::CreateImageProperty() {
  return Numbered(CDataFactory::GetInstance()->CreateImageProperty(this), m_imageCounter);
}

// ---------------------------------------------------------------- lookups

// Each object leaves its table under the XML id it carries.
void CDataManager::RemoveImageId(CImageProperty* o) { m_imageTable.RemoveValue(o, o->GetXmlId()); }
// The id is read from the object, so these calls need a live, non-null object that still carries
// the XML id it was entered under.
void CDataManager::RemoveExtendedDataId(CExtDataProperty* o) {
  m_extDataTable.RemoveValue(o, o->GetXmlId());
}
// One table serves all action kinds, so an XML id stands for one action whatever its class.
void CDataManager::RemoveActionId(CActionProperty* o) {
  m_actionTable.RemoveValue(o, o->GetXmlId());
}
void CDataManager::RemoveActionListId(CActionListProperty* o) {
  m_actionListTable.RemoveValue(o, o->GetXmlId());
}
void CDataManager::RemoveKeyId(CKeyElement* o) { m_keyTable.RemoveValue(o, o->GetXmlId()); }
void CDataManager::RemoveGroupId(CGroupElement* o) { m_groupTable.RemoveValue(o, o->GetXmlId()); }
void CDataManager::RemoveStatusFieldId(CStatusFieldElement* o) {
  m_statusFieldTable.RemoveValue(o, o->GetXmlId());
}
void CDataManager::RemovePanelId(CPanelElement* o) { m_panelTable.RemoveValue(o, o->GetXmlId()); }
void CDataManager::RemoveButtonId(CButtonElement* o) {
  m_buttonTable.RemoveValue(o, o->GetXmlId());
}
void CDataManager::RemovePageId(CPageElement* o) { m_pageTable.RemoveValue(o, o->GetXmlId()); }
void CDataManager::RemoveDeviceId(CDeviceElement* o) {
  m_deviceTable.RemoveValue(o, o->GetXmlId());
}
void CDataManager::RemoveExtenderId(CExtenderElement* o) {
  m_extenderTable.RemoveValue(o, o->GetXmlId());
}

// Items are spread over four tables by kind, tried in a fixed order: an id present as both a panel
// and a group gives the panel. The result is null when the last table, the status fields, has no
// match either.
CItemElement* CDataManager::FindItem(const int& id) const {
  if (CItemElement* i = FindButton(id)) return i;
  if (CItemElement* i = FindPanel(id)) return i;
  if (CItemElement* i = FindGroup(id)) return i;
  return FindStatusField(id);
}

// The manager owns this device: setting another one, or null, frees the one before. Passing the
// current device must change nothing, or it would be deleted while still in use.
void CDataManager::SetSystemDevicePtr(CDeviceElement* device) {
  if (device == m_systemDevice) return;
  CDeviceElement* old = m_systemDevice;
  // The new pointer is in place before the old device is deleted, so code run by that deletion
  // never finds the dying device through the manager.
  m_systemDevice = device;
  delete old;
}

// Same ownership and order as for the system device; the caller gives up the device it passes.
void CDataManager::SetHomeDevicePtr(CDeviceElement* device) {
  if (device == m_homeDevice) return;
  CDeviceElement* old = m_homeDevice;
  m_homeDevice = device;
  delete old;
}

// Walks the list in order and returns the first match, so with two devices of type 4
// FindLutronDevice gives the earlier one. The loop tests the type alone.
CDeviceElement* CDataManager::FindDeviceOfType(int type) const {
  for (CDeviceElement* d : m_devices)
    if (d->GetDeviceType() == type) return d;
  return nullptr;
}

// The manager keeps no modified flag of its own; without a document the call has no effect.
void CDataManager::SetModified(bool modified) {
  if (m_document) m_document->SetModifiedFlag(modified);
}
