// Fast learning: a worker learns one code after another through the
// remote; after each code it waits until the page has stored it. Every
// message carries the number of its run, so that a message of a run that
// has ended is recognised and dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "linkwell/DeviceCommunicator.h"

namespace irdb {

enum : int {
  FASTLEARN_NEXT = 0x801D,
  FASTLEARN_ENDED = 0x801E,
  FASTLEARN_ALL_DONE = 0x801F,
  FASTLEARN_RETRY = 0x8020,
};

struct tagFastLearnMessage {
  int run = 0;
  int kind = 0;
  std::string code;      // NEXT: the learnt code's text
  bool givenUp = false;  // NEXT: three attempts failed, no code
  std::string error;     // ENDED: what Linkwell said
};

// Linkwell codes after which a learn is tried again.
bool IsAcceptedLearnError(int code);

class CFastLearnWorker {
 public:
  using PostFn = std::function<void(const tagFastLearnMessage&)>;
  ~CFastLearnWorker();

  // Learns `count` functions. False with `error` when Linkwell does not
  // start fast learning or there is nothing to learn (then nothing runs).
  bool Start(int count, bool option, PostFn post, std::string& error);
  // The page has stored the code of a NEXT: the worker goes on.
  void Continue();
  // Asks the worker to stop; it ends with ENDED. False with `error` when
  // Linkwell did not stop.
  bool Stop(std::string& error);
  // After ALL_DONE or ENDED: ends fast learning in Linkwell (unless the user
  // stopped it) and joins the worker.
  void Finish(bool stopLinkwell, std::string& error);
  // The page closes: stop, wake and join.
  void Close();
  bool IsRunning() const { return m_thread.joinable(); }
  int Run() const { return m_run; }

 private:
  void Body(int run, int count, bool option);
  void Post(tagFastLearnMessage message);
  bool WaitForGo();

  CDeviceCommunicator m_communicator;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_go = false;
  std::atomic<bool> m_stop{false};
  int m_run = 0;
  PostFn m_post;
};

}  // namespace irdb
