/*
 * Answers whether a main window command is enabled, from one constant table and a snapshot of the
 * window's state passed in by the caller. A lookup by id finds the row, and its route then decides
 * who is asked: the row's own rule, or a callback of the focused pane or the canvas. The same rows
 * decide which menu keys also work in a tool window. Nothing here runs a command or keeps state
 * between calls.
 */
#include "MainCommands.h"

namespace {

using S = const tagMainUiState&;
using R = eMainRoute;

bool Always(S) { return true; }
bool Never(S) { return false; }
bool HasDocument(S s) { return s.hasDocument; }
// The document is tested as well, so a leftover undo flag cannot enable the command when no
// project is open.
bool CanUndo(S s) { return s.hasDocument && s.canUndo; }
bool CanRedo(S s) { return s.hasDocument && s.canRedo; }
bool GalleryAvailable(S s) { return s.galleryAvailable; }
bool SeveralProducts(S s) { return s.severalProducts; }
bool DatabaseIdle(S s) { return s.databaseIdle; }
bool CanSimulate(S s) { return s.hasDocument && s.canSimulate; }

// A FRAME row needs a rule, since without one its command stays disabled; rows of the other routes
// carry null because their rule is never read. The search stops at the first match, so a second
// row with the same id would have no effect.
constexpr tagMainCommand COMMANDS[] = {
    // ---- file
    {ID_FILE_NEW, R::FRAME, Always},
    {ID_FILE_NEW_DEFAULT, R::FRAME, Always},
    {ID_FILE_OPEN, R::FRAME, Always},
    {ID_FILE_CLOSE, R::FRAME, HasDocument},
    {ID_FILE_SAVE, R::FRAME, HasDocument},
    {ID_FILE_SAVE_AS, R::FRAME, HasDocument},
    {ID_FILE_MERGE, R::FRAME, HasDocument},
    {ID_FILE_IMPORT_LEGACY, R::FRAME, Always},
    {ID_FILE_IMPORT_MVF, R::FRAME, Always},
    {ID_FILE_DOWNLOAD, R::FRAME, HasDocument},
    {ID_FILE_CARRYALL, R::FRAME, HasDocument},
    {ID_FILE_SIMULATOR, R::FRAME, CanSimulate},
    {ID_APP_EXIT, R::FRAME, Always},
    // ---- edit: the pane with the focus decides
    {ID_EDIT_UNDO, R::FRAME, CanUndo},
    {ID_EDIT_REDO, R::FRAME, CanRedo},
    {ID_EDIT_CUT, R::FOCUSED_PANE, nullptr},
    {ID_EDIT_COPY, R::FOCUSED_PANE, nullptr},
    {ID_EDIT_PASTE, R::FOCUSED_PANE, nullptr},
    {ID_EDIT_DELETE, R::FOCUSED_PANE, nullptr},
    {ID_SELECT_ALL, R::FOCUSED_PANE, nullptr},
    {ID_SELECT_NONE, R::FOCUSED_PANE, nullptr},
    {ID_SELECT_NEXT, R::FOCUSED_PANE, nullptr},
    {ID_SELECT_PREVIOUS, R::FOCUSED_PANE, nullptr},
    {ID_SELECT_NEXT_WRAPPING, R::FOCUSED_PANE, nullptr},
    // ---- view
    {ID_PROPERTIES_WINDOW, R::FRAME, Always},
    {ID_OBJECT_TOOLBOX, R::FRAME, Always},
    {ID_LAYOUT_TOOLBOX, R::FRAME, Always},
    {ID_EXPAND_ALL, R::FRAME, HasDocument},
    {ID_COLLAPSE_ALL, R::FRAME, HasDocument},
    {ID_SHOW_GRID, R::FRAME, Always},
    {ID_SHOW_BORDER, R::FRAME, Always},
    // Snapping is switched in the grid and border settings window.
    {ID_SNAP_TO_GRID, R::FRAME, Never},
    {ID_GRID_SETTINGS, R::FRAME, Always},
    {ID_ICON_SETTINGS, R::FRAME, Always},
    {ID_CLOSE_ALL_PAGES, R::CANVAS, nullptr},
    {ID_ZOOM_IN, R::CANVAS, nullptr},
    {ID_ZOOM_OUT, R::CANVAS, nullptr},
    {ID_ZOOM_50, R::CANVAS, nullptr},
    {ID_ZOOM_100, R::CANVAS, nullptr},
    {ID_ZOOM_200, R::CANVAS, nullptr},
    {ID_ZOOM_300, R::CANVAS, nullptr},
    {ID_ZOOM_400, R::CANVAS, nullptr},
    // ---- object toolbox
    {ID_INSERT_BUTTON, R::CANVAS, nullptr},
    {ID_INSERT_PANEL, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_1, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_2, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_3, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_4, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_5, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_6, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_7, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_8, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_9, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_10, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_11, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_12, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_13, R::CANVAS, nullptr},
    {ID_TOOLBOX_ITEM_14, R::CANVAS, nullptr},
    // ---- layout toolbox
    {ID_ALIGN_LEFT, R::CANVAS, nullptr},
    {ID_ALIGN_RIGHT, R::CANVAS, nullptr},
    {ID_ALIGN_TOP, R::CANVAS, nullptr},
    {ID_ALIGN_BOTTOM, R::CANVAS, nullptr},
    {ID_ALIGN_HORIZONTAL_CENTRES, R::CANVAS, nullptr},
    {ID_ALIGN_VERTICAL_CENTRES, R::CANVAS, nullptr},
    {ID_SPREAD_LEFT_TO_RIGHT, R::CANVAS, nullptr},
    {ID_SPREAD_TOP_TO_BOTTOM, R::CANVAS, nullptr},
    {ID_CENTRE_VERTICALLY, R::CANVAS, nullptr},
    {ID_CENTRE_HORIZONTALLY, R::CANVAS, nullptr},
    {ID_BRING_TO_FRONT, R::CANVAS, nullptr},
    {ID_BRING_FORWARD, R::CANVAS, nullptr},
    {ID_SEND_BACKWARD, R::CANVAS, nullptr},
    {ID_SEND_TO_BACK, R::CANVAS, nullptr},
    {ID_GROUP, R::CANVAS, nullptr},
    {ID_UNGROUP, R::CANVAS, nullptr},
    // ---- tools
    {ID_GALLERY_WINDOW, R::FRAME, GalleryAvailable},
    {ID_GALLERY_EXPORT, R::FRAME, GalleryAvailable},
    {ID_GALLERY_IMPORT, R::FRAME, GalleryAvailable},
    {ID_MY_DATABASE, R::FRAME, DatabaseIdle},
    {ID_DEVICE_FUNCTIONS_WINDOW, R::FRAME, DatabaseIdle},
    {ID_DB_BACKUP, R::FRAME, DatabaseIdle},
    {ID_DB_RESTORE, R::FRAME, DatabaseIdle},
    {ID_DEFAULT_MODEL, R::FRAME, SeveralProducts},
    {ID_JUMP_WARNING, R::FRAME, Always},
    {ID_EXTENDER_DISCOVERY, R::FRAME, Always},
    // ---- help
    {ID_HELP_CONTENTS, R::FRAME, Always},
    {ID_APP_ABOUT, R::FRAME, Always},
};

struct tagPendingWindow {
  int id;
  const char* text;
};

// Windows still to come. Removing a row enables its command.
// (The closing row only keeps the table from being empty.)
constexpr tagPendingWindow PENDING[] = {
    {0, nullptr},
};

}  // namespace

std::span<const tagMainCommand> GetMainCommands() { return COMMANDS; }

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const tagMainCommand* FindMainCommand(int id) {
  for (const tagMainCommand& c : COMMANDS)
    if (c.id == id) return &c;
  return nullptr;
}

// With only the closing row present, every id gives null: id 0 does match that row, but its text
// is null too.
const char* GetPendingWindowText(int id) {
  for (const tagPendingWindow& p : PENDING)
    if (p.id == id) return p.text;
  return nullptr;
}

bool IsMainCommandEnabled(int id, const tagMainUiState& state) {
  const tagMainCommand* c = FindMainCommand(id);
  // An unknown id and a command still waiting for its window are refused before any rule is asked,
  // so a pending row overrides even a rule that is always true.
  if (!c || GetPendingWindowText(id)) return false;
  switch (c->route) {
    case eMainRoute::FRAME:
      return c->enabled && c->enabled(state);
    case eMainRoute::FOCUSED_PANE:
      // The callback is tested before the call because calling an empty std::function throws; an
      // unset one simply leaves the command disabled.
      return state.hasDocument && state.paneEnabled && state.paneEnabled(id);
    case eMainRoute::CANVAS:
      return state.hasDocument && state.canvasEnabled && state.canvasEnabled(id);
  }
  return false;
}

// Tells only where a key may run, not whether its command is enabled at the moment; that remains
// the question for IsMainCommandEnabled. Undo, for example, gives false with textField set and
// true without it.
bool RunsFromToolWindow(int id, bool textField, bool propertiesWindow) {
  const tagMainCommand* c = FindMainCommand(id);
  if (!c || c->route == eMainRoute::FOCUSED_PANE) return false;
  if (textField && (id == ID_EDIT_UNDO || id == ID_EDIT_REDO)) return false;
  if (propertiesWindow && id == ID_PROPERTIES_WINDOW) return false;
  return true;
}

int NextPane(int current, bool propertiesShown, bool backwards) {
  const int count = propertiesShown ? 3 : 2;
  // A pane outside the present round counts as none. With the properties window hidden the count
  // is 2, so a current pane of 2 goes to 0 forwards and to 1 backwards.
  if (current < 0 || current >= count) return backwards ? count - 1 : 0;
  // Going back adds count - 1 instead of subtracting 1, because the remainder of a negative number
  // would be negative in C++. With three panes, back from 0 gives (0 + 2) % 3 = 2, and forward
  // from 2 gives (2 + 1) % 3 = 0.
  return (current + (backwards ? count - 1 : 1)) % count;
}
