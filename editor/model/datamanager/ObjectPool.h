// Memory for the model's objects. A large configuration holds hundreds of
// thousands of them, tens of megabytes in all, nearly all made in one go
// while the file is read. From the ordinary heap every 4 kB of them costs a
// page fault the first time it is touched, and on a virtual machine a fault
// costs more than building the objects on that page. The pool carves them
// from blocks marked for 2 MB huge pages, so that a read faults its objects
// in 2 MB at a time; freed objects are kept by size for the next ones.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace modelpool {

struct tagPoolState {
  std::size_t liveObjects = 0;  // handed out and not given back
  std::size_t mappedBytes = 0;  // blocks held from the kernel (kept when empty)
};

// Thread safe. Objects larger than kLargest come from the ordinary heap.
class CObjectPool {
 public:
  static constexpr std::size_t kGrain = 16;  // sizes are rounded up to it; the alignment
  static constexpr std::size_t kLargest = 2048;

  CObjectPool() = default;
  ~CObjectPool();  // gives every block back: nothing may be live
  CObjectPool(const CObjectPool&) = delete;
  CObjectPool& operator=(const CObjectPool&) = delete;

  // Memory for one object of `size` bytes; throws std::bad_alloc when
  // there is none.
  void* Allocate(std::size_t size);
  // Gives back what Allocate(size) returned, with the same size.
  void Release(void* p, std::size_t size) noexcept;
  tagPoolState State();
  // Gives every block back to the kernel when no object is live; false
  // (and nothing changes) while one is.
  bool ReleaseUnused();

 private:
  static constexpr std::size_t kClasses = kLargest / kGrain;
  struct tagBlock {
    char* base;
    std::size_t size;
  };
  std::mutex m_mutex;
  void* m_freed[kClasses] = {};  // per class, a list linked through the blocks
  std::vector<tagBlock> m_blocks;
  std::size_t m_current = 0;  // the block objects are carved from
  char* m_next = nullptr;     // its unused rest
  char* m_end = nullptr;
  std::size_t m_mapped = 0;
  std::size_t m_live = 0;
};

// The pool of the model's objects. Under AddressSanitizer every object
// stays on the checked heap, so that a use after free is still reported.
void* Allocate(std::size_t size);
void Release(void* p, std::size_t size) noexcept;
// Whether Allocate takes from the pool (false under AddressSanitizer).
bool Pooled();
tagPoolState State();
bool ReleaseUnused();

}  // namespace modelpool
