// Canvas widgets painted for real through wxGraphicsContext (cairo) into
// bitmaps: fills at each zoom, selection, primary and drop markers, hidden
// widgets and the system page's background picture. Runs under a virtual
// display.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>

#include <functional>

#include "FailOnWxAssert.h"
#include "WidgetTestUtil.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PainterImages.h"
#include "viewmodel/painters/PainterResources.h"
#include "viewmodel/painters/SelectionPens.h"

using namespace widgettest;

namespace {

// The colour AddFilled gives its buttons, (200, 0, 0) packed as 0xAARRGGBB, where 200 is 0xC8. It
// differs from kRed, so a red marker pixel is never counted as fill.
constexpr ARGB kFill = 0xFFC80000;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kWhite = 0xFFFFFFFF;

// A bitmap to paint on and the image read back from it. At and Count read m_image, which is filled
// at the end of Paint, so Paint has to run first.
class Surface {
 public:
  Surface(int w, int h) : m_bitmap(w, h, 24) {
    wxMemoryDC dc(m_bitmap);
    // Clearing to black gives the untouched pixels a known value, 0xFF000000, which
    // DrawAtScalesMembersOfASelection relies on for the gap between two members.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
  }
  void Paint(const std::function<void(wxGraphicsContext*)>& paint) {
    wxMemoryDC dc(m_bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    ASSERT_TRUE(gc);
    paint(gc.get());
    // The order matters: the context goes first, which completes its drawing, then the DC lets go
    // of the bitmap, and only then is the bitmap converted. A conversion before that could miss
    // painted pixels.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    m_image = m_bitmap.ConvertToImage();
  }
  ARGB At(int x, int y) const {
    // The bitmap has 24 bits and no alpha, so alpha is set to 0xFF to compare equal with the
    // constants above. The casts widen each byte before the shift.
    return 0xFF000000 | static_cast<ARGB>(m_image.GetRed(x, y)) << 16 |
           static_cast<ARGB>(m_image.GetGreen(x, y)) << 8 | m_image.GetBlue(x, y);
  }
  // Pixels of one colour in a rectangle.
  int Count(const tagCanvasRect& r, ARGB color) const {
    // Right() and Bottom() are exclusive, so a 20 by 20 rectangle gives at most 400. Each
    // comparison adds 1 or 0.
    int n = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
      for (int x = r.x; x < r.Right(); ++x) n += At(x, y) == color;
    return n;
  }

 private:
  wxBitmap m_bitmap;
  wxImage m_image;
};

class WidgetDraw : public CWidgetFixture {
 protected:
  CButtonElement* AddFilled(int x, int y, int w, int h) {
    CButtonElement* b = AddButton(page, x, y, w, h, "");
    b->SetBackgroundColor(tagColor(255, 200, 0, 0));
    return b;
  }
  Surface PaintPage(CPageWidget* w) {
    // Show puts the page at (0, 0), so its right and bottom edges give the bitmap size. The 2
    // extra pixels keep reads just past an edge inside the image.
    Surface s(w->GetRect().Right() + 2, w->GetRect().Bottom() + 2);
    s.Paint([&](wxGraphicsContext* gc) { w->Draw(gc, w->GetRect()); });
    return s;
  }
};

TEST_F(WidgetDraw, FillCoversTheScaledRectangleAtEachZoom) {
  AddFilled(10, 10, 20, 20);
  for (int zoom : {1, 2, 3, 5}) {
    // The zoom is set before Show, so each pass builds a new page widget with the index already in
    // place.
    view.zoomIndex = zoom;
    CPageWidget* w = Show(page);
    const tagCanvasRect r = w->GetChild(0)->GetRect();
    const int side = static_cast<int>(20 * PainterZoomFactor(zoom));
    EXPECT_EQ(r.width, side);
    Surface s = PaintPage(w);
    // Equality with the full area means every pixel has the exact colour. A single blended pixel
    // along an edge would already fail.
    EXPECT_EQ(s.Count(r, kFill), r.width * r.height) << "zoom " << zoom;
    // Nothing of the fill outside the rectangle.
    EXPECT_NE(s.At(r.Right(), r.y), kFill);
    EXPECT_NE(s.At(r.x, r.Bottom()), kFill);
  }
}

// One page widget is painted in successive states, and each step starts from the selection, drop
// index and flags the step before left behind. Reordering the steps changes what they prove.
TEST_F(WidgetDraw, SelectionPrimaryAndDropMarkers) {
  AddFilled(10, 10, 20, 20);
  AddFilled(60, 10, 20, 20);
  CPageWidget* w = Show(page);
  const tagCanvasRect first = w->GetChild(0)->GetRect();
  const tagCanvasRect second = w->GetChild(1)->GetRect();

  w->SetSelectedIndex(0);
  Surface single = PaintPage(w);
  // The marker is read from the outside in: blue on the outermost pixel, white one pixel further,
  // plain fill at offset 5. The last column is x + width - 1, since Right() is already outside.
  EXPECT_EQ(single.At(first.x, first.y), kBlue);
  EXPECT_EQ(single.At(first.x + first.width - 1, first.y + 5), kBlue);
  EXPECT_EQ(single.At(first.x + 1, first.y + 1), kWhite);
  EXPECT_EQ(single.At(first.x + 5, first.y + 5), kFill);
  EXPECT_EQ(single.At(second.x, second.y), kFill);  // not selected: plain

  // Item 0 is added first and turns red as the primary member, while item 1 gets the blue of an
  // ordinary one.
  w->AddToSelection(0);
  w->AddToSelection(1);
  Surface multi = PaintPage(w);
  EXPECT_EQ(multi.At(first.x, first.y), kRed);  // the primary member
  EXPECT_EQ(multi.At(second.x, second.y), kBlue);

  // An inactive selection is drawn plain.
  w->GetChild(0)->SetSelectionInactive(true);
  Surface inactive = PaintPage(w);
  EXPECT_EQ(inactive.At(first.x, first.y), kFill);

  // The drop marker uses the same red as the primary member, so the selection is cleared first to
  // leave only one possible source of red.
  w->SetSelectedIndex(-1);
  w->SetDropHighlightIndex(1);
  Surface drop = PaintPage(w);
  EXPECT_EQ(drop.At(second.x, second.y), kRed);
  EXPECT_EQ(drop.At(first.x, first.y), kFill);

  w->SetDropHighlightIndex(-1);
  w->GetChild(0)->SetHidden(true);
  Surface hidden = PaintPage(w);
  EXPECT_EQ(hidden.Count(first, kFill), 0);
}

TEST_F(WidgetDraw, GroupMarkerSitsOnePixelInAboveZoomOne) {
  CButtonElement* a = AddFilled(10, 10, 20, 20);
  CButtonElement* b = AddFilled(40, 10, 20, 20);
  page->GroupItems({a, b});
  view.zoomIndex = 3;
  CPageWidget* w = Show(page);
  w->SetSelectedIndex(0);
  // Guards the reads below: grouping both buttons must leave the group itself as child 0, so that
  // r is the group's rectangle and not a button's.
  ASSERT_EQ(w->GetSelectedType(), WIDGET_GROUP);
  const tagCanvasRect r = w->GetChild(0)->GetRect();
  Surface s = PaintPage(w);
  EXPECT_EQ(s.At(r.x + 1, r.y + 1), kBlue);
  EXPECT_EQ(s.At(r.x + 1, r.y + 20), kBlue);
  EXPECT_EQ(s.At(r.x + 5, r.y + 5), kFill);
}

TEST_F(WidgetDraw, DrawAtScalesMembersOfASelection) {
  AddFilled(10, 10, 20, 20);
  AddFilled(60, 10, 20, 20);
  CPageWidget* w = Show(page);
  w->SelectAll();
  Surface s(200, 100);
  s.Paint([&](wxGraphicsContext* gc) { w->GetMulSelWidget()->DrawAt(gc, {0, 0}, 2.0f); });
  // At factor 2 the second member lands 100 pixels right of the first.
  EXPECT_EQ(s.At(5, 5), kFill);
  // Each 20-pixel button becomes 40 wide, and (60 - 10) * 2 = 100. The members cover x 0 to 39 and
  // 100 to 139, so x 90 lies in the gap and stays black.
  EXPECT_EQ(s.At(105, 5), kFill);
  EXPECT_EQ(s.At(90, 5), 0xFF000000);
}

TEST_F(WidgetDraw, SystemBackgroundIsAPagePicture) {
  AddFilled(10, 10, 20, 20);
  CPageWidget* w = Show(page);
  std::unique_ptr<CImageSource> background = w->CreateBackgroundImage();
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->IsValid());
  EXPECT_EQ(background->GetSize(), (tagDimension{640, 480}));
  CPageElement* other = AddPage("Other", PAGETYPE_NORMAL);
  CPageWidget* ow = Show(other);
  ow->SetSystemBackground(background.get());
  EXPECT_EQ(ow->GetFrame().GetBackgroundImage(), background.get());
  // The page widget lives in the fixture until TearDown, longer than the local background. The raw
  // pointer is taken back here so that it does not outlive the image.
  ow->SetSystemBackground(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The application object must be set before wxEntryStart, which would otherwise look for another
  // one. GoogleTest runs first and removes its own flags from the arguments wx then parses.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  // wxEntry is not used here, so OnInit and later OnExit are called by hand.
  wxTheApp->OnInit();
  wxtest::FailOnToolkitAssertions();
  // The result is kept until the end because the shared pens, icons, borders and painter resources
  // must be released while wx still runs, before wxEntryCleanup.
  const int result = RUN_ALL_TESTS();
  CSelectionPens::DestroyInstance();
  CActionIconOverlay::DestroyInstance();
  CPageGridBorder::DestroyInstance();
  FreePainterResources();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
