/*
 * Hosts a CSimScreen in a window: mouse events become presses, and the screen asks back for
 * repaints and queued calls. A press is looked up at once, but its element waits in
 * m_pendingElement until the timer fires or the button comes up, whichever is first. Release
 * follows the dispatch in either case.
 */
#include "SimView.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "SimDraw.h"

CSimView::CSimView(wxWindow* parent, wxWindowID id, const wxRect& rect, CDataManager* model,
                   CPageElement* start)
    : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS),
      m_dispatchTimer(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_screen = std::make_unique<CSimScreen>(model, start, *this, *this);
  // Presses arrive in client pixels, so the screen is set up with the client size, not the
  // remote's 640 x 480.
  const wxSize client = GetClientSize();
  m_screen->Setup(client.x, client.y);
  Bind(wxEVT_PAINT, &CSimView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSimView::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CSimView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CSimView::OnLeftUp, this);
  Bind(wxEVT_LEAVE_WINDOW, &CSimView::OnLeave, this);
  Bind(wxEVT_TIMER, &CSimView::OnDispatchTimer, this);
}

CSimView::~CSimView() {
  m_dispatchTimer.Stop();
  // The player's thread ends before the screen and this window go; calls it
  // queued here are dropped.
  m_screen->Abort();
}

// CallAfter queues the call as an event for this window, so it runs later on the GUI thread even
// when posted from the player's thread.
void CSimView::Post(std::function<void()> call) { CallAfter(std::move(call)); }

void CSimView::Render(wxGraphicsContext* gc) { RenderSimScreen(gc, *m_screen); }

wxBitmap CSimView::RenderBitmap() { return RenderSimScreenBitmap(*m_screen); }

void CSimView::RepaintRect(const tagCanvasRect& r) {
  RefreshRect(wxRect(r.x, r.y, r.width, r.height), false);
  // Update paints before returning, so a pressed look is visible before the action list starts.
  Update();
}

void CSimView::RepaintAll() {
  Refresh(false);
  Update();
}

void CSimView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;
  // The whole screen is rendered even for a small dirty rectangle, then stretched if the client
  // area differs in size.
  wxImage picture = RenderBitmap().ConvertToImage();
  if (client.x != SIM_SCREEN_WIDTH || client.y != SIM_SCREEN_HEIGHT)
    picture.Rescale(client.x, client.y, wxIMAGE_QUALITY_HIGH);
  dc.DrawBitmap(wxBitmap(picture), 0, 0);
  ++m_paints;
  m_paintedPage = m_screen->GetCurrentPage();
}

void CSimView::OnLeftDown(wxMouseEvent& event) {
  CDataElement* element = m_screen->Press(event.GetX(), event.GetY());
  if (!element) return;
  m_pendingElement = element;
  // A second press within the 50 ms replaces the waiting element and restarts the wait.
  m_dispatchTimer.StartOnce(50);
}

void CSimView::OnDispatchTimer(wxTimerEvent&) { DispatchNow(); }

void CSimView::DispatchNow() {
  CDataElement* element = m_pendingElement;
  // Cleared before the call, so an element is dispatched once per press.
  m_pendingElement = nullptr;
  m_screen->Dispatch(element);
}

void CSimView::DispatchPending() {
  // A click shorter than the wait still plays before the button comes up,
  // so the button keeps its look while its list runs.
  if (!m_dispatchTimer.IsRunning()) return;
  m_dispatchTimer.Stop();
  DispatchNow();
}

void CSimView::OnLeftUp(wxMouseEvent&) {
  DispatchPending();
  m_screen->Release();
}

// The view does not capture the mouse, so a button released outside would go unnoticed; leaving
// therefore ends the press.
void CSimView::OnLeave(wxMouseEvent&) {
  DispatchPending();
  m_screen->Release();
}

void CSimView::PressHardKey(int hardKey) { m_screen->PressHardKey(hardKey); }

void CSimView::ReleaseHardKey(int hardKey) { m_screen->ReleaseHardKey(hardKey); }
