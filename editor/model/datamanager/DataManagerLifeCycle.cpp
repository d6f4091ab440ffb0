// After a read: duplicate images folded, references resolved, the system and
// home devices made sure of, what no one took freed. Before a write: image
// uses marked and compaction. And emptying the whole configuration.
#include <algorithm>
#include <unordered_map>

#include "../datamodel/ControlPanelSettings.h"
#include "../datamodel/ExtDataProperty.h"
#include "DataManager.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

// ---------------------------------------------------------------- life cycle

void CDataManager::EliminateDuplicateImages() {
  // With the index in place, an AddImageSource call made while the images load is a hash lookup
  // instead of a walk over all sources.
  m_sourceIndex = std::make_unique<std::unordered_multimap<std::uint64_t, CImageSource*>>();
  for (CImageSource* s : m_imageSources) m_sourceIndex->emplace(s->GetHash(), s);
  // Grouping by source means an image is compared only with uses of the same picture. This relies
  // on AddImageSource keeping equal data as one object.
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
      // An empty resolved path takes precedence over the load error, so such a picture is reported
      // as "logo.png (outside the project)" whatever reason it holds.
      m_droppedImages.push_back(image->GetFileName() + (image->ResolvePath().empty()
                                                            ? " (outside the project)"
                                                        : unread ? " (missing or unreadable)"
                                                                 : " (" + why + ")"));
      // The failed image stays in the table but is never listed in m_imageProperties, so the last
      // sweep of DeleteOrphans frees it.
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
      // The id is pointed at the survivor before the duplicate goes, so elements resolved later
      // still find a picture. If images 4 and 9 are equal and 4 came first, both ids then answer
      // image 4.
      m_imageTable.SetAt(xmlId, match);
      delete image;
    } else {
      m_imageProperties.Add(image);
      // Recorded here too, so that later table entries are also compared with this image.
      uses[image->GetImageSource()].push_back(image);
    }
  }
  // The index holds plain pointers, and Compact and Clear delete sources without updating it, so
  // it must not outlive this pass.
  m_sourceIndex.reset();
}

void CDataManager::ResolveDeviceChain() {
  // Zero stands for no device, both here and as the end of the chain.
  if (m_firstDeviceXmlId == 0) return;
  CDeviceElement* d = FindDevice(m_firstDeviceXmlId);
  while (d) {
    // A device that already has a place ends the walk, which also stops a circular chain: 5, 7, 5
    // adds 5 and 7 and then breaks.
    if (m_devices.IndexOf(d) >= 0 || d == m_systemDevice || d == m_homeDevice) break;
    m_devices.Add(d);
    int next = d->GetNextDeviceId();
    if (next == 0) break;
    // An id that is not found gives null and ends the loop, keeping the devices added so far.
    d = FindDevice(next);
  }
}

void CDataManager::EnsureSystemAndHome() {
  if (!m_systemDevice) {
    m_systemDevice = CreateDevice(true);
    CDeviceElement* t = m_document ? m_document->GetSystemConfigSystemDevice() : nullptr;
    // The new device takes its content from the document's system device, if there is one; the
    // pointer test prevents copying an object onto itself.
    if (m_systemDevice && t && t != m_systemDevice) *m_systemDevice = *t;
  }
  // Set after the copy, and for a device read from the file as well, so the type is right
  // whichever way the device came about.
  if (m_systemDevice) m_systemDevice->SetDeviceType(DEVICETYPE_SYSTEM);
  if (!m_homeDevice) {
    m_homeDevice = CreateDevice(true);
    CDeviceElement* t = m_document ? m_document->GetSystemConfigHomeDevice() : nullptr;
    if (m_homeDevice && t && t != m_homeDevice) *m_homeDevice = *t;
  }
  if (m_homeDevice) m_homeDevice->SetDeviceType(DEVICETYPE_HOME);
  // The home device must have at least one page.
  if (m_homeDevice && m_homeDevice->GetPageCount(true) == 0) {
    CPageElement* page = CreatePage();
    // A negative result means the device did not take the page, so it still belongs to this method
    // and is freed.
    if (page && m_homeDevice->AddPage(page) < 0) delete page;
  }
  if (m_systemDevice && !m_systemDevice->GetSystemPage()) {
    CPageElement* page = CreatePage();
    if (page) {
      page->SetPageType(PAGETYPE_SYSTEM);
      CPageElement* t = m_document ? m_document->GetSystemConfigSystemPage() : nullptr;
      if (t && t != page) {
        *page = *t;
        // The assignment may have overwritten the type set above, so it is set once more.
        page->SetPageType(PAGETYPE_SYSTEM);
      }
      if (m_systemDevice->InsertPage(page, 0, true) < 0) delete page;
    }
  }
}

// The order matters. Images are folded first so that ids lead to the surviving objects, extenders
// resolve before the devices, and orphans are judged only when every reference has been resolved.
// The id tables are needed until then and are emptied last.
void CDataManager::PostLoad() {
  EliminateDuplicateImages();
  for (int i = 0; i < m_imageProperties.GetSize(); ++i) {
    // Ids are renumbered from 1 in list order and the counter stops at the last one given: three
    // images get 1 to 3.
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
  // Walked backwards, because RemoveAt shifts the entries behind i, which have been dealt with
  // already.
  for (int i = m_extenders.GetSize() - 1; i >= 0; --i) {
    CExtenderElement* e = m_extenders.GetAt(i);
    e->ResolveAfterLoad();
    if (!e->IsUsed()) {
      m_extenders.RemoveAt(i);
      // Set aside rather than deleted, unlike in PostMerge; Clear frees the detached extenders.
      m_detachedExtenders.Add(e);
    }
  }
  if (m_systemDevice) m_systemDevice->ResolveAfterLoad();
  if (m_homeDevice) m_homeDevice->ResolveAfterLoad();
  // Runs over a copy of the list, so the loop stays valid even if resolving a device changes
  // m_devices.
  for (CDeviceElement* d : std::vector<CDeviceElement*>(m_devices.Items())) d->ResolveAfterLoad();
  EnsureSystemAndHome();
  DeleteOrphans();
  // The ids have meaning for this read only, and a later Merge expects tables that hold nothing
  // but its own file's entries.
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
      // Ownership is tested a second time because deletions earlier in this loop may have changed
      // it.
      if (!isOwned(object)) {
        freed.push_back(object);
        delete object;
      }
    }
  };
  // Devices go first, then pages, items, keys, action lists and actions, so each sweep finds the
  // parents already settled.
  sweep(m_deviceTable, [this](CDeviceElement* d) {
    return d == m_systemDevice || d == m_homeDevice || m_devices.IndexOf(d) >= 0;
  });
  sweep(m_pageTable, [](CPageElement* p) {
    // Both directions must agree: the page names a parent, and that parent lists the page. A page
    // with only the back pointer is an orphan.
    return p->GetParentDevice() && p->GetParentDevice()->ContainsPage(p);
  });
  auto itemOwned = [](CItemElement* i) {
    // A parent group is enough; the page's item list is consulted only for items outside a group.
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
  // These actions lost their table entry to another kind with the same id, so the sweep above
  // cannot see them.
  for (CActionProperty* a : m_displacedActions)
    if (!a->GetActionList()) delete a;
  m_displacedActions.clear();
  sweep(m_extDataTable, [](CExtDataProperty* x) { return x->GetOwnerDevice() != nullptr; });
  // An image folded into a listed one passes this test under both its ids; one that failed to load
  // does not.
  sweep(m_imageTable, [this](CImageProperty* p) { return m_imageProperties.IndexOf(p) >= 0; });
}

void CDataManager::PrepareSave() {
  // Lets AddImageUse find existing uses by source while the elements prepare themselves.
  m_useIndex =
      std::make_unique<std::unordered_map<const CImageSource*, std::vector<CImageProperty*>>>();
  for (CImageProperty* p : m_imageProperties) {
    // All marks are cleared first; AddImageUse sets them again for each use it finds or makes, so
    // the marks reflect this save alone.
    p->SetUsed(false);
    (*m_useIndex)[p->GetImageSource()].push_back(p);
  }
  for (CExtenderElement* e : m_extenders) e->PrepareSave();
  if (m_systemDevice) m_systemDevice->PrepareSave();
  if (m_homeDevice) m_homeDevice->PrepareSave();
  for (CDeviceElement* d : m_devices) d->PrepareSave();
  m_useIndex.reset();
  // Images come last, so that uses created by the calls above are prepared too.
  for (CImageProperty* p : m_imageProperties) p->PrepareSave();
}

// Needs the marks PrepareSave has just set, as images without one are deleted here. Save calls the
// two in that order.
void CDataManager::Compact() {
  // The index advances only past devices that stay. With A, B, C and B deleted, B is removed at 1,
  // C moves to 1 and is looked at next.
  for (int i = 0; i < m_devices.GetSize();) {
    CDeviceElement* d = m_devices.GetAt(i);
    if (!d->IsDeleted()) {
      ++i;
      continue;
    }
    KP_LOG(
        8, "CDataManager::Compact",
        StrFormat("Device %d \"%s\" being destroyed", d->GetObjectId(), d->GetLabelText().c_str()));
    // Taken off the list before the broadcast and the delete, so that code walking m_devices does
    // not meet a dying device.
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
  // Sources are judged after the unused image uses are gone, so the reference counts no longer
  // include those.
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
  // The list still holds pointers to the sources just freed, so it is emptied and refilled with
  // the survivors in their old order.
  m_imageSources.RemoveAll();
  for (CImageSource* s : keep) m_imageSources.Add(s);
  // The elements that remain drop their own deleted parts last.
  if (m_systemDevice) m_systemDevice->Compact();
  if (m_homeDevice) m_homeDevice->Compact();
  for (CDeviceElement* d : m_devices) d->Compact();
  for (CExtenderElement* e : m_extenders) e->Compact();
}

// Forgets the entries without deleting the objects, since PostLoad calls it while the
// configuration is in use. Whatever has no other owner must be freed beforehand.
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
    // Here and in the loops below, an object leaves its list before it is deleted, so its
    // destructor cannot find it there.
    m_extenders.RemoveAt(0);
    delete e;
  }
  while (!m_detachedExtenders.IsEmpty()) {
    CExtenderElement* e = m_detachedExtenders.GetAt(0);
    m_detachedExtenders.RemoveAt(0);
    delete e;
  }
  CDeviceElement* system = m_systemDevice;
  // The member is cleared before the delete, so code running during destruction sees no system
  // device instead of a half-destroyed one.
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
  // Image uses go before the sources they point to.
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
  // Counters restart at zero, so numbering in the next configuration does not continue from this
  // one.
  m_extenderCounter = m_deviceCounter = m_pageCounter = m_itemCounter = m_keyCounter = 0;
  m_actionListCounter = m_actionCounter = m_extDataCounter = m_imageCounter = 0;
  m_firstDeviceXmlId = 0;
  m_secondXmlId = 0;
  ClearTargets();
  m_cancel = false;
  // Comes last because DeleteOrphans and the extender loop above still read the tables.
  ClearTables();
}
