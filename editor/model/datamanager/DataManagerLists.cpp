// The ordered device list and the extender list: raw positions count the
// elements marked deleted, visible positions skip them.
#include <algorithm>

#include "DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"

// ---------------------------------------------------------------- device list

int CDataManager::GetDeviceCountEx(bool all) const {
  if (all) return m_devices.GetSize();
  int n = 0;
  for (CDeviceElement* d : m_devices)
    if (!d->IsDeleted()) ++n;
  return n;
}

// Both modes give null outside the list. The visible lookup goes through a cursor that remembers
// its last hit, so asking for 0, 1, 2 in turn walks the list once in total, until a list or a
// deleted mark changes.
CDeviceElement* CDataManager::GetDeviceAt(int index, bool raw) const {
  if (raw) return m_devices.GetAt(index);
  return m_deviceCursor.Get(m_devices, index);
}

int CDataManager::AppendDevice(CDeviceElement* device) {
  // A listed device, even one marked deleted, keeps its place and gives back its raw position, so
  // appending twice adds no second entry.
  int i = m_devices.IndexOf(device);
  if (i >= 0) return i;
  return m_devices.Add(device);
}

int CDataManager::InsertDeviceAfter(CDeviceElement* device, CDeviceElement* other) {
  int i = m_devices.IndexOf(device);
  if (i >= 0) return i;
  // With no other device, or one that is not in the list, the new device goes to the front. The
  // result is a raw position.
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
    // The device goes directly before the element that holds this visible position, so behind
    // deleted ones ahead of it. With A, a deleted X, and B, inserting at visible 1 passes A and X
    // and inserts at raw 2, between X and B.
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
  // The notice goes out while the device is still listed, because the search for answering actions
  // compares devices with this list. The removal itself drops only the pointer and frees nothing.
  if (notify) BroadcastElementsRemoved(device, nullptr, nullptr, nullptr);
  m_devices.Remove(device);
}

void CDataManager::DeleteDevice(CDeviceElement* device) {
  // The element keeps its raw position, so undeleting it brings it back between the same
  // neighbours.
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
  // Null, the system device and the home device all mean the front of the list. Another device
  // that is not listed leaves the order as it was.
  if (other && other != m_systemDevice && other != m_homeDevice) {
    int o = m_devices.IndexOf(other);
    if (o < 0) return from;
    // Taking the device out first moves later ones down by one. In A B C D, moving A behind C
    // gives target 2, and the result is B C A D; moving D behind A gives target 1, and the result
    // is A D B C.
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
    // The list is one shorter when the device is put back, so size - 1 is its end.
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
  // A deleted device has a raw position but no visible one.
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
  // Without this check an unlisted device, at -1, would start the scan at 0 and find devices that
  // are not behind it.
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
  // Devices, clipboard and history hear of the extender before its pointer leaves the list; the
  // null and false arguments say that nothing replaces it.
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
  // Deleted extenders do not count, so a number they still carry can belong to a visible one. With
  // duplicates the first in list order wins.
  for (CExtenderElement* e : m_extenders)
    if (!e->IsDeleted() && e->GetIdentifier() == identifier) return e;
  return nullptr;
}
