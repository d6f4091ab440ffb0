// The package trailer reader on arbitrary bytes: it must never read outside
// the data, and what it accepts must lie inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "carryall/PackageTrailer.h"

namespace {

class CMemorySource : public IPackageSource {
 public:
  CMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  std::uint64_t Size() const override { return m_size; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) override {
    if (offset > m_size || size > m_size - offset) std::abort();  // the reader checks first
    if (size) std::memcpy(out, m_data + offset, size);
    return true;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemorySource source(data, size);
  tagPackageInfo info;
  if (ReadPackageTrailer(source, info) == TRAILER_OK) {
    const auto inside = [size](std::int32_t off, std::int32_t len) {
      return off >= 0 && len >= 0 &&
             static_cast<std::uint64_t>(off) + static_cast<std::uint64_t>(len) <= size;
    };
    if (!inside(info.libraryOffset, info.libraryLength) ||
        !inside(info.configurationOffset, info.configurationLength) ||
        info.comments.size() + info.distributor.size() + info.configurationName.size() > size)
      std::abort();
  }
  return 0;
}
