// Typesetting and drawing of widget labels.
#include <wx/graphics.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>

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

// Everything the typeset picture depends on. Sizes 8 and 10 share a font
// size and so a picture.
struct LabelKey {
  std::string text;
  int pixelSize;
  ARGB color;
  int horizontal;
  int vertical;
  int formatAlign;
  int width;
  int height;
  auto operator<=>(const LabelKey&) const = default;
};

// Typeset labels by what they show, least recently used first. A page of
// buttons often repeats its texts, and a page shown again after its layer
// went (or in a new simulator) finds its labels here.
constexpr size_t kMaxTypesetLabels = 8192;
constexpr size_t kMaxTypesetPixels = 8u * 1024u * 1024u;  // 32 MB of ARGB

struct TypesetCache {
  using Entry = std::pair<LabelKey, std::shared_ptr<const LabelCache>>;
  std::list<Entry> entries;
  std::map<LabelKey, std::list<Entry>::iterator> index;
  size_t pixels = 0;
};

TypesetCache& Typeset() {
  static TypesetCache cache;
  return cache;
}

size_t PixelsOf(const LabelCache& label) {
  return static_cast<size_t>(label.text.part.width) * static_cast<size_t>(label.text.part.height);
}

std::shared_ptr<const LabelCache> FindTypeset(const LabelKey& key) {
  TypesetCache& cache = Typeset();
  auto it = cache.index.find(key);
  if (it == cache.index.end()) return nullptr;
  cache.entries.splice(cache.entries.end(), cache.entries, it->second);
  return it->second->second;
}

void StoreTypeset(const LabelKey& key, std::shared_ptr<const LabelCache> label) {
  TypesetCache& cache = Typeset();
  const size_t pixels = PixelsOf(*label);
  while (!cache.entries.empty() &&
         (cache.entries.size() >= kMaxTypesetLabels || cache.pixels + pixels > kMaxTypesetPixels)) {
    cache.pixels -= PixelsOf(*cache.entries.front().second);
    cache.index.erase(cache.entries.front().first);
    cache.entries.pop_front();
  }
  cache.entries.emplace_back(key, std::move(label));
  cache.index[key] = std::prev(cache.entries.end());
  cache.pixels += pixels;
}

// Line widths measured while typesetting, by font size and text: labels
// often share lines ("1", "Vol +", "Page 1"). Only typesetting contexts (an
// image's surface, all alike) use them, while g_typesetting is set.
std::map<std::pair<int, std::string>, double>& LineWidths() {
  static std::map<std::pair<int, std::string>, double> widths;
  return widths;
}
bool g_typesetting = false;
constexpr size_t kMaxLineWidths = 16384;

double LineWidth(wxGraphicsContext* gc, int pixelSize, const std::string& bytes,
                 const wxString& line) {
  wxDouble w = 0, h = 0;
  if (!g_typesetting) {
    gc->GetTextExtent(line, &w, &h);
    return w;
  }
  auto& widths = LineWidths();
  const auto key = std::make_pair(pixelSize, bytes);
  if (auto it = widths.find(key); it != widths.end()) return it->second;
  gc->GetTextExtent(line, &w, &h);
  if (widths.size() >= kMaxLineWidths) widths.clear();
  widths.emplace(key, w);
  return w;
}

// Marks the typesetting of one label.
class CTypesetting {
 public:
  CTypesetting() { g_typesetting = true; }
  ~CTypesetting() { g_typesetting = false; }
  CTypesetting(const CTypesetting&) = delete;
  CTypesetting& operator=(const CTypesetting&) = delete;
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
    const double w = m_formatAlign != 0 ? LineWidth(gc, GetFontPixelSize(), m_lines[i], line) : 0;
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

  auto* cache = static_cast<const LabelCache*>(m_cache.get());
  if (!cache || !(cache->size == size)) {
    const LabelKey key{
        m_text,        GetFontPixelSize(), m_color,    m_alignment.horizontal, m_alignment.vertical,
        m_formatAlign, size.width,         size.height};
    std::shared_ptr<const LabelCache> shared = FindTypeset(key);
    if (!shared) {
      auto fresh = std::make_shared<LabelCache>();
      fresh->size = size;
      m_layoutRects[slot] = {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
      CTypesetSurface surface(size.width, size.height);
      const CTypesetting typesetting;
      if (wxGraphicsContext* sgc = surface.GetContext()) {
        Layout(sgc);
        DrawText(sgc);
        fresh->text = surface.Finish();
      } else {
        wxImage image = MakeTypesetImage(size.width, size.height);
        {
          std::unique_ptr<wxGraphicsContext> bgc(wxGraphicsContext::Create(image));
          if (!bgc) return PAINT_GENERIC_ERROR;
          Layout(bgc.get());
          DrawText(bgc.get());
        }
        fresh->text = MakeTextBitmap(image);
      }
      fresh->rect = m_layoutRects[slot];
      fresh->origins = m_lineOrigins[slot];
      StoreTypeset(key, fresh);
      shared = std::move(fresh);
    }
    m_cache = shared;
    cache = shared.get();
  }
  // The layout is the same at every slot: the text is always set at factor 1.
  m_layoutRects[slot] = cache->rect;
  m_lineOrigins[slot] = cache->origins;
  PaintTextBitmap(gc, cache->text, w);
  return PAINT_OK;
}

void ClearLabelTypesetCache() {
  LineWidths().clear();
  TypesetCache& cache = Typeset();
  cache.entries.clear();
  cache.index.clear();
  cache.pixels = 0;
}

size_t GetLabelTypesetCacheEntries() { return Typeset().entries.size(); }
