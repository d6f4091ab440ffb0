// Drag and drop on the tree: what a drag from the selected item carries,
// where a drop may land and what it submits.
#include "DeviceView.h"
#include "DeviceViewShared.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"

using devicetree::AsDevice;
using devicetree::AsPage;
using devicetree::IsMovableDeviceKind;

// Returns nullptr when the selection may not be dragged. A home page can be dragged only while
// there is more than one, so the last one stays where it is. The element itself builds the payload
// from the modifier keys.
std::unique_ptr<CDragPayload> CDeviceView::MakeDragPayload(const tagKeyModifiers& modifiers) const {
  const int k = m_selectedKind;
  bool allowed =
      IsMovableDeviceKind(k) || k == TREEKIND_PAGE || k == TREEKIND_PAGE_HIDDEN ||
      ((k == TREEKIND_HOME_PAGE || k == TREEKIND_HOME_PAGE_HIDDEN) && HomePageCount() > 1);
  if (!allowed || !m_selectedElement) return nullptr;
  if (CDeviceElement* d = AsDevice(m_selectedElement)) return d->GetDragObject(modifiers);
  if (CPageElement* p = AsPage(m_selectedElement)) return p->GetDragObject(modifiers);
  return nullptr;
}

namespace {
// The rules shared by CanDrop, which tests the item under the pointer, and DoDrop, which tests the
// highlighted item. Only payloads with exactly one non-null element are accepted.
bool CanDropOn(const CDeviceView& view, IDeviceTreeAdapter* tree, const CDragPayload& payload,
               TreeItem item) {
  if (payload.elements.size() != 1 || !payload.elements[0] || !item) return false;
  CDataElement* dragged = payload.elements[0];
  CDataManager* own = view.GetConfiguration();
  const int code = payload.code;
  // Refuses a drop on the selected item when the element belongs to this configuration, since a
  // drag from this tree starts at the selection. An element from another configuration may land
  // there. The range test relies on the four drag codes lying between these two values.
  if (code >= DRAG_MOVE_PAGES && code <= DRAG_COPY_DEVICE && item == view.GetSelectedItem() &&
      dragged->GetDataManager() == own)
    return false;
  CDataElement* target = tree->GetItemData(item);
  switch (code) {
    case DRAG_MOVE_PAGES:
      // A move must stay within its own configuration. Once that holds, it follows the same rules
      // as a copy.
      if (dragged->GetDataManager() != own) return false;
      [[fallthrough]];
    case DRAG_COPY_PAGES: {
      if (dragged->GetElementType() != ELEMENT_PAGE) return false;
      if (CDeviceElement* d = AsDevice(target))
        return d->GetDeviceType() == DEVICETYPE_NORMAL || d->GetDeviceType() == DEVICETYPE_HOME;
      if (CPageElement* p = AsPage(target)) {
        // Refuses system pages and each type from PAGETYPE_ESCIENT to PAGETYPE_WMCEPC, so this
        // depends on the order of the enumeration values.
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
      // The target must be a top-level item; an item below a device is refused even if its element
      // is a device.
      return AsDevice(target) && tree->GetParent(item) == 0;
    default:
      return false;
  }
}
}  // namespace

bool CDeviceView::CanDrop(const CDragPayload& payload, int x, int y) const {
  return CanDropOn(*this, m_tree, payload, m_tree->HitTest(x, y));
}

// Off the items the last highlight stays as it was, and DoDrop uses that highlight as its target.
// The payload is not checked here.
void CDeviceView::DoDragOver(int x, int y) {
  if (TreeItem item = m_tree->HitTest(x, y)) m_tree->SetDropHighlight(item);
}

void CDeviceView::DoDragLeave() { m_tree->SetDropHighlight(0); }

// Drops on the highlighted item and ignores the coordinates. The highlight has to be read before
// it is cleared, and it is cleared even when the drop is then refused.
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
  // Dropped on a page, the target device is the one that holds the page; dropped on a device,
  // targetPage stays null and the commands receive only the device.
  if (targetPage) targetDevice = ParentDeviceOf(item);
  if (!targetDevice) return false;
  // CanDropOn has already established that there is one element and that its type fits the code,
  // which the unchecked AsPage and AsDevice results below depend on.
  CDataElement* dragged = payload.elements[0];
  bool done = false;
  switch (payload.code) {
    case DRAG_MOVE_PAGES: {
      CPageElement* page = AsPage(dragged);
      CDeviceElement* oldDevice = page->GetParentDevice();
      if (!oldDevice) return false;
      // Within one device only the order changes; between devices the command needs both the old
      // and the new owner.
      if (oldDevice == targetDevice)
        done = Submit(std::make_unique<CPageReorderCommand>(page, targetPage, targetDevice),
                      " CPageReorderCommand submit failed", "CDeviceView::DoDrop");
      else
        done = Submit(std::make_unique<CPageMoveCommand>(page, targetPage, oldDevice, targetDevice),
                      "CPageMoveCommand submit failed", "CDeviceView::DoDrop");
      break;
    }
    case DRAG_COPY_PAGES: {
      // The copy is created by this configuration and then assigned from the dragged page.
      // References are cleaned after the assignment, because the assignment brings in the source's
      // content.
      CPageElement* copy = m_configuration->CreatePage();
      if (!copy) return false;
      *copy = *AsPage(dragged);
      copy->RemoveForeignReferences();
      done = Submit(std::make_unique<CPageInsertCommand>(copy, targetPage, targetDevice));
      break;
    }
    case DRAG_MOVE_DEVICE:
    case DRAG_COPY_DEVICE: {
      // The system device is never passed on as the target; its next sibling takes its place. With
      // System, TV, DVD in the tree, dropping DVD on System gives TV as the target. Without a next
      // sibling the command receives a null target.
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
  // Moves are confined to this configuration, while copies may come from another one; only copies
  // activate the tree window afterwards.
  if (payload.code == DRAG_COPY_PAGES || payload.code == DRAG_COPY_DEVICE)
    m_hooks->ActivateTreeWindow();
  return true;
}
