/*
 * Shows hard keys and extender ports and reports clicks to parent windows as application messages.
 * A pressed port button changes nothing itself: it posts to CExtenderStatic, whose model decides
 * which port is selected. The new states are then copied back to the buttons, and the picked
 * number goes to the next parent. Pictures come from an installed loader first, with drawn ones as
 * the last resort. The order of m_buttons must match the order of rows and ports in the model,
 * since states are matched by position alone.
 */
#include "PortControls.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "AppMessage.h"
#include "RemoteArt.h"

namespace {

// A static inside the function is built at the first call, so a loader can be installed even while
// other globals are still being initialised.
BitmapResourceLoader& Loader() {
  static BitmapResourceLoader loader;
  return loader;
}

// Our own pictures where no resource module gives one: port buttons in the
// colours of their kind and state, hard keys as grey keys.
wxBitmap DrawPicture(int id) {
  wxColour fill(200, 200, 200);
  wxSize size(40, 20);
  switch (id) {
    case 401:
    case 404:
    case 407:
      fill = wxColour(190, 190, 190);
      break;  // disabled
    case 402:
      fill = wxColour(230, 40, 40);
      break;  // IR selected
    case 403:
      fill = wxColour(250, 190, 190);
      break;
    case 405:
      fill = wxColour(40, 90, 230);
      break;  // RS232 selected
    case 406:
      fill = wxColour(190, 205, 250);
      break;
    case 408:
      fill = wxColour(30, 170, 60);
      break;  // relay selected
    case 409:
      fill = wxColour(190, 235, 200);
      break;
    // Other ids, hard keys among them, keep the grey fill set at the top and get 32 x 24 instead
    // of 40 x 20.
    default:
      size = wxSize(32, 24);
      break;
  }
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(fill));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(60, 60, 60)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, size.x, size.y);
  // The bitmap has to be released from the memory DC before it is used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

// Install the loader before hard keys are constructed, as they load their pictures once. Port
// buttons load theirs at each paint and follow a new loader with the next repaint.
void SetBitmapResourceLoader(BitmapResourceLoader loader) { Loader() = std::move(loader); }

// Goes from the loader straight to the drawn picture; skin art is not consulted here, unlike in
// LoadPictureResource.
wxBitmap LoadBitmapResource(int resourceId) {
  if (Loader()) {
    wxBitmap bitmap = Loader()(resourceId);
    if (bitmap.IsOk()) return bitmap;
  }
  return DrawPicture(resourceId);
}

// Tries the loader, then the skin art, then the drawn picture. An invalid result at one step falls
// through to the next, so an id known to neither source still gets a picture.
wxBitmapBundle LoadPictureResource(int resourceId) {
  if (Loader()) {
    wxBitmap bitmap = Loader()(resourceId);
    if (bitmap.IsOk()) return wxBitmapBundle(bitmap);
  }
  wxBitmapBundle art = LoadSkinPicture(resourceId);
  if (art.IsOk()) return art;
  return wxBitmapBundle(DrawPicture(resourceId));
}

// ------------------------------------------------------------------ CHardKeyStatic

CHardKeyStatic::CHardKeyStatic(int normalBitmapId, int selectedBitmapId)
    : m_selectedBitmap(LoadPictureResource(selectedBitmapId)),
      m_normalBitmap(LoadPictureResource(normalBitmapId)) {}

bool CHardKeyStatic::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size) {
  const wxSize own = m_normalBitmap.GetDefaultSize();
  // Each dimension that is not positive is taken from the normal picture: with a 32 x 24 picture,
  // a size of (50, -1) becomes 50 x 24 and the default size becomes 32 x 24. The selected picture
  // has no say in this.
  const wxSize shown(size.x > 0 ? size.x : own.x, size.y > 0 ? size.y : own.y);
  if (!wxWindow::Create(parent, id, pos, shown)) return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CHardKeyStatic::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CHardKeyStatic::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CHardKeyStatic::OnDoubleClick, this);
  return true;
}

void CHardKeyStatic::SetSelected(bool selected) {
  m_selected = selected;
  Refresh();
}

void CHardKeyStatic::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const wxBitmapBundle& picture = m_selected ? m_selectedBitmap : m_normalBitmap;
  const wxBitmap shown = RenderPicture(picture, GetClientSize());
  if (shown.IsOk()) dc.DrawBitmap(shown, 0, 0, true);
}

// Posts on the press, not on the release. The second press of a double click arrives as its own
// event, so a double click gives one click message and then, if m_doubleClick is set, the
// double-click message.
void CHardKeyStatic::OnLeftDown(wxMouseEvent& event) {
  PostAppMessage(GetParent(), APPMSG_HARDKEY_CLICKED, m_keyId, 0);
  event.Skip();
}

void CHardKeyStatic::OnDoubleClick(wxMouseEvent& event) {
  if (m_doubleClick) PostAppMessage(GetParent(), APPMSG_HARDKEY_DOUBLECLICKED, m_keyId, 0);
  event.Skip();
}

// ------------------------------------------------------------------ CExtenderButton

bool CExtenderButton::Create(wxWindow* parent, const tagCtlRect& rect, int kind, int number,
                             int corner) {
  // Stored before the window exists, so that its first paint already finds the kind and the
  // corner.
  m_kind = kind;
  m_number = number;
  m_corner = corner;
  if (!wxWindow::Create(parent, wxID_ANY, wxPoint(rect.left, rect.top),
                        wxSize(rect.Width(), rect.Height())))
    return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CExtenderButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CExtenderButton::OnLeftDown, this);
  return true;
}

void CExtenderButton::SetState(int state) {
  m_state = state;
  Refresh();
}

void CExtenderButton::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const int picture = GetPortPictureId(m_kind, m_state);
  // A kind without a picture shows just the parent's background, with no outline.
  if (picture == 0) return;
  // The picture fills the button's rounded outline (the outline clips it).
  const wxSize size = GetClientSize();
  const wxBitmap bitmap = LoadBitmapResource(picture);
  // As a brush the bitmap is repeated across the shape, so a button larger than the picture is
  // still filled.
  dc.SetBrush(wxBrush(bitmap));
  dc.SetPen(wxPen(wxColour(60, 60, 60)));
  // The corner value is a diameter and the call takes a radius: a corner of 8 gives a radius of 4.
  if (m_corner > 0)
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, m_corner / 2.0);
  else
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void CExtenderButton::OnLeftDown(wxMouseEvent& event) {
  if (m_state != PORTSTATE_DISABLED) {
    // m_state stays as it is here; a new one comes back through SetState once the model has
    // accepted the press.
    PostAppMessage(GetParent(), APPMSG_PORT_PRESSED, m_kind, m_number);
    Refresh();
  }
  event.Skip();
}

// ------------------------------------------------------------------ CExtenderStatic

CExtenderStatic::CExtenderStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size)
    : wxWindow(parent, id, pos, size) {
  Bind(kpEVT_APP_MESSAGE, &CExtenderStatic::OnAppMessage, this);
}

void CExtenderStatic::AddPortRow(int kind, int count, int selectedNumber, bool enabled) {
  // The reference is used up before another row is added, since growth of the model's vector could
  // move its rows.
  const tagPortRow& row = m_model.AddPortRow(kind, count, selectedNumber, enabled);
  auto* label =
      new wxStaticText(this, wxID_ANY, row.label, wxPoint(row.labelRect.left, row.labelRect.top),
                       wxSize(row.labelRect.Width(), row.labelRect.Height()));
  label->Enable(enabled);
  m_labels.push_back(label);
  for (const tagPortButton& port : row.buttons) {
    auto* button = new CExtenderButton;
    button->Create(this, port.button, port.kind, port.number, port.corner);
    button->SetState(port.state);
    button->Enable(enabled);
    // Appended in the order of row.buttons, which keeps the position match that SyncStates depends
    // on. The parent window owns the buttons; the vector just points to them.
    m_buttons.push_back(button);
    auto* number = new wxStaticText(this, wxID_ANY, wxString::Format("%d", port.number),
                                    wxPoint(port.numberLabel.left, port.numberLabel.top),
                                    wxSize(port.numberLabel.Width(), port.numberLabel.Height()));
    number->Enable(enabled);
    // Number labels share the list with the row labels, so RemoveAllPorts destroys both kinds.
    m_labels.push_back(number);
  }
}

// The pointers are cleared right after Destroy, and the model is emptied too, so windows and model
// start again together.
void CExtenderStatic::RemoveAllPorts() {
  for (CExtenderButton* button : m_buttons) button->Destroy();
  for (wxStaticText* label : m_labels) label->Destroy();
  m_buttons.clear();
  m_labels.clear();
  m_model.RemoveAllPorts();
}

// Walks the model's rows as one flat sequence: after a first row of four ports, the first port of
// the second row is m_buttons[4]. The bound check stops the walk at the last existing button.
void CExtenderStatic::SyncStates() {
  std::size_t i = 0;
  for (const tagPortRow& row : m_model.GetRows())
    for (const tagPortButton& port : row.buttons)
      if (i < m_buttons.size()) m_buttons[i++]->SetState(port.state);
}

// For a selection made by the program: the buttons are updated, but the parent gets no message.
void CExtenderStatic::SelectPort(int kind, int number) {
  m_model.SelectPort(kind, number);
  SyncStates();
}

void CExtenderStatic::OnAppMessage(CAppMessageEvent& event) {
  if (event.GetMessage() != APPMSG_PORT_PRESSED) {
    // Messages other than a port press stay available to further handlers.
    event.Skip();
    return;
  }
  const int kind = static_cast<int>(event.GetWParam());
  const int number = static_cast<int>(event.GetLParam());
  // A press that picked no port of the shown row ends here, with neither a repaint nor a report.
  if (!m_model.OnPortPressed(kind, number)) return;
  SyncStates();
  // The report carries the number alone; the second parameter is 0 and the kind is not passed on.
  PostAppMessage(GetParent(), APPMSG_PORT_PICKED, number, 0);
}
