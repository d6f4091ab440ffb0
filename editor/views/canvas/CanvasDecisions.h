// Decisions of the page canvas that need no window: the arrow-key move
// accumulator, the reaction to each update hint, the page chosen after an
// item move, the end of an update and activation. No wxWidgets here.
#pragma once

#include <optional>
#include <string>

#include "CanvasLayout.h"
#include "services/CommandIds.h"

namespace canvas {

// Arrow keys as the view hands them over (the window layer maps its key
// codes to these).
enum eArrowKey : int { ARROW_NONE = 0, ARROW_LEFT, ARROW_UP, ARROW_RIGHT, ARROW_DOWN };

// Page-pixel delta of an arrow key pressed n times (its repeat count);
// none for any other key.
std::optional<tagCanvasPoint> GetArrowDelta(int key, int repeat);

// The canvas's own command keys (the main window's Edit menu carries no
// accelerators, so that each pane keeps its keys): Delete, Ctrl+X, Ctrl+C,
// Ctrl+V, Ctrl+A and the Shift/Ctrl+Insert forms. The window layer maps its
// key codes to these; letters stand as their upper-case character.
enum eCommandKey : int { KEY_NONE = 0, KEY_DELETE = 0x7F, KEY_INSERT = 0x100 };
struct tagKeyState {
  bool control = false;
  bool shift = false;
  bool alt = false;
};
// The command a key with its modifiers runs through the command table; 0
// for a key the canvas leaves alone.
int GetKeyCommand(int key, tagKeyState modifiers);

// A series of arrow presses becomes one undoable move: presses move the
// widget on the canvas only and mark the move pending; the commit (key
// release, mouse click, deactivation, any command) asks for one command
// when the widget's position differs from its element's.
class CKeyboardMoveAccumulator {
 public:
  // Records a press that moved the widget.
  void OnMoved(tagCanvasPoint delta) {
    m_pending = true;
    m_total.x += delta.x;
    m_total.y += delta.y;
  }
  bool IsPending() const { return m_pending; }
  tagCanvasPoint GetTotal() const { return m_total; }
  // Clears the pending move; true when a move command is to be built.
  bool Commit(tagCanvasPoint logicalPos, tagCanvasPoint storedPos) {
    if (!m_pending) return false;
    m_pending = false;
    m_total = {};
    return !(logicalPos == storedPos);
  }

 private:
  bool m_pending = false;
  tagCanvasPoint m_total;
};

// How the canvas reacts to an update hint (the command's type code or one
// of the application's own hints).
enum class eHintReaction : int {
  IGNORE_HINT = 0,           // hint 0
  ITEM_MOVE,                 // 10, 40, 45, 60: source and target pages apply the move
  CLOSE_DEVICE_WHEN_DONE,    // 20, 21
  CLOSE_DEVICE_WHEN_UNDONE,  // 22, 25
  DEVICE_LABEL,              // 23
  CLOSE_PAGE_WHEN_DONE,      // 46, 47
  CLOSE_PAGE_WHEN_UNDONE,    // 48, 51
  PAGE_MOVED,                // 50
  GRID_SETTINGS,             // 82
  ACTION_ICON_SETTINGS,      // 83
  OFFER_TO_PAGES,            // any other: first page widget that takes it
};
eHintReaction GetHintReaction(int hint);
const char* GetHintReactionName(eHintReaction reaction);
// Whether the shown pages are checked against the configuration (and the
// ones gone are closed) after a command of that reaction: the cuts and
// deletes when done or redone, the inserts and pastes when undone.
bool SweepsPagesAfter(eHintReaction reaction, bool undone);

// Updates from the view itself and hint 0 are ignored.
bool IsUpdateIgnored(const void* sender, const void* self, int hint);

// The page that becomes current after an item move (hints 10, 40, 45,
// 60): the target page when done, the source page after an undo, each
// falling back to the other; -1 when nothing changes (neither shown, or
// the chosen one already current).
int ChoosePageAfterMove(bool undone, int sourceIndex, int targetIndex, int currentIndex);

// What ends an update (after the hint's own reaction).
struct tagUpdateEnd {
  bool refreshBackground = false;
  bool finish = false;  // nothing more to do
  bool updateProperties = false;
  bool drawInactive = false;
  bool repaint = false;
};
tagUpdateEnd DecideUpdateEnd(bool changed, bool refreshPending, bool hasFocus, bool hasCurrentPage);

// Activation and deactivation of the view.
struct tagActivation {
  bool commitKeyboardMove = false;
  bool drawActive = false;     // current page selection drawn active
  bool showStatus = false;     // current page shows its selection in the status bar
  bool setActiveView = false;  // the properties window follows this view
  bool drawInactive = false;
  bool clearStatus = false;
  bool repaint = false;
};
// otherIsEditorView: the view being activated is a device tree or a page
// canvas.
tagActivation DecideActivation(bool activate, bool hasCurrentPage, bool otherIsEditorView);

// The system background is taken again only while a refresh is pending and
// the document has a system device with a system page; a configuration
// without one keeps the old picture instead of failing.
bool CanRefreshSystemBackground(bool refreshPending, bool hasSystemDevice, bool hasSystemPage);

// Which thumbnail-level drag operations show a dragged widget as feedback:
// the item moves 1, 3, 5, 7, 9 only from this view, the copies 2, 4, 6, 8,
// 10 from any view.
bool ShowsDragFeedback(int operation, bool fromThisView);
bool IsItemMoveOperation(int operation);
// A gallery button dragged over the page means what the keys held now say:
// Shift gives the look to the button under the pointer (25), else a new
// button (18). The key state at the drop decides, not the one at the press.
// Every other operation stays as it is (17, a move between categories,
// too: its source deletes the gallery button after a drop).
int GalleryButtonDropOperation(int operation, bool shiftDown);
// The context menu's item ids: every command less CANVAS_MENU_ID_OFFSET,
// as the toolkit takes item ids below 0x7FFF only.
constexpr int ToMenuId(int command) { return CommandToCanvasMenuId(command); }
constexpr int FromMenuId(int menuId) { return CanvasMenuIdToCommand(menuId); }

// The folder of a chosen file as the next file dialog opens it: the
// system's own path, its separators as they are; empty for a bare name.
std::string GetFolderToRemember(const std::string& chosenPath);

// Operation 23: a page dragged by its title.
constexpr int DRAG_PAGE_BY_TITLE = 23;

}  // namespace canvas
