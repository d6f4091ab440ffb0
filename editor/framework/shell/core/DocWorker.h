// One long document operation on its own thread. Created "suspended": the
// body starts at Resume (the progress dialog resumes it once it is up).
// Exit codes: 0 done, 1 failed, 2 cancelled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "services/host/ProgressSource.h"

enum : int { WORKER_DONE = 0, WORKER_FAILED = 1, WORKER_CANCELLED = 2 };

class CDocWorker : public IProgressWorker {
 public:
  explicit CDocWorker(std::function<int()> body) : m_body(std::move(body)) {}
  ~CDocWorker() { Wait(); }
  CDocWorker(const CDocWorker&) = delete;
  CDocWorker& operator=(const CDocWorker&) = delete;

  void Resume() override {
    if (m_thread.joinable() || m_started) return;
    m_started = true;
    m_thread = std::thread([this] {
      t_current = this;
      int code = WORKER_FAILED;
      try {
        code = m_body ? m_body() : WORKER_FAILED;
      } catch (...) {
        code = WORKER_FAILED;
      }
      t_current = nullptr;
      m_exitCode.store(code);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.store(true);
        if (m_wakeUp) m_wakeUp();
      }
      m_wake.notify_all();
    });
  }
  bool IsStarted() const { return m_started; }
  bool IsDone() const override { return m_done.load(); }
  // Waits without a time limit, running what the body hands to this thread
  // meanwhile; the body's exit code (1 when never started).
  int Wait() override {
    if (m_started) {
      std::unique_lock<std::mutex> lock(m_mutex);
      while (!m_done.load()) {
        m_wake.wait(lock, [this] { return m_task || m_done.load(); });
        RunTask(lock);
      }
    }
    if (m_thread.joinable()) m_thread.join();
    return m_started ? m_exitCode.load() : WORKER_FAILED;
  }
  // The progress dialog's loop: runs a task the body handed over, if any.
  void RunPendingTask() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    RunTask(lock);
  }
  // Called with the lock held, so that once an empty function is set no
  // call of the old one is still running or to come.
  void SetWakeUp(std::function<void()> wake) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakeUp = std::move(wake);
  }

  // The worker running on the calling thread, or nullptr.
  static CDocWorker* Current() { return t_current; }
  // Called by the body: runs `task` on the thread that started the worker
  // (the UI thread, which owns the history and the windows) and returns once
  // it has run. The body stands still meanwhile.
  void RunOnCaller(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = std::move(task);
    if (m_wakeUp) m_wakeUp();
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return !m_task && !m_taskRunning; });
  }

 private:
  // With the lock held; releases it while the task runs.
  void RunTask(std::unique_lock<std::mutex>& lock) {
    if (!m_task) return;
    std::function<void()> task = std::move(m_task);
    m_task = nullptr;
    m_taskRunning = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // The body goes on; what the task failed to do stays undone.
    }
    lock.lock();
    m_taskRunning = false;
    m_wake.notify_all();
  }

  static inline thread_local CDocWorker* t_current = nullptr;
  std::function<int()> m_body;
  std::thread m_thread;
  bool m_started = false;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_exitCode{WORKER_FAILED};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::function<void()> m_task;
  bool m_taskRunning = false;
  std::function<void()> m_wakeUp;
};

class CEditorDoc;
// Runs a worker for a document: the editor shows the progress dialog while
// it runs; without a runner (start-up, tests) the caller just waits.
class IWorkerRunner {
 public:
  virtual ~IWorkerRunner() = default;
  virtual int RunWorker(CEditorDoc& document, int kind, CDocWorker& worker) = 0;
};
