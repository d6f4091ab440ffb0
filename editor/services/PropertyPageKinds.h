// The pages of the properties window by name: how a page is asked for on a
// sheet, by the properties window itself and by the views that bring a page
// forward (the device tree's settings and label commands, the canvas's label
// command). The values are the page numbers the sheets have always used. No
// wxWidgets here.
#pragma once

// Page kinds: how a page is asked for on a sheet.
enum enumPageKind : int {
  PAGEKIND_EMPTY = 0,
  PAGEKIND_ACTIONS = 1,
  PAGEKIND_APPEARANCE = 2,
  PAGEKIND_DEVICE_SETTINGS = 3,
  PAGEKIND_DIMENSIONS = 4,
  PAGEKIND_HARD_KEYS = 5,
  PAGEKIND_LABEL = 6,
  PAGEKIND_CONTROL_PANEL = 7,
  PAGEKIND_EXTENDERS = 8,
  PAGEKIND_ESCIENT = 9,
  PAGEKIND_LUTRON = 10,
  PAGEKIND_LUTRON_SCENES = 11,
  PAGEKIND_LAYOUT = 12,
  PAGEKIND_WIFI = 13,
  PAGEKIND_IMERGE = 14,
  PAGEKIND_DEVICE_ADVANCED = 15,
  PAGEKIND_WMCE = 16,
  PAGEKIND_PAGE_ADVANCED = 17,
  PAGEKIND_PANEL_ADVANCED = 18,
  PAGEKIND_PROJECT = 19,
};
