// The views of a project window: the device tree on the left and the page
// canvas on the right take the place of the shell's plain panes.
#include "EditorViews.h"

#include "../PaneFactories.h"
#include "viewmodel/painters/PainterResources.h"
#include "views/canvas/CanvasPane.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreePane.h"
#include "views/devicetree/DeviceTreeWindow.h"
#ifdef KP_WITH_SIMULATOR
#include "simulator/ui/SimulatorDlg.h"
#include "services/host/ViewHost.h"
#endif

// Gives the shell its callbacks for panes, pages, painter clean-up and commands. The shell hands
// panes over as plain wxWindow pointers, so the callbacks find the real type with dynamic_cast; a
// null pane or one of another type then gives false or does nothing.
void RegisterEditorViews() {
  SetDeviceTreePaneFactory(CreateDeviceTreePane);
  SetCanvasPaneFactory(CreateCanvasPane);
  SetCanvasPageShowFunction(ShowPageOnCanvasPane);
  SetCanvasPageShownFunction([](wxWindow* pane, CPageElement* page) {
    auto* view = dynamic_cast<CPageView*>(pane);
    return view && view->IsPageShown(page);
  });
  SetCanvasActivateFunction([](wxWindow* pane, bool active) {
    if (auto* view = dynamic_cast<CPageView*>(pane)) view->OnActivateView(active, false);
  });
  SetViewsExitFunction(FreePainterResources);
#ifdef KP_WITH_SIMULATOR
  SetSimulatorFunction([](wxWindow* parent, IViewDocument* document, CPageElement* start) {
    return RunSimulatorDialog(parent, document->GetDataManager(), document->GetProductCode(),
                              start);
  });
#endif
  // The device tree is tried first, then the page view. With ask set, only the command's enabled
  // state is read and nothing runs; without it the command is carried out and the view's own
  // result goes back to the shell.
  SetPaneCommandFunction([](wxWindow* pane, int command, bool ask) {
    if (auto* tree = dynamic_cast<CDeviceTreeWindow*>(pane))
      return ask ? tree->GetView().GetCommandUi(command).enabled
                 : tree->GetView().OnCommand(command);
    if (auto* view = dynamic_cast<CPageView*>(pane))
      return ask ? view->IsCommandEnabled(command) : view->DoCommand(command);
    return false;
  });
  SetPaneCheckFunction([](wxWindow* pane, int command) {
    auto* view = dynamic_cast<CPageView*>(pane);
    return view && view->IsCommandChecked(command);
  });
}
