// The user-interface thread of the simulator's tests: calls posted from the
// player's thread queue here and run when the test pumps them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "simulator/core/SimHandOver.h"

namespace simtest {

class FakeLoop : public ISimPoster {
 public:
  void Post(std::function<void()> call) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(std::move(call));
    }
    m_changed.notify_all();
  }

  // Runs queued calls on the calling thread until done() holds; false when
  // the time runs out first.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_until(lock, deadline, [this] { return !m_queue.empty(); }))
          return done();
        call = std::move(m_queue.front());
        m_queue.pop_front();
      }
      call();
    }
    return true;
  }

  // Runs what is queued now and what the calls queue in turn, for a while.
  void Drain(std::chrono::milliseconds period) {
    RunUntil([] { return false; }, period);
  }

  // Waits, without running anything, until a call is queued.
  bool WaitPending(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return !m_queue.empty(); });
  }

  size_t Pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_queue;
};

}  // namespace simtest
