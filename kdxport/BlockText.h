// Text that grows by appends into blocks that never move: an append never
// copies what is already there, and the whole text is handed to the file
// writer as its blocks, without being joined first. Small texts stay in two
// small heap blocks; a large one continues in 2 MB blocks mapped in huge
// pages (see largemem), so that filling megabytes of XML costs a few page
// faults instead of thousands. Texts written side by side (the sections of
// one file) can share an arena instead: each takes 256 kB pieces of the
// same huge pages, so that a section of a few hundred kB does not fault in
// (and zero) a whole 2 MB page of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "largemem/LargeAllocator.h"

namespace kdxport {

// Pieces of huge pages for the texts that share it; all are freed together,
// once none of those texts holds any (see CBlockText::UseArena).
class CBlockArena {
 public:
  static constexpr std::size_t kPiece = 256 * 1024;

  CBlockArena() = default;
  ~CBlockArena() { Release(); }
  CBlockArena(const CBlockArena&) = delete;
  CBlockArena& operator=(const CBlockArena&) = delete;

  // A piece of kPiece bytes, valid until Release.
  char* Take() {
    if (KP_LARGEMEM_CHECKED_HEAP) {
      // Under the sanitizer each piece is a heap block of its own, so that
      // a write past its end is still caught.
      m_slabs.reserve(m_slabs.size() + 1);
      m_slabs.push_back(new char[kPiece]);
      return m_slabs.back();
    }
    if (m_slabs.empty() || m_used == largemem::kHugePage) {
      m_slabs.reserve(m_slabs.size() + 1);
      m_slabs.push_back(static_cast<char*>(largemem::MapLarge(largemem::kHugePage)));
      m_used = 0;
    }
    char* piece = m_slabs.back() + m_used;
    m_used += kPiece;
    return piece;
  }
  // Frees every piece.
  void Release() {
    for (char* slab : m_slabs) {
      if (KP_LARGEMEM_CHECKED_HEAP)
        delete[] slab;
      else
        largemem::UnmapLarge(slab, largemem::kHugePage);
    }
    m_slabs.clear();
    m_used = 0;
  }

 private:
  std::vector<char*> m_slabs;
  std::size_t m_used = 0;
};

class CBlockText {
 public:
  CBlockText() = default;
  ~CBlockText() { Clear(); }
  CBlockText(const CBlockText&) = delete;
  CBlockText& operator=(const CBlockText&) = delete;

  void Append(const char* data, std::size_t size) {
    while (size > 0) {
      if (m_blocks.empty() || m_blocks.back().size == m_blocks.back().capacity) AddBlock();
      Block& b = m_blocks.back();
      const std::size_t n = std::min(size, b.capacity - b.size);
      std::memcpy(b.data + b.size, data, n);
      b.size += n;
      m_size += n;
      data += n;
      size -= n;
    }
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  CBlockText& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  // Appends with every line feed stored as carriage return, line feed.
  void AppendCrlf(std::string_view text) {
    std::size_t from = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', from)) {
      Append(text.data() + from, nl - from);
      Append("\r\n", 2);
      from = nl + 1;
    }
    Append(text.data() + from, text.size() - from);
  }

  // Large blocks come from `arena` from now on. The arena's owner releases
  // it only after clearing every text that uses it.
  void UseArena(CBlockArena* arena) { m_arena = arena; }

  std::size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }

  // The text, block by block, added to `pieces`; valid until the next change.
  void AddPieces(std::vector<std::string_view>& pieces) const {
    for (const Block& b : m_blocks)
      if (b.size > 0) pieces.emplace_back(b.data, b.size);
  }

  // Frees every block.
  void Clear() {
    for (Block& b : m_blocks) {
      if (b.kind == MAPPED)
        largemem::UnmapLarge(b.data, b.capacity);
      else if (b.kind == HEAP)
        delete[] b.data;
    }
    m_blocks.clear();
    m_size = 0;
  }

 private:
  enum Kind { HEAP, MAPPED, ARENA };
  struct Block {
    char* data;
    std::size_t size;
    std::size_t capacity;
    Kind kind;
  };

  static constexpr std::size_t kFirstBlock = 16 * 1024;
  static constexpr std::size_t kSecondBlock = 64 * 1024;

  void AddBlock() {
    // Reserve the entry first, so that a refused block leaks nothing.
    m_blocks.reserve(m_blocks.size() + 1);
    Block b{nullptr, 0, 0, HEAP};
    if (m_blocks.size() < 2) {
      b.capacity = m_blocks.empty() ? kFirstBlock : kSecondBlock;
      b.data = new char[b.capacity];
    } else if (m_arena) {
      b.capacity = CBlockArena::kPiece;
      b.data = m_arena->Take();
      b.kind = ARENA;
    } else if (KP_LARGEMEM_CHECKED_HEAP) {
      b.capacity = largemem::kHugePage;
      b.data = new char[b.capacity];
    } else {
      b.capacity = largemem::kHugePage;
      b.data = static_cast<char*>(largemem::MapLarge(b.capacity));
      b.kind = MAPPED;
    }
    m_blocks.push_back(b);
  }

  std::vector<Block> m_blocks;
  std::size_t m_size = 0;
  CBlockArena* m_arena = nullptr;
};

}  // namespace kdxport
