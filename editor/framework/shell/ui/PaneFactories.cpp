/*
 * Keeps one process-wide slot for each hook that lets other code supply the panes and canvas
 * actions. A setter moves a callable into its slot, and the matching getter hands back a reference
 * to that same slot. Registration therefore has to come before the use that depends on it, and a
 * later setter call replaces the earlier value for everyone.
 */
#include "../PaneFactories.h"

namespace {
// A local static is built on first use, so a setter may run even while other files' globals are
// still being initialised.
PaneFactory& DeviceTreeFactory() {
  static PaneFactory factory;
  return factory;
}
PaneFactory& CanvasFactory() {
  static PaneFactory factory;
  return factory;
}
PageShowFunction& PageShower() {
  static PageShowFunction show;
  return show;
}
PaneActivateFunction& PaneActivator() {
  static PaneActivateFunction activate;
  return activate;
}
std::function<void()>& ViewsExit() {
  static std::function<void()> release;
  return release;
}
PaneCommandFunction& PaneCommand() {
  static PaneCommandFunction run;
  return run;
}
SimulatorFunction& Simulator() {
  static SimulatorFunction run;
  return run;
}
// Shares its type with PageShower but is a separate slot: setting one leaves the other as it was.
PageShowFunction& PageShown() {
  static PageShowFunction shown;
  return shown;
}
PaneCheckFunction& PaneCheck() {
  static PaneCheckFunction check;
  return check;
}
}  // namespace

void SetSimulatorFunction(SimulatorFunction run) { Simulator() = std::move(run); }
const SimulatorFunction& GetSimulatorFunction() { return Simulator(); }

void SetCanvasPageShownFunction(PageShowFunction shown) { PageShown() = std::move(shown); }
const PageShowFunction& GetCanvasPageShownFunction() { return PageShown(); }
void SetPaneCheckFunction(PaneCheckFunction check) { PaneCheck() = std::move(check); }
const PaneCheckFunction& GetPaneCheckFunction() { return PaneCheck(); }

void SetPaneCommandFunction(PaneCommandFunction run) { PaneCommand() = std::move(run); }
const PaneCommandFunction& GetPaneCommandFunction() { return PaneCommand(); }

void SetViewsExitFunction(std::function<void()> release) { ViewsExit() = std::move(release); }
// Does nothing when no release function was set. The slot is not emptied afterwards, so a second
// call runs the function again.
void RunViewsExitFunction() {
  if (ViewsExit()) ViewsExit()();
}

void SetCanvasPageShowFunction(PageShowFunction show) { PageShower() = std::move(show); }
const PageShowFunction& GetCanvasPageShowFunction() { return PageShower(); }
void SetCanvasActivateFunction(PaneActivateFunction activate) {
  PaneActivator() = std::move(activate);
}
const PaneActivateFunction& GetCanvasActivateFunction() { return PaneActivator(); }

void SetDeviceTreePaneFactory(PaneFactory factory) { DeviceTreeFactory() = std::move(factory); }
void SetCanvasPaneFactory(PaneFactory factory) { CanvasFactory() = std::move(factory); }
const PaneFactory& GetDeviceTreePaneFactory() { return DeviceTreeFactory(); }
const PaneFactory& GetCanvasPaneFactory() { return CanvasFactory(); }
