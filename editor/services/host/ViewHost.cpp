/*
 * Keeps the process-wide services pointer, which falls back to a do-nothing instance when null is
 * set.
 */
#include "ViewHost.h"

namespace {
IEditorServices g_noServices;
IEditorServices* g_services = &g_noServices;
}  // namespace

IEditorServices* GetEditorServices() { return g_services; }

void SetEditorServices(IEditorServices* services) {
  g_services = services ? services : &g_noServices;
}

void TogglePropertiesWindow() {
  IEditorServices* services = GetEditorServices();
  if (services->IsPropertiesVisible()) {
    services->ShowProperties(false);
    return;
  }
  // The default services report the window as hidden, so these calls do nothing there.
  services->ShowProperties(true);
  services->UpdatePropertySheet();
  services->FocusPropertySheet();
}
