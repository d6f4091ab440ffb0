// The device tree view: what each item shows (its kind, picture and
// label), building and finding the items, and the selection. The rest is
// split by interaction: change notices (DeviceUpdates), editing commands
// (DeviceCommands), drag and drop (DeviceDrop), context menu
// (DeviceContextMenu) and keys (DeviceKeyboard).
#include "DeviceView.h"

#include <algorithm>

#include "DeviceViewShared.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"

// Returns string literals, so the caller must not free them. An unknown id gives an empty string,
// not null.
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

using devicetree::AsDevice;
using devicetree::AsPage;
using devicetree::IsDeviceKind;
using devicetree::IsListedDeviceType;
using devicetree::IsListedPageType;
using devicetree::IsPageKind;
using devicetree::Neighbour;

// m_hooks is never null: without hooks from the caller it points to the view's own do-nothing
// object, so calls need no check. That pointer into the object itself is also a reason why the
// view cannot simply be copied.
CDeviceView::CDeviceView(IDeviceTreeAdapter* tree, IDeviceTreeHooks* hooks)
    : m_tree(tree), m_hooks(hooks ? hooks : &m_noHooks) {}

// Unregisters, so the document keeps no pointer to a destroyed view.
CDeviceView::~CDeviceView() { Detach(); }

void CDeviceView::OnInitialUpdate(IViewDocument* document) {
  // Leaves the previous document first, so the view is registered with one document at a time and
  // can be given another.
  Detach();
  m_document = document;
  // A null document gives a null configuration, and RebuildTree then leaves the tree empty.
  m_configuration = document ? document->GetDataManager() : nullptr;
  m_history = document ? document->GetCommandHistory() : nullptr;
  // The commands ask their questions through the configuration's prompt:
  // a document that has none set gets the editor's.
  if (m_configuration && !m_configuration->GetCommandPrompt())
    m_configuration->SetCommandPrompt(GetEditorServices()->GetCommandPrompt());
  if (m_document) m_document->AddDocumentView(this);
  RebuildTree();
}

// Clearing m_document makes a second call do nothing, which matters because the destructor calls
// this again after an explicit detach.
void CDeviceView::Detach() {
  if (m_document) m_document->RemoveDocumentView(this);
  m_document = nullptr;
}

std::string CDeviceView::FormatKeysLabel(const std::string& text) {
  return text + " " + LoadTreeString(IDS_TREE_KEYS);
}

// Counts the bytes of the string. GetItemLabel cuts before it decorates, so a hidden item with a
// 250-byte label shows 202 bytes: 200 and the two brackets.
std::string CDeviceView::CutLabel(const std::string& text) {
  return text.size() > TREE_LABEL_LIMIT ? text.substr(0, TREE_LABEL_LIMIT) : text;
}

// The configuration's internal clipboard, if it has one, goes ahead of the editor's shared one.
CClipboard* CDeviceView::GetClipboard() const {
  if (m_configuration && m_configuration->GetInternalClipboard())
    return m_configuration->GetInternalClipboard();
  return GetEditorServices()->GetClipboard();
}

// ---------------------------------------------------------------- kinds

int CDeviceView::GetElementKind(CDataElement* element, bool hasParent) {
  // A keys item carries the same device pointer as the root above it, so only `hasParent` tells
  // them apart: a device below another item is its keys item.
  if (CDeviceElement* d = AsDevice(element)) {
    if (hasParent) return TREEKIND_KEYS;
    switch (d->GetDeviceType()) {
      case DEVICETYPE_SYSTEM:
        return TREEKIND_SYSTEM_DEVICE;
      case DEVICETYPE_HOME:
        return TREEKIND_HOME_DEVICE;
      case DEVICETYPE_NORMAL:
        // Among the devices only the normal type has a hidden kind; the other types keep one kind
        // whatever their hidden flag says.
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

// The results index the image list, from 0 to 12, which matches TREE_IMAGE_COUNT of 13. The
// refresh methods compare these numbers with an item's image to see whether its kind changed, so
// hidden and shown kinds need different pictures.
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
    // Pages of the special device types share the picture of a normal page, so the picture alone
    // does not give the kind back.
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
      // Means no picture. The page refreshes test for a value of 0 or more before they touch an
      // item.
      return -1;
  }
}

// The label is cut first and then extended, so the closing bracket or the keys suffix survives on
// a long label. An element that is neither device nor page gives an empty text.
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

// The kind is worked out from the element each time, so it reflects the model as it is now, even
// if the item still shows an older picture.
int CDeviceView::GetItemKind(TreeItem item) const {
  if (!item) return TREEKIND_NONE;
  return GetElementKind(m_tree->GetItemData(item), m_tree->GetParent(item) != 0);
}

// ---------------------------------------------------------------- building

std::vector<CDeviceElement*> CDeviceView::ShownDevices() const {
  // The order of this list is the order of the device items: InsertDeviceItem looks up
  // predecessors in it and SyncDevices compares the roots with it. Deleted devices and unlisted
  // types are left out.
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
  // The system device shows just its system page, so its ordinary page list is not read.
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
  // The selection is forgotten before the items go, so no field refers to a deleted item while the
  // tree is being rebuilt.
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
    // The devices follow the fixed roots. Each insertion goes after the one before, which keeps
    // the list order without searching for predecessors.
    TreeItem last = m_tree->GetLastChild(0);
    for (CDeviceElement* d : ShownDevices()) {
      TreeItem item = InsertDeviceItemAfter(d, last);
      // An insertion that was refused returns 0. Taking that over would send the next device to
      // the front of the roots.
      if (item) last = item;
    }
  }
  m_tree->EndBatch();
  // Runs after the batch has ended. In an empty tree the handle is 0, and SelectItem then only
  // clears the selection fields and refreshes the properties.
  SelectItem(m_tree->GetFirstChild(0));
  m_hooks->SetWaitCursor(false);
}

// Inserted with no predecessor, so this item is the first root. RebuildTree has to call it before
// the home items.
void CDeviceView::AddSystemDeviceItems() {
  CDeviceElement* device = m_configuration ? m_configuration->GetSystemDevicePtr() : nullptr;
  if (!device) return;
  // The system and home items show their labels uncut when built.
  TreeItem root = m_tree->InsertItem(0, 0, device->GetLabel(), 0, device);
  // The picture numbers written out here, 8 for keys and 7 for the system page, have to stay equal
  // to those of GetKindImage.
  m_tree->AppendItem(root, FormatKeysLabel(device->GetLabel()), 8, device);
  for (CPageElement* page : ShownPages(device, true))
    m_tree->AppendItem(root, page->GetLabel(), 7, page);
}

void CDeviceView::AddHomeDeviceItems() {
  CDeviceElement* device = m_configuration ? m_configuration->GetHomeDevicePtr() : nullptr;
  if (!device) return;
  // Goes after the last root, which is the system item during a rebuild, or to the front if there
  // is none.
  TreeItem root = m_tree->InsertItem(0, m_tree->GetLastChild(0), device->GetLabel(), 1, device);
  m_tree->AppendItem(root, FormatKeysLabel(device->GetLabel()), 8, device);
  for (CPageElement* page : ShownPages(device, false)) {
    // Images 5 and 6 are the hidden and shown home page of GetKindImage. If they differed, the
    // next page sync would rewrite these items as changed.
    if (page->IsHidden())
      m_tree->AppendItem(root, FormatHiddenLabel(page->GetLabel()), 5, page);
    else
      m_tree->AppendItem(root, page->GetLabel(), 6, page);
  }
}

// Searches the roots only. The keys item below holds the same device pointer, so a search through
// the whole tree could meet either.
TreeItem CDeviceView::FindDeviceItem(const CDeviceElement* device) const {
  if (!device) return 0;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
    if (m_tree->GetItemData(r) == device) return r;
  return 0;
}

// Looks at the direct children of one device item, so the caller must know under which device the
// page is shown.
TreeItem CDeviceView::FindPageItem(const CPageElement* page, TreeItem deviceItem) const {
  if (!page || !deviceItem) return 0;
  for (TreeItem c = m_tree->GetFirstChild(deviceItem); c; c = m_tree->GetNextSibling(c))
    if (m_tree->GetItemData(c) == page) return c;
  return 0;
}

// Gives the device under which the item stands in the tree, not the parent the model records. A
// root has none and yields null.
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
  // For C in the list A B C this looks up the item of B. If B has no item yet the search fails and
  // C lands right after the home device, which is why SyncDevices inserts in list order.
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
  // The type is checked here as well, since a caller may pass a device that did not come from
  // ShownDevices. The caller has to expect 0.
  if (!device || !IsListedDeviceType(device->GetDeviceType())) return 0;
  int kind = GetElementKind(device, false);
  TreeItem item =
      m_tree->InsertItem(0, after, GetItemLabel(device, kind), GetKindImage(kind), device);
  // The keys item has to be the first child. The page syncs and InsertPageItem take the first
  // child for it without checking.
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
  // Placed by its predecessor in the model's list, as for devices. The first page, or one whose
  // predecessor has no item, goes right after the keys item.
  if (it != shown.end() && it != shown.begin()) after = FindPageItem(*(it - 1), deviceItem);
  if (!after) after = m_tree->GetFirstChild(deviceItem);  // the keys item
  return InsertPageItemAt(page, deviceItem, after);
}

TreeItem CDeviceView::InsertPageItemAt(CPageElement* page, TreeItem deviceItem, TreeItem after) {
  if (!page || !deviceItem) return 0;
  int kind = GetElementKind(page, true);
  // System pages are put in only by AddSystemDeviceItems; here they are refused along with page
  // types that have no kind.
  if (kind == TREEKIND_NONE || kind == TREEKIND_SYSTEM_PAGE) return 0;
  return m_tree->InsertItem(deviceItem, after, GetItemLabel(page, kind), GetKindImage(kind), page);
}

TreeItem CDeviceView::RemoveDeviceItem(CDeviceElement* device) {
  TreeItem item = FindDeviceItem(device);
  if (!item) return 0;
  // The neighbour must be determined while the item still exists, since its siblings cannot be
  // reached from a deleted handle.
  TreeItem result = Neighbour(m_tree, item);
  // Deleting a device item takes its children with it, so a selected page or keys item below it
  // has to be forgotten too.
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
  // Page items have no children here, so comparing the item itself is enough, unlike in
  // RemoveDeviceItem.
  if (m_selectedItem == item) {
    m_selectedItem = 0;
    m_selectedElement = nullptr;
    m_selectedKind = TREEKIND_NONE;
  }
  m_tree->DeleteItem(item);
  return result;
}

// ---------------------------------------------------------------- selection

void CDeviceView::SelectItem(TreeItem item) {
  // An item that is already selected is not selected again, but the code below still runs and
  // picks up a changed kind.
  if (item && item != m_selectedItem) {
    m_tree->SelectItem(item);
    // Asks once more if the control did not take the selection the first time.
    if (m_tree->GetSelection() != item) m_tree->SelectItem(item);
  }
  // Reads the caret back from the control, so the fields follow what is really selected, even if
  // that is not `item`.
  OnSelectionChanged();
  // An item that stayed selected may have changed its kind (hidden, shown).
  if (m_selectedItem) {
    // OnSelectionChanged returns early for an unchanged caret and leaves the old kind in place.
    // After hiding the selected page, this is what turns its kind into the hidden one.
    m_selectedKind = GetItemKind(m_selectedItem);
    m_selectedElement = m_tree->GetItemData(m_selectedItem);
  }
  RefreshProperties();
}

// Returns true only when the caret moved to another item. Calling it again for the same caret has
// no effect, so a notice from the control and the call in SelectItem can both arrive.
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
  // The status text is set only while the tree has the focus; OnActivateView sets it when the view
  // becomes active.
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

// Both results are set to null first and stay so for a kind that is neither device, keys nor page.
// A keys item yields its device with no page.
void CDeviceView::GetSelectedDeviceAndPage(CDeviceElement*& device, CPageElement*& page) const {
  device = nullptr;
  page = nullptr;
  int k = m_selectedKind;
  if (IsDeviceKind(k) || k == TREEKIND_KEYS) {
    device = AsDevice(m_selectedElement);
  } else if (IsPageKind(k)) {
    page = AsPage(m_selectedElement);
    // The device comes from the item above the page, so it is the one under which the user sees
    // the page selected.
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
      // A keys item stands for its device, so the text goes to the parent as it is and to the item
      // itself with the suffix.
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
    // The system and home device items and the system page end up here and keep their text.
    default:
      break;
  }
}

void CDeviceView::OnActivateView(bool active) {
  // Losing activation changes nothing: the tree stays the registered property view until something
  // else registers.
  if (!active) return;
  GetEditorServices()->SetActivePropertyView(this, VIEWKIND_TREE);
  if (m_selectedElement) ShowStatusKind();
}
