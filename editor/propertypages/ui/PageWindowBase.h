// The base of the page windows that follow one page's logic.
#pragma once

#include <wx/panel.h>

namespace propwin {

// Rewrites its controls whenever its page says so; `m_loading` tells the
// handlers that a change is the window's own.
template <class Page>
class CPageWindow : public wxPanel {
 public:
  CPageWindow(wxWindow* parent, Page& page) : wxPanel(parent), m_page(page) {
    m_page.SetRefreshListener([this] { Reload(); });
  }
  ~CPageWindow() override { m_page.SetRefreshListener({}); }

 protected:
  void Reload() {
    m_loading = true;
    Load();
    m_loading = false;
  }
  virtual void Load() = 0;
  Page& m_page;
  bool m_loading = false;
};

}  // namespace propwin
