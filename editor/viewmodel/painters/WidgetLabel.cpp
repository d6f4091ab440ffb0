/*
 * Turns label text into lines and line anchors, and holds the label's state. Each content setter
 * drops the cached bitmap, so the next Draw looks up or typesets a new one. Layout passes the
 * current slot's rectangle to LayoutLineOrigins, and DrawText then shifts the anchors by line
 * width and height.
 */
#include "WidgetLabel.h"

int DeviceFontPixelSize(int labelFontSize) {
  switch (labelFontSize) {
    case 8:
    case 10:
      return 10;
    case 12:
    case 14:
    case 16:
    case 18:
    case 20:
    case 22:
    case 24:
    case 28:
    case 32:
    case 48:
    case 72:
      return labelFontSize;
    default:
      return 0;
  }
}

int LabelZoomSlot(int zoomIndex) {
  switch (zoomIndex) {
    case 1:
      return 0;
    case 0:
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return -1;
  }
}

namespace {
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing the pattern cannot
  // loop forever.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}
}  // namespace

std::vector<std::string> SplitLabelLines(const std::string& text, std::string* normalised) {
  std::vector<std::string> lines;
  std::string t = text;
  if (!t.empty()) {
    // This goes first so that "\r\n\r\n" counts as an empty line. One pass turns "\n\n\n" into "\n
    // \n\n", hence the loop below.
    ReplaceAll(t, "\r\n", "\n");
    while (t.find("\n\n") != std::string::npos) ReplaceAll(t, "\n\n", "\n \n");
    if (t.front() == '\n') t.insert(t.begin(), ' ');
    size_t start = 0;
    while (start < t.size()) {
      const size_t end = t.find('\n', start);
      if (end == std::string::npos) {
        lines.push_back(t.substr(start));
        break;
      }
      lines.push_back(t.substr(start, end - start));
      start = end + 1;
    }
  }
  if (normalised) *normalised = t;
  return lines;
}

std::vector<tagPointF> LayoutLineOrigins(const tagRectF& r, const tagTextAlignment& a,
                                         size_t lineCount, float textHeight, float lineHeight) {
  std::vector<tagPointF> points;
  float x = r.x;
  if (a.horizontal == 1) x = r.x + r.width * 0.5f;
  if (a.horizontal == 2) x = r.x + r.width;
  if (a.vertical == 2) {
    float y = r.y + r.height;
    points.resize(lineCount);
    // Filled from the last line upwards: bottom edge 100 and line height 20 put two lines at 80
    // and 100. These are the lines' lower edges.
    for (size_t i = lineCount; i-- > 0;) {
      points[i] = {x, y};
      y -= lineHeight;
    }
    return points;
  }
  float y = r.y;
  // Text taller than the rectangle gives a negative offset and overflows equally above and below.
  if (a.vertical == 1) y = r.y + (r.height - textHeight) * 0.5f;
  for (size_t i = 0; i < lineCount; ++i) {
    points.push_back({x, y});
    y += lineHeight;
  }
  return points;
}

CWidgetLabel::CWidgetLabel(IWidgetLabelOwner* owner, const std::string& text,
                           const tagTextAlignment& alignment, const tagColor& color,
                           const tagFont& font)
    : m_owner(owner) {
  SetText(text);
  SetAlignment(alignment);
  SetTextColor(color);
  SetFont(font);
}

void CWidgetLabel::SetText(const std::string& text) {
  m_lines = SplitLabelLines(text, &m_text);
  Invalidate();
}

void CWidgetLabel::SetAlignment(const tagTextAlignment& alignment) {
  // An out-of-range value leaves the format as it was but is still stored in m_alignment, where
  // the layout treats it as left or top.
  if (alignment.horizontal >= 0 && alignment.horizontal <= 2) m_formatAlign = alignment.horizontal;
  if (alignment.vertical >= 0 && alignment.vertical <= 2) m_formatLineAlign = alignment.vertical;
  m_alignment = alignment;
  Invalidate();
}

void CWidgetLabel::SetTextColor(const tagColor& color) {
  m_color = color.ToArgb();
  Invalidate();
}

void CWidgetLabel::SetFont(const tagFont& font) {
  m_font = font;
  Invalidate();
}

int CWidgetLabel::GetCurrentSlot() const {
  // Without an owner the label uses zoom index 2, which is slot 1.
  return LabelZoomSlot(m_owner ? m_owner->GetLabelZoomIndex() : 2);
}
