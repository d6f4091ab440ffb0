// How the device tree follows the document: the change notices broadcast
// after each command, undo and redo bring its items in step with the model
// and choose the item to select.
#include <algorithm>
#include <unordered_set>

#include "DeviceView.h"
#include "DeviceViewShared.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"

using devicetree::AsDevice;
using devicetree::AsPage;
using devicetree::Neighbour;

namespace {
// Gathers the selection candidates of one sync pass. An item that was put in goes ahead of one
// that was only left next to a removal, so a pass that does both selects the new item.
struct tagFocus {
  TreeItem inserted = 0;
  TreeItem other = 0;
  // Handles of 0 in `f` are skipped, so merging an empty result never wipes out a candidate found
  // earlier.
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
  // The shorter length bounds both index scans, so lists of different length are never read past
  // their end.
  std::size_t n = std::min(was.size(), now.size());
  std::size_t first = 0;
  while (first < n && was[first] == now[first]) ++first;
  // No difference within the common length, which also covers an empty list: nothing moved, and
  // the callers' loops stop here.
  if (first == n) return nullptr;
  // `first` and `last` close in on the stretch that differs. From A B C D to A C D B they end at 1
  // and 3. The scan stops at `first` at the latest, so `last` cannot run below zero.
  std::size_t last = n - 1;
  while (last > first && was[last] == now[last]) --last;
  // Down means that the first element of the stretch went to its end and the others slid up one
  // place. In A B C D to A C D B, B stands at the end and C D match one place earlier, so B moved.
  bool down = now[last] == was[first] &&
              std::equal(was.begin() + first + 1, was.begin() + last + 1, now.begin() + first);
  // Up is the mirror case: from A B C D to A D B C, D went to the front of the stretch and B C
  // slid down one place.
  bool up = now[first] == was[last] &&
            std::equal(was.begin() + first, was.begin() + last, now.begin() + first + 1);
  if (down && up) return was[last] == preferred ? was[last] : was[first];
  if (up) return was[last];
  // Reached for a move down, and also when the stretch is neither pattern, as after several moves.
  // The callers then reposition this element and compare again.
  return was[first];
}

// The commands whose notices change the tree's items. Every other notice
// (a button, panel, key or settings command) leaves the tree as it is,
// and opens no batch: ending one draws the whole tree again.
bool ChangesTreeItems(int hint) {
  // This list and the switch in ApplyUpdate belong together. A hint handled there but not named
  // here returns before the switch and has no effect on the tree.
  switch (hint) {
    case HINT_DEVICE_CUT:
    case HINT_DEVICE_DELETED:
    case HINT_DEVICE_INSERTED:
    case HINT_DEVICE_PASTED:
    case HINT_DEVICE_REORDERED:
    case HINT_DEVICE_LABEL:
    case HINT_DEVICE_VISIBILITY:
    case HINT_PAGE_CUT:
    case HINT_PAGE_DELETED:
    case HINT_PAGE_INSERTED:
    case HINT_PAGE_MOVED:
    case HINT_PAGE_PASTED:
    case HINT_PAGE_REORDERED:
    case HINT_PAGE_LABEL:
    case HINT_PAGE_VISIBILITY:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Works in three passes: remove items whose device is gone, add items for new devices, then
// reposition. It compares the roots with ShownDevices and not with the command, so the same code
// serves a command, its undo and its redo.
TreeItem CDeviceView::SyncDevices() {
  tagFocus focus;
  if (!m_configuration) return 0;
  CDeviceElement* system = m_configuration->GetSystemDevicePtr();
  CDeviceElement* home = m_configuration->GetHomeDevicePtr();
  std::vector<CDeviceElement*> shown = ShownDevices();
  std::unordered_set<CDeviceElement*> shownSet(shown.begin(), shown.end());

  // Items of devices that left the list.
  for (TreeItem r = m_tree->GetFirstChild(0); r;) {
    // The next sibling is fetched before the removal, because the handle `r` is no longer valid
    // once its item is deleted.
    TreeItem next = m_tree->GetNextSibling(r);
    CDeviceElement* d = AsDevice(m_tree->GetItemData(r));
    // The system and home devices have root items of their own and are exempt from the comparison
    // with the shown list.
    if (d != system && d != home && !shownSet.count(d)) focus.other = RemoveDeviceItem(d);
    r = next;
  }
  // Items of devices that came (in list order, so each finds its
  // predecessor's item).
  std::unordered_set<CDataElement*> present;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r))
    present.insert(m_tree->GetItemData(r));
  // InsertDeviceItem builds the page items too, so a device that comes back brings its whole
  // branch.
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
    // The selection has to be read before the item is removed, since RemoveDeviceItem clears it
    // when it lies in that branch.
    CDeviceElement* moved = MovedElement(order, shown, m_selectedElement);
    if (!moved) break;
    TreeItem item = FindDeviceItem(moved);
    // Moving is done by deleting and inserting, which loses the expanded state. It is noted here
    // and put back on the new item.
    bool expanded = item && m_tree->IsExpanded(item);
    RemoveDeviceItem(moved);
    focus.inserted = InsertDeviceItem(moved);
    if (expanded && focus.inserted) m_tree->Expand(focus.inserted);
  }
  return focus.Best();
}

// Does for the pages of one device what SyncDevices does for the roots. The system device is left
// out, and so is the keys item, which is the first child and stands for no page.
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
    // An item whose data is no page is dropped as well, so the order comparison further down sees
    // only pages.
    if (!p || !shownSet.count(p)) {
      focus.other = Neighbour(m_tree, c);
      // The selection fields must not keep a handle to a deleted item. A cleared m_selectedItem
      // also tells ApplyUpdate that a new selection is needed.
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
  // Going through the pages in list order lets InsertPageItem find the item of the page before,
  // even when that one was added just now.
  for (CPageElement* p : shown)
    if (!present.count(p)) {
      focus.inserted = InsertPageItem(p, device);
      present.insert(p);
    }
  // Bounded like the loop in SyncDevices. Page items have no expanded state to restore, as nothing
  // is inserted below them here.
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
    // The item's current image serves as the record of the kind it was last drawn with. A home
    // page that became a normal page shows image 6 where 4 is due, so both picture and text are
    // rewritten.
    if (image >= 0 && m_tree->GetItemImage(c) != image) {
      m_tree->SetItemImage(c, image);
      m_tree->SetItemText(c, GetItemLabel(m_tree->GetItemData(c), kind));
    }
  }
  return focus.inserted ? focus.inserted : focus.other;
}

// Covers all devices because a page can leave one and arrive at another. The source then yields a
// neighbour and the target a new item, and the new item wins whichever device comes first.
TreeItem CDeviceView::SyncAllPages() {
  TreeItem inserted = 0, other = 0;
  for (TreeItem r = m_tree->GetFirstChild(0); r; r = m_tree->GetNextSibling(r)) {
    // SyncPages returns only a handle, not whether it was inserted. Comparing it with the children
    // listed beforehand tells the two cases apart.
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

// Only normal devices have a hidden kind, so others are skipped. An item whose image differs from
// its kind's, 2 for shown and 3 for hidden, is rewritten, and the last one changed is returned.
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
  // Starts after the keys item, whose picture does not depend on the visibility of pages.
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
  // The keys item repeats the device's label, so a rename has to reach both texts.
  if (TreeItem keys = m_tree->GetFirstChild(deviceItem))
    m_tree->SetItemText(keys, GetItemLabel(d, TREEKIND_KEYS));
}

void CDeviceView::OnDocumentUpdate(void* sender, int hint, void* object) {
  // The tree applied its own commands right after submitting them.
  if (sender == static_cast<void*>(this)) return;
  // A closing document's notice carries no command.
  if (hint == HINT_NONE) return;
  // For every hint that gets this far, `object` has to have been a CCommand pointer or null,
  // because a void pointer carries no type to check.
  ApplyUpdate(hint, static_cast<CCommand*>(object));
}

void CDeviceView::ApplyUpdate(int hint, CCommand* command) {
  if (!m_configuration) return;
  if (hint == HINT_DOCUMENT_REBUILT) {
    RebuildTree();
    return;
  }
  // The early returns stand before BeginBatch, so each batch that is opened is also closed.
  if (!ChangesTreeItems(hint)) return;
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
      // The cast gives null when the command is unknown or of another class. All devices are then
      // relabelled and no item is singled out for selection.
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
        // The device recorded in the command comes first; the page's own parent is used only when
        // the command names none.
        CDeviceElement* device = c->GetDevice() ? c->GetDevice() : page->GetParentDevice();
        focus = FindPageItem(page, FindDeviceItem(device));
        if (focus) m_tree->SetItemText(focus, GetItemLabel(page, GetItemKind(focus)));
      }
      break;
    }
    case HINT_PAGE_VISIBILITY: {
      auto* c = dynamic_cast<CPageVisibilityCommand*>(command);
      // Without a command or a matching item, every device is refreshed, and the last page that
      // changed takes the selection.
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
      break;
  }
  m_tree->EndBatch();
  // Selecting waits until the batch is closed. With nothing to focus on, a selection that still
  // stands is left alone, and the first root is chosen only if the control or the view has none.
  if (focus)
    SelectItem(focus);
  else if (!m_tree->GetSelection() || !m_selectedItem)
    SelectItem(m_tree->GetFirstChild(0));
}
