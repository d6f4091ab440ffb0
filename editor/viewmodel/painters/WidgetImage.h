// The picture or fill colour of a canvas widget, painted at the canvas zoom
// with the element's transparency and, when asked, a selection marker.
#pragma once

#include "PainterTypes.h"

class CImageSource;

// Size of a picture at factor f (each product truncated toward zero):
// f < 1: trunc(f (origin + size - 1)) - trunc(f origin) + 1 per axis, so the
// last page pixel is always covered; f >= 1: trunc(size f).
tagDimension ScaleWidgetSize(const tagDimension& size, const tagPosition& origin, float factor);

class CWidgetImage {
 public:
  CWidgetImage(CImageSource* image = nullptr, const tagColor& fill = tagColor(255, 0, 0, 0));
  virtual ~CWidgetImage() = default;

  // Stores the picture and takes its pixel size (0 x 0 without one); zoom
  // factor, fill colour and origin go back to 1.0, opaque black and 0, 0.
  void SetImage(CImageSource* image);
  // Stores the picture; a given picture's pixel size becomes the element
  // size. Zoom factor, fill colour and origin stay.
  void ChangeImage(CImageSource* image);
  CImageSource* GetImage() const { return m_image; }
  void SetFillColor(const tagColor& color) { m_fill = color.ToArgb(); }
  ARGB GetFillColor() const { return m_fill; }
  void SetSize(const tagDimension& size) { m_size = size; }
  tagDimension GetSize() const { return m_size; }
  void SetZoomFactor(float factor) { m_zoom = factor; }
  float GetZoomFactor() const { return m_zoom; }
  void SetOrigin(const tagPosition& origin) { m_origin = origin; }
  tagPosition GetOrigin() const { return m_origin; }
  void SetTransparency(const tagTransparency& t) { m_transparency = t; }
  const tagTransparency& GetTransparency() const { return m_transparency; }

  // The decoded picture's size when there is a valid picture, else the
  // element size.
  tagDimension GetBaseSize() const;
  tagDimension GetScaledSize(float factor) const;
  tagDimension GetScaledSize() const { return GetScaledSize(m_zoom); }
  // The marker around the picture at (x, y): (x, y, w - 1, h - 1) of the
  // scaled size, one pixel right and down above factor 1.
  tagCanvasRect GetMarkerRect(int x, int y, float factor) const;

  // Painting (editor_viewmodel_painters). Results: 0 when painting went
  // through; a failed painting suppresses the marker.
  int DrawAt(wxGraphicsContext* gc, float factor, const tagPosition& position) const;
  int DrawImage(wxGraphicsContext* gc, float factor, const tagPosition& position) const;
  int DrawFill(wxGraphicsContext* gc, float factor, const tagPosition& position) const;
  int Draw(wxGraphicsContext* gc, int x, int y) const;
  int DrawSelected(wxGraphicsContext* gc, int x, int y) const;     // marker kind 2
  int DrawPrimary(wxGraphicsContext* gc, int x, int y) const;      // marker kind 3
  int DrawHighlighted(wxGraphicsContext* gc, int x, int y) const;  // marker kind 1

 private:
  int DrawMarked(wxGraphicsContext* gc, int x, int y, int kind) const;

  CImageSource* m_image = nullptr;
  tagDimension m_size;
  float m_zoom = 1.0f;
  tagTransparency m_transparency;
  ARGB m_fill = 0xFF000000;
  tagPosition m_origin;
};

// The transparent-picture routine of the image preview control: high quality
// interpolation always. Returns 0 on success, non-zero without a picture.
int DrawTransparentImage(wxGraphicsContext* gc, CImageSource* image,
                         const tagCanvasRect& destination, const tagTransparency& transparency);
