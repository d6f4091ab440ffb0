// Pictures of the painters, prepared once and kept: decoded configuration
// images, their transparency applied and scaled to the size they are painted
// at, as graphics bitmaps. Painting then only copies them.
#pragma once

#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

#include "RgbaImage.h"

class CImageSource;

// Image handlers for the picture types of a configuration.
void EnsurePainterImageHandlers();

// The picture of an image source, decoded (cached by content); null when the
// bytes cannot be decoded.
std::shared_ptr<const CRgbaImage> DecodeImageSource(const CImageSource* image);

wxImage RgbaToWxImage(const CRgbaImage& image);
CRgbaImage WxImageToRgba(const wxImage& image);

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

// The picture with its transparency at the destination size (cached; the
// cache is bounded and drops the least recently used entries).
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

// Drops every cached picture (tests, application exit).
void ClearPainterImageCache();
size_t GetPainterImageCacheEntries();

wxColour ArgbToColour(ARGB color);
