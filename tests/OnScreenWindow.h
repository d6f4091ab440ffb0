// For GUI tests: the program's own windows (dialogs, sheets) met as the
// user meets them. A watcher looks among the program's top-level windows
// from the toolkit's main context (so it works while a modal loop runs)
// for the next window of the kind the test waits for; once that window is
// on the screen it is brought up and given the keyboard, as a click on it
// would (no window manager runs on the test's display), and the test's
// action runs for it with real input. Nothing in the program is hooked or
// replaced: a window the program never shows gets no action. Message boxes
// are met with OnScreenBox.h.
#pragma once

#include <dlfcn.h>
#include <glib.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <deque>
#include <functional>
#include <iterator>
#include <set>

#include "GuiPump.h"

namespace onscreen {

class CWindowWatcher {
 public:
  using Action = std::function<void(wxTopLevelWindow*)>;
  CWindowWatcher() : m_source(g_timeout_add(40, &CWindowWatcher::Tick, this)) {}
  ~CWindowWatcher() { g_source_remove(m_source); }
  CWindowWatcher(const CWindowWatcher&) = delete;
  CWindowWatcher& operator=(const CWindowWatcher&) = delete;

  // The next window of type T that shows gets `action` (in the order the
  // calls were made).
  template <class T>
  void Then(std::function<void(T*)> action) {
    m_waits.push_back({[](wxTopLevelWindow* w) { return dynamic_cast<T*>(w) != nullptr; },
                       [action](wxTopLevelWindow* w) { action(dynamic_cast<T*>(w)); }});
  }
  // A modal dialog its action left open (a failed check) is closed with
  // Escape, so that a test never hangs.
  bool cancelLeftOpen = true;
  // How many of the awaited windows have shown.
  int Met() const { return m_met; }
  bool Waiting() const { return !m_waits.empty(); }

 private:
  struct tagWait {
    std::function<bool(wxTopLevelWindow*)> accept;
    Action action;
  };
  // The toolkit's own mapped state (its headers stay out of the tests).
  static bool Mapped(wxWindow* w) {
    static auto mapped =
        reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    return mapped && w->IsShown() && w->GetHandle() && mapped(w->GetHandle()) != 0;
  }
  static gboolean Tick(gpointer self) {
    auto* me = static_cast<CWindowWatcher*>(self);
    // A window met once counts again only after it has left the screen.
    for (auto it = me->m_done.begin(); it != me->m_done.end();) {
      bool shown = false;
      for (wxWindow* w : wxTopLevelWindows) shown = shown || (w == *it && Mapped(w));
      it = shown ? std::next(it) : me->m_done.erase(it);
    }
    if (me->m_waits.empty()) return G_SOURCE_CONTINUE;
    for (wxWindow* w : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(w);
      if (!top || me->m_done.count(top) || !me->m_waits.front().accept(top) || !Mapped(top))
        continue;
      // Given the keyboard as a click would; after a while the action runs
      // all the same (a modal child of a disabled window may never be
      // reported active without a window manager).
      if (!top->IsActive() && me->m_raising++ < kActivateTicks) {
        top->Raise();
        return G_SOURCE_CONTINUE;
      }
      me->m_raising = 0;
      me->m_done.insert(top);
      Action action = me->m_waits.front().action;
      me->m_waits.pop_front();
      ++me->m_met;
      // Run from the window's own event handling, so that the watcher
      // stays free to meet the windows the action opens.
      const bool cancel = me->cancelLeftOpen;
      top->CallAfter([action, top, cancel] {
        action(top);
        if (auto* dialog = dynamic_cast<wxDialog*>(top); cancel && dialog)
          guitest::EscapeDialog(dialog);
      });
      return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_CONTINUE;
  }

  static constexpr int kActivateTicks = 50;
  guint m_source;
  int m_raising = 0;
  std::deque<tagWait> m_waits;
  std::set<wxTopLevelWindow*> m_done;
  int m_met = 0;
};

}  // namespace onscreen
