/*
 * Keeps records by ID and IDs by filing number in two maps that change together under one lock, so
 * the smallest number marks the record to drop.
 */
#include "ExtenderTable.h"

#include <algorithm>

namespace linkscout {

CExtenderTable::CExtenderTable(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void CExtenderTable::File(const tagSsdpMessage& message) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto found = m_records.find(message.info.id);
  // Taking the old record out first means a known ID never evicts another: at capacity 2 with IDs
  // 1 and 2, hearing 1 again keeps both, and a new ID 3 then drops 2.
  if (found != m_records.end()) {
    m_byFiling.erase(found->second.filed);
    m_records.erase(found);
  }
  if (!message.alive) return;
  if (m_records.size() >= m_capacity) {
    auto oldest = m_byFiling.begin();
    m_records.erase(oldest->second);
    m_byFiling.erase(oldest);
  }
  const std::uint64_t filed = m_nextFiled++;
  m_records.emplace(message.info.id, Record{message.info, filed});
  m_byFiling.emplace(filed, message.info.id);
}

void CExtenderTable::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_records.clear();
  m_byFiling.clear();
}

std::vector<tagExtenderInfo> CExtenderTable::Snapshot() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<tagExtenderInfo> rows;
  rows.reserve(m_records.size());
  for (const auto& [id, record] : m_records) rows.push_back(record.info);
  return rows;
}

std::size_t CExtenderTable::Size() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_records.size();
}

}  // namespace linkscout
