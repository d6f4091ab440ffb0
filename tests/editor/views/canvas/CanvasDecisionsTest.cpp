/*
 * Checks the choices a canvas makes on model updates, activation, keys, drags and picture files,
 * each as a plain function of its arguments with no window involved. For updates the pieces follow
 * one another: a hint is ignored or mapped to a reaction, the reaction may sweep pages or choose
 * another page, and a last decision says what to repaint. Most tests are tables whose rows print
 * their input on failure. Only the keyboard accumulator keeps state between calls.
 */
#include <gtest/gtest.h>

#include "model/undoredo/UpdateHint.h"
#include "views/canvas/CanvasDecisions.h"

using namespace canvas;

// Maps each hint to one reaction. Moves of single items, groups and multiple selections share
// ITEM_MOVE, and cuts and deletions of a device or page close it when done. Inserts and pastes do
// so when undone.
TEST(CanvasHints, ReactionTable) {
  struct Row {
    int hint;
    eHintReaction reaction;
  };
  const Row rows[] = {
      {HINT_NONE, eHintReaction::IGNORE_HINT},
      {HINT_BUTTON_MOVED, eHintReaction::ITEM_MOVE},
      {HINT_GROUP_MOVED, eHintReaction::ITEM_MOVE},
      {HINT_MULSEL_MOVED, eHintReaction::ITEM_MOVE},
      {HINT_PANEL_MOVED, eHintReaction::ITEM_MOVE},
      {HINT_DEVICE_CUT, eHintReaction::CLOSE_DEVICE_WHEN_DONE},
      {HINT_DEVICE_DELETED, eHintReaction::CLOSE_DEVICE_WHEN_DONE},
      {HINT_DEVICE_INSERTED, eHintReaction::CLOSE_DEVICE_WHEN_UNDONE},
      {HINT_DEVICE_PASTED, eHintReaction::CLOSE_DEVICE_WHEN_UNDONE},
      {HINT_DEVICE_LABEL, eHintReaction::DEVICE_LABEL},
      {HINT_PAGE_CUT, eHintReaction::CLOSE_PAGE_WHEN_DONE},
      {HINT_PAGE_DELETED, eHintReaction::CLOSE_PAGE_WHEN_DONE},
      {HINT_PAGE_INSERTED, eHintReaction::CLOSE_PAGE_WHEN_UNDONE},
      {HINT_PAGE_PASTED, eHintReaction::CLOSE_PAGE_WHEN_UNDONE},
      {HINT_PAGE_MOVED, eHintReaction::PAGE_MOVED},
      {HINT_GRID_SETTINGS, eHintReaction::GRID_SETTINGS},
      {HINT_ACTION_ICON_SETTINGS, eHintReaction::ACTION_ICON_SETTINGS},
      // Everything else is offered to the page widgets.
      {HINT_BUTTON_ACTION_LIST, eHintReaction::OFFER_TO_PAGES},
      {HINT_BUTTON_CUT, eHintReaction::OFFER_TO_PAGES},
      {HINT_BUTTON_IMAGE, eHintReaction::OFFER_TO_PAGES},
      {HINT_BUTTON_INSERTED, eHintReaction::OFFER_TO_PAGES},
      {HINT_BUTTON_PASTED, eHintReaction::OFFER_TO_PAGES},
      {HINT_DEVICE_REORDERED, eHintReaction::OFFER_TO_PAGES},
      {HINT_GROUPED, eHintReaction::OFFER_TO_PAGES},
      {HINT_MULSEL_CUT, eHintReaction::OFFER_TO_PAGES},
      {HINT_MULSEL_POSITION, eHintReaction::OFFER_TO_PAGES},
      {HINT_PAGE_LABEL, eHintReaction::OFFER_TO_PAGES},
      {HINT_ITEM_REORDERED, eHintReaction::OFFER_TO_PAGES},
  };
  // Pins the number of rows, so a row lost or added by accident is noticed. Whoever adds a hint to
  // the table has to raise the number too.
  EXPECT_EQ(std::size(rows), 28u);
  for (const Row& r : rows)
    EXPECT_EQ(GetHintReaction(r.hint), r.reaction)
        << "hint " << r.hint << ": " << GetHintReactionName(GetHintReaction(r.hint));
}

TEST(CanvasHints, OwnUpdatesAndHintZeroAreIgnored) {
  // Only the addresses of these two matter: the sender is compared with the receiver by identity.
  // A null sender is therefore not the view itself, and its update is handled unless the hint is
  // HINT_NONE.
  int self = 0, other = 0;
  EXPECT_TRUE(IsUpdateIgnored(&self, &self, HINT_BUTTON_MOVED));
  EXPECT_TRUE(IsUpdateIgnored(&other, &self, HINT_NONE));
  EXPECT_TRUE(IsUpdateIgnored(nullptr, &self, HINT_NONE));
  EXPECT_FALSE(IsUpdateIgnored(nullptr, &self, HINT_BUTTON_MOVED));
  EXPECT_FALSE(IsUpdateIgnored(&other, &self, HINT_ACTION_ICON_SETTINGS));
}

TEST(CanvasHints, PageChosenAfterItemMove) {
  struct Row {
    bool undone;
    int source, target, current, expected;
  };
  // The source and target are positions of shown pages, with -1 for a page that is not shown. The
  // preferred page is the target when done and the source when undone, with the other one as
  // fallback. The result is -1 when that page is already current: done with source 0, target 1,
  // current 1 picks the target and changes nothing, without falling back to page 0.
  const Row rows[] = {
      {false, 0, 1, 0, 1},     // done: target preferred
      {false, 0, -1, 1, 0},    // target not shown: source
      {false, 0, 1, 1, -1},    // target already current
      {true, 0, 1, 1, 0},      // undone: source preferred
      {true, -1, 1, 0, 1},     // source not shown: target
      {true, 0, 1, 0, -1},     // source already current
      {false, -1, -1, 0, -1},  // neither shown
  };
  for (const Row& r : rows)
    EXPECT_EQ(ChoosePageAfterMove(r.undone, r.source, r.target, r.current), r.expected)
        << r.undone << " " << r.source << " " << r.target << " " << r.current;
}

// The arguments are, in order: something changed, a background refresh is pending, the view has
// the focus, there is a current page.
TEST(CanvasHints, UpdateEnd) {
  // Nothing changed and no refresh pending: the handler ends.
  tagUpdateEnd e = DecideUpdateEnd(false, false, true, true);
  EXPECT_TRUE(e.finish);
  EXPECT_FALSE(e.repaint);
  // A pending refresh runs even when nothing changed, and goes on.
  e = DecideUpdateEnd(false, true, false, true);
  EXPECT_TRUE(e.refreshBackground);
  EXPECT_FALSE(e.finish);
  // Without the focus and with a current page, the selection is drawn inactive and the properties
  // window is left alone. The focused case below gives the opposite for both.
  EXPECT_TRUE(e.drawInactive);
  EXPECT_FALSE(e.updateProperties);
  EXPECT_TRUE(e.repaint);
  // Focus or no current page: the properties window follows.
  e = DecideUpdateEnd(true, false, true, true);
  EXPECT_TRUE(e.updateProperties);
  EXPECT_FALSE(e.drawInactive);
  e = DecideUpdateEnd(true, false, false, false);
  EXPECT_TRUE(e.updateProperties);
}

TEST(CanvasActivation, ActivateAndDeactivate) {
  tagActivation a = DecideActivation(true, true, false);
  EXPECT_TRUE(a.drawActive && a.showStatus && a.setActiveView && a.repaint);
  EXPECT_FALSE(a.commitKeyboardMove);
  a = DecideActivation(true, false, false);
  // With the second argument false nothing is drawn or repainted, yet the view still becomes the
  // active one.
  EXPECT_FALSE(a.drawActive || a.repaint);
  EXPECT_TRUE(a.setActiveView);
  a = DecideActivation(false, true, true);
  // A keyboard move still pending is committed whenever the view is left, here and in the next
  // case. Only drawing the selection inactive and repainting depend on the third argument.
  EXPECT_TRUE(a.commitKeyboardMove && a.drawInactive && a.clearStatus && a.repaint);
  a = DecideActivation(false, true, false);  // another kind of window: the selection stays active
  EXPECT_TRUE(a.commitKeyboardMove);
  EXPECT_FALSE(a.drawInactive || a.repaint);
  a = DecideActivation(false, false, true);
  EXPECT_FALSE(a.drawInactive);
}

TEST(CanvasKeyboard, ArrowDeltas) {
  // The second argument is the step in pixels. y grows downwards, so up is negative.
  EXPECT_EQ(GetArrowDelta(ARROW_LEFT, 3), (tagCanvasPoint{-3, 0}));
  EXPECT_EQ(GetArrowDelta(ARROW_UP, 1), (tagCanvasPoint{0, -1}));
  EXPECT_EQ(GetArrowDelta(ARROW_RIGHT, 2), (tagCanvasPoint{2, 0}));
  EXPECT_EQ(GetArrowDelta(ARROW_DOWN, 5), (tagCanvasPoint{0, 5}));
  // No arrow gives an empty optional and not a zero delta, so callers can tell "not an arrow key"
  // from a move.
  EXPECT_FALSE(GetArrowDelta(ARROW_NONE, 1).has_value());
}

// Key repeats move the item at once but should give a single undo step. OnMoved adds up the
// deltas, and Commit takes the current and the start position and says whether a command is to be
// built.
TEST(CanvasKeyboard, SeveralPressesCommitOnce) {
  CKeyboardMoveAccumulator acc;
  // The positions differ, but no move was recorded, so the pending flag alone decides.
  EXPECT_FALSE(acc.Commit({5, 5}, {0, 0}));  // nothing pending
  acc.OnMoved({1, 0});
  acc.OnMoved({1, 0});
  acc.OnMoved({0, 1});
  EXPECT_TRUE(acc.IsPending());
  EXPECT_EQ(acc.GetTotal(), (tagCanvasPoint{2, 1}));
  // The two positions differ by (2, 1), the sum of the three moves. Committing also clears the
  // pending state, which is why the same call fails two lines below.
  EXPECT_TRUE(acc.Commit({12, 11}, {10, 10}));
  EXPECT_FALSE(acc.IsPending());
  EXPECT_FALSE(acc.Commit({12, 11}, {10, 10}));  // a second release builds nothing
  // Moves that come back to the start give no command.
  acc.OnMoved({1, 0});
  acc.OnMoved({-1, 0});
  EXPECT_FALSE(acc.Commit({10, 10}, {10, 10}));
  // Even a commit that builds nothing ends the pending move, so the next key press starts afresh.
  EXPECT_FALSE(acc.IsPending());
}

TEST(CanvasBackground, SystemDeviceWithoutSystemPageSkipsRefresh) {
  EXPECT_TRUE(CanRefreshSystemBackground(true, true, true));
  // Differs from the accepted case in the last argument alone.
  EXPECT_FALSE(CanRefreshSystemBackground(true, true, false));
  EXPECT_FALSE(CanRefreshSystemBackground(true, false, false));
  EXPECT_FALSE(CanRefreshSystemBackground(false, true, true));
}

TEST(CanvasDrag, FeedbackOperations) {
  // These odd codes show feedback only when the second argument allows it; the even codes in the
  // next loop show it even without that.
  for (int op : {1, 3, 5, 7, 9}) {
    EXPECT_TRUE(ShowsDragFeedback(op, true)) << op;
    EXPECT_FALSE(ShowsDragFeedback(op, false)) << op;
  }
  for (int op : {2, 4, 6, 8, 10}) EXPECT_TRUE(ShowsDragFeedback(op, false)) << op;
  // Not shown although the second argument is true, so for these codes the operation alone
  // decides.
  for (int op : {16, 18, 23, 24, 0}) EXPECT_FALSE(ShowsDragFeedback(op, true)) << op;
}

// A gallery button over the page means what the Shift key held now says;
// a move between categories (17) and every other drag keep their code.
TEST(CanvasDrag, GalleryButtonDropFollowsTheShiftKeyHeldNow) {
  const struct {
    int operation;
    bool shift;
    int result;
  } cases[] = {
      {18, false, 18}, {18, true, 25}, {25, false, 18}, {25, true, 25},
      {17, true, 17},  {17, false, 17}, {16, true, 16},  {2, true, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GalleryButtonDropOperation(c.operation, c.shift), c.result)
        << c.operation << (c.shift ? " with Shift" : "");
}

TEST(CanvasHints, PagesAreSweptAfterRemovalsAndUndoneInserts) {
  struct Row {
    eHintReaction reaction;
    bool undone, sweeps;
  };
  // The undone flag has to match the reaction's name: CLOSE_PAGE_WHEN_DONE sweeps with undone
  // false, CLOSE_PAGE_WHEN_UNDONE with undone true. In both cases a page has just left the
  // document.
  const Row rows[] = {
      {eHintReaction::CLOSE_DEVICE_WHEN_DONE, false, true},
      {eHintReaction::CLOSE_DEVICE_WHEN_DONE, true, false},
      {eHintReaction::CLOSE_PAGE_WHEN_DONE, false, true},
      {eHintReaction::CLOSE_PAGE_WHEN_DONE, true, false},
      {eHintReaction::CLOSE_DEVICE_WHEN_UNDONE, true, true},
      {eHintReaction::CLOSE_DEVICE_WHEN_UNDONE, false, false},
      {eHintReaction::CLOSE_PAGE_WHEN_UNDONE, true, true},
      {eHintReaction::CLOSE_PAGE_WHEN_UNDONE, false, false},
      {eHintReaction::ITEM_MOVE, false, false},
      {eHintReaction::OFFER_TO_PAGES, true, false},
      {eHintReaction::PAGE_MOVED, false, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(SweepsPagesAfter(r.reaction, r.undone), r.sweeps)
        << GetHintReactionName(r.reaction) << " undone " << r.undone;
}

TEST(CanvasKeys, EditKeysRunTheirCommands) {
  struct Row {
    int key;
    bool control, shift, alt;
    int command;
  };
  // The modifiers have to match exactly, and 0 means no command. Ctrl+Insert copies and
  // Shift+Insert pastes, but Ctrl+Shift+Insert does neither. Alt turns Ctrl+A off in the same way.
  const Row rows[] = {
      {KEY_DELETE, false, false, false, ID_EDIT_DELETE},
      {KEY_DELETE, false, true, false, ID_EDIT_CUT},
      {KEY_DELETE, true, false, false, 0},
      {KEY_DELETE, false, false, true, 0},
      {KEY_INSERT, true, false, false, ID_EDIT_COPY},
      {KEY_INSERT, false, true, false, ID_EDIT_PASTE},
      {KEY_INSERT, false, false, false, 0},
      {KEY_INSERT, true, true, false, 0},
      {'X', true, false, false, ID_EDIT_CUT},
      {'C', true, false, false, ID_EDIT_COPY},
      {'V', true, false, false, ID_EDIT_PASTE},
      {'A', true, false, false, ID_SELECT_ALL},
      {'A', false, false, false, 0},  // a plain letter is no command
      {'A', true, true, false, 0},
      {'A', true, false, true, 0},
      {'Z', true, false, false, 0},  // Undo stays the main window's
      {KEY_NONE, true, false, false, 0},
  };
  for (const Row& r : rows) {
    tagKeyState m;
    // All three modifiers are set for every row, so no result depends on how tagKeyState starts
    // out.
    m.control = r.control;
    m.shift = r.shift;
    m.alt = r.alt;
    EXPECT_EQ(GetKeyCommand(r.key, m), r.command)
        << r.key << " ctrl " << r.control << " shift " << r.shift << " alt " << r.alt;
  }
}

TEST(CanvasDecisions, TheRememberedPictureFolderIsTheSystemsOwnPath) {
  struct Row {
    const char* chosen;
    const char* folder;
  };
  // No separator is turned into another: the next dialog must open there.
  const Row rows[] = {{"/home/user/Pictures/button.png", "/home/user/Pictures"},
                      {"/tmp/a b/c.bmp", "/tmp/a b"},
                      {"/picture.png", "/"},
                      {"picture.png", ""}};
  // The folder comes back without its closing separator, except for the root: "/picture.png" keeps
  // "/", since nothing else would be left of it. Spaces in a folder name pass through unchanged.
  for (const Row& r : rows) EXPECT_EQ(canvas::GetFolderToRemember(r.chosen), r.folder) << r.chosen;
}
