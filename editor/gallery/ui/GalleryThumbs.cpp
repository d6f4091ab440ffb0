#include "GalleryThumbs.h"

#include <algorithm>

#include "gallery/ui/GalleryDecisions.h"
#include "misc/controls/ImageStatic.h"
#include "model/datamodel/ImageSource.h"

namespace gallery {

wxImage MakeThumbImage(const std::vector<std::uint8_t>& bytes, int boxWidth, int boxHeight,
                       const tagTransparency& transparency) {
  return DecodeFitted(bytes, transparency, boxWidth, boxHeight);
}

CThumbnailLoader::~CThumbnailLoader() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  // The pictures are dropped here, on the thread that owns them now.
}

void CThumbnailLoader::Request(long key, const CImageSource& image, int boxWidth, int boxHeight) {
  if (!image.IsValid() || boxWidth <= 0 || boxHeight <= 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop || !m_requested.insert(key).second) return;
    m_jobs.push_back({key, image.GetSharedBytes(), boxWidth, boxHeight});
  }
  if (!m_thread.joinable()) m_thread = std::thread(&CThumbnailLoader::Run, this);
  m_wake.notify_one();
}

bool CThumbnailLoader::IsRequested(long key) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requested.count(key) != 0;
}

bool CThumbnailLoader::Take(long key, wxImage& picture) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto it = m_done.find(key); it != m_done.end()) {
    picture = it->second;
    if (picture.IsOk())
      m_doneBytes -= static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight() * 4;
    m_done.erase(it);  // the reference count changes under the lock only
    return true;
  }
  // Not made yet: the caller makes it now, the worker need not.
  std::erase_if(m_jobs, [key](const tagJob& job) { return job.key == key; });
  if (m_busy && m_working == key) m_dropWorking = true;
  m_requested.erase(key);
  return false;
}

void CThumbnailLoader::CancelQueued() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const tagJob& job : m_jobs) m_requested.erase(job.key);
  m_jobs.clear();
}

void CThumbnailLoader::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_jobs.clear();
  m_done.clear();
  m_doneBytes = 0;
  m_requested.clear();
  if (m_busy) m_dropWorking = true;
}

int CThumbnailLoader::GetMadeCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_made;
}

bool CThumbnailLoader::IsIdle() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_jobs.empty() && !m_busy;
}

void CThumbnailLoader::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_stop) return;
    tagJob job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_working = job.key;
    m_busy = true;
    m_dropWorking = false;
    lock.unlock();
    wxImage picture = MakeThumbImage(*job.bytes, job.width, job.height);
    job.bytes.reset();
    lock.lock();
    // Made thumbnails wait for the list within a budget of bytes; one past
    // it is made again when the list asks for it.
    const std::size_t bytes =
        picture.IsOk() ? static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight() * 4 : 0;
    if (!m_dropWorking && !m_stop && m_doneBytes + bytes <= kMaxWaitingBytes) {
      m_done[job.key] = picture;
      m_doneBytes += bytes;
      ++m_made;
    } else if (!m_dropWorking && !m_stop) {
      m_requested.erase(job.key);
    }
    // This thread's reference goes while the lock is held, so that the
    // picture's count never changes on two threads at once.
    picture = wxImage();
    m_busy = false;
  }
}

}  // namespace gallery
