// What the parts of the device view share: the groups of selection kinds
// the commands test, the device and page types that get items, the casts
// from a tree item's element, and the item that takes a removed one's place.
#pragma once

#include "DeviceView.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"

namespace devicetree {

inline bool IsDeviceKind(int kind) {
  return (kind >= TREEKIND_SYSTEM_DEVICE && kind <= TREEKIND_DEVICE_HIDDEN) ||
         kind == TREEKIND_ESCIENT_DEVICE || kind == TREEKIND_LUTRON_DEVICE ||
         kind == TREEKIND_IMERGE_DEVICE || kind == TREEKIND_WMCE_DEVICE;
}
inline bool IsMovableDeviceKind(int kind) {
  return kind == TREEKIND_DEVICE || kind == TREEKIND_DEVICE_HIDDEN ||
         kind == TREEKIND_ESCIENT_DEVICE || kind == TREEKIND_LUTRON_DEVICE ||
         kind == TREEKIND_IMERGE_DEVICE || kind == TREEKIND_WMCE_DEVICE;
}
inline bool IsPageKind(int kind) {
  return (kind >= TREEKIND_PAGE && kind <= TREEKIND_HOME_PAGE_HIDDEN) ||
         kind == TREEKIND_SYSTEM_PAGE || kind == TREEKIND_ESCIENT_PAGE ||
         kind == TREEKIND_LUTRON_PAGE || kind == TREEKIND_IMERGE_PAGE || kind == TREEKIND_WMCE_PAGE;
}
// The home device and the normal devices, shown or hidden: the devices
// whose pages the user edits.
inline bool IsHomeOrNormalDeviceKind(int kind) {
  return kind >= TREEKIND_HOME_DEVICE && kind <= TREEKIND_DEVICE_HIDDEN;
}
inline bool IsEditablePageKind(int kind) {
  return kind >= TREEKIND_PAGE && kind <= TREEKIND_HOME_PAGE_HIDDEN;
}

// Device types that get an item among the roots after the home device.
inline bool IsListedDeviceType(int type) {
  return type == DEVICETYPE_NORMAL || (type >= DEVICETYPE_ESCIENT && type <= DEVICETYPE_WMCEPC);
}
// Page types that get an item under a device other than the system device.
inline bool IsListedPageType(int type) {
  return type == PAGETYPE_NORMAL || type == PAGETYPE_HOME ||
         (type >= PAGETYPE_ESCIENT && type <= PAGETYPE_WMCEPC);
}

inline CDeviceElement* AsDevice(CDataElement* e) {
  return e && e->GetElementType() == ELEMENT_DEVICE ? static_cast<CDeviceElement*>(e) : nullptr;
}
inline CPageElement* AsPage(CDataElement* e) {
  return e && e->GetElementType() == ELEMENT_PAGE ? static_cast<CPageElement*>(e) : nullptr;
}

// The item that takes the place of a removed one: its next sibling, else
// its previous one.
inline TreeItem Neighbour(IDeviceTreeAdapter* tree, TreeItem item) {
  TreeItem next = tree->GetNextSibling(item);
  return next ? next : tree->GetPrevSibling(item);
}

}  // namespace devicetree
