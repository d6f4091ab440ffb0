// An allocator for the few very large working buffers (a parsed document's
// element array, a whole output text): blocks of at least 2 MB come straight
// from the kernel, in whole 2 MB units, and are marked for transparent huge
// pages, so that filling them costs one page fault per 2 MB instead of one
// per 4 kB. On a virtual machine a fault costs tens of microseconds, and a
// 100 MB buffer would otherwise spend most of its time being faulted in.
// Smaller blocks go to the ordinary heap. Header only: any library may use
// it without linking anything.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

// Under AddressSanitizer every block stays on the checked heap, so that an
// access past a buffer's end is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define KP_LARGEMEM_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KP_LARGEMEM_CHECKED_HEAP 1
#endif
#endif
#ifndef KP_LARGEMEM_CHECKED_HEAP
#define KP_LARGEMEM_CHECKED_HEAP 0
#endif

namespace largemem {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Memory of `bytes` (rounded up to whole huge pages) from the kernel,
// zero-filled on first touch. Throws std::bad_alloc when refused.
inline void* MapLarge(std::size_t bytes) {
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: a kernel without huge pages maps small ones.
  ::madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

inline void UnmapLarge(void* p, std::size_t bytes) {
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  ::munmap(p, size);
}

// For a block that is already allocated (a std::vector of a type callers
// rely on) but not yet written: marks the whole huge pages inside it for
// transparent huge pages, so that filling it faults them in 2 MB at a time.
// Blocks smaller than two huge pages are left alone.
inline void AdviseHuge(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (!p || bytes < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

template <class T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() noexcept = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (!KP_LARGEMEM_CHECKED_HEAP && bytes >= kHugePage) return static_cast<T*>(MapLarge(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (!KP_LARGEMEM_CHECKED_HEAP && bytes >= kHugePage)
      UnmapLarge(p, bytes);
    else
      ::operator delete(p);
  }

  template <class U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace largemem
