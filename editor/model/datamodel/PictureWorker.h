// Pictures decoded away from the windows' thread: a window that would spend
// more than a moment on a picture hands the request to this worker, shows
// the picture's place empty meanwhile and is told when it is ready.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PictureReader.h"

namespace imagedecode {

// What a window may decode at once, in pixels the decoder passes over
// (EstimateReadCost): a few milliseconds of work. More goes to the worker.
inline constexpr std::uint64_t kAtOnceCost = std::uint64_t{4} * 1024 * 1024;

class CPictureWorker {
 public:
  // The process's worker; its thread starts with the first request.
  static CPictureWorker& Instance();

  CPictureWorker();
  ~CPictureWorker();
  CPictureWorker(const CPictureWorker&) = delete;
  CPictureWorker& operator=(const CPictureWorker&) = delete;

  enum enumState { STATE_UNKNOWN, STATE_PENDING, STATE_DONE };
  struct tagResult {
    std::shared_ptr<const tagPixels> pixels;  // null when the picture cannot be read
    std::string error;
  };

  // Queues a request under a key that names the bytes and the request; a
  // key already queued, in the making or made is not queued again. The
  // bytes are shared, never copied.
  void Submit(const std::string& key, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
              const tagReadRequest& request);
  // Takes the made result of a key (it is then forgotten here); PENDING
  // while queued or in the making, UNKNOWN when never asked or dropped.
  enumState Take(const std::string& key, tagResult& result);
  // Called on the worker's thread after each request is made.
  void SetNotify(std::function<void()> notify);
  // Drops the requests not yet started and the results not yet taken.
  void Clear();
  // Waits until nothing is queued or in the making (tests, benchmarks).
  bool WaitIdle(std::chrono::milliseconds limit);
  // Requests made so far (tests and benchmarks).
  int GetMadeCount() const;
  // Ends the thread (the application's exit); requests after it are
  // dropped.
  void Stop();

 private:
  struct tagJob {
    std::string key;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    tagReadRequest request;
  };
  void Run();
  void DropOldResults();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::deque<tagJob> m_jobs;
  std::set<std::string> m_working;
  // Made results in the order made; kept until taken, within a budget of
  // bytes (the oldest go first).
  std::deque<std::string> m_order;
  std::map<std::string, tagResult> m_done;
  std::size_t m_doneBytes = 0;
  std::function<void()> m_notify;
  bool m_stop = false;
  int m_made = 0;
  std::thread m_thread;
};

}  // namespace imagedecode
