// Drawing of widget pictures and fills.
#include <wx/brush.h>
#include <wx/graphics.h>

#include <algorithm>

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
  // Only what the remote's screen shows of the picture is ever painted: an
  // element at page position o shows the picture's pixels from -o to the
  // screen's edge less o. That part alone is decoded.
  const tagDimension base = GetBaseSize();
  const int left = std::max(0, -m_origin.x), top = std::max(0, -m_origin.y);
  const long long right = std::min<long long>(
      base.width, static_cast<long long>(imagedecode::kScreenWidth) - m_origin.x);
  const long long bottom = std::min<long long>(
      base.height, static_cast<long long>(imagedecode::kScreenHeight) - m_origin.y);
  if (right <= left || bottom <= top) return PAINT_OK;  // nothing of it on the screen
  const tagCanvasRect part{left, top, static_cast<int>(right - left),
                           static_cast<int>(bottom - top)};
  // Where the part lies in the scaled picture, by the same rule as its size.
  tagCanvasRect dest;
  if (factor < 1.0f) {
    const int first = m_origin.x + part.x, firstY = m_origin.y + part.y;
    dest.x = ScaleTrunc(first, factor) - ScaleTrunc(m_origin.x, factor);
    dest.y = ScaleTrunc(firstY, factor) - ScaleTrunc(m_origin.y, factor);
    dest.width = ScaleTrunc(first + part.width - 1, factor) - ScaleTrunc(first, factor) + 1;
    dest.height = ScaleTrunc(firstY + part.height - 1, factor) - ScaleTrunc(firstY, factor) + 1;
  } else {
    dest.x = ScaleTrunc(part.x, factor);
    dest.y = ScaleTrunc(part.y, factor);
    dest.width = ScaleTrunc(part.x + part.width, factor) - dest.x;
    dest.height = ScaleTrunc(part.y + part.height, factor) - dest.y;
  }
  if (dest.width <= 0 || dest.height <= 0) return PAINT_OK;
  bool pending = false;
  const tagPreparedBitmap* picture = PreparePicture(m_image, m_transparency, part, dest.width,
                                                    dest.height, QualityFor(factor), &pending);
  if (pending) return PAINT_OK;  // painted when the reader's worker has made it
  if (!picture) return PAINT_GENERIC_ERROR;
  return PaintPrepared(gc, *picture, position.x + dest.x, position.y + dest.y, dest.width,
                       dest.height);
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
  bool pending = false;
  const tagPreparedBitmap* picture =
      PreparePicture(image, transparency, {0, 0, image->GetWidth(), image->GetHeight()},
                     destination.width, destination.height, QUALITY_HIGH, &pending);
  if (pending) return PAINT_OK;
  if (!picture) return PAINT_GENERIC_ERROR;
  return PaintPrepared(gc, *picture, destination.x, destination.y, destination.width,
                       destination.height);
}
