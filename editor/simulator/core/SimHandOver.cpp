#include "SimHandOver.h"

CSimHandOver::CSimHandOver(ISimPoster& poster)
    : m_poster(poster), m_state(std::make_shared<State>()) {}

bool CSimHandOver::Send(std::function<void()> call) {
  std::shared_ptr<State> state = m_state;
  auto done = std::make_shared<bool>(false);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->closed) return false;
  }
  // The queued call keeps the state alive by itself: it may run after the
  // hand-over is gone, and then finds it closed.
  m_poster.Post([state, done, call = std::move(call)] {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->closed) return;
    }
    // Only the user-interface thread closes, and it runs this call: the
    // hand-over cannot close between the check and the call.
    call();
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      *done = true;
    }
    state->changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(state->mutex);
  state->changed.wait(lock, [&] { return *done || state->closed; });
  return *done;
}

void CSimHandOver::Close() {
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->closed = true;
  }
  m_state->changed.notify_all();
}

bool CSimHandOver::IsClosed() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->closed;
}
