#include "OnScreenBox.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <cctype>
#include <thread>

#include "GuiKit.h"

namespace onscreen {

namespace {

// Ticks of the watcher (every 20 ms) before it stops waiting for the box
// to take the keyboard, and before it gives up on a key that did not close
// the box.
constexpr int kFocusTicks = 100;
constexpr int kCloseTicks = 250;

gboolean OnTick(gpointer self) {
  return static_cast<CBoxAnswerer*>(self)->Tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

std::string Text(GObject* object, const char* property) {
  gchar* value = nullptr;
  g_object_get(object, property, &value, nullptr);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

BoxKind KindOf(GtkMessageDialog* box) {
  GtkMessageType type = GTK_MESSAGE_OTHER;
  g_object_get(G_OBJECT(box), "message-type", &type, nullptr);
  switch (type) {
    case GTK_MESSAGE_INFO:
      return BoxKind::Information;
    case GTK_MESSAGE_WARNING:
      return BoxKind::Warning;
    case GTK_MESSAGE_QUESTION:
      return BoxKind::Question;
    case GTK_MESSAGE_ERROR:
      return BoxKind::Error;
    default:
      return BoxKind::Other;
  }
}

// A message box of this program that is on the screen now.
GtkMessageDialog* ShownBox() {
  GList* windows = gtk_window_list_toplevels();
  GtkMessageDialog* found = nullptr;
  for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_MESSAGE_DIALOG(w->data);
  g_list_free(windows);
  return found;
}

}  // namespace

CBoxAnswerer::CBoxAnswerer() { m_source = g_timeout_add(20, OnTick, this); }

CBoxAnswerer::~CBoxAnswerer() {
  if (m_source != 0) g_source_remove(m_source);
  if (m_box != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_box), &m_box);
}

bool CBoxAnswerer::Tick() {
  ++m_waited;
  switch (m_state) {
    case State::Looking: {
      if (!m_live.Newest()) return true;  // a later one answers
      GtkMessageDialog* box = ShownBox();
      if (box == nullptr) return true;
      tagBoxSeen seen;
      seen.title =
          gtk_window_get_title(GTK_WINDOW(box)) ? gtk_window_get_title(GTK_WINDOW(box)) : "";
      seen.text = Text(G_OBJECT(box), "text");
      seen.secondary = Text(G_OBJECT(box), "secondary-text");
      seen.kind = KindOf(box);
      m_seen.push_back(seen);
      if (onShow) onShow(m_seen.back());
      m_key = otherwise;
      if (!m_answers.empty()) {
        m_key = m_answers.front();
        m_answers.pop_front();
      }
      m_box = box;
      g_object_add_weak_pointer(G_OBJECT(box), &m_box);
      // No window manager runs on the test's display: the box is brought
      // up and given the keyboard as a click on it would.
      gtk_window_present(GTK_WINDOW(box));
      m_state = State::Focusing;
      m_waited = 0;
      return true;
    }
    case State::Focusing: {
      if (m_box == nullptr) {  // gone before the key: not the key's doing
        m_state = State::Looking;
        return true;
      }
      if (!gtk_window_is_active(GTK_WINDOW(m_box)) && m_waited < kFocusTicks) return true;
      wxUIActionSimulator sim;
      int code = m_key.code;
      if (m_key.modifiers != wxMOD_NONE && code < 128 && std::isalpha(code))
        code = std::tolower(code);
      sim.Char(code, m_key.modifiers);
      m_state = State::Pressed;
      m_waited = 0;
      return true;
    }
    case State::Pressed: {
      const bool gone = m_box == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(m_box));
      if (gone) {
        m_seen.back().closed = true;
      } else if (m_waited < kCloseTicks) {
        return true;
      } else {
        // The key did not close it: the box is closed all the same, so that
        // the test ends and reports it, instead of hanging.
        gtk_dialog_response(GTK_DIALOG(m_box), GTK_RESPONSE_DELETE_EVENT);
      }
      if (m_box != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_box), &m_box);
      m_box = nullptr;
      m_state = State::Looking;
      m_waited = 0;
      return true;
    }
  }
  return true;
}

bool CBoxAnswerer::WaitFor(size_t count, std::chrono::milliseconds limit) {
  return guikit::PumpUntil(
      [this, count] { return m_seen.size() >= count && m_state == State::Looking; }, limit);
}

}  // namespace onscreen
