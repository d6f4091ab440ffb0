// Where the parts of the remote's picture lie on screen: the picture shown at
// the remote's real size (its 75 mm wide screen is 586.67 picture pixels),
// the touch screen, the hard keys, the close button and the window's shape.
// Only the TX1400 (product code 1400) has a picture.
#pragma once

#include <vector>

#include "misc/ProductTable.h"
#include "misc/RemoteSkin.h"
#include "viewmodel/painters/PainterTypes.h"

// Picture of the TX1400, in picture pixels (its size and keys: RemoteSkin.h).
inline constexpr float SKIN_SCREEN_X = 206.0f;
inline constexpr float SKIN_SCREEN_Y = 122.0f;
inline constexpr float SKIN_SCREEN_WIDTH = 586.67f;
inline constexpr float SKIN_SCREEN_HEIGHT = 440.0f;
// The remote's screen in millimetres.
inline constexpr float REMOTE_SCREEN_MM_X = 75.0f;
inline constexpr float REMOTE_SCREEN_MM_Y = 56.0f;
// The tab below the picture (window pixels, never scaled).
inline constexpr int SKIN_TAB_WIDTH = 85;
inline constexpr int SKIN_TAB_HEIGHT = 22;
// The product that has a picture.
inline constexpr int SKIN_PRODUCT_CODE = DCT_TX1400;

// Picture pixels to window pixels for a display of the given resolution and
// physical size. A display that reports no size (0 mm) counts as 96 dpi.
struct tagSkinScale {
  float x = 1.0f;
  float y = 1.0f;
};
tagSkinScale ComputeSkinScale(int pixelsX, int millimetresX, int pixelsY, int millimetresY);

// The geometry of the window at one scale.
struct tagSkinLayout {
  tagSkinScale scale;
  int width = 0;   // picture in window pixels
  int height = 0;
  tagCanvasRect screen;  // the touch screen view
  tagCanvasRect close;   // the close button
  tagPosition tab;       // the tab's label below the picture
  std::vector<tagCanvasRect> keys;  // SkinKeys() in order
};
tagSkinLayout ComputeSkinLayout(const tagSkinScale& scale);

// The window's outline: rounded rectangles, a rectangle and a polygon joined.
class CSkinShape {
 public:
  explicit CSkinShape(const tagSkinScale& scale);
  // Whether the window pixel (x, y) belongs to the window.
  bool Contains(int x, int y) const;
  // Width and height of the box holding the whole shape.
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 private:
  struct RoundRect {
    int left, top, right, bottom;  // right and bottom exclusive
    int ellipseWidth, ellipseHeight;
  };
  static bool InRoundRect(const RoundRect& r, int x, int y);
  bool InPolygon(int x, int y) const;

  std::vector<RoundRect> m_rects;
  std::vector<tagPointF> m_polygon;
  int m_width = 0;
  int m_height = 0;
};
