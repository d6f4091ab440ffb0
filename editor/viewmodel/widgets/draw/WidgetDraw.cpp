// Painting of the canvas widgets through the painters: pictures, labels,
// action icons, markers and the page chrome, on a wxGraphicsContext.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/stream.h>

#include <cstdint>
#include <vector>

#include "../../painters/SelectionPens.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "viewmodel/widgets/MulSelWidget.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetView.h"

namespace {

// The picture of a leaf by its drawing state, at its screen position.
void DrawLeafImage(CItemWidget& w, wxGraphicsContext* gc, enumWidgetDrawState state) {
  // The caller passes the state in, so DrawSelected and DrawHighlighted can force a look that
  // differs from the widget's current one. A state without its own case gets the plain picture.
  const tagPosition at = w.GetScreenPos();
  const CWidgetImage& image = w.GetImage();
  switch (state) {
    case DRAWSTATE_HIGHLIGHTED:
      image.DrawHighlighted(gc, at.x, at.y);
      break;
    case DRAWSTATE_PRIMARY:
      image.DrawPrimary(gc, at.x, at.y);
      break;
    case DRAWSTATE_SELECTED:
      image.DrawSelected(gc, at.x, at.y);
      break;
    default:
      image.Draw(gc, at.x, at.y);
      break;
  }
}

// A leaf without a label is skipped. The label is placed by the whole widget rectangle, while the
// picture needs only the position.
void DrawLeafLabel(CItemWidget& w, wxGraphicsContext* gc, const tagCanvasRect& clip) {
  if (CWidgetLabel* label = w.GetLabel()) label->Draw(gc, w.GetRect(), clip);
}

// Paints a leaf from back to front: picture, then action icons for buttons, then the label, so the
// label lies over the icons.
void DrawLeaf(CItemWidget& w, wxGraphicsContext* gc, const tagCanvasRect& clip) {
  const enumWidgetDrawState state = w.GetDrawState();
  if (state == DRAWSTATE_HIDDEN) return;
  DrawLeafImage(w, gc, state);
  // Only buttons get icons, and this type test is also what makes the cast to CButtonWidget below
  // valid.
  if (w.GetWidgetType() == WIDGET_BUTTON) {
    const tagCanvasRect r = w.GetRect();
    CActionIconOverlay::GetInstance()->Draw(gc, r.x, r.y, r.width, r.height,
                                            static_cast<CButtonWidget&>(w).GetButton(),
                                            w.GetZoomIndex());
  }
  DrawLeafLabel(w, gc, clip);
}

// Members drawn at a point, each at its offset from the owner scaled.
template <class Members>
void DrawMembersAt(const CWidget& owner, const Members& members, wxGraphicsContext* gc,
                   const tagPosition& point, float factor) {
  // Screen positions already contain the owner's zoom, so it is divided out before the new factor
  // applies. With an owner at zoom 2 and a factor of 1 the scale is 0.5, and a member 40 pixels
  // right of the owner lands 20 pixels right of the point.
  const double scale = factor / owner.GetZoomFactor();
  const tagPosition origin = owner.GetScreenPos();
  for (CWidget* member : members) {
    const tagPosition pos = member->GetScreenPos();
    // The member gets the full factor, not the scale, because it draws its own picture at that
    // factor. A group among the members comes back through DrawMembersAt with its new point as
    // origin.
    member->DrawAt(gc,
                   {point.x + ScaleTrunc(pos.x - origin.x, scale),
                    point.y + ScaleTrunc(pos.y - origin.y, scale)},
                   factor);
  }
}

// Copies the member pointers in index order, which is also the paint order, so later members cover
// earlier ones. The group keeps its members; the vector must not outlive them.
std::vector<CWidget*> GroupMembers(const CGroupWidget& g) {
  std::vector<CWidget*> members;
  for (int i = 0; i < g.GetMemberCount(); ++i) members.push_back(g.GetMember(i));
  return members;
}

void DrawGroupMembers(CGroupWidget& g, wxGraphicsContext* gc, const tagCanvasRect& clip) {
  for (CWidget* member : GroupMembers(g)) member->Draw(gc, clip);
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void CWidget::Draw(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  // Dispatch is by GetWidgetType and static casts rather than virtual calls, so a new widget type
  // needs a case in each of these switches. A multiple selection has no case here and paints
  // nothing; DrawAt and DrawUnscaled do handle it.
  if (!gc) return;
  switch (GetWidgetType()) {
    case WIDGET_PAGE:
      static_cast<CPageWidget*>(this)->DrawPage(gc, clip);
      break;
    case WIDGET_BUTTON:
    case WIDGET_PANEL:
    case WIDGET_STATUSFIELD:
      DrawLeaf(*static_cast<CItemWidget*>(this), gc, clip);
      break;
    case WIDGET_GROUP: {
      auto* g = static_cast<CGroupWidget*>(this);
      // The group states are tested in order of precedence: hidden beats everything, and a drop
      // highlight beats the selection. A group that is both selected and highlighted shows only
      // the highlight marker.
      if (m_hidden) return;
      if (m_dropHighlighted)
        DrawHighlighted(gc, clip);
      else if (m_selected)
        DrawSelected(gc, clip);
      else
        DrawGroupMembers(*g, gc, clip);
      break;
    }
    default:
      break;
  }
}

// Forces the selected look without asking for the hidden state or the selected flag; that choice
// belongs to the caller. Leaves drawn this way get no action icons.
void CWidget::DrawSelected(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  if (!gc) return;
  switch (GetWidgetType()) {
    case WIDGET_PAGE:
      static_cast<CPageWidget*>(this)->DrawPageSelected(gc, clip);
      break;
    case WIDGET_BUTTON:
    case WIDGET_PANEL:
    case WIDGET_STATUSFIELD: {
      auto& w = *static_cast<CItemWidget*>(this);
      DrawLeafImage(w, gc, m_primary ? DRAWSTATE_PRIMARY : DRAWSTATE_SELECTED);
      DrawLeafLabel(w, gc, clip);
      break;
    }
    case WIDGET_GROUP: {
      auto* g = static_cast<CGroupWidget*>(this);
      DrawGroupMembers(*g, gc, clip);
      // With the selection inactive the members still appear, but without the marker around them.
      if (!m_selectionInactive) g->DrawSelectionMarker(gc);
      break;
    }
    default:
      break;
  }
}

// Works like DrawSelected with the highlighted look: leaves swap their picture, while a group
// keeps its members unchanged and gains a marker.
void CWidget::DrawHighlighted(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  if (!gc) return;
  switch (GetWidgetType()) {
    case WIDGET_PAGE:
      static_cast<CPageWidget*>(this)->DrawPageHighlighted(gc, clip);
      break;
    case WIDGET_BUTTON:
    case WIDGET_PANEL:
    case WIDGET_STATUSFIELD: {
      auto& w = *static_cast<CItemWidget*>(this);
      DrawLeafImage(w, gc, DRAWSTATE_HIGHLIGHTED);
      DrawLeafLabel(w, gc, clip);
      break;
    }
    case WIDGET_GROUP: {
      auto* g = static_cast<CGroupWidget*>(this);
      DrawGroupMembers(*g, gc, clip);
      // The marker comes after the members so that they cannot cover it.
      g->DrawHighlightMarker(gc);
      break;
    }
    default:
      break;
  }
}

// Draws at a free point and factor instead of the widget's own place on the canvas. Leaves give
// only their picture, without label or icons, and a page draws nothing.
void CWidget::DrawAt(wxGraphicsContext* gc, const tagPosition& point, float factor) {
  if (!gc) return;
  switch (GetWidgetType()) {
    case WIDGET_BUTTON:
    case WIDGET_PANEL:
    case WIDGET_STATUSFIELD:
      static_cast<CItemWidget*>(this)->GetImage().DrawAt(gc, factor, point);
      break;
    case WIDGET_GROUP:
      DrawMembersAt(*this, GroupMembers(*static_cast<CGroupWidget*>(this)), gc, point, factor);
      break;
    case WIDGET_MULSEL: {
      auto* mulsel = static_cast<CMulSelWidget*>(this);
      std::vector<CWidget*> members;
      // GetZOrder yields child indexes, so overlapping members keep their stacking whatever order
      // they were selected in.
      for (int index : mulsel->GetZOrder()) members.push_back(mulsel->GetChild(index));
      DrawMembersAt(*this, members, gc, point, factor);
      break;
    }
    default:
      break;
  }
}

// Uses the element's position at factor 1, so the result does not depend on the canvas zoom.
// CreateBackgroundImage relies on this.
void CWidget::DrawUnscaled(wxGraphicsContext* gc) {
  if (!gc) return;
  switch (GetWidgetType()) {
    case WIDGET_BUTTON:
    case WIDGET_PANEL:
    case WIDGET_STATUSFIELD:
      static_cast<CItemWidget*>(this)->GetImage().DrawAt(gc, 1.0f, GetElementPos());
      break;
    case WIDGET_GROUP:
      // Members need no offset from the group here, since each one draws at its own element
      // position.
      for (CWidget* member : GroupMembers(*static_cast<CGroupWidget*>(this)))
        member->DrawUnscaled(gc);
      break;
    case WIDGET_MULSEL: {
      auto* mulsel = static_cast<CMulSelWidget*>(this);
      for (int i = 0; i < mulsel->GetChildCount(); ++i) mulsel->GetChild(i)->DrawUnscaled(gc);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- group markers

void CGroupWidget::DrawHighlightMarker(wxGraphicsContext* gc) {
  CSelectionPens::GetInstance()->DrawMarker(gc, m_x, m_y, m_width, m_height, MARKER_HIGHLIGHT);
}

void CGroupWidget::DrawSelectionMarker(wxGraphicsContext* gc) {
  // The selection marker has a rectangle of its own, whereas the highlight marker uses the group's
  // bounds directly.
  const tagCanvasRect r = GetSelectionMarkerRect();
  CSelectionPens::GetInstance()->DrawMarker(gc, r.x, r.y, r.width, r.height,
                                            m_primary ? MARKER_PRIMARY : MARKER_SELECTED);
}

// ---------------------------------------------------------------- page

void CPageWidget::DrawPage(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  // Only this path honours the hidden flag and asks for the current title state; the selected and
  // highlighted versions pass a fixed title state and draw the title before the frame.
  if (m_hidden || !gc) return;
  m_frame.Draw(gc);
  m_title.Draw(gc, GetTitleState());
  DrawContent(gc, clip);
}

void CPageWidget::DrawPageSelected(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  if (!gc) return;
  m_title.Draw(gc, 0);
  m_frame.Draw(gc);
  DrawContent(gc, clip);
}

void CPageWidget::DrawPageHighlighted(wxGraphicsContext* gc, const tagCanvasRect& clip) {
  if (!gc) return;
  m_title.Draw(gc, 3);
  m_frame.Draw(gc);
  DrawContent(gc, clip);
}

void CPageWidget::DrawContent(wxGraphicsContext* gc, const tagCanvasRect& /*clip*/) {
  if (!gc) return;
  // These values stand when there is no view, so such a page shows its children without grid or
  // border.
  bool showGrid = false, gridOnTop = false, showBorder = false;
  if (m_view) {
    m_view->GetGridDisplay(showGrid, gridOnTop);
    showBorder = m_view->IsBorderShown();
  }
  const tagCanvasRect area = GetFrameRect();
  const float f = GetZoomFactor();
  CPageGridBorder* grid = CPageGridBorder::GetInstance();
  // The clip holds only between PushState and PopState. It keeps children that reach past the
  // frame from painting outside it, and without the restore it would also cut the later grid,
  // border and whatever the caller draws next.
  gc->PushState();
  gc->Clip(area.x, area.y, area.width, area.height);
  if (showGrid && !gridOnTop) grid->DrawGrid(gc, area, f);
  // Children receive the frame area as their clip, not the rectangle passed in.
  for (CWidget* child : m_children) child->Draw(gc, area);
  gc->PopState();
  if (showGrid && gridOnTop) grid->DrawGrid(gc, area, f);
  if (showBorder) grid->DrawBorder(gc, area, f);
}

void CPageWidget::DrawDropFrame(wxGraphicsContext* gc) {
  // The frame lies one pixel outside the page on every side: a page at x 10 with width 100 gets a
  // marker at x 9 with width 102.
  CSelectionPens::GetInstance()->DrawMarker(gc, m_x - 1, m_y - 1, m_width + 2, m_height + 2,
                                            MARKER_HIGHLIGHT);
}

namespace {

// What is written, appended to a vector of bytes.
class CBytesOutputStream : public wxOutputStream {
 public:
  // Keeps a reference, so the vector must outlive the stream.
  explicit CBytesOutputStream(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

 protected:
  // Reports the full size as written, so the writer never sees a short write; a failed allocation
  // surfaces as an exception instead.
  size_t OnSysWrite(const void* buffer, size_t size) override {
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    m_bytes.insert(m_bytes.end(), from, from + size);
    return size;
  }
  // Writing only appends, so the vector's size is the stream position, provided the vector was
  // empty at the start.
  wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_bytes.size()); }

 private:
  std::vector<std::uint8_t>& m_bytes;
};

}  // namespace

// Renders the page's children at original size into a bitmap, passes it through BMP bytes in
// memory and loads those into a new image source owned by the caller. The page must be set, as it
// is used unchecked. Null means that saving or loading failed.
std::unique_ptr<CImageSource> CPageWidget::CreateBackgroundImage() {
  const tagDimension size = m_page->GetPageSize();
  wxBitmap bitmap(size.width, size.height, 24);
  {
    // The inner block ends the graphics context and then the device context before the bitmap is
    // converted, as a bitmap should not be read while selected into a DC.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context the picture stays plain white and is still saved.
    if (gc) {
      for (CWidget* child : m_children) child->DrawUnscaled(gc.get());
      // Rows 0, 2, 4 ... up to the height; the last may lie outside.
      std::vector<tagPixelFill> lines;
      for (int y = 0; y <= size.height; y += 2)
        lines.push_back({{0, y, size.width, 1}, 0x80FFFFFF});
      FillPixels(gc.get(), lines);
    }
    dc.SelectObject(wxNullBitmap);
  }
  wxImage image = bitmap.ConvertToImage();
  // BMP rows are padded to a multiple of four bytes, which the rounding below reproduces: a width
  // of 5 needs 15 bytes and takes 16. The 64 extra bytes leave room for the headers.
  std::vector<std::uint8_t> bytes;
  // The picture and its headers, reserved at once (a growing memory
  // stream would copy the whole picture again for every row written).
  bytes.reserve(64 + static_cast<std::size_t>((size.width * 3 + 3) & ~3) * static_cast<std::size_t>(size.height));
  CBytesOutputStream out(bytes);
  if (!image.SaveFile(out, wxBITMAP_TYPE_BMP)) return nullptr;
  auto source = std::make_unique<CImageSource>();
  // The bytes are moved away here, so neither the vector nor the stream writing to it may be used
  // for output afterwards.
  if (!source->LoadFromBytes(std::move(bytes))) return nullptr;
  return source;
}
