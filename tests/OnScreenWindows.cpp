#include "OnScreenWindows.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <thread>

namespace onscreen {

namespace {

// Ticks of a watcher (every 20 ms): a shown window settles before it is
// read; it takes the keyboard within the focus ticks; a chooser that Return
// did not end soon (some take only their button) gets its button's key,
// and is given up on later.
constexpr int kWindowSettleTicks = 10;
constexpr int kWindowFocusTicks = 100;
constexpr int kWindowStepTicks = 10;
constexpr int kWindowButtonTicks = 25;
constexpr int kWindowGiveUpTicks = 400;

gboolean OnChooserTick(gpointer self) {
  return static_cast<CChooserAnswerer*>(self)->Tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean OnDialogTick(gpointer self) {
  return static_cast<CDialogWatch*>(self)->Tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

std::string Taken(gchar* text) {
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// The program's mapped top-level window that `accept` takes; null when none.
template <class Accept>
GtkWindow* ShownWindow(Accept accept) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
    if (GTK_IS_WINDOW(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
        accept(GTK_WINDOW(w->data)))
      found = GTK_WINDOW(w->data);
  g_list_free(windows);
  return found;
}

// "name|pattern;pattern|" for each filter of a chooser.
std::string FilterTexts(GtkFileChooser* chooser) {
  std::string all;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* f = filters; f != nullptr; f = f->next) {
    GtkFileFilter* filter = GTK_FILE_FILTER(f->data);
    const char* name = gtk_file_filter_get_name(filter);
    std::string patterns;
    // (sa(us)): the name, then (kind, text) rules; kind 0 is a pattern.
    GVariant* rules = gtk_file_filter_to_gvariant(filter);
    GVariant* list = g_variant_get_child_value(rules, 1);
    for (gsize i = 0; i < g_variant_n_children(list); ++i) {
      guint32 kind = 0;
      const gchar* text = nullptr;
      g_variant_get_child(list, i, "(u&s)", &kind, &text);
      if (kind == 0 && text) patterns += std::string(patterns.empty() ? "" : ";") + text;
    }
    g_variant_unref(list);
    g_variant_unref(rules);
    all += std::string(name ? name : "") + "|" + patterns + "|";
  }
  g_slist_free(filters);
  return all;
}

// Types a text with the display's own keyboard, key by key, as fast as a
// paste: the long paths of a test's home would take seconds one simulated
// key at a time. The characters are the keyboard's: printable ASCII.
void TypeOnKeyboard(const std::string& text) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (const unsigned char c : text) {
    // The Latin-1 key symbols are the characters themselves.
    const KeySym symbol = c;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) continue;
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol &&
                         XkbKeycodeToKeysym(display, code, 0, 1) == symbol;
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  }
  XSync(display, False);
  XCloseDisplay(display);
}

// The program's dialog that owns a toolkit window; null when none does.
wxDialog* DialogOf(void* window) {
  for (wxWindow* w : wxTopLevelWindows)
    if (static_cast<void*>(w->GetHandle()) == window) return dynamic_cast<wxDialog*>(w);
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ chooser

CChooserAnswerer::CChooserAnswerer() { m_source = g_timeout_add(20, OnChooserTick, this); }

CChooserAnswerer::~CChooserAnswerer() {
  if (m_source != 0) g_source_remove(m_source);
  if (m_chooser != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_chooser), &m_chooser);
}

bool CChooserAnswerer::Tick() {
  ++m_waited;
  if (m_state != State::Looking && m_chooser == nullptr) {
    // Gone: after the answer's last key by its doing, before it not.
    if (m_state == State::Pressed) m_seen.back().closed = true;
    m_state = State::Looking;
    return true;
  }
  switch (m_state) {
    case State::Looking: {
      if (!m_live.Newest()) return true;  // a later one answers
      if (leaveUnqueued && m_answers.empty()) return true;
      GtkWindow* chooser =
          ShownWindow([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w) != FALSE; });
      if (chooser == nullptr) return true;
      m_answer = {};
      if (!m_answers.empty()) {
        m_answer = m_answers.front();
        m_answers.pop_front();
      }
      m_chooser = chooser;
      g_object_add_weak_pointer(G_OBJECT(chooser), &m_chooser);
      // No window manager runs on the test's display: the chooser is
      // brought up and given the keyboard as a click on it would.
      gtk_window_present(chooser);
      m_state = State::Focusing;
      m_waited = 0;
      m_pushed = false;
      return true;
    }
    case State::Focusing: {
      auto* window = GTK_WINDOW(m_chooser);
      if (m_waited < kWindowSettleTicks) return true;
      if (!gtk_window_is_active(window) && m_waited < kWindowFocusTicks) return true;
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(m_chooser);
      tagChooserSeen seen;
      seen.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
      seen.save = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
      seen.folder = Taken(gtk_file_chooser_get_current_folder(chooser));
      if (seen.save) seen.name = Taken(gtk_file_chooser_get_current_name(chooser));
      seen.filters = FilterTexts(chooser);
      if (GtkFileFilter* shown = gtk_file_chooser_get_filter(chooser))
        seen.filter = gtk_file_filter_get_name(shown) ? gtk_file_filter_get_name(shown) : "";
      m_seen.push_back(seen);
      wxUIActionSimulator sim;
      if (m_answer.cancel) {
        sim.Char(WXK_ESCAPE);
        m_state = State::Pressed;
      } else {
        // A save chooser's name field has the keyboard: its text is
        // replaced; an open chooser opens its location field.
        sim.Char(seen.save ? 'a' : 'l', wxMOD_CONTROL);
        m_state = State::Typing;
      }
      m_waited = 0;
      return true;
    }
    case State::Typing:
      if (m_waited < kWindowStepTicks) return true;
      TypeOnKeyboard(m_answer.path);
      m_state = State::Entering;
      m_waited = 0;
      return true;
    case State::Entering:
      if (m_waited < kWindowStepTicks) return true;
      wxUIActionSimulator().Char(WXK_RETURN);
      m_state = State::Pressed;
      m_waited = 0;
      return true;
    case State::Pressed: {
      if (gtk_widget_get_mapped(GTK_WIDGET(m_chooser))) {
        if (m_waited < kWindowButtonTicks) return true;
        if (!m_pushed && !m_answer.cancel && gtk_window_is_active(GTK_WINDOW(m_chooser))) {
          // Return did not end it: its button's key.
          const bool save = m_seen.back().save;
          wxUIActionSimulator().Char(save ? 's' : 'o', wxMOD_ALT);
          m_pushed = true;
          return true;
        }
        if (m_waited < kWindowGiveUpTicks) return true;
        // The keys did not end it: it is ended all the same, so that the
        // test goes on and reports it instead of hanging.
        gtk_dialog_response(GTK_DIALOG(m_chooser), GTK_RESPONSE_CANCEL);
      } else {
        m_seen.back().closed = true;
      }
      g_object_remove_weak_pointer(G_OBJECT(m_chooser), &m_chooser);
      m_chooser = nullptr;
      m_state = State::Looking;
      m_waited = 0;
      return true;
    }
  }
  return true;
}

bool CChooserAnswerer::WaitFor(size_t count, std::chrono::milliseconds limit) {
  return guikit::PumpUntil(
      [this, count] { return m_seen.size() >= count && m_state == State::Looking; }, limit);
}

// ------------------------------------------------------------------ dialogs

CDialogWatch::CDialogWatch() { m_source = g_timeout_add(20, OnDialogTick, this); }

CDialogWatch::~CDialogWatch() {
  if (m_source != 0) g_source_remove(m_source);
  if (m_window != nullptr) g_object_remove_weak_pointer(G_OBJECT(m_window), &m_window);
  for (void*& handled : m_handled)
    if (handled != nullptr) g_object_remove_weak_pointer(G_OBJECT(handled), &handled);
}

bool CDialogWatch::Tick() {
  ++m_waited;
  // A window met once counts again only after it has left the screen.
  for (auto it = m_handled.begin(); it != m_handled.end();) {
    if (*it != nullptr && gtk_widget_get_mapped(GTK_WIDGET(*it))) {
      ++it;
      continue;
    }
    if (*it != nullptr) g_object_remove_weak_pointer(G_OBJECT(*it), &*it);
    it = m_handled.erase(it);
  }
  if (m_window == nullptr) {
    if (m_queue.empty()) return true;
    const tagWaiting& next = m_queue.front();
    GtkWindow* window = ShownWindow([this, &next](GtkWindow* w) {
      for (void* handled : m_handled)
        if (handled == w) return false;
      if (next.modal && !gtk_window_get_modal(w)) return false;
      if (GTK_IS_MESSAGE_DIALOG(w) || GTK_IS_FILE_CHOOSER_DIALOG(w)) return false;
      if (next.accept) {
        wxDialog* dialog = DialogOf(w);
        return dialog != nullptr && next.accept(dialog);
      }
      const char* t = gtk_window_get_title(w);
      return t && next.title == t;
    });
    if (window == nullptr) return true;
    m_window = window;
    g_object_add_weak_pointer(G_OBJECT(window), &m_window);
    gtk_window_present(window);
    m_waited = 0;
    return true;
  }
  if (!gtk_window_is_active(GTK_WINDOW(m_window)) && m_waited < kWindowFocusTicks) return true;
  if (m_waited < kWindowStepTicks) return true;
  wxDialog* dialog = DialogOf(m_window);
  // Each window is met once while it is on the screen.
  m_handled.push_back(m_window);
  g_object_add_weak_pointer(G_OBJECT(m_window), &m_handled.back());
  g_object_remove_weak_pointer(G_OBJECT(m_window), &m_window);
  m_window = nullptr;
  if (dialog == nullptr) return true;  // not a dialog of the program's: not this one
  tagWaiting next = std::move(m_queue.front());
  m_queue.pop_front();
  m_met.push_back(next.accept ? dialog->GetTitle().utf8_string() : next.title);
  // The action runs from the event loop, where it may wait for the windows.
  wxTheApp->CallAfter([action = std::move(next.action), dialog] {
    for (wxWindow* w : wxTopLevelWindows)
      if (w == dialog) {
        action(dialog);
        return;
      }
  });
  return true;
}

// --------------------------------------------------------------------- bell

CBellWatch::CBellWatch() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &m_event, &error, &major, &minor) ||
      !XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
    XCloseDisplay(display);
    return;
  }
  XSync(display, False);
  m_display = display;
}

CBellWatch::~CBellWatch() {
  if (m_display != nullptr) XCloseDisplay(static_cast<Display*>(m_display));
}

int CBellWatch::Take() {
  auto* display = static_cast<Display*>(m_display);
  if (display == nullptr) return 0;
  XSync(display, False);
  int bells = 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != m_event) continue;
    const auto* xkb = reinterpret_cast<XkbEvent*>(&event);
    // The toolkit's controls ring their error bell on a window of theirs;
    // a program's beep rings the display's bell.
    if (xkb->any.xkb_type == XkbBellNotify && xkb->bell.window == None) ++bells;
  }
  return bells;
}

}  // namespace onscreen
