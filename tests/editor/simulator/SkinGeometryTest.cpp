// Where the simulator's window puts the picture, the screen, the keys and
// the close button, and which pixels belong to the window.
#include <gtest/gtest.h>

#include <cmath>

#include "model/datamodel/Enumerations.h"
#include "simulator/core/SkinGeometry.h"

namespace {

// The expected factors are pixels per millimetre times 75 / 586.67 across and 56 / 440 down, so
// 586.67 picture units cover 75 mm and 440 cover 56 mm. With 96 / 25.4 = 3.78 px/mm the factor
// across is 0.4832.
TEST(SkinGeometryTest, ScaleFollowsTheDisplaysPixelsPerMillimetre) {
  struct Case {
    const char* name;
    int px, mm, py, my;
    float sx, sy;
    // Expected window width in pixels; 0 leaves the width unchecked for that case.
    int width;
  } cases[] = {
      // 96 pixels over 25.4 mm: 3.78 pixels per millimetre.
      {"96 pixels over 25 mm", 96, 25, 96, 25, 96.0f / 25 * 75 / 586.67f, 96.0f / 25 * 56 / 440, 0},
      {"1920 over 508 mm", 1920, 508, 1080, 286, 1920.0f / 508 * 75 / 586.67f,
       1080.0f / 286 * 56 / 440, 584},
      // A display that reports no size counts as 96 dpi.
      {"0 mm", 1920, 0, 1080, 0, 96.0f / 25.4f * 75 / 586.67f, 96.0f / 25.4f * 56 / 440, 584},
      {"0 mm vertical", 1920, 508, 1080, 0, 1920.0f / 508 * 75 / 586.67f, 96.0f / 25.4f * 56 / 440,
       584},
  };
  // 1920 px over 508 mm is 96 px per 25.4 mm, the same density as the fallback for a display of 0
  // mm, hence the same width of 584. The fallback is taken per axis, as the case with only a
  // vertical 0 shows.
  for (const Case& c : cases) {
    const tagSkinScale s = ComputeSkinScale(c.px, c.mm, c.py, c.my);
    EXPECT_NEAR(s.x, c.sx, 1e-5) << c.name;
    EXPECT_NEAR(s.y, c.sy, 1e-5) << c.name;
    // A plain division by 0 mm would give infinity here.
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << c.name;
    if (c.width) {
      EXPECT_EQ(ComputeSkinLayout(s).width, c.width) << c.name;
    }
  }
  EXPECT_NEAR(ComputeSkinScale(1920, 0, 1080, 0).x, 0.4832f, 1e-4);
}

TEST(SkinGeometryTest, RectanglesAtTheRemotesRealSize) {
  const tagSkinScale s = ComputeSkinScale(1920, 0, 1080, 0);  // 3.78 px/mm
  const tagSkinLayout l = ComputeSkinLayout(s);
  EXPECT_EQ(l.width, 584);
  EXPECT_EQ(l.height, static_cast<int>(767 * s.y + 0.5f));
  // The screen is 75 mm wide: 283.5 pixels at this scale.
  EXPECT_EQ(l.screen.x, static_cast<int>(206 * s.x + 0.5f));
  EXPECT_EQ(l.screen.y, static_cast<int>(122 * s.y + 0.5f));
  // 75 mm x 96 / 25.4 = 283.46 and 56 mm gives 211.65; the tolerance of one pixel leaves room for
  // rounding to whole pixels.
  EXPECT_NEAR(l.screen.width, 75 * 96 / 25.4, 1.0);
  EXPECT_NEAR(l.screen.height, 56 * 96 / 25.4, 1.0);
  // The button's position follows the scale, truncated to (7, 12) here, but its size stays 16 x 14
  // at this scale too.
  EXPECT_EQ(l.close, (tagCanvasRect{static_cast<int>(15 * s.x), static_cast<int>(25 * s.y), 16, 14}));
  EXPECT_EQ(l.tab.x, static_cast<int>(25 * s.x));
  // The tab's origin is truncated while the height is rounded: 767 x 0.48103 = 368.95 gives row
  // 368 here and a height of 369.
  EXPECT_EQ(l.tab.y, static_cast<int>(767 * s.y));
  ASSERT_EQ(l.keys.size(), 21u);
  struct Key {
    size_t index;
    int code, controlId, x, y, w, h;
  } keys[] = {
      {0, HK_VOLUMEUP, 1263, 830, 116, 70, 70},   {6, HK_HOME_OR_TX06EXIT, 1270, 834, 326, 59, 59},
      {8, HK_FIRM1, 1271, 212, 607, 116, 32},     {12, HK_FIRM5, 1275, 674, 607, 116, 32},
      {17, HK_CURSOROK, 1405, 918, 474, 78, 78},  {20, HK_POWER, 1437, 123, 119, 60, 60},
  };
  // SkinKeys() and the layout's keys share one index, so reordering one without the other breaks
  // the pairing. Position and size are rounded separately: key 0 has x = 830 x 0.4832 = 401.04, so
  // 401, and width 33.8, so 34.
  for (const Key& k : keys) {
    EXPECT_EQ(SkinKeys()[k.index].key, k.code);
    EXPECT_EQ(SkinKeys()[k.index].controlId, k.controlId);
    auto r = [](double v) { return static_cast<int>(v + 0.5); };
    EXPECT_EQ(l.keys[k.index], (tagCanvasRect{r(k.x * s.x), r(k.y * s.y), r(k.w * s.x),
                                              r(k.h * s.y)}))
        << k.index;
  }
}

TEST(SkinGeometryTest, ShapeHasRoundCornersAnEarAndATab) {
  // At scale 1 the points in the table are the picture's own pixels.
  const tagSkinScale unit{1.0f, 1.0f};
  const CSkinShape shape(unit);
  struct Case {
    const char* name;
    int x, y;
    bool inside;
  } cases[] = {
      {"body centre", 600, 400, true},
      {"top left corner cut", 0, 8, false},
      {"inside the rounding", 25, 33, true},
      {"bottom right corner cut", 1203, 766, false},
      {"left edge mid height", 0, 400, true},
      {"above the body", 600, 4, false},
      {"ear", 1205, 30, true},
      {"ear's lower point", 1206, 58, true},
      {"right of the ear", 1211, 60, false},
      {"post at the top", 70, 1, true},
      {"beside the post", 30, 2, false},
      {"tab below the picture", 60, 770, true},
      {"beside the tab", 200, 770, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shape.Contains(c.x, c.y), c.inside) << c.name;

  // At 3.78 px/mm the tab keeps its window size below the scaled picture.
  const tagSkinScale s = ComputeSkinScale(1920, 0, 1080, 0);
  const CSkinShape small(s);
  const tagSkinLayout l = ComputeSkinLayout(s);
  // The tab starts at x = trunc(25 x 0.4832) = 12, so these two points, 52 and 112, bracket its
  // right edge.
  EXPECT_TRUE(small.Contains(l.tab.x + 40, l.tab.y + 5));
  EXPECT_FALSE(small.Contains(l.tab.x + 100, l.tab.y + 5));
  // The cut corner does shrink with the picture: row 8 becomes row 3 and is still outside.
  EXPECT_FALSE(small.Contains(0, static_cast<int>(8 * s.y)));
  EXPECT_TRUE(small.Contains(l.width / 2, l.height / 2));
}

}  // namespace
