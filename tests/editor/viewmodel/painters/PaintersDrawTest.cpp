// The painters drawing for real through wxGraphicsContext (cairo) into
// bitmaps, checked pixel by pixel. Runs under a virtual display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "FailOnWxAssert.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PictureWorker.h"
#include "viewmodel/painters/ActionIconBitmaps.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/DeviceFont.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/painters/PainterImages.h"
#include "viewmodel/painters/PainterResources.h"
#include "viewmodel/painters/SelectionPens.h"
#include "viewmodel/painters/WidgetImage.h"
#include "viewmodel/painters/WidgetLabel.h"

namespace {

// Each test clears a Surface to a known colour, hands its graphics context to a painter through a
// callback, and then reads the result back as ARGB values. Paint takes the snapshot that At,
// Painted and Image read, so it has to run before them. Pictures come from MakePicture, which
// encodes ARGB arrays into real image file bytes, so decoding is tested along with drawing. The
// painters share state across the process (page geometry, prepared pictures, typeset labels,
// singletons), which the fixture and some tests reset so that one test does not influence the
// next. main starts wxWidgets before the tests and releases the painters' resources before it
// shuts down.
constexpr ARGB kBackground = 0xFF008000;

// A 24-bit bitmap painted through a graphics context on a memory DC, as the
// canvas paints its double buffer.
class Surface {
 public:
  // The bitmap is only cleared here. m_image stays empty until Paint has run, so pixels cannot be
  // read from a freshly built Surface.
  Surface(int w, int h, ARGB background = kBackground) : m_bitmap(w, h, 24) {
    wxMemoryDC dc(m_bitmap);
    dc.SetBackground(wxBrush(ArgbToColour(background)));
    dc.Clear();
  }
  // Repeated calls draw on top of what is already in the bitmap, and each one takes a new
  // snapshot. The tests mostly use a fresh Surface per drawing so that counts start from a clean
  // background.
  void Paint(const std::function<void(wxGraphicsContext*)>& paint) {
    wxMemoryDC dc(m_bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    ASSERT_TRUE(gc);
    paint(gc.get());
    // The order matters: destroying the context flushes pending cairo drawing into the DC, and
    // deselecting the bitmap then releases it. Converting earlier could read pixels that are not
    // yet complete.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    m_image = m_bitmap.ConvertToImage();
  }
  // Alpha is forced to 0xFF because the 24-bit surface stores none. Expected values therefore have
  // to be written as opaque colours, such as 0xFFFF0000 for red.
  ARGB At(int x, int y) const {
    return 0xFF000000 | static_cast<ARGB>(m_image.GetRed(x, y)) << 16 |
           static_cast<ARGB>(m_image.GetGreen(x, y)) << 8 | m_image.GetBlue(x, y);
  }
  // Pixels in a rectangle that are not the background.
  int Painted(int x, int y, int w, int h, ARGB background = kBackground) const {
    int n = 0;
    // The rectangle is half open: x + w and y + h are not visited. It must lie inside the surface,
    // since nothing is clipped here. Each comparison adds 0 or 1 to the count.
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) n += At(i, j) != background;
    return n;
  }
  const wxImage& Image() const { return m_image; }

 private:
  wxBitmap m_bitmap;
  wxImage m_image;
};

// Compares colour only; a wxImage keeps alpha in a separate plane, which SameBitmap checks for
// typeset bitmaps.
bool SamePixels(const wxImage& a, const wxImage& b) {
  // Needed before the comparison, which walks both buffers by the length of the first one and
  // would run past a smaller second image.
  if (a.GetSize() != b.GetSize()) return false;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
  return std::equal(a.GetData(), a.GetData() + n, b.GetData());
}

// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with 2,
// channel values 100 and 102 match, while 100 and 103 do not.
bool Near(ARGB a, ARGB b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // Both channels become signed before subtracting; as unsigned values, 5 - 7 would wrap to a
    // huge number instead of giving -2.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Blends linearly per channel: t = 0 gives a and t = 1 gives b. Adding 0.5 rounds to the nearest
// value: from 0x0A to 0xAB at t = 0.5, 10 + 80.5 + 0.5 gives 91, or 0x5B.
ARGB Mix(ARGB a, ARGB b, double t) {
  ARGB out = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<ARGB>(ca + (cb - ca) * t + 0.5) << shift;
  }
  return out;
}

// An image file in memory, made from ARGB pixels.
std::unique_ptr<CImageSource> MakePicture(int w, int h, const std::vector<ARGB>& pixels,
                                          wxBitmapType type = wxBITMAP_TYPE_PNG) {
  // The third argument skips clearing the image, which is fine because the loop below sets each
  // pixel. The pixels are row by row, so the vector must hold at least w * h of them.
  wxImage image(w, h, false);
  // Only PNG pictures get an alpha channel. For other types the top byte of the given pixels is
  // dropped, which lets the tests cover pictures with and without alpha.
  const bool alpha = type == wxBITMAP_TYPE_PNG;
  if (alpha) image.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const ARGB p = pixels[static_cast<size_t>(y * w + x)];
      image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      if (alpha) image.SetAlpha(x, y, static_cast<unsigned char>(p >> 24));
    }
  // wxImage can save a format only once its handler is registered, so this comes before SaveFile.
  EnsurePainterImageHandlers();
  wxMemoryOutputStream out;
  EXPECT_TRUE(image.SaveFile(out, type));
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  auto source = std::make_unique<CImageSource>();
  // The checks here are EXPECT rather than ASSERT because ASSERT needs a function that returns
  // void. CWidgetImage is given the raw pointer, so callers keep the returned owner in a local
  // while they draw.
  EXPECT_TRUE(source->LoadFromBytes(bytes));
  return source;
}

// Sets the kind alone. Kinds that need a colour or a pixel position get it afterwards, as
// ColourKeyTransparency does.
tagTransparency Kind(int kind) {
  tagTransparency t;
  t.kind = kind;
  return t;
}

// Stands in for the widget behind a label. Tests change zoomIndex and size directly between draws
// to see the label follow its owner.
class LabelOwner : public IWidgetLabelOwner {
 public:
  int zoomIndex = 2;
  tagDimension size{80, 40};
  int GetLabelZoomIndex() const override { return zoomIndex; }
  tagDimension GetLabelSizeAtZoom(int index) const override {
    // Scaled sizes are cut to whole pixels rather than rounded, using the painters' own zoom table
    // and ScaleTrunc.
    const float f = PainterZoomFactor(index);
    return {ScaleTrunc(size.width, f), ScaleTrunc(size.height, f)};
  }
};

class PaintersDraw : public ::testing::Test {
 protected:
  // The page geometry is static, and FrameWithBackgroundPicture shrinks it to 8 x 6. Without the
  // reset, later tests that rely on the default page would clip their pictures differently.
  void SetUp() override { CPageChromeGeometry::Reset(); }
  void TearDown() override { ClearPainterImageCache(); }
};

// ---- markers, grid, border -------------------------------------------------------

TEST_F(PaintersDraw, SelectionMarkers) {
  const struct {
    int kind;
    ARGB outer;
  } kinds[] = {
      {MARKER_HIGHLIGHT, 0xFFFF0000}, {MARKER_SELECTED, 0xFF0000FF}, {MARKER_PRIMARY, 0xFFFF0000}};
  for (const auto& k : kinds) {
    Surface s(40, 40);
    // The far corner of a marker is inclusive: x 5 with width 10 and y 5 with height 8 puts the
    // last outline pixel at (15, 13), so the outline covers 11 x 9 pixels. A white ring lies
    // directly inside it, from (6, 6) to (14, 12).
    s.Paint([&](wxGraphicsContext* gc) {
      EXPECT_EQ(CSelectionPens::GetInstance()->DrawMarker(gc, 5, 5, 10, 8, k.kind), 0);
    });
    EXPECT_EQ(s.At(5, 5), k.outer);
    EXPECT_EQ(s.At(15, 13), k.outer);
    EXPECT_EQ(s.At(10, 13), k.outer);
    EXPECT_EQ(s.At(6, 6), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(14, 12), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(10, 9), kBackground) << "the inside stays";
    EXPECT_EQ(s.At(16, 5), kBackground);
    EXPECT_EQ(s.At(5, 14), kBackground);
  }
  // A width of 1 collapses the marker to a single column. With the inclusive end, height 5 from y
  // = 2 covers rows 2 to 7, which makes six pixels, the last at (3, 7).
  Surface line(20, 20);
  line.Paint(
      [](wxGraphicsContext* gc) { CSelectionPens::GetInstance()->DrawMarker(gc, 3, 2, 1, 5, 3); });
  EXPECT_EQ(line.Painted(0, 0, 20, 20), 6);
  EXPECT_EQ(line.At(3, 7), 0xFFFF0000u);
}

TEST_F(PaintersDraw, GridDotsAndBorder) {
  CPageGridBorder* grid = CPageGridBorder::GetInstance();
  // Three dots across and one down split the 100 x 100 page evenly: 100 / 4 puts them at x = 25,
  // 50 and 75, and 100 / 2 at y = 50. The 5 is the inset of the border, which runs from 5 to 100 -
  // 5 - 1 = 94.
  grid->SetSettings(3, 1, 5, false);
  Surface s(110, 110);
  s.Paint([&](wxGraphicsContext* gc) {
    EXPECT_EQ(grid->DrawGrid(gc, {0, 0, 100, 100}, 1.0f), 0);
    EXPECT_EQ(grid->DrawBorder(gc, {0, 0, 100, 100}, 1.0f), 0);
  });
  // A dot is a 2 x 2 block whose top left pixel sits on the grid point: black there, grey to the
  // right and below, white on the diagonal.
  for (int X : {25, 50, 75}) {
    EXPECT_EQ(s.At(X, 50), 0xFF000000u) << X;
    EXPECT_EQ(s.At(X + 1, 50), 0xFFBEBEBEu) << X;
    EXPECT_EQ(s.At(X, 51), 0xFFBEBEBEu) << X;
    EXPECT_EQ(s.At(X + 1, 51), 0xFFFFFFFFu) << X;
    EXPECT_EQ(s.At(X - 1, 50), kBackground) << X;
    EXPECT_EQ(s.At(X, 49), kBackground) << X;
  }
  // The counted square runs from 6 to 93, just inside the border line, so border pixels do not
  // enter the total.
  EXPECT_EQ(s.Painted(6, 6, 88, 88), 12) << "three dots of four pixels, nothing else inside";
  EXPECT_EQ(s.At(5, 5), 0xFF0000FFu);
  EXPECT_EQ(s.At(94, 94), 0xFF0000FFu);
  EXPECT_EQ(s.At(50, 94), 0xFF0000FFu);
  EXPECT_EQ(s.At(95, 95), kBackground);
  EXPECT_EQ(s.At(4, 4), kBackground);
  // The settings live in the singleton, so it is destroyed to keep this grid out of other tests.
  CPageGridBorder::DestroyInstance();
}

// ---- widget pictures ---------------------------------------------------------------

TEST_F(PaintersDraw, ImageScalingAtEveryZoom) {
  // The four colours all differ, so a swapped row or column shows up. The second entry combines
  // green and blue into cyan, 0xFF00FFFF.
  const std::vector<ARGB> quad = {0xFFFF0000, 0xFF00FF00 | 0xFF0000FF, 0xFF0000FF, 0xFFFFFF00};
  auto picture = MakePicture(2, 2, quad);
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f}) {
    CWidgetImage image(picture.get(), tagColor(255, 0, 0, 0));
    image.SetTransparency(Kind(TRANSPARENCY_NONE));
    image.SetZoomFactor(f);
    const int n = static_cast<int>(2 * f);
    ASSERT_EQ(image.GetScaledSize(), (tagDimension{n, n}));
    // The picture is drawn at (2, 2) on a surface four pixels larger, leaving a margin that shows
    // any painting outside the scaled size.
    Surface s(n + 4, n + 4);
    s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 2, 2), 0); });
    const int k = static_cast<int>(f);
    // Whole factors must repeat pixels without smoothing, so each picture pixel becomes a sharp k
    // x k block. At factor 3, x = 4 and y = 1 fall in column 4 / 3 = 1 and row 1 / 3 = 0, so
    // quad[1] is expected.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        EXPECT_EQ(s.At(2 + x, 2 + y), quad[static_cast<size_t>((y / k) * 2 + x / k)])
            << f << " " << x << "," << y;
    EXPECT_EQ(s.Painted(0, 0, n + 4, 2), 0);
    EXPECT_EQ(s.Painted(2 + n, 0, 2, n + 4), 0);
  }
  // At 0.5 each quarter of a 4 x 4 picture becomes one pixel.
  std::vector<ARGB> big(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      big[static_cast<size_t>(y * 4 + x)] = quad[static_cast<size_t>((y / 2) * 2 + x / 2)];
  auto large = MakePicture(4, 4, big);
  CWidgetImage half(large.get(), tagColor());
  half.SetZoomFactor(0.5f);
  ASSERT_EQ(half.GetScaledSize(), (tagDimension{2, 2}));
  Surface s(6, 6);
  s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(half.Draw(gc, 2, 2), 0); });
  // Reduction averages or samples neighbouring pixels, so a difference of 2 per channel is
  // accepted here, unlike the exact match demanded when enlarging.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_TRUE(Near(s.At(2 + x, 2 + y), quad[static_cast<size_t>(y * 2 + x)], 2))
          << x << "," << y;
  EXPECT_EQ(s.Painted(4, 0, 2, 6), 0);
}

TEST_F(PaintersDraw, ColourKeyTransparency) {
  constexpr ARGB magenta = 0xFFFF00FF, red = 0xFFFF0000;
  // MakePicture writes alpha for PNG but not for BMP, so the colour key is tested on pictures with
  // and without an alpha channel.
  for (wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_BMP}) {
    auto picture = MakePicture(3, 1, {magenta, red, magenta}, type);
    struct {
      tagTransparency t;
      std::vector<ARGB> expected;
    } cases[] = {
        {Kind(TRANSPARENCY_NONE), {magenta, red, magenta}},
        {Kind(TRANSPARENCY_UPPERLEFT), {kBackground, red, kBackground}},
        {Kind(TRANSPARENCY_COLOR), {magenta, kBackground, magenta}},
        {Kind(TRANSPARENCY_PIXEL), {kBackground, red, kBackground}},
    };
    // These two kinds need a parameter. COLOR keys out red, so only the middle pixel vanishes.
    // PIXEL takes its key from (2, 0), which is magenta, so both outer pixels vanish, not just the
    // one named.
    cases[2].t.color = tagColor(255, 255, 0, 0);
    cases[3].t.pixel = {2, 0};
    for (const auto& c : cases) {
      CWidgetImage image(picture.get(), tagColor());
      image.SetTransparency(c.t);
      image.SetZoomFactor(2.0f);
      Surface s(8, 4);
      s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 1, 1), 0); });
      // At factor 2 from (1, 1), picture pixel i covers columns 1 + 2i and 2 + 2i in rows 1 and 2.
      // Checking two opposite corners of that block catches a mask that is scaled or shifted
      // differently from the colours.
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.At(1 + 2 * i, 1), c.expected[i])
            << type << " kind " << c.t.kind << " pixel " << i;
        EXPECT_EQ(s.At(2 + 2 * i, 2), c.expected[i])
            << type << " kind " << c.t.kind << " pixel " << i;
      }
    }
  }
}

TEST_F(PaintersDraw, AlphaTransparency) {
  // A transparent red pixel and an opaque blue one.
  auto picture = MakePicture(2, 1, {0x00FF0000, 0xFF0000FF});
  CWidgetImage image(picture.get(), tagColor());
  image.SetTransparency(Kind(TRANSPARENCY_NONE));
  Surface opaque(4, 3);
  opaque.Paint([&](wxGraphicsContext* gc) { image.Draw(gc, 1, 1); });
  EXPECT_EQ(opaque.At(1, 1), 0xFFFF0000u) << "NONE paints every pixel opaque";
  EXPECT_EQ(opaque.At(2, 1), 0xFF0000FFu);
  image.SetTransparency(Kind(TRANSPARENCY_BITMAP));
  Surface own(4, 3);
  own.Paint([&](wxGraphicsContext* gc) { image.Draw(gc, 1, 1); });
  EXPECT_EQ(own.At(1, 1), kBackground) << "BITMAP keeps the picture's alpha";
  EXPECT_EQ(own.At(2, 1), 0xFF0000FFu);
  // The preview routine paints the same way into any rectangle.
  Surface preview(12, 6);
  // Here the target is given as a rectangle instead of a zoom factor. A null picture is reported
  // by a nonzero result and leaves the earlier painting intact.
  preview.Paint([&](wxGraphicsContext* gc) {
    EXPECT_EQ(DrawTransparentImage(gc, picture.get(), {0, 0, 2, 1}, Kind(TRANSPARENCY_BITMAP)), 0);
    EXPECT_NE(DrawTransparentImage(gc, nullptr, {0, 0, 2, 1}, Kind(TRANSPARENCY_BITMAP)), 0);
  });
  EXPECT_EQ(preview.At(0, 0), kBackground);
  EXPECT_EQ(preview.At(1, 0), 0xFF0000FFu);
}

TEST_F(PaintersDraw, FillAndMarkersOfWidgetImages) {
  // Without a picture the widget is a plain rectangle in its own colour. Size 10 x 5 at factor 2
  // makes 20 x 10 pixels, from (3, 4) to (22, 13), which is the 200 counted below.
  CWidgetImage image(nullptr, tagColor(255, 200, 100, 50));
  image.SetSize({10, 5});
  image.SetZoomFactor(2.0f);
  Surface s(30, 20);
  s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 3, 4), 0); });
  EXPECT_EQ(s.At(3, 4), 0xFFC86432u);
  EXPECT_EQ(s.At(22, 13), 0xFFC86432u);
  EXPECT_EQ(s.Painted(0, 0, 30, 20), 200);

  // Primary above factor 1: the marker runs one pixel in from the top left.
  Surface p(30, 20);
  // The marker's far corner lands at (23, 14), one pixel beyond the fill's last pixel (22, 13),
  // while the fill stays visible at (3, 4).
  p.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.DrawPrimary(gc, 3, 4), 0); });
  EXPECT_EQ(p.At(3, 4), 0xFFC86432u);
  EXPECT_EQ(p.At(4, 5), 0xFFFF0000u);
  EXPECT_EQ(p.At(23, 14), 0xFFFF0000u);
  EXPECT_EQ(p.At(5, 6), 0xFFFFFFFFu);
  EXPECT_EQ(p.At(22, 13), 0xFFFFFFFFu);
  EXPECT_EQ(p.At(12, 9), 0xFFC86432u);
  // At factor 1 the marker is not shifted: it follows the edge of the 10 x 5 fill exactly, from
  // (3, 4) to (12, 8).
  image.SetZoomFactor(1.0f);
  Surface q(30, 20);
  q.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.DrawSelected(gc, 3, 4), 0); });
  EXPECT_EQ(q.At(3, 4), 0xFF0000FFu);
  EXPECT_EQ(q.At(12, 8), 0xFF0000FFu);
  EXPECT_EQ(q.At(13, 8), kBackground);

  // A picture that cannot be decoded paints nothing and gets no marker.
  auto good = MakePicture(4, 4, std::vector<ARGB>(16, 0xFF123456));
  std::vector<std::uint8_t> bytes = good->GetBytes();
  // A PNG starts with an 8-byte signature and a 25-byte header chunk, so 40 bytes keep the
  // picture's dimensions but cut off its pixel data. The minimum stops resize from padding a
  // shorter file with zeros.
  bytes.resize(std::min<size_t>(bytes.size(), 40));
  CImageSource broken;
  // Loading may already refuse the cut bytes, in which case there is nothing to draw. Only if it
  // accepts them does the failure have to surface when drawing.
  if (broken.LoadFromBytes(bytes)) {
    CWidgetImage bad(&broken, tagColor());
    Surface b(10, 10);
    b.Paint([&](wxGraphicsContext* gc) { EXPECT_NE(bad.DrawHighlighted(gc, 1, 1), 0); });
    EXPECT_EQ(b.Painted(0, 0, 10, 10), 0);
  }
}

TEST_F(PaintersDraw, PicturesArePreparedOnceAndShared) {
  const std::vector<ARGB> pixels(64 * 64, 0xFF336699);
  auto first = MakePicture(64, 64, pixels);
  CImageSource second;
  // The copy is a separate CImageSource with the same content, so sharing cannot depend on both
  // widgets pointing at one object.
  ASSERT_TRUE(second.CopyFrom(*first));
  // The entry counts below are absolute, so the cache has to be empty before anything is drawn.
  ClearPainterImageCache();
  CWidgetImage a(first.get(), tagColor()), b(&second, tagColor());
  a.SetTransparency(Kind(TRANSPARENCY_UPPERLEFT));
  b.SetTransparency(Kind(TRANSPARENCY_UPPERLEFT));
  Surface s(140, 70);
  s.Paint([&](wxGraphicsContext* gc) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(a.Draw(gc, 0, 0), 0);
      EXPECT_EQ(b.Draw(gc, 70, 0), 0);
    }
  });
  EXPECT_EQ(GetPainterImageCacheEntries(), 1u) << "same picture, same size: one prepared copy";
  // A prepared copy belongs to one size, so the new factor adds a second entry beside the existing
  // one.
  a.SetZoomFactor(2.0f);
  Surface big(140, 140);
  big.Paint([&](wxGraphicsContext* gc) { a.Draw(gc, 0, 0); });
  EXPECT_EQ(GetPainterImageCacheEntries(), 2u);
  // Every pixel is the key colour, so the keyed picture paints nothing.
  EXPECT_EQ(s.Painted(0, 0, 140, 70), 0);
}

// ---- chrome -----------------------------------------------------------------------

TEST_F(PaintersDraw, TitleGradientAndCloseButton) {
  // One title object serves all the drawings in this test, so its zoom factor has to be put back
  // to 1 before the last one.
  CPageTitle title;
  title.SetText("Living room - Main");
  for (int state : {0, 1, 2, 3}) {
    Surface s(660, 40);
    s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(title.Draw(gc, state), 0); });
    const tagTitleColors c = GetTitleColors(state);
    // At factor 1 the bar is 642 x 32 pixels with a black outline, so (641, 31) is its last pixel
    // and column 642 and row 32 are already background.
    EXPECT_EQ(s.At(0, 0), 0xFF000000u);
    EXPECT_EQ(s.At(641, 31), 0xFF000000u);
    EXPECT_EQ(s.At(642, 10), kBackground);
    EXPECT_EQ(s.At(10, 32), kBackground);
    // The top rows hold no text: pure gradient.
    for (int x : {2, 160, 320, 480, 600})
      EXPECT_TRUE(Near(s.At(x, 1), Mix(c.left, c.right, x / 642.0), 6)) << state << " at " << x;
    // The close button: a face with a cross in the middle.
    const tagCanvasRect b = title.GetCloseButtonRect();
    // The raised button has a white edge at its top left. The face is sampled near the lower left
    // corner, clear of both that edge and the cross.
    EXPECT_EQ(s.At(b.x, b.y), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(b.x + 3, b.Bottom() - 4), 0xFFD4D0C8u);
    EXPECT_EQ(s.At(b.x + b.width / 2, b.y + b.height / 2), 0xFF000000u);
    // Some text was drawn between the left edge and the close button.
    EXPECT_GT(s.Painted(4, 8, 300, 16, 0), 0);
  }
  // The close button keeps its face and cross at every factor.
  for (float f : {0.5f, 2.0f, 4.0f}) {
    title.SetZoomFactor(f);
    const tagCanvasRect r = title.GetRect();
    Surface z(r.width + 4, r.height + 4);
    z.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(title.Draw(gc, 0), 0); });
    const tagCanvasRect b = title.GetCloseButtonRect();
    EXPECT_EQ(z.At(b.x + 2, b.Bottom() - 3), 0xFFD4D0C8u) << f;
    EXPECT_EQ(z.At(b.x + b.width / 2, b.y + b.height / 2), 0xFF000000u) << f;
    // The sample sits a few pixels left of the close button, near the right end of the gradient,
    // where a blend computed from an unscaled width would be clearly off. The two colours are the
    // ends for state 0.
    EXPECT_TRUE(Near(z.At(r.Right() - 1 - b.width - 6, r.y + 1),
                     Mix(0xFF0A246A, 0xFFABCAF0, (r.width - 1 - b.width - 6.0) / r.width), 8))
        << f;
    EXPECT_EQ(z.At(r.Right(), r.y), kBackground) << f;
  }
  title.SetZoomFactor(1.0f);
  Surface pushed(660, 40);
  // State 4 keeps the colours of state 0 and only changes the button, whose top left edge turns
  // from white to dark.
  pushed.Paint([&](wxGraphicsContext* gc) { title.Draw(gc, 4); });
  const tagCanvasRect b = title.GetCloseButtonRect();
  EXPECT_EQ(pushed.At(b.x, b.y), 0xFF404040u) << "held down: sunk";
  EXPECT_TRUE(Near(pushed.At(2, 1), GetTitleColors(0).left, 6));
}

TEST_F(PaintersDraw, FrameWithBackgroundPicture) {
  CPageChromeGeometry::SetPageSize({8, 6});
  CPageFrame frame;
  frame.SetBackgroundColor(0xFF0000);  // COLORREF 0x00BBGGRR: blue
  frame.SetPosition(2, 2);
  frame.SetZoomFactor(2.0f);
  // An 8 x 6 page at factor 2 gives a 16 x 12 interior. The one-pixel outline around it makes 18 x
  // 14, from (2, 2) to (19, 15), with the interior from (3, 3) to (18, 14).
  Surface s(24, 20);
  s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(frame.Draw(gc), 0); });
  EXPECT_EQ(s.At(2, 2), 0xFF000000u);
  EXPECT_EQ(s.At(19, 15), 0xFF000000u);
  EXPECT_EQ(s.At(3, 3), 0xFF0000FFu);
  EXPECT_EQ(s.At(18, 14), 0xFF0000FFu);
  EXPECT_EQ(s.At(20, 16), kBackground);

  auto picture = MakePicture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFFFFFFFF});
  frame.SetBackgroundImage(picture.get());
  Surface p(24, 20);
  p.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(frame.Draw(gc), 0); });
  // Inner rectangle (3, 3, 16, 12): each picture pixel an 8 x 6 block.
  EXPECT_EQ(p.At(3, 3), 0xFFFF0000u);
  EXPECT_EQ(p.At(10, 8), 0xFFFF0000u);
  EXPECT_EQ(p.At(11, 3), 0xFF00FF00u);
  EXPECT_EQ(p.At(3, 9), 0xFFFFFF00u);
  EXPECT_EQ(p.At(18, 14), 0xFFFFFFFFu);
  EXPECT_EQ(p.At(2, 2), 0xFF000000u);
}

// ---- what the screen shows of a picture --------------------------------------------

// An element placed partly off the page: only the part of its picture on
// the remote's screen is read and painted, where the whole picture would
// have put it.
TEST_F(PaintersDraw, OnlyThePartOnTheScreenIsPaintedInItsPlace) {
  // Each pixel encodes its own position: red is 40 times the column and green 60 times the row.
  // Pixel (5, 3) is 0xFFC8B409, so a part that is painted shifted cannot match by accident.
  std::vector<ARGB> pixels(6 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      pixels[static_cast<size_t>(y * 6 + x)] =
          0xFF000000 | static_cast<ARGB>(40 * x) << 16 | static_cast<ARGB>(60 * y) << 8 | 9;
  auto picture = MakePicture(6, 4, pixels);
  struct Case {
    tagPosition origin;
    float zoom;
    int left, top, right, bottom;  // the picture's pixels on the screen
  };
  // The page is 640 x 480. An origin of (-2, -1) hides two columns and one row, and at (636, 478)
  // only 640 - 636 = 4 columns and 480 - 478 = 2 rows remain. The bounds count picture pixels, so
  // they are the same at factor 2.
  const Case cases[] = {
      {{-2, -1}, 1.0f, 2, 1, 6, 4},
      {{-2, -1}, 2.0f, 2, 1, 6, 4},
      {{636, 478}, 1.0f, 0, 0, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin.x);
    CWidgetImage image(picture.get(), tagColor());
    image.SetTransparency(Kind(TRANSPARENCY_BITMAP));
    // The origin is the element's place on the page and decides what is visible. The (5, 5) passed
    // to Draw is the place on the canvas; the two are independent.
    image.SetOrigin(c.origin);
    image.SetZoomFactor(c.zoom);
    const int k = static_cast<int>(c.zoom);
    Surface s(40, 30);
    s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 5, 5), 0); });
    for (int y = 0; y < 4 * k; ++y)
      for (int x = 0; x < 6 * k; ++x) {
        const int px = x / k, py = y / k;
        const bool shown = px >= c.left && px < c.right && py >= c.top && py < c.bottom;
        EXPECT_EQ(s.At(5 + x, 5 + y),
                  shown ? pixels[static_cast<size_t>(py * 6 + px)] : kBackground)
            << x << "," << y;
      }
  }
  // Entirely off the screen: nothing is read or painted, and that is no
  // failure (a selection marker still follows).
  CWidgetImage away(picture.get(), tagColor());
  // Column 700 lies beyond the 640-pixel page, so no part of the picture is visible.
  away.SetOrigin({700, 10});
  Surface s(20, 20);
  s.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(away.Draw(gc, 2, 2), 0); });
  EXPECT_EQ(s.Painted(0, 0, 20, 20), 0);
  Surface marked(20, 20);
  marked.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(away.DrawSelected(gc, 2, 2), 0); });
  EXPECT_GT(marked.Painted(0, 0, 20, 20), 0);
}

// A picture whose reading costs more than a moment is read by the worker:
// the canvas paints nothing in its place meanwhile and the picture once it
// is made.
TEST_F(PaintersDraw, ALargePictureIsPaintedOnceTheWorkerHasReadIt) {
  auto picture = MakePicture(2100, 2100, std::vector<ARGB>(2100 * 2100, 0xFF3366CC));
  CWidgetImage image(picture.get(), tagColor());
  image.SetTransparency(Kind(TRANSPARENCY_NONE));
  image.SetZoomFactor(0.5f);
  Surface first(340, 260);
  // Draw reports success although nothing is painted yet, so callers must not take 0 as proof that
  // the picture is on the canvas.
  first.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 0, 0), 0); });
  EXPECT_EQ(first.Painted(0, 0, 340, 260), 0);
  // Waits for the background reading to end, with a limit so that a stuck worker fails the test
  // instead of hanging it. The picture appears only when it is drawn again.
  ASSERT_TRUE(imagedecode::CPictureWorker::Instance().WaitIdle(std::chrono::seconds(60)));
  Surface then(340, 260);
  then.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(image.Draw(gc, 0, 0), 0); });
  // A screen of it at half size.
  EXPECT_EQ(then.At(0, 0), 0xFF3366CCu);
  EXPECT_EQ(then.At(319, 239), 0xFF3366CCu);
  EXPECT_EQ(then.At(320, 240), kBackground);
}

// ---- icons and labels ---------------------------------------------------------------

TEST_F(PaintersDraw, ActionIconsAtTheButtonsCorner) {
  CDataManager m;
  std::unique_ptr<CButtonElement> button(m.CreateButton());
  // Paired with the Release further down, which runs before the unique_ptr gives up the button.
  button->AddRef();  // referenced, no action, no script
  CActionIconOverlay* overlay = CActionIconOverlay::GetInstance();
  // This mask and the later 0x7F differ only in bit 0. With that bit clear the icons of this
  // button appear; with it set they are gone.
  overlay->SetShowMask(0x7E);
  Surface s(40, 40);
  s.Paint([&](wxGraphicsContext* gc) {
    EXPECT_EQ(overlay->Draw(gc, 0, 0, 30, 30, button.get(), 2), 0);
  });
  // Icons are 9 x 9 and lie one pixel in from the button's top and right edges: 30 - 1 - 9 = 20
  // for the rightmost one and 20 - 9 = 11 for its neighbour. The two checks after these confirm
  // that nothing else is touched.
  EXPECT_GT(s.Painted(20, 1, 9, 9), 20) << "icon 1 at the right edge";
  EXPECT_GT(s.Painted(11, 1, 9, 9), 20) << "icon 0 left of it";
  EXPECT_EQ(s.Painted(0, 0, 11, 40), 0);
  EXPECT_EQ(s.Painted(0, 10, 40, 30), 0);
  overlay->SetShowMask(0x7F);
  Surface hidden(40, 40);
  hidden.Paint([&](wxGraphicsContext* gc) { overlay->Draw(gc, 0, 0, 30, 30, button.get(), 2); });
  EXPECT_EQ(hidden.Painted(0, 0, 40, 40), 0);
  button->Release();
  // The mask is kept in the singleton, so it goes away with it.
  CActionIconOverlay::DestroyInstance();
  const wxBitmap icon = GetActionIconBitmap(ACTIONICON_SCRIPT);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 9);
  EXPECT_EQ(GetActionIconBitmap(ACTIONICON_SCRIPT, true).GetHeight(), 15);
  // An index without an icon yields an invalid bitmap, so callers have to test IsOk before using
  // the result.
  EXPECT_FALSE(GetActionIconBitmap(9).IsOk());
}

TEST_F(PaintersDraw, DeviceFontAndLabels) {
  EXPECT_TRUE(RegisterDeviceFont()) << "the build stages the device font";
  EXPECT_TRUE(IsDeviceFontRegistered());
  // A font file that cannot be loaded makes the call return false, and the font registered before
  // stays usable, as the next checks show.
  EXPECT_FALSE(RegisterDeviceFont(std::filesystem::path("/nonexistent/font.ttf")));
  const wxFont font = GetDeviceFont(16);
  ASSERT_TRUE(font.IsOk());
  EXPECT_EQ(font.GetFaceName(), GetDeviceFontFaceName());
  EXPECT_EQ(GetLabelFont(8).GetPixelSize().GetHeight(),
            GetLabelFont(10).GetPixelSize().GetHeight());
  // Size 9 has no entry in the font table and gives an invalid font instead of the nearest size.
  EXPECT_FALSE(GetLabelFont(9).IsOk());
  const wxFont dialog = GetDeviceDialogFont();
  ASSERT_TRUE(dialog.IsOk());
  EXPECT_EQ(dialog.GetPointSize(), 10);
  EXPECT_EQ(dialog.GetFaceName(), GetDeviceFontFaceName());

  LabelOwner owner;
  // The blank line between the words counts as a line of its own, hence three origins. Alignment 1
  // centres the text, so the origin's x is half the widget's width, 80 / 2 = 40.
  CWidgetLabel label(&owner, "Play\r\n\r\nStop", {1, 1}, tagColor(255, 255, 255, 255),
                     tagFont{"STANDARD", 16});
  Surface s(200, 100, 0xFF000000);
  s.Paint([&](wxGraphicsContext* gc) {
    EXPECT_EQ(label.Draw(gc, {10, 10, 80, 40}, {0, 0, 200, 100}), 0);
  });
  EXPECT_GT(s.Painted(10, 10, 80, 40, 0xFF000000), 20);
  EXPECT_EQ(s.Painted(90, 0, 110, 100, 0xFF000000), 0) << "nothing outside the widget";
  EXPECT_EQ(s.Painted(0, 50, 200, 50, 0xFF000000), 0);
  ASSERT_EQ(label.GetLineOrigins(1).size(), 3u);
  EXPECT_FLOAT_EQ(label.GetLineOrigins(1)[0].x, 40.0f);

  // At factor 4 the same typeset text covers the widget's larger rectangle.
  owner.zoomIndex = 5;
  Surface z(400, 200, 0xFF000000);
  z.Paint([&](wxGraphicsContext* gc) { label.Draw(gc, {0, 0, 320, 160}, {0, 0, 400, 200}); });
  // The area is sixteen times larger, so demanding more than four times the painted pixels leaves
  // ample room for differences at the smoothed edges of the letters.
  EXPECT_GT(z.Painted(0, 0, 320, 160, 0xFF000000), 4 * s.Painted(10, 10, 80, 40, 0xFF000000));
  EXPECT_EQ(label.GetLineOrigins(4).size(), 3u);

  // Size 8 is typeset at 10 pixels: the same picture as size 10.
  owner.zoomIndex = 2;
  CWidgetLabel eight(&owner, "Ag", {0, 0}, tagColor(255, 255, 255, 255), tagFont{"STANDARD", 8});
  CWidgetLabel ten(&owner, "Ag", {0, 0}, tagColor(255, 255, 255, 255), tagFont{"STANDARD", 10});
  // Size 12 is the control: it has to differ from size 10, or the equality of 8 and 10 would prove
  // nothing.
  CWidgetLabel twelve(&owner, "Ag", {0, 0}, tagColor(255, 255, 255, 255), tagFont{"STANDARD", 12});
  Surface s8(100, 50, 0xFF000000), s10(100, 50, 0xFF000000), s12(100, 50, 0xFF000000);
  s8.Paint([&](wxGraphicsContext* gc) { eight.Draw(gc, {0, 0, 80, 40}, {0, 0, 100, 50}); });
  s10.Paint([&](wxGraphicsContext* gc) { ten.Draw(gc, {0, 0, 80, 40}, {0, 0, 100, 50}); });
  s12.Paint([&](wxGraphicsContext* gc) { twelve.Draw(gc, {0, 0, 80, 40}, {0, 0, 100, 50}); });
  EXPECT_GT(s8.Painted(0, 0, 100, 50, 0xFF000000), 0);
  EXPECT_TRUE(SamePixels(s8.Image(), s10.Image()));
  EXPECT_FALSE(SamePixels(s12.Image(), s10.Image()));

  // A clip that misses the widget, or a size outside the font table, paints nothing.
  Surface none(200, 100, 0xFF000000);
  CWidgetLabel nine(&owner, "Play", {1, 1}, tagColor(255, 255, 255, 255), tagFont{"STANDARD", 9});
  owner.zoomIndex = 2;
  none.Paint([&](wxGraphicsContext* gc) {
    // The widget covers columns 10 to 89 and the clip starts at 90, so they touch without
    // overlapping. Both this and the missing font size count as success with nothing painted.
    EXPECT_EQ(label.Draw(gc, {10, 10, 80, 40}, {90, 0, 50, 50}), 0);
    EXPECT_EQ(nine.Draw(gc, {10, 10, 80, 40}, {0, 0, 200, 100}), 0);
  });
  EXPECT_EQ(none.Painted(0, 0, 200, 100, 0xFF000000), 0);
}

// ---- typesetting straight into the drawing surface, shared labels -------------

// A label typeset the slow way: into a transparent image, cut by
// MakeTextBitmap. The label must have been drawn once (its layout rectangle).
tagTextBitmap TypesetThroughImage(CWidgetLabel& label, int w, int h) {
  wxImage image = MakeTypesetImage(w, h);
  {
    // The inner scope matters: a context made on a wxImage writes its pixels back when it is
    // destroyed, so the image must not be read before then.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    label.Layout(gc.get());
    label.DrawText(gc.get());
  }
  return MakeTextBitmap(image);
}

// Runs the same Layout and DrawText steps as TypesetThroughImage, but Finish takes the bitmap
// directly from the surface, without a wxImage in between.
tagTextBitmap TypesetOnSurface(CWidgetLabel& label, int w, int h) {
  CTypesetSurface surface(w, h);
  EXPECT_NE(surface.GetContext(), nullptr) << "the GTK renderer is cairo";
  label.Layout(surface.GetContext());
  label.DrawText(surface.GetContext());
  return surface.Finish();
}

// Colour and alpha of every pixel of a typeset bitmap.
bool SameBitmap(const tagTextBitmap& a, const tagTextBitmap& b) {
  // The two rectangles must agree as well as the pixels, since PaintTextBitmap places the bitmap
  // from the same structure. If both bitmaps are null they count as equal, and the early return
  // avoids converting them.
  if (!(a.full == b.full) || !(a.part == b.part) || a.bitmap.IsNull() != b.bitmap.IsNull())
    return false;
  if (a.bitmap.IsNull()) return true;
  const wxImage ia = a.bitmap.ConvertToImage(), ib = b.bitmap.ConvertToImage();
  if (ia.GetSize() != ib.GetSize() || ia.HasAlpha() != ib.HasAlpha()) return false;
  const size_t n = static_cast<size_t>(ia.GetWidth()) * ia.GetHeight();
  // Colour takes three bytes per pixel and alpha one. Both images are known to agree on having
  // alpha at this point, so the second comparison reads either both planes or neither.
  return std::equal(ia.GetData(), ia.GetData() + n * 3, ib.GetData()) &&
         (!ia.HasAlpha() || std::equal(ia.GetAlpha(), ia.GetAlpha() + n, ib.GetAlpha()));
}

TEST_F(PaintersDraw, SurfaceTypesetEqualsTheImageRoute) {
  RegisterDeviceFont();
  // The cases vary alignment (0 left or top, 1 centre, 2 right or bottom), odd sizes, overflow,
  // blank text and alpha. Low alpha is the delicate one: cairo stores colours multiplied by alpha,
  // so at alpha 3 a channel of 250 is kept as about 3, and both routes must lose the same
  // precision.
  const struct {
    const char* text;
    tagTextAlignment align;
    tagColor color;
    int fontSize;
    tagDimension size;
  } cases[] = {
      {"Play", {1, 1}, tagColor(255, 255, 255, 255), 16, {80, 40}},
      {"Line 17\r\nPage 1", {1, 1}, tagColor(255, 255, 255, 255), 12, {64, 64}},
      {"Left\r\n\r\ntop", {0, 0}, tagColor(255, 200, 30, 60), 10, {37, 23}},
      {"Right bottom", {2, 2}, tagColor(255, 0, 0, 0), 24, {61, 45}},
      {"Half see-through", {1, 2}, tagColor(128, 20, 220, 90), 14, {90, 31}},
      {"Faint", {2, 0}, tagColor(3, 250, 250, 250), 20, {50, 50}},
      {"Ag\xe9\xfc", {1, 1}, tagColor(200, 10, 10, 250), 8, {33, 17}},
      {"Wider than the widget by far", {1, 1}, tagColor(255, 255, 255, 0), 18, {40, 20}},
      {"   ", {1, 1}, tagColor(255, 255, 255, 255), 12, {30, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LabelOwner owner;
    owner.size = c.size;
    CWidgetLabel label(&owner, c.text, c.align, c.color, tagFont{"STANDARD", c.fontSize});
    const tagCanvasRect rect{0, 0, c.size.width, c.size.height};
    // The surface has room for the doubled label plus its offset of up to 3 pixels. Its colour is
    // neither black nor white, so labels in either colour, and partly transparent ones, show
    // against it.
    Surface drawn(2 * c.size.width + 4, 2 * c.size.height + 4, 0xFF203040);
    // This first drawing gives the label the layout rectangle that the two helpers below depend
    // on.
    drawn.Paint([&](wxGraphicsContext* gc) { EXPECT_EQ(label.Draw(gc, rect, rect), 0); });

    const tagTextBitmap slow = TypesetThroughImage(label, c.size.width, c.size.height);
    const tagTextBitmap fast = TypesetOnSurface(label, c.size.width, c.size.height);
    EXPECT_TRUE(SameBitmap(slow, fast));

    // Painted 1:1, enlarged and reduced the label looks as the slow bitmap.
    for (const tagCanvasRect& dest :
         {rect, tagCanvasRect{3, 1, 2 * c.size.width, 2 * c.size.height},
          tagCanvasRect{1, 2, c.size.width / 2, c.size.height / 2}}) {
      Surface a(2 * c.size.width + 4, 2 * c.size.height + 4, 0xFF203040);
      Surface b(2 * c.size.width + 4, 2 * c.size.height + 4, 0xFF203040);
      a.Paint([&](wxGraphicsContext* gc) { label.Draw(gc, dest, dest); });
      b.Paint([&](wxGraphicsContext* gc) { PaintTextBitmap(gc, slow, dest); });
      EXPECT_TRUE(SamePixels(a.Image(), b.Image())) << dest.width << " x " << dest.height;
    }
  }
}

TEST_F(PaintersDraw, LabelsShowingTheSameAreTypesetOnce) {
  RegisterDeviceFont();
  // The counts below are absolute, so labels left by earlier tests must be gone.
  ClearLabelTypesetCache();
  LabelOwner owner;
  const tagCanvasRect rect{0, 0, 80, 40};
  // Returns the pixels of one drawing on a fresh black surface. The target rectangle stays at 80 x
  // 40, so differences come from the label and its owner alone.
  auto paint = [&](CWidgetLabel& label) {
    Surface s(80, 40, 0xFF000000);
    s.Paint([&](wxGraphicsContext* gc) { label.Draw(gc, rect, rect); });
    return s.Image();
  };
  const tagColor white(255, 255, 255, 255);
  CWidgetLabel first(&owner, "Play", {1, 1}, white, tagFont{"STANDARD", 16});
  CWidgetLabel second(&owner, "Play", {1, 1}, white, tagFont{"STANDARD", 16});
  const wxImage one = paint(first);
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 1u);
  EXPECT_TRUE(SamePixels(paint(second), one));
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 1u) << "the second label shares the first's";

  // Whatever changes the picture gives another one.
  CWidgetLabel red(&owner, "Play", {1, 1}, tagColor(255, 255, 0, 0), tagFont{"STANDARD", 16});
  CWidgetLabel left(&owner, "Play", {0, 1}, white, tagFont{"STANDARD", 16});
  CWidgetLabel bigger(&owner, "Play", {1, 1}, white, tagFont{"STANDARD", 18});
  for (CWidgetLabel* other : {&red, &left, &bigger}) EXPECT_FALSE(SamePixels(paint(*other), one));
  // Colour, alignment and font size each add one entry to the first: 1 + 3 = 4.
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 4u);
  // The size comes from the owner at drawing time, so changing it here affects a label that was
  // already typeset.
  owner.size = {90, 40};
  EXPECT_FALSE(SamePixels(paint(second), one)) << "a resized widget centres anew";
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 5u);
  owner.size = {80, 40};

  // Sizes 8 and 10 share the 10-pixel font and so the picture.
  CWidgetLabel eight(&owner, "Ag", {0, 0}, white, tagFont{"STANDARD", 8});
  CWidgetLabel ten(&owner, "Ag", {0, 0}, white, tagFont{"STANDARD", 10});
  EXPECT_TRUE(SamePixels(paint(eight), paint(ten)));
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 6u);

  // A changed text shows at once, also on a label whose old text is shared.
  second.SetText("Stop");
  CWidgetLabel stop(&owner, "Stop", {1, 1}, white, tagFont{"STANDARD", 16});
  const wxImage stopped = paint(second);
  EXPECT_FALSE(SamePixels(stopped, one));
  EXPECT_TRUE(SamePixels(paint(stop), stopped));
  // The picture that both labels shared must not have been altered in place when one of them
  // changed its text.
  EXPECT_TRUE(SamePixels(paint(first), one));

  // Dropping the shared pictures changes nothing that shows.
  ClearLabelTypesetCache();
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 0u);
  CWidgetLabel again(&owner, "Play", {1, 1}, white, tagFont{"STANDARD", 16});
  EXPECT_TRUE(SamePixels(paint(again), one));
  EXPECT_TRUE(SamePixels(paint(first), one));
  // Clearing the painters' picture cache empties the label cache too, so the fixture's TearDown
  // covers both.
  ClearPainterImageCache();
  EXPECT_EQ(GetLabelTypesetCacheEntries(), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The application object must be installed before wxEntryStart, which initialises the toolkit
  // with it. wxEntryCleanup deletes it later, so it is not deleted here.
  wxApp::SetInstance(new wxApp);
  // Fails when the toolkit cannot start, for example without a display; no test runs then.
  if (!wxEntryStart(argc, argv)) return 1;
  // Called by hand because wxEntry, which would normally do it, is not used. No event loop runs;
  // the tests draw directly.
  wxTheApp->OnInit();
  wxtest::FailOnToolkitAssertions();
  const int result = RUN_ALL_TESTS();
  // Fonts, bitmaps and similar objects must be released while the toolkit is still alive, so this
  // comes before wxEntryCleanup. The test result is kept aside and returned after the shutdown.
  FreePainterResources();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
