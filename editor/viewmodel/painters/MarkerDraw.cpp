// Drawing of the selection markers and the action-icon overlay.
#include <wx/brush.h>
#include <wx/graphics.h>

#include <array>

#include "ActionIconBitmaps.h"
#include "ActionIconOverlay.h"
#include "PainterImages.h"
#include "SelectionPens.h"

// Paints solid rectangles in list order, joining neighbours of equal colour into one path. Only
// runs are joined, so black, grey, black takes three fills and later entries still cover earlier
// ones. The antialias mode is put back at the end, while the pen and brush stay changed.
int FillPixels(wxGraphicsContext* gc, const std::vector<tagPixelFill>& fills) {
  if (!gc) return PAINT_INVALID_PARAMETER;
  if (fills.empty()) return PAINT_OK;
  const wxAntialiasMode oldMode = gc->GetAntialiasMode();
  gc->SetAntialiasMode(wxANTIALIAS_NONE);
  gc->SetPen(wxNullPen);
  // One path per colour: a grid of dots is a few fills, not thousands.
  size_t i = 0;
  while (i < fills.size()) {
    const ARGB color = fills[i].color;
    wxGraphicsPath path = gc->CreatePath();
    for (; i < fills.size() && fills[i].color == color; ++i) {
      const tagCanvasRect& r = fills[i].rect;
      if (r.width > 0 && r.height > 0) path.AddRectangle(r.x, r.y, r.width, r.height);
    }
    gc->SetBrush(wxBrush(ArgbToColour(color)));
    // The winding rule keeps overlapping rectangles of a run filled; with the odd-even rule two of
    // them would leave a hole where they overlap.
    gc->FillPath(path, wxWINDING_RULE);
  }
  gc->SetAntialiasMode(oldMode);
  return PAINT_OK;
}

int CSelectionPens::DrawMarker(wxGraphicsContext* gc, int x, int y, int width, int height,
                               int kind) const {
  // A null context is skipped here and still reported as PAINT_OK, unlike in FillPixels.
  if (gc) FillPixels(gc, PlanMarker(x, y, width, height, kind));
  return PAINT_OK;
}

namespace {
struct IconBitmaps {
  std::array<wxGraphicsBitmap, ACTIONICON_COUNT> small;
  std::array<wxGraphicsBitmap, ACTIONICON_COUNT> large;
};

wxImage IconImage(int icon, bool large) {
  const tagIconPixels p = CActionIconOverlay::GetIconPixels(icon, large);
  CRgbaImage image(p.size, p.size);
  for (int y = 0; y < p.size; ++y)
    for (int x = 0; x < p.size; ++x)
      image.SetPixel(x, y, p.pixels[static_cast<size_t>(y * p.size + x)]);
  return RgbaToWxImage(image);
}

wxGraphicsBitmap MakeIconBitmap(int icon, bool large) {
  return wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(IconImage(icon, large));
}
}  // namespace

// Plans the icons from the button's current facts and paints them in plan order, which matters
// because a "more" icon sits on top of the one before it. A null context or button, or an empty
// plan, draws nothing and returns PAINT_OK.
int CActionIconOverlay::Draw(wxGraphicsContext* gc, int x, int y, int width, int height,
                             CButtonElement* button, int zoomIndex) const {
  if (!gc || !button) return PAINT_OK;
  const std::vector<tagIconDraw> plan = PlanIcons(x, y, width, height, GetFacts(button), zoomIndex);
  if (plan.empty()) return PAINT_OK;
  if (!m_bitmaps) {
    auto bitmaps = std::make_shared<IconBitmaps>();
    for (int i = 0; i < ACTIONICON_COUNT; ++i) {
      bitmaps->small[i] = MakeIconBitmap(i, false);
      bitmaps->large[i] = MakeIconBitmap(i, true);
    }
    // The shared_ptr<void> keeps the deleter of IconBitmaps, so the bitmaps are freed correctly
    // although the header does not know their type.
    m_bitmaps = bitmaps;
  }
  const auto* bitmaps = static_cast<const IconBitmaps*>(m_bitmaps.get());
  gc->SetInterpolationQuality(wxINTERPOLATION_NONE);
  for (const tagIconDraw& d : plan) {
    const int size = d.large ? ACTIONICON_LARGE : ACTIONICON_SMALL;
    gc->DrawBitmap(d.large ? bitmaps->large[d.icon] : bitmaps->small[d.icon], d.x, d.y, size, size);
  }
  return PAINT_OK;
}

wxBitmap GetActionIconBitmap(int icon, bool large) {
  if (icon < 0 || icon >= ACTIONICON_COUNT) return wxNullBitmap;
  return wxBitmap(IconImage(icon, large));
}
