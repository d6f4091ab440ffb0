/*
 * Decodes pictures on one background thread, so that the caller never waits for a decoder. A
 * request goes from m_jobs through m_working to m_done, and its key can be in no second request
 * while it is in one of these. m_order keeps the keys of m_done oldest first, and m_doneBytes
 * their pixel bytes; the three change together. m_mutex guards all of this but is released while a
 * picture is decoded and while the notify callback runs.
 */
#include "PictureWorker.h"

#include <algorithm>

namespace imagedecode {

namespace {
// Results waiting to be taken: a screenful of pictures or so.
constexpr std::size_t kMaxWaitingBytes = std::size_t{64} * 1024 * 1024;
// Requests queued: an older one that is still wanted is asked again.
constexpr std::size_t kMaxQueued = 256;
}  // namespace

CPictureWorker& CPictureWorker::Instance() {
  static CPictureWorker worker;
  return worker;
}

CPictureWorker::CPictureWorker() = default;

CPictureWorker::~CPictureWorker() { Stop(); }

void CPictureWorker::Submit(const std::string& key,
                            std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                            const tagReadRequest& request) {
  if (!bytes) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop || m_working.count(key) || m_done.count(key)) return;
    if (std::any_of(m_jobs.begin(), m_jobs.end(), [&](const tagJob& j) { return j.key == key; }))
      return;
    // When the queue is full the oldest request gives way to the new one; Take then answers
    // STATE_UNKNOWN for its key.
    if (m_jobs.size() >= kMaxQueued) m_jobs.pop_front();
    m_jobs.push_back({key, std::move(bytes), request});
    // Started under the lock and after the m_stop test, so two callers cannot both start it and
    // none starts after Stop.
    if (!m_thread.joinable()) m_thread = std::thread(&CPictureWorker::Run, this);
  }
  m_wake.notify_one();
}

CPictureWorker::enumState CPictureWorker::Take(const std::string& key, tagResult& result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto it = m_done.find(key); it != m_done.end()) {
    result = std::move(it->second);
    // An unreadable picture has no pixels and was never counted, so nothing is taken off for it.
    if (result.pixels) m_doneBytes -= result.pixels->rgba.size();
    m_done.erase(it);
    m_order.erase(std::find(m_order.begin(), m_order.end(), key));
    return STATE_DONE;
  }
  if (m_working.count(key) ||
      std::any_of(m_jobs.begin(), m_jobs.end(), [&](const tagJob& j) { return j.key == key; }))
    return STATE_PENDING;
  return STATE_UNKNOWN;
}

void CPictureWorker::SetNotify(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_notify = std::move(notify);
}

void CPictureWorker::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_jobs.clear();
  m_done.clear();
  m_order.clear();
  m_doneBytes = 0;
}

bool CPictureWorker::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_idle.wait_for(lock, limit, [this] { return m_jobs.empty() && m_working.empty(); });
}

int CPictureWorker::GetMadeCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_made;
}

// The thread is joined without the lock, since Run needs the mutex to finish. A decode under way
// is waited for, not broken off. A second call finds nothing to join, so the destructor may follow
// an explicit Stop.
void CPictureWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_jobs.clear();
    m_notify = nullptr;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_done.clear();
  m_order.clear();
  m_doneBytes = 0;
  m_idle.notify_all();
}

void CPictureWorker::DropOldResults() {
  while (m_doneBytes > kMaxWaitingBytes && !m_order.empty()) {
    auto it = m_done.find(m_order.front());
    if (it != m_done.end()) {
      if (it->second.pixels) m_doneBytes -= it->second.pixels->rgba.size();
      m_done.erase(it);
    }
    m_order.pop_front();
  }
}

void CPictureWorker::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_stop) return;
    tagJob job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_working.insert(job.key);
    lock.unlock();
    tagResult result;
    auto pixels = std::make_shared<tagPixels>();
    if (ReadPicture(*job.bytes, job.request, *pixels, result.error)) result.pixels = pixels;
    // Leaves the result as sole owner of the pixels, or frees them after a failure, before the
    // lock is taken again.
    pixels.reset();
    job.bytes.reset();
    lock.lock();
    ++m_made;
    if (!m_stop) {
      if (result.pixels) m_doneBytes += result.pixels->rgba.size();
      m_done[job.key] = std::move(result);
      m_order.push_back(job.key);
      DropOldResults();
    }
    // Told before the request counts as done, so that whoever waits for the
    // worker to be idle finds the news delivered.
    const std::function<void()> notify = m_notify;
    // The mutex is not recursive: the callback can call Take or Submit only because the lock is
    // released here.
    lock.unlock();
    if (notify) notify();
    lock.lock();
    m_working.erase(job.key);
    if (m_jobs.empty() && m_working.empty()) m_idle.notify_all();
  }
}

}  // namespace imagedecode
