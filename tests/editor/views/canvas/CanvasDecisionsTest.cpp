#include <gtest/gtest.h>

#include "canvas/CanvasDecisions.h"

using namespace canvas;

TEST(CanvasHints, ReactionTable) {
  struct Row {
    int hint;
    eHintReaction reaction;
  };
  const Row rows[] = {
      {0, eHintReaction::IGNORE_HINT},
      {10, eHintReaction::ITEM_MOVE},
      {40, eHintReaction::ITEM_MOVE},
      {45, eHintReaction::ITEM_MOVE},
      {60, eHintReaction::ITEM_MOVE},
      {20, eHintReaction::CLOSE_DEVICE_WHEN_DONE},
      {21, eHintReaction::CLOSE_DEVICE_WHEN_DONE},
      {22, eHintReaction::CLOSE_DEVICE_WHEN_UNDONE},
      {25, eHintReaction::CLOSE_DEVICE_WHEN_UNDONE},
      {23, eHintReaction::DEVICE_LABEL},
      {46, eHintReaction::CLOSE_PAGE_WHEN_DONE},
      {47, eHintReaction::CLOSE_PAGE_WHEN_DONE},
      {48, eHintReaction::CLOSE_PAGE_WHEN_UNDONE},
      {51, eHintReaction::CLOSE_PAGE_WHEN_UNDONE},
      {50, eHintReaction::PAGE_MOVED},
      {82, eHintReaction::GRID_SETTINGS},
      {83, eHintReaction::ACTION_ICON_SETTINGS},
      // Everything else is offered to the page widgets.
      {1, eHintReaction::OFFER_TO_PAGES},
      {5, eHintReaction::OFFER_TO_PAGES},
      {7, eHintReaction::OFFER_TO_PAGES},
      {8, eHintReaction::OFFER_TO_PAGES},
      {11, eHintReaction::OFFER_TO_PAGES},
      {26, eHintReaction::OFFER_TO_PAGES},
      {34, eHintReaction::OFFER_TO_PAGES},
      {41, eHintReaction::OFFER_TO_PAGES},
      {44, eHintReaction::OFFER_TO_PAGES},
      {49, eHintReaction::OFFER_TO_PAGES},
      {75, eHintReaction::OFFER_TO_PAGES},
  };
  EXPECT_EQ(std::size(rows), 28u);
  for (const Row& r : rows)
    EXPECT_EQ(GetHintReaction(r.hint), r.reaction)
        << "hint " << r.hint << ": " << GetHintReactionName(GetHintReaction(r.hint));
}

TEST(CanvasHints, OwnUpdatesAndHintZeroAreIgnored) {
  int self = 0, other = 0;
  EXPECT_TRUE(IsUpdateIgnored(&self, &self, 10));
  EXPECT_TRUE(IsUpdateIgnored(&other, &self, 0));
  EXPECT_TRUE(IsUpdateIgnored(nullptr, &self, 0));
  EXPECT_FALSE(IsUpdateIgnored(nullptr, &self, 10));
  EXPECT_FALSE(IsUpdateIgnored(&other, &self, 83));
}

TEST(CanvasHints, PageChosenAfterItemMove) {
  struct Row {
    bool undone;
    int source, target, current, expected;
  };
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

TEST(CanvasHints, UpdateEnd) {
  // Nothing changed and no refresh pending: the handler ends.
  tagUpdateEnd e = DecideUpdateEnd(false, false, true, true);
  EXPECT_TRUE(e.finish);
  EXPECT_FALSE(e.repaint);
  // A pending refresh runs even when nothing changed, and goes on.
  e = DecideUpdateEnd(false, true, false, true);
  EXPECT_TRUE(e.refreshBackground);
  EXPECT_FALSE(e.finish);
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
  EXPECT_FALSE(a.drawActive || a.repaint);
  EXPECT_TRUE(a.setActiveView);
  a = DecideActivation(false, true, true);
  EXPECT_TRUE(a.commitKeyboardMove && a.drawInactive && a.clearStatus && a.repaint);
  a = DecideActivation(false, true, false);  // another kind of window: the selection stays active
  EXPECT_TRUE(a.commitKeyboardMove);
  EXPECT_FALSE(a.drawInactive || a.repaint);
  a = DecideActivation(false, false, true);
  EXPECT_FALSE(a.drawInactive);
}

TEST(CanvasKeyboard, ArrowDeltas) {
  EXPECT_EQ(GetArrowDelta(ARROW_LEFT, 3), (tagCanvasPoint{-3, 0}));
  EXPECT_EQ(GetArrowDelta(ARROW_UP, 1), (tagCanvasPoint{0, -1}));
  EXPECT_EQ(GetArrowDelta(ARROW_RIGHT, 2), (tagCanvasPoint{2, 0}));
  EXPECT_EQ(GetArrowDelta(ARROW_DOWN, 5), (tagCanvasPoint{0, 5}));
  EXPECT_FALSE(GetArrowDelta(ARROW_NONE, 1).has_value());
}

TEST(CanvasKeyboard, SeveralPressesCommitOnce) {
  CKeyboardMoveAccumulator acc;
  EXPECT_FALSE(acc.Commit({5, 5}, {0, 0}));  // nothing pending
  acc.OnMoved({1, 0});
  acc.OnMoved({1, 0});
  acc.OnMoved({0, 1});
  EXPECT_TRUE(acc.IsPending());
  EXPECT_EQ(acc.GetTotal(), (tagCanvasPoint{2, 1}));
  EXPECT_TRUE(acc.Commit({12, 11}, {10, 10}));
  EXPECT_FALSE(acc.IsPending());
  EXPECT_FALSE(acc.Commit({12, 11}, {10, 10}));  // a second release builds nothing
  // Moves that come back to the start give no command.
  acc.OnMoved({1, 0});
  acc.OnMoved({-1, 0});
  EXPECT_FALSE(acc.Commit({10, 10}, {10, 10}));
  EXPECT_FALSE(acc.IsPending());
}

TEST(CanvasBackground, SystemDeviceWithoutSystemPageSkipsRefresh) {
  EXPECT_TRUE(CanRefreshSystemBackground(true, true, true));
  EXPECT_FALSE(CanRefreshSystemBackground(true, true, false));
  EXPECT_FALSE(CanRefreshSystemBackground(true, false, false));
  EXPECT_FALSE(CanRefreshSystemBackground(false, true, true));
}

TEST(CanvasDrag, FeedbackOperations) {
  for (int op : {1, 3, 5, 7, 9}) {
    EXPECT_TRUE(ShowsDragFeedback(op, true)) << op;
    EXPECT_FALSE(ShowsDragFeedback(op, false)) << op;
  }
  for (int op : {2, 4, 6, 8, 10}) EXPECT_TRUE(ShowsDragFeedback(op, false)) << op;
  for (int op : {16, 18, 23, 24, 0}) EXPECT_FALSE(ShowsDragFeedback(op, true)) << op;
}
