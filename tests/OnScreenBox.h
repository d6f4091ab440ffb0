// For GUI tests: the message boxes of the program under test, met as the
// user meets them. The box is the toolkit's real one, shown on the screen;
// a watcher finds it among the program's top-level windows once it is
// mapped, notes its title, texts and kind as they show, gives it the
// keyboard as a click on it would, and presses the key the test chose:
// Return for its default button, Escape, or Alt with a button's underlined
// letter ('Y' for "Yes", 'N' for "No"). Nothing in the program is called or
// replaced: a box the program never shows is never answered.
#pragma once

#include <wx/defs.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "OnScreenLive.h"

namespace onscreen {

enum class BoxKind { Information, Warning, Question, Error, Other };

struct tagBoxSeen {
  std::string title;
  std::string text;       // the box's first (bold) text
  std::string secondary;  // the text below it; empty when there is none
  BoxKind kind = BoxKind::Other;
  bool closed = false;  // the key took it off the screen

  // Everything the box says, the texts joined by a line break.
  std::string Whole() const { return secondary.empty() ? text : text + "\n" + secondary; }
};

// A key press that answers a box.
struct tagBoxKey {
  int code = WXK_RETURN;
  int modifiers = wxMOD_NONE;
};

inline tagBoxKey Return() { return {}; }
inline tagBoxKey Escape() { return {WXK_ESCAPE, wxMOD_NONE}; }
// Alt with a button's underlined letter.
inline tagBoxKey Mnemonic(char letter) { return {letter, wxMOD_ALT}; }

// Watches from construction to destruction. Answerers nest
// (OnScreenLive.h): while one made later lives, it alone takes the boxes
// that show (a test's own answerer over the program-wide one). Works
// inside the box's own modal loop (the watcher runs from the toolkit's
// main context), so the test starts the action that opens the box with
// real input and pumps as usual.
class CBoxAnswerer {
 public:
  CBoxAnswerer();
  ~CBoxAnswerer();
  CBoxAnswerer(const CBoxAnswerer&) = delete;
  CBoxAnswerer& operator=(const CBoxAnswerer&) = delete;

  // The answer to the next box that shows; boxes beyond the queue get
  // `otherwise`.
  void Then(tagBoxKey key) { m_answers.push_back(key); }
  tagBoxKey otherwise = Return();
  // Runs when a box has shown, before its key: what the program shows
  // around the box then can be read (nothing may be pumped here).
  std::function<void(const tagBoxSeen&)> onShow;

  // Answers still waiting for their box.
  size_t Waiting() const { return m_answers.size(); }
  // The boxes seen so far, in the order they showed.
  const std::vector<tagBoxSeen>& Seen() const { return m_seen; }
  // Pumps the windows until `count` boxes have shown and been taken off
  // the screen; false when that did not happen within `limit`.
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));

  // For the watcher's timer only.
  bool Tick();

 private:
  enum class State { Looking, Focusing, Pressed };
  std::deque<tagBoxKey> m_answers;
  std::vector<tagBoxSeen> m_seen;
  State m_state = State::Looking;
  void* m_box = nullptr;  // the box being answered, weakly held
  int m_waited = 0;       // ticks in the current state
  unsigned m_source = 0;
  tagBoxKey m_key;
  CLiveList<CBoxAnswerer> m_live{this};
};

}  // namespace onscreen
