#include "DataManager.h"

#include <algorithm>
#include <unordered_set>

#include "../datamodel/ControlPanelSettings.h"
#include "../datamodel/ExtDataProperty.h"
#include "DataFactory.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/EditJournal.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace {

// Managers alive now: an element may outlive the manager it was made in (a
// replica on the clipboard), and then it must not reach back into it.
std::mutex g_liveManagersMutex;
std::unordered_set<const CDataManager*>& LiveManagers() {
  static std::unordered_set<const CDataManager*> live;
  return live;
}

}  // namespace

CDataManager::CDataManager() {
  m_settings = std::make_unique<CControlPanelSettings>(this);
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  LiveManagers().insert(this);
}

CDataManager::~CDataManager() {
  Clear();
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  LiveManagers().erase(this);
}

// ---------------------------------------------------------------- remembered targets

void CDataManager::SetLastJumpTarget(CDeviceElement* device, CPageElement* page) {
  m_jumpDevice = device;
  m_jumpPage = page;
  m_targetElements[0] = device;
  m_targetElements[1] = page;
}

void CDataManager::SetLastAliasTarget(CDeviceElement* d, CPageElement* p, CKeyElement* k,
                                      CButtonElement* b) {
  m_aliasDevice = d, m_aliasPage = p, m_aliasKey = k, m_aliasButton = b;
  m_targetElements[2] = d;
  m_targetElements[3] = p;
  m_targetElements[4] = k;
  m_targetElements[5] = b;
}

void CDataManager::ClearTargets() {
  SetLastJumpTarget(nullptr, nullptr);
  SetLastAliasTarget(nullptr, nullptr, nullptr, nullptr);
}

void CDataManager::ForgetFreedElement(CDataManager* manager, const CDataElement* element) {
  if (!manager || !element) return;
  std::lock_guard<std::mutex> lock(g_liveManagersMutex);
  if (!LiveManagers().count(manager)) return;
  const auto* t = manager->m_targetElements;
  // A jump or an alias target is a whole: losing any part drops it.
  if (t[0] == element || t[1] == element) manager->SetLastJumpTarget(nullptr, nullptr);
  if (t[2] == element || t[3] == element || t[4] == element || t[5] == element)
    manager->SetLastAliasTarget(nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- add by id

template <class T, class Table, class Make>
T* CDataManager::AddByXmlId(Table& table, int xmlId, const char* method, Make make) {
  if (T* found = table.Lookup(xmlId)) return found;
  T* object = make();
  if (!object) {
    KP_LOG(4, method, "Object creation failed");
    return nullptr;
  }
  table.SetAt(xmlId, object);
  object->SetXmlId(xmlId);
  return object;
}

template <class T, class Make>
T* CDataManager::AddActionByXmlId(int xmlId, const char* method, Make make) {
  if (T* found = dynamic_cast<T*>(m_actionTable.Lookup(xmlId))) return found;
  T* object = make();
  if (!object) {
    KP_LOG(4, method, "Object creation failed");
    return nullptr;
  }
  // An earlier action of another kind under this id stays where it was
  // attached; the table now answers the new one.
  if (CActionProperty* earlier = m_actionTable.Lookup(xmlId)) m_displacedActions.push_back(earlier);
  m_actionTable.SetAt(xmlId, object);
  object->SetXmlId(xmlId);
  return object;
}

IXmlDevice* CDataManager::AddDevice(const int& id) {
  return AddByXmlId<CDeviceElement>(m_deviceTable, id, "CDataManager::AddDevice",
                                    [this] { return CreateDevice(false); });
}
IXmlPage* CDataManager::AddPage(const int& id) {
  return AddByXmlId<CPageElement>(m_pageTable, id, "CDataManager::AddPage",
                                  [this] { return CreatePage(); });
}
IXmlKey* CDataManager::AddKey(const int& id) {
  return AddByXmlId<CKeyElement>(m_keyTable, id, "CDataManager::AddKey",
                                 [this] { return CreateKey(); });
}
IXmlButton* CDataManager::AddButton(const int& id) {
  return AddByXmlId<CButtonElement>(m_buttonTable, id, "CDataManager::AddButton",
                                    [this] { return CreateButton(); });
}
IXmlPanel* CDataManager::AddPanel(const int& id) {
  return AddByXmlId<CPanelElement>(m_panelTable, id, "CDataManager::AddPanel",
                                   [this] { return CreatePanel(); });
}
IXmlStatusField* CDataManager::AddStatusField(const int& id) {
  return AddByXmlId<CStatusFieldElement>(m_statusFieldTable, id, "CDataManager::AddStatusField",
                                         [this] { return CreateStatusField(); });
}
IXmlGroup* CDataManager::AddGroup(const int& id) {
  return AddByXmlId<CGroupElement>(m_groupTable, id, "CDataManager::AddGroup",
                                   [this] { return CreateGroup(); });
}
IXmlActionList* CDataManager::AddActionList(const int& id) {
  return AddByXmlId<CActionListProperty>(m_actionListTable, id, "CDataManager::AddActionList",
                                         [this] { return CreateActionList(); });
}
IXmlDelayAction* CDataManager::AddDelayAction(const int& id) {
  return AddActionByXmlId<CDelayAction>(id, "CDataManager::AddDelayAction",
                                        [this] { return CreateDelayAction(); });
}
IXmlSoundAction* CDataManager::AddSoundAction(const int& id) {
  return AddActionByXmlId<CSoundAction>(id, "CDataManager::AddSoundAction",
                                        [this] { return CreateSoundAction(); });
}
IXmlIrCodeAction* CDataManager::AddIrCodeAction(const int& id) {
  return AddActionByXmlId<CIrAction>(id, "CDataManager::AddIrCodeAction",
                                     [this] { return CreateIrAction(); });
}
IXmlLegacyAction* CDataManager::AddLegacyAction(const int& id) {
  return AddActionByXmlId<CLegacyAction>(id, "CDataManager::AddLegacyAction",
                                         [this] { return CreateLegacyAction(); });
}
IXmlSpecialAction* CDataManager::AddSpecialAction(const int& id) {
  return AddActionByXmlId<CSpecialAction>(id, "CDataManager::AddSpecialAction",
                                          [this] { return CreateSpecialAction(); });
}
IXmlAliasAction* CDataManager::AddAliasAction(const int& id) {
  return AddActionByXmlId<CAliasAction>(id, "CDataManager::AddAliasAction",
                                        [this] { return CreateAliasAction(); });
}
IXmlRelayAction* CDataManager::AddRelayAction(const int& id) {
  return AddActionByXmlId<CRelayAction>(id, "CDataManager::AddRelayAction",
                                        [this] { return CreateRelayAction(); });
}
IXmlRs232Action* CDataManager::AddRs232Action(const int& id) {
  return AddActionByXmlId<CRs232Action>(id, "CDataManager::AddRs232Action",
                                        [this] { return CreateRs232Action(); });
}
IXmlPowerSenseAction* CDataManager::AddPowerSenseAction(const int& id) {
  return AddActionByXmlId<CPowerSenseAction>(id, "CDataManager::AddPowerSenseAction",
                                             [this] { return CreatePowerSenseAction(); });
}
IXmlExtendedData* CDataManager::AddExtendedData(const int& id) {
  return AddByXmlId<CExtDataProperty>(m_extDataTable, id, "CDataManager::AddExtendedData",
                                      [this] { return CreateExtendedData(); });
}
IXmlImage* CDataManager::AddImage(const int& id) {
  return AddByXmlId<CImageProperty>(m_imageTable, id, "CDataManager::AddImage",
                                    [this] { return CreateImageProperty(); });
}
IXmlExtender* CDataManager::AddExtender(const int& id) {
  return AddByXmlId<CExtenderElement>(m_extenderTable, id, "CDataManager::AddExtender",
                                      [this] { return CreateExtender(false); });
}

IXmlControlPanelSettings* CDataManager::CreateControlPanelSettings() {
  if (!m_settings) m_settings = std::make_unique<CControlPanelSettings>(this);
  return m_settings.get();
}

void CDataManager::SetSystemDevice(const int& xmlId) {
  if (!AddDevice(xmlId)) return;
  CDeviceElement* device = FindDevice(xmlId);
  // One device cannot be both: it would be owned (and freed) twice.
  if (device == m_homeDevice) {
    KP_LOG(4, "CDataManager::SetSystemDevice", "Device is already the home device");
    return;
  }
  SetSystemDevicePtr(device);
}

void CDataManager::SetHomeDevice(const int& xmlId) {
  if (!AddDevice(xmlId)) return;
  CDeviceElement* device = FindDevice(xmlId);
  if (device == m_systemDevice) {
    KP_LOG(4, "CDataManager::SetHomeDevice", "Device is already the system device");
    return;
  }
  SetHomeDevicePtr(device);
}

int CDataManager::GetExtenderCount() { return GetExtenderCountEx(false); }

IXmlImage* CDataManager::GetImage(int index, IXmlImage** out) {
  IXmlImage* r = m_imageProperties.GetAt(index);
  if (out) *out = r;
  return r;
}

IXmlExtender* CDataManager::GetExtender(int index, IXmlExtender** out) {
  IXmlExtender* r = GetExtenderAt(index);
  if (out) *out = r;
  return r;
}

IXmlDevice* CDataManager::GetDevice(int index, IXmlDevice** out) {
  IXmlDevice* r = GetDeviceAt(index, false);
  if (out) *out = r;
  return r;
}

IXmlDevice* CDataManager::GetSystemDevice(IXmlDevice** out) {
  IXmlDevice* r = m_systemDevice;
  if (out) *out = r;
  return r;
}

IXmlDevice* CDataManager::GetHomeDevice(IXmlDevice** out) {
  IXmlDevice* r = m_homeDevice;
  if (out) *out = r;
  return r;
}

std::string CDataManager::GetDocumentText() {
  return m_document ? m_document->GetVendorName() : std::string();
}
std::string CDataManager::GetDocumentText2() {
  return m_document ? m_document->GetModelName() : std::string();
}

IXmlControlPanelSettings* CDataManager::GetControlPanelSettings(IXmlControlPanelSettings** out) {
  IXmlControlPanelSettings* r = m_settings.get();
  if (out) *out = r;
  return r;
}

void CDataManager::SetStatus(int percent, const char* text) {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  m_progress = percent;
  m_progressText = text ? text : "";
}

void CDataManager::GetStatus(int& percent, std::string& text) const {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  percent = m_progress;
  text = m_progressText;
}

// ---------------------------------------------------------------- create

namespace {
template <class T>
T* Numbered(T* object, int& counter) {
  if (object) object->SetId(++counter);
  return object;
}
}  // namespace

CExtenderElement* CDataManager::CreateExtender(bool ports) {
  return Numbered(CDataFactory::GetInstance()->CreateExtender(this, ports), m_extenderCounter);
}
CDeviceElement* CDataManager::CreateDevice(bool keys) {
  return Numbered(CDataFactory::GetInstance()->CreateDevice(this, keys), m_deviceCounter);
}
CPageElement* CDataManager::CreatePage() {
  return Numbered(CDataFactory::GetInstance()->CreatePage(this), m_pageCounter);
}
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
CKeyElement* CDataManager::CreateKey() {
  return Numbered(CDataFactory::GetInstance()->CreateKey(this), m_keyCounter);
}
CActionListProperty* CDataManager::CreateActionList() {
  return Numbered(CDataFactory::GetInstance()->CreateActionList(this), m_actionListCounter);
}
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
void CDataManager::RemoveExtendedDataId(CExtDataProperty* o) {
  m_extDataTable.RemoveValue(o, o->GetXmlId());
}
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

CItemElement* CDataManager::FindItem(const int& id) const {
  if (CItemElement* i = FindButton(id)) return i;
  if (CItemElement* i = FindPanel(id)) return i;
  if (CItemElement* i = FindGroup(id)) return i;
  return FindStatusField(id);
}

void CDataManager::SetSystemDevicePtr(CDeviceElement* device) {
  if (device == m_systemDevice) return;
  CDeviceElement* old = m_systemDevice;
  m_systemDevice = device;
  delete old;
}

void CDataManager::SetHomeDevicePtr(CDeviceElement* device) {
  if (device == m_homeDevice) return;
  CDeviceElement* old = m_homeDevice;
  m_homeDevice = device;
  delete old;
}

CDeviceElement* CDataManager::FindDeviceOfType(int type) const {
  for (CDeviceElement* d : m_devices)
    if (d->GetDeviceType() == type) return d;
  return nullptr;
}

// ---------------------------------------------------------------- device list

int CDataManager::GetDeviceCountEx(bool all) const {
  if (all) return m_devices.GetSize();
  int n = 0;
  for (CDeviceElement* d : m_devices)
    if (!d->IsDeleted()) ++n;
  return n;
}

CDeviceElement* CDataManager::GetDeviceAt(int index, bool raw) const {
  if (raw) return m_devices.GetAt(index);
  return m_deviceCursor.Get(m_devices, index);
}

int CDataManager::AppendDevice(CDeviceElement* device) {
  int i = m_devices.IndexOf(device);
  if (i >= 0) return i;
  return m_devices.Add(device);
}

int CDataManager::InsertDeviceAfter(CDeviceElement* device, CDeviceElement* other) {
  int i = m_devices.IndexOf(device);
  if (i >= 0) return i;
  int at = other ? m_devices.IndexOf(other) : -1;
  int pos = at >= 0 ? at + 1 : 0;
  m_devices.InsertAt(pos, device);
  return pos;
}

int CDataManager::InsertDeviceAt(CDeviceElement* device, int index, bool raw) {
  if (raw) {
    int i = m_devices.IndexOf(device);
    if (i >= 0) return i;
    if (index < 0) index = 0;
    if (index > m_devices.GetSize()) index = m_devices.GetSize();
    m_devices.InsertAt(index, device);
    return index;
  }
  int visible = 0;
  for (int i = 0; i < m_devices.GetSize(); ++i) {
    CDeviceElement* d = m_devices.GetAt(i);
    if (d == device) return visible;
    if (d->IsDeleted()) continue;
    if (visible == index) {
      m_devices.InsertAt(i, device);
      return index;
    }
    ++visible;
  }
  m_devices.Add(device);
  return visible > 0 ? visible - 1 : 0;
}

void CDataManager::RemoveDevice(CDeviceElement* device, bool notify) {
  if (notify) BroadcastElementsRemoved(device, nullptr, nullptr, nullptr);
  m_devices.Remove(device);
}

void CDataManager::DeleteDevice(CDeviceElement* device) {
  if (device) device->SetDeleted(true, true);
}
void CDataManager::UndeleteDevice(CDeviceElement* device) {
  if (device) device->SetDeleted(false, true);
}

int CDataManager::MoveDeviceAfter(CDeviceElement* device, CDeviceElement* other) {
  int from = m_devices.IndexOf(device);
  if (from < 0) return -1;
  if (other == device) return from;
  int target = 0;
  if (other && other != m_systemDevice && other != m_homeDevice) {
    int o = m_devices.IndexOf(other);
    if (o < 0) return from;
    target = o < from ? o + 1 : o;
  }
  if (target == from) return from;
  m_devices.RemoveAt(from);
  m_devices.InsertAt(target, device);
  return target;
}

int CDataManager::MoveDeviceTo(CDeviceElement* device, int index, bool raw) {
  int from = m_devices.IndexOf(device);
  if (from < 0 || index < 0) return -1;
  int target;
  if (raw) {
    target = std::min(index, m_devices.GetSize() - 1);
  } else {
    CDeviceElement* at = GetDeviceAt(index, false);
    if (!at) {
      target = m_devices.GetSize() - 1;
    } else {
      target = m_devices.IndexOf(at);
      if (target > from) --target;
    }
  }
  m_devices.RemoveAt(from);
  m_devices.InsertAt(target, device);
  return raw ? target : index;
}

int CDataManager::GetDeviceIndex(const CDeviceElement* device, bool raw) const {
  if (raw) return m_devices.IndexOf(device);
  if (!device || device->IsDeleted()) return -1;
  int visible = 0;
  for (CDeviceElement* d : m_devices) {
    if (d == device) return visible;
    if (!d->IsDeleted()) ++visible;
  }
  return -1;
}

bool CDataManager::HasVisibleDeviceBefore(const CDeviceElement* device) const {
  int i = m_devices.IndexOf(device);
  for (int j = 0; j < i; ++j)
    if (!m_devices.GetAt(j)->IsDeleted()) return true;
  return false;
}

bool CDataManager::HasVisibleDeviceAfter(const CDeviceElement* device) const {
  int i = m_devices.IndexOf(device);
  if (i < 0) return false;
  for (int j = i + 1; j < m_devices.GetSize(); ++j)
    if (!m_devices.GetAt(j)->IsDeleted()) return true;
  return false;
}

// ---------------------------------------------------------------- extenders

int CDataManager::AppendExtender(CExtenderElement* extender) {
  int i = m_extenders.IndexOf(extender);
  return i >= 0 ? i : m_extenders.Add(extender);
}

void CDataManager::RemoveExtender(CExtenderElement* extender, bool notify) {
  if (notify) BroadcastExtenderChange(extender, nullptr, false, false);
  m_extenders.Remove(extender);
}

int CDataManager::GetExtenderIndex(const CExtenderElement* extender, bool raw) const {
  if (raw) return m_extenders.IndexOf(extender);
  if (!extender || extender->IsDeleted()) return -1;
  int visible = 0;
  for (CExtenderElement* e : m_extenders) {
    if (e == extender) return visible;
    if (!e->IsDeleted()) ++visible;
  }
  return -1;
}

CExtenderElement* CDataManager::GetExtenderAt(int index) const {
  return m_extenderCursor.Get(m_extenders, index);
}

int CDataManager::GetExtenderCountEx(bool all) const {
  if (all) return m_extenders.GetSize();
  int n = 0;
  for (CExtenderElement* e : m_extenders)
    if (!e->IsDeleted()) ++n;
  return n;
}

void CDataManager::DeleteExtender(CExtenderElement* e) {
  if (e) e->SetDeleted(true, true);
}
void CDataManager::UndeleteExtender(CExtenderElement* e) {
  if (e) e->SetDeleted(false, true);
}

CExtenderElement* CDataManager::FindExtenderByNumber(int identifier) const {
  for (CExtenderElement* e : m_extenders)
    if (!e->IsDeleted() && e->GetIdentifier() == identifier) return e;
  return nullptr;
}

void CDataManager::SetModified(bool modified) {
  if (m_document) m_document->SetModifiedFlag(modified);
}

// ---------------------------------------------------------------- images

CImageSource* CDataManager::AddImageSource(CImageSource* source) {
  if (!source) return nullptr;
  if (m_sourceIndex) {
    auto range = m_sourceIndex->equal_range(source->GetHash());
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == source) return source;
      if (it->second->IsEqual(*source)) {
        delete source;
        return it->second;
      }
    }
    m_imageSources.Add(source);
    m_sourceIndex->emplace(source->GetHash(), source);
    return source;
  }
  if (m_imageSources.IndexOf(source) >= 0) return source;
  for (CImageSource* s : m_imageSources) {
    // Size and hash first: a byte comparison only for likely twins.
    if (s->GetBytes().size() == source->GetBytes().size() && s->GetHash() == source->GetHash() &&
        s->IsEqual(*source)) {
      delete source;
      return s;
    }
  }
  m_imageSources.Add(source);
  return source;
}

CImageSource* CDataManager::AddImageSourceCopy(const CImageSource* source) {
  if (!source) return nullptr;
  auto* copy = new CImageSource();
  copy->CopyFrom(*source);
  return AddImageSource(copy);
}

CImageProperty* CDataManager::AddImageUse(CImageSource* source,
                                          const tagTransparency& transparency) {
  if (m_useIndex) {
    for (CImageProperty* p : (*m_useIndex)[source]) {
      if (p->GetTransparency() == transparency) {
        p->SetUsed(true);
        return p;
      }
    }
  } else {
    for (CImageProperty* p : m_imageProperties) {
      if (p->GetImageSource() == source && p->GetTransparency() == transparency) {
        p->SetUsed(true);
        return p;
      }
    }
  }
  CImageProperty* p = CreateImageProperty();
  if (!p) return nullptr;
  p->SetImageSource(source);
  p->SetTransparency(transparency);
  p->SetUsed(true);
  m_imageProperties.Add(p);
  if (m_useIndex) (*m_useIndex)[source].push_back(p);
  return p;
}

// ---------------------------------------------------------------- notices

void CDataManager::BroadcastExtenderChange(CExtenderElement* extender,
                                           CExtenderElement* replacement, bool replaced,
                                           bool typeChanged) {
  auto tell = [&](CDeviceElement* d) {
    CExtenderElement* held = d->GetExtender();
    d->OnExtenderRemoved(extender, replacement, replaced, typeChanged);
    if (m_editJournal && held && d->GetExtender() != held)
      m_editJournal->NoteDeviceExtenderDropped(d, held);
  };
  for (CDeviceElement* d : std::vector<CDeviceElement*>(m_devices.Items())) tell(d);
  if (m_systemDevice) tell(m_systemDevice);
  if (m_homeDevice) tell(m_homeDevice);
  if (m_clipboard) m_clipboard->OnExtenderChange(extender, replacement, replaced, typeChanged);
  if (m_history) m_history->OnExtenderChange(extender, replacement, replaced, typeChanged);
}

CItemArray CDataManager::ButtonsOf(const CItemArray& items) {
  // Only buttons are targets of actions: groups are expanded (nested ones
  // too), the rest is dropped.
  CItemArray open = items;
  CItemArray buttons;
  for (std::size_t i = 0; i < open.size(); ++i) {
    CItemElement* item = open[i];
    if (!item) continue;
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* group = static_cast<CGroupElement*>(item);
      for (int j = 0; j < group->GetItemCount(true); ++j) open.push_back(group->GetItem(j, true));
    } else if (item->GetElementType() == ELEMENT_BUTTON) {
      buttons.push_back(item);
    }
  }
  return buttons;
}

void CDataManager::BroadcastElementsRemoved(CDeviceElement* device, CPageElement* page,
                                            CItemArray* items, CKeyArray* keys) {
  if (items) *items = ButtonsOf(*items);
  DropAnsweringReferrers(device, page, items, keys);
  if (m_clipboard) m_clipboard->OnElementsRemoved(device, page, items, keys);
  if (m_history) m_history->OnElementsRemoved(device, page, items, keys);
}

// ---------------------------------------------------------------- who refers to an element

void CDataManager::NoteReference(const CDataElement* target, CActionProperty* action,
                                 bool refers) {
  CDataManager* m = target && action ? target->GetDataManager() : nullptr;
  if (!m) return;
  if (refers) {
    m->m_referrers[target].push_back(action);
    return;
  }
  auto it = m->m_referrers.find(target);
  if (it == m->m_referrers.end()) return;
  std::vector<CActionProperty*>& actions = it->second;
  auto at = std::find(actions.begin(), actions.end(), action);
  if (at == actions.end()) return;
  actions.erase(at);
  if (actions.empty()) m->m_referrers.erase(it);
}

const std::vector<CActionProperty*>* CDataManager::FindReferrers(const CDataElement* target) const {
  auto it = m_referrers.find(target);
  return it == m_referrers.end() ? nullptr : &it->second;
}

namespace {

// Whether the group (or the page, below) or one of its groups at any depth
// holds the item, deleted ones included, as their own walks see them.
bool GroupHolds(const CGroupElement* group, const CItemElement* wanted) {
  for (int i = 0; i < group->GetItemCount(true); ++i) {
    CItemElement* item = group->GetItem(i, true);
    if (item == wanted) return true;
    if (item && item->GetElementType() == ELEMENT_GROUP &&
        GroupHolds(static_cast<CGroupElement*>(item), wanted))
      return true;
  }
  return false;
}

bool PageHolds(const CPageElement* page, const CItemElement* wanted) {
  for (int i = 0; i < page->GetItemCount(true); ++i) {
    CItemElement* item = page->GetItem(i, true);
    if (item == wanted) return true;
    if (item && item->GetElementType() == ELEMENT_GROUP &&
        GroupHolds(static_cast<CGroupElement*>(item), wanted))
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::pair<CActionListProperty*, std::vector<CActionProperty*>>>
CDataManager::FindAnsweringReferrers(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                     CKeyArray* keys) {
  std::vector<std::pair<CActionListProperty*, std::vector<CActionProperty*>>> found;
  // With nothing named every device passes the notice over.
  if (!device && !page && !items && !keys) return found;
  std::vector<CActionProperty*> asked;
  auto listedUnder = [&](const CDataElement* target) {
    if (const std::vector<CActionProperty*>* found = FindReferrers(target))
      asked.insert(asked.end(), found->begin(), found->end());
  };
  if (device || page) {
    // A device or a page takes what lies in it along; such a removal is rare
    // enough to ask every action that refers to anything.
    for (const auto& [target, actions] : m_referrers)
      asked.insert(asked.end(), actions.begin(), actions.end());
  } else {
    if (items)
      for (CItemElement* item : *items) listedUnder(item);
    if (keys)
      for (CKeyElement* key : *keys) listedUnder(key);
  }
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());

  // The device of the configuration that holds the page. The page is only
  // compared with the devices' own lists: a parent pointer kept by an element
  // out of the configuration may point at a page already freed.
  auto ownerOfPage = [&](const CPageElement* p) -> CDeviceElement* {
    if (!p) return nullptr;
    for (CDeviceElement* d : m_devices)
      if (d->ContainsPage(p)) return d;
    for (CDeviceElement* d : {m_systemDevice, m_homeDevice})
      if (d && d->ContainsPage(p)) return d;
    return nullptr;
  };
  auto isOwnDevice = [&](const CDeviceElement* d) {
    return d && (d == m_systemDevice || d == m_homeDevice || m_devices.IndexOf(d) >= 0);
  };
  // A device passes over its own content when it alone goes.
  auto deviceSkips = [&](const CDeviceElement* d) {
    return !page && !items && !keys && (!device || device == d);
  };
  auto reached = [&](const CActionListProperty* list) {
    CDataElement* owner = list->GetParentElement();
    if (!owner) return false;
    switch (owner->GetElementType()) {
      case ELEMENT_KEY: {
        auto* key = static_cast<CKeyElement*>(owner);
        CDeviceElement* d = key->GetParentDevice();
        return key->PeekActionList() == list && isOwnDevice(d) && d->ContainsKey(key) &&
               !deviceSkips(d);
      }
      case ELEMENT_BUTTON: {
        auto* button = static_cast<CButtonElement*>(owner);
        if (button->PeekActionList() != list) return false;
        if (items && std::find(items->begin(), items->end(), button) != items->end()) return false;
        CPageElement* p = button->GetParentPage();
        CDeviceElement* d = ownerOfPage(p);
        if (!d || deviceSkips(d) || (p == page && !items)) return false;
        return PageHolds(p, button);
      }
      default:
        // Lists of other elements are not walked.
        return false;
    }
  };

  // The answering actions by list, each list's in its own order, so that
  // every list frees them as its own walk would.
  std::unordered_map<CActionListProperty*, std::vector<CActionProperty*>> doomed;
  for (CActionProperty* a : asked) {
    if (!a->OnElementsRemoved(device, page, items, keys)) continue;
    CActionListProperty* list = a->GetActionList();
    if (!list || !list->ContainsAction(a) || !reached(list)) continue;
    doomed[list].push_back(a);
  }
  for (auto& [list, actions] : doomed) {
    std::sort(actions.begin(), actions.end(),
              [list = list](CActionProperty* x, CActionProperty* y) {
                return list->IndexOfAction(x) < list->IndexOfAction(y);
              });
    found.emplace_back(list, std::move(actions));
  }
  return found;
}

void CDataManager::DropAnsweringReferrers(CDeviceElement* device, CPageElement* page,
                                          CItemArray* items, CKeyArray* keys) {
  // Every list frees its own as its own walk would.
  for (auto& [list, actions] : FindAnsweringReferrers(device, page, items, keys))
    list->DeleteAnswered(actions);
}

std::vector<CActionProperty*> CDataManager::FindVisibleReferrersGoing(CDeviceElement* device,
                                                                      CPageElement* page,
                                                                      const CItemArray* items) {
  CItemArray buttons;
  if (items) buttons = ButtonsOf(*items);
  auto found = FindAnsweringReferrers(device, page, items ? &buttons : nullptr, nullptr);
  // Only lists of what is not marked deleted, anywhere up to its device.
  auto visible = [](CActionListProperty* list) {
    CDataElement* owner = list->GetParentElement();
    if (!owner || owner->IsDeleted()) return false;
    if (owner->GetElementType() == ELEMENT_KEY) {
      CDeviceElement* d = static_cast<CKeyElement*>(owner)->GetParentDevice();
      return d && !d->IsDeleted();
    }
    auto* item = static_cast<CItemElement*>(owner);
    for (CGroupElement* g = item->GetParentGroup(); g; g = g->GetParentGroup())
      if (g->IsDeleted()) return false;
    CPageElement* p = item->GetParentPage();
    CDeviceElement* d = p ? p->GetParentDevice() : nullptr;
    return p && !p->IsDeleted() && d && !d->IsDeleted();
  };
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&](const auto& entry) { return !visible(entry.first); }),
              found.end());
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    return x.second.front()->GetObjectId() < y.second.front()->GetObjectId();
  });
  std::vector<CActionProperty*> actions;
  for (auto& [list, going] : found) actions.insert(actions.end(), going.begin(), going.end());
  return actions;
}

// ---------------------------------------------------------------- life cycle

void CDataManager::EliminateDuplicateImages() {
  m_sourceIndex = std::make_unique<std::unordered_multimap<std::uint64_t, CImageSource*>>();
  for (CImageSource* s : m_imageSources) m_sourceIndex->emplace(s->GetHash(), s);
  std::unordered_map<const CImageSource*, std::vector<CImageProperty*>> uses;
  for (CImageProperty* p : m_imageProperties) uses[p->GetImageSource()].push_back(p);
  for (auto& [xmlId, image] : m_imageTable.Entries()) {
    if (!image->LoadImage()) {
      KP_LOG(4, "CDataManager::EliminateDuplicateImages",
             StrFormat("Image %d could not be loaded", xmlId));
      // A picture that was read but refused names its reason (damaged data,
      // a form the remote cannot show).
      const std::string& why = image->GetLoadError();
      const bool unread = why.empty() || why == "Cannot read image file";
      m_droppedImages.push_back(image->GetFileName() +
                                (image->ResolvePath().empty() ? " (outside the project)"
                                 : unread                     ? " (missing or unreadable)"
                                                              : " (" + why + ")"));
      continue;
    }
    CImageProperty* match = nullptr;
    for (CImageProperty* listed : uses[image->GetImageSource()]) {
      if (listed->IsEqual(*image)) {
        match = listed;
        break;
      }
    }
    if (match) {
      KP_LOG(8, "CDataManager::EliminateDuplicateImages",
             StrFormat("Image %d matches Image %d", xmlId, match->GetXmlId()));
      m_imageTable.SetAt(xmlId, match);
      delete image;
    } else {
      m_imageProperties.Add(image);
      uses[image->GetImageSource()].push_back(image);
    }
  }
  m_sourceIndex.reset();
}

void CDataManager::ResolveDeviceChain() {
  if (m_firstDeviceXmlId == 0) return;
  CDeviceElement* d = FindDevice(m_firstDeviceXmlId);
  while (d) {
    if (m_devices.IndexOf(d) >= 0 || d == m_systemDevice || d == m_homeDevice) break;
    m_devices.Add(d);
    int next = d->GetNextDeviceId();
    if (next == 0) break;
    d = FindDevice(next);
  }
}

void CDataManager::EnsureSystemAndHome() {
  if (!m_systemDevice) {
    m_systemDevice = CreateDevice(true);
    CDeviceElement* t = m_document ? m_document->GetSystemConfigSystemDevice() : nullptr;
    if (m_systemDevice && t && t != m_systemDevice) *m_systemDevice = *t;
  }
  if (m_systemDevice) m_systemDevice->SetDeviceType(DEVICETYPE_SYSTEM);
  if (!m_homeDevice) {
    m_homeDevice = CreateDevice(true);
    CDeviceElement* t = m_document ? m_document->GetSystemConfigHomeDevice() : nullptr;
    if (m_homeDevice && t && t != m_homeDevice) *m_homeDevice = *t;
  }
  if (m_homeDevice) m_homeDevice->SetDeviceType(DEVICETYPE_HOME);
  if (m_homeDevice && m_homeDevice->GetPageCount(true) == 0) {
    CPageElement* page = CreatePage();
    if (page && m_homeDevice->AddPage(page) < 0) delete page;
  }
  if (m_systemDevice && !m_systemDevice->GetSystemPage()) {
    CPageElement* page = CreatePage();
    if (page) {
      page->SetPageType(PAGETYPE_SYSTEM);
      CPageElement* t = m_document ? m_document->GetSystemConfigSystemPage() : nullptr;
      if (t && t != page) {
        *page = *t;
        page->SetPageType(PAGETYPE_SYSTEM);
      }
      if (m_systemDevice->InsertPage(page, 0, true) < 0) delete page;
    }
  }
}

void CDataManager::PostLoad() {
  EliminateDuplicateImages();
  for (int i = 0; i < m_imageProperties.GetSize(); ++i) {
    m_imageCounter = i + 1;
    m_imageProperties.GetAt(i)->SetId(m_imageCounter);
    m_imageProperties.GetAt(i)->ResolveAfterLoad();
  }
  m_extenders.RemoveAll();
  for (auto& [xmlId, extender] : m_extenderTable.Entries()) m_extenders.Add(extender);
  ResolveDeviceChain();
  for (CDeviceElement* d : m_devices) d->AddDefaultHardKeys();
  if (m_systemDevice) m_systemDevice->AddDefaultHardKeys();
  if (m_homeDevice) m_homeDevice->AddDefaultHardKeys();
  for (int i = m_extenders.GetSize() - 1; i >= 0; --i) {
    CExtenderElement* e = m_extenders.GetAt(i);
    e->ResolveAfterLoad();
    if (!e->IsUsed()) {
      m_extenders.RemoveAt(i);
      m_detachedExtenders.Add(e);
    }
  }
  if (m_systemDevice) m_systemDevice->ResolveAfterLoad();
  if (m_homeDevice) m_homeDevice->ResolveAfterLoad();
  for (CDeviceElement* d : std::vector<CDeviceElement*>(m_devices.Items())) d->ResolveAfterLoad();
  EnsureSystemAndHome();
  DeleteOrphans();
  ClearTables();
  m_firstDeviceXmlId = 0;
  m_secondXmlId = 0;
  if (!m_settings) m_settings = std::make_unique<CControlPanelSettings>(this);
}

void CDataManager::DeleteOrphans() {
  // Top-down, so that an orphan's own children go with it; a snapshot entry
  // already freed by its owner has left the table and is skipped. The
  // orphans are picked in one pass over the table (a large one after a read)
  // and each is checked again just before it goes.
  auto sweep = [](auto& table, auto isOwned) {
    std::vector<std::pair<int, decltype(table.Lookup(0))>> orphans;
    table.ForEachEntry([&](int xmlId, auto* object) {
      if (!isOwned(object)) orphans.emplace_back(xmlId, object);
    });
    std::vector<const void*> freed;
    for (auto& [xmlId, object] : orphans) {
      if (table.Lookup(xmlId) != object) continue;
      // One object may stand under two ids (a folded duplicate image).
      if (std::find(freed.begin(), freed.end(), object) != freed.end()) continue;
      if (!isOwned(object)) {
        freed.push_back(object);
        delete object;
      }
    }
  };
  sweep(m_deviceTable, [this](CDeviceElement* d) {
    return d == m_systemDevice || d == m_homeDevice || m_devices.IndexOf(d) >= 0;
  });
  sweep(m_pageTable, [](CPageElement* p) {
    return p->GetParentDevice() && p->GetParentDevice()->ContainsPage(p);
  });
  auto itemOwned = [](CItemElement* i) {
    if (i->GetParentGroup()) return true;
    return i->GetParentPage() && i->GetParentPage()->GetItemIndex(i, true) >= 0;
  };
  sweep(m_groupTable, itemOwned);
  sweep(m_buttonTable, itemOwned);
  sweep(m_panelTable, itemOwned);
  sweep(m_statusFieldTable, itemOwned);
  sweep(m_keyTable, [](CKeyElement* k) {
    return k->GetParentDevice() && k->GetParentDevice()->ContainsKey(k);
  });
  sweep(m_actionListTable, [](CActionListProperty* l) { return l->GetParentElement() != nullptr; });
  sweep(m_actionTable, [](CActionProperty* a) { return a->GetActionList() != nullptr; });
  for (CActionProperty* a : m_displacedActions)
    if (!a->GetActionList()) delete a;
  m_displacedActions.clear();
  sweep(m_extDataTable, [](CExtDataProperty* x) { return x->GetOwnerDevice() != nullptr; });
  sweep(m_imageTable, [this](CImageProperty* p) { return m_imageProperties.IndexOf(p) >= 0; });
}

void CDataManager::PrepareSave() {
  m_useIndex =
      std::make_unique<std::unordered_map<const CImageSource*, std::vector<CImageProperty*>>>();
  for (CImageProperty* p : m_imageProperties) {
    p->SetUsed(false);
    (*m_useIndex)[p->GetImageSource()].push_back(p);
  }
  for (CExtenderElement* e : m_extenders) e->PrepareSave();
  if (m_systemDevice) m_systemDevice->PrepareSave();
  if (m_homeDevice) m_homeDevice->PrepareSave();
  for (CDeviceElement* d : m_devices) d->PrepareSave();
  m_useIndex.reset();
  for (CImageProperty* p : m_imageProperties) p->PrepareSave();
}

void CDataManager::Compact() {
  for (int i = 0; i < m_devices.GetSize();) {
    CDeviceElement* d = m_devices.GetAt(i);
    if (!d->IsDeleted()) {
      ++i;
      continue;
    }
    KP_LOG(
        8, "CDataManager::Compact",
        StrFormat("Device %d \"%s\" being destroyed", d->GetObjectId(), d->GetLabelText().c_str()));
    m_devices.RemoveAt(i);
    // Deleted without notice (or restored references since): tell the
    // holders now, before the memory goes.
    if (d->IsReferenced()) BroadcastElementsRemoved(d, nullptr, nullptr, nullptr);
    d->ReleaseReferences();
    delete d;
  }
  for (int i = 0; i < m_extenders.GetSize();) {
    CExtenderElement* e = m_extenders.GetAt(i);
    if (!e->IsDeleted()) {
      ++i;
      continue;
    }
    KP_LOG(8, "CDataManager::Compact",
           StrFormat("Extender %d \"%s\" being destroyed", e->GetObjectId(), e->GetName().c_str()));
    m_extenders.RemoveAt(i);
    delete e;
  }
  for (int i = 0; i < m_imageProperties.GetSize();) {
    CImageProperty* p = m_imageProperties.GetAt(i);
    if (p->IsUsed()) {
      ++i;
      continue;
    }
    KP_LOG(8, "CDataManager::Compact", StrFormat("Image %d being destroyed", p->GetObjectId()));
    m_imageProperties.RemoveAt(i);
    delete p;
  }
  std::vector<CImageSource*> keep;
  for (CImageSource* s : m_imageSources) {
    if (s->GetRefCount() <= 0) {
      // An image property may still point at it; it loses its data.
      for (CImageProperty* p : m_imageProperties)
        if (p->GetImageSource() == s) p->SetImageSource(nullptr);
      delete s;
    } else {
      keep.push_back(s);
    }
  }
  m_imageSources.RemoveAll();
  for (CImageSource* s : keep) m_imageSources.Add(s);
  if (m_systemDevice) m_systemDevice->Compact();
  if (m_homeDevice) m_homeDevice->Compact();
  for (CDeviceElement* d : m_devices) d->Compact();
  for (CExtenderElement* e : m_extenders) e->Compact();
}

void CDataManager::ExpectCounts(const tagXmlCounts& counts) {
  // Most items are buttons; the other item tables stay small.
  auto grow = [](auto& table, int more) {
    if (more > 0) table.Reserve(static_cast<std::size_t>(table.GetCount()) + more);
  };
  grow(m_deviceTable, counts.devices);
  grow(m_pageTable, counts.pages);
  grow(m_buttonTable, counts.items);
  grow(m_keyTable, counts.keys);
  grow(m_actionListTable, counts.actionLists);
  grow(m_actionTable, counts.actions);
}

void CDataManager::ClearTables() {
  m_extenderTable.RemoveAll();
  m_deviceTable.RemoveAll();
  m_pageTable.RemoveAll();
  m_buttonTable.RemoveAll();
  m_panelTable.RemoveAll();
  m_statusFieldTable.RemoveAll();
  m_groupTable.RemoveAll();
  m_keyTable.RemoveAll();
  m_actionListTable.RemoveAll();
  m_actionTable.RemoveAll();
  m_extDataTable.RemoveAll();
  m_imageTable.RemoveAll();
}

void CDataManager::Clear() {
  // Counted references are let go first, so that deleting one element
  // never broadcasts to another that is already gone.
  for (CDeviceElement* d : m_devices) d->ReleaseReferences();
  if (m_systemDevice) m_systemDevice->ReleaseReferences();
  if (m_homeDevice) m_homeDevice->ReleaseReferences();
  // Objects the reader made but no one took are freed before their owners'
  // lists go, while the tables still know them.
  DeleteOrphans();
  while (!m_extenders.IsEmpty()) {
    CExtenderElement* e = m_extenders.GetAt(0);
    m_extenders.RemoveAt(0);
    delete e;
  }
  while (!m_detachedExtenders.IsEmpty()) {
    CExtenderElement* e = m_detachedExtenders.GetAt(0);
    m_detachedExtenders.RemoveAt(0);
    delete e;
  }
  CDeviceElement* system = m_systemDevice;
  m_systemDevice = nullptr;
  delete system;
  CDeviceElement* home = m_homeDevice;
  m_homeDevice = nullptr;
  delete home;
  while (!m_devices.IsEmpty()) {
    CDeviceElement* d = m_devices.GetAt(0);
    m_devices.RemoveAt(0);
    delete d;
  }
  while (!m_imageProperties.IsEmpty()) {
    CImageProperty* p = m_imageProperties.GetAt(0);
    m_imageProperties.RemoveAt(0);
    delete p;
  }
  while (!m_imageSources.IsEmpty()) {
    CImageSource* s = m_imageSources.GetAt(0);
    m_imageSources.RemoveAt(0);
    delete s;
  }
  // Extenders the reader named but never listed (still only in the table).
  for (auto& [xmlId, e] : m_extenderTable.Entries())
    if (m_extenderTable.Lookup(xmlId) == e) delete e;
  m_settings.reset();
  m_name.clear();
  m_extenderCounter = m_deviceCounter = m_pageCounter = m_itemCounter = m_keyCounter = 0;
  m_actionListCounter = m_actionCounter = m_extDataCounter = m_imageCounter = 0;
  m_firstDeviceXmlId = 0;
  m_secondXmlId = 0;
  ClearTargets();
  m_cancel = false;
  ClearTables();
}
