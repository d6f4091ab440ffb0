/*
 * Pins the numeric command ids and checks the conversions between commands and menu ids. The first
 * test compares each listed name with a literal number and looks for duplicates. The other two
 * convert commands to menu ids and back, once through the general mapping, which answers 0 for a
 * command it can't carry, and once through the canvas mapping, which also takes the standard edit
 * numbers. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "services/CommandIds.h"

// Stored toolbar layouts, the tree's and canvas's menus and the main
// window's edit menu all agree on these numbers: a renumbered name would
// quietly send a command to the wrong place.
TEST(CommandIds, KeepTheirNumbers) {
  struct Row {
    int id;
    int number;
  };
  // The numbers are written out as literals so that a change in the header can't change both sides
  // of the comparison. They don't follow a name's own numbering: ID_TOOLBOX_ITEM_3 is 32819 but
  // ID_TOOLBOX_ITEM_4 is 32809, so a toolbox id can't be computed from its item number.
  const Row rows[] = {
      {ID_EDIT_COPY, 57634},          {ID_EDIT_CUT, 57635},
      {ID_EDIT_PASTE, 57637},         {ID_EDIT_UNDO, 57643},
      {ID_EDIT_REDO, 57644},          {ID_EDIT_DELETE, 32771},
      {ID_FILE_DOWNLOAD, 32783},      {ID_FILE_IMPORT_LEGACY, 32785},
      {ID_FILE_MERGE, 32787},         {ID_FILE_NEW_DEFAULT, 33167},
      {ID_FILE_CARRYALL, 33179},      {ID_FILE_IMPORT_MVF, 33192},
      {ID_GRID_SETTINGS, 32798},      {ID_SNAP_TO_GRID, 32802},
      {ID_SHOW_BORDER, 32823},        {ID_SHOW_GRID, 32827},
      {ID_PROPERTIES_WINDOW, 32832},  {ID_ICON_SETTINGS, 33191},
      {ID_HIDE_ACTION_ICONS, 33342},  {ID_GALLERY_EXPORT, 32784},
      {ID_GALLERY_IMPORT, 32786},     {ID_DEFAULT_MODEL, 32804},
      {ID_JUMP_WARNING, 32805},       {ID_GALLERY_WINDOW, 32820},
      {ID_HELP_CONTENTS, 33165},      {ID_MY_DATABASE, 33178},
      {ID_DB_BACKUP, 33180},          {ID_DB_RESTORE, 33181},
      {ID_DEVICE_FUNCTIONS_WINDOW, 33185}, {ID_EXTENDER_DISCOVERY, 33286},
      {ID_SIMULATOR, 33287},          {ID_DEVICE_SETTINGS, 32772},
      {ID_HIDE_DEVICE, 32773},        {ID_HIDE_PAGE, 32774},
      {ID_EDIT_ACTIONS, 32775},       {ID_MOVE_DOWN, 32776},
      {ID_MOVE_UP, 32777},            {ID_INSERT_DEVICE, 32791},
      {ID_INSERT_PAGE, 32792},        {ID_COLLAPSE_ALL, 32825},
      {ID_EXPAND_ALL, 32826},         {ID_SHOW_ALL_PAGES, 32830},
      {ID_SHOW_PAGE, 32831},          {ID_EXPAND_TOGGLE, 32984},
      {ID_INSERT_ESCIENT, 33176},     {ID_INSERT_LUTRON, 33177},
      {ID_SAVE_TO_MYDB, 33251},       {ID_SHOW_DEVICE_FUNCTIONS, 33252},
      {ID_INSERT_IMERGE, 33346},      {ID_INSERT_WMCE, 33347},
      {ID_SELECT_ALL, 32779},         {ID_SELECT_NEXT, 32780},
      {ID_SELECT_PREVIOUS, 32781},    {ID_SELECT_NEXT_WRAPPING, 33142},
      {ID_SELECT_NONE, 33145},        {ID_INSERT_BUTTON, 32790},
      {ID_INSERT_PANEL, 32793},       {ID_TOOLBOX_ITEM_1, 32806},
      {ID_TOOLBOX_ITEM_2, 32807},     {ID_TOOLBOX_ITEM_3, 32819},
      {ID_TOOLBOX_ITEM_4, 32809},     {ID_TOOLBOX_ITEM_5, 32813},
      {ID_TOOLBOX_ITEM_6, 32814},     {ID_TOOLBOX_ITEM_7, 32815},
      {ID_TOOLBOX_ITEM_8, 32816},     {ID_TOOLBOX_ITEM_9, 33182},
      {ID_TOOLBOX_ITEM_10, 32817},    {ID_TOOLBOX_ITEM_11, 32818},
      {ID_TOOLBOX_ITEM_12, 33184},    {ID_TOOLBOX_ITEM_13, 33259},
      {ID_TOOLBOX_ITEM_14, 33333},    {ID_BRING_FORWARD, 32794},
      {ID_BRING_TO_FRONT, 32795},     {ID_CENTRE_HORIZONTALLY, 32796},
      {ID_CENTRE_VERTICALLY, 32797},  {ID_GROUP, 32799},
      {ID_SEND_BACKWARD, 32800},      {ID_SEND_TO_BACK, 32801},
      {ID_UNGROUP, 32803},            {ID_ALIGN_LEFT, 32966},
      {ID_ALIGN_RIGHT, 32967},        {ID_ALIGN_TOP, 32968},
      {ID_ALIGN_BOTTOM, 32969},       {ID_SPREAD_LEFT_TO_RIGHT, 32970},
      {ID_SPREAD_TOP_TO_BOTTOM, 32971}, {ID_ALIGN_HORIZONTAL_CENTRES, 33135},
      {ID_ALIGN_VERTICAL_CENTRES, 33136}, {ID_SAVE_PRESSED_PICTURE, 32980},
      {ID_SAVE_NORMAL_PICTURE, 32981}, {ID_INSERT_PRESSED_PICTURE, 32982},
      {ID_INSERT_NORMAL_PICTURE, 32983}, {ID_SAVE_PANEL_PICTURE, 32985},
      {ID_INSERT_PANEL_PICTURE, 32986}, {ID_CLOSE_ALL_PAGES, 32824},
      {ID_ZOOM_100, 32833},           {ID_ZOOM_200, 32834},
      {ID_ZOOM_300, 32835},           {ID_ZOOM_400, 32836},
      {ID_ZOOM_50, 32837},
  };
  std::set<int> seen;
  for (const Row& r : rows) {
    EXPECT_EQ(r.id, r.number);
    // insert() returns false in second when the value is already in the set, so the later of two
    // equal ids is reported. EXPECT rather than ASSERT lets the loop go on and show every bad row
    // in one run.
    EXPECT_TRUE(seen.insert(r.id).second) << "two names share " << r.id;
  }
}

TEST(CommandIds, MenuIdsStayBelowTheToolkitsLimitAndComeBack) {
  struct Row {
    int command;
    int menuId;
  };
  // The nonzero rows lie 20000 below their commands: 32787 becomes 12787. The same shift would
  // leave ID_EDIT_CUT at 37635, above 0x7FFF, so it maps to 0. The last two rows, 32767 and 36864,
  // probe either side of the accepted range.
  const Row rows[] = {
      {ID_FILE_MERGE, 12787},   {ID_PROPERTIES_WINDOW, 12832}, {ID_EXPAND_ALL, 12826},
      {ID_COLLAPSE_ALL, 12825}, {ID_INSERT_WMCE, 13347},       {ID_EDIT_DELETE, 12771},
      // The standard edit numbers lie outside the range: the toolkit's own
      // ids stand for them.
      {ID_EDIT_CUT, 0},         {ID_EDIT_UNDO, 0},             {0x7FFF, 0},
      {0x9000, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CommandToMenuId(r.command), r.menuId) << r.command;
    // 0 means no menu id, so there is nothing to convert back for those rows.
    if (r.menuId) {
      EXPECT_LT(r.menuId, 0x7FFF);
      EXPECT_EQ(MenuIdToCommand(r.menuId), r.command);
    }
  }
  EXPECT_EQ(MenuIdToCommand(5000), 0);  // a toolkit id stands for no command
  // The way back checks the range as well: 0x9000 is refused as a command, so its shifted value
  // must not bring it back.
  EXPECT_EQ(MenuIdToCommand(0x9000 - MENU_ID_OFFSET), 0);
}

TEST(CommandIds, CanvasMenuIdsCarryTheStandardEditNumbersToo) {
  // Mixes two standard edit numbers with the lowest and highest of the other ids listed above,
  // 32771 and 33347.
  for (int command : {ID_EDIT_CUT, ID_EDIT_REDO, ID_EDIT_DELETE, ID_ZOOM_50, ID_INSERT_WMCE}) {
    const int id = CommandToCanvasMenuId(command);
    EXPECT_GT(id, 0);
    EXPECT_LT(id, 0x7FFF);
    EXPECT_EQ(CanvasMenuIdToCommand(id), command);
  }
  // A fixed value beside the round trip, which would still pass if both directions changed
  // together: 57635 comes down by 30000 to 27635, below 0x7FFF.
  EXPECT_EQ(CommandToCanvasMenuId(ID_EDIT_CUT), 27635);
}
