#include "ExtenderTable.h"

namespace linkscout {

void CExtenderTable::File(const tagSsdpMessage& message) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_records.erase(message.info.id);
  if (message.alive) m_records.emplace(message.info.id, message.info);
}

void CExtenderTable::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_records.clear();
}

std::vector<tagExtenderInfo> CExtenderTable::Snapshot() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<tagExtenderInfo> rows;
  rows.reserve(m_records.size());
  for (const auto& [id, info] : m_records) rows.push_back(info);
  return rows;
}

std::size_t CExtenderTable::Size() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_records.size();
}

}  // namespace linkscout
