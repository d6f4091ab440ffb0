// The keyboard of the main window: F6 between the panes, the project
// windows in turn, the menus' keys from the tool windows, and F7 in the
// properties window.
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textentry.h>

#include <algorithm>
#include <memory>

#include "ChildFrame.h"
#include "EditorApp.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/SheetWindow.h"

using mainframe::FromWxId;

// Moves the focus and runs commands for keys that the menu bar alone does not cover. The pane and
// project moves work from the active child frame, while RunMenuKeyFrom searches the menus for a
// key pressed in a tool window and sends the matching command to this frame. The methods that
// return bool answer false when they did nothing, so the caller can treat the key as unused. Modal
// dialogs are left undisturbed by the menu keys and by PassPropertiesNext.
bool CMainFrame::MoveToNextPane(bool backwards) {
  CChildFrame* child = GetActiveChildFrame();
  if (!child) return false;
  const bool propertiesShown =
      CPropSheetMgr::HasInstance() && CPropSheetMgr::GetInstance()->IsVisible();
  wxWindow* focus = wxWindow::FindFocus();
  int current = PANE_NONE;
  // A focused pane of the child wins; only then is the properties window considered. With the
  // focus anywhere else NextPane starts from PANE_NONE.
  if (wxWindow* pane = child->GetFocusedPane())
    current = pane == child->GetDeviceTreePane() ? PANE_TREE : PANE_CANVAS;
  else if (focus && dynamic_cast<CPropertiesSheetDialog*>(wxGetTopLevelParent(focus)))
    current = PANE_PROPERTIES;
  const int next = NextPane(current, propertiesShown, backwards);
  if (next == PANE_PROPERTIES) {
    wxGetApp().FocusPropertySheet();
    return true;
  }
  wxWindow* pane = next == PANE_TREE ? child->GetDeviceTreePane() : child->GetCanvasPane();
  if (!pane) return false;
  pane->SetFocus();
  // The focus may come from the properties window, a top-level window of its own, so the main
  // window is brought forward too.
  Raise();
  return true;
}

bool CMainFrame::ActivateNextProject(bool backwards) {
  const size_t count = m_children.size();
  if (count < 2) return false;
  // Round the windows in the order of their tabs, past the last to the first.
  const auto at = std::find(m_children.begin(), m_children.end(), GetActiveChildFrame());
  const size_t index = at == m_children.end() ? 0 : static_cast<size_t>(at - m_children.begin());
  // Stepping back adds count - 1, since subtracting 1 from an unsigned 0 would wrap. With three
  // windows, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
  CChildFrame* next = m_children[(index + (backwards ? count - 1 : 1)) % count];
  next->Activate();
  if (wxWindow* tree = next->GetDeviceTreePane()) tree->SetFocus();
  return true;
}

namespace {
// The menu item whose key (or one of its extra keys) the key event is; its
// id, or wxID_NONE.
int FindMenuKey(wxMenu* menu, const wxKeyEvent& key) {
  // Only these three modifiers are compared; other flags on either side do not spoil a match.
  constexpr int kModifiers = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;
  auto matches = [&key](const wxAcceleratorEntry& a) {
    return a.IsOk() && a.GetKeyCode() == key.GetKeyCode() &&
           (a.GetFlags() & kModifiers) == (key.GetModifiers() & kModifiers);
  };
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) {
      // Submenus are searched in place, depth first, so the first match in menu order wins.
      if (int id = FindMenuKey(sub, key); id != wxID_NONE) return id;
      continue;
    }
    // GetAccel returns a new object that the caller owns, or null for an item without a key.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    bool found = accel && matches(*accel);
    for (const wxAcceleratorEntry& extra : item->GetExtraAccels()) found = found || matches(extra);
    if (found) return item->GetId();
  }
  return wxID_NONE;
}
}  // namespace

bool CMainFrame::RunMenuKeyFrom(wxWindow* focus, const wxKeyEvent& key) {
  wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
  if (!top || top == this || !GetMenuBar()) return false;
  // Only this window's own tool windows, and never past a modal dialog.
  bool owned = false;
  // The walk starts at the parent of the tool window and stops as soon as this frame is found.
  for (wxWindow* w = top->GetParent(); w && !owned; w = w->GetParent()) owned = w == this;
  auto* dialog = dynamic_cast<wxDialog*>(top);
  if (!owned || (dialog && dialog->IsModal())) return false;
  int id = wxID_NONE;
  for (size_t i = 0; i < GetMenuBar()->GetMenuCount() && id == wxID_NONE; ++i)
    id = FindMenuKey(GetMenuBar()->GetMenu(i), key);
  if (id == wxID_NONE) return false;
  const bool textField = dynamic_cast<wxTextEntry*>(focus) != nullptr;
  const bool properties = dynamic_cast<CPropertiesSheetDialog*>(top) != nullptr;
  // A key found in the menus may still be refused here, depending on whether the focus is in a
  // text field or the properties window.
  if (!RunsFromToolWindow(FromWxId(id), textField, properties)) return false;
  wxCommandEvent run(wxEVT_MENU, id);
  run.SetEventObject(this);
  ProcessWindowEvent(run);
  // True whatever the handler did, so a key whose command is disabled also counts as used.
  return true;
}

void CMainFrame::PassPropertiesNext() {
  // Not while a modal dialog runs.
  wxWindow* focus = wxWindow::FindFocus();
  auto* dialog = dynamic_cast<wxDialog*>(focus ? wxGetTopLevelParent(focus) : nullptr);
  if (dialog && dialog->IsModal()) return;
  CChildFrame* child = GetActiveChildFrame();
  if (!child) return;
  const int kind = CPropSheetMgr::GetInstance()->GetActiveViewKind();
  wxWindow* pane = kind == IPropertySelectionView::VIEWKIND_TREE ? child->GetDeviceTreePane()
                                                                 : child->GetCanvasPane();
  const PaneCommandFunction& run = GetPaneCommandFunction();
  // The focus returns to the sheet only if the pane reports that it ran the command.
  if (pane && run && run(pane, ID_SELECT_NEXT_WRAPPING, false))
    CPropSheetMgr::GetInstance()->SetFocusToSheet();
}
