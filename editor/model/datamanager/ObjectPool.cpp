#include "ObjectPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "largemem/LargeAllocator.h"

namespace modelpool {
namespace {

static_assert(CObjectPool::kGrain >= alignof(std::max_align_t));
// Blocks grow with what is held already, up to this size each.
constexpr std::size_t kLargestBlock = std::size_t{64} << 20;

// A block aligned to the huge page, so that all of it can be mapped in
// huge pages (an unaligned mapping loses one at each end).
char* MapBlock(std::size_t size) {
  const std::size_t span = size + largemem::kHugePage;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned =
      (begin + largemem::kHugePage - 1) / largemem::kHugePage * largemem::kHugePage;
  if (aligned > begin) ::munmap(p, aligned - begin);
  const std::uintptr_t tail = begin + span - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // only advice
#endif
  return reinterpret_cast<char*>(aligned);
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / CObjectPool::kGrain; }

}  // namespace

CObjectPool::~CObjectPool() {
  for (const tagBlock& b : m_blocks) ::munmap(b.base, b.size);
}

void* CObjectPool::Allocate(std::size_t size) {
  if (size > kLargest) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  const std::size_t rounded = (c + 1) * kGrain;
  std::lock_guard lock(m_mutex);
  if (void* p = m_freed[c]) {
    m_freed[c] = *static_cast<void**>(p);
    ++m_live;
    return p;
  }
  if (static_cast<std::size_t>(m_end - m_next) < rounded) {
    // What is left of this block stays unused: less than one object. The
    // next block is one kept from before, or a new one.
    if (m_current + 1 >= m_blocks.size()) {
      std::size_t blockSize = m_mapped < largemem::kHugePage ? largemem::kHugePage : m_mapped;
      if (blockSize > kLargestBlock) blockSize = kLargestBlock;
      m_blocks.reserve(m_blocks.size() + 1);
      char* block = MapBlock(blockSize);
      if (!block) throw std::bad_alloc();
      m_blocks.push_back({block, blockSize});
      m_mapped += blockSize;
    }
    m_current = m_blocks.empty() || m_next == nullptr ? 0 : m_current + 1;
    m_next = m_blocks[m_current].base;
    m_end = m_next + m_blocks[m_current].size;
  }
  void* p = m_next;
  m_next += rounded;
  ++m_live;
  return p;
}

void CObjectPool::Release(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size > kLargest) return ::operator delete(p);
  const std::size_t c = ClassOf(size);
  std::lock_guard lock(m_mutex);
  *static_cast<void**>(p) = m_freed[c];
  m_freed[c] = p;
  if (--m_live > 0) return;
    // Nothing is left (the model was closed): the objects start over from
    // the first block. The blocks are kept for the next model, as the heap
    // keeps its memory, but their pages may go back to the kernel when it
    // needs them; until then the next model finds them in place. When only
    // the first block was used it is simply kept, so that a model that makes
    // and drops an object or two at a time is not slowed by the advice.
#ifdef MADV_FREE
  if (m_current > 0)
    for (std::size_t i = 0; i <= m_current; ++i)
      ::madvise(m_blocks[i].base, m_blocks[i].size, MADV_FREE);
#endif
  for (void*& list : m_freed) list = nullptr;
  m_current = 0;
  m_next = m_blocks[0].base;
  m_end = m_next + m_blocks[0].size;
}

bool CObjectPool::ReleaseUnused() {
  std::lock_guard lock(m_mutex);
  if (m_live > 0) return false;
  for (const tagBlock& b : m_blocks) ::munmap(b.base, b.size);
  m_blocks.clear();
  for (void*& list : m_freed) list = nullptr;
  m_current = 0;
  m_next = m_end = nullptr;
  m_mapped = 0;
  return true;
}

tagPoolState CObjectPool::State() {
  std::lock_guard lock(m_mutex);
  return {m_live, m_mapped};
}

namespace {
// Never destroyed: objects may be freed by other static destructors.
CObjectPool& ModelPool() {
  static CObjectPool* pool = new CObjectPool;
  return *pool;
}
}  // namespace

bool Pooled() { return !KP_LARGEMEM_CHECKED_HEAP; }

void* Allocate(std::size_t size) {
  if (!Pooled()) return ::operator new(size);
  return ModelPool().Allocate(size);
}

void Release(void* p, std::size_t size) noexcept {
  if (!Pooled()) return ::operator delete(p);
  ModelPool().Release(p, size);
}

tagPoolState State() { return Pooled() ? ModelPool().State() : tagPoolState{}; }

bool ReleaseUnused() { return Pooled() ? ModelPool().ReleaseUnused() : true; }

}  // namespace modelpool
