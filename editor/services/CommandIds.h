// The editor's menu, tool-bar and accelerator commands by name. The values
// are the editor's own command numbers: the device tree, the page canvas and
// the main window share them, and views switch on these names, never on the
// numbers. No wxWidgets here.
#pragma once

enum enumCommandId : int {
  // ---- edit (the standard numbers of the edit commands)
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 57644,
  ID_EDIT_DELETE = 32771,

  // ---- file
  ID_FILE_DOWNLOAD = 32783,
  ID_FILE_IMPORT_LEGACY = 32785,
  ID_FILE_MERGE = 32787,
  ID_FILE_NEW_DEFAULT = 33167,
  ID_FILE_CARRYALL = 33179,
  ID_FILE_IMPORT_MVF = 33192,

  // ---- view and settings
  ID_GRID_SETTINGS = 32798,
  ID_SNAP_TO_GRID = 32802,
  ID_SHOW_BORDER = 32823,
  ID_SHOW_GRID = 32827,
  ID_PROPERTIES_WINDOW = 32832,  // shows or hides the properties window
  ID_LAYOUT_TOOLBOX = 32828,     // shows or hides the layout toolbox
  ID_OBJECT_TOOLBOX = 32829,     // shows or hides the object toolbox
  ID_ICON_SETTINGS = 33191,
  ID_HIDE_ACTION_ICONS = 33342,  // toggles bit 0 of "Show Button Icons"

  // ---- tools and help
  ID_GALLERY_EXPORT = 32784,
  ID_GALLERY_IMPORT = 32786,
  ID_DEFAULT_MODEL = 32804,
  ID_JUMP_WARNING = 32805,
  ID_GALLERY_WINDOW = 32820,
  ID_HELP_CONTENTS = 33165,
  ID_MY_DATABASE = 33178,
  ID_DB_BACKUP = 33180,
  ID_DB_RESTORE = 33181,
  ID_DEVICE_FUNCTIONS_WINDOW = 33185,
  ID_EXTENDER_DISCOVERY = 33286,
  ID_SIMULATOR = 33287,       // from the device tree and the page canvas
  ID_FILE_SIMULATOR = 32821,  // the document's: starts at its start page
  ID_SIM_CLOSE = 33244,       // the simulator window's context menu
  ID_SIM_COPY_SCREEN = 33288,

  // ---- device tree
  ID_DEVICE_SETTINGS = 32772,  // properties window on the device page
  ID_HIDE_DEVICE = 32773,
  ID_HIDE_PAGE = 32774,
  ID_EDIT_ACTIONS = 32775,  // properties window on the actions page
  ID_MOVE_DOWN = 32776,
  ID_MOVE_UP = 32777,
  ID_INSERT_DEVICE = 32791,
  ID_INSERT_PAGE = 32792,
  ID_COLLAPSE_ALL = 32825,
  ID_EXPAND_ALL = 32826,
  ID_SHOW_ALL_PAGES = 32830,
  ID_SHOW_PAGE = 32831,
  ID_EXPAND_TOGGLE = 32984,
  ID_INSERT_ESCIENT = 33176,
  ID_INSERT_LUTRON = 33177,
  ID_SAVE_TO_MYDB = 33251,
  ID_SHOW_DEVICE_FUNCTIONS = 33252,
  ID_INSERT_IMERGE = 33346,
  ID_INSERT_WMCE = 33347,

  // ---- selection (tree and canvas)
  ID_SELECT_ALL = 32779,
  ID_SELECT_NEXT = 32780,
  ID_SELECT_PREVIOUS = 32781,
  ID_SELECT_NEXT_WRAPPING = 33142,
  ID_SELECT_NONE = 33145,

  // ---- page canvas: inserts
  ID_INSERT_BUTTON = 32790,
  ID_INSERT_PANEL = 32793,
  // The object toolbox: system-page templates 1 to 14, in this order.
  ID_TOOLBOX_ITEM_1 = 32806,
  ID_TOOLBOX_ITEM_2 = 32807,
  ID_TOOLBOX_ITEM_3 = 32819,
  ID_TOOLBOX_ITEM_4 = 32809,
  ID_TOOLBOX_ITEM_5 = 32813,
  ID_TOOLBOX_ITEM_6 = 32814,
  ID_TOOLBOX_ITEM_7 = 32815,
  ID_TOOLBOX_ITEM_8 = 32816,
  ID_TOOLBOX_ITEM_9 = 33182,
  ID_TOOLBOX_ITEM_10 = 32817,
  ID_TOOLBOX_ITEM_11 = 32818,
  ID_TOOLBOX_ITEM_12 = 33184,
  ID_TOOLBOX_ITEM_13 = 33259,
  ID_TOOLBOX_ITEM_14 = 33333,

  // ---- page canvas: order, position, groups
  ID_BRING_FORWARD = 32794,
  ID_BRING_TO_FRONT = 32795,
  ID_CENTRE_HORIZONTALLY = 32796,
  ID_CENTRE_VERTICALLY = 32797,
  ID_GROUP = 32799,
  ID_SEND_BACKWARD = 32800,
  ID_SEND_TO_BACK = 32801,
  ID_UNGROUP = 32803,
  ID_ALIGN_LEFT = 32966,
  ID_ALIGN_RIGHT = 32967,
  ID_ALIGN_TOP = 32968,
  ID_ALIGN_BOTTOM = 32969,
  ID_SPREAD_LEFT_TO_RIGHT = 32970,
  ID_SPREAD_TOP_TO_BOTTOM = 32971,
  ID_ALIGN_HORIZONTAL_CENTRES = 33135,
  ID_ALIGN_VERTICAL_CENTRES = 33136,

  // ---- page canvas: pictures
  ID_SAVE_PRESSED_PICTURE = 32980,
  ID_SAVE_NORMAL_PICTURE = 32981,
  ID_INSERT_PRESSED_PICTURE = 32982,
  ID_INSERT_NORMAL_PICTURE = 32983,
  ID_SAVE_PANEL_PICTURE = 32985,
  ID_INSERT_PANEL_PICTURE = 32986,

  // ---- page canvas: window
  ID_CLOSE_ALL_PAGES = 32824,
  ID_ZOOM_100 = 32833,
  ID_ZOOM_200 = 32834,
  ID_ZOOM_300 = 32835,
  ID_ZOOM_400 = 32836,
  ID_ZOOM_50 = 32837,
  ID_ZOOM_IN = 32838,
  ID_ZOOM_OUT = 32839,
};

// The toolkit takes menu item ids below 0x7FFF only. The main window and the
// device tree give their commands of 0x8000 and above (the editor's own
// commands) this id less MENU_ID_OFFSET; the standard edit commands take the
// toolkit's own ids instead.
constexpr int MENU_ID_OFFSET = 20000;
constexpr int COMMAND_RANGE_FIRST = 0x8000;
constexpr int COMMAND_RANGE_END = 0x8000 + 0x1000;

// The menu id of an editor command, 0 for a command outside the range.
constexpr int CommandToMenuId(int command) {
  return command >= COMMAND_RANGE_FIRST && command < COMMAND_RANGE_END ? command - MENU_ID_OFFSET
                                                                       : 0;
}
// The editor command of a menu id, 0 for an id that stands for none.
constexpr int MenuIdToCommand(int menuId) {
  return CommandToMenuId(menuId + MENU_ID_OFFSET) ? menuId + MENU_ID_OFFSET : 0;
}

// The page canvas's context menu carries every command, the standard edit
// ones too, as the number less CANVAS_MENU_ID_OFFSET (57635 becomes 27635).
constexpr int CANVAS_MENU_ID_OFFSET = 30000;
constexpr int CommandToCanvasMenuId(int command) { return command - CANVAS_MENU_ID_OFFSET; }
constexpr int CanvasMenuIdToCommand(int menuId) { return menuId + CANVAS_MENU_ID_OFFSET; }
