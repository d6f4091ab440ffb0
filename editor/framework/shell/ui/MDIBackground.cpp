/*
 * Paints a flat grey area with a picture centred on it, and repaints on a change of size so that
 * the picture stays in the middle.
 */
#include "MDIBackground.h"

#include <wx/dcbuffer.h>

const wxColour CMDIBackground::kColour(0xC5, 0xC5, 0xC5);

CMDIBackground::CMDIBackground(wxWindow* parent, const wxBitmap& picture)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "mdi_background"),
      m_picture(picture) {
  // wxAutoBufferedPaintDC requires this style; it also stops the toolkit from erasing the
  // background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CMDIBackground::OnPaint, this);
  Bind(wxEVT_SIZE, &CMDIBackground::OnSize, this);
}

void CMDIBackground::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(kColour));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  // At its own size, centred.
  if (m_picture.IsOk())
    dc.DrawBitmap(m_picture, (size.x - m_picture.GetWidth()) / 2,
                  (size.y - m_picture.GetHeight()) / 2, true);
}

void CMDIBackground::OnSize(wxSizeEvent& event) {
  event.Skip();
  // A window of no height or width shows nothing to repaint.
  if (event.GetSize().x > 0 && event.GetSize().y > 0) Refresh();
}
