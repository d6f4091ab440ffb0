// For GUI tests: the other windows a user meets besides message boxes, met
// as the user meets them.
//
// - The toolkit's file chooser: a watcher finds it among the program's
//   top-level windows once it is mapped, notes what it offers (title, open or
//   save, the folder it shows, the name it proposes, its filters), gives it
//   the keyboard as a click on it would and answers with keys: a path typed
//   into its location field (the name field of a save chooser) and Return,
//   or Escape.
// - The program's own dialogs: a watcher finds one by its title (or its
//   type, or what else the test asks of it) once it is on the screen, gives
//   it the keyboard, and runs the test's action on it from the event loop
//   (the action uses the pointer and the keys). A dialog met once is met
//   again only after it has left the screen.
// - The display's bell: rung bells are read from the X server's own notices.
//
// Nothing in the program is called or replaced: a window the program never
// shows is never answered. The watchers work inside the windows' own modal
// loops (they run from the toolkit's main context), so a test starts the
// action that opens a window with real input and pumps as usual.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "GuiKit.h"
#include "OnScreenLive.h"

namespace onscreen {

struct tagChooserSeen {
  std::string title;
  bool save = false;   // a save chooser (else an open chooser)
  std::string folder;  // the folder it shows
  std::string name;    // what its name field proposes (save choosers)
  // Its filters as "name|patterns|" each, patterns joined by ';'.
  std::string filters;
  std::string filter;   // the name of the filter it shows first
  bool closed = false;  // the answer took it off the screen
};

// What to do with a chooser: type a path, or cancel it with Escape.
struct tagChooserAnswer {
  std::string path;
  bool cancel = true;
};

inline tagChooserAnswer TypePath(const std::string& path) { return {path, false}; }
inline tagChooserAnswer CancelChooser() { return {}; }

// Answerers nest (OnScreenLive.h): while one made later lives, it alone
// takes the choosers that show.
class CChooserAnswerer {
 public:
  // True: a chooser no answer is queued for is left to the test, which
  // works it with its own keys (while this answerer is the newest).
  bool leaveUnqueued = false;
  CChooserAnswerer();
  ~CChooserAnswerer();
  CChooserAnswerer(const CChooserAnswerer&) = delete;
  CChooserAnswerer& operator=(const CChooserAnswerer&) = delete;

  // The answer to the next chooser that shows; choosers beyond the queue
  // are cancelled.
  void Then(tagChooserAnswer answer) { m_answers.push_back(std::move(answer)); }
  const std::vector<tagChooserSeen>& Seen() const { return m_seen; }
  // Answers still waiting for their chooser.
  size_t Waiting() const { return m_answers.size(); }
  // Pumps the windows until `count` choosers have shown and been answered.
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));

  // For the watcher's timer only.
  bool Tick();

 private:
  enum class State { Looking, Focusing, Typing, Entering, Pressed };
  std::deque<tagChooserAnswer> m_answers;
  std::vector<tagChooserSeen> m_seen;
  tagChooserAnswer m_answer;
  State m_state = State::Looking;
  void* m_chooser = nullptr;  // weakly held
  int m_waited = 0;
  bool m_pushed = false;  // the accept button's key was pressed too
  unsigned m_source = 0;
  CLiveList<CChooserAnswerer> m_live{this};
};

// Runs an action on a dialog of the program once it shows, found by its
// title, its type or a test of the test's own; dialogs are met in the order
// they are queued.
class CDialogWatch {
 public:
  using Action = std::function<void(wxDialog*)>;
  using Accept = std::function<bool(wxDialog*)>;
  CDialogWatch();
  ~CDialogWatch();
  CDialogWatch(const CDialogWatch&) = delete;
  CDialogWatch& operator=(const CDialogWatch&) = delete;

  void Then(std::string title, Action action) {
    m_queue.push_back({std::move(title), {}, std::move(action), false});
  }
  // The same for a dialog running modally only: a window of that title
  // left open beside it is not the one.
  void ThenModal(std::string title, Action action) {
    m_queue.push_back({std::move(title), {}, std::move(action), true});
  }
  // The next dialog that `accept` takes, whatever its title.
  void ThenWhere(Accept accept, Action action, bool modal = false) {
    m_queue.push_back({{}, std::move(accept), std::move(action), modal});
  }
  // The next dialog of type T. A modal one its action left open (a failed
  // check) is closed with Escape on the screen, unless `cancelLeftOpen` was
  // false when it was queued, so that a test never hangs.
  template <class T>
  void Then(std::function<void(T*)> action) {
    ThenWhere([](wxDialog* d) { return dynamic_cast<T*>(d) != nullptr; },
              [action = std::move(action), cancel = cancelLeftOpen](wxDialog* d) {
                wxWeakRef<wxDialog> alive(d);
                action(dynamic_cast<T*>(d));
                if (cancel && alive) guikit::EscapeDialog(alive.get());
              });
  }
  bool cancelLeftOpen = true;
  // The titles of the dialogs met so far.
  const std::vector<std::string>& Met() const { return m_met; }
  size_t Waiting() const { return m_queue.size(); }

  // For the watcher's timer only.
  bool Tick();

 private:
  struct tagWaiting {
    std::string title;
    Accept accept;  // when set, in place of the title
    Action action;
    bool modal;
  };
  std::deque<tagWaiting> m_queue;
  std::vector<std::string> m_met;
  void* m_window = nullptr;    // the one being given the keyboard, weakly held
  std::list<void*> m_handled;  // the windows met, weakly held
  int m_waited = 0;
  unsigned m_source = 0;
};

// A dialog met by its title and worked by `steps` with the pointer and the
// keys (`modalOnly`: only while it runs modally). One the steps left open
// (a failed check) is closed with Escape, its own Cancel, and fails the
// test, which reports it instead of waiting without end.
inline void Meet(CDialogWatch& watch, const std::string& title,
                 std::function<void(wxDialog*)> steps, bool modalOnly = false) {
  auto met = [title, steps = std::move(steps)](wxDialog* dialog) {
    wxWeakRef<wxDialog> alive(dialog);
    steps(dialog);
    // The closing click is handled within the steps' pumps, as a rule.
    if (guikit::PumpUntil([&alive] { return !alive || !alive->IsModal(); },
                          std::chrono::seconds(3)))
      return;
    ADD_FAILURE() << "\"" << title << "\" was left open";
    guikit::EscapeDialog(alive.get());
  };
  if (modalOnly)
    watch.ThenModal(title, std::move(met));
  else
    watch.Then(title, std::move(met));
}

// What a dialog showed when it was met, and how it went.
struct tagDialogSeen {
  bool seen = false;
  bool modal = false;
  wxString title;
  std::vector<wxString> texts;  // its static texts, in creation order
  bool picture = false;         // a static picture with a bitmap
  bool okButton = false;
  bool closedByOk = false;  // a click on its OK button closed it
};

// The next dialog that `accept` takes is read into `seen` and closed with a
// real click on its OK button, as the user closes it; `during` runs while it
// is open, before the click. One the click did not close is closed with
// Escape on the screen.
inline void ReadAndClickOk(CDialogWatch& watch, CDialogWatch::Accept accept, tagDialogSeen& seen,
                           std::function<void()> during = {}) {
  watch.ThenWhere(std::move(accept), [&seen, during = std::move(during)](wxDialog* box) {
    seen.seen = true;
    seen.modal = box->IsModal();
    seen.title = box->GetTitle();
    wxButton* ok = nullptr;
    for (wxWindow* child : box->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) seen.texts.push_back(text->GetLabel());
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
        seen.picture = seen.picture || picture->GetBitmap().IsOk();
      if (child->GetId() == wxID_OK) ok = dynamic_cast<wxButton*>(child);
    }
    seen.okButton = ok != nullptr;
    if (during) during();
    // The box may be gone once its OK has run.
    wxWeakRef<wxDialog> alive(box);
    if (ok != nullptr && ok->IsEnabled()) {
      guikit::ClickOn(ok);
      guikit::PumpUntil([&alive] { return !alive || !alive->IsShown(); }, std::chrono::seconds(2));
      seen.closedByOk = !alive || !alive->IsShown();
    }
    if (alive && alive->IsModal()) guikit::EscapeDialog(alive.get());
  });
}

// Meets the next dialog other than `opener` that shows (a box the opener
// opens), from construction on: reads it into `seen` and closes it with a
// click on its OK, as ReadAndClickOk does.
class CDialogReader {
 public:
  explicit CDialogReader(wxWindow* opener, std::function<void()> during = {}) {
    ReadAndClickOk(
        m_watch, [opener](wxDialog* d) { return d != opener; }, seen, std::move(during));
  }
  tagDialogSeen seen;

 private:
  CDialogWatch m_watch;
};

// The bells rung on the display from construction on.
class CBellWatch {
 public:
  CBellWatch();
  ~CBellWatch();
  CBellWatch(const CBellWatch&) = delete;
  CBellWatch& operator=(const CBellWatch&) = delete;

  bool IsOpen() const { return m_display != nullptr; }
  // The display's bells rung since the last call, as the server reported
  // them (the error bells that controls ring on their own windows are not
  // counted).
  int Take();

 private:
  void* m_display = nullptr;
  int m_event = 0;  // the keyboard extension's event base
};

}  // namespace onscreen
