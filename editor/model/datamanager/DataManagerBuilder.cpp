// What the XML layer calls while it reads a configuration (add by XML id,
// set) and while it writes one (counts and getters), with the progress it
// reports.
#include "../datamodel/ControlPanelSettings.h"
#include "../datamodel/ExtDataProperty.h"
#include "DataManager.h"
#include "logbrook/Logbrook.h"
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

// ---------------------------------------------------------------- add by id

template <class T, class Table, class Make>
T* CDataManager::AddByXmlId(Table& table, int xmlId, const char* method, Make make) {
  // An id seen before gives back its first object, so the reader may name an element before
  // defining it and both mentions end in one object.
  if (T* found = table.Lookup(xmlId)) return found;
  T* object = make();
  if (!object) {
    // A failed creation leaves the table untouched: the caller gets null, and a later call with
    // the same id tries again.
    KP_LOG(4, method, "Object creation failed");
    return nullptr;
  }
  table.SetAt(xmlId, object);
  // The object carries its id as well, because later code starts from the object: the duplicate
  // image log and the extender removal in PostMerge both ask it for GetXmlId.
  object->SetXmlId(xmlId);
  return object;
}

// Actions of every kind share one table, so an entry counts as found only if it is also of kind T;
// the cast gives null for a free id and for another kind alike. If id 12 was added as a delay
// action, AddSoundAction(12) makes a sound action, puts the delay action on m_displacedActions and
// lets the table answer the sound action from then on.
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
  // From here the table no longer knows the earlier action. DeleteOrphans reaches it only through
  // m_displacedActions, and frees it if no action list took it.
  m_actionTable.SetAt(xmlId, object);
  object->SetXmlId(xmlId);
  return object;
}

// The device is filed in m_deviceTable alone here. It joins the configuration when
// ResolveDeviceChain reaches it or when it is set as system or home device; otherwise
// DeleteOrphans frees it.
IXmlDevice* CDataManager::AddDevice(const int& id) {
  return AddByXmlId<CDeviceElement>(m_deviceTable, id, "CDataManager::AddDevice",
                                    [this] { return CreateDevice(false); });
}
// A page outlives the read only if its parent device also lists it.
IXmlPage* CDataManager::AddPage(const int& id) {
  return AddByXmlId<CPageElement>(m_pageTable, id, "CDataManager::AddPage",
                                  [this] { return CreatePage(); });
}
// Kept after the read on the same terms as a page: the key's parent device must contain it.
IXmlKey* CDataManager::AddKey(const int& id) {
  return AddByXmlId<CKeyElement>(m_keyTable, id, "CDataManager::AddKey",
                                 [this] { return CreateKey(); });
}
// Buttons, panels, status fields and groups must end up in a group or in their parent page's item
// list, or the sweep after the read deletes them.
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
// The list must be given a parent element before the read ends, since DeleteOrphans frees lists
// without one.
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
// Survives the read only with an owner device.
IXmlExtendedData* CDataManager::AddExtendedData(const int& id) {
  return AddByXmlId<CExtDataProperty>(m_extDataTable, id, "CDataManager::AddExtendedData",
                                      [this] { return CreateExtendedData(); });
}
// The table entry is provisional: EliminateDuplicateImages loads the picture, then either lists
// this object or replaces it by an equal one.
IXmlImage* CDataManager::AddImage(const int& id) {
  return AddByXmlId<CImageProperty>(m_imageTable, id, "CDataManager::AddImage",
                                    [this] { return CreateImageProperty(); });
}
// PostLoad and PostMerge copy these table entries into m_extenders, then take out again those that
// are not in use.
IXmlExtender* CDataManager::AddExtender(const int& id) {
  return AddByXmlId<CExtenderElement>(m_extenderTable, id, "CDataManager::AddExtender",
                                      [this] { return CreateExtender(false); });
}

// Repeated calls share one object, which the manager owns. Merge moves the current settings aside
// before it reads, so the merged file fills a separate object that is dropped when the old one
// returns.
IXmlControlPanelSettings* CDataManager::CreateControlPanelSettings() {
  if (!m_settings) m_settings = std::make_unique<CControlPanelSettings>(this);
  return m_settings.get();
}

// AddDevice makes the device if its own element has not been read yet. FindDevice then fetches it
// by its concrete type, as AddDevice hands out only the interface.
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

// The role set first wins. If device 3 is already the system device, SetHomeDevice(3) logs and
// leaves the home device as it was; if none is set by the end of the read, EnsureSystemAndHome
// makes one.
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

// The getters with an out pointer deliver the same pointer both ways, null included, and out
// itself may be null. The manager still owns the object.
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

// Null while a file that has not named its system device is being read; PostLoad and PostMerge
// call EnsureSystemAndHome to fill the gap.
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

// Gives the vendor name, or an empty string when no document is attached.
std::string CDataManager::GetDocumentText() {
  return m_document ? m_document->GetVendorName() : std::string();
}
// The second text is the model name, with the same empty result without a document.
std::string CDataManager::GetDocumentText2() {
  return m_document ? m_document->GetModelName() : std::string();
}

// Unlike CreateControlPanelSettings this makes nothing, so it can return null before a load has
// finished.
IXmlControlPanelSettings* CDataManager::GetControlPanelSettings(IXmlControlPanelSettings** out) {
  IXmlControlPanelSettings* r = m_settings.get();
  if (out) *out = r;
  return r;
}

void CDataManager::SetStatus(int percent, const char* text) {
  // Percentage and text change under one lock, so GetStatus cannot pair a new number with an old
  // text. The mutex is not recursive: do not call either method while holding it.
  std::lock_guard<std::mutex> lock(m_statusMutex);
  m_progress = percent;
  // A std::string must not be assigned a null pointer, so null becomes an empty text.
  m_progressText = text ? text : "";
}

void CDataManager::GetStatus(int& percent, std::string& text) const {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  percent = m_progress;
  // The text is copied while the lock is held, so the caller's string is unaffected by later
  // updates.
  text = m_progressText;
}

void CDataManager::ExpectCounts(const tagXmlCounts& counts) {
  // Most items are buttons; the other item tables stay small.
  auto grow = [](auto& table, int more) {
    // Only room is reserved, so a wrong count costs memory or speed but loses no entry. A table of
    // 200 entries expecting 50 more reserves 250; zero and negative counts are ignored.
    if (more > 0) table.Reserve(static_cast<std::size_t>(table.GetCount()) + more);
  };
  grow(m_deviceTable, counts.devices);
  grow(m_pageTable, counts.pages);
  grow(m_buttonTable, counts.items);
  grow(m_keyTable, counts.keys);
  grow(m_actionListTable, counts.actionLists);
  // One count covers all action kinds, as they share this table.
  grow(m_actionTable, counts.actions);
}
