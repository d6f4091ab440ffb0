// The tree's keyboard commands: expand all, collapse all, select next
// (wrapping), and what a double click or Enter does on an item.
#include "DeviceView.h"
#include "DeviceViewShared.h"
#include "services/PropertyPageKinds.h"

using devicetree::AsPage;
using devicetree::IsDeviceKind;
using devicetree::IsPageKind;

// Walks the whole tree from the root, 0, and skips items without children. The lambda receives
// itself as a parameter because it cannot call itself by name.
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
  // The selection is checked once after the walk, not per item, and the properties are refreshed
  // only if that check returns true.
  if (OnSelectionChanged()) RefreshProperties();
}

// Collapses the deepest levels first, so a parent reopened later shows its children collapsed.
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

// Stays on the same level: devices step to devices, pages to pages of the same device. From a Keys
// item it goes on to the device after its parent. The other kinds leave the selection alone.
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
      // Past the last page it wraps to the item after the device's first child, which is taken to
      // be the Keys item: with Keys, P1, P2, the step from P2 leads to P1.
      TreeItem keys = m_tree->GetFirstChild(m_tree->GetParent(item));
      found = keys ? m_tree->GetNextSibling(keys) : 0;
    }
  }
  // With a single page or device the search ends at the start item, which is not selected again.
  if (found && found != m_selectedItem) SelectItem(found);
}

void CDeviceView::OnDoubleClick(TreeItem item) {
  int kind = GetItemKind(item);
  if (IsPageKind(kind)) {
    GetEditorServices()->ShowPage(m_document, AsPage(m_tree->GetItemData(item)));
  } else if (kind == TREEKIND_KEYS) {
    // The window is shown and its sheet updated before the hard keys page is activated; focus
    // comes last.
    GetEditorServices()->ShowProperties(true);
    GetEditorServices()->UpdatePropertySheet();
    GetEditorServices()->SetActivePropertyPage(PAGEKIND_HARD_KEYS);
    GetEditorServices()->FocusPropertySheet();
  }
}
