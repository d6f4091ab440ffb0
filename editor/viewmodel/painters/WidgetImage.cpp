/*
 * Holds a widget picture's state and the size arithmetic that drawing and markers share. A valid
 * picture's own size wins over the stored element size, then ScaleWidgetSize applies origin and
 * factor.
 */
#include "WidgetImage.h"

#include "model/datamodel/ImageSource.h"

tagDimension ScaleWidgetSize(const tagDimension& size, const tagPosition& origin, float factor) {
  if (factor < 1.0f) {
    // Scaling both end pixels makes the size depend on the origin: 2 pixels at factor 0.5 give 1
    // from origin 0, but 2 from origin 1.
    return {ScaleTrunc(origin.x + size.width - 1, factor) - ScaleTrunc(origin.x, factor) + 1,
            ScaleTrunc(origin.y + size.height - 1, factor) - ScaleTrunc(origin.y, factor) + 1};
  }
  return {ScaleTrunc(size.width, factor), ScaleTrunc(size.height, factor)};
}

CWidgetImage::CWidgetImage(CImageSource* image, const tagColor& fill) {
  // SetImage resets the fill colour, so the fill must be set after it.
  SetImage(image);
  SetFillColor(fill);
}

void CWidgetImage::SetImage(CImageSource* image) {
  m_image = image;
  m_size = image ? image->GetSize() : tagDimension{};
  m_zoom = 1.0f;
  m_fill = 0xFF000000;
  m_origin = {};
}

void CWidgetImage::ChangeImage(CImageSource* image) {
  m_image = image;
  if (image) m_size = image->GetSize();
}

tagDimension CWidgetImage::GetBaseSize() const {
  if (m_image && m_image->IsValid()) return m_image->GetSize();
  return m_size;
}

tagDimension CWidgetImage::GetScaledSize(float factor) const {
  return ScaleWidgetSize(GetBaseSize(), m_origin, factor);
}

tagCanvasRect CWidgetImage::GetMarkerRect(int x, int y, float factor) const {
  const tagDimension s = GetScaledSize(factor);
  tagCanvasRect r{x, y, s.width - 1, s.height - 1};
  if (factor > 1.0f) {
    ++r.x;
    ++r.y;
  }
  return r;
}
