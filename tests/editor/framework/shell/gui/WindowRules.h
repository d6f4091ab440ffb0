// Two rules the editor's windows keep whatever the user did last, for the
// GUI tests that start the real editor (EditorGuiKit.h):
// - the properties window shows the selection of the active view: the view
//   it follows is a view of the active project window (none without one),
//   what it read is what that view selects now, and the one sheet on the
//   screen is the one that selection asks for;
// - no window of the editor stands past the screen's edge or over the main
//   window's menus.
// Each check gives the broken rule in words, or an empty text.
#pragma once

#include <dlfcn.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <sstream>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/MainFrame.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/host/ViewHost.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

namespace editorgui {

// What the screen shows of a top-level window: the toolkit's own mapped
// state (the class library's shown flag can say otherwise for a moment
// after a quick hide).
inline bool MappedOnScreen(wxWindow* window) {
  static auto mapped =
      reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  return mapped && window->GetHandle() && mapped(window->GetHandle()) != 0;
}

inline std::string Where(const wxRect& r) {
  std::ostringstream o;
  o << r.x << "," << r.y << " " << r.width << "x" << r.height;
  return o.str();
}

// The properties window shows the selection of the active view.
inline std::string PropertiesWindowFault() {
  std::ostringstream fault;
  CPropSheetMgr* mgr = CPropSheetMgr::GetInstance();
  std::vector<CPropertiesSheetDialog*> mapped;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* sheet = dynamic_cast<CPropertiesSheetDialog*>(w);
    if (!sheet) continue;
    const bool onScreen = MappedOnScreen(sheet);
    if (onScreen) mapped.push_back(sheet);
    if (onScreen != sheet->IsShown())
      fault << "sheet " << sheet->GetSheet().GetKind() << " is " << (onScreen ? "" : "not ")
            << "on the screen but counted " << (sheet->IsShown() ? "shown" : "hidden") << "; ";
  }
  if (!mgr->IsVisible()) {
    if (!mapped.empty())
      fault << "the window is hidden but sheet " << mapped[0]->GetSheet().GetKind()
            << " is on the screen; ";
    return fault.str();
  }
  if (mapped.size() != 1) {
    fault << mapped.size() << " sheets on the screen";
    return fault.str();
  }
  CPropertiesSheetDialog* shown = mapped[0];
  CPropertiesPropSheet* current = mgr->GetCurrentSheet();
  if (!current || current->GetWindow() != static_cast<ISheetWindow*>(shown))
    fault << "the sheet on the screen (" << shown->GetSheet().GetKind()
          << ") is not the current one; ";
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  mgr->GetSelection(device, page, element);
  CMainFrame* frame = g_app->GetMainFrame();
  CChildFrame* child = frame ? frame->GetActiveChildFrame() : nullptr;
  IPropertySelectionView* view = mgr->GetActiveView();
  if (!child) {
    if (view) fault << "a view is followed with no project open; ";
    if (device || page || element) fault << "objects of a closed project are still shown; ";
    if (shown->GetSheet().GetKind() != SHEET_EMPTY)
      fault << "sheet " << shown->GetSheet().GetKind() << " with no project open; ";
    return fault.str();
  }
  auto* tree = dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  auto* canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  const bool isTree = tree && view == static_cast<IPropertySelectionView*>(&tree->GetView());
  const bool isCanvas = canvas && view == static_cast<IPropertySelectionView*>(canvas);
  if (!isTree && !isCanvas) {
    fault << "the window follows no view of the active project window; ";
    return fault.str();
  }
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* e = nullptr;
  view->GetPropertySelection(d, p, e);
  tagSheetChoice choice;
  if (isTree) {
    e = nullptr;
    choice = ChooseTreeSheet(view->GetPropertySelectionKind(), d);
  } else {
    choice = ChooseCanvasSheet(view->GetPropertySelectionKind(), p, e);
  }
  if (d != device || p != page || e != element)
    fault << "the " << (isTree ? "tree" : "canvas") << " selects " << d << "/" << p << "/" << e
          << " but the window shows " << device << "/" << page << "/" << element << "; ";
  if (shown->GetSheet().GetKind() != choice.kind)
    fault << "the " << (isTree ? "tree" : "canvas") << "'s selection asks for sheet " << choice.kind
          << " but sheet " << shown->GetSheet().GetKind() << " is shown; ";
  return fault.str();
}

// No window of the editor past the screen's edge or over the main window's
// menus (the strip above its client area).
inline std::string WindowPlaceFault() {
  std::ostringstream fault;
  CMainFrame* frame = g_app->GetMainFrame();
  if (!frame) return {};
  const wxRect main = frame->GetScreenRect();
  const int clientTop = frame->ClientToScreen(wxPoint(0, 0)).y;
  const wxRect menus(main.x, main.y, main.width, std::max(0, clientTop - main.y));
  for (wxWindow* w : wxTopLevelWindows) {
    if (w == frame || !MappedOnScreen(w)) continue;
    const wxRect r = w->GetScreenRect();
    const int display = wxDisplay::GetFromWindow(w);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    if (!area.Contains(r))
      fault << "\"" << w->GetLabel().utf8_string() << "\" at " << Where(r)
            << " runs past the screen " << Where(area) << "; ";
    if (!menus.IsEmpty() && r.Intersects(menus))
      fault << "\"" << w->GetLabel().utf8_string() << "\" at " << Where(r)
            << " covers the main window's menus " << Where(menus) << "; ";
  }
  return fault.str();
}

// Both rules, once the windows have settled.
inline std::string WindowRulesFault() {
  std::string fault;
  PumpUntil(
      [&] {
        fault = PropertiesWindowFault() + WindowPlaceFault();
        return fault.empty();
      },
      3s);
  return fault;
}

}  // namespace editorgui
