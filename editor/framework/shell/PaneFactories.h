// The two panes of a project's child window: the device tree on the left,
// the page canvas on the right. The views register their own factories;
// until one is set the child window shows a read-only tree of the
// document's devices and pages and an empty canvas area.
#pragma once

#include <functional>

class wxWindow;
class IViewDocument;
class CPageElement;

using PaneFactory = std::function<wxWindow*(wxWindow* parent, IViewDocument* document)>;

void SetDeviceTreePaneFactory(PaneFactory factory);
void SetCanvasPaneFactory(PaneFactory factory);
const PaneFactory& GetDeviceTreePaneFactory();
const PaneFactory& GetCanvasPaneFactory();

// How a canvas pane shows a page when it does not implement IPageShower:
// true when the page is shown.
using PageShowFunction = std::function<bool(wxWindow* pane, CPageElement* page)>;
void SetCanvasPageShowFunction(PageShowFunction show);
const PageShowFunction& GetCanvasPageShowFunction();
// Whether a canvas pane shows a page now (the device tree's Show page says
// "again", and Show all pages ends, by it).
void SetCanvasPageShownFunction(PageShowFunction shown);
const PageShowFunction& GetCanvasPageShownFunction();
// How a canvas pane learns that its project window became active or not.
using PaneActivateFunction = std::function<void(wxWindow* pane, bool active)>;
void SetCanvasActivateFunction(PaneActivateFunction activate);
const PaneActivateFunction& GetCanvasActivateFunction();

// Frees the views' process-wide painters and caches at exit, after the
// project windows are gone and before the toolkit shuts down.
void SetViewsExitFunction(std::function<void()> release);
void RunViewsExitFunction();

// The main window's commands of the panes (the edit and selection commands
// reach the pane that has the keyboard focus, the inserts, arrangement and
// zoom the page canvas): with `ask` only whether the pane would run the
// command now.
using PaneCommandFunction = std::function<bool(wxWindow* pane, int command, bool ask)>;
void SetPaneCommandFunction(PaneCommandFunction run);
const PaneCommandFunction& GetPaneCommandFunction();
// Whether a pane's command shows checked now (the canvas's zoom).
using PaneCheckFunction = std::function<bool(wxWindow* pane, int command)>;
void SetPaneCheckFunction(PaneCheckFunction check);
const PaneCheckFunction& GetPaneCheckFunction();

// Runs the simulator window (registered with the views when the build has
// it): parent, document, start page or null; false when nothing was shown.
using SimulatorFunction = std::function<bool(wxWindow* parent, IViewDocument* document,
                                             CPageElement* start)>;
void SetSimulatorFunction(SimulatorFunction run);
const SimulatorFunction& GetSimulatorFunction();

// A canvas pane that can show a page implements this; the device tree's
// "Show page" reaches it through IEditorServices::ShowPage.
class IPageShower {
 public:
  virtual ~IPageShower() = default;
  virtual void ShowPage(CPageElement* page) = 0;
};
