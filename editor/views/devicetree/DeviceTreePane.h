// The left pane of a project window: the device tree of the document.
#pragma once

class wxWindow;
class IViewDocument;

// Creates the tree window as a child of `parent`, registered with the
// document as one of its views and built from its configuration. The
// window is a CDeviceTreeWindow (DeviceTreeWindow.h); destroying it
// unregisters it from the document.
wxWindow* CreateDeviceTreePane(wxWindow* parent, IViewDocument* document);
