// Learning an IR code on a worker thread. The worker writes only its job
// block; the dialog reads the block after it has joined the worker. A
// learn that the user cancels, or that runs past its time limit, is ended
// with StopIr, which wakes the blocked learn call.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "linkwell/BasicIrCode.h"
#include "linkwell/DeviceCommunicator.h"

namespace ircode {

struct tagLearnIrJob {
  CDeviceCommunicator* communicator = nullptr;
  CBasicIrCode code;  // filled by the worker
  bool option = false;
  std::string error;  // filled by the worker
  // Called by the worker when the learn call returned (posts 0x800B).
  std::function<void()> notify;
  int exitCode = -1;  // 0 learnt, 1 failed
};

// The worker's routine: learns, notifies whatever the result, and sets the
// exit code.
void LearnThread(tagLearnIrJob* job);

class CLearnWorker {
 public:
  CLearnWorker() = default;
  ~CLearnWorker();
  CLearnWorker(const CLearnWorker&) = delete;
  CLearnWorker& operator=(const CLearnWorker&) = delete;

  void Start(std::unique_ptr<tagLearnIrJob> job);
  bool IsRunning() const { return m_thread.joinable(); }
  // Whether the learn call has returned (the worker then ends at once).
  bool HasEnded() const { return m_ended.load(); }
  // Asks the remote to stop; the blocked learn then returns.
  void Cancel();
  // Joins the worker and hands its block back (null when none ran).
  std::unique_ptr<tagLearnIrJob> Join();

 private:
  std::unique_ptr<tagLearnIrJob> m_job;
  std::thread m_thread;
  std::atomic<bool> m_ended{false};
  bool m_cancelled = false;
  void SendStop();
};

// What the dialog shows after a learn ended.
struct tagLearnOutcome {
  bool learnt = false;
  std::string status;
  std::string codeText;  // shown in the code edit
  std::string name;      // the name edit's text
  bool valid = false;
  int format = 0;
  bool enableOk = false;
  CBasicIrCode code;
};

// "cancelled": the user ended the learn (or its time ran out, "timedOut").
tagLearnOutcome LearnOutcome(const tagLearnIrJob& job, const std::string& currentName,
                             bool cancelled, bool timedOut);

}  // namespace ircode
