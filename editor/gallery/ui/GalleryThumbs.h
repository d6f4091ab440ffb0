// Thumbnails of the image list, made ahead of the scrolling on a worker
// thread: the list draws a finished one instead of decoding and scaling the
// picture while the user scrolls. A thumbnail the worker has not made yet is
// still made at once by the list, exactly as the worker would make it.
#pragma once

#include <wx/image.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "model/datamodel/ValueTypes.h"

class CImageSource;

namespace gallery {

// The picture of an image's bytes, decoded with its transparency and
// reduced to fit a box of that size; invalid when the bytes do not decode.
wxImage MakeThumbImage(const std::vector<std::uint8_t>& bytes, int boxWidth, int boxHeight,
                       const tagTransparency& transparency = {});

class CThumbnailLoader {
 public:
  CThumbnailLoader() = default;
  ~CThumbnailLoader();
  CThumbnailLoader(const CThumbnailLoader&) = delete;
  CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

  // Queues the thumbnail of a valid image (its bytes are shared, not
  // copied); earlier requests are made first. A key already queued or made is skipped.
  // User-interface thread, as every member.
  void Request(long key, const CImageSource& image, int boxWidth, int boxHeight);
  bool IsRequested(long key) const;
  // Takes a made thumbnail: true and the picture (invalid when the image did
  // not decode); false while it is not made. A queued request is dropped,
  // since the caller makes the picture itself.
  bool Take(long key, wxImage& picture);
  // Drops the requests not yet taken up; made thumbnails stay.
  void CancelQueued();
  // Drops every request and every made thumbnail.
  void Clear();
  // Thumbnails the worker made, and whether it has nothing left to make
  // (tests and benchmarks).
  int GetMadeCount() const;
  bool IsIdle() const;

 private:
  struct tagJob {
    long key;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    int width;
    int height;
  };
  void Run();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<tagJob> m_jobs;
  std::map<long, wxImage> m_done;
  std::size_t m_doneBytes = 0;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{32} * 1024 * 1024;
  std::set<long> m_requested;  // queued, in the making or made
  bool m_busy = false;         // the worker is making a thumbnail,
  long m_working = 0;          // of this key
  bool m_dropWorking = false;  // its result is no longer wanted
  bool m_stop = false;
  int m_made = 0;
  std::thread m_thread;  // started by the first request
};

}  // namespace gallery
