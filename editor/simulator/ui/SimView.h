// The simulated touch screen as a child window: draws the screen at 640 x
// 480 remote pixels stretched over its client area, turns clicks into
// presses, and lets the action player's thread reach the screen through
// the window's queue.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <memory>

#include "simulator/core/SimScreen.h"

class CDataManager;
class CPageElement;

class CSimView : public wxWindow, public ISimScreenHost, public ISimPoster {
 public:
  CSimView(wxWindow* parent, wxWindowID id, const wxRect& rect, CDataManager* model,
           CPageElement* start);
  ~CSimView() override;

  // The screen into remote pixels (0, 0, 640, 480).
  void Render(wxGraphicsContext* gc);
  // The screen as the 640 x 480 picture that Ctrl+Print Screen copies.
  wxBitmap RenderBitmap();

  void PressHardKey(int hardKey);
  void ReleaseHardKey(int hardKey);

  CSimScreen& GetScreen() { return *m_screen; }
  // How often the window painted itself, and which page it showed last.
  int GetPaintCount() const { return m_paints; }
  CPageElement* GetPaintedPage() const { return m_paintedPage; }
  CPageElement* GetCurrentPage() { return m_screen->GetCurrentPage(); }

  // ISimScreenHost
  void RepaintRect(const tagCanvasRect& rect) override;
  void RepaintAll() override;
  // ISimPoster: any thread.
  void Post(std::function<void()> call) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDispatchTimer(wxTimerEvent& event);
  void DispatchPending();
  void DispatchNow();

  std::unique_ptr<CSimScreen> m_screen;
  // A press plays its list a moment later, after its pressed look shows.
  wxTimer m_dispatchTimer;
  CDataElement* m_pendingElement = nullptr;
  int m_paints = 0;
  CPageElement* m_paintedPage = nullptr;
};
