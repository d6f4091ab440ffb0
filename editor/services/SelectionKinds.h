// The selection kinds by name: what the device tree and the page canvas
// report of their selection, and what the properties window reads to choose
// its sheet. The values are the numbers the views have always reported and
// the sheet choice reads, so each keeps its number; views and the
// properties window switch on these names, never on the numbers. No
// wxWidgets here.
#pragma once

// The selected item of the device tree.
enum enumTreeKind : int {
  TREEKIND_NONE = 0,  // no item, or an element that fits no kind
  TREEKIND_SYSTEM_DEVICE = 1,
  TREEKIND_HOME_DEVICE = 2,
  TREEKIND_DEVICE = 3,
  TREEKIND_DEVICE_HIDDEN = 4,
  TREEKIND_UNUSED_5 = 5,  // never given to an item; chooses the device sheet
  TREEKIND_PAGE = 6,
  TREEKIND_PAGE_HIDDEN = 7,
  TREEKIND_HOME_PAGE = 8,
  TREEKIND_HOME_PAGE_HIDDEN = 9,
  TREEKIND_UNUSED_10 = 10,  // never given to an item
  TREEKIND_UNUSED_11 = 11,  // never given to an item
  TREEKIND_SYSTEM_PAGE = 12,
  TREEKIND_KEYS = 13,  // a device's keys item: the device under another item
  TREEKIND_ESCIENT_DEVICE = 14,
  TREEKIND_LUTRON_DEVICE = 15,
  TREEKIND_ESCIENT_PAGE = 16,
  TREEKIND_LUTRON_PAGE = 17,
  TREEKIND_IMERGE_DEVICE = 18,
  TREEKIND_WMCE_DEVICE = 19,
  TREEKIND_IMERGE_PAGE = 20,
  TREEKIND_WMCE_PAGE = 21,
};

// The selection of the page canvas: the current page itself or the type of
// its selected item widget (the same numbers as the widget types).
enum enumCanvasKind : int {
  CANVASKIND_NONE = 0,  // no current page
  CANVASKIND_PAGE = 1,
  CANVASKIND_BUTTON = 2,
  CANVASKIND_PANEL = 3,
  CANVASKIND_STATUSFIELD = 4,
  CANVASKIND_GROUP = 5,
  CANVASKIND_MULSEL = 6,  // several items
};
