// Headless behaviour of the canvas painters: chrome geometry, grid snapping,
// marker and icon plans, label lines and the picture transforms.
#include <gtest/gtest.h>

#include <memory>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/IrAction.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/painters/RgbaImage.h"
#include "viewmodel/painters/SelectionPens.h"
#include "viewmodel/painters/WidgetImage.h"
#include "viewmodel/painters/WidgetLabel.h"

namespace {

// A 24-bit BMP file of the given size, all pixels one colour.
std::vector<std::uint8_t> MakeBmp(int w, int h) {
  // BMP rows are padded to a multiple of four bytes: 4 pixels need 12 bytes and no padding, 5
  // pixels need 15 and take 16.
  const int row = (w * 3 + 3) & ~3;
  // The 54 bytes are the 14-byte file header and the 40-byte info header. A 4 x 3 picture thus
  // takes 54 + 12 x 3 = 90 bytes.
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * h);
  std::vector<std::uint8_t> b(size, 0);
  // BMP header numbers are little-endian, so the lowest byte goes first whatever the machine's own
  // byte order.
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  // One plane and 24 bits per pixel. Both are 16-bit fields whose high byte stays zero from the
  // vector's fill.
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * h));
  // Padding bytes are filled as well, which does no harm because they are not part of the picture.
  for (size_t i = 54; i < b.size(); ++i) b[i] = 0x80;
  return b;
}

// Pixels that a plan paints in a colour.
int CountPixels(const std::vector<tagPixelFill>& fills, ARGB color) {
  // Sums areas without looking at overlaps. A pixel filled twice counts twice, and one painted
  // over later in another colour still counts, so an exact total also shows that the fills of that
  // colour do not overlap.
  int n = 0;
  for (const auto& f : fills)
    if (f.color == color) n += f.rect.width * f.rect.height;
  return n;
}

// False means either that no fill reaches the pixel or that the last one to do so has another
// colour.
bool Covers(const std::vector<tagPixelFill>& fills, int x, int y, ARGB color) {
  bool hit = false;  // later fills paint over earlier ones
  for (const auto& f : fills)
    if (f.rect.Contains(x, y)) hit = f.color == color;
  return hit;
}

}  // namespace

// ---- chrome ---------------------------------------------------------------

TEST(PageChrome, ZoomSteps) {
  // Factors go down to the nearest of 0.5, 1, 2, 3 and 4: 2.9 gives 2. Values under 0.5 are raised
  // to 0.5 and values above 4 are held at 4.
  const std::pair<float, float> cases[] = {{0.25f, 0.5f}, {0.7f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.0f},
                                           {2.0f, 2.0f},  {2.9f, 2.0f}, {3.0f, 3.0f}, {3.99f, 3.0f},
                                           {4.0f, 4.0f},  {9.0f, 4.0f}};
  for (auto [given, snapped] : cases) EXPECT_EQ(SnapChromeZoom(given), snapped) << given;
  CPageTitle title;
  // The setter stores the snapped factor, so the getter does not return what was passed in.
  title.SetZoomFactor(1.5f);
  EXPECT_EQ(title.GetZoomFactor(), 1.0f);
  title.SetZoomFactor(0.7f);
  EXPECT_EQ(title.GetZoomFactor(), 0.5f);
  CPageFrame frame;
  frame.SetZoomFactor(3.5f);
  EXPECT_EQ(frame.GetZoomFactor(), 3.0f);
}

TEST(PageChrome, DefaultSizesAndLayout) {
  // Page size and title width are static and shared by all titles and frames, so the test starts
  // from the defaults whatever ran before it.
  CPageChromeGeometry::Reset();
  CPageTitle title;
  CPageFrame frame;
  // Both are 2 pixels wider than the 640-pixel page, one for each side; the frame's height of 482
  // is likewise 480 + 2.
  EXPECT_EQ(title.GetSize(), (tagDimension{642, 32}));
  EXPECT_EQ(frame.GetSize(), (tagDimension{642, 482}));
  // The page widget puts the frame one pixel into the title's last row.
  title.SetPosition(10, 20);
  const tagCanvasRect t = title.GetRect();
  // 20 + 32 - 1 = 51: the frame's top line overlaps the title's bottom row, which makes the
  // distance 31 and not 32.
  frame.SetPosition(10, t.y + t.height - 1);
  EXPECT_EQ(frame.GetPosition().y - title.GetPosition().y, 31);
  EXPECT_EQ(frame.GetRect(), (tagCanvasRect{10, 51, 642, 482}));
  EXPECT_EQ(frame.GetInnerRect(), (tagCanvasRect{11, 52, 640, 480}));
  EXPECT_EQ(frame.GetInnerOrigin(), (tagPosition{11, 52}));

  // The page part scales but the two border pixels do not: at 0.5 the width is 640 x 0.5 + 2 =
  // 322, at 4 it is 2562. The title's height scales as a whole, 32 x 0.5 = 16.
  const struct {
    float factor;
    tagDimension title, frame;
  } scaled[] = {{0.5f, {322, 16}, {322, 242}},
                {1.0f, {642, 32}, {642, 482}},
                {2.0f, {1282, 64}, {1282, 962}},
                {4.0f, {2562, 128}, {2562, 1922}}};
  for (const auto& c : scaled) {
    EXPECT_EQ(title.GetScaledSize(c.factor), c.title) << c.factor;
    EXPECT_EQ(frame.GetScaledSize(c.factor), c.frame) << c.factor;
  }
  frame.SetZoomFactor(0.5f);
  // The inner origin stays one pixel inside the frame at half size too, as the border is not
  // scaled.
  EXPECT_EQ(frame.GetInnerRect(), (tagCanvasRect{11, 52, 320, 240}));

  CPageChromeGeometry::SetPageSize({320, 240});
  CPageChromeGeometry::SetTitleWidth(320);
  // New objects pick up the changed statics. The title's height of 32 depends neither on the page
  // size nor on the title width.
  EXPECT_EQ(CPageFrame().GetSize(), (tagDimension{322, 242}));
  EXPECT_EQ(CPageTitle().GetSize(), (tagDimension{322, 32}));
  // Puts the shared defaults back, so that tests running later do not see the small page.
  CPageChromeGeometry::Reset();
}

TEST(PageChrome, TitleHitTestsAndCloseButton) {
  CPageChromeGeometry::Reset();
  CPageTitle title;
  title.SetPosition(100, 50);
  EXPECT_TRUE(title.HitTest({100, 50}));
  // The far edges are exclusive: the title spans x 100..741 and y 50..81, so 742 and 82 already
  // miss.
  EXPECT_TRUE(title.HitTest({741, 81}));
  EXPECT_FALSE(title.HitTest({742, 50}));
  EXPECT_FALSE(title.HitTest({100, 82}));
  EXPECT_FALSE(title.HitTest({99, 60}));
  // s = trunc(32 - 4) = 28; left = trunc(100 + 642 - 2 - 28); top = 52.
  EXPECT_EQ(title.GetCloseButtonRect(), (tagCanvasRect{712, 52, 28, 28}));
  EXPECT_TRUE(title.HitTestCloseButton({712, 52}));
  // The button spans x 712..739 and y 52..79, again with exclusive far edges.
  EXPECT_TRUE(title.HitTestCloseButton({739, 79}));
  EXPECT_FALSE(title.HitTestCloseButton({740, 60}));
  EXPECT_FALSE(title.HitTestCloseButton({711, 60}));
  // The text starts 4 pixels in and ends at 104 + 606 = 710, leaving 2 pixels before the close
  // button at 712.
  EXPECT_EQ(title.GetTextRect(), (tagCanvasRect{104, 50, 606, 32}));
  EXPECT_EQ(CPageTitle::GetTextBitmapSize(), (tagDimension{606, 32}));

  title.SetZoomFactor(0.5f);  // rect 322 x 16: s = 14, left = trunc(100 + 322 - 1 - 14)
  EXPECT_EQ(title.GetCloseButtonRect(), (tagCanvasRect{407, 51, 14, 14}));
  // The gaps scale with the factor: the text starts 2 pixels in and ends at 406, one pixel before
  // the button at 407.
  EXPECT_EQ(title.GetTextRect(), (tagCanvasRect{102, 50, 304, 16}));
  title.SetZoomFactor(2.0f);  // rect 1282 x 64: s = 56
  // The margin around the button is 2 pixels times the factor, here 4: the top is 50 + 4 and the
  // side 64 - 2 x 4 = 56.
  EXPECT_EQ(title.GetCloseButtonRect(), (tagCanvasRect{100 + 1282 - 4 - 56, 54, 56, 56}));
}

TEST(PageChrome, TitleColours) {
  EXPECT_EQ(GetTitleColors(0).left, 0xFF0A246Au);
  EXPECT_EQ(GetTitleColors(0).right, 0xFFABCAF0u);
  EXPECT_EQ(GetTitleColors(1).text, 0xFFD4D0C8u);
  EXPECT_EQ(GetTitleColors(2).left, 0xFF7A96DFu);
  EXPECT_EQ(GetTitleColors(3).right, 0xFFFFAC9Bu);
  // Scheme 4 shares the left and text colours of scheme 0.
  EXPECT_EQ(GetTitleColors(4).left, GetTitleColors(0).left);
  EXPECT_EQ(GetTitleColors(4).text, GetTitleColors(0).text);
  // An index outside the known schemes, above or below, gives opaque black instead of reading past
  // a table.
  EXPECT_EQ(GetTitleColors(7).left, 0xFF000000u);
  EXPECT_EQ(GetTitleColors(-1).text, 0xFF000000u);
}

// ---- grid and border --------------------------------------------------------

TEST(GridBorder, GridLinesSpreadTheRemainder) {
  CPageGridBorder grid;
  grid.SetSettings(3, 3, 0, false);
  const struct {
    int width;
    std::vector<int> lines;
    int spread;
  } cases[] = {{100, {25, 50, 75}, 0},
               {102, {25, 50, 76}, 3},
               {101, {25, 50, 75}, 5},
               {103, {25, 51, 76}, 2}};
  for (const auto& c : cases) {
    const tagGridGeometry g = grid.ComputeGeometry({0, 0, c.width, c.width}, 1.0f);
    EXPECT_EQ(g.columns, c.lines) << c.width;
    EXPECT_EQ(g.rows, c.lines) << c.width;
    // A spread of 0 means no remainder, so it must not be used as a divisor. The other expected
    // values equal 4 div remainder + 1: remainder 1 gives 5, 2 gives 3 and 3 gives 2.
    EXPECT_EQ(g.spreadX, c.spread) << c.width;
    EXPECT_EQ(g.cellWidth, 25);
  }
  // Lines are offset by the area's position.
  EXPECT_EQ(grid.ComputeGeometry({10, 20, 100, 100}, 1.0f).columns, (std::vector<int>{35, 60, 85}));
  // A shown border takes trunc(margin x f) off every side first.
  grid.SetSettings(3, 1, 5, true);
  // The margin is 5 x 2 = 10, leaving 80 x 80. Four cells of 20 give columns at 30, 50 and 70; one
  // row line makes two cells of 40 and lies at 10 + 40 = 50.
  const tagGridGeometry g = grid.ComputeGeometry({0, 0, 100, 100}, 2.0f);
  EXPECT_EQ(g.area, (tagCanvasRect{10, 10, 80, 80}));
  EXPECT_EQ(g.columns, (std::vector<int>{30, 50, 70}));
  EXPECT_EQ(g.rows, (std::vector<int>{50}));
}

TEST(GridBorder, SnapToGrid) {
  // With cells of 25 the turning point between two lines is half a cell, 12.5: 12 goes back to 0
  // and 13 goes on to 25.
  CPageGridBorder grid;
  grid.SetSettings(3, 3, 0, false);
  const tagCanvasRect area{0, 0, 100, 100};
  const struct {
    tagPosition in, out;
  } cases[] = {
      {{12, 12}, {0, 0}},    // nearer the left and upper edge
      {{13, 13}, {25, 25}},  // nearer the next line
      {{37, 62}, {25, 50}},     {{38, 63}, {50, 75}},
      {{100, 100}, {100, 100}},  // the closed area's far edge
      {{101, 50}, {101, 50}},    // outside: unchanged
      {{-1, 50}, {-1, 50}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid.SnapToGrid(area, c.in, 1.0f), c.out) << c.in.x << "," << c.in.y;

  // With the remainder spread, cell c gains c div step: 102 px, step 3.
  EXPECT_EQ(grid.SnapToGrid({0, 0, 102, 102}, {76, 76}, 1.0f), (tagPosition{76, 76}));
  EXPECT_EQ(grid.SnapToGrid({0, 0, 102, 102}, {90, 90}, 1.0f), (tagPosition{101, 101}));
  EXPECT_EQ(grid.SnapToGrid({0, 0, 102, 102}, {30, 30}, 1.0f), (tagPosition{25, 25}));
  // A point exactly midway between two lines goes to the left (upper) one.
  grid.SetSettings(1, 1, 0, false);
  // The lines here are 0, 50 and 100. 25 lies exactly between the first two and 75 between the
  // last two, so both take the lower one; one pixel further decides it the ordinary way.
  EXPECT_EQ(grid.SnapToGrid(area, {25, 75}, 1.0f), (tagPosition{0, 50}));
  EXPECT_EQ(grid.SnapToGrid(area, {26, 74}, 1.0f), (tagPosition{50, 50}));

  // No columns or no rows: no grid is drawn and nothing snaps, not even to
  // the area's corners. Negative counts count as none.
  const struct { int columns, rows; } gridless[] = {{0, 0}, {0, 3}, {3, 0}, {-4, -1}, {-1, 2}};
  for (const auto& g : gridless) {
    grid.SetSettings(g.columns, g.rows, 0, false);
    EXPECT_EQ(grid.SnapToGrid(area, {40, 60}, 1.0f), (tagPosition{40, 60}))
        << g.columns << "x" << g.rows;
    EXPECT_EQ(grid.SnapToGrid(area, {1, 99}, 1.0f), (tagPosition{1, 99}))
        << g.columns << "x" << g.rows;
    EXPECT_TRUE(grid.PlanGrid(area, 1.0f).empty()) << g.columns << "x" << g.rows;
  }
}

TEST(GridBorder, EmptyCellsSnapNothing) {
  CPageGridBorder grid;
  // 10 columns on a 5-pixel area: cells of zero width.
  grid.SetSettings(10, 2, 0, false);
  // Ten columns need 11 cells and 5 div 11 is 0, a width that snapping could not divide by. The
  // usable direction is dropped too: y = 40 stays, though its cells of 33 pixels would have pulled
  // it to 33.
  EXPECT_EQ(grid.SnapToGrid({0, 0, 5, 100}, {3, 40}, 1.0f), (tagPosition{3, 40}));
  grid.SetSettings(2, 10, 0, false);
  EXPECT_EQ(grid.SnapToGrid({0, 0, 100, 5}, {40, 3}, 1.0f), (tagPosition{40, 3}));
  // A border margin larger than half the area leaves no area at all.
  grid.SetSettings(2, 2, 60, true);
  // A margin of 60 on both sides leaves 100 - 120 = -20 pixels, so the point stays where it is and
  // the plan is empty.
  EXPECT_EQ(grid.SnapToGrid({0, 0, 100, 100}, {50, 50}, 1.0f), (tagPosition{50, 50}));
  EXPECT_TRUE(grid.PlanGrid({0, 0, 100, 100}, 1.0f).empty());
}

TEST(GridBorder, DotAndBorderPlans) {
  CPageGridBorder grid;
  grid.SetSettings(3, 1, 0, false);
  // Each crossing of a column and a row gets a 2 x 2 dot: black on the crossing, grey to the right
  // and below, white on the diagonal. Three crossings give 3, 6 and 3 pixels.
  const auto dots = grid.PlanGrid({0, 0, 100, 100}, 1.0f);
  EXPECT_EQ(CountPixels(dots, CPageGridBorder::PEN_BLACK), 3);
  EXPECT_EQ(CountPixels(dots, CPageGridBorder::PEN_GREY), 6);
  EXPECT_EQ(CountPixels(dots, CPageGridBorder::PEN_WHITE), 3);
  EXPECT_TRUE(Covers(dots, 25, 50, CPageGridBorder::PEN_BLACK));
  EXPECT_TRUE(Covers(dots, 26, 50, CPageGridBorder::PEN_GREY));
  EXPECT_TRUE(Covers(dots, 25, 51, CPageGridBorder::PEN_GREY));
  EXPECT_TRUE(Covers(dots, 26, 51, CPageGridBorder::PEN_WHITE));
  grid.SetSettings(3, 0, 0, false);
  // Dots sit on crossings, so columns without rows leave nothing to draw.
  EXPECT_TRUE(grid.PlanGrid({0, 0, 100, 100}, 1.0f).empty());

  grid.SetSettings(0, 0, 5, true);
  const auto border = grid.PlanBorder({10, 10, 100, 50}, 2.0f);  // m = 10: (20, 20, 79, 29)
  EXPECT_TRUE(Covers(border, 20, 20, CPageGridBorder::PEN_BLUE));
  // The rectangle's far edges are drawn, so a width of 79 from x = 20 ends on column 99 and a
  // height of 29 ends on row 49.
  EXPECT_TRUE(Covers(border, 99, 49, CPageGridBorder::PEN_BLUE));
  EXPECT_TRUE(Covers(border, 60, 49, CPageGridBorder::PEN_BLUE));
  EXPECT_FALSE(Covers(border, 100, 20, CPageGridBorder::PEN_BLUE));
  EXPECT_FALSE(Covers(border, 21, 21, CPageGridBorder::PEN_BLUE));
  // The outline is 80 x 30 pixels. The sides are counted without their corners, 28 each, which
  // makes 216 and shows that no corner is filled twice.
  EXPECT_EQ(CountPixels(border, CPageGridBorder::PEN_BLUE), 2 * 80 + 2 * 28);
}

// ---- markers ----------------------------------------------------------------

TEST(SelectionPens, MarkerShapes) {
  using P = CSelectionPens;
  // A widget one pixel wide: a vertical line, no inner line.
  auto v = P::PlanMarker(5, 5, 1, 10, MARKER_PRIMARY);
  ASSERT_EQ(v.size(), 1u);
  // The far end is included, so a height of 10 gives a line of 11 pixels. A single fill also means
  // that the line is not drawn as two coinciding sides.
  EXPECT_EQ(v[0], (tagPixelFill{{5, 5, 1, 11}, P::PEN_RED}));
  // 2 x 2: a rectangle of 3 x 3 pixels without the white inner line.
  auto r = P::PlanMarker(0, 0, 2, 2, MARKER_SELECTED);
  // The ring of a 3 x 3 square has 8 pixels; the middle one stays free.
  EXPECT_EQ(CountPixels(r, P::PEN_BLUE), 8);
  EXPECT_EQ(CountPixels(r, P::PEN_WHITE), 0);
  EXPECT_FALSE(Covers(r, 1, 1, P::PEN_BLUE));
  // Height 1: a horizontal line.
  auto h = P::PlanMarker(0, 0, 6, 1, MARKER_HIGHLIGHT);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0], (tagPixelFill{{0, 0, 7, 1}, P::PEN_RED}));
  // 10 x 8: outer rectangle over columns 0..10, rows 0..8; white inside it.
  auto big = P::PlanMarker(0, 0, 10, 8, MARKER_PRIMARY);
  EXPECT_TRUE(Covers(big, 0, 0, P::PEN_RED));
  EXPECT_TRUE(Covers(big, 10, 8, P::PEN_RED));
  EXPECT_TRUE(Covers(big, 1, 1, P::PEN_WHITE));
  EXPECT_TRUE(Covers(big, 9, 7, P::PEN_WHITE));
  // The outline covers 11 x 9 pixels: two full rows of 11 and two sides of 7 between them, 36 in
  // all.
  EXPECT_EQ(CountPixels(big, P::PEN_RED), 2 * 11 + 2 * 7);
  // The white ring lies one pixel further in, over 9 x 7 pixels: 2 x 9 + 2 x 5 = 28.
  EXPECT_EQ(CountPixels(big, P::PEN_WHITE), 2 * 9 + 2 * 5);
  // Unknown kind: only the inner line.
  auto none = P::PlanMarker(0, 0, 10, 8, 7);
  EXPECT_EQ(CountPixels(none, P::PEN_RED) + CountPixels(none, P::PEN_BLUE), 0);
  EXPECT_GT(CountPixels(none, P::PEN_WHITE), 0);
}

// ---- action icons -------------------------------------------------------------

TEST(ActionIconOverlay, ShowMask) {
  CActionIconOverlay o;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(o.IsShown(i)) << "no mask yet";
  // The more icon stands for icons that found no room and is shown even before a mask has been
  // set.
  EXPECT_TRUE(o.IsShown(ACTIONICON_MORE));
  o.SetShowMask(0x7E);
  for (int i = 0; i < ACTIONICON_COUNT; ++i) EXPECT_TRUE(o.IsShown(i)) << i;
  // Icon i answers to bit i + 1: alias is icon 2 and needs 0x08, script is icon 5 and needs 0x40.
  // The full mask 0x7E is therefore bits 1 to 6, without bit 0.
  o.SetShowMask(0x08 | 0x40);
  EXPECT_TRUE(o.IsShown(ACTIONICON_ALIAS));
  EXPECT_TRUE(o.IsShown(ACTIONICON_SCRIPT));
  EXPECT_FALSE(o.IsShown(ACTIONICON_NOACTION));
  EXPECT_FALSE(o.IsShown(ACTIONICON_IRCODE));
}

TEST(ActionIconOverlay, IconPlans) {
  CActionIconOverlay o;
  o.SetShowMask(0x7E);
  tagIconFacts everything;
  // All facts are set, so what a plan leaves out is due to the room, the mask or the system object
  // flag and not to the button.
  everything.referenced = true;
  everything.hasScript = true;
  everything.actions = {false, true, true, true};
  tagIconFacts idle;  // empty list, no script
  tagIconFacts referencedIdle;
  referencedIdle.referenced = true;

  struct Case {
    const char* what;
    // zoom is an index and not a factor: 2 stands for factor 1 and 3 for factor 2.
    int w, h, zoom;
    tagIconFacts facts;
    unsigned mask;
    // Each entry holds the icon, whether it is large, and its x and y. Icons are laid from right
    // to left: the first has x = 1 + (w - 3) - 8 when small or - 14 when large, and the next lies
    // 9 or 15 pixels further left. In the 40-pixel case the large icons take 24 and 9; a third
    // would start at -6, so the more icon is drawn over the second at 9.
    std::vector<tagIconDraw> plan;
  };
  const Case cases[] = {
      {"20x20 at factor 2 is large", 20, 20, 3, idle, 0x7E, {{0, true, 1 + 17 - 14, 1}}},
      {"20x20 at factor 1 is small", 20, 20, 2, idle, 0x7E, {{0, false, 1 + 17 - 8, 1}}},
      {"17 high is small at any factor", 40, 17, 5, idle, 0x7E, {{0, false, 1 + 37 - 8, 1}}},
      {"11 high shows none", 40, 11, 5, idle, 0x7E, {}},
      {"11 wide shows none", 11, 40, 5, idle, 0x7E, {}},
      {"referenced, idle, 30 wide at 1x",
       30,
       30,
       2,
       referencedIdle,
       0x7E,
       {{1, false, 1 + 27 - 8, 1}, {0, false, 1 + 18 - 8, 1}}},
      {"12x12: the second icon becomes the more icon in place of the first",
       12,
       12,
       2,
       everything,
       0x7E,
       {{1, false, 2, 1}, {6, false, 2, 1}}},
      {"mask 0x7F hides all", 60, 60, 5, everything, 0x7F, {}},
      {"mask 0 shows none", 60, 60, 5, everything, 0, {}},
      {"order: referenced, alias, IR, several, script",
       60,
       20,
       2,
       everything,
       0x7E,
       {{1, false, 50, 1},
        {2, false, 41, 1},
        {4, false, 32, 1},
        {3, false, 23, 1},
        {5, false, 14, 1}}},
      {"large runs out of room",
       40,
       40,
       5,
       everything,
       0x7E,
       {{1, true, 1 + 37 - 14, 1}, {2, true, 1 + 22 - 14, 1}, {6, true, 1 + 7 + 1, 1}}},
  };
  for (const Case& c : cases) {
    // One overlay serves all cases, so the mask has to be set anew for each. 0x7F differs from the
    // full mask in bit 0 alone, and that bit hides everything.
    o.SetShowMask(c.mask);
    EXPECT_EQ(o.PlanIcons(0, 0, c.w, c.h, c.facts, c.zoom), c.plan) << c.what;
  }
  o.SetShowMask(0x7E);
  tagIconFacts system = everything;
  system.systemObject = true;
  // Size, mask and facts would all allow icons here, so the empty plan comes from the system
  // object flag.
  EXPECT_TRUE(o.PlanIcons(0, 0, 60, 60, system, 5).empty());
  // The plan follows the button's position.
  EXPECT_EQ(o.PlanIcons(100, 200, 20, 20, idle, 2),
            (std::vector<tagIconDraw>{{0, false, 110, 201}}));
}

TEST(ActionIconOverlay, AnalysesTheButtonsActions) {
  CDataManager m;
  // A missing list is analysed like an empty one, so callers need no null check of their own.
  EXPECT_EQ(CActionIconOverlay::AnalyseActionList(nullptr),
            (tagActionAnalysis{true, false, false, false}));
  std::unique_ptr<CActionListProperty> list(m.CreateActionList());
  EXPECT_TRUE(CActionIconOverlay::AnalyseActionList(list.get()).empty);
  // A delay ends the empty state without setting another flag, so such a list gets no icon from
  // its actions.
  list->AddAction(m.CreateDelayAction());
  EXPECT_EQ(CActionIconOverlay::AnalyseActionList(list.get()),
            (tagActionAnalysis{false, false, false, false}));
  // The analysis covers the whole list: the legacy action joins the delay and turns the last two
  // flags on together.
  list->AddAction(m.CreateLegacyAction());
  EXPECT_EQ(CActionIconOverlay::AnalyseActionList(list.get()),
            (tagActionAnalysis{false, false, true, true}));
  std::unique_ptr<CActionListProperty> jump(m.CreateActionList());
  // A fresh list is used because flags found in the first list would hide what the alias action
  // sets by itself.
  jump->AddAction(m.CreateAliasAction());
  EXPECT_EQ(CActionIconOverlay::AnalyseActionList(jump.get()),
            (tagActionAnalysis{false, true, false, false}));
  std::unique_ptr<CActionListProperty> ir(m.CreateActionList());
  ir->AddAction(m.CreateIrAction());
  EXPECT_TRUE(CActionIconOverlay::AnalyseActionList(ir.get()).hasIr);

  std::unique_ptr<CButtonElement> button(m.CreateButton());
  tagIconFacts f = CActionIconOverlay::GetFacts(button.get());
  EXPECT_FALSE(f.referenced);
  EXPECT_FALSE(f.hasScript);
  EXPECT_TRUE(f.actions.empty);
  button->SetTaviroScriptName("Lights");
  button->GetActionList()->AddAction(m.CreateIrAction());
  // A further reference, beyond that of the new button, is what makes it count as referenced. It
  // is given back below, before the unique_ptr deletes the button.
  button->AddRef();
  f = CActionIconOverlay::GetFacts(button.get());
  EXPECT_TRUE(f.referenced);
  EXPECT_TRUE(f.hasScript);
  EXPECT_TRUE(f.actions.hasIr);
  button->Release();
  button->SetSystemObject(SYSTEM_OBJECT_CLOCK);
  EXPECT_TRUE(CActionIconOverlay::GetFacts(button.get()).systemObject);
}

TEST(ActionIconOverlay, IconPictures) {
  for (int i = 0; i < ACTIONICON_COUNT; ++i) {
    for (bool large : {false, true}) {
      const tagIconPixels p = CActionIconOverlay::GetIconPixels(i, large);
      // These sizes match the steps of 15 and 9 pixels between neighbours in the icon plans; a
      // change here must be carried over there.
      ASSERT_EQ(p.size, large ? 15 : 9);
      ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.size * p.size));
      int opaque = 0;
      // Counts fully opaque pixels; partly transparent ones do not add to the total.
      for (ARGB px : p.pixels) opaque += (px >> 24) == 0xFF;
      // More than 9 or 15 opaque pixels are required, more than a single full row, so a blank
      // picture fails.
      EXPECT_GT(opaque, p.size) << i;
    }
  }
  // The icons differ from one another.
  for (int i = 0; i < ACTIONICON_COUNT; ++i)
    for (int j = i + 1; j < ACTIONICON_COUNT; ++j)
      EXPECT_NE(CActionIconOverlay::GetIconPixels(i, false).pixels,
                CActionIconOverlay::GetIconPixels(j, false).pixels);
  // An index past the last icon gives a picture of size 0, which callers can test for.
  EXPECT_EQ(CActionIconOverlay::GetIconPixels(7, false).size, 0);
}

// ---- labels -------------------------------------------------------------------

TEST(WidgetLabel, LinesOfATextAreNormalised) {
  // Carriage returns are dropped, an empty line before the last text becomes a single space so
  // that it keeps its height, and one closing line break adds no line. "A\n\n\nB" therefore has
  // four lines and "A\n" has one.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"Play", {"Play"}},
      {"A\r\n\r\nB", {"A", " ", "B"}},
      {"\nA", {" ", "A"}},
      {"A\n", {"A"}},
      {"A\n\n\nB", {"A", " ", " ", "B"}},
      {"A\r\nB\r\nC", {"A", "B", "C"}},
      {"\n\nA", {" ", " ", "A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLabelLines(c.text), c.lines) << c.text;
  std::string normalised;
  // The optional second argument receives the lines joined again with plain line breaks, so the
  // space for the empty line shows up in it.
  SplitLabelLines("A\r\n\r\nB", &normalised);
  EXPECT_EQ(normalised, "A\n \nB");
}

TEST(WidgetLabel, DeviceFontTable) {
  // Size 8 is the one listed size that changes, to 10 pixels. A size missing from the table gives
  // 0 and is not moved to a neighbour: 9 and 36 give 0 although 8 and 48 exist.
  const std::pair<int, int> table[] = {{8, 10},  {10, 10}, {12, 12}, {14, 14}, {16, 16},
                                       {18, 18}, {20, 20}, {22, 22}, {24, 24}, {28, 28},
                                       {32, 32}, {48, 48}, {72, 72}, {9, 0},   {0, 0},
                                       {11, 0},  {36, 0},  {-8, 0},  {100, 0}};
  for (auto [size, pixels] : table) EXPECT_EQ(DeviceFontPixelSize(size), pixels) << size;
}

TEST(WidgetLabel, ZoomSlots) {
  // The slots do not simply follow the index: 1 has slot 0, while 0 falls into slot 1 together
  // with 2. From 2 to 5 the slot is the index less one, and -1 marks an index without a slot.
  const std::pair<int, int> slots[] = {{1, 0}, {0, 1}, {2, 1},  {3, 2},
                                       {4, 3}, {5, 4}, {6, -1}, {-1, -1}};
  for (auto [index, slot] : slots) EXPECT_EQ(LabelZoomSlot(index), slot) << index;
}

TEST(WidgetLabel, LineOrigins) {
  // The x of an origin is the anchor of the horizontal alignment and not the line's left end: 0,
  // 50 or 100 for left, centre and right.
  const tagRectF r{0, 0, 100, 60};
  const float L = 12;
  // Bottom: the last line on the bottom edge, the others one "Yy" height above.
  EXPECT_EQ(LayoutLineOrigins(r, {1, 2}, 3, 3 * L, L),
            (std::vector<tagPointF>{{50, 36}, {50, 48}, {50, 60}}));
  // From the top, the first line starts at 0 and the next one line height of 12 below.
  EXPECT_EQ(LayoutLineOrigins(r, {0, 0}, 2, 2 * L, L), (std::vector<tagPointF>{{0, 0}, {0, 12}}));
  // In the middle, the block of 2 x 12 = 24 pixels is centred in 60: (60 - 24) / 2 = 18, and the
  // second line follows at 30.
  EXPECT_EQ(LayoutLineOrigins(r, {2, 1}, 2, 2 * L, L),
            (std::vector<tagPointF>{{100, 18}, {100, 30}}));
  EXPECT_TRUE(LayoutLineOrigins(r, {1, 1}, 0, 0, L).empty());
}

TEST(WidgetLabel, TextAlignmentAndFont) {
  // The constructor normalises the text as SetText does, so GetText returns the version with the
  // space and not the string passed in.
  CWidgetLabel label(nullptr, "A\r\n\r\nB", {2, 2}, tagColor(255, 1, 2, 3), tagFont{"STANDARD", 8});
  EXPECT_EQ(label.GetText(), "A\n \nB");
  EXPECT_EQ(label.GetLines(), (std::vector<std::string>{"A", " ", "B"}));
  EXPECT_EQ(label.GetTextColor(), 0xFF010203u);
  EXPECT_EQ(label.GetFontPixelSize(), 10);
  EXPECT_EQ(label.GetFormatAlignment(), 2);
  EXPECT_EQ(label.GetFormatLineAlignment(), 2);
  // An alignment outside the table leaves the format's but is stored whole.
  label.SetAlignment({7, 0});
  // The two directions are handled separately: 7 is unknown, so the horizontal format keeps its
  // earlier 2, while the valid 0 replaces the vertical one.
  EXPECT_EQ(label.GetFormatAlignment(), 2);
  EXPECT_EQ(label.GetFormatLineAlignment(), 0);
  EXPECT_EQ(label.GetAlignment(), (tagTextAlignment{7, 0}));
  label.SetFont({"STANDARD", 9});
  // Size 9 is not in the device table. The label reports 0 instead of keeping the 10 pixels of its
  // former font.
  EXPECT_EQ(label.GetFontPixelSize(), 0);
  label.SetText("");
  EXPECT_TRUE(label.GetLines().empty());
}

// ---- widget images -------------------------------------------------------------

TEST(WidgetImage, ScaledSizes) {
  // Below factor 1 the size depends on where the element starts, so that
  // its last page pixel is always covered: pixels 1..3 and 2..4 both reach
  // two canvas pixels, pixels 2..3 one or two by position.
  EXPECT_EQ(ScaleWidgetSize({3, 3}, {1, 1}, 0.5f), (tagDimension{2, 2}));
  EXPECT_EQ(ScaleWidgetSize({3, 3}, {2, 2}, 0.5f), (tagDimension{2, 2}));
  EXPECT_EQ(ScaleWidgetSize({2, 2}, {2, 2}, 0.5f), (tagDimension{1, 1}));
  EXPECT_EQ(ScaleWidgetSize({2, 2}, {1, 1}, 0.5f), (tagDimension{2, 2}));
  // Across, page pixels 11..20 fall on canvas pixels 5..10, which are 6; down, 0..6 fall on 0..3,
  // which are 4. Halving the size alone would give 5 and 3.
  EXPECT_EQ(ScaleWidgetSize({10, 7}, {11, 0}, 0.5f), (tagDimension{6, 4}));
  const struct {
    float f;
    tagDimension size;
  } cases[] = {
      {1.0f, {13, 7}}, {2.0f, {26, 14}}, {3.0f, {39, 21}}, {4.0f, {52, 28}}, {1.5f, {19, 10}}};
  // From factor 1 upwards the size is the truncated product and the start plays no part: 13 x 1.5
  // = 19.5 gives 19.
  for (const auto& c : cases) EXPECT_EQ(ScaleWidgetSize({13, 7}, {5, 5}, c.f), c.size) << c.f;
}

TEST(WidgetImage, PictureSizeWinsOverElementSize) {
  // Declared before the image that is given its address, so it is destroyed after it.
  CImageSource picture;
  ASSERT_TRUE(picture.LoadFromBytes(MakeBmp(4, 3)));
  CWidgetImage image(nullptr, tagColor(255, 10, 20, 30));
  EXPECT_EQ(image.GetFillColor(), 0xFF0A141Eu);
  image.SetSize({50, 40});
  image.SetOrigin({3, 3});
  // Without a picture the element's own size is scaled; the factor passed in is used without being
  // stored.
  EXPECT_EQ(image.GetScaledSize(2.0f), (tagDimension{100, 80}));
  image.SetZoomFactor(2.0f);
  image.ChangeImage(&picture);  // keeps factor, fill and origin
  EXPECT_EQ(image.GetZoomFactor(), 2.0f);
  EXPECT_EQ(image.GetFillColor(), 0xFF0A141Eu);
  EXPECT_EQ(image.GetSize(), (tagDimension{4, 3}));
  image.SetSize({50, 40});
  // The picture's 4 x 3 at the stored factor 2. The new element size has no effect while a picture
  // is set, but it is remembered and returns once the picture is taken away.
  EXPECT_EQ(image.GetScaledSize(), (tagDimension{8, 6}));
  image.ChangeImage(nullptr);  // keeps the element size
  EXPECT_EQ(image.GetSize(), (tagDimension{50, 40}));
  image.SetImage(&picture);  // resets factor, fill and origin
  EXPECT_EQ(image.GetZoomFactor(), 1.0f);
  EXPECT_EQ(image.GetFillColor(), 0xFF000000u);
  EXPECT_EQ(image.GetOrigin(), (tagPosition{0, 0}));
  // Unlike ChangeImage, SetImage with null also drops the element size, so nothing is left to
  // draw.
  image.SetImage(nullptr);
  EXPECT_EQ(image.GetSize(), (tagDimension{0, 0}));
}

TEST(WidgetImage, MarkerRectangles) {
  CWidgetImage image;
  image.SetSize({10, 6});
  // Width and height are one less than the scaled size because PlanMarker draws the far edges too:
  // a marker of width 9 covers 10 pixels.
  EXPECT_EQ(image.GetMarkerRect(5, 5, 1.0f), (tagCanvasRect{5, 5, 9, 5}));
  // At factor 2 the marker also starts one pixel further in, and its size is 20 - 1 by 12 - 1.
  EXPECT_EQ(image.GetMarkerRect(5, 5, 2.0f), (tagCanvasRect{6, 6, 19, 11}));
  // At half size the element measures 5 x 3, which gives 4 x 2 with no shift of the start.
  EXPECT_EQ(image.GetMarkerRect(5, 5, 0.5f), (tagCanvasRect{5, 5, 4, 2}));
}

// ---- picture transforms -------------------------------------------------------------

TEST(RgbaImage, TransparencyKinds) {
  // 2 x 2: key red at (0, 0), a half-transparent green, blue, red again.
  CRgbaImage src(2, 2);
  src.SetPixel(0, 0, 0xFFFF0000);
  src.SetPixel(1, 0, 0x8000FF00);
  src.SetPixel(0, 1, 0xFF0000FF);
  // Same RGB as the pixel at (0, 0) but another alpha, to show that keys are compared by colour
  // alone.
  src.SetPixel(1, 1, 0x40FF0000);

  tagTransparency t;
  t.kind = TRANSPARENCY_NONE;
  CRgbaImage none = PrepareTransparency(src, t, false);
  // Without transparency all alpha is set to 255 and the colour is left as it was.
  EXPECT_EQ(none.GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(none.GetPixel(1, 1), 0xFFFF0000u);

  t.kind = TRANSPARENCY_BITMAP;
  // The picture's own alpha is used as it stands, so nothing may change.
  EXPECT_EQ(PrepareTransparency(src, t, false).rgba, src.rgba);

  // The key is the colour of the pixel at (0, 0), red here, and matching pixels anywhere in the
  // picture become transparent.
  t.kind = TRANSPARENCY_UPPERLEFT;
  CRgbaImage keyed = PrepareTransparency(src, t, false);
  EXPECT_EQ(keyed.GetPixel(0, 0) >> 24, 0u);
  EXPECT_EQ(keyed.GetPixel(1, 1) >> 24, 0u);     // same RGB, any alpha
  EXPECT_EQ(keyed.GetPixel(1, 0), 0xFF00FF00u);  // not a BMP: opaque first
  EXPECT_EQ(keyed.GetPixel(0, 1), 0xFF0000FFu);
  CRgbaImage bmp = PrepareTransparency(src, t, true);
  EXPECT_EQ(bmp.GetPixel(1, 0), 0x8000FF00u);  // a BMP is keyed as it is

  t.kind = TRANSPARENCY_COLOR;
  t.color = tagColor(255, 0, 0, 255);
  keyed = PrepareTransparency(src, t, false);
  EXPECT_EQ(keyed.GetPixel(0, 1) >> 24, 0u);
  // Each call works on the untouched source and returns a new picture, so red, keyed a moment ago,
  // is opaque again.
  EXPECT_EQ(keyed.GetPixel(0, 0), 0xFFFF0000u);

  t.kind = TRANSPARENCY_PIXEL;
  t.pixel = {0, 1};
  // The key is read from the source at the given position, blue here, with the same effect as
  // naming that colour.
  EXPECT_EQ(PrepareTransparency(src, t, false).GetPixel(0, 1) >> 24, 0u);
  t.pixel = {5, 5};  // outside the picture: no key, still opaque
  keyed = PrepareTransparency(src, t, false);
  EXPECT_EQ(keyed.GetPixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(keyed.GetPixel(1, 0), 0xFF00FF00u);

  t.kind = TRANSPARENCY_INDEX;
  t.index = 15;  // grey 255
  CRgbaImage grey(1, 2);
  grey.SetPixel(0, 0, 0xFFFFFFFF);
  grey.SetPixel(0, 1, 0xFFEEEEEE);
  keyed = PrepareTransparency(grey, t, false);
  EXPECT_EQ(keyed.GetPixel(0, 0) >> 24, 0u);
  // A near match is not keyed; the colour has to be equal.
  EXPECT_EQ(keyed.GetPixel(0, 1), 0xFFEEEEEEu);

  t.kind = 9;  // unknown kind: keyed without a key
  keyed = PrepareTransparency(src, t, false);
  // The picture is still made opaque first: alpha 0x40 becomes 0xFF. With the BMP flag that step
  // is left out, and the result equals the source.
  EXPECT_EQ(keyed.GetPixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(PrepareTransparency(src, t, true).rgba, src.rgba);
}

TEST(RgbaImage, Resampling) {
  CRgbaImage src(2, 2);
  src.SetPixel(0, 0, 0xFF102030);
  src.SetPixel(1, 0, 0xFF405060);
  src.SetPixel(0, 1, 0xFF708090);
  src.SetPixel(1, 1, 0x00FFFFFF);  // transparent
  // At whole factors each source pixel becomes a block of f x f equal pixels, the transparent one
  // included, without any blending.
  for (int f : {1, 2, 3, 4}) {
    CRgbaImage up = ScaleNearest(src, 2 * f, 2 * f);
    for (int y = 0; y < 2 * f; ++y)
      for (int x = 0; x < 2 * f; ++x) EXPECT_EQ(up.GetPixel(x, y), src.GetPixel(x / f, y / f)) << f;
  }
  // Reduction averages, weighting by alpha: the transparent pixel lends no colour.
  CRgbaImage down = ScaleArea(src, 1, 1);
  // Alpha is 3 x 255 / 4 = 191, or 0xBF. Red is (16 + 64 + 112) / 3 = 64, or 0x40, taken over the
  // three opaque pixels; counting the transparent white as well would give 111 and a pale fringe
  // around cut-out pictures.
  EXPECT_EQ(down.GetPixel(0, 0), 0xBF405060u);
  CRgbaImage empty = ScaleArea(CRgbaImage(), 3, 3);
  // An empty source still yields a picture of the requested size, fully transparent.
  EXPECT_EQ(empty.GetPixel(1, 1), 0u);
  // A target without width gives an empty picture, whatever its height.
  EXPECT_TRUE(ScaleNearest(src, 0, 5).IsEmpty());
}
