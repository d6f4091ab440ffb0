// For GUI tests: the toolkit's file chooser of the program under test, met
// as the user meets it. Once a chooser is on the screen, a watcher gives it
// the keyboard as a click would, opens its location field (Ctrl+L), types
// the path and presses Return (and the chooser's Open button by its key
// when Return alone did not end it). Nothing in the program is called or
// replaced: a chooser the program never shows is never answered.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace onscreen {

class CChooserTyper {
 public:
  CChooserTyper();
  ~CChooserTyper();
  CChooserTyper(const CChooserTyper&) = delete;
  CChooserTyper& operator=(const CChooserTyper&) = delete;

  // The path typed into the next chooser that shows.
  void Then(std::string path) { m_paths.push_back(std::move(path)); }
  // The choosers answered so far (their paths), in order.
  const std::vector<std::string>& Answered() const { return m_answered; }
  // Pumps the windows until `count` choosers were answered and left the
  // screen; false when that did not happen within `limit`.
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));

  // For the watcher's timer only.
  bool Tick();

 private:
  enum class State { Looking, Focusing, Typed, Opened };
  std::deque<std::string> m_paths;
  std::vector<std::string> m_answered;
  State m_state = State::Looking;
  void* m_chooser = nullptr;  // the chooser being answered, weakly held
  int m_waited = 0;
  unsigned m_source = 0;
};

}  // namespace onscreen
