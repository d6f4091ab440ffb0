// The text of a canvas widget: cut into lines, laid out at the remote's own
// pixel size in the device font and scaled with the canvas.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "PainterTypes.h"

// What a label asks of the widget that owns it.
class IWidgetLabelOwner {
 public:
  virtual ~IWidgetLabelOwner() = default;
  // The canvas zoom index (1 .. 5 for 0.5, 1, 2, 3, 4).
  virtual int GetLabelZoomIndex() const = 0;
  // The widget's size at a zoom index (labels are typeset at index 2).
  virtual tagDimension GetLabelSizeAtZoom(int zoomIndex) const = 0;
};

// Label font size -> device font size in pixels; 0 for a size outside the
// table (such a label paints no text). Size 8 is drawn at 10 pixels.
int DeviceFontPixelSize(int labelFontSize);

// Zoom index -> layout slot: 1 -> 0, 0 or 2 -> 1, 3 -> 2, 4 -> 3, 5 -> 4;
// -1 for any other index.
int LabelZoomSlot(int zoomIndex);

// Normalises a label text and cuts it into lines: "\r\n" becomes "\n", every
// empty line gets a blank, a leading "\n" gets a blank before it, and a
// trailing "\n" adds no line.
std::vector<std::string> SplitLabelLines(const std::string& text,
                                         std::string* normalised = nullptr);

// The anchor of each line in the layout rectangle: x by the horizontal
// alignment; TOP and CENTER lines go down from the first y (TOP R.y, CENTER
// R.y + (R.height - textHeight) / 2) one lineHeight apart; BOTTOM lines go up
// from the bottom edge so that the last line sits on it.
std::vector<tagPointF> LayoutLineOrigins(const tagRectF& rect, const tagTextAlignment& alignment,
                                         size_t lineCount, float textHeight, float lineHeight);

class CWidgetLabel {
 public:
  static constexpr int SLOT_COUNT = 5;

  CWidgetLabel(IWidgetLabelOwner* owner, const std::string& text, const tagTextAlignment& alignment,
               const tagColor& color, const tagFont& font);
  virtual ~CWidgetLabel() = default;

  void SetText(const std::string& text);
  void SetAlignment(const tagTextAlignment& alignment);
  void SetTextColor(const tagColor& color);
  void SetFont(const tagFont& font);
  void SetOwner(IWidgetLabelOwner* owner) { m_owner = owner; }

  const std::string& GetText() const { return m_text; }
  const std::vector<std::string>& GetLines() const { return m_lines; }
  const tagTextAlignment& GetAlignment() const { return m_alignment; }
  ARGB GetTextColor() const { return m_color; }
  const tagFont& GetFontInfo() const { return m_font; }
  // The device font size for the label's size (0: no font, no text).
  int GetFontPixelSize() const { return DeviceFontPixelSize(m_font.size); }
  // The format's alignment (0 near, 1 centre, 2 far): an alignment value
  // outside the table leaves the previous one.
  int GetFormatAlignment() const { return m_formatAlign; }
  int GetFormatLineAlignment() const { return m_formatLineAlign; }

  int GetCurrentSlot() const;
  const tagRectF& GetLayoutRect(int slot) const { return m_layoutRects.at(slot); }
  const std::vector<tagPointF>& GetLineOrigins(int slot) const { return m_lineOrigins.at(slot); }

  // Painting (editor_viewmodel_painters): typesets the text at factor 1 into
  // a transparent bitmap of the owner's size at zoom index 2 and paints it
  // into the widget rectangle; nothing when the rectangle misses the clip.
  int Draw(wxGraphicsContext* gc, const tagCanvasRect& widgetRect, const tagCanvasRect& clip);
  // The two halves of Draw, on the current slot.
  void Layout(wxGraphicsContext* gc);
  void DrawText(wxGraphicsContext* gc);

 private:
  void Invalidate() { m_cache.reset(); }

  std::string m_text;
  std::vector<std::string> m_lines;
  int m_formatAlign = 0;
  int m_formatLineAlign = 0;
  ARGB m_color = 0xFF000000;
  tagFont m_font;
  IWidgetLabelOwner* m_owner = nullptr;
  tagTextAlignment m_alignment;
  std::array<tagRectF, SLOT_COUNT> m_layoutRects{};
  std::array<std::vector<tagPointF>, SLOT_COUNT> m_lineOrigins;
  // The typeset bitmap of the last Draw, kept by the wx library until the
  // text, alignment, colour, font or size changes. Labels that look the same
  // share one.
  std::shared_ptr<const void> m_cache;
};
