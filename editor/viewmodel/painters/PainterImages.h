// Pictures of the painters, prepared once and kept: decoded configuration
// images, their transparency applied and scaled to the size they are painted
// at, as graphics bitmaps. Painting then only copies them.
#pragma once

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>

#include "RgbaImage.h"

class CImageSource;

// The toolkit's image handlers for the picture types of a configuration
// (they write pictures; the model's reader reads them).
void EnsurePainterImageHandlers();

wxImage RgbaToWxImage(const CRgbaImage& image);

enum enumPaintQuality : int {
  QUALITY_NEAREST = 0,  // blocks of whole pixels
  QUALITY_HIGH = 1,     // smooth reduction
};

// A prepared picture: the bitmap and the size it holds. When it already has
// the destination size it is copied 1:1; otherwise it is scaled smoothly.
struct tagPreparedBitmap {
  wxGraphicsBitmap bitmap;
  int width = 0;
  int height = 0;
};

// A part of a picture (in picture pixels) with its transparency at the
// destination size: decoded through the model's reader at the part's own
// size (whole pixels then made blocks of the destination's size), or
// reduced to the destination in high quality. Cached; the cache is
// bounded in bytes and drops the least recently used entries. Null when the
// picture cannot be read, the part is empty, or (pending set) the reader's
// worker is still making it: the windows are painted again when it is
// ready.
const tagPreparedBitmap* PreparePicture(const CImageSource* image, const tagTransparency& t,
                                        const tagCanvasRect& part, int width, int height,
                                        int quality, bool* pending);
// The whole picture.
const tagPreparedBitmap* PreparePicture(const CImageSource* image, const tagTransparency& t,
                                        int width, int height, int quality);

// Paints a prepared picture into the destination rectangle.
int PaintPrepared(wxGraphicsContext* gc, const tagPreparedBitmap& picture, int x, int y, int width,
                  int height);

// Typeset text: a transparent bitmap cut down to the pixels the text covers
// (kept on even coordinates, so that half-size painting stays on whole
// pixels). Painting only that part is the same as painting the whole bitmap.
struct tagTextBitmap {
  wxGraphicsBitmap bitmap;
  tagDimension full;   // the size the text was typeset at
  tagCanvasRect part;  // the covered part, in the full bitmap
};
tagTextBitmap MakeTextBitmap(const wxImage& typeset);
// Paints typeset text scaled from its full size into the destination; smooth
// when it shrinks, whole pixels otherwise.
int PaintTextBitmap(wxGraphicsContext* gc, const tagTextBitmap& text, const tagCanvasRect& dest);
// A fully transparent white image to typeset into.
wxImage MakeTypesetImage(int width, int height);

// The part of a typeset picture that its text covers, widened to even
// coordinates; empty when nothing is visible. `covered(x, y)` tells a
// pixel with any alpha.
template <class Covered>
tagCanvasRect CoveredTextPart(int width, int height, Covered covered);
// The same from the first and last covered column and row (right < 0:
// nothing covered).
tagCanvasRect EvenTextPart(int width, int height, int left, int top, int right, int bottom);

// Typesets straight into the renderer's own drawing surface: the text is
// laid out and drawn exactly as into a MakeTypesetImage picture, and Finish
// gives the bitmap MakeTextBitmap would make of that picture, without the
// two whole-picture conversions per label. GetContext is null when the
// renderer offers no such surface; typeset into an image then.
class CTypesetSurface {
 public:
  CTypesetSurface(int width, int height);
  ~CTypesetSurface();
  CTypesetSurface(const CTypesetSurface&) = delete;
  CTypesetSurface& operator=(const CTypesetSurface&) = delete;

  wxGraphicsContext* GetContext() const { return m_gc.get(); }
  // Ends the drawing (the context goes) and cuts out the covered part.
  tagTextBitmap Finish();

 private:
  int m_width;
  int m_height;
  void* m_surface = nullptr;
  std::unique_ptr<wxGraphicsContext> m_gc;
};

// Typeset labels are shared by every label showing the same text the same
// way (see CWidgetLabel::Draw); these drop them (tests, font changes, exit).
void ClearLabelTypesetCache();
size_t GetLabelTypesetCacheEntries();

// Drops every cached picture and typeset label (tests, application exit).
void ClearPainterImageCache();
size_t GetPainterImageCacheEntries();

wxColour ArgbToColour(ARGB color);

template <class Covered>
tagCanvasRect CoveredTextPart(int width, int height, Covered covered) {
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (covered(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return EvenTextPart(width, height, left, top, right, bottom);
}
