// The extenders that are present, one record per extender ID. The discovery
// worker files messages into it while the window lists it, so every access
// takes the table's lock and readers get copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "SsdpProtocol.h"

namespace linkscout {

class CExtenderTable {
 public:
  // A message replaces any record with its ID; a bye-bye only removes it.
  void File(const tagSsdpMessage& message);
  void Clear();
  std::vector<tagExtenderInfo> Snapshot() const;
  std::size_t Size() const;

 private:
  mutable std::mutex m_lock;
  std::map<std::uint32_t, tagExtenderInfo> m_records;
};

}  // namespace linkscout
