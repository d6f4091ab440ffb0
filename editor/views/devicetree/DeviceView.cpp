#include "DeviceView.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "logbrook/Logbrook.h"
#include "misc/ProductTable.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"

const char* LoadTreeString(int id) {
  switch (id) {
    case IDS_TREE_KEYS:
      return "Keys";
    case IDS_TREE_SHOW_PAGE_AGAIN:
      return "Go to Page";
    case IDS_TREE_EXPAND:
      return "Expand";
    case IDS_TREE_COLLAPSE:
      return "Collapse";
    case IDS_TREE_SHOW_PAGE:
      return "Show Page";
    case IDS_SAVE_DEVICE_FAILED:
      return "The device could not be saved to My Database.";
    case IDS_SAVE_DEVICE_DONE:
      return "The device was saved to My Database.";
    default:
      return "";
  }
}

namespace {

bool IsDeviceKind(int kind) {
  return (kind >= TREEKIND_SYSTEM_DEVICE && kind <= TREEKIND_DEVICE_HIDDEN) ||
         kind == TREEKIND_ESCIENT_DEVICE || kind == TREEKIND_LUTRON_DEVICE ||
         kind == TREEKIND_IMERGE_DEVICE || kind == TREEKIND_WMCE_DEVICE;
}
bool IsMovableDeviceKind(int kind) {
  return kind == TREEKIND_DEVICE || kind == TREEKIND_DEVICE_HIDDEN ||
         kind == TREEKIND_ESCIENT_DEVICE || kind == TREEKIND_LUTRON_DEVICE ||
         kind == TREEKIND_IMERGE_DEVICE || kind == TREEKIND_WMCE_DEVICE;
}
bool IsPageKind(int kind) {
  return (kind >= TREEKIND_PAGE && kind <= TREEKIND_HOME_PAGE_HIDDEN) ||
         kind == TREEKIND_SYSTEM_PAGE || kind == TREEKIND_ESCIENT_PAGE ||
         kind == TREEKIND_LUTRON_PAGE || kind == TREEKIND_IMERGE_PAGE || kind == TREEKIND_WMCE_PAGE;
}
bool IsEditablePageKind(int kind) {
  return kind >= TREEKIND_PAGE && kind <= TREEKIND_HOME_PAGE_HIDDEN;
}

// Device types that get an item among the roots after the home device.
bool IsListedDeviceType(int type) {
  return type == DEVICETYPE_NORMAL || (type >= DEVICETYPE_ESCIENT && type <= DEVICETYPE_WMCEPC);
}
// Page types that get an item under a device other than the system device.
bool IsListedPageType(int type) {
  return type == PAGETYPE_NORMAL || type == PAGETYPE_HOME ||
         (type >= PAGETYPE_ESCIENT && type <= PAGETYPE_WMCEPC);
}

CDeviceElement* AsDevice(CDataElement* e) {
  return e && e->GetElementType() == ELEMENT_DEVICE ? static_cast<CDeviceElement*>(e) : nullptr;
}
CPageElement* AsPage(CDataElement* e) {
  return e && e->GetElementType() == ELEMENT_PAGE ? static_cast<CPageElement*>(e) : nullptr;
}

}  // namespace

CDeviceView::CDeviceView(IDeviceTreeAdapter* tree, IDeviceTreeHooks* hooks)
    : m_tree(tree), m_hooks(hooks ? hooks : &m_noHooks) {}

CDeviceView::~CDeviceView() { Detach(); }

void CDeviceView::OnInitialUpdate(IViewDocument* document) {
  Detach();
  m_document = document;
  m_configuration = document ? document->GetDataManager() : nullptr;
  m_history = document ? document->GetCommandHistory() : nullptr;
  // The commands ask their questions through the configuration's prompt:
  // a document that has none set gets the editor's.
  if (m_configuration && !m_configuration->GetCommandPrompt())
    m_configuration->SetCommandPrompt(GetEditorServices()->GetCommandPrompt());
  if (m_document) m_document->AddDocumentView(this);
  RebuildTree();
}

void CDeviceView::Detach() {
  if (m_document) m_document->RemoveDocumentView(this);
  m_document = nullptr;
}

std::string CDeviceView::FormatKeysLabel(const std::string& text) {
  return text + " " + LoadTreeString(IDS_TREE_KEYS);
}

std::string CDeviceView::CutLabel(const std::string& text) {
  return text.size() > TREE_LABEL_LIMIT ? text.substr(0, TREE_LABEL_LIMIT) : text;
}

CClipboard* CDeviceView::GetClipboard() const {
  if (m_configuration && m_configuration->GetInternalClipboard())
    return m_configuration->GetInternalClipboard();
  return GetEditorServices()->GetClipboard();
}

// ---------------------------------------------------------------- kinds

int CDeviceView::GetElementKind(CDataElement* element, bool hasParent) {
  if (CDeviceElement* d = AsDevice(element)) {
    if (hasParent) return TREEKIND_KEYS;
    switch (d->GetDeviceType()) {
      case DEVICETYPE_SYSTEM:
        return TREEKIND_SYSTEM_DEVICE;
      case DEVICETYPE_HOME:
        return TREEKIND_HOME_DEVICE;
      case DEVICETYPE_NORMAL:
        return d->IsHidden() ? TREEKIND_DEVICE_HIDDEN : TREEKIND_DEVICE;
      case DEVICETYPE_ESCIENT:
        return TREEKIND_ESCIENT_DEVICE;
      case DEVICETYPE_LUTRON:
        return TREEKIND_LUTRON_DEVICE;
      case DEVICETYPE_IMERGE:
        return TREEKIND_IMERGE_DEVICE;
      case DEVICETYPE_WMCEPC:
        return TREEKIND_WMCE_DEVICE;
      default:
        return TREEKIND_NONE;
    }
  }
  if (CPageElement* p = AsPage(element)) {
    switch (p->GetPageType()) {
      case PAGETYPE_NORMAL:
        return p->IsHidden() ? TREEKIND_PAGE_HIDDEN : TREEKIND_PAGE;
      case PAGETYPE_HOME:
        return p->IsHidden() ? TREEKIND_HOME_PAGE_HIDDEN : TREEKIND_HOME_PAGE;
      case PAGETYPE_SYSTEM:
        return TREEKIND_SYSTEM_PAGE;
      case PAGETYPE_ESCIENT:
        return TREEKIND_ESCIENT_PAGE;
      case PAGETYPE_LUTRON:
        return TREEKIND_LUTRON_PAGE;
      case PAGETYPE_IMERGE:
        return TREEKIND_IMERGE_PAGE;
      case PAGETYPE_WMCEPC:
        return TREEKIND_WMCE_PAGE;
      default:
        return TREEKIND_NONE;
    }
  }
  return TREEKIND_NONE;
}

int CDeviceView::GetKindImage(int kind) {
  switch (kind) {
    case TREEKIND_SYSTEM_DEVICE:
      return 0;
    case TREEKIND_HOME_DEVICE:
      return 1;
    case TREEKIND_DEVICE:
      return 2;
    case TREEKIND_DEVICE_HIDDEN:
      return 3;
    case TREEKIND_PAGE:
    case TREEKIND_ESCIENT_PAGE:
    case TREEKIND_LUTRON_PAGE:
    case TREEKIND_IMERGE_PAGE:
    case TREEKIND_WMCE_PAGE:
      return 4;
    case TREEKIND_PAGE_HIDDEN:
    case TREEKIND_HOME_PAGE_HIDDEN:
      return 5;
    case TREEKIND_HOME_PAGE:
      return 6;
    case TREEKIND_SYSTEM_PAGE:
      return 7;
    case TREEKIND_KEYS:
      return 8;
    case TREEKIND_ESCIENT_DEVICE:
      return 9;
    case TREEKIND_LUTRON_DEVICE:
      return 10;
    case TREEKIND_IMERGE_DEVICE:
      return 11;
    case TREEKIND_WMCE_DEVICE:
      return 12;
    default:
      return -1;
  }
}

std::string CDeviceView::GetItemLabel(CDataElement* element, int kind) {
  std::string label;
  if (CDeviceElement* d = AsDevice(element))
    label = CutLabel(d->GetLabel());
  else if (CPageElement* p = AsPage(element))
    label = CutLabel(p->GetLabel());
  if (kind == TREEKIND_KEYS) return FormatKeysLabel(label);
  if (kind == TREEKIND_DEVICE_HIDDEN || kind == TREEKIND_PAGE_HIDDEN ||
      kind == TREEKIND_HOME_PAGE_HIDDEN)
    return FormatHiddenLabel(label);
  return label;
}

int CDeviceView::GetItemKind(TreeItem item) const {
  if (!item) return TREEKIND_NONE;
  return GetElementKind(m_tree->GetItemData(item), m_tree->GetParent(item) != 0);
}

// ---------------------------------------------------------------- building

std::vector<CDeviceElement*> CDeviceView::ShownDevices() const {
  std::vector<CDeviceElement*> out;
  if (!m_configuration) return out;
  int n = m_configuration->GetDeviceCountEx(true);
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    CDeviceElement* d = m_configuration->GetDeviceAt(i, true);
    if (d && !d->IsDeleted() && IsListedDeviceType(d->GetDeviceType())) out.push_back(d);
  }
  return out;
}

std::vector<CPageElement*> CDeviceView::ShownPages(CDeviceElement* device,
                                                   bool systemDevice) const {
  std::vector<CPageElement*> out;
  if (!device) return out;
  if (systemDevice) {
    if (CPageElement* p = device->GetSystemPage()) out.push_back(p);
    return out;
  }
  int n = device->GetPageCount(true);
  for (int i = 0; i < n; ++i) {
    CPageElement* p = device->GetPage(i, true);
    if (p && !p->IsDeleted() && IsListedPageType(p->GetPageType())) out.push_back(p);
  }
  return out;
}

void CDeviceView::RebuildTree() {
  m_selectedKind = TREEKIND_NONE;
  m_selectedElement = nullptr;
  m_selectedItem = 0;
  m_tree->ClearSelection();
  m_hooks->SetWaitCursor(true);
  m_tree->BeginBatch();
  m_tree->DeleteAllItems();
  if (m_configuration) {
    AddSystemDeviceItems();
    AddHomeDeviceItems();
    TreeItem last = m_tree->GetLastChild(0);
    for (CDeviceElement* d : ShownDevices()) {
      TreeItem item = InsertDeviceItemAfter(d, last);
      if (item) last = item;
    }
  }
  m_tree->EndBatch();
  SelectItem(m_tree->GetFirstChild(0));
  m_hooks->SetWaitCursor(false);
}

void CDeviceView::AddSystemDeviceItems() {
  CDeviceElement* device = m_configuration ? m_configuration->GetSystemDevicePtr() : nullptr;
  if (!device) return;
  // The system and home items show their labels uncut when built.
  TreeItem root = m_tree->InsertItem(0, 0, device->GetLabel(), 0, device);
  m_tree->AppendItem(root, FormatKeysLabel(device->GetLabel()), 8, device);
  for (CPageElement* page : ShownPages(device, true))
    m_tree->AppendItem(root, page->GetLabel(), 7, page);
}

void CDeviceView::AddHomeDeviceItems() {
  CDeviceElement* device = m_configuration ? m_configuration->GetHomeDevicePtr() : nullptr;
  if (!device) return;
  TreeItem root = m_tree->InsertItem(0, m_tree->GetLastChild(0), device->GetLabel(), 1, device);
  m_tree->AppendItem(root, FormatKeysLabel(device->GetLabel()), 8, device);
  for (CPageElement* page : ShownPages(device, false)) {
    if (page->IsHidden())
      m_tree->AppendItem(root, FormatHiddenLabel(page->GetLabel()), 5, page);
    else
      m_tree->AppendItem(root, page->GetLabel(), 6, page);
  }
}

TreeItem CDeviceView::FindDeviceItem(const CDeviceElement* device) const {
  if (!device) return 0;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
    if (m_tree->GetItemData(r) == device) return r;
  return 0;
}

TreeItem CDeviceView::FindPageItem(const CPageElement* page, TreeItem deviceItem) const {
  if (!page || !deviceItem) return 0;
  for (TreeItem c = m_tree->GetFirstChild(deviceItem); c; c = m_tree->GetNextSibling(c))
    if (m_tree->GetItemData(c) == page) return c;
  return 0;
}

CDeviceElement* CDeviceView::ParentDeviceOf(TreeItem item) const {
  TreeItem parent = item ? m_tree->GetParent(item) : 0;
  return parent ? AsDevice(m_tree->GetItemData(parent)) : nullptr;
}

int CDeviceView::HomePageCount() const {
  CDeviceElement* home = m_configuration ? m_configuration->GetHomeDevicePtr() : nullptr;
  return home ? home->GetPageCount(false) : 0;
}

TreeItem CDeviceView::InsertDeviceItem(CDeviceElement* device) {
  if (!device) return 0;
  std::vector<CDeviceElement*> shown = ShownDevices();
  auto it = std::find(shown.begin(), shown.end(), device);
  TreeItem after = 0;
  if (it != shown.end() && it != shown.begin()) after = FindDeviceItem(*(it - 1));
  if (!after) {
    // First among the devices: right after the home device (or whatever
    // fixed roots exist).
    TreeItem home = FindDeviceItem(m_configuration ? m_configuration->GetHomeDevicePtr() : nullptr);
    after = home
                ? home
                : FindDeviceItem(m_configuration ? m_configuration->GetSystemDevicePtr() : nullptr);
  }
  return InsertDeviceItemAfter(device, after);
}

TreeItem CDeviceView::InsertDeviceItemAfter(CDeviceElement* device, TreeItem after) {
  if (!device || !IsListedDeviceType(device->GetDeviceType())) return 0;
  int kind = GetElementKind(device, false);
  TreeItem item =
      m_tree->InsertItem(0, after, GetItemLabel(device, kind), GetKindImage(kind), device);
  m_tree->AppendItem(item, GetItemLabel(device, TREEKIND_KEYS), 8, device);
  for (CPageElement* page : ShownPages(device, false)) {
    int pk = GetElementKind(page, true);
    m_tree->AppendItem(item, GetItemLabel(page, pk), GetKindImage(pk), page);
  }
  return item;
}

TreeItem CDeviceView::InsertPageItem(CPageElement* page, CDeviceElement* device) {
  TreeItem deviceItem = FindDeviceItem(device);
  if (!page || !deviceItem) return 0;
  std::vector<CPageElement*> shown =
      ShownPages(device, device->GetDeviceType() == DEVICETYPE_SYSTEM);
  auto it = std::find(shown.begin(), shown.end(), page);
  TreeItem after = 0;
  if (it != shown.end() && it != shown.begin()) after = FindPageItem(*(it - 1), deviceItem);
  if (!after) after = m_tree->GetFirstChild(deviceItem);  // the keys item
  return InsertPageItemAt(page, deviceItem, after);
}

TreeItem CDeviceView::InsertPageItemAt(CPageElement* page, TreeItem deviceItem, TreeItem after) {
  if (!page || !deviceItem) return 0;
  int kind = GetElementKind(page, true);
  if (kind == TREEKIND_NONE || kind == TREEKIND_SYSTEM_PAGE) return 0;
  return m_tree->InsertItem(deviceItem, after, GetItemLabel(page, kind), GetKindImage(kind), page);
}

namespace {
// The item that takes the place of a removed one: its next sibling, else
// its previous one.
TreeItem Neighbour(IDeviceTreeAdapter* tree, TreeItem item) {
  TreeItem next = tree->GetNextSibling(item);
  return next ? next : tree->GetPrevSibling(item);
}
}  // namespace

TreeItem CDeviceView::RemoveDeviceItem(CDeviceElement* device) {
  TreeItem item = FindDeviceItem(device);
  if (!item) return 0;
  TreeItem result = Neighbour(m_tree, item);
  if (m_selectedItem == item || (m_selectedItem && m_tree->GetParent(m_selectedItem) == item)) {
    m_selectedItem = 0;
    m_selectedElement = nullptr;
    m_selectedKind = TREEKIND_NONE;
  }
  m_tree->DeleteItem(item);
  return result;
}

TreeItem CDeviceView::RemovePageItem(CPageElement* page, CDeviceElement* device) {
  TreeItem item = FindPageItem(page, FindDeviceItem(device));
  if (!item) return 0;
  TreeItem result = Neighbour(m_tree, item);
  if (m_selectedItem == item) {
    m_selectedItem = 0;
    m_selectedElement = nullptr;
    m_selectedKind = TREEKIND_NONE;
  }
  m_tree->DeleteItem(item);
  return result;
}

// ---------------------------------------------------------------- updates

namespace {
struct tagFocus {
  TreeItem inserted = 0;
  TreeItem other = 0;
  void Take(const tagFocus& f) {
    if (f.inserted) inserted = f.inserted;
    if (f.other) other = f.other;
  }
  TreeItem Best() const { return inserted ? inserted : other; }
};

// The element that moved when `now` is `was` with one element moved. Two
// neighbours that swapped places read both ways: the preferred element
// (the tree's selection, which its own commands move) decides.
template <class T>
T* MovedElement(const std::vector<T*>& was, const std::vector<T*>& now, const void* preferred) {
  std::size_t n = std::min(was.size(), now.size());
  std::size_t first = 0;
  while (first < n && was[first] == now[first]) ++first;
  if (first == n) return nullptr;
  std::size_t last = n - 1;
  while (last > first && was[last] == now[last]) --last;
  bool down = now[last] == was[first] &&
              std::equal(was.begin() + first + 1, was.begin() + last + 1, now.begin() + first);
  bool up = now[first] == was[last] &&
            std::equal(was.begin() + first, was.begin() + last, now.begin() + first + 1);
  if (down && up) return was[last] == preferred ? was[last] : was[first];
  if (up) return was[last];
  return was[first];
}
}  // namespace

TreeItem CDeviceView::SyncDevices() {
  tagFocus focus;
  if (!m_configuration) return 0;
  CDeviceElement* system = m_configuration->GetSystemDevicePtr();
  CDeviceElement* home = m_configuration->GetHomeDevicePtr();
  std::vector<CDeviceElement*> shown = ShownDevices();
  std::unordered_set<CDeviceElement*> shownSet(shown.begin(), shown.end());

  // Items of devices that left the list.
  for (TreeItem r = m_tree->GetFirstChild(0); r;) {
    TreeItem next = m_tree->GetNextSibling(r);
    CDeviceElement* d = AsDevice(m_tree->GetItemData(r));
    if (d != system && d != home && !shownSet.count(d)) focus.other = RemoveDeviceItem(d);
    r = next;
  }
  // Items of devices that came (in list order, so each finds its
  // predecessor's item).
  std::unordered_set<CDataElement*> present;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
    present.insert(m_tree->GetItemData(r));
  for (CDeviceElement* d : shown)
    if (!present.count(d)) {
      focus.inserted = InsertDeviceItem(d);
      present.insert(d);
    }
  // A device that changed places.
  for (std::size_t guard = 0; guard <= shown.size(); ++guard) {
    std::vector<CDeviceElement*> order;
    for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r)) {
      CDeviceElement* d = AsDevice(m_tree->GetItemData(r));
      if (d != system && d != home) order.push_back(d);
    }
    CDeviceElement* moved = MovedElement(order, shown, m_selectedElement);
    if (!moved) break;
    TreeItem item = FindDeviceItem(moved);
    bool expanded = item && m_tree->IsExpanded(item);
    RemoveDeviceItem(moved);
    focus.inserted = InsertDeviceItem(moved);
    if (expanded && focus.inserted) m_tree->Expand(focus.inserted);
  }
  return focus.Best();
}

TreeItem CDeviceView::SyncPages(TreeItem deviceItem) {
  tagFocus focus;
  CDeviceElement* device = AsDevice(m_tree->GetItemData(deviceItem));
  if (!device || device->GetDeviceType() == DEVICETYPE_SYSTEM) return 0;
  std::vector<CPageElement*> shown = ShownPages(device, false);
  std::unordered_set<CPageElement*> shownSet(shown.begin(), shown.end());
  TreeItem keys = m_tree->GetFirstChild(deviceItem);
  if (!keys) return 0;
  for (TreeItem c = m_tree->GetNextSibling(keys); c;) {
    TreeItem next = m_tree->GetNextSibling(c);
    CPageElement* p = AsPage(m_tree->GetItemData(c));
    if (!p || !shownSet.count(p)) {
      focus.other = Neighbour(m_tree, c);
      if (m_selectedItem == c) {
        m_selectedItem = 0;
        m_selectedElement = nullptr;
        m_selectedKind = TREEKIND_NONE;
      }
      m_tree->DeleteItem(c);
    }
    c = next;
  }
  std::unordered_set<CDataElement*> present;
  for (TreeItem c = m_tree->GetNextSibling(keys); c; c = m_tree->GetNextSibling(c))
    present.insert(m_tree->GetItemData(c));
  for (CPageElement* p : shown)
    if (!present.count(p)) {
      focus.inserted = InsertPageItem(p, device);
      present.insert(p);
    }
  for (std::size_t guard = 0; guard <= shown.size(); ++guard) {
    std::vector<CPageElement*> order;
    for (TreeItem c = m_tree->GetNextSibling(keys); c; c = m_tree->GetNextSibling(c))
      order.push_back(AsPage(m_tree->GetItemData(c)));
    CPageElement* moved = MovedElement(order, shown, m_selectedElement);
    if (!moved) break;
    RemovePageItem(moved, device);
    focus.inserted = InsertPageItem(moved, device);
  }
  // A page that another device handed over keeps its item text in step
  // with the type it took (home page or normal page).
  for (TreeItem c = m_tree->GetNextSibling(keys); c; c = m_tree->GetNextSibling(c)) {
    int kind = GetItemKind(c);
    int image = GetKindImage(kind);
    if (image >= 0 && m_tree->GetItemImage(c) != image) {
      m_tree->SetItemImage(c, image);
      m_tree->SetItemText(c, GetItemLabel(m_tree->GetItemData(c), kind));
    }
  }
  return focus.inserted ? focus.inserted : focus.other;
}

TreeItem CDeviceView::SyncAllPages() {
  TreeItem inserted = 0, other = 0;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r)) {
    std::vector<TreeItem> before;
    for (TreeItem c = m_tree->GetFirstChild(r); c; c = m_tree->GetNextSibling(c))
      before.push_back(c);
    TreeItem f = SyncPages(r);
    if (!f) continue;
    if (std::find(before.begin(), before.end(), f) == before.end())
      inserted = f;
    else
      other = f;
  }
  return inserted ? inserted : other;
}

TreeItem CDeviceView::RefreshDeviceVisibility() {
  TreeItem focus = 0;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r)) {
    CDeviceElement* d = AsDevice(m_tree->GetItemData(r));
    if (!d || d->GetDeviceType() != DEVICETYPE_NORMAL) continue;
    int kind = GetElementKind(d, false);
    if (m_tree->GetItemImage(r) != GetKindImage(kind)) {
      m_tree->SetItemImage(r, GetKindImage(kind));
      m_tree->SetItemText(r, GetItemLabel(d, kind));
      focus = r;
    }
  }
  return focus;
}

TreeItem CDeviceView::RefreshPageVisibility(TreeItem deviceItem) {
  TreeItem focus = 0;
  TreeItem keys = m_tree->GetFirstChild(deviceItem);
  for (TreeItem c = keys ? m_tree->GetNextSibling(keys) : 0; c; c = m_tree->GetNextSibling(c)) {
    int kind = GetItemKind(c);
    int image = GetKindImage(kind);
    if (image >= 0 && m_tree->GetItemImage(c) != image) {
      m_tree->SetItemImage(c, image);
      m_tree->SetItemText(c, GetItemLabel(m_tree->GetItemData(c), kind));
      focus = c;
    }
  }
  return focus;
}

void CDeviceView::RewriteDeviceTexts(TreeItem deviceItem) {
  CDeviceElement* d = AsDevice(m_tree->GetItemData(deviceItem));
  if (!d) return;
  m_tree->SetItemText(deviceItem, GetItemLabel(d, GetElementKind(d, false)));
  if (TreeItem keys = m_tree->GetFirstChild(deviceItem))
    m_tree->SetItemText(keys, GetItemLabel(d, TREEKIND_KEYS));
}

void CDeviceView::OnDocumentUpdate(void* sender, int hint, void* object) {
  // The tree applied its own commands right after submitting them.
  if (sender == static_cast<void*>(this)) return;
  // A closing document's notice carries no command.
  if (hint == HINT_NONE) return;
  ApplyUpdate(hint, static_cast<CCommand*>(object));
}

void CDeviceView::ApplyUpdate(int hint, CCommand* command) {
  if (!m_configuration) return;
  if (hint == HINT_DOCUMENT_REBUILT) {
    RebuildTree();
    return;
  }
  TreeItem focus = 0;
  m_tree->BeginBatch();
  switch (hint) {
    case HINT_DEVICE_CUT:
    case HINT_DEVICE_DELETED:
    case HINT_DEVICE_INSERTED:
    case HINT_DEVICE_PASTED:
    case HINT_DEVICE_REORDERED:
      focus = SyncDevices();
      break;
    case HINT_DEVICE_LABEL: {
      auto* c = dynamic_cast<CDeviceLabelCommand*>(command);
      if (c) {
        focus = FindDeviceItem(c->GetTarget());
        RewriteDeviceTexts(focus);
      } else {
        for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
          RewriteDeviceTexts(r);
      }
      break;
    }
    case HINT_DEVICE_VISIBILITY:
      focus = RefreshDeviceVisibility();
      break;
    case HINT_PAGE_CUT:
    case HINT_PAGE_DELETED:
    case HINT_PAGE_INSERTED:
    case HINT_PAGE_MOVED:
    case HINT_PAGE_PASTED:
    case HINT_PAGE_REORDERED:
      focus = SyncAllPages();
      break;
    case HINT_PAGE_LABEL: {
      auto* c = dynamic_cast<CPageLabelCommand*>(command);
      if (c && c->GetTarget()) {
        CPageElement* page = c->GetTarget();
        CDeviceElement* device = c->GetDevice() ? c->GetDevice() : page->GetParentDevice();
        focus = FindPageItem(page, FindDeviceItem(device));
        if (focus) m_tree->SetItemText(focus, GetItemLabel(page, GetItemKind(focus)));
      }
      break;
    }
    case HINT_PAGE_VISIBILITY: {
      auto* c = dynamic_cast<CPageVisibilityCommand*>(command);
      TreeItem deviceItem = c ? FindDeviceItem(c->GetDevice()) : 0;
      if (deviceItem) {
        focus = RefreshPageVisibility(deviceItem);
      } else {
        for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
          if (TreeItem f = RefreshPageVisibility(r)) focus = f;
      }
      break;
    }
    default:
      m_tree->EndBatch();
      return;
  }
  m_tree->EndBatch();
  if (focus)
    SelectItem(focus);
  else if (!m_tree->GetSelection() || !m_selectedItem)
    SelectItem(m_tree->GetFirstChild(0));
}

// ---------------------------------------------------------------- selection

void CDeviceView::SelectItem(TreeItem item) {
  if (item && item != m_selectedItem) {
    m_tree->SelectItem(item);
    if (m_tree->GetSelection() != item) m_tree->SelectItem(item);
  }
  OnSelectionChanged();
  // An item that stayed selected may have changed its kind (hidden, shown).
  if (m_selectedItem) {
    m_selectedKind = GetItemKind(m_selectedItem);
    m_selectedElement = m_tree->GetItemData(m_selectedItem);
  }
  RefreshProperties();
}

bool CDeviceView::OnSelectionChanged() {
  TreeItem caret = m_tree->GetSelection();
  if (!caret) {
    m_selectedKind = TREEKIND_NONE;
    m_selectedElement = nullptr;
    m_selectedItem = 0;
    return false;
  }
  if (caret == m_selectedItem) return false;
  m_selectedItem = caret;
  m_selectedElement = m_tree->GetItemData(caret);
  m_selectedKind = GetItemKind(caret);
  if (m_tree->HasFocus()) ShowStatusKind();
  return true;
}

void CDeviceView::RefreshProperties() {
  // The manager ignores this while its window is hidden.
  GetEditorServices()->UpdatePropertySheet();
}

void CDeviceView::ShowStatusKind() {
  if (!m_selectedElement) return;
  int type = m_selectedElement->GetElementType();
  if (type == ELEMENT_DEVICE)
    GetEditorServices()->SetStatusElementKind("Device");
  else if (type == ELEMENT_PAGE)
    GetEditorServices()->SetStatusElementKind("Page");
}

void CDeviceView::GetSelectedDeviceAndPage(CDeviceElement*& device, CPageElement*& page) const {
  device = nullptr;
  page = nullptr;
  int k = m_selectedKind;
  if (IsDeviceKind(k) || k == TREEKIND_KEYS) {
    device = AsDevice(m_selectedElement);
  } else if (IsPageKind(k)) {
    page = AsPage(m_selectedElement);
    device = ParentDeviceOf(m_selectedItem);
  }
}

void CDeviceView::UpdateSelectedItemLabel(const std::string& text) {
  TreeItem item = m_selectedItem;
  if (!item) return;
  switch (m_selectedKind) {
    case TREEKIND_PAGE:
    case TREEKIND_PAGE_HIDDEN:
    case TREEKIND_HOME_PAGE:
    case TREEKIND_HOME_PAGE_HIDDEN:
      m_tree->SetItemText(item, text);
      break;
    case TREEKIND_KEYS:
      if (TreeItem parent = m_tree->GetParent(item)) m_tree->SetItemText(parent, text);
      m_tree->SetItemText(item, FormatKeysLabel(text));
      break;
    case TREEKIND_DEVICE:
    case TREEKIND_DEVICE_HIDDEN:
    case TREEKIND_ESCIENT_DEVICE:
    case TREEKIND_LUTRON_DEVICE:
    case TREEKIND_IMERGE_DEVICE:
    case TREEKIND_WMCE_DEVICE:
      m_tree->SetItemText(item, text);
      if (TreeItem keys = m_tree->GetFirstChild(item))
        m_tree->SetItemText(keys, FormatKeysLabel(text));
      break;
    default:
      break;
  }
}

void CDeviceView::OnActivateView(bool active) {
  if (!active) return;
  GetEditorServices()->SetActivePropertyView(this, 2);
  if (m_selectedElement) ShowStatusKind();
}

void CDeviceView::ExpandAllItems() {
  // Children before their parent, depth first.
  auto walk = [&](auto& self, TreeItem parent, bool expand) -> void {
    for (TreeItem c = m_tree->GetFirstChild(parent); c; c = m_tree->GetNextSibling(c)) {
      self(self, c, expand);
      if (!m_tree->GetFirstChild(c)) continue;
      if (expand)
        m_tree->Expand(c);
      else
        m_tree->Collapse(c);
    }
  };
  walk(walk, 0, true);
  if (OnSelectionChanged()) RefreshProperties();
}

void CDeviceView::CollapseAllItems() {
  auto walk = [&](auto& self, TreeItem parent) -> void {
    for (TreeItem c = m_tree->GetFirstChild(parent); c; c = m_tree->GetNextSibling(c)) {
      self(self, c);
      if (m_tree->GetFirstChild(c)) m_tree->Collapse(c);
    }
  };
  walk(walk, 0);
  if (OnSelectionChanged()) RefreshProperties();
}

void CDeviceView::SelectNext() {
  TreeItem item = m_selectedItem;
  if (!item) return;
  int k = m_selectedKind;
  TreeItem found = 0;
  if (IsDeviceKind(k)) {
    found = m_tree->GetNextSibling(item);
    if (!found) found = m_tree->GetFirstChild(0);
  } else if (k == TREEKIND_KEYS) {
    TreeItem parent = m_tree->GetParent(item);
    found = parent ? m_tree->GetNextSibling(parent) : 0;
    if (!found) found = m_tree->GetFirstChild(0);
  } else if (IsPageKind(k)) {
    found = m_tree->GetNextSibling(item);
    if (!found) {
      TreeItem keys = m_tree->GetFirstChild(m_tree->GetParent(item));
      found = keys ? m_tree->GetNextSibling(keys) : 0;
    }
  }
  if (found && found != m_selectedItem) SelectItem(found);
}

// ---------------------------------------------------------------- commands

bool CDeviceView::CanPasteInto(int clipboardKind) const {
  int k = m_selectedKind;
  if (clipboardKind == CLIPBOARD_DEVICE) return true;
  if (clipboardKind == CLIPBOARD_NORMAL_PAGE || clipboardKind == CLIPBOARD_HOME_PAGE) {
    if ((k >= 2 && k <= 4) || IsEditablePageKind(k)) return true;
    if (k == TREEKIND_KEYS) {
      CDeviceElement* d = AsDevice(m_selectedElement);
      return d &&
             (d->GetDeviceType() == DEVICETYPE_NORMAL || d->GetDeviceType() == DEVICETYPE_HOME);
    }
  }
  return false;
}

tagTreeCommandUi CDeviceView::GetCommandUi(int id) const {
  tagTreeCommandUi ui;
  const int k = m_selectedKind;
  CDeviceElement* device = AsDevice(m_selectedElement);
  CPageElement* page = AsPage(m_selectedElement);
  const bool copyable = IsMovableDeviceKind(k) || IsEditablePageKind(k);
  switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_ACTIONS:
      ui.enabled = copyable;
      break;
    case ID_EDIT_CUT:
    case ID_EDIT_DELETE:
      ui.enabled =
          IsMovableDeviceKind(k) || k == 6 || k == 7 || ((k == 8 || k == 9) && HomePageCount() > 1);
      break;
    case ID_EDIT_PASTE: {
      CClipboard* clip = GetClipboard();
      ui.enabled = clip && CanPasteInto(clip->GetContentKind());
      break;
    }
    case ID_INSERT_DEVICE:
    case ID_INSERT_ESCIENT:
    case ID_INSERT_LUTRON:
    case ID_INSERT_IMERGE:
    case ID_INSERT_WMCE:
    case ID_SELECT_NEXT_WRAPPING:
    case ID_EXPAND_ALL:
    case ID_COLLAPSE_ALL:
      ui.enabled = true;
      break;
    case ID_PROPERTIES_WINDOW:
      ui.enabled = true;
      ui.checked = GetEditorServices()->IsPropertiesVisible();
      break;
    case ID_INSERT_PAGE:
      ui.enabled = (k >= 2 && k <= 4) || IsEditablePageKind(k);
      if (k == TREEKIND_KEYS && device)
        ui.enabled = device->GetDeviceType() == DEVICETYPE_NORMAL ||
                     device->GetDeviceType() == DEVICETYPE_HOME;
      break;
    case ID_HIDE_DEVICE:
      ui.enabled = k == 3 || k == 4;
      ui.checked = k == 4;
      break;
    case ID_HIDE_PAGE:
      ui.enabled = IsEditablePageKind(k);
      ui.checked = k == 7 || k == 9;
      break;
    case ID_MOVE_DOWN:
    case ID_MOVE_UP: {
      bool down = id == ID_MOVE_DOWN;
      if (IsMovableDeviceKind(k) && device && m_configuration)
        ui.enabled = down ? m_configuration->HasVisibleDeviceAfter(device)
                          : m_configuration->HasVisibleDeviceBefore(device);
      else if (IsEditablePageKind(k) && page) {
        CDeviceElement* owner = ParentDeviceOf(m_selectedItem);
        ui.enabled =
            owner && (down ? owner->HasVisiblePageAfter(page) : owner->HasVisiblePageBefore(page));
      }
      break;
    }
    case ID_DEVICE_SETTINGS:
      ui.enabled = k >= 2 && k <= 4;
      break;
    case ID_SHOW_ALL_PAGES: {
      ui.enabled = (k >= 2 && k <= 4) || k == 14 || k == 15 || k == 18 || k == 19;
      // Nothing to do once the canvas shows every page of the device.
      if (ui.enabled && device) {
        const std::vector<CPageElement*> pages = ShownPages(device, false);
        ui.enabled = std::any_of(pages.begin(), pages.end(), [this](CPageElement* p) {
          return !GetEditorServices()->IsPageShown(m_document, p);
        });
      }
      break;
    }
    case ID_SHOW_PAGE:
      ui.enabled = IsPageKind(k);
      // "Show again" for a page the canvas shows already.
      ui.textId = ui.enabled && page && GetEditorServices()->IsPageShown(m_document, page)
                      ? IDS_TREE_SHOW_PAGE_AGAIN
                      : IDS_TREE_SHOW_PAGE;
      break;
    case ID_SAVE_TO_MYDB:
      ui.enabled = device && (k >= 2 && k <= 4) && GetEditorServices()->IsDatabaseReady();
      break;
    case ID_SHOW_DEVICE_FUNCTIONS:
      ui.enabled = device && (k >= 2 && k <= 4) && GetEditorServices()->IsDatabaseReady();
      break;
    case ID_SIMULATOR:
      // Only the TX1400 has a picture to simulate.
      ui.enabled = m_document && m_document->GetProductCode() == DCT_TX1400;
      break;
    case ID_EXPAND_TOGGLE:
      ui.enabled = m_selectedItem && m_tree->GetFirstChild(m_selectedItem);
      ui.textId = m_selectedItem && m_tree->IsExpanded(m_selectedItem) ? IDS_TREE_COLLAPSE
                                                                       : IDS_TREE_EXPAND;
      break;
    default:
      break;
  }
  return ui;
}

tagTreeContextMenu CDeviceView::GetContextMenu(int kind) const {
  tagTreeContextMenu menu;
  const std::vector<int> inserts = {ID_INSERT_DEVICE, ID_INSERT_ESCIENT, ID_INSERT_LUTRON,
                                    ID_INSERT_IMERGE, ID_INSERT_WMCE};
  auto add = [&](std::initializer_list<int> ids) {
    menu.commands.insert(menu.commands.end(), ids.begin(), ids.end());
  };
  auto addInserts = [&] {
    menu.commands.insert(menu.commands.end(), inserts.begin(), inserts.end());
  };
  switch (kind) {
    case TREEKIND_SYSTEM_DEVICE:
      menu.subMenu = 0;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      addInserts();
      add({0, ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_HOME_DEVICE:
      menu.subMenu = 2;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      add({ID_EDIT_PASTE, 0, ID_INSERT_PAGE});
      addInserts();
      add({0, ID_SAVE_TO_MYDB, ID_SHOW_DEVICE_FUNCTIONS, 0, ID_SHOW_ALL_PAGES, ID_DEVICE_SETTINGS,
           ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_DEVICE:
    case TREEKIND_DEVICE_HIDDEN:
      menu.subMenu = 3;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0, ID_INSERT_PAGE});
      addInserts();
      add({0, ID_HIDE_DEVICE, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SAVE_TO_MYDB,
           ID_SHOW_DEVICE_FUNCTIONS, 0, ID_SHOW_ALL_PAGES, ID_SIMULATOR, ID_DEVICE_SETTINGS,
           ID_EDIT_ACTIONS, ID_PROPERTIES_WINDOW, ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_PAGE:
    case TREEKIND_PAGE_HIDDEN:
    case TREEKIND_HOME_PAGE:
    case TREEKIND_HOME_PAGE_HIDDEN:
      menu.subMenu = 4;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0, ID_INSERT_PAGE,
           ID_HIDE_PAGE, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SHOW_PAGE, ID_SIMULATOR, ID_EDIT_ACTIONS,
           ID_PROPERTIES_WINDOW});
      break;
    case TREEKIND_SYSTEM_PAGE:
      menu.subMenu = 1;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_SHOW_PAGE});
      break;
    case TREEKIND_ESCIENT_DEVICE:
    case TREEKIND_LUTRON_DEVICE:
    case TREEKIND_IMERGE_DEVICE:
    case TREEKIND_WMCE_DEVICE:
      menu.subMenu = kind == TREEKIND_IMERGE_DEVICE ? 9 : kind == TREEKIND_WMCE_DEVICE ? 11 : 5;
      menu.defaultCommand = ID_EXPAND_TOGGLE;
      add({ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0});
      addInserts();
      add({0, ID_MOVE_UP, ID_MOVE_DOWN, 0, ID_SHOW_ALL_PAGES, ID_SIMULATOR, ID_PROPERTIES_WINDOW,
           ID_EXPAND_TOGGLE});
      break;
    case TREEKIND_ESCIENT_PAGE:
    case TREEKIND_LUTRON_PAGE:
    case TREEKIND_IMERGE_PAGE:
    case TREEKIND_WMCE_PAGE:
      menu.subMenu = kind == TREEKIND_ESCIENT_PAGE  ? 6
                     : kind == TREEKIND_LUTRON_PAGE ? 8
                     : kind == TREEKIND_IMERGE_PAGE ? 10
                                                    : 12;
      menu.defaultCommand = ID_SHOW_PAGE;
      add({ID_SHOW_PAGE});
      if (kind == TREEKIND_LUTRON_PAGE) add({ID_PROPERTIES_WINDOW});
      break;
    default:
      break;
  }
  return menu;
}

bool CDeviceView::OnCommand(int id) {
  // Accelerators reach here as well as menus: a command that its state
  // disables does nothing.
  tagTreeCommandUi ui = GetCommandUi(id);
  switch (id) {
    case ID_EXPAND_ALL:
      ExpandAllItems();
      return true;
    case ID_COLLAPSE_ALL:
      CollapseAllItems();
      return true;
    case ID_SELECT_NEXT_WRAPPING:
      SelectNext();
      return true;
    case ID_EXPAND_TOGGLE:
      if (!ui.enabled) return false;
      if (m_tree->IsExpanded(m_selectedItem))
        m_tree->Collapse(m_selectedItem);
      else
        m_tree->Expand(m_selectedItem);
      return true;
    case ID_INSERT_DEVICE:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_NORMAL);
      return true;
    case ID_INSERT_ESCIENT:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_ESCIENT);
      return true;
    case ID_INSERT_LUTRON:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_LUTRON);
      return true;
    case ID_INSERT_IMERGE:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_IMERGE);
      return true;
    case ID_INSERT_WMCE:
      PlaceAndInsertDevice(nullptr, DEVICETYPE_WMCEPC);
      return true;
    case ID_PROPERTIES_WINDOW:
      TogglePropertiesWindow();
      return true;
    default:
      break;
  }
  if (!ui.enabled) return false;
  switch (id) {
    case ID_EDIT_COPY:
      return CopyToClipboard(m_selectedKind);
    case ID_EDIT_CUT:
      OnEditCut();
      return true;
    case ID_EDIT_DELETE:
      OnEditDelete();
      return true;
    case ID_EDIT_PASTE:
      OnEditPaste();
      return true;
    case ID_INSERT_PAGE:
      PlaceAndInsertPage(nullptr);
      return true;
    case ID_HIDE_DEVICE:
    case ID_HIDE_PAGE:
      OnHide();
      return true;
    case ID_MOVE_DOWN:
      OnEditMoveDownInList();
      return true;
    case ID_MOVE_UP:
      OnEditMoveUpInList();
      return true;
    case ID_DEVICE_SETTINGS:
    case ID_EDIT_ACTIONS:
      GetEditorServices()->ShowProperties(true);
      GetEditorServices()->UpdatePropertySheet();
      GetEditorServices()->SetActivePropertyPage(id == ID_DEVICE_SETTINGS ? 3 : 6);
      GetEditorServices()->FocusPropertySheet();
      return true;
    case ID_SHOW_ALL_PAGES: {
      CDeviceElement* device = AsDevice(m_selectedElement);
      if (!device) return false;
      for (CPageElement* page : ShownPages(device, false))
        if (!GetEditorServices()->IsPageShown(m_document, page))
          GetEditorServices()->ShowPage(m_document, page);
      ShowStatusKind();
      return true;
    }
    case ID_SHOW_PAGE:
      OnDoubleClick(m_selectedItem);
      return true;
    case ID_SAVE_TO_MYDB:
      OnContextSaveDeviceToMyDB();
      return true;
    case ID_SIMULATOR: {
      // The selected page, or the selected device's first visible page;
      // anything else starts where the document starts.
      CPageElement* start = AsPage(m_selectedElement);
      if (CDeviceElement* device = AsDevice(m_selectedElement)) {
        for (int i = 0; i < device->GetPageCount(true) && !start; ++i) {
          CPageElement* page = device->GetPage(i, true);
          if (page && !page->IsDeleted() && !page->IsHidden()) start = page;
        }
      }
      GetEditorServices()->RunSimulator(m_document, start);
      return true;
    }
    case ID_SHOW_DEVICE_FUNCTIONS:
      if (CDeviceElement* device = AsDevice(m_selectedElement))
        m_hooks->ShowDeviceFunctions(device->GetDatabaseBrand(), device->GetDatabaseDeviceType(),
                                     device->GetDatabaseModel());
      return true;
    default:
      return false;
  }
}

bool CDeviceView::Submit(std::unique_ptr<CCommand> command, const char* failure,
                         const char* method) {
  if (!command) return false;
  CCommand* submitted = command.get();
  if (!m_history || !m_history->ExecuteCommand(std::move(command), true)) {
    if (failure) KP_LOG(4, method ? method : "CDeviceView", failure);
    return false;
  }
  // Recorded: the history owns it now.
  int hint = submitted->GetHint();
  ApplyUpdate(hint, submitted);
  if (m_document) m_document->UpdateAllViewsAndProperties(this, hint, submitted);
  return true;
}

bool CDeviceView::CopyToClipboard(int kind) {
  CClipboard* clip = GetClipboard();
  if (!clip) return false;
  if (IsDeviceKind(kind) || kind == 5) {
    CDeviceElement* d = AsDevice(m_selectedElement);
    return d && clip->Copy(d) > 0;
  }
  if (IsEditablePageKind(kind)) {
    CPageElement* p = AsPage(m_selectedElement);
    return p && clip->Copy(p) > 0;
  }
  return false;
}

void CDeviceView::OnEditCut() {
  if (CDeviceElement* d = AsDevice(m_selectedElement)) {
    if (!CopyToClipboard(m_selectedKind)) {
      KP_LOG(4, "CDeviceView::OnEditCut", "CopyToClipboard() failed");
      return;
    }
    Submit(std::make_unique<CDeviceCutCommand>(d, m_configuration));
  } else if (CPageElement* p = AsPage(m_selectedElement)) {
    if (!CopyToClipboard(m_selectedKind)) {
      KP_LOG(4, "CDeviceView::OnEditCut", "CopyToClipboard() failed");
      return;
    }
    Submit(std::make_unique<CPageCutCommand>(p, ParentDeviceOf(m_selectedItem)),
           "CPageCutCommand submit failed", "CDeviceView::OnEditCut");
  }
}

void CDeviceView::OnEditDelete() {
  if (CDeviceElement* d = AsDevice(m_selectedElement))
    Submit(std::make_unique<CDeviceDeleteCommand>(d, m_configuration));
  else if (CPageElement* p = AsPage(m_selectedElement))
    Submit(std::make_unique<CPageDeleteCommand>(p, ParentDeviceOf(m_selectedItem)));
}

void CDeviceView::OnHide() {
  if (m_selectedKind == TREEKIND_DEVICE || m_selectedKind == TREEKIND_DEVICE_HIDDEN) {
    if (CDeviceElement* d = AsDevice(m_selectedElement))
      Submit(std::make_unique<CDeviceVisibilityCommand>(d));
  } else if (IsEditablePageKind(m_selectedKind)) {
    if (CPageElement* p = AsPage(m_selectedElement))
      Submit(std::make_unique<CPageVisibilityCommand>(p, ParentDeviceOf(m_selectedItem)));
  }
}

void CDeviceView::OnEditMoveDownInList() {
  TreeItem next = m_tree->GetNextSibling(m_selectedItem);
  if (!next) return;
  CDataElement* target = m_tree->GetItemData(next);
  if (IsMovableDeviceKind(m_selectedKind)) {
    Submit(std::make_unique<CDeviceReorderCommand>(AsDevice(m_selectedElement), AsDevice(target),
                                                   m_configuration),
           "CDeviceReorderCommand submit failed", "CDeviceView::OnEditMoveDownInList");
  } else if (IsEditablePageKind(m_selectedKind)) {
    Submit(std::make_unique<CPageReorderCommand>(AsPage(m_selectedElement), AsPage(target),
                                                 ParentDeviceOf(m_selectedItem)),
           "CPageReorderCommand submit failed", "CDeviceView::OnEditMoveDownInList");
  }
}

void CDeviceView::OnEditMoveUpInList() {
  TreeItem prev = m_tree->GetPrevSibling(m_selectedItem);
  TreeItem prev2 = prev ? m_tree->GetPrevSibling(prev) : 0;
  CDataElement* target = prev2 ? m_tree->GetItemData(prev2) : nullptr;
  if (IsMovableDeviceKind(m_selectedKind)) {
    // Placing after the home or system device (or none) puts it first.
    Submit(std::make_unique<CDeviceReorderCommand>(AsDevice(m_selectedElement), AsDevice(target),
                                                   m_configuration),
           "CDeviceReorderCommand submit failed", "CDeviceView::OnEditMoveUpInList");
  } else if (IsEditablePageKind(m_selectedKind)) {
    // Two up is the keys item for the second page: the page goes first.
    Submit(std::make_unique<CPageReorderCommand>(AsPage(m_selectedElement), AsPage(target),
                                                 ParentDeviceOf(m_selectedItem)),
           "CPageReorderCommand submit failed", "CDeviceView::OnEditMoveUpInList");
  }
}

void CDeviceView::OnEditPaste() {
  CClipboard* clip = GetClipboard();
  if (!clip || !m_configuration) return;
  int kind = clip->GetContentKind();
  CDataElement* source = clip->GetSingleElement();
  if (kind == CLIPBOARD_DEVICE) {
    auto* src = dynamic_cast<CDeviceElement*>(source);
    if (!src) return;
    CDeviceElement* device = m_configuration->CreateDevice(false);
    if (!device) return;
    *device = *src;
    device->RemoveForeignReferences();
    PlaceAndInsertDevice(device, device->GetDeviceType());
  } else if (kind == CLIPBOARD_NORMAL_PAGE || kind == CLIPBOARD_HOME_PAGE) {
    auto* src = dynamic_cast<CPageElement*>(source);
    if (!src) return;
    CPageElement* page = m_configuration->CreatePage();
    if (!page) return;
    *page = *src;
    page->RemoveForeignReferences();
    PlaceAndInsertPage(page);
  }
}

bool CDeviceView::PlaceDevice(CDeviceElement*& device, TreeItem& item) const {
  device = nullptr;
  item = 0;
  const int k = m_selectedKind;
  if (k == TREEKIND_SYSTEM_DEVICE) {
    item = m_tree->GetNextSibling(m_selectedItem);
  } else if (IsDeviceKind(k)) {
    item = m_selectedItem;
  } else if (k == TREEKIND_SYSTEM_PAGE) {
    TreeItem systemRoot = m_tree->GetParent(m_selectedItem);
    item = systemRoot ? m_tree->GetNextSibling(systemRoot) : 0;
  } else if (k == TREEKIND_KEYS) {
    TreeItem parent = m_tree->GetParent(m_selectedItem);
    CDeviceElement* d = AsDevice(m_selectedElement);
    item = d && d->GetDeviceType() == DEVICETYPE_SYSTEM && parent ? m_tree->GetNextSibling(parent)
                                                                  : parent;
  } else if (k >= 6 && k <= 21 && k != 10 && k != 11) {
    item = m_tree->GetParent(m_selectedItem);
  } else {
    KP_LOG(8, "CDeviceView::PlaceDevice", "Invalid Selection");
    return false;
  }
  device = item ? AsDevice(m_tree->GetItemData(item)) : nullptr;
  return true;
}

void CDeviceView::PlaceAndInsertDevice(CDeviceElement* device, int deviceType) {
  CDeviceElement* after = nullptr;
  TreeItem item = 0;
  if (!PlaceDevice(after, item) || !m_configuration) {
    delete device;  // a pasted replica nobody took
    return;
  }
  if (device) {
    // The command owns the replica; a refused one frees it.
    Submit(std::make_unique<CDevicePasteCommand>(device, after, m_configuration));
    return;
  }
  CDeviceElement* fresh = nullptr;
  if (deviceType == DEVICETYPE_NORMAL) {
    fresh = m_configuration->CreateDevice(true);
  } else if (deviceType >= DEVICETYPE_ESCIENT && deviceType <= DEVICETYPE_WMCEPC) {
    CDataManager* system = m_document ? m_document->GetSystemConfiguration() : nullptr;
    CDeviceElement* model = nullptr;
    if (system) {
      for (int i = 0; i < system->GetDeviceCountEx(true) && !model; ++i) {
        CDeviceElement* d = system->GetDeviceAt(i, true);
        if (d && d->GetDeviceType() == deviceType) model = d;
      }
    }
    if (!model) {
      // Without a template the device would lack its fixed pages.
      KP_LOG(4, "CDeviceView::PlaceAndInsertDevice",
             "No device of type " + std::to_string(deviceType) + " in the system configuration");
      return;
    }
    fresh = m_configuration->CreateDevice(true);
    if (fresh) {
      *fresh = *model;
      fresh->RemoveForeignReferences();
    }
  }
  if (!fresh) return;
  Submit(std::make_unique<CDeviceInsertCommand>(fresh, after, m_configuration));
}

bool CDeviceView::PlacePage(CDeviceElement*& device, TreeItem& deviceItem, CPageElement*& page,
                            TreeItem& pageItem) const {
  device = nullptr;
  page = nullptr;
  deviceItem = 0;
  pageItem = 0;
  const int k = m_selectedKind;
  if (k >= 2 && k <= 4) {
    deviceItem = m_selectedItem;
    device = AsDevice(m_selectedElement);
    pageItem = m_tree->GetLastChild(deviceItem);
    page = AsPage(m_tree->GetItemData(pageItem));  // none when only the keys item is there
  } else if (IsEditablePageKind(k)) {
    pageItem = m_selectedItem;
    page = AsPage(m_selectedElement);
    deviceItem = m_tree->GetParent(pageItem);
    device = AsDevice(m_tree->GetItemData(deviceItem));
  } else if (k == TREEKIND_KEYS) {
    pageItem = m_selectedItem;
    deviceItem = m_tree->GetParent(pageItem);
    device = AsDevice(m_tree->GetItemData(deviceItem));
  } else {
    return false;
  }
  return device != nullptr;
}

void CDeviceView::PlaceAndInsertPage(CPageElement* page) {
  CDeviceElement* device = nullptr;
  CPageElement* after = nullptr;
  TreeItem deviceItem = 0, pageItem = 0;
  if (!PlacePage(device, deviceItem, after, pageItem) || !m_configuration) {
    delete page;
    return;
  }
  if (page) {
    Submit(std::make_unique<CPagePasteCommand>(page, after, device));
    return;
  }
  CPageElement* fresh = m_configuration->CreatePage();
  if (fresh) Submit(std::make_unique<CPageInsertCommand>(fresh, after, device));
}

void CDeviceView::OnDoubleClick(TreeItem item) {
  int kind = GetItemKind(item);
  if (IsPageKind(kind)) {
    GetEditorServices()->ShowPage(m_document, AsPage(m_tree->GetItemData(item)));
  } else if (kind == TREEKIND_KEYS) {
    GetEditorServices()->ShowProperties(true);
    GetEditorServices()->UpdatePropertySheet();
    GetEditorServices()->SetActivePropertyPage(5);
    GetEditorServices()->FocusPropertySheet();
  }
}

// ---------------------------------------------------------------- drag and drop

std::unique_ptr<CDragPayload> CDeviceView::MakeDragPayload(const tagKeyModifiers& modifiers) const {
  const int k = m_selectedKind;
  bool allowed =
      IsMovableDeviceKind(k) || k == 6 || k == 7 || ((k == 8 || k == 9) && HomePageCount() > 1);
  if (!allowed || !m_selectedElement) return nullptr;
  if (CDeviceElement* d = AsDevice(m_selectedElement)) return d->GetDragObject(modifiers);
  if (CPageElement* p = AsPage(m_selectedElement)) return p->GetDragObject(modifiers);
  return nullptr;
}

namespace {
bool CanDropOn(const CDeviceView& view, IDeviceTreeAdapter* tree, const CDragPayload& payload,
               TreeItem item) {
  if (payload.elements.size() != 1 || !payload.elements[0] || !item) return false;
  CDataElement* dragged = payload.elements[0];
  CDataManager* own = view.GetConfiguration();
  const int code = payload.code;
  if (code >= DRAG_MOVE_PAGES && code <= DRAG_COPY_DEVICE && item == view.GetSelectedItem() &&
      dragged->GetDataManager() == own)
    return false;
  CDataElement* target = tree->GetItemData(item);
  switch (code) {
    case DRAG_MOVE_PAGES:
      if (dragged->GetDataManager() != own) return false;
      [[fallthrough]];
    case DRAG_COPY_PAGES: {
      if (dragged->GetElementType() != ELEMENT_PAGE) return false;
      if (CDeviceElement* d = AsDevice(target))
        return d->GetDeviceType() == DEVICETYPE_NORMAL || d->GetDeviceType() == DEVICETYPE_HOME;
      if (CPageElement* p = AsPage(target)) {
        int t = p->GetPageType();
        return !(t == PAGETYPE_SYSTEM || (t >= PAGETYPE_ESCIENT && t <= PAGETYPE_WMCEPC));
      }
      return false;
    }
    case DRAG_MOVE_DEVICE:
      if (dragged->GetDataManager() != own) return false;
      [[fallthrough]];
    case DRAG_COPY_DEVICE:
      if (dragged->GetElementType() != ELEMENT_DEVICE) return false;
      return AsDevice(target) && tree->GetParent(item) == 0;
    default:
      return false;
  }
}
}  // namespace

bool CDeviceView::CanDrop(const CDragPayload& payload, int x, int y) const {
  return CanDropOn(*this, m_tree, payload, m_tree->HitTest(x, y));
}

void CDeviceView::DoDragOver(int x, int y) {
  if (TreeItem item = m_tree->HitTest(x, y)) m_tree->SetDropHighlight(item);
}

void CDeviceView::DoDragLeave() { m_tree->SetDropHighlight(0); }

bool CDeviceView::DoDrop(const CDragPayload& payload, int /*x*/, int /*y*/) {
  TreeItem item = m_tree->GetDropHighlight();
  m_tree->SetDropHighlight(0);
  if (!item || !m_configuration) return false;
  // A drop the tree would refuse never changes the model, whatever the
  // transport let through.
  if (!CanDropOn(*this, m_tree, payload, item)) return false;
  CDataElement* target = m_tree->GetItemData(item);
  CDeviceElement* targetDevice = AsDevice(target);
  CPageElement* targetPage = AsPage(target);
  if (targetPage) targetDevice = ParentDeviceOf(item);
  if (!targetDevice) return false;
  CDataElement* dragged = payload.elements[0];
  bool done = false;
  switch (payload.code) {
    case DRAG_MOVE_PAGES: {
      CPageElement* page = AsPage(dragged);
      CDeviceElement* oldDevice = page->GetParentDevice();
      if (!oldDevice) return false;
      if (oldDevice == targetDevice)
        done = Submit(std::make_unique<CPageReorderCommand>(page, targetPage, targetDevice),
                      " CPageReorderCommand submit failed", "CDeviceView::DoDrop");
      else
        done = Submit(std::make_unique<CPageMoveCommand>(page, targetPage, oldDevice, targetDevice),
                      "CPageMoveCommand submit failed", "CDeviceView::DoDrop");
      break;
    }
    case DRAG_COPY_PAGES: {
      CPageElement* copy = m_configuration->CreatePage();
      if (!copy) return false;
      *copy = *AsPage(dragged);
      copy->RemoveForeignReferences();
      done = Submit(std::make_unique<CPageInsertCommand>(copy, targetPage, targetDevice));
      break;
    }
    case DRAG_MOVE_DEVICE:
    case DRAG_COPY_DEVICE: {
      if (targetDevice->GetDeviceType() == DEVICETYPE_SYSTEM) {
        TreeItem next = m_tree->GetNextSibling(item);
        targetDevice = next ? AsDevice(m_tree->GetItemData(next)) : nullptr;
      }
      if (payload.code == DRAG_MOVE_DEVICE) {
        done = Submit(std::make_unique<CDeviceReorderCommand>(AsDevice(dragged), targetDevice,
                                                              m_configuration),
                      "CDeviceReorderCommand submit failed", "CDeviceView::DoDrop");
      } else {
        CDeviceElement* copy = m_configuration->CreateDevice(true);
        if (!copy) return false;
        *copy = *AsDevice(dragged);
        copy->RemoveForeignReferences();
        done = Submit(std::make_unique<CDeviceInsertCommand>(copy, targetDevice, m_configuration));
      }
      break;
    }
    default:
      return false;
  }
  if (!done) return false;
  if (payload.code == DRAG_COPY_PAGES || payload.code == DRAG_COPY_DEVICE)
    m_hooks->ActivateTreeWindow();
  return true;
}

// ---------------------------------------------------------------- database

void CDeviceView::OnContextSaveDeviceToMyDB() {
  CDeviceElement* device = AsDevice(m_selectedElement);
  if (!device || m_selectedKind == TREEKIND_KEYS) return;
  std::string brand = device->GetDatabaseBrand();
  std::string type = device->GetDatabaseDeviceType();
  std::string model = device->GetDatabaseModel();
  if (brand.empty() || type.empty() || model.empty()) {
    if (!m_hooks->ChooseDeviceModel(brand, type, model)) return;
    auto owned = std::make_unique<CDeviceDatabaseSettingsCommand>(device, brand, type, model);
    CCommand* command = owned.get();
    if (!m_history || !m_history->ExecuteCommand(std::move(owned), true)) {
      KP_LOG(4, "CDeviceView::OnContextSaveDeviceToMyDB",
             "CDeviceDatabaseSettingsCommand submit failed");
      return;
    }
    // The properties window and the other views learn of the new link.
    if (m_document) m_document->UpdateAllViewsAndProperties(this, command->GetHint(), command);
  }
  m_hooks->SetWaitCursor(true);
  int result = m_hooks->SaveDeviceRecord(device);
  m_hooks->SetWaitCursor(false);
  if (result >= 0)
    m_hooks->ShowMessage(IDS_SAVE_DEVICE_DONE, true);
  else
    m_hooks->ShowMessage(IDS_SAVE_DEVICE_FAILED, false);
  // The open windows that show My Database (the device-function browser,
  // the properties window) read it again.
  GetEditorServices()->RefreshDatabaseViews();
}
