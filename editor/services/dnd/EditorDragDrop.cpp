#include "EditorDragDrop.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "logbrook/Logbrook.h"

// ------------------------------------------------------------------ format

const wxDataFormat& GetEditorDragFormat() {
  static const wxDataFormat format(wxString("KelvPlus"));
  return format;
}

// ------------------------------------------------------------------ pictures

namespace {

// The pointer arrow every drag picture starts from ('#' outline, '.' fill).
const char* const ARROW[] = {
    "#          ", "##         ", "#.#        ", "#..#       ", "#...#      ", "#....#     ",
    "#.....#    ", "#......#   ", "#.......#  ", "#........# ", "#.....#####", "#..#..#    ",
    "#.# #..#   ", "##  #..#   ", "#    #..#  ", "     #..#  ", "      ##   ",
};

class CPicture {
 public:
  CPicture() : m_image(32, 32) {
    m_image.InitAlpha();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) m_image.SetAlpha(x, y, 0);
  }
  void Dot(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
    m_image.SetRGB(x, y, r, g, b);
    m_image.SetAlpha(x, y, 255);
  }
  void Arrow() {
    for (int y = 0; y < static_cast<int>(std::size(ARROW)); ++y)
      for (int x = 0; ARROW[y][x]; ++x) {
        if (ARROW[y][x] == '#') Dot(x, y, 0, 0, 0);
        if (ARROW[y][x] == '.') Dot(x, y, 255, 255, 255);
      }
  }
  void Frame(int left, int top, int right, int bottom, unsigned char r, unsigned char g,
             unsigned char b, bool dashed = false) {
    for (int x = left; x <= right; ++x)
      if (!dashed || x % 2 == 0) {
        Dot(x, top, r, g, b);
        Dot(x, bottom, r, g, b);
      }
    for (int y = top; y <= bottom; ++y)
      if (!dashed || y % 2 == 0) {
        Dot(left, y, r, g, b);
        Dot(right, y, r, g, b);
      }
  }
  void Fill(int left, int top, int right, int bottom, unsigned char r, unsigned char g,
            unsigned char b) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) Dot(x, y, r, g, b);
  }
  void Ring(int cx, int cy, double radius, unsigned char r, unsigned char g, unsigned char b) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (std::fabs(d - radius) < 0.8) Dot(x, y, r, g, b);
      }
  }
  wxImage& Image() { return m_image; }

 private:
  wxImage m_image;
};

wxImage DrawCursor(int id) {
  CPicture p;
  switch (id) {
    case DRAG_CURSOR_MOVE:  // a dashed box beside the arrow
      p.Arrow();
      p.Fill(13, 17, 27, 27, 255, 255, 255);
      p.Frame(13, 17, 27, 27, 0, 0, 0, true);
      break;
    case DRAG_CURSOR_COPY:  // a box with a plus
      p.Arrow();
      p.Fill(13, 17, 27, 27, 255, 255, 255);
      p.Frame(13, 17, 27, 27, 0, 0, 0);
      p.Fill(19, 19, 21, 25, 0, 0, 0);
      p.Fill(15, 21, 25, 23, 0, 0, 0);
      break;
    case DRAG_CURSOR_ACTIONS:  // a box with three list lines
      p.Arrow();
      p.Fill(13, 17, 27, 27, 255, 255, 255);
      p.Frame(13, 17, 27, 27, 0, 0, 0);
      for (int line = 0; line < 3; ++line) p.Fill(16, 19 + 3 * line, 24, 20 + 3 * line, 0, 0, 160);
      break;
    case DRAG_CURSOR_APPEARANCE:  // a box filled with colour
      p.Arrow();
      p.Fill(13, 17, 27, 27, 40, 150, 250);
      p.Frame(13, 17, 27, 27, 0, 0, 0);
      p.Fill(16, 20, 21, 24, 250, 200, 40);
      break;
    case DRAG_CURSOR_LINK:  // two chain rings
      p.Arrow();
      p.Ring(17, 23, 4, 0, 0, 0);
      p.Ring(23, 23, 4, 0, 0, 0);
      break;
    case DRAG_CURSOR_PAGE:  // a page with its title bar
      p.Arrow();
      p.Fill(12, 15, 28, 28, 255, 255, 255);
      p.Fill(12, 15, 28, 18, 20, 130, 255);
      p.Frame(12, 15, 28, 28, 0, 0, 0);
      break;
    default:  // refused: a red circle with a bar
      for (double radius = 9; radius <= 11; radius += 0.5) p.Ring(15, 15, radius, 200, 0, 0);
      for (int i = -7; i <= 7; ++i) {
        p.Dot(15 + i, 15 + i, 200, 0, 0);
        p.Dot(16 + i, 15 + i, 200, 0, 0);
        p.Dot(15 + i, 16 + i, 200, 0, 0);
      }
      p.Image().SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 15);
      p.Image().SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 15);
      return p.Image();
  }
  p.Image().SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
  p.Image().SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
  return p.Image();
}

bool IsDragCursorId(int id) {
  return (id >= DRAG_CURSOR_LINK && id <= DRAG_CURSOR_NO_DROP) ||
         (id >= DRAG_CURSOR_MOVE && id <= DRAG_CURSOR_COPY);
}

}  // namespace

wxBitmap GetDragCursorBitmap(int cursorId) {
  if (!IsDragCursorId(cursorId)) cursorId = DRAG_CURSOR_NO_DROP;
  return wxBitmap(DrawCursor(cursorId));
}

wxCursor GetDragCursor(int cursorId) {
  if (!IsDragCursorId(cursorId)) cursorId = DRAG_CURSOR_NO_DROP;
  return wxCursor(DrawCursor(cursorId));
}

// ------------------------------------------------------------------ source

namespace {
CEditorOleDropSource* g_activeSource = nullptr;

// The toolkit's own call that replaces the picture of a running drag. The
// toolkit is loaded in every process that shows windows; looked up at run
// time so that no development files of it are needed to build.
using SetDragIconFn = void (*)(GdkDragContext*, GdkPixbuf*, int, int);
SetDragIconFn DragIconSetter() {
  static const auto setter =
      reinterpret_cast<SetDragIconFn>(dlsym(RTLD_DEFAULT, "gtk_drag_set_icon_pixbuf"));
  return setter;
}
}  // namespace

const CEditorOleDropSource* GetActiveEditorDropSource() { return g_activeSource; }

CEditorOleDropSource::CEditorOleDropSource(wxWindow* window) : wxDropSource(window) {
  // Set by the toolkit only while its drag runs.
  m_dragContext = nullptr;
}

void CEditorOleDropSource::SetOperation(int operation) {
  m_operation = operation;
  m_feedbackStarted = false;
  m_noDropShown = false;
  // The toolkit shows the drag's picture from the start of the drag (its
  // own feedback calls are rare): the code's picture while a target
  // accepts, the no-drop picture otherwise.
  wxIcon code;
  code.CopyFromBitmap(GetDragCursorBitmap(GetDragCursorType(operation)));
  wxIcon refused;
  refused.CopyFromBitmap(GetDragCursorBitmap(DRAG_CURSOR_NO_DROP));
  SetIcon(wxDragCopy, code);
  SetIcon(wxDragMove, code);
  SetIcon(wxDragNone, refused);
}

bool CEditorOleDropSource::GiveFeedback(wxDragResult effect) {
  const bool none = effect == wxDragNone || effect == wxDragError || effect == wxDragCancel;
  const int cursor = NextDragFeedbackCursor(m_operation, none, m_feedbackStarted, m_noDropShown);
  if (cursor != 0) ShowPicture(cursor);
  // Our own picture is always set; the toolkit's default never shows.
  return true;
}

void CEditorOleDropSource::ShowPicture(int cursorId) {
  m_shownCursor = cursorId;
  // The pointer of a drag is the drag's picture: replaced while the drag
  // runs (the toolkit releases the previous one).
  if (!m_dragRunning || !m_dragContext) return;
  if (SetDragIconFn setter = DragIconSetter()) {
    const wxBitmap picture = GetDragCursorBitmap(cursorId);
    const int hot = cursorId == DRAG_CURSOR_NO_DROP ? 15 : 0;
    setter(m_dragContext, picture.GetPixbuf(), hot, hot);
  }
}

// ------------------------------------------------------------------ target

CEditorOleDropTarget::CEditorOleDropTarget(IEditorDropTarget* target)
    : wxDropTarget(new wxCustomDataObject(GetEditorDragFormat())), m_target(target) {}

namespace {
// The action a place that takes the drop answers with. The toolkit lets a
// drag with Control held end only in a copy (and with Shift only in a
// move); any other answer makes it drop nothing at all. Which edit a drop
// makes is the target's own choice, from the keys held at the drop.
wxDragResult AcceptedAction() {
  return wxGetKeyState(WXK_CONTROL) && !wxGetKeyState(WXK_SHIFT) ? wxDragCopy : wxDragMove;
}
}  // namespace

wxDragResult CEditorOleDropTarget::Hover(wxCoord x, wxCoord y, bool enter) {
  // Back inside before the deferred leave was delivered: the window was
  // never left as far as it is concerned.
  if (m_leavePending && m_target) {
    m_leavePending = false;
    m_target->DoDragLeave();
  }
  // Before the drop the data cannot be read; the toolkit has checked that
  // the drag offers our format, and only a drag of this process has a
  // payload here.
  COleDragObject* payload = CDragPayloadRegistry::Instance().GetActive();
  if (!payload) {
    KP_LOG(4, enter ? "CEditorOleDropTarget::OnDragEnter" : "CEditorOleDropTarget::OnDragOver",
           "Bad clipboard data");
    return wxDragNone;
  }
  if (!m_target) return AcceptedAction();
  const std::unique_ptr<COleDragObject> copy = payload->Clone();
  const tagDropPoint point{x, y};
  const bool accepted = m_target->CanDrop(copy.get(), point);
  // The source shows whether this place takes the drop (the toolkit asks
  // the source itself only now and then).
  if (g_activeSource) g_activeSource->GiveFeedback(accepted ? wxDragMove : wxDragNone);
  if (enter)
    m_target->DoDragEnter(copy.get(), point);
  else
    m_target->DoDragOver(copy.get(), point);
  return accepted ? AcceptedAction() : wxDragNone;
}

wxDragResult CEditorOleDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult /*def*/) {
  return Hover(x, y, true);
}

wxDragResult CEditorOleDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult /*def*/) {
  return Hover(x, y, false);
}

CEditorOleDropTarget::~CEditorOleDropTarget() { *m_alive = false; }

void CEditorOleDropTarget::OnLeave() {
  if (!m_target) return;
  m_leavePending = true;
  std::weak_ptr<bool> alive = m_alive;
  auto deliver = [this, alive] {
    if (alive.expired() || !*alive.lock() || !m_leavePending) return;
    m_leavePending = false;
    if (m_target) m_target->DoDragLeave();
  };
  if (wxTheApp)
    wxTheApp->CallAfter(deliver);
  else
    deliver();
}

bool CEditorOleDropTarget::OnDrop(wxCoord /*x*/, wxCoord /*y*/) {
  m_leavePending = false;
  // The data (and its token) arrive in OnData; a drop while this process
  // runs no drag cannot be ours.
  if (!CDragPayloadRegistry::Instance().GetActive()) {
    KP_LOG(4, "CEditorOleDropTarget::OnDrop", "Bad clipboard data");
    return false;
  }
  return true;
}

bool CEditorOleDropTarget::GetData(std::vector<unsigned char>& bytes) {
  bytes.clear();
  auto* data = dynamic_cast<wxCustomDataObject*>(GetDataObject());
  if (!data || !wxDropTarget::GetData()) return false;
  const auto* begin = static_cast<const unsigned char*>(data->GetData());
  if (!begin) return false;
  bytes.assign(begin, begin + data->GetSize());
  return true;
}

wxDragResult CEditorOleDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def) {
  std::vector<unsigned char> bytes;
  CDragPayloadRegistry& registry = CDragPayloadRegistry::Instance();
  COleDragObject* payload = GetData(bytes) ? registry.Lookup(bytes.data(), bytes.size()) : nullptr;
  if (!payload) {
    KP_LOG(4, "CEditorOleDropTarget::OnDrop", "Bad clipboard data");
    return wxDragNone;
  }
  const std::unique_ptr<COleDragObject> copy = payload->Clone();
  const bool dropped = m_target ? m_target->DoDrop(copy.get(), tagDropPoint{x, y}) : true;
  wxDragResult result = wxDragNone;
  if (dropped) result = (def == wxDragCopy || def == wxDragLink) ? def : wxDragMove;
  // The source learns the outcome from us: the toolkit reports the drag as
  // done once the data were handed over, whatever the target made of them.
  registry.SetDropResult(bytes.data(), bytes.size(), result);
  return result;
}

// ------------------------------------------------------------------ drag

bool IsPastDragThreshold(const wxWindow* window, const wxPoint& moved) {
  const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, window));
  const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, window));
  return std::abs(moved.x) >= dx || std::abs(moved.y) >= dy;
}

wxDragResult EditorDoDragDrop(wxWindow* sourceWindow, COleDragObject& payload,
                              IEditorDragSource* dragSource) {
  if (!sourceWindow) return wxDragNone;
  payload.m_sourceWindow = sourceWindow;
  CEditorOleDropSource source(sourceWindow);
  source.SetDragSource(dragSource);
  source.SetOperation(payload.m_operation);
  if (dragSource) dragSource->DoBeginDrag();

  CDragPayloadRegistry& registry = CDragPayloadRegistry::Instance();
  const CDragPayloadRegistry::Token token = registry.Begin(&payload);
  wxCustomDataObject data(GetEditorDragFormat());
  data.SetData(token.size(), token.data());
  source.SetData(data);
  const int flags = wxDrag_AllowMove;
  CEditorOleDropSource* outer = g_activeSource;
  g_activeSource = &source;
  source.m_dragRunning = true;
  source.DoDragDrop(flags);
  source.m_dragRunning = false;
  g_activeSource = outer;
  const auto result = static_cast<wxDragResult>(registry.End(token));
  payload.Reset();
  return result;
}
