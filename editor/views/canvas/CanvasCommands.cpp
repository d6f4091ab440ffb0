/*
 * Answers whether a canvas command may run, whether it is checked and what its menu text is, all
 * from one constant table. Each row ties an id to a rule function, an action and one argument, and
 * that argument serves both the rule and the action. Queries find their row through
 * FindCanvasCommand, so an unknown id comes out disabled, unchecked and without text. Nothing is
 * stored between calls: the current state arrives through ICommandState each time. IsPageAction
 * stands beside the table and classifies the actions by its own list.
 */
#include "CanvasCommands.h"

#include <iterator>

#include "misc/ProductTable.h"
#include "model/datamodel/Enumerations.h"
#include "services/CommandIds.h"

namespace canvas {

namespace {

using S = const ICommandState&;

// The rules share one signature so that the table can hold them as plain function pointers; those
// that need no argument leave it unnamed.
bool Always(S, int) { return true; }
bool HasPages(S s, int) { return s.GetPageCount() > 0; }
// Only the TX1400 has a picture to simulate.
bool CanSimulate(S s, int) { return s.GetProductCode() == DCT_TX1400; }
bool HasSelection(S s, int) { return s.GetSelectionKind() != eSelectionKind::NONE; }
// The page test comes first and short-circuits, so the second question is asked only when there is
// a current page. The other page rules follow the same order.
bool CanPaste(S s, int) { return s.HasPage() && s.CanPasteClipboard(); }
bool CanAdd(S s, int elementType) { return s.HasPage() && s.CanAddItem(elementType); }
// The template rows carry a template number from 1 to 14 as argument, which is no element type.
// This rule drops it and asks CanAdd about status fields instead.
bool CanAddStatusField(S s, int) { return CanAdd(s, ELEMENT_STATUSFIELD); }
bool SelectionForward(S s, int) { return HasSelection(s, 0) && s.CanBringForward(); }
bool SelectionBackward(S s, int) { return HasSelection(s, 0) && s.CanSendBackward(); }
// The kind is the row's alignment kind, so a command is disabled once its own alignment already
// holds. Centring works on a single item too; MultipleNotAligned demands several.
bool NotCentred(S s, int kind) { return s.HasPage() && !s.IsSelectedCentred(kind); }
bool MultipleNotAligned(S s, int kind) {
  return s.HasPage() && s.IsMultiSelection() && !s.IsSelectedCentred(kind);
}
bool CanGroup(S s, int) { return s.HasPage() && s.IsMultiSelection() && s.CanGroup(); }
bool GroupSelected(S s, int) { return s.GetSelectionKind() == eSelectionKind::GROUP; }
bool ButtonSelected(S s, int) { return s.GetSelectionKind() == eSelectionKind::BUTTON; }
bool PanelSelected(S s, int) { return s.GetSelectionKind() == eSelectionKind::PANEL; }
bool ButtonHasPicture(S s, int kind) { return ButtonSelected(s, 0) && s.HasSelectedPicture(kind); }
// The panel row has a single picture, so kind 0 is fixed here, while ButtonHasPicture takes the
// kind from its row.
bool PanelHasPicture(S s, int) { return PanelSelected(s, 0) && s.HasSelectedPicture(0); }
// Unlike SelectionForward this does not require a selection of its own; the page's answer alone
// decides whether stepping to the next item is possible.
bool PageForward(S s, int) { return s.HasPage() && s.CanBringForward(); }
bool PageBackward(S s, int) { return s.HasPage() && s.CanSendBackward(); }
bool PageSelectAll(S s, int) { return s.HasPage() && s.CanSelectAll(); }
// Zoom in stops at the largest factor, zoom out at the smallest.
bool CanZoomStep(S s, int step) { return s.GetZoomIndex() != (step > 0 ? 5 : 1); }

// Actions are edited on normal pages and their items; brand pages keep
// theirs, the system page has none of its own, and the fixed keys and the
// settings object of the system page keep theirs.
bool CanEditActions(S s, int) {
  if (!s.HasPage()) return false;
  const int pageType = s.GetPageType();
  // A range test, so it relies on the brand page types being consecutive in the enumeration, both
  // ends included.
  const bool brand = pageType >= PAGETYPE_ESCIENT && pageType <= PAGETYPE_WMCEPC;
  switch (s.GetSelectionKind()) {
    case eSelectionKind::NONE:
      // With nothing selected the question concerns the page's own actions.
      return pageType != PAGETYPE_SYSTEM && !brand;
    case eSelectionKind::PANEL:
      // Panels stay editable on the system page as well; only brand pages refuse them.
      return !brand;
    case eSelectionKind::BUTTON: {
      if (brand) return false;
      const int object = s.GetSelectedSystemObject();
      const int gid = s.GetSelectedGid();
      // Either number alone can refuse the button. Object 10 with GID 0 is allowed, object 11 is
      // refused whatever the GID, and object 0 with GID 5 is refused through the GID.
      return !((object >= 5 && object <= 9) || object == 11 || (gid >= 4 && gid <= 7));
    }
    default:
      // Groups, status fields and multiple selections end here.
      return false;
  }
}

using A = eCommandAction;

// An id should appear once, because a search stops at the first match. Rows with empty text still
// work as commands; they only have no menu caption. The argument's meaning depends on the action,
// so changing one means checking the rule, the action and the argument together.
constexpr tagCanvasCommand COMMANDS[] = {
    // ---- edit
    {ID_EDIT_CUT, "Cu&t", HasSelection, A::CUT, 0},
    {ID_EDIT_COPY, "&Copy", HasSelection, A::COPY, 0},
    {ID_EDIT_PASTE, "&Paste", CanPaste, A::PASTE, 0},
    {ID_EDIT_DELETE, "&Delete", HasSelection, A::DELETE_SELECTION, 0},
    // ---- inserts
    {ID_INSERT_BUTTON, "Insert &Button", CanAdd, A::INSERT_BUTTON, ELEMENT_BUTTON},
    {ID_INSERT_PANEL, "Insert Pa&nel", CanAdd, A::INSERT_PANEL, ELEMENT_PANEL},
    {ID_TOOLBOX_ITEM_1, "", CanAddStatusField, A::INSERT_TEMPLATE, 1},
    {ID_TOOLBOX_ITEM_2, "", CanAddStatusField, A::INSERT_TEMPLATE, 2},
    {ID_TOOLBOX_ITEM_3, "", CanAddStatusField, A::INSERT_TEMPLATE, 3},
    {ID_TOOLBOX_ITEM_4, "", CanAddStatusField, A::INSERT_TEMPLATE, 4},
    {ID_TOOLBOX_ITEM_5, "", CanAddStatusField, A::INSERT_TEMPLATE, 5},
    {ID_TOOLBOX_ITEM_6, "", CanAddStatusField, A::INSERT_TEMPLATE, 6},
    {ID_TOOLBOX_ITEM_7, "", CanAddStatusField, A::INSERT_TEMPLATE, 7},
    {ID_TOOLBOX_ITEM_8, "", CanAddStatusField, A::INSERT_TEMPLATE, 8},
    {ID_TOOLBOX_ITEM_9, "", CanAddStatusField, A::INSERT_TEMPLATE, 9},
    {ID_TOOLBOX_ITEM_10, "", CanAddStatusField, A::INSERT_TEMPLATE, 10},
    {ID_TOOLBOX_ITEM_11, "", CanAddStatusField, A::INSERT_TEMPLATE, 11},
    {ID_TOOLBOX_ITEM_12, "", CanAddStatusField, A::INSERT_TEMPLATE, 12},
    {ID_TOOLBOX_ITEM_13, "", CanAddStatusField, A::INSERT_TEMPLATE, 13},
    {ID_TOOLBOX_ITEM_14, "", CanAddStatusField, A::INSERT_TEMPLATE, 14},
    // ---- order (argument: the reorder mode)
    {ID_BRING_TO_FRONT, "Bring to &Front", SelectionForward, A::REORDER, 1},
    {ID_BRING_FORWARD, "Bring For&ward", SelectionForward, A::REORDER, 3},
    {ID_SEND_TO_BACK, "Send to Bac&k", SelectionBackward, A::REORDER, 0},
    {ID_SEND_BACKWARD, "Send &Backward", SelectionBackward, A::REORDER, 2},
    // ---- position (argument: the alignment kind)
    {ID_CENTRE_VERTICALLY, "Centre &Vertically", NotCentred, A::ALIGN, 6},
    {ID_CENTRE_HORIZONTALLY, "Centre &Horizontally", NotCentred, A::ALIGN, 7},
    {ID_ALIGN_LEFT, "Align &Left Edges", MultipleNotAligned, A::ALIGN, 0},
    {ID_ALIGN_RIGHT, "Align &Right Edges", MultipleNotAligned, A::ALIGN, 1},
    {ID_ALIGN_HORIZONTAL_CENTRES, "Align Hori&zontal Centres", MultipleNotAligned, A::ALIGN, 2},
    {ID_ALIGN_TOP, "Align T&op Edges", MultipleNotAligned, A::ALIGN, 3},
    {ID_ALIGN_BOTTOM, "Align &Bottom Edges", MultipleNotAligned, A::ALIGN, 4},
    {ID_ALIGN_VERTICAL_CENTRES, "Align V&ertical Centres", MultipleNotAligned, A::ALIGN, 5},
    {ID_SPREAD_TOP_TO_BOTTOM, "&Spread Top to Bottom", MultipleNotAligned, A::ALIGN, 8},
    {ID_SPREAD_LEFT_TO_RIGHT, "Spread Left to R&ight", MultipleNotAligned, A::ALIGN, 9},
    // ---- groups
    {ID_GROUP, "&Group", CanGroup, A::GROUP, 0},
    {ID_UNGROUP, "&Ungroup", GroupSelected, A::UNGROUP, 0},
    // ---- pictures (argument: 0 normal, 1 pressed)
    {ID_INSERT_NORMAL_PICTURE, "Insert &Normal Picture...", ButtonSelected, A::INSERT_PICTURE, 0},
    {ID_INSERT_PRESSED_PICTURE, "Insert Pr&essed Picture...", ButtonSelected, A::INSERT_PICTURE, 1},
    {ID_INSERT_PANEL_PICTURE, "&Insert Picture...", PanelSelected, A::INSERT_PICTURE, 0},
    {ID_SAVE_NORMAL_PICTURE, "Save N&ormal Picture...", ButtonHasPicture, A::SAVE_PICTURE, 0},
    {ID_SAVE_PRESSED_PICTURE, "Save Pre&ssed Picture...", ButtonHasPicture, A::SAVE_PICTURE, 1},
    {ID_SAVE_PANEL_PICTURE, "&Save Picture...", PanelHasPicture, A::SAVE_PICTURE, 0},
    // ---- selection
    {ID_SELECT_NEXT, "", PageForward, A::SELECT_NEXT, 0},
    {ID_SELECT_PREVIOUS, "", PageBackward, A::SELECT_PREVIOUS, 0},
    {ID_SELECT_NEXT_WRAPPING, "", Always, A::SELECT_NEXT_WRAPPING, 0},
    {ID_SELECT_ALL, "", PageSelectAll, A::SELECT_ALL, 0},
    {ID_SELECT_NONE, "", HasSelection, A::SELECT_NONE, 0},
    // ---- windows and settings
    {ID_EDIT_ACTIONS, "Edit &Actions...", CanEditActions, A::EDIT_ACTIONS, 0},
    {ID_PROPERTIES_WINDOW, "P&roperties", Always, A::SHOW_PROPERTIES, 0},
    {ID_HIDE_ACTION_ICONS, "Hide Action &Icons", Always, A::TOGGLE_ACTION_ICONS, 0},
    {ID_SIMULATOR, "&Simulator", CanSimulate, A::SIMULATOR, 0},
    {ID_CLOSE_ALL_PAGES, "Close &All Pages", HasPages, A::CLOSE_ALL_PAGES, 0},
    // ---- zoom (argument: the zoom index)
    {ID_ZOOM_50, "&50%", Always, A::ZOOM, 1},
    {ID_ZOOM_100, "&100%", Always, A::ZOOM, 2},
    {ID_ZOOM_200, "&200%", Always, A::ZOOM, 3},
    {ID_ZOOM_300, "&300%", Always, A::ZOOM, 4},
    {ID_ZOOM_400, "&400%", Always, A::ZOOM, 5},
    {ID_ZOOM_IN, "Zoom &In", CanZoomStep, A::ZOOM_STEP, 1},
    {ID_ZOOM_OUT, "Zoom &Out", CanZoomStep, A::ZOOM_STEP, -1},
};

}  // namespace

// Lists the exceptions, so an action added to the enumeration counts as a page action until it is
// entered here.
bool IsPageAction(eCommandAction action) {
  switch (action) {
    case A::NONE:
    case A::SIMULATOR:
    case A::ZOOM:
    case A::ZOOM_STEP:
    case A::CLOSE_ALL_PAGES:
    case A::TOGGLE_ACTION_ICONS:
    case A::EDIT_ACTIONS:
    case A::SHOW_PROPERTIES:
    case A::SELECT_NEXT:
    case A::SELECT_PREVIOUS:
    case A::SELECT_NEXT_WRAPPING:
    case A::SELECT_ALL:
    case A::SELECT_NONE:
      return false;
    default:
      return true;
  }
}

// The table has static lifetime, so the span and the pointers from FindCanvasCommand stay valid
// for the whole run.
std::span<const tagCanvasCommand> GetCanvasCommands() { return COMMANDS; }

const tagCanvasCommand* FindCanvasCommand(int id) {
  for (const tagCanvasCommand& c : COMMANDS)
    if (c.id == id) return &c;
  return nullptr;
}

bool IsCanvasCommandEnabled(int id, const ICommandState& state) {
  const tagCanvasCommand* c = FindCanvasCommand(id);
  // The rule gets the argument of its own row. For zoom in that is 1, so at index 5 CanZoomStep
  // compares 5 with 5 and the command is disabled; at index 4 it is enabled.
  return c && c->enabled(state, c->argument);
}

bool IsCanvasCommandChecked(int id, const ICommandState& state) {
  const tagCanvasCommand* c = FindCanvasCommand(id);
  // Only the fixed zoom rows can carry a check mark; zoom in and zoom out use another action and
  // stop here.
  if (!c || c->action != A::ZOOM) return false;
  // Any index but the other four shows as 100%.
  const int index = state.GetZoomIndex();
  // Index 3 checks the row with argument 3, which is 200%. Index 0 matches no row directly, so the
  // second half checks the row with argument 2.
  return c->argument == index || (c->argument == 2 && (index < 1 || index > 5));
}

// Stepping past an end does not stay there: 5 upwards and 1 downwards both give 0, cases that
// CanZoomStep keeps disabled. Inside the range 2 becomes 3 upwards and 1 downwards. A step of zero
// counts as zooming out.
int GetSteppedZoomIndex(int index, int step) {
  if (step > 0) return index >= 1 && index <= 4 ? index + 1 : 0;
  return index >= 2 && index <= 5 ? index - 1 : 0;
}

const char* GetCanvasCommandText(int id) {
  const tagCanvasCommand* c = FindCanvasCommand(id);
  // Never null, so the result can go straight into a string.
  return c ? c->menuText : "";
}

}  // namespace canvas
