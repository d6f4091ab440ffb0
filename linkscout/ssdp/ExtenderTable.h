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

// Anyone on the network can announce IDs; past this many records the table
// forgets the extender it heard from longest ago.
constexpr std::size_t MAX_EXTENDERS = 256;

class CExtenderTable {
 public:
  // At least one record is always kept.
  explicit CExtenderTable(std::size_t capacity = MAX_EXTENDERS);

  // A message replaces any record with its ID and counts as hearing from it
  // again; a bye-bye only removes it. A new ID in a full table drops the
  // record filed longest ago.
  void File(const tagSsdpMessage& message);
  void Clear();
  std::vector<tagExtenderInfo> Snapshot() const;
  std::size_t Size() const;
  std::size_t Capacity() const { return m_capacity; }

 private:
  struct Record {
    tagExtenderInfo info;
    std::uint64_t filed = 0;  // position in m_byFiling
  };

  const std::size_t m_capacity;
  mutable std::mutex m_lock;
  std::uint64_t m_nextFiled = 0;
  std::map<std::uint32_t, Record> m_records;
  std::map<std::uint64_t, std::uint32_t> m_byFiling;  // oldest first: filing number -> ID
};

}  // namespace linkscout
