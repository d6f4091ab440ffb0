#include "OnScreenChooser.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <thread>

namespace onscreen {

namespace {

// Ticks of the watcher (every 20 ms) before it stops waiting for the
// chooser to take the keyboard, for Return to end it, and for its Open
// button to end it.
constexpr int kChooserFocusTicks = 100;
constexpr int kChooserReturnTicks = 150;
constexpr int kChooserOpenTicks = 250;

gboolean OnChooserTick(gpointer self) {
  return static_cast<CChooserTyper*>(self)->Tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// A file chooser of this program that is on the screen now.
GtkWidget* ShownChooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

bool ChooserGone(void* chooser) {
  return chooser == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(chooser));
}

}  // namespace

CChooserTyper::CChooserTyper() { m_source = g_timeout_add(20, OnChooserTick, this); }

CChooserTyper::~CChooserTyper() {
  if (m_source != 0) g_source_remove(m_source);
  if (m_chooser != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_chooser), &m_chooser);
}

bool CChooserTyper::Tick() {
  ++m_waited;
  switch (m_state) {
    case State::Looking: {
      if (m_paths.empty()) return true;
      GtkWidget* chooser = ShownChooser();
      if (chooser == nullptr) return true;
      m_chooser = chooser;
      g_object_add_weak_pointer(G_OBJECT(chooser), &m_chooser);
      // No window manager runs on the test's display: the chooser is
      // brought up and given the keyboard as a click on it would.
      gtk_window_present(GTK_WINDOW(chooser));
      m_state = State::Focusing;
      m_waited = 0;
      return true;
    }
    case State::Focusing: {
      if (m_chooser == nullptr) {
        m_state = State::Looking;
        return true;
      }
      if (!gtk_window_is_active(GTK_WINDOW(m_chooser)) && m_waited < kChooserFocusTicks)
        return true;
      // Let it settle on its folder before the location field opens.
      if (m_waited < 25) return true;
      wxUIActionSimulator sim;
      sim.Char('l', wxMOD_CONTROL);
      sim.Text(m_paths.front().c_str());
      sim.Char(WXK_RETURN);
      m_state = State::Typed;
      m_waited = 0;
      return true;
    }
    case State::Typed:
      if (!ChooserGone(m_chooser) && m_waited < kChooserReturnTicks) return true;
      if (!ChooserGone(m_chooser)) {
        wxUIActionSimulator sim;
        sim.Char('o', wxMOD_ALT);  // its _Open button
        m_state = State::Opened;
        m_waited = 0;
        return true;
      }
      break;
    case State::Opened:
      if (!ChooserGone(m_chooser) && m_waited < kChooserOpenTicks) return true;
      // Still there: closed all the same, so that the test ends and
      // reports it instead of hanging.
      if (!ChooserGone(m_chooser)) gtk_dialog_response(GTK_DIALOG(m_chooser), GTK_RESPONSE_CANCEL);
      break;
  }
  m_answered.push_back(m_paths.front());
  m_paths.pop_front();
  if (m_chooser != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_chooser), &m_chooser);
  m_chooser = nullptr;
  m_state = State::Looking;
  m_waited = 0;
  return true;
}

bool CChooserTyper::WaitFor(size_t count, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (m_answered.size() < count || m_state != State::Looking) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace onscreen
