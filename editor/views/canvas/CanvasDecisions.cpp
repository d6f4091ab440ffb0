/*
 * Turns keys, update hints and view state into plain answers that the caller then carries out.
 * Every function works from its arguments alone and changes nothing, so the decisions can be
 * checked without a window. Hints take two steps: GetHintReaction sorts a hint into a reaction,
 * and SweepsPagesAfter combines that reaction with the undo direction. The larger decisions return
 * a struct of flags, in which more than one may be set.
 */
#include "CanvasDecisions.h"

#include <filesystem>

#include "model/undoredo/UpdateHint.h"

namespace canvas {

// The repeat count becomes the distance, with y growing downwards: left with a repeat of 3 gives
// (-3, 0). An empty result means the key is no arrow, which differs from a zero move.
std::optional<tagCanvasPoint> GetArrowDelta(int key, int repeat) {
  const int n = repeat;
  switch (key) {
    case ARROW_LEFT:
      return tagCanvasPoint{-n, 0};
    case ARROW_UP:
      return tagCanvasPoint{0, -n};
    case ARROW_RIGHT:
      return tagCanvasPoint{n, 0};
    case ARROW_DOWN:
      return tagCanvasPoint{0, n};
    default:
      return std::nullopt;
  }
}

int GetKeyCommand(int key, tagKeyState m) {
  if (m.alt) return 0;
  if (key == KEY_DELETE) {
    if (m.control) return 0;
    return m.shift ? ID_EDIT_CUT : ID_EDIT_DELETE;
  }
  if (key == KEY_INSERT) {
    // Equal flags mean neither or both modifiers are down, and both cases are refused. Exactly one
    // remains: Control copies, Shift pastes.
    if (m.control == m.shift) return 0;
    return m.control ? ID_EDIT_COPY : ID_EDIT_PASTE;
  }
  // The letters need Control without Shift. They are compared as capitals, so the key must arrive
  // as a key code and not as a typed character.
  if (!m.control || m.shift) return 0;
  switch (key) {
    case 'X':
      return ID_EDIT_CUT;
    case 'C':
      return ID_EDIT_COPY;
    case 'V':
      return ID_EDIT_PASTE;
    case 'A':
      return ID_SELECT_ALL;
    default:
      return 0;
  }
}

eHintReaction GetHintReaction(int hint) {
  switch (hint) {
    case HINT_NONE:
      return eHintReaction::IGNORE_HINT;
    case HINT_BUTTON_MOVED:
    case HINT_GROUP_MOVED:
    case HINT_MULSEL_MOVED:
    case HINT_PANEL_MOVED:
      return eHintReaction::ITEM_MOVE;
    // Cut and delete remove the device when done, insert and paste remove it when undone; the page
    // hints below pair up the same way.
    case HINT_DEVICE_CUT:
    case HINT_DEVICE_DELETED:
      return eHintReaction::CLOSE_DEVICE_WHEN_DONE;
    case HINT_DEVICE_INSERTED:
    case HINT_DEVICE_PASTED:
      return eHintReaction::CLOSE_DEVICE_WHEN_UNDONE;
    case HINT_DEVICE_LABEL:
      return eHintReaction::DEVICE_LABEL;
    case HINT_PAGE_CUT:
    case HINT_PAGE_DELETED:
      return eHintReaction::CLOSE_PAGE_WHEN_DONE;
    case HINT_PAGE_INSERTED:
    case HINT_PAGE_PASTED:
      return eHintReaction::CLOSE_PAGE_WHEN_UNDONE;
    case HINT_PAGE_MOVED:
      return eHintReaction::PAGE_MOVED;
    case HINT_GRID_SETTINGS:
      return eHintReaction::GRID_SETTINGS;
    case HINT_ACTION_ICON_SETTINGS:
      return eHintReaction::ACTION_ICON_SETTINGS;
    default:
      // A hint without a case is left to the pages, so a new hint needs an entry only if the view
      // itself must act.
      return eHintReaction::OFFER_TO_PAGES;
  }
}

const char* GetHintReactionName(eHintReaction reaction) {
  switch (reaction) {
    case eHintReaction::IGNORE_HINT:
      return "ignore";
    case eHintReaction::ITEM_MOVE:
      return "item move";
    case eHintReaction::CLOSE_DEVICE_WHEN_DONE:
      return "close device when done";
    case eHintReaction::CLOSE_DEVICE_WHEN_UNDONE:
      return "close device when undone";
    case eHintReaction::DEVICE_LABEL:
      return "device label";
    case eHintReaction::CLOSE_PAGE_WHEN_DONE:
      return "close page when done";
    case eHintReaction::CLOSE_PAGE_WHEN_UNDONE:
      return "close page when undone";
    case eHintReaction::PAGE_MOVED:
      return "page moved";
    case eHintReaction::GRID_SETTINGS:
      return "grid settings";
    case eHintReaction::ACTION_ICON_SETTINGS:
      return "action icon settings";
    case eHintReaction::OFFER_TO_PAGES:
      return "offer to pages";
  }
  // Reached only by a value outside the enumeration. Having no default lets compilers warn when a
  // new reaction lacks a name.
  return "?";
}

// True when the change took a device or page away: a deletion being done or redone, or an
// insertion being undone.
bool SweepsPagesAfter(eHintReaction reaction, bool undone) {
  switch (reaction) {
    case eHintReaction::CLOSE_DEVICE_WHEN_DONE:
    case eHintReaction::CLOSE_PAGE_WHEN_DONE:
      return !undone;
    case eHintReaction::CLOSE_DEVICE_WHEN_UNDONE:
    case eHintReaction::CLOSE_PAGE_WHEN_UNDONE:
      return undone;
    default:
      return false;
  }
}

bool IsUpdateIgnored(const void* sender, const void* self, int hint) {
  // The null test keeps an anonymous sender from matching a null self, so such updates are
  // handled.
  return hint == HINT_NONE || (sender != nullptr && sender == self);
}

int ChoosePageAfterMove(bool undone, int sourceIndex, int targetIndex, int currentIndex) {
  // Doing a move prefers the target and undoing it prefers the source; a negative index falls back
  // to the other one. With source 2, target 5 and current page 2, doing gives 5, while undoing
  // gives -1 because page 2 is already current.
  const int first = undone ? sourceIndex : targetIndex;
  const int second = undone ? targetIndex : sourceIndex;
  const int chosen = first >= 0 ? first : second;
  if (chosen < 0 || chosen == currentIndex) return -1;
  return chosen;
}

tagUpdateEnd DecideUpdateEnd(bool changed, bool refreshPending, bool hasFocus,
                             bool hasCurrentPage) {
  tagUpdateEnd end;
  end.refreshBackground = refreshPending;
  // A pending refresh counts as a change, so only an update with neither ends early, without any
  // repaint.
  if (!refreshPending && !changed) {
    end.finish = true;
    return end;
  }
  // Without a page the properties are updated even when the focus is elsewhere, since there is no
  // selection to draw as inactive.
  if (hasFocus || !hasCurrentPage)
    end.updateProperties = true;
  else
    end.drawInactive = true;
  end.repaint = true;
  return end;
}

tagActivation DecideActivation(bool activate, bool hasCurrentPage, bool otherIsEditorView) {
  tagActivation a;
  if (activate) {
    if (hasCurrentPage) {
      a.drawActive = true;
      a.repaint = true;
      a.showStatus = true;
    }
    // The view becomes the active one even without a page; only the drawing and status flags
    // depend on a page.
    a.setActiveView = true;
    return a;
  }
  // Set on every deactivation, before the page is considered, so that a pending keyboard move is
  // not left open.
  a.commitKeyboardMove = true;
  // The selection turns inactive only when another editor view takes over; for any other window it
  // keeps its look and the status text stays.
  if (hasCurrentPage && otherIsEditorView) {
    a.drawInactive = true;
    a.repaint = true;
    a.clearStatus = true;
  }
  return a;
}

bool CanRefreshSystemBackground(bool refreshPending, bool hasSystemDevice, bool hasSystemPage) {
  return refreshPending && hasSystemDevice && hasSystemPage;
}

bool IsItemMoveOperation(int operation) {
  // The odd numbers from 1 to 9 are moves; ShowsDragFeedback treats the even ones from 2 to 10 as
  // the other kind.
  return operation == 1 || operation == 3 || operation == 5 || operation == 7 || operation == 9;
}

int GalleryButtonDropOperation(int operation, bool shiftDown) {
  // Only 18 and 25 are interchangeable, and Shift decides between them whichever came in: 25
  // without Shift becomes 18. Other operations pass unchanged.
  if (operation != 18 && operation != 25) return operation;
  return shiftDown ? 25 : 18;
}

bool ShowsDragFeedback(int operation, bool fromThisView) {
  // A move shows feedback only in the view where it began, while the even operations show it in
  // any view.
  if (IsItemMoveOperation(operation)) return fromThisView;
  return operation == 2 || operation == 4 || operation == 6 || operation == 8 || operation == 10;
}

std::string GetFolderToRemember(const std::string& chosenPath) {
  // Drops the last path component: "a/b/c.bmp" gives "a/b", and a bare file name gives an empty
  // string.
  return std::filesystem::path(chosenPath).parent_path().string();
}

}  // namespace canvas
