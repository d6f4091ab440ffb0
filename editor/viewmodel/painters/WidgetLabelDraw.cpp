// Typesetting and drawing of widget labels.
#include <wx/graphics.h>

#include <algorithm>
#include <map>
#include <memory>

#include "DeviceFont.h"
#include "PainterImages.h"
#include "WidgetLabel.h"

namespace {
// The typeset text at factor 1 and the layout that made it.
struct LabelCache {
  tagDimension size;
  tagRectF rect;
  std::vector<tagPointF> origins;
  tagTextBitmap text;
};

// The height of "Yy" in the device font of a size: measured once per size,
// since every label is typeset at the same factor.
float LineHeight(wxGraphicsContext* gc, int pixelSize) {
  static std::map<int, float> heights;
  if (auto it = heights.find(pixelSize); it != heights.end()) return it->second;
  wxDouble w = 0, h = 0;
  gc->GetTextExtent("Yy", &w, &h);
  heights.emplace(pixelSize, static_cast<float>(h));
  return static_cast<float>(h);
}
}  // namespace

void CWidgetLabel::Layout(wxGraphicsContext* gc) {
  const int slot = GetCurrentSlot();
  if (slot < 0 || !gc) return;
  m_lineOrigins[slot].clear();
  const wxFont font = GetLabelFont(m_font.size);
  if (!font.IsOk()) return;
  gc->SetFont(font, ArgbToColour(m_color));
  const float lineHeight = LineHeight(gc, GetFontPixelSize());
  // The whole text is as high as its lines.
  const float textHeight = lineHeight * static_cast<float>(m_lines.size());
  m_lineOrigins[slot] =
      LayoutLineOrigins(m_layoutRects[slot], m_alignment, m_lines.size(), textHeight, lineHeight);
}

void CWidgetLabel::DrawText(wxGraphicsContext* gc) {
  const int slot = GetCurrentSlot();
  if (slot < 0 || !gc) return;
  const wxFont font = GetLabelFont(m_font.size);
  if (!font.IsOk()) return;
  gc->SetFont(font, ArgbToColour(m_color));
  const float lineHeight = LineHeight(gc, GetFontPixelSize());
  const bool bottom = m_alignment.vertical == 2;
  const auto& origins = m_lineOrigins[slot];
  for (size_t i = 0; i < m_lines.size() && i < origins.size(); ++i) {
    const wxString line = PainterText(m_lines[i]);
    wxDouble w = 0, h = 0;
    if (m_formatAlign != 0) gc->GetTextExtent(line, &w, &h);
    double x = origins[i].x;
    if (m_formatAlign == 1) x -= w / 2;
    if (m_formatAlign == 2) x -= w;
    // Lines hang from their anchor, or stand on it when bottom-aligned.
    const double y = bottom ? origins[i].y - lineHeight : origins[i].y;
    gc->DrawText(line, x, y);
  }
}

int CWidgetLabel::Draw(wxGraphicsContext* gc, const tagCanvasRect& w, const tagCanvasRect& clip) {
  if (!gc) return PAINT_INVALID_PARAMETER;
  if (GetFontPixelSize() == 0 || m_text.empty()) return PAINT_OK;
  const int left = std::max(w.x, clip.x), top = std::max(w.y, clip.y);
  const int right = std::min(w.Right(), clip.Right()), bottom = std::min(w.Bottom(), clip.Bottom());
  if (right - left < 1 || bottom - top < 1) return PAINT_OK;
  const int slot = GetCurrentSlot();
  if (slot < 0) return PAINT_OK;
  const tagDimension size =
      m_owner ? m_owner->GetLabelSizeAtZoom(2) : tagDimension{w.width, w.height};
  if (size.width <= 0 || size.height <= 0) return PAINT_OK;

  auto* cache = static_cast<LabelCache*>(m_cache.get());
  if (!cache || !(cache->size == size)) {
    auto fresh = std::make_shared<LabelCache>();
    fresh->size = size;
    wxImage image = MakeTypesetImage(size.width, size.height);
    {
      std::unique_ptr<wxGraphicsContext> bgc(wxGraphicsContext::Create(image));
      if (!bgc) return PAINT_GENERIC_ERROR;
      m_layoutRects[slot] = {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
      Layout(bgc.get());
      DrawText(bgc.get());
    }
    fresh->rect = m_layoutRects[slot];
    fresh->origins = m_lineOrigins[slot];
    fresh->text = MakeTextBitmap(image);
    m_cache = fresh;
    cache = fresh.get();
  } else {
    // The layout is the same at every slot: the text is always set at factor 1.
    m_layoutRects[slot] = cache->rect;
    m_lineOrigins[slot] = cache->origins;
  }
  PaintTextBitmap(gc, cache->text, w);
  return PAINT_OK;
}
