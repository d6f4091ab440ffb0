// For GUI tests: the other windows a user meets besides message boxes, met
// as the user meets them.
//
// - The toolkit's file chooser: a watcher finds it among the program's
//   top-level windows once it is mapped, notes what it offers (title, open or
//   save, the folder it shows, the name it proposes, its filters), gives it
//   the keyboard as a click on it would and answers with keys: a path typed
//   into its location field (the name field of a save chooser) and Return,
//   or Escape.
// - The program's own dialogs: a watcher finds one by its title once it is
//   on the screen, gives it the keyboard, and runs the test's action on it
//   from the event loop (the action uses the pointer and the keys).
// - The display's bell: rung bells are read from the X server's own notices.
//
// Nothing in the program is called or replaced: a window the program never
// shows is never answered. The watchers work inside the windows' own modal
// loops (they run from the toolkit's main context), so a test starts the
// action that opens a window with real input and pumps as usual.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "OnScreenLive.h"

class wxDialog;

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
// title; dialogs are met in the order they are queued.
class CDialogWatch {
 public:
  using Action = std::function<void(wxDialog*)>;
  CDialogWatch();
  ~CDialogWatch();
  CDialogWatch(const CDialogWatch&) = delete;
  CDialogWatch& operator=(const CDialogWatch&) = delete;

  void Then(std::string title, Action action) {
    m_queue.push_back({std::move(title), std::move(action), false});
  }
  // The same for a dialog running modally only: a window of that title
  // left open beside it is not the one.
  void ThenModal(std::string title, Action action) {
    m_queue.push_back({std::move(title), std::move(action), true});
  }
  // The titles of the dialogs met so far.
  const std::vector<std::string>& Met() const { return m_met; }
  size_t Waiting() const { return m_queue.size(); }

  // For the watcher's timer only.
  bool Tick();

 private:
  struct tagWaiting {
    std::string title;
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
