// One long document operation on its own thread. Created "suspended": the
// body starts at Resume (the progress dialog resumes it once it is up).
// Exit codes: 0 done, 1 failed, 2 cancelled.
#pragma once

#include <atomic>
#include <functional>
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
      int code = WORKER_FAILED;
      try {
        code = m_body ? m_body() : WORKER_FAILED;
      } catch (...) {
        code = WORKER_FAILED;
      }
      m_exitCode.store(code);
      m_done.store(true);
    });
  }
  bool IsStarted() const { return m_started; }
  bool IsDone() const override { return m_done.load(); }
  // Waits without a time limit; the body's exit code (1 when never started).
  int Wait() override {
    if (m_thread.joinable()) m_thread.join();
    return m_started ? m_exitCode.load() : WORKER_FAILED;
  }

 private:
  std::function<int()> m_body;
  std::thread m_thread;
  bool m_started = false;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_exitCode{WORKER_FAILED};
};

class CEditorDoc;
// Runs a worker for a document: the editor shows the progress dialog while
// it runs; without a runner (start-up, tests) the caller just waits.
class IWorkerRunner {
 public:
  virtual ~IWorkerRunner() = default;
  virtual int RunWorker(CEditorDoc& document, int kind, CDocWorker& worker) = 0;
};
