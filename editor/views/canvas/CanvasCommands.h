// The page canvas's commands as one table: each command id with its menu
// text, its enable rule and the action the view runs for it. Menus, tool
// bars, keys and the main window's edit menu all reach the canvas through
// this table, so a command added here is reachable from each of them. The
// rules are pure functions of what the view answers about its current page
// (ICommandState). No wxWidgets here.
#pragma once

#include <span>

namespace canvas {

// What the selection of the current page is, as the rules see it.
enum class eSelectionKind : int { NONE = 0, BUTTON, PANEL, GROUP, STATUSFIELD, MULTIPLE, OTHER };

// The questions the enable rules ask; the view answers from its current
// page and selection (a test answers from plain fields).
class ICommandState {
 public:
  virtual ~ICommandState() = default;
  virtual bool HasPage() const = 0;
  virtual int GetPageCount() const = 0;
  // enumDataPageType of the current page.
  virtual int GetPageType() const = 0;
  virtual eSelectionKind GetSelectionKind() const = 0;
  // The current page accepts another element of this enumDataElementType.
  virtual bool CanAddItem(int elementType) const = 0;
  // The internal clipboard holds something the current page accepts.
  virtual bool CanPasteClipboard() const = 0;
  virtual bool CanBringForward() const = 0;
  virtual bool CanSendBackward() const = 0;
  // The selection is already aligned by this alignment kind.
  virtual bool IsSelectedCentred(int kind) const = 0;
  virtual bool IsMultiSelection() const = 0;
  // The multiple selection may become a group.
  virtual bool CanGroup() const = 0;
  virtual bool CanSelectAll() const = 0;
  // The selected button's or panel's picture (kind 0 normal, 1 pressed).
  virtual bool HasSelectedPicture(int kind) const = 0;
  // The selected button's system object and stored GID (0 without a button).
  virtual int GetSelectedSystemObject() const = 0;
  virtual int GetSelectedGid() const = 0;
  // The document's remote model (1400: the one the simulator shows).
  virtual int GetProductCode() const { return 0; }
  // The canvas's zoom index (1 to 5; 0 before a zoom was chosen).
  virtual int GetZoomIndex() const = 0;
};

// What the view does for a command; `argument` in the table says which
// zoom index, template, reorder mode, alignment kind or picture.
enum class eCommandAction : int {
  NONE = 0,  // shown in a menu, run elsewhere
  SIMULATOR,
  ZOOM,
  ZOOM_STEP,  // argument +1 zooms in, -1 out
  CLOSE_ALL_PAGES,
  TOGGLE_ACTION_ICONS,
  EDIT_ACTIONS,
  SHOW_PROPERTIES,
  SELECT_NEXT,
  SELECT_PREVIOUS,
  SELECT_NEXT_WRAPPING,
  SELECT_ALL,
  SELECT_NONE,
  CUT,
  COPY,
  PASTE,
  DELETE_SELECTION,
  INSERT_BUTTON,
  INSERT_PANEL,
  INSERT_TEMPLATE,
  REORDER,
  ALIGN,
  GROUP,
  UNGROUP,
  INSERT_PICTURE,
  SAVE_PICTURE,
};

// The action's class: whether it needs the current page and commits a
// pending keyboard move first.
bool IsPageAction(eCommandAction action);

using EnableRule = bool (*)(const ICommandState& state, int argument);

struct tagCanvasCommand {
  int id;
  const char* menuText;
  EnableRule enabled;
  eCommandAction action;
  int argument;
};

std::span<const tagCanvasCommand> GetCanvasCommands();
// The command of an id, null for an id the canvas does not handle.
const tagCanvasCommand* FindCanvasCommand(int id);
// False for an id the canvas does not handle.
bool IsCanvasCommandEnabled(int id, const ICommandState& state);
// The context menu's text of a command, empty for none.
const char* GetCanvasCommandText(int id);
// Whether a command shows a check mark now (the zoom of the current index).
bool IsCanvasCommandChecked(int id, const ICommandState& state);

// The zoom index after zoom in (step +1) or out (-1): in steps 1 to 4 up,
// 5 to 2 down; any other index gives 0, the unzoomed start.
int GetSteppedZoomIndex(int index, int step);

}  // namespace canvas
