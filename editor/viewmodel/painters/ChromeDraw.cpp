// Drawing of the page frame, the title band and the grid and border.
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <memory>

#include "DeviceFont.h"
#include "PageChrome.h"
#include "PainterImages.h"
#include "SelectionPens.h"

namespace {
constexpr ARGB kEdgeColor = 0xFF000000;  // the mono edge of frames and titles
constexpr ARGB kButtonFace = 0xFFD4D0C8;
constexpr ARGB kButtonLight = 0xFFFFFFFF;
constexpr ARGB kButtonShadow = 0xFF808080;
constexpr ARGB kButtonDark = 0xFF404040;
constexpr ARGB kGlyph = 0xFF000000;

// A one-pixel frame line just inside the rectangle.
void EdgeRect(std::vector<tagPixelFill>& out, const tagCanvasRect& r, ARGB color) {
  if (r.width <= 0 || r.height <= 0) return;
  AppendRectOutline(out, r.x, r.y, r.width - 1, r.height - 1, color);
}

// The caption close button: a raised face with a cross, sunk and the cross
// moved by a pixel while it is held down.
void DrawCloseButton(wxGraphicsContext* gc, const tagCanvasRect& r, bool pushed) {
  if (r.width <= 2 || r.height <= 2) return;
  std::vector<tagPixelFill> fills;
  fills.push_back({r, kButtonFace});
  const ARGB topLeft = pushed ? kButtonDark : kButtonLight;
  const ARGB bottomRight = pushed ? kButtonLight : kButtonDark;
  fills.push_back(LinePixels(r.x, r.y, r.Right() - 1, r.y, topLeft));
  fills.push_back(LinePixels(r.x, r.y, r.x, r.Bottom() - 1, topLeft));
  fills.push_back(LinePixels(r.x, r.Bottom() - 1, r.Right() - 1, r.Bottom() - 1, bottomRight));
  fills.push_back(LinePixels(r.Right() - 1, r.y, r.Right() - 1, r.Bottom() - 1, bottomRight));
  if (!pushed && r.width > 4) {
    fills.push_back(
        LinePixels(r.x + 1, r.Bottom() - 2, r.Right() - 2, r.Bottom() - 2, kButtonShadow));
    fills.push_back(
        LinePixels(r.Right() - 2, r.y + 1, r.Right() - 2, r.Bottom() - 2, kButtonShadow));
  }
  // The cross fills the middle half of the face, two pixels thick when room.
  const int inset = r.width / 4;
  const int n = r.width - 2 * inset;
  const int thick = r.width >= 16 ? 2 : 1;
  const int shift = pushed ? 1 : 0;
  const int gx = r.x + inset + shift;
  const int gy = r.y + inset + shift;
  for (int i = 0; i < n; ++i) {
    fills.push_back({{gx + i, gy + i, thick, 1}, kGlyph});
    fills.push_back({{gx + n - thick - i, gy + i, thick, 1}, kGlyph});
  }
  FillPixels(gc, fills);
}

struct TitleTextCache {
  std::string text;
  ARGB color = 0;
  tagDimension size;
  tagTextBitmap bitmap;
};

tagTextBitmap TypesetTitle(const std::string& text, ARGB color, const tagDimension& size) {
  wxImage image = MakeTypesetImage(size.width, size.height);
  {
    std::unique_ptr<wxGraphicsContext> tgc(wxGraphicsContext::Create(image));
    if (tgc) {
      tgc->SetFont(GetDeviceFont(16), ArgbToColour(color));
      wxDouble w = 0, h = 0;
      const wxString s = PainterText(text);
      tgc->GetTextExtent(s, &w, &h);
      tgc->DrawText(s, 0, (size.height - h) / 2);
    }
  }
  return MakeTextBitmap(image);
}
}  // namespace

int CPageFrame::Draw(wxGraphicsContext* gc) const {
  if (!gc) return PAINT_INVALID_PARAMETER;
  const tagCanvasRect r = GetRect();
  const wxColour system = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const ARGB background =
      m_hasColor ? 0xFF000000 | (m_color & 0xFF) << 16 | (m_color & 0xFF00) | (m_color >> 16 & 0xFF)
                 : 0xFF000000 | static_cast<ARGB>(system.Red()) << 16 |
                       static_cast<ARGB>(system.Green()) << 8 | system.Blue();
  std::vector<tagPixelFill> fills{{r, background}};
  EdgeRect(fills, r, kEdgeColor);
  FillPixels(gc, fills);
  if (m_background) {
    const tagCanvasRect inner = GetInnerRect();
    tagTransparency own;
    own.kind = TRANSPARENCY_BITMAP;  // the picture's own alpha
    bool pending = false;
    if (const tagPreparedBitmap* p = PreparePicture(
            m_background, own, {0, 0, m_background->GetWidth(), m_background->GetHeight()},
            inner.width, inner.height, QUALITY_NEAREST, &pending))
      return PaintPrepared(gc, *p, inner.x, inner.y, inner.width, inner.height);
    return pending ? PAINT_OK : PAINT_GENERIC_ERROR;
  }
  return PAINT_OK;
}

int CPageTitle::Draw(wxGraphicsContext* gc, int state) const {
  if (!gc) return PAINT_INVALID_PARAMETER;
  const tagCanvasRect r = GetRect();
  if (r.width <= 0 || r.height <= 0) return PAINT_OK;
  const tagTitleColors colors = GetTitleColors(state);
  // 1. The band: a horizontal gradient from the left to the right colour.
  gc->SetPen(wxNullPen);
  gc->SetBrush(gc->CreateLinearGradientBrush(r.x, 0, r.x + r.width, 0, ArgbToColour(colors.left),
                                             ArgbToColour(colors.right)));
  gc->DrawRectangle(r.x, r.y, r.width, r.height);
  // 2. Edge and close button.
  std::vector<tagPixelFill> edge;
  EdgeRect(edge, r, kEdgeColor);
  FillPixels(gc, edge);
  DrawCloseButton(gc, GetCloseButtonRect(), state == 4);
  // 3. The text, typeset at the title's own size and kept until it changes.
  const tagDimension size = GetTextBitmapSize();
  if (m_text.empty() || size.width <= 0 || size.height <= 0) return PAINT_OK;
  auto* cache = static_cast<TitleTextCache*>(m_cache.get());
  if (!cache || cache->text != m_text || cache->color != colors.text || !(cache->size == size)) {
    auto fresh = std::make_shared<TitleTextCache>();
    fresh->text = m_text;
    fresh->color = colors.text;
    fresh->size = size;
    fresh->bitmap = TypesetTitle(m_text, colors.text, size);
    m_cache = fresh;
    cache = fresh.get();
  }
  // 4. Scaled into the band: smooth when it shrinks, whole pixels otherwise.
  const tagCanvasRect t = GetTextRect();
  if (t.width <= 0 || t.height <= 0) return PAINT_OK;
  PaintTextBitmap(gc, cache->bitmap, t);
  return PAINT_OK;
}

int CPageGridBorder::DrawGrid(wxGraphicsContext* gc, const tagCanvasRect& area,
                              float factor) const {
  return FillPixels(gc, PlanGrid(area, factor));
}

int CPageGridBorder::DrawBorder(wxGraphicsContext* gc, const tagCanvasRect& area,
                                float factor) const {
  return FillPixels(gc, PlanBorder(area, factor));
}
