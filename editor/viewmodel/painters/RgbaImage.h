// Pixel transforms behind the widget pictures' transparency, on plain RGBA
// buffers so that they are tested without a display. The wx library runs
// them once per picture and keeps the results.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "PainterTypes.h"

struct CRgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, straight (not premultiplied) alpha

  CRgbaImage() = default;
  CRgbaImage(int w, int h, ARGB fill = 0);
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  ARGB GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ARGB color);
};

// The key colour of a transparency kind (red, green, blue; alpha ignored):
// UPPERLEFT the picture's pixel (0, 0); INDEX the grey of the palette index;
// COLOR the transparency's colour; PIXEL the picture's pixel at the
// transparency's position. None for other kinds and for a pixel position
// outside the picture.
std::optional<ARGB> TransparencyKeyColor(const CRgbaImage& image, const tagTransparency& t);

// Identity plus 1.0 on alpha: every pixel fully opaque.
void MakeOpaque(CRgbaImage& image);
// Pixels whose red, green and blue equal the key's (any alpha) become fully
// transparent.
void ApplyColorKey(CRgbaImage& image, ARGB key);

// The picture as it is painted for a transparency kind: NONE opaque; BITMAP
// unchanged; the keyed kinds keyed (a BMP directly, any other picture first
// made opaque); any other kind as keyed without a key.
CRgbaImage PrepareTransparency(const CRgbaImage& image, const tagTransparency& t, bool isBmp);

// Nearest-neighbour resampling (each destination pixel samples the source
// at its centre), used at factors of 1 and above.
CRgbaImage ScaleNearest(const CRgbaImage& image, int width, int height);
// Area-averaging resampling with alpha weighting, used below factor 1 (the
// high quality reduction; no colour bleeds in from transparent pixels).
CRgbaImage ScaleArea(const CRgbaImage& image, int width, int height);
