/*
 * Runs one learning session on its own thread: Body asks Linkwell for a code per function and
 * reports each outcome through the callback, which therefore runs on the worker thread. The
 * handshake is m_go, cleared before a NEXT is posted and set again by Continue; m_stop ends the
 * run at the next check. A session is Start, a Continue after each NEXT but the last, then Finish
 * or Close, which join the thread.
 */
#include "DbFastLearn.h"

#include <chrono>

#include "linkwell/BasicIrCode.h"

namespace irdb {

namespace {
constexpr const char* kModel = "TX1400";
// Shared by all workers in the process, so two worker objects never hand out the same run number.
std::atomic<int> g_runs{0};
// Before each function's first attempt: time for the user to find the
// remote's next button.
constexpr std::chrono::milliseconds kPauseBeforeFunction{500};
}  // namespace

// Code 0 belongs here because Body tests this before it looks at whether a code was learnt; a code
// outside the list ends the run at once, without a retry.
bool IsAcceptedLearnError(int code) {
  switch (code) {
    case 0: case -22: case -25: case -34: case -38: case -43: case -44: case -46:
      return true;
    default:
      return false;
  }
}

CFastLearnWorker::~CFastLearnWorker() { Close(); }

bool CFastLearnWorker::Start(int count, bool option, PostFn post, std::string& error) {
  error.clear();
  // A run that has ended still counts as running until Finish or Close joins it; this refusal
  // leaves `error` empty.
  if (m_thread.joinable()) return false;
  if (count <= 0) {
    error = "There is no function to learn.";
    return false;
  }
  m_communicator.StartFastLearnIr(kModel, error);
  if (!error.empty()) return false;
  // Callback and flags are set before the thread exists, so Body sees them without a lock.
  m_post = std::move(post);
  m_stop = false;
  m_go = false;
  m_run = ++g_runs;
  m_thread = std::thread([this, run = m_run, count, option] { Body(run, count, option); });
  return true;
}

void CFastLearnWorker::Post(tagFastLearnMessage message) {
  if (m_post) m_post(message);
}

// Waits until the page lets the worker go on (or a stop); false on a stop.
bool CFastLearnWorker::WaitForGo() {
  std::unique_lock lock(m_mutex);
  m_cv.wait(lock, [this] { return m_go || m_stop; });
  return !m_stop;
}

void CFastLearnWorker::Body(int run, int count, bool option) {
  auto ended = [&](const std::string& error) {
    tagFastLearnMessage m{run, FASTLEARN_ENDED, "", false, error};
    Post(m);
  };
  {
    std::lock_guard lock(m_mutex);
    m_go = true;
  }
  int done = 0;
  while (done < count) {
    if (!WaitForGo()) return ended("");
    {
      std::unique_lock lock(m_mutex);
      if (m_cv.wait_for(lock, kPauseBeforeFunction, [this] { return m_stop.load(); })) {
        lock.unlock();
        return ended("");
      }
    }
    int attempts = 0;
    for (;;) {
      if (m_stop) return ended("");
      CBasicIrCode code;
      std::string error;
      const bool learnt = m_communicator.FastLearnIr(kModel, code, error, option);
      if (!IsAcceptedLearnError(m_communicator.GetLastErrorCode())) {
        std::lock_guard lock(m_mutex);
        m_go = false;
        // A stop while Linkwell waited is no error.
        if (m_stop) error.clear();
        Post({run, FASTLEARN_ENDED, "", false, error});
        return;
      }
      if (learnt) {
        ++done;
        {
          std::lock_guard lock(m_mutex);
          // Cleared before the post: the page may call Continue at once, and clearing afterwards
          // would wipe that out and leave the worker waiting.
          m_go = false;
        }
        Post({run, FASTLEARN_NEXT, code.ToString(), false, ""});
        if (done == count) return Post({run, FASTLEARN_ALL_DONE, "", false, ""});
        if (!WaitForGo()) return ended("");
        attempts = 0;
        continue;
      }
      Post({run, FASTLEARN_RETRY, "", false, ""});
      // A function that fails throughout posts RETRY three times, then a NEXT with givenUp set,
      // and counts as done.
      if (++attempts < 3) continue;
      if (m_stop) return ended("");
      // Given up: the page leaves the function as it was.
      {
        std::lock_guard lock(m_mutex);
        m_go = false;
      }
      ++done;
      Post({run, FASTLEARN_NEXT, "", true, ""});
      if (done == count) return Post({run, FASTLEARN_ALL_DONE, "", false, ""});
      break;
    }
  }
}

void CFastLearnWorker::Continue() {
  {
    std::lock_guard lock(m_mutex);
    m_go = true;
  }
  m_cv.notify_all();
}

bool CFastLearnWorker::Stop(std::string& error) {
  m_stop = true;
  m_cv.notify_all();
  error.clear();
  return m_communicator.StopFastLearnIr(kModel, error);
}

// Must not run on the worker thread, which cannot join itself. It does not set m_stop, so a worker
// still waiting for Continue would block it.
void CFastLearnWorker::Finish(bool stopLinkwell, std::string& error) {
  error.clear();
  if (m_thread.joinable()) m_thread.join();
  if (stopLinkwell) m_communicator.StopFastLearnIr(kModel, error);
  m_post = nullptr;
}

void CFastLearnWorker::Close() {
  if (!m_thread.joinable()) return;
  std::string error;
  Stop(error);
  m_thread.join();
  m_post = nullptr;
}

}  // namespace irdb
