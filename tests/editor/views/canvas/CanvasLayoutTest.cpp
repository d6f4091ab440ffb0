/*
 * Checks the canvas's layout arithmetic on plain numbers: zoom steps, the grid of page thumbnails,
 * scrolling, page moves and the drag feedback rectangle. Larger sets of cases are tables walked by
 * a loop, which adds the row's values to a failure message. The grid tests share a fixture that
 * sets the thumbnail size before each test. Each of them calls ComputeColumns first, because
 * slots, scroll sizes and hit tests depend on the column count it leaves in the grid.
 */
#include <gtest/gtest.h>

#include "services/CommandIds.h"
#include "views/canvas/CanvasLayout.h"

using namespace canvas;

TEST(CanvasZoom, FactorsCommandsAndOutOfRangeIndices) {
  struct Row {
    int index;
    float factor;
    int command;
    int checked;
  };
  // Indices 1 to 5 are the zoom steps. Outside them the factor falls back to 1.0 and the command
  // to 0, while the checked command stays ID_ZOOM_100 to agree with that factor.
  const Row rows[] = {{1, 0.5f, ID_ZOOM_50, ID_ZOOM_50}, {2, 1.0f, ID_ZOOM_100, ID_ZOOM_100}, {3, 2.0f, ID_ZOOM_200, ID_ZOOM_200},
                      {4, 3.0f, ID_ZOOM_300, ID_ZOOM_300}, {5, 4.0f, ID_ZOOM_400, ID_ZOOM_400}, {0, 1.0f, 0, ID_ZOOM_100},
                      {6, 1.0f, 0, ID_ZOOM_100},     {-1, 1.0f, 0, ID_ZOOM_100}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_FLOAT_EQ(GetZoomFactorOfIndex(r.index), r.factor);
    EXPECT_EQ(GetZoomCommandOfIndex(r.index), r.command);
    EXPECT_EQ(GetCheckedZoomCommand(r.index), r.checked);
    if (r.command) {
      EXPECT_EQ(GetZoomIndexOfCommand(r.command), r.index);
    }
  }
  // An unknown command gives 0, itself outside 1 to 5, so looking up its factor yields 1.0.
  EXPECT_EQ(GetZoomIndexOfCommand(12345), 0);
}

TEST(CanvasZoom, ProductsTruncateTowardZeroAlsoWhenNegative) {
  struct Row {
    int value;
    float factor;
    int expected;
  };
  // The negative rows tell truncation from rounding down: -3 * 0.5 is -1.5 and must give -1, not
  // -2.
  const Row rows[] = {{3, 0.5f, 1},   {-3, 0.5f, -1}, {7, 0.5f, 3},
                      {-7, 0.5f, -3}, {5, 3.0f, 15},  {-5, 4.0f, -20},
                      {1, 0.5f, 0},   {-1, 0.5f, 0},  {641, 0.5f, 320}};
  for (const Row& r : rows)
    EXPECT_EQ(ScaleTrunc(r.value, r.factor), r.expected) << r.value << "*" << r.factor;
}

TEST(CanvasGridLayout, ThumbnailSizePerFactor) {
  struct Row {
    float factor;
    tagCanvasSize size;
  };
  // Each size is 640 x 512 scaled, plus 2 in width and 1 in height, so 2.0 gives 1282 x 1025. A
  // factor between the steps is not scaled: 0.7 gets the size of 0.5.
  const Row rows[] = {{0.5f, {322, 257}},   {1.0f, {642, 513}},   {2.0f, {1282, 1025}},
                      {3.0f, {1922, 1537}}, {4.0f, {2562, 2049}}, {0.7f, {322, 257}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.factor);
    EXPECT_EQ(GetThumbnailSize(r.factor), r.size);
  }
}

class CanvasGridTest : public ::testing::Test {
 protected:
  // With a gap of 20 each slot takes 342 x 277, the pitch behind the numbers in the grid tests.
  void SetUp() override { grid.SetThumbnailSize(GetThumbnailSize(0.5f)); }
  CCanvasGrid grid;  // thumbnails of 322 x 257 at the opening zoom
};

TEST_F(CanvasGridTest, ColumnsAtLeastOne) {
  EXPECT_EQ(grid.ComputeColumns(1920), 5);  // (20 + 1920 - 20 - 1) / 342
  EXPECT_EQ(grid.ComputeColumns(362), 1);
  EXPECT_EQ(grid.ComputeColumns(704), 2);  // (20+704-21)/342 = 2
  EXPECT_EQ(grid.ComputeColumns(100), 1);  // narrower than one thumbnail
  EXPECT_EQ(grid.ComputeColumns(0), 1);
  EXPECT_EQ(grid.m_columns, 1);
}

TEST_F(CanvasGridTest, SlotsRunRowByRow) {
  grid.ComputeColumns(1920);
  EXPECT_EQ(grid.GetSlotPosition(0), (tagCanvasPoint{20, 40}));
  EXPECT_EQ(grid.GetSlotPosition(4), (tagCanvasPoint{20 + 4 * 342, 40}));
  // With five columns, slot 5 is column 5 % 5 = 0 in row 5 / 5 = 1.
  EXPECT_EQ(grid.GetSlotPosition(5), (tagCanvasPoint{20, 40 + 277}));
  // Positions follow the latest ComputeColumns: one column now puts slot 3 in row 3.
  grid.ComputeColumns(10);
  EXPECT_EQ(grid.GetSlotPosition(3), (tagCanvasPoint{20, 40 + 3 * 277}));
}

TEST_F(CanvasGridTest, ScrollSizes) {
  // The expected values are total width and height, then the page steps, then the line steps,
  // horizontal before vertical. A line step is a tenth of the page step, truncated: 277 gives 27.
  // Each axis is judged alone: two pages need 704 x 317, so a 1920 x 100 window has full steps
  // only vertically.
  grid.ComputeColumns(1920);
  // No pages: left margin by top margin.
  EXPECT_EQ(grid.GetScrollSizes(0, 100, 100), (tagScrollSizes{20, 40, 1, 1, 1, 1}));
  // Seven pages in two rows of five, in a small window: full steps.
  EXPECT_EQ(grid.GetScrollSizes(7, 400, 300),
            (tagScrollSizes{20 + 5 * 342, 2 * 277 + 40, 342, 277, 34, 27}));
  // Everything fits: steps of one pixel.
  EXPECT_EQ(grid.GetScrollSizes(7, 1920, 1080), (tagScrollSizes{1730, 594, 1, 1, 1, 1}));
  // Fewer pages than columns: one row, only the shown columns.
  EXPECT_EQ(grid.GetScrollSizes(2, 1920, 100),
            (tagScrollSizes{20 + 2 * 342, 277 + 40, 1, 277, 1, 27}));
}

TEST_F(CanvasGridTest, InsertSlotsAndMarker) {
  grid.ComputeColumns(1920);
  EXPECT_EQ(grid.GetInsertSlotAt({0, 0}, 7), 0);
  EXPECT_EQ(grid.GetInsertSlotAt({-500, -500}, 7), 0);  // negative column and row count as 0
  EXPECT_EQ(grid.GetInsertSlotAt({20 + 342 - 11, 50}, 7), 0);
  EXPECT_EQ(grid.GetInsertSlotAt({20 + 342 - 10, 50}, 7),
            1);  // half the gap belongs to the next slot
  // Column 2 of row 1 is 1 * 5 + 2 = 7, the slot after the last of seven pages.
  EXPECT_EQ(grid.GetInsertSlotAt({20 + 2 * 342, 40 + 277}, 7), 7);
  EXPECT_EQ(grid.GetInsertSlotAt({20 + 4 * 342, 40 + 277}, 7), 7);  // clamped to the page count
  // The marker stands in the middle of the gap, 10 left of its slot, and is as high as a
  // thumbnail.
  EXPECT_EQ(grid.GetInsertMarkerRect(1), (tagCanvasRect{362 - 10, 40, 2, 257}));
  EXPECT_EQ(grid.GetInsertMarkerRect(5), (tagCanvasRect{10, 40 + 277, 2, 257}));
}

TEST_F(CanvasGridTest, VisibleRowStartAndScrollToPage) {
  grid.ComputeColumns(1920);
  EXPECT_EQ(grid.GetFirstIndexOfRowAt(0), 0);
  EXPECT_EQ(grid.GetFirstIndexOfRowAt(296), 0);
  // The first row counts until its thumbnails have scrolled out completely, at 40 + 257 = 297.
  EXPECT_EQ(grid.GetFirstIndexOfRowAt(297), 5);
  EXPECT_EQ(grid.GetScrollToPageTarget({20, 40}), (tagCanvasPoint{0, 0}));
  EXPECT_EQ(grid.GetScrollToPageTarget({362, 317}), (tagCanvasPoint{0, 298}));
}

TEST(CanvasScroll, WidgetIntoView) {
  // Covers x 100 to 499 and y 100 to 399. A widget that overlaps it at all causes no scrolling;
  // otherwise just one pixel row or column is brought in, as in 450 - 300 + 1 = 151.
  const tagCanvasRect visible{100, 100, 400, 300};
  struct Row {
    tagCanvasRect widget;
    tagCanvasPoint expected;
  };
  const Row rows[] = {
      {{150, 150, 10, 10}, {100, 100}},  // inside
      {{90, 90, 20, 20}, {100, 100}},    // overlaps a corner
      {{150, 450, 10, 10}, {100, 151}},  // below: its top becomes the last row
      {{150, 20, 10, 10}, {100, 29}},    // above: its bottom - 1 becomes the first row
      {{600, 150, 10, 10}, {201, 100}},  // right
      {{10, 150, 10, 10}, {19, 100}},    // left
      {{600, 450, 5, 5}, {201, 151}},    // both axes
      {{-20, -20, 5, 5}, {0, 0}},        // positions below 0 become 0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.widget.x << "," << r.widget.y);
    EXPECT_EQ(ScrollRectIntoView(r.widget, visible), r.expected);
  }
}

TEST(CanvasWheel, ZoomStopsAtTheEnds) {
  EXPECT_EQ(ZoomIndexAfterWheel(5, -120), 5);
  EXPECT_EQ(ZoomIndexAfterWheel(1, 120), 1);
  // Turning the wheel towards the user raises the index, which enlarges the pages.
  EXPECT_EQ(ZoomIndexAfterWheel(1, -120), 2);
  EXPECT_EQ(ZoomIndexAfterWheel(4, -120), 5);
  EXPECT_EQ(ZoomIndexAfterWheel(3, 240), 2);  // one index per message
}

TEST(CanvasWheel, ScrollByNotches) {
  EXPECT_EQ(ScrollYAfterWheel(100, -120, 277, 27, false), 377);  // towards the user scrolls down
  EXPECT_EQ(ScrollYAfterWheel(400, 120, 277, 27, false), 123);
  EXPECT_EQ(ScrollYAfterWheel(100, 120, 277, 27, false), 0);    // not below 0
  EXPECT_EQ(ScrollYAfterWheel(100, 120, 277, 27, true), 73);    // Shift: line step
  EXPECT_EQ(ScrollYAfterWheel(100, 60, 277, 27, false), 100);   // less than a notch
  // The division by 120 truncates: -359 gives -2 notches, so 100 + 2 * 27 = 154.
  EXPECT_EQ(ScrollYAfterWheel(100, -359, 277, 27, true), 154);  // two notches
}

TEST(CanvasPageMove, OwnSlotAndNextSlotChangeNothing) {
  struct Row {
    int current, slot, count, expected;
  };
  // Slots are the gaps 0 to count, while the result is an index after the page has been taken out.
  // Page 0 dropped at slot 2 therefore ends at 1. An index or slot out of range gives -1, like a
  // move that changes nothing.
  const Row rows[] = {{0, 0, 3, -1}, {0, 1, 3, -1},  {0, 2, 3, 1},  {0, 3, 3, 2},
                      {2, 0, 3, 0},  {2, 2, 3, -1},  {2, 3, 3, -1}, {1, 0, 3, 0},
                      {1, 4, 3, -1}, {-1, 0, 3, -1}, {1, -1, 3, -1}};
  for (const Row& r : rows)
    EXPECT_EQ(GetPageMoveTarget(r.current, r.slot, r.count), r.expected)
        << r.current << " to slot " << r.slot;
}

TEST(CanvasFeedback, ScaledBetweenZoomIndices) {
  EXPECT_EQ(GetFeedbackRect({100, 100}, {10, 20}, {60, 40}, 2, 2), (tagCanvasRect{90, 80, 60, 40}));
  EXPECT_EQ(GetFeedbackRect({100, 100}, {10, 20}, {60, 40}, 2, 1), (tagCanvasRect{95, 90, 30, 20}));
  // From index 1 to 5 the scale is 4.0 / 0.5 = 8: the grab offset becomes 80, 168, so the corner
  // is 100 - 80 = 20 and 100 - 168 = -68.
  EXPECT_EQ(GetFeedbackRect({100, 100}, {10, 21}, {61, 40}, 1, 5),
            (tagCanvasRect{20, -68, 488, 320}));
}
