// What the progress dialog needs while a long document operation runs: the
// operation's progress and cancel (the document implements them) and the
// worker thread's start and end (the worker implements them). The dialog
// knows neither the document nor the worker class.
#pragma once

#include <functional>
#include <string>

class IProgressSource {
 public:
  virtual ~IProgressSource() = default;
  // Percentage done and the text of the current phase.
  virtual void GetProgress(int& percent, std::string& text) const = 0;
  // Whether Cancel can act now.
  virtual bool CanCancel() const = 0;
  // Asks the operation to stop; it ends on its own thread.
  virtual void CancelOperation() = 0;
};

class IProgressWorker {
 public:
  virtual ~IProgressWorker() = default;
  // Starts the work (a worker is created suspended).
  virtual void Resume() = 0;
  virtual bool IsDone() const = 0;
  // Waits for the end; the work's exit code.
  virtual int Wait() = 0;
  // Runs, on the dialog's thread, a step the work hands to that thread (one
  // that touches what only the UI thread may touch); nothing when none waits.
  virtual void RunPendingTask() {}
  // `wake` is called (on the work's thread) when the work has ended or hands
  // a step over, so that the dialog acts at once instead of at its next
  // poll; an empty function stops the calls. A worker without it is polled.
  virtual void SetWakeUp(std::function<void()> wake) { (void)wake; }
};
