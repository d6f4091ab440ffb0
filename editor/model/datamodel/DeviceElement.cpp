/*
 * Keeps a device of the configuration together with what it owns: its pages, its keys and one
 * extended data object, plus a counted link to a shared extender. Loading first stores XML ids,
 * which ResolveAfterLoad later turns into pointers. Pages and keys can be flagged as deleted while
 * they stay in the lists, so many page methods take an "all" argument that says whether flagged
 * ones count; Compact frees them. Notices, substitutions and save preparation are passed down to
 * the keys and pages. Assignment clones the contents and then redirects their references through a
 * substitution table.
 */
#include "DeviceElement.h"

#include <algorithm>

#include "DragPayload.h"
#include "ExtDataProperty.h"
#include "ExtenderElement.h"
#include "KeyElement.h"
#include "PageElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

// ---------------------------------------------------------------- CMidiDevice

CMidiDevice::CMidiDevice(CDataManager* manager, bool addDefaultKeys) : CDeviceElement(manager) {
  // The ids must be in place first, because AddDefaultHardKeys walks this list and creates a key
  // for each id that has none yet.
  FillDefaultHardKeys();
  if (addDefaultKeys) AddDefaultHardKeys();
}

void CMidiDevice::FillDefaultHardKeys() {
  m_defaultHardKeys = {1,  2,  3,  4,  5,  6,  7,  30, 8,  9,  10,
                       11, 12, 13, 14, 15, 16, 17, 25, 31, 32, 33};
}

// ---------------------------------------------------------------- device

CDeviceElement::~CDeviceElement() {
  // The order matters. IsReferenced also asks the keys and pages, so the broadcast has to run
  // while they exist, and ReleaseReferences needs them too before they are freed at the end. A
  // device already flagged as deleted sends no broadcast here.
  if (m_manager) m_manager->RemoveDeviceId(this);
  if (!m_deleted) {
    if (IsReferenced() && m_manager)
      m_manager->BroadcastElementsRemoved(this, nullptr, nullptr, nullptr);
    StoreDeleted(true);
  }
  ReleaseReferences();
  // The owner link is cut before each delete of this object, here, in SetExtendedData and in the
  // assignment, so that it is freed without a device as its owner.
  if (m_extData) m_extData->SetOwnerDevice(nullptr);
  delete m_extData;
  m_extData = nullptr;
  ReleaseExtender();
  DeleteAllKeys();
  DeleteAllPages();
}

void CDeviceElement::DeleteAllPages() {
  // The list is copied and emptied before the first delete, so that anything run while a page is
  // destroyed cannot reach a freed page through this device. DeleteAllKeys works the same way.
  std::vector<CPageElement*> pages = m_pages.Items();
  m_pages.RemoveAll();
  for (CPageElement* p : pages) delete p;
}

void CDeviceElement::DeleteAllKeys() {
  std::vector<CKeyElement*> keys = m_keys.Items();
  m_keys.RemoveAll();
  for (CKeyElement* k : keys) delete k;
}

// Fills an empty slot only: an extender already linked is kept, and the port is not touched.
// PutBackExtender replaces both.
void CDeviceElement::RestoreExtender(CExtenderElement* extender) {
  if (m_extender || !extender) return;
  m_extender = extender;
  m_extender->AddRef();
}

void CDeviceElement::PutBackExtender(CExtenderElement* extender, const tagExtenderPort& port) {
  // With the same extender the count must stay as it is, since releasing it first could give up
  // the last reference before a new one is taken.
  if (extender != m_extender) {
    ReleaseExtender();
    m_extender = extender;
    if (m_extender) m_extender->AddRef();
  }
  m_port = port;
}

void CDeviceElement::ReleaseExtender() {
  if (m_extender) m_extender->Release();
  m_extender = nullptr;
}

bool CDeviceElement::AppendKey(CKeyElement* key) {
  if (!key) return false;
  // A key already held counts as success, so a repeated call adds no second entry, which would
  // lead to a double delete later.
  if (m_keys.IndexOf(key) >= 0) return true;
  // A key belongs to one device only.
  if (key->GetParentDevice() && key->GetParentDevice() != this) return false;
  m_keys.Add(key);
  key->SetParentDevice(this);
  return true;
}

void CDeviceElement::AddKey(const int& xmlId) {
  if (!m_manager || !m_manager->AddKey(xmlId)) return;
  if (!AppendKey(m_manager->FindKey(xmlId)))
    KP_LOG(4, "CDeviceElement::AddKey",
           StrFormat("Key %d already belongs to another device", xmlId));
}

void CDeviceElement::SetExtendedData(const int& xmlId) {
  if (!m_manager || !m_manager->AddExtendedData(xmlId)) return;
  CExtDataProperty* x = m_manager->FindExtendedData(xmlId);
  // The object already held must leave here, because the code below frees the present one before
  // it stores the new one.
  if (!x || x == m_extData) return;
  if (x->GetOwnerDevice() && x->GetOwnerDevice() != this) {
    KP_LOG(4, "CDeviceElement::SetExtendedData", "Extended data already belongs to another device");
    return;
  }
  if (m_extData) {
    m_extData->SetOwnerDevice(nullptr);
    delete m_extData;
  }
  m_extData = x;
  x->SetOwnerDevice(this);
}

void CDeviceElement::SetDeviceType(const int& type) {
  // Page types are rewritten only when the device type really changes; setting the same type again
  // leaves pages and label alone.
  if (type == m_type) return;
  m_type = type;
  auto setAll = [this](int pageType) {
    for (CPageElement* p : m_pages) p->SetPageType(pageType);
  };
  switch (type) {
    case DEVICETYPE_NORMAL:
      setAll(PAGETYPE_NORMAL);
      break;
    case DEVICETYPE_SYSTEM:
      // The system device types its pages by position: dot, pot, then system, while a fourth page
      // would keep its type. A single page becomes the system page. Positions count pages flagged
      // as deleted as well.
      if (m_pages.GetSize() > 1) {
        m_pages.GetAt(0)->SetPageType(PAGETYPE_DOT);
        m_pages.GetAt(1)->SetPageType(PAGETYPE_POT);
        if (m_pages.GetSize() > 2) m_pages.GetAt(2)->SetPageType(PAGETYPE_SYSTEM);
      } else if (m_pages.GetSize() == 1) {
        m_pages.GetAt(0)->SetPageType(PAGETYPE_SYSTEM);
      }
      m_label = "System";
      for (CKeyElement* k : m_keys) k->SetPunchThrough(false);
      break;
    case DEVICETYPE_HOME:
      setAll(PAGETYPE_HOME);
      m_label = "Home";
      break;
    case DEVICETYPE_ESCIENT:
      setAll(PAGETYPE_ESCIENT);
      break;
    case DEVICETYPE_LUTRON: {
      setAll(PAGETYPE_LUTRON);
      // Re-typing back and forth must not pile up scenes.
      static const int kScenes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17};
      for (int n : kScenes) {
        // Scenes are matched by number and not by name, so one that was renamed through
        // SetSceneData keeps its name.
        bool present = std::any_of(m_scenes.begin(), m_scenes.end(),
                                   [n](const tagLutronSceneData& s) { return s.value == n; });
        if (!present) m_scenes.push_back(tagLutronSceneData{GetSceneName(n), n});
      }
      break;
    }
    case DEVICETYPE_IMERGE:
      setAll(PAGETYPE_IMERGE);
      break;
    case DEVICETYPE_WMCEPC:
      setAll(PAGETYPE_WMCEPC);
      break;
    default:
      break;
  }
}

bool CDeviceElement::IsHidden() {
  // Templates and the system and home devices report themselves as not hidden whatever m_hidden
  // holds.
  if (m_template || m_type == DEVICETYPE_SYSTEM || m_type == DEVICETYPE_HOME) return false;
  return m_hidden;
}

IXmlPage* CDeviceElement::GetPageXml(int index) { return GetPage(index, false); }
IXmlKey* CDeviceElement::GetKeyXml(int index) { return m_keys.GetAt(index); }
IXmlExtendedData* CDeviceElement::GetExtendedDataXml() { return m_extData; }
IXmlExtender* CDeviceElement::GetExtenderXml() { return m_extender; }

bool CDeviceElement::GetNetworkAddress(tagNetworkAddress& address) {
  // The address is filled in on both paths; the result tells the caller whether this type of
  // device uses one.
  address = m_address;
  if (m_type == DEVICETYPE_ESCIENT || m_type == DEVICETYPE_IMERGE || m_type == DEVICETYPE_WMCEPC)
    return true;
  KP_LOG(2, "CDeviceElement::GetNetworkAddress",
         "Network address being asked for a non Escient device");
  return false;
}

// Gives 0 for other types even when scenes are still stored from an earlier Lutron type.
// SetSceneData and FindSceneData loop up to this count, so they find nothing on such a device.
int CDeviceElement::GetSceneCount() {
  return m_type == DEVICETYPE_LUTRON ? static_cast<int>(m_scenes.size()) : 0;
}

tagLutronSceneData CDeviceElement::GetSceneData(int index) {
  if (m_type != DEVICETYPE_LUTRON) {
    KP_LOG(2, "CDeviceElement::GetSceneData", "Trying to get the Scenes from non Lutron device");
    return tagLutronSceneData{};
  }
  if (index < 0 || index >= static_cast<int>(m_scenes.size())) return tagLutronSceneData{};
  return m_scenes[static_cast<std::size_t>(index)];
}

// Overwrites the scene with the same number and returns its index; an unknown number is not added
// and gives -1. With just the scenes that SetDeviceType fills in, number 16 is found at index 10
// and number 11 gives -1.
int CDeviceElement::SetSceneData(const tagLutronSceneData& scene) {
  int n = GetSceneCount();
  for (int i = 0; i < n; ++i) {
    if (m_scenes[static_cast<std::size_t>(i)].value == scene.value) {
      m_scenes[static_cast<std::size_t>(i)] = scene;
      return i;
    }
  }
  return -1;
}

tagLutronSceneData CDeviceElement::FindSceneData(int number) {
  int n = GetSceneCount();
  for (int i = 0; i < n; ++i)
    if (m_scenes[static_cast<std::size_t>(i)].value == number)
      return m_scenes[static_cast<std::size_t>(i)];
  return tagLutronSceneData{};
}

void CDeviceElement::PrepareSave() {
  if (m_deleted) return;
  for (CKeyElement* k : m_keys) k->PrepareSave();
  for (CPageElement* p : m_pages) p->PrepareSave();
}

void CDeviceElement::ResolveAfterLoad() {
  m_used = true;
  if (m_firstPageXmlId != 0 && m_manager) {
    CPageElement* page = m_manager->FindPage(m_firstPageXmlId);
    // Follows the chain of next-page ids until an id of 0, a null page, a page of another device
    // or a page already listed. The last test also ends a chain that loops: ids 5, 8, 5 add two
    // pages and stop.
    while (page) {
      if (m_pages.IndexOf(page) >= 0) break;
      // A page chained from another device stays with that device.
      if (page->GetParentDevice() && page->GetParentDevice() != this) {
        KP_LOG(4, "CDeviceElement::ResolveAfterLoad", "Page already belongs to another device");
        break;
      }
      m_pages.Add(page);
      page->SetParentDevice(this);
      int next = page->GetNextPageId();
      if (next == 0) break;
      page = m_manager->FindPage(next);
    }
  }
  for (CPageElement* p : m_pages) p->ResolveAfterLoad();
  for (CKeyElement* k : m_keys) k->ResolveAfterLoad();
  if (m_extData) m_extData->ResolveAfterLoad();
  if (m_extenderXmlId != 0 && m_manager) {
    CExtenderElement* e = m_manager->FindExtender(m_extenderXmlId);
    // The count moves only when the extender differs. If FindExtender gives null, the device ends
    // up without an extender.
    if (e != m_extender) {
      ReleaseExtender();
      m_extender = e;
      if (m_extender) m_extender->AddRef();
    }
  }
  // The ids have served their purpose; with them cleared, a second call does not build the page
  // list or the extender link from them again.
  m_nextDeviceXmlId = 0;
  m_extenderXmlId = 0;
  m_firstPageXmlId = 0;
}

// A reference to a key or page counts as one to the device, because they are destroyed along with
// it.
bool CDeviceElement::IsReferenced() const {
  if (m_refCount > 0) return true;
  for (CKeyElement* k : m_keys)
    if (k->IsReferenced()) return true;
  for (CPageElement* p : m_pages)
    if (p->IsReferenced()) return true;
  return false;
}

void CDeviceElement::ReleaseReferences() {
  ReleaseExtender();
  for (CKeyElement* k : m_keys) k->ReleaseReferences();
  for (CPageElement* p : m_pages) p->ReleaseReferences();
}

void CDeviceElement::RemoveForeignReferences() {
  // Foreign means held by another data manager. The assignment calls this after a copy between
  // configurations.
  if (m_extender && m_extender->GetDataManager() != m_manager) ReleaseExtender();
  for (CKeyElement* k : m_keys) k->RemoveForeignReferences();
  for (CPageElement* p : m_pages) p->RemoveForeignReferences();
}

void CDeviceElement::Substitute(CSubstitutionTable* table) {
  for (CKeyElement* k : m_keys) k->Substitute(table);
  for (CPageElement* p : m_pages) p->Substitute(table);
}

void CDeviceElement::OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                                       bool typeChanged) {
  // A mere change of type keeps the device's link. The replacement is only passed on to keys and
  // pages; the device does not take it up here, SetExtender stores it afterwards.
  if (e && e == m_extender && !typeChanged) ReleaseExtender();
  for (CKeyElement* k : m_keys) k->OnExtenderRemoved(e, r, replaced, typeChanged);
  for (CPageElement* p : m_pages) p->OnExtenderRemoved(e, r, replaced, typeChanged);
}

void CDeviceElement::OnElementsRemoved(CDeviceElement* device, CPageElement* page,
                                       CItemArray* items, CKeyArray* keys) {
  // When this device itself goes as a whole, its keys and pages go with it and need no notice. A
  // call that names nothing at all stops here too.
  if (!page && !items && !keys && (!device || device == this)) return;
  for (CKeyElement* k : m_keys) k->OnElementsRemoved(device, page, items, keys);
  for (CPageElement* p : m_pages) p->OnElementsRemoved(device, page, items, keys);
}

void CDeviceElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  // The broadcast goes out before the flag is stored. Taking the flag back sends nothing.
  if (deleted && notify && IsReferenced() && m_manager)
    m_manager->BroadcastElementsRemoved(this, nullptr, nullptr, nullptr);
  StoreDeleted(deleted);
}

void CDeviceElement::Compact() {
  // Walking backwards keeps RemoveAt from shifting entries not yet visited. A flagged key leaves
  // the list before the broadcast, so a walk over m_keys does not meet it, and it is freed last
  // because the broadcast still passes its pointer. Pages follow the same steps.
  for (int i = m_keys.GetSize() - 1; i >= 0; --i) {
    CKeyElement* k = m_keys.GetAt(i);
    if (k->IsDeleted()) {
      m_keys.RemoveAt(i);
      if (k->IsReferenced() && m_manager) {
        CKeyArray keys{k};
        m_manager->BroadcastElementsRemoved(nullptr, nullptr, nullptr, &keys);
      }
      delete k;
    }
  }
  for (int i = m_pages.GetSize() - 1; i >= 0; --i) {
    CPageElement* p = m_pages.GetAt(i);
    if (p->IsDeleted()) {
      m_pages.RemoveAt(i);
      if (p->IsReferenced() && m_manager)
        m_manager->BroadcastElementsRemoved(nullptr, p, nullptr, nullptr);
      delete p;
    }
  }
  for (CKeyElement* k : m_keys) k->Compact();
  for (CPageElement* p : m_pages) p->Compact();
}

// The payload points at this device instead of holding a copy, so the device must outlive the
// drag. The system device gives null and cannot be dragged.
std::unique_ptr<CDragPayload> CDeviceElement::GetDragObject(const tagKeyModifiers& mod) {
  if (m_type == DEVICETYPE_SYSTEM) return nullptr;
  auto payload = std::make_unique<CDragPayload>();
  payload->elements.push_back(this);
  payload->code = mod.control ? DRAG_COPY_DEVICE : DRAG_MOVE_DEVICE;
  return payload;
}

bool CDeviceElement::CanDrop(const CDragPayload* payload) const {
  if (!payload) return false;
  // Pages can be moved only within one data manager, with the first element standing for the whole
  // payload; copies may come from elsewhere.
  if (payload->code == DRAG_MOVE_PAGES) {
    if (payload->elements.empty() || !payload->elements[0] ||
        payload->elements[0]->GetDataManager() != m_manager)
      return false;
  } else if (payload->code != DRAG_COPY_PAGES) {
    return false;
  }
  // The range test relies on the order of the device type values: a new type placed between these
  // two would refuse pages as well. CanPaste has the same test.
  return !(m_type == DEVICETYPE_SYSTEM ||
           (m_type >= DEVICETYPE_ESCIENT && m_type <= DEVICETYPE_WMCEPC));
}

bool CDeviceElement::CanPaste(int kind) const {
  switch (kind) {
    case CLIPBOARD_NORMAL_PAGE:
      return !(m_type == DEVICETYPE_SYSTEM ||
               (m_type >= DEVICETYPE_ESCIENT && m_type <= DEVICETYPE_WMCEPC));
    case CLIPBOARD_DOT_PAGE:
    case CLIPBOARD_POT_PAGE:
    case CLIPBOARD_SYSTEM_PAGE:
      return m_type == DEVICETYPE_SYSTEM;
    default:
      return false;
  }
}

void CDeviceElement::SetExtender(CExtenderElement* extender) {
  if (m_type == DEVICETYPE_SYSTEM) {
    if (m_extender) {
      KP_LOG(4, "CDeviceElement::SetExtender", "Extender cannot be configured for System Device.");
      ReleaseExtender();
    }
    return;
  }
  // Keys and pages hear about the replacement while the old extender is still known; this call
  // also drops the device's own link.
  if (m_extender) OnExtenderRemoved(m_extender, extender, true, false);
  if (m_extender && m_extender != extender) ReleaseExtender();
  if (!extender) return;
  CExtenderElement* same =
      m_manager ? m_manager->FindExtenderByNumber(extender->GetIdentifier()) : nullptr;
  // An extender with the same number in this device's own manager wins over the one passed in, so
  // a device copied from another configuration links to the extender of its own.
  CExtenderElement* use = same ? same : extender;
  if (use != m_extender) {
    ReleaseExtender();
    m_extender = use;
    m_extender->AddRef();
  }
  // The port survives if the new extender has it too. Otherwise a Lutron device takes an RS232
  // port, which it asks only of an advanced extender, and gives up any other extender; the
  // remaining types take port 0.
  if (m_extender->HasPort(m_port)) return;
  if (m_type == DEVICETYPE_LUTRON) {
    if (m_extender->GetExtenderType() == EXTENDER_ADVANCED)
      m_port = m_extender->GetPort(EXTENDERPORT_RS232, 0);
    else
      ReleaseExtender();
  } else {
    m_port = m_extender->GetPort(0);
  }
}

int CDeviceElement::GetPageCount(bool all) const {
  if (all) return m_pages.GetSize();
  int n = 0;
  for (CPageElement* p : m_pages)
    if (!p->IsDeleted()) ++n;
  return n;
}

CPageElement* CDeviceElement::GetPage(int index, bool all) const {
  if (all) return m_pages.GetAt(index);
  return m_cursor.Get(m_pages, index);
}

void CDeviceElement::AddDefaultHardKeys() {
  // The work is done once for a device; later calls return here, even if keys have been removed
  // since.
  if (m_defaultKeysAdded) return;
  m_defaultKeysAdded = true;
  for (int id : m_defaultHardKeys) {
    if (id == 0) continue;
    CKeyElement* key = FindKey(id);
    // A key that already exists for the id keeps its contents and is only marked as a default key
    // below.
    if (!key) {
      key = m_manager ? m_manager->CreateKey() : CDataFactory::GetInstance()->CreateKey(nullptr);
      if (!key) continue;
      key->SetKeyId(id);
      AppendKey(key);
    }
    key->SetDefaultHardKey(true);
  }
  for (int i = m_keys.GetSize() - 1; i >= 0; --i) {
    CKeyElement* k = m_keys.GetAt(i);
    if (!IsValidHardKey(k->GetKeyId())) {
      // Nothing else owns it: taking it out without freeing it would leak.
      m_keys.RemoveAt(i);
      delete k;
    }
  }
  if (!m_extData) {
    m_extData = m_manager ? m_manager->CreateExtendedData()
                          : CDataFactory::GetInstance()->CreateExtendedData(nullptr);
    if (m_extData) m_extData->SetOwnerDevice(this);
  }
}

CKeyElement* CDeviceElement::FindKey(int keyId) const {
  for (CKeyElement* k : m_keys)
    if (k->GetKeyId() == keyId) return k;
  return nullptr;
}

// Without "all", pages flagged as deleted are neither counted nor found. For pages A, B (deleted)
// and C, the index of C is 2 with "all" and 1 without, and B gives -1.
int CDeviceElement::GetPageIndex(const CPageElement* page, bool all) const {
  if (all) return m_pages.IndexOf(page);
  if (!page || page->IsDeleted()) return -1;
  int visible = 0;
  for (CPageElement* p : m_pages) {
    if (p == page) return visible;
    if (!p->IsDeleted()) ++visible;
  }
  return -1;
}

bool CDeviceElement::ContainsItem(const CItemElement* item) const {
  for (CPageElement* p : m_pages)
    if (p->ContainsItem(item)) return true;
  return false;
}

// Only the system device is searched, and a page flagged as deleted is found as well.
CPageElement* CDeviceElement::FindPageOfType(int type) const {
  if (m_type != DEVICETYPE_SYSTEM) return nullptr;
  for (CPageElement* p : m_pages)
    if (p->GetPageType() == type) return p;
  return nullptr;
}

int CDeviceElement::MovePageAfter(CPageElement* page, CPageElement* other) {
  int from = m_pages.IndexOf(page);
  if (from < 0) return -1;
  int target = 0;
  if (other) {
    int o = m_pages.IndexOf(other);
    if (o < 0 || other == page) return from;
    // Removing the page shifts later entries down by one, so the target depends on the direction.
    // In A B C D, moving A after C gives target 2 and B C A D; moving D after A gives target 1 and
    // A D B C. A null "other" moves the page to the front.
    target = o < from ? o + 1 : o;
  }
  if (target == from) return from;
  m_pages.RemoveAt(from);
  m_pages.InsertAt(target, page);
  return target;
}

int CDeviceElement::MovePage(CPageElement* page, int index, bool all) {
  int from = m_pages.IndexOf(page);
  if (from < 0) return -1;
  int target;
  if (all) {
    target = std::clamp(index, 0, m_pages.GetSize() - 1);
  } else {
    CPageElement* at = GetPage(index, false);
    if (!at) return -1;
    // The target is settled before the removal, so the page takes the list position that the other
    // page held: in A B C D, moving A to 2 gives B C A D.
    target = m_pages.IndexOf(at);
  }
  m_pages.RemoveAt(from);
  m_pages.InsertAt(std::min(target, m_pages.GetSize()), page);
  return index;
}

bool CDeviceElement::HasVisiblePageBefore(const CPageElement* page) const {
  int i = m_pages.IndexOf(page);
  for (int j = 0; j < i; ++j)
    if (!m_pages.GetAt(j)->IsDeleted()) return true;
  return false;
}

bool CDeviceElement::HasVisiblePageAfter(const CPageElement* page) const {
  int i = m_pages.IndexOf(page);
  // Without this test, -1 would start the loop at 0 and count every page. HasVisiblePageBefore
  // needs none, since its loop then never runs.
  if (i < 0) return false;
  for (int j = i + 1; j < m_pages.GetSize(); ++j)
    if (!m_pages.GetAt(j)->IsDeleted()) return true;
  return false;
}

// Gate for InsertPageAfter, InsertPage and AddPage, which check for null first. Normal and home
// devices force their own page type, and the system device takes a page only if it has none of
// that type. The parent is set on success, so the caller must then put the page in the list.
// Loading and assignment add pages without this gate.
bool CDeviceElement::AcceptPage(CPageElement* page) {
  if (page->GetParentDevice() && page->GetParentDevice() != this) return false;
  switch (m_type) {
    case DEVICETYPE_NORMAL:
      page->SetPageType(PAGETYPE_NORMAL);
      break;
    case DEVICETYPE_HOME:
      page->SetPageType(PAGETYPE_HOME);
      break;
    case DEVICETYPE_SYSTEM: {
      int t = page->GetPageType();
      if (t == PAGETYPE_SYSTEM && !GetSystemPage()) break;
      if (t == PAGETYPE_DOT && !GetDotPage()) break;
      if (t == PAGETYPE_POT && !GetPotPage()) break;
      return false;
    }
    case DEVICETYPE_ESCIENT:
    case DEVICETYPE_LUTRON:
    case DEVICETYPE_IMERGE:
    case DEVICETYPE_WMCEPC:
      return false;
    default:
      break;
  }
  page->SetParentDevice(this);
  return true;
}

int CDeviceElement::InsertPageAfter(CPageElement* page, CPageElement* other) {
  if (!page) return -1;
  int at = m_pages.IndexOf(page);
  // A page already in the list stays where it is; moving it is left to MovePageAfter.
  if (at >= 0) return at;
  if (!AcceptPage(page)) return -1;
  int o = other ? m_pages.IndexOf(other) : -1;
  // A null or unlisted "other" puts the page first.
  int pos = o >= 0 ? o + 1 : 0;
  m_pages.InsertAt(pos, page);
  return pos;
}

int CDeviceElement::InsertPage(CPageElement* page, int index, bool all) {
  if (!page) return -1;
  int at = m_pages.IndexOf(page);
  if (at >= 0) return all ? at : GetPageIndex(page, false);
  if (!AcceptPage(page)) return -1;
  if (all) {
    int pos = std::clamp(index, 0, m_pages.GetSize());
    m_pages.InsertAt(pos, page);
    return index;
  }
  int visible = 0;
  for (int i = 0; i < m_pages.GetSize(); ++i) {
    if (m_pages.GetAt(i)->IsDeleted()) continue;
    // Inserts before the page that is now at this visible index. For A, B (deleted) and C, index 1
    // inserts at list position 2, just before C. An index beyond the visible pages falls through
    // to the append below.
    if (visible == index) {
      m_pages.InsertAt(i, page);
      return index;
    }
    ++visible;
  }
  m_pages.Add(page);
  return visible > 0 ? visible - 1 : 0;
}

int CDeviceElement::AddPage(CPageElement* page) {
  if (!page) return -1;
  int at = m_pages.IndexOf(page);
  if (at >= 0) return at;
  if (!AcceptPage(page)) return -1;
  return m_pages.Add(page);
}

// Takes the page off the list at once, after any notice, whereas DeletePage only sets its flag and
// leaves it in place, so that UndeletePage can bring it back until Compact runs.
void CDeviceElement::RemovePage(CPageElement* page, bool notify) {
  if (notify && m_manager) m_manager->BroadcastElementsRemoved(nullptr, page, nullptr, nullptr);
  m_pages.Remove(page);
}

void CDeviceElement::DeletePage(CPageElement* page, bool notify) {
  if (page) page->SetDeleted(true, notify);
}
void CDeviceElement::UndeletePage(CPageElement* page, bool notify) {
  if (page) page->SetDeleted(false, notify);
}

CDeviceElement& CDeviceElement::operator=(CDeviceElement& o) {
  if (&o == this) return *this;
  m_hidden = o.m_hidden;
  m_template = o.m_template;
  SetDeviceType(o.m_type);
  // The label must follow the type, because SetDeviceType writes its own label for the system and
  // home types.
  m_label = o.m_label;
  if (o.m_extData) {
    if (!m_extData) {
      m_extData = m_manager ? m_manager->CreateExtendedData()
                            : CDataFactory::GetInstance()->CreateExtendedData(nullptr);
      if (m_extData) m_extData->SetOwnerDevice(this);
    }
    if (m_extData) *m_extData = *o.m_extData;
  } else if (m_extData) {
    m_extData->SetOwnerDevice(nullptr);
    delete m_extData;
    m_extData = nullptr;
  }
  // SetExtender depends on the type set above and may choose another port, so the port is copied
  // after it.
  SetExtender(o.m_extender);
  m_port = o.m_port;
  m_address = o.m_address;
  m_dbBrand = o.m_dbBrand;
  m_dbDeviceType = o.m_dbDeviceType;
  m_dbModel = o.m_dbModel;
  DeleteAllPages();
  DeleteAllKeys();
  // A table already set in m_substitution is only added to here; applying and freeing it is left
  // to whoever set it. Only a table made here is applied and deleted below.
  bool own = !m_substitution;
  CSubstitutionTable* table = own ? new CSubstitutionTable() : m_substitution;
  table->Add(&o, this);
  for (CPageElement* p : o.m_pages) {
    if (p->IsDeleted()) continue;
    if (CPageElement* copy = p->Clone(m_manager, table)) {
      m_pages.Add(copy);
      copy->SetParentDevice(this);
    }
  }
  for (CKeyElement* k : o.m_keys) {
    if (CKeyElement* copy = k->Clone(m_manager, table)) {
      m_keys.Add(copy);
      copy->SetParentDevice(this);
    }
  }
  if (own) {
    // References can be redirected only now, when every page and key has its clone in place.
    Substitute(table);
    delete table;
    // A copy never keeps a link into the configuration it came from.
    if (o.m_manager != m_manager) RemoveForeignReferences();
  }
  // A table serves one assignment only; the next one makes its own unless another is set.
  m_substitution = nullptr;
  AddDefaultHardKeys();
  // SetSceneData overwrites scenes with a known number and does so on a Lutron device only, so the
  // type has to be set before this.
  for (const tagLutronSceneData& s : o.m_scenes) SetSceneData(s);
  m_networkValue1 = o.m_networkValue1;
  m_networkValue2 = o.m_networkValue2;
  m_script = o.m_script;
  m_scriptName = o.m_scriptName;
  return *this;
}

std::string CDeviceElement::Dump() {
  std::string s = "DEVICE\r\n" + CDataElement::Dump();
  s += StrFormat("User Defined Label\t\t: %s\r\n", m_label.c_str());
  s += StrFormat("Device Type\t\t: %s\r\n", DeviceTypeName(m_type));
  s += "Hidden\t\t\t: ";
  s += BoolText(m_hidden);
  s += "Template\t\t\t: ";
  s += BoolText(m_template);
  // These ids show as 0 once ResolveAfterLoad has used them.
  s += StrFormat("XML ID of Next Device\t: %d\r\n", m_nextDeviceXmlId);
  s += StrFormat("XML ID of First Page\t: %d\r\n", m_firstPageXmlId);
  if (m_extData)
    s += StrFormat("Associated Ext Data Id\t: %d\r\n", m_extData->GetObjectId());
  else
    s += "Associated Ext Data Obj\t: NULL\r\n";
  s += StrFormat("XML ID of Extender\t: %d\r\n", m_extenderXmlId);
  s += "Extender\t\t: " + (m_extender ? m_extender->GetName() : std::string("[Unknown]")) + "\r\n";
  s += "Port\t\t: " + m_port.ToString() + "\r\n";
  // Counts and lists here include pages and keys flagged as deleted that Compact has not yet
  // freed.
  s += StrFormat("Num of contained Pages\t: %d\r\n", m_pages.GetSize());
  for (int i = 0; i < m_pages.GetSize(); ++i)
    s += StrFormat("Id of contained Page[%d]\t: %d\r\n", i, m_pages.GetAt(i)->GetObjectId());
  s += StrFormat("Num of contained Keys\t: %d\r\n", m_keys.GetSize());
  for (int i = 0; i < m_keys.GetSize(); ++i) {
    s += StrFormat("Id of contained Key[%d]\t: %d\r\n", i, m_keys.GetAt(i)->GetObjectId());
    s += StrFormat("Hard Key ID of Key[%d]\t: %s\r\n", i, HardKeyName(m_keys.GetAt(i)->GetKeyId()));
  }
  s += StrFormat("Num of default Hard Keys\t: %d\r\n", static_cast<int>(m_defaultHardKeys.size()));
  for (std::size_t i = 0; i < m_defaultHardKeys.size(); ++i)
    s += StrFormat("Default Hard Key[%d]  \t: %s\r\n", static_cast<int>(i),
                   HardKeyName(m_defaultHardKeys[i]));
  s += "Default Hard Keys added\t: ";
  s += BoolText(m_defaultKeysAdded);
  return s + "\r\n";
}
