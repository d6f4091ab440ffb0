// A list of record pointers that holds its first one in place: nearly every
// item of a configuration has exactly one label and one action list, and a
// large configuration has tens of thousands of items. A vector would take a
// heap block for each of them; this takes none until a second entry comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace binforge {

template <typename T>
class SmallList {
 public:
  SmallList() = default;
  ~SmallList() {
    if (capacity_ > 1) delete[] heap_;
  }
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* const* begin() const { return data(); }
  T* const* end() const { return data() + size_; }
  T* operator[](std::size_t i) const { return data()[i]; }
  T* front() const { return data()[0]; }

  void push_back(T* p) {
    if (size_ == capacity_) Grow();
    data()[size_++] = p;
  }
  // The list becomes `count` times `p`.
  void assign(std::size_t count, T* p) {
    size_ = 0;
    for (std::size_t i = 0; i < count; ++i) push_back(p);
  }

 private:
  T* const* data() const { return capacity_ == 1 ? &one_ : heap_; }
  T** data() { return capacity_ == 1 ? &one_ : heap_; }
  void Grow() {
    const std::uint32_t capacity = capacity_ * 2;
    auto* grown = new T*[capacity];
    std::memcpy(grown, data(), sizeof(T*) * size_);
    if (capacity_ > 1) delete[] heap_;
    heap_ = grown;
    capacity_ = capacity;
  }

  union {
    T* one_ = nullptr;
    T** heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 1;
};

}  // namespace binforge
