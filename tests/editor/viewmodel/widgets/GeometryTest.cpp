// Coordinates, zoom, flags, composite bounds, leaf and group layout, and the
// widget factory.
#include <stdexcept>

#include "WidgetTestUtil.h"

using namespace widgettest;

namespace {

// A widget with a fixed element rectangle in page pixels.
class CBoxWidget : public CWidget {
 public:
  // Stores the rectangle and nothing more; the screen rectangle comes from Relayout, so a test
  // calls SetOrigin or Relayout before it reads one.
  CBoxWidget(IWidgetView* view, tagPosition pos, tagDimension size)
      : CWidget(view), m_pos(pos), m_size(size) {}
  tagPosition GetElementPos() const override { return m_pos; }
  tagDimension GetElementSize() const override { return m_size; }
  // Position and size are truncated separately: at 0.5 a 21-wide box at x = 11 starts at 5 and is
  // 10 wide. Button widgets round differently below factor 1, as LeafLayoutAtEveryZoom shows.
  void Relayout() override {
    const float f = GetZoomFactor();
    SetScreenRect(ScaleTrunc(m_pos.x, f) + m_origin.x, ScaleTrunc(m_pos.y, f) + m_origin.y,
                  ScaleTrunc(m_size.width, f), ScaleTrunc(m_size.height, f));
  }

 private:
  tagPosition m_pos;
  tagDimension m_size;
};

}  // namespace

TEST(WidgetZoom, FactorsByIndexAndUnknownIndexIsOne) {
  const struct {
    int index;
    float factor;
  } cases[] = {{1, 0.5f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f},
               {5, 4.0f}, {0, 1.0f}, {6, 1.0f}, {-3, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(PainterZoomFactor(c.index), c.factor) << c.index;
}

TEST(WidgetZoom, ProductsTruncateTowardZero) {
  // The negative rows tell truncation from flooring: -11 x 0.5 = -5.5 gives -5, not -6, and -0.5
  // gives 0.
  const struct {
    double value, factor;
    int expected;
  } cases[] = {{11, 0.5, 5}, {-11, 0.5, -5}, {7, 1.0, 7}, {-1, 0.5, 0}, {3, 3.0, 9}, {-3, 0.5, -1}};
  for (const auto& c : cases) EXPECT_EQ(ScaleTrunc(c.value, c.factor), c.expected) << c.value;
}

TEST(WidgetGeometry, LayoutAndScreenToLogicalAtEveryZoomWithNegativeOffsets) {
  CFakeView view;
  // The result is the element position plus the truncated quotient of the distance from the
  // widget's screen position and the factor. At index 3 the widget is at (122, 64), so (119, 61)
  // gives 11 - 1 = 10 and 7 - 1 = 6.
  const struct {
    int zoom;
    tagPosition point;
    tagPosition logical;
  } cases[] = {
      // Origin (100, 50), element at (11, 7): screen position by zoom.
      {1, {105, 53}, {11, 7}},  // 0.5: trunc(5.5) = 5, trunc(3.5) = 3
      {1, {104, 53}, {9, 7}},   // one canvas pixel left: -1 / 0.5 = -2
      {1, {102, 52}, {5, 5}},   // -3 / 0.5 = -6, -1 / 0.5 = -2
      {2, {111, 57}, {11, 7}}, {2, {110, 56}, {10, 6}},
      {3, {122, 64}, {11, 7}}, {3, {121, 63}, {11, 7}},  // trunc(-1 / 2) = 0 toward zero
      {3, {119, 61}, {10, 6}},                           // trunc(-3 / 2) = -1
      {5, {144, 78}, {11, 7}}, {5, {139, 73}, {10, 6}},  // trunc(-5 / 4) = -1
  };
  for (const auto& c : cases) {
    view.zoomIndex = c.zoom;
    CBoxWidget w(&view, {11, 7}, {20, 10});
    w.SetOrigin({100, 50});
    EXPECT_EQ(w.ScreenToLogical(c.point), c.logical) << "zoom " << c.zoom;
  }
  view.zoomIndex = 1;
  CBoxWidget half(&view, {11, 7}, {21, 9});
  half.SetOrigin({100, 50});
  EXPECT_EQ(half.GetRect(), (tagCanvasRect{105, 53, 10, 4}));
  EXPECT_EQ(half.LogicalToScreen({100, 50}), (tagPosition{105, 53}));
  // The argument is a zoom index used in place of the view's: 3 doubles 21 x 9, and the unknown 9
  // leaves it as it is.
  EXPECT_EQ(half.GetScaledSize(3), (tagDimension{42, 18}));
  EXPECT_EQ(half.GetScaledSize(9), (tagDimension{21, 9}));
}

TEST(WidgetGeometry, HitTestIntersectionAndOffsets) {
  CFakeView view;
  CBoxWidget w(&view, {10, 10}, {20, 10});
  w.SetOrigin({0, 0});
  EXPECT_TRUE(w.HitTest({10, 10}));
  EXPECT_TRUE(w.HitTest({29, 19}));
  EXPECT_FALSE(w.HitTest({30, 15}));
  EXPECT_FALSE(w.HitTest({15, 20}));
  // Shared edges do not intersect.
  EXPECT_FALSE(w.IntersectsRect({30, 10, 5, 5}));
  EXPECT_FALSE(w.IntersectsRect({10, 0, 5, 10}));
  EXPECT_TRUE(w.IntersectsRect({29, 19, 5, 5}));
  // At factor 2 the 20-wide box placed at 0 covers x 0 to 39, so a rectangle at 39 overlaps and
  // one at 40 only touches.
  EXPECT_TRUE(w.IntersectsRectAt({0, 0}, {39, 0, 5, 5}, 2.0f));
  EXPECT_FALSE(w.IntersectsRectAt({0, 0}, {40, 0, 5, 5}, 2.0f));
  EXPECT_TRUE(w.IntersectsRectWhenMoved({1, 0}, {30, 10, 5, 5}));

  // Below zoom 1 a move is not scaled down.
  view.zoomIndex = 1;
  w.Relayout();
  const tagPosition before = w.GetScreenPos();
  w.OffsetBy({3, 0});
  EXPECT_EQ(w.GetScreenPos().x, before.x + 3);
  view.zoomIndex = 4;
  // Index 4 is factor 3, so this move is (9, -6). No layout ran since the first move, so its 3
  // still counts and x ends 12 to the right.
  w.OffsetBy({3, -2});
  EXPECT_EQ(w.GetScreenPos(), (tagPosition{before.x + 12, before.y - 6}));
}

TEST(WidgetGeometry, IsCentredByKind) {
  CFakeView view;
  const tagDimension area{640, 480};
  // Kind 6 checks the vertical axis: (480 - 101) / 2 truncates to 189, so y = 189 passes and 190
  // fails. Kind 7 checks the horizontal one, where (640 - 30) / 2 = 305. Kinds 0 and 9 pass even
  // for the box that fails kind 6.
  CBoxWidget centred(&view, {10, 189}, {30, 101});
  CBoxWidget low(&view, {305, 190}, {30, 101});
  EXPECT_TRUE(centred.IsCentred(6, area));
  EXPECT_FALSE(low.IsCentred(6, area));
  EXPECT_TRUE(low.IsCentred(7, area));
  EXPECT_FALSE(centred.IsCentred(7, area));
  EXPECT_TRUE(low.IsCentred(0, area));
  EXPECT_TRUE(low.IsCentred(9, area));
}

TEST(WidgetGeometry, FlagsRepaintOnlyOnChangeAndDeselectClearsInactive) {
  CFakeView view;
  CBoxWidget w(&view, {0, 0}, {10, 10});
  w.SetOrigin({5, 5});
  w.SetSelected(true);
  w.SetSelectionInactive(true);
  const size_t repaints = view.invalidated.size();
  w.SetSelected(true);
  EXPECT_EQ(view.invalidated.size(), repaints);
  EXPECT_EQ(w.GetDrawState(), DRAWSTATE_PLAIN);
  w.SetSelected(false);
  EXPECT_FALSE(w.IsSelectionInactive());
  EXPECT_EQ(view.invalidated.back(), (tagCanvasRect{4, 4, 12, 12}));

  // The rows fix the precedence: hidden beats highlighted, which beats selected. Primary counts
  // only on an active selection, so an inactive one is drawn plain even when primary.
  const struct {
    bool hidden, highlight, selected, inactive, primary;
    enumWidgetDrawState state;
  } cases[] = {
      {true, true, true, false, true, DRAWSTATE_HIDDEN},
      {false, true, true, false, true, DRAWSTATE_HIGHLIGHTED},
      {false, false, false, false, false, DRAWSTATE_PLAIN},
      {false, false, true, true, true, DRAWSTATE_PLAIN},
      {false, false, true, false, true, DRAWSTATE_PRIMARY},
      {false, false, true, false, false, DRAWSTATE_SELECTED},
  };
  for (const auto& c : cases) {
    CBoxWidget s(&view, {0, 0}, {1, 1});
    s.SetHidden(c.hidden);
    s.SetDropHighlight(c.highlight);
    s.SetSelected(c.selected);
    // Set after the selected flag, because SetSelected(false) clears inactive.
    s.SetSelectionInactive(c.inactive);
    s.SetPrimary(c.primary);
    EXPECT_EQ(s.GetDrawState(), c.state);
  }
}

TEST(CompositeWidget, BoundsOfChildrenAndEmptyComposite) {
  CFakeView view;
  CCompositeWidget empty(&view);
  empty.SetOrigin({7, 9});
  EXPECT_EQ(empty.GetRect(), (tagCanvasRect{7, 9, 0, 0}));
  EXPECT_FALSE(empty.HitTest({7, 9}));

  CCompositeWidget c(&view);
  c.AddChild(new CBoxWidget(&view, {10, 40}, {20, 10}));
  c.AddChild(new CBoxWidget(&view, {50, 5}, {5, 5}));
  c.AddChild(new CBoxWidget(&view, {0, 20}, {5, 60}));
  c.SetOrigin({100, 100});
  // The children span x 0 to 55 and y 5 to 80, and the bounds start at that corner rather than at
  // the origin: 100 + 5 = 105 down and 80 - 5 = 75 high.
  EXPECT_EQ(c.GetRect(), (tagCanvasRect{100, 105, 55, 75}));
  EXPECT_EQ(c.GetChildCount(), 3);
  EXPECT_THROW(c.GetChild(3), std::invalid_argument);
  EXPECT_THROW(c.GetChild(-1), std::invalid_argument);
  CWidget* taken = c.GetChild(1);
  // RemoveChild gives the widget back without freeing it, so the test has to delete it.
  c.RemoveChild(taken);
  EXPECT_EQ(c.IndexOfChild(taken), -1);
  delete taken;
  c.Relayout();
  EXPECT_EQ(c.GetRect(), (tagCanvasRect{100, 120, 30, 60}));
  c.DeleteAllChildren();
  EXPECT_EQ(c.GetChildCount(), 0);
}

TEST_F(CWidgetFixture, FactoryMakesNothingForAnotherApplicationKind) {
  CButtonElement* b = AddButton(page, 0, 0, 10, 10);
  // A factory built with 3 returns null from each create call tried here, whereas one built with 4
  // picks the widget class from the element.
  CWidgetFactory other(3);
  EXPECT_EQ(other.CreateButtonWidget(b, &view), nullptr);
  EXPECT_EQ(other.CreatePageWidget(device, page, &view), nullptr);
  EXPECT_EQ(other.CreateMulSelWidget(&view), nullptr);
  EXPECT_EQ(other.CreateItemWidget(b, &view), nullptr);
  CWidgetFactory product(4);
  auto widget = product.CreateItemWidget(b, &view);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->GetWidgetType(), WIDGET_BUTTON);
}

TEST_F(CWidgetFixture, LeafLayoutAtEveryZoom) {
  CButtonElement* b = AddButton(page, 11, 21, 31, 15);
  // The last-pixel formula applies at 0.5, where halving 31 would give 15 and not 16. Above 1.0
  // the size is simply multiplied: 31 x 2 = 62, whereas the formula would give 82 - 22 + 1 = 61.
  const struct {
    int zoom;
    tagCanvasRect rect;
  } cases[] = {
      {1,
       {105, 110, 16,
        8}},  // 0.5: trunc(20.5) - trunc(5.5) + 1 = 16, trunc(17.5) - trunc(10.5) + 1 = 8
      {2, {111, 121, 31, 15}},
      {3, {122, 142, 62, 30}},
      {5, {144, 184, 124, 60}},
  };
  for (const auto& c : cases) {
    view.zoomIndex = c.zoom;
    CButtonWidget w(b, &view);
    w.SetOrigin({100, 100});
    EXPECT_EQ(w.GetRect(), c.rect) << "zoom " << c.zoom;
  }
}

TEST_F(CWidgetFixture, StatusFieldShowsLastImageOnlyForBattery) {
  auto image1 = MakeImage(10, 10);
  auto image2 = MakeImage(20, 10);
  auto image3 = MakeImage(30, 10);
  // Each field gets the same three images, so the gid alone decides which is shown: index 2 for
  // the battery, index 0 for the other.
  auto make = [&](int gid) {
    CStatusFieldElement* s = AddStatusField(page, 0, 0, 5, 5);
    s->SetGid(tagGID{gid});
    s->AppendImage(image1.get());
    s->AppendImage(image2.get());
    s->AppendImage(image3.get());
    return s;
  };
  CStatusFieldElement* battery = make(GID_STATUS_BATTERY);
  CStatusFieldElement* clock = make(0);
  CStatusFieldWidget bw(battery, &view);
  CStatusFieldWidget cw(clock, &view);
  ASSERT_NE(bw.GetImage().GetImage(), nullptr);
  EXPECT_EQ(bw.GetImage().GetImage(), battery->GetImageSourceAt(2));
  EXPECT_EQ(cw.GetImage().GetImage(), clock->GetImageSourceAt(0));
}

TEST_F(CWidgetFixture, GroupLayoutHitTestAndMembers) {
  CButtonElement* a = AddButton(page, 11, 10, 4, 10);
  CButtonElement* b = AddButton(page, 17, 10, 4, 10);
  CGroupElement* g = page->GroupItems({a, b});
  ASSERT_NE(g, nullptr);
  view.zoomIndex = 1;
  CGroupWidget w(g, &view);
  w.SetOrigin({0, 0});
  EXPECT_EQ(w.GetMemberCount(), 2);
  // x = 11 .. 20 at 0.5: trunc(20 x 0.5) - trunc(11 x 0.5) + 1 = 6 wide.
  EXPECT_EQ(w.GetRect().x, 5);
  EXPECT_EQ(w.GetRect().width, 6);
  view.zoomIndex = 2;
  w.SetOrigin({0, 0});
  EXPECT_EQ(w.GetRect(), (tagCanvasRect{11, 10, 10, 10}));
  EXPECT_TRUE(w.HitTest({12, 12}));
  EXPECT_FALSE(w.HitTest({16, 12}));  // between the members
  EXPECT_TRUE(w.ContainsElement(a));
  EXPECT_TRUE(w.IsWidgetOf(g));
  EXPECT_FALSE(w.IsWidgetOf(a));
  std::vector<CDataElement*> collected;
  // A group is collected as one element; its members are not listed beside it.
  w.CollectElements(collected);
  EXPECT_EQ(collected, (std::vector<CDataElement*>{g}));
  // Selection markers sit one pixel in above zoom 1.
  EXPECT_EQ(w.GetSelectionMarkerRect(), (tagCanvasRect{11, 10, 9, 9}));
  view.zoomIndex = 3;
  w.SetOrigin({0, 0});
  // At factor 2 the group is at (22, 20) and 20 x 20, so the marker starts one pixel further in
  // and is one pixel smaller each way. At 1.0 it also shrinks but keeps its corner.
  EXPECT_EQ(w.GetSelectionMarkerRect(), (tagCanvasRect{23, 21, 19, 19}));
  // Moves reach the members.
  w.OffsetBy({1, 0});
  // The first member was at 22, and one page pixel is two canvas pixels at this zoom.
  EXPECT_EQ(w.GetMember(0)->GetScreenPos().x, 24);
}
