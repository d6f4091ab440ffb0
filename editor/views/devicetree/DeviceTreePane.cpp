/*
 * Makes the device tree window and returns it as wxWindow.
 */
#include "DeviceTreePane.h"

#include "DeviceTreeWindow.h"

wxWindow* CreateDeviceTreePane(wxWindow* parent, IViewDocument* document) {
  return new CDeviceTreeWindow(parent, document);
}
