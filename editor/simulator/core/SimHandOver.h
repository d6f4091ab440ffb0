// How the action player's thread has the screen do something: the call is
// queued to the user-interface thread and the thread waits until it was
// handled there, or until the hand-over is closed (the simulator closes).
// Once closed, calls still queued do nothing, so none reaches a screen
// that is being destroyed.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Delivers a call to the user-interface thread (wx: CallAfter; tests: a
// queue the test pumps). Post may be called from any thread.
class ISimPoster {
 public:
  virtual ~ISimPoster() = default;
  virtual void Post(std::function<void()> call) = 0;
};

class CSimHandOver {
 public:
  explicit CSimHandOver(ISimPoster& poster);
  // From the worker: true when the call ran on the user-interface thread,
  // false when the hand-over was or became closed first.
  bool Send(std::function<void()> call);
  // From the user-interface thread: waiting senders return at once and
  // queued calls are dropped.
  void Close();
  bool IsClosed() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
  };
  ISimPoster& m_poster;
  std::shared_ptr<State> m_state;
};
