// Drawing of widget pictures and fills.
#include <wx/brush.h>
#include <wx/graphics.h>

#include "PainterImages.h"
#include "SelectionPens.h"
#include "WidgetImage.h"
#include "model/datamodel/ImageSource.h"

namespace {
// Below factor 1 pictures are reduced smoothly; at 1 and above every picture
// pixel becomes a block of whole canvas pixels.
int QualityFor(float factor) { return factor < 1.0f ? QUALITY_HIGH : QUALITY_NEAREST; }
}  // namespace

int CWidgetImage::DrawImage(wxGraphicsContext* gc, float factor,
                            const tagPosition& position) const {
  if (!gc) return PAINT_INVALID_PARAMETER;
  if (!m_image) return PAINT_INVALID_PARAMETER;
  const tagDimension size = GetScaledSize(factor);
  if (size.width <= 0 || size.height <= 0) return PAINT_INVALID_PARAMETER;
  const tagPreparedBitmap* picture =
      PreparePicture(m_image, m_transparency, size.width, size.height, QualityFor(factor));
  if (!picture) return PAINT_GENERIC_ERROR;
  return PaintPrepared(gc, *picture, position.x, position.y, size.width, size.height);
}

int CWidgetImage::DrawFill(wxGraphicsContext* gc, float factor, const tagPosition& position) const {
  if (!gc) return PAINT_INVALID_PARAMETER;
  const tagDimension size = GetScaledSize(factor);
  if (size.width <= 0 || size.height <= 0) return PAINT_OK;
  return FillPixels(gc, {{{position.x, position.y, size.width, size.height}, m_fill}});
}

int CWidgetImage::DrawAt(wxGraphicsContext* gc, float factor, const tagPosition& position) const {
  return m_image ? DrawImage(gc, factor, position) : DrawFill(gc, factor, position);
}

int CWidgetImage::Draw(wxGraphicsContext* gc, int x, int y) const {
  return DrawAt(gc, m_zoom, {x, y});
}

int CWidgetImage::DrawMarked(wxGraphicsContext* gc, int x, int y, int kind) const {
  const int status = Draw(gc, x, y);
  if (status != PAINT_OK) return status;
  const tagCanvasRect r = GetMarkerRect(x, y, m_zoom);
  return CSelectionPens::GetInstance()->DrawMarker(gc, r.x, r.y, r.width, r.height, kind);
}

int CWidgetImage::DrawSelected(wxGraphicsContext* gc, int x, int y) const {
  return DrawMarked(gc, x, y, MARKER_SELECTED);
}

int CWidgetImage::DrawPrimary(wxGraphicsContext* gc, int x, int y) const {
  return DrawMarked(gc, x, y, MARKER_PRIMARY);
}

int CWidgetImage::DrawHighlighted(wxGraphicsContext* gc, int x, int y) const {
  return DrawMarked(gc, x, y, MARKER_HIGHLIGHT);
}

int DrawTransparentImage(wxGraphicsContext* gc, CImageSource* image,
                         const tagCanvasRect& destination, const tagTransparency& transparency) {
  if (!gc || !image) return PAINT_INVALID_PARAMETER;
  if (destination.width <= 0 || destination.height <= 0) return PAINT_INVALID_PARAMETER;
  const tagPreparedBitmap* picture =
      PreparePicture(image, transparency, destination.width, destination.height, QUALITY_HIGH);
  if (!picture) return PAINT_GENERIC_ERROR;
  return PaintPrepared(gc, *picture, destination.x, destination.y, destination.width,
                       destination.height);
}
