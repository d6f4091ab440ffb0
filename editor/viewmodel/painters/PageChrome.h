// The chrome of a page on the canvas: its frame (background and edge), its
// title band with the close button, and the process-wide grid and border.
// All sizes are canvas pixels at the page widget's zoom factor. Geometry is
// headless; the Draw members are defined in editor_viewmodel_painters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PainterTypes.h"

class CImageSource;

// Frames and titles draw at these steps only: below 1 -> 0.5, below 2 -> 1,
// below 3 -> 2, below 4 -> 3, otherwise 4.
float SnapChromeZoom(float factor);

// Geometry shared by every page widget of the process.
class CPageChromeGeometry {
 public:
  static constexpr int DEFAULT_PAGE_WIDTH = 640;
  static constexpr int DEFAULT_PAGE_HEIGHT = 480;
  static constexpr int TITLE_HEIGHT = 32;

  static void SetPageSize(const tagDimension& size);
  static tagDimension GetPageSize();
  static void SetTitleWidth(int width);
  static int GetTitleWidth();
  // Back to 640 x 480 and a 640-pixel title (tests).
  static void Reset();
};

class CPageFrame {
 public:
  CPageFrame() = default;
  virtual ~CPageFrame() = default;

  void SetPosition(int x, int y) { m_position = {x, y}; }
  tagPosition GetPosition() const { return m_position; }
  void SetZoomFactor(float factor) { m_zoom = SnapChromeZoom(factor); }
  float GetZoomFactor() const { return m_zoom; }
  // Not owned; the page widget sets the canvas's background picture.
  void SetBackgroundImage(CImageSource* image) { m_background = image; }
  CImageSource* GetBackgroundImage() const { return m_background; }
  // Without a colour of its own the frame paints the system window colour.
  void SetBackgroundColor(COLORREF color) {
    m_color = color;
    m_hasColor = true;
  }
  bool HasBackgroundColor() const { return m_hasColor; }
  COLORREF GetBackgroundColor() const { return m_color; }

  tagDimension GetSize() const;                    // page size + 2
  tagDimension GetScaledSize(float factor) const;  // trunc(size x f) + 2
  tagCanvasRect GetRect() const;                   // position, scaled size at own factor
  tagCanvasRect GetInnerRect() const;              // (x + 1, y + 1, trunc(w f), trunc(h f))
  tagPosition GetInnerOrigin() const;              // origin of the page's items

  // Background, one-pixel edge, then the background picture stretched
  // (nearest neighbour) into the inner rectangle.
  int Draw(wxGraphicsContext* gc) const;

 private:
  tagPosition m_position;
  float m_zoom = 1.0f;
  CImageSource* m_background = nullptr;
  COLORREF m_color = 0xFFFFFF;
  bool m_hasColor = false;
};

// Colours of the title band by state: 0 selected, 1 not selected, 2 selected
// but inactive, 3 drop target, 4 selected with the close button held down.
struct tagTitleColors {
  ARGB left = 0;
  ARGB right = 0;
  ARGB text = 0;
};
tagTitleColors GetTitleColors(int state);

class CPageTitle {
 public:
  CPageTitle() = default;
  virtual ~CPageTitle() = default;

  // Device and page name joined as "%s - %s" by the page widget.
  void SetText(const std::string& text) { m_text = text; }
  const std::string& GetText() const { return m_text; }
  void SetPosition(int x, int y) { m_position = {x, y}; }
  tagPosition GetPosition() const { return m_position; }
  void SetZoomFactor(float factor) { m_zoom = SnapChromeZoom(factor); }
  float GetZoomFactor() const { return m_zoom; }

  tagDimension GetSize() const;                    // (title width + 2, title height)
  tagDimension GetScaledSize(float factor) const;  // (trunc(w f) + 2, trunc(h f))
  tagCanvasRect GetRect() const;
  bool HitTest(const tagPosition& point) const;
  tagCanvasRect GetCloseButtonRect() const;
  bool HitTestCloseButton(const tagPosition& point) const;
  // Where the text bitmap lands: (trunc(x + 4f), y, w - trunc(4f + h), h).
  tagCanvasRect GetTextRect() const;
  // Size of the unscaled text bitmap: (title width + 2 - (title height + 4), title height).
  static tagDimension GetTextBitmapSize();

  // Gradient band, edge, close button and the text in the device font.
  int Draw(wxGraphicsContext* gc, int state) const;

 private:
  std::string m_text;
  tagPosition m_position;
  float m_zoom = 1.0f;
  // Typeset text of the last Draw (text, state): kept by the wx library.
  mutable std::shared_ptr<void> m_cache;
};

// The grid lines of an area, shared by drawing and snapping.
struct tagGridGeometry {
  tagCanvasRect area;  // after the border margin was taken off
  int cellWidth = 0;   // w div (C + 1)
  int cellHeight = 0;  // h div (R + 1)
  int spreadX = 0;     // (C + 1) div (w mod (C + 1)) + 1, or 0 without remainder
  int spreadY = 0;
  std::vector<int> columns;  // x of grid lines 1 .. C
  std::vector<int> rows;     // y of row lines 1 .. R
};

class CPageGridBorder {
 public:
  static constexpr ARGB PEN_BLACK = 0xFF000000;
  static constexpr ARGB PEN_WHITE = 0xFFFFFFFF;
  static constexpr ARGB PEN_GREY = 0xFFBEBEBE;
  static constexpr ARGB PEN_BLUE = 0xFF0000FF;

  static CPageGridBorder* GetInstance();
  static void DestroyInstance();

  CPageGridBorder() = default;
  virtual ~CPageGridBorder() = default;

  void SetSettings(int columns, int rows, int margin, bool showBorder);
  int GetColumns() const { return m_columns; }
  int GetRows() const { return m_rows; }
  int GetMargin() const { return m_margin; }
  bool IsBorderShown() const { return m_showBorder; }

  tagGridGeometry ComputeGeometry(const tagCanvasRect& area, float factor) const;
  // The embossed dots at every crossing; empty when C <= 0 or R <= 0.
  std::vector<tagPixelFill> PlanGrid(const tagCanvasRect& area, float factor) const;
  // The blue rectangle (x + m, y + m, w - 2m - 1, h - 2m - 1).
  std::vector<tagPixelFill> PlanBorder(const tagCanvasRect& area, float factor) const;
  // The nearest grid crossing (a tie goes left and up). A point outside the
  // area, a grid without columns or rows (C <= 0 or R <= 0), or an area
  // whose cells would be empty, gives the point unchanged.
  tagPosition SnapToGrid(const tagCanvasRect& area, const tagPosition& point, float factor) const;

  int DrawGrid(wxGraphicsContext* gc, const tagCanvasRect& area, float factor) const;
  int DrawBorder(wxGraphicsContext* gc, const tagCanvasRect& area, float factor) const;

 private:
  int m_columns = 0;
  int m_rows = 0;
  int m_margin = 0;
  bool m_showBorder = false;
};
