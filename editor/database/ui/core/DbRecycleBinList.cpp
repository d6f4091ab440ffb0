/*
 * Keeps the bin as six parallel columns in which one index is one device. Restore and Remove turn
 * list positions into the ids of those columns, pass them to the database and then read the bin
 * again, after a failure too, so that the list shows what is really stored.
 */
#include "DbRecycleBinList.h"

namespace irdb {

int CDbRecycleBinList::Refresh() {
  for (auto& c : m_columns) c.clear();
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return 0;
  tagDeviceListColumns out;
  for (int i = 0; i < 6; ++i) out.columns[i] = &m_columns[i];
  bool release = false;
  // A failed read may leave columns of unequal length; Count looks only at the first, so all are
  // emptied.
  if (db->GetRecycleBinDevices(out, &release) < 0)
    for (auto& c : m_columns) c.clear();
  if (release) db->ReleaseResults();
  return Count();
}

std::string CDbRecycleBinList::CellText(int row, int column) const {
  if (column < 0 || column > 2 || row < 0 || row >= Count()) return {};
  return m_columns[column][static_cast<size_t>(row)];
}

std::vector<int> CDbRecycleBinList::AllRows() const {
  std::vector<int> rows;
  for (int i = 0; i < Count(); ++i) rows.push_back(i);
  return rows;
}

// Counts on ascending rows and on `before`, the count ahead of the refresh. Rows 1 and 2 of 5
// gone: 3 remain and row 1, the device that followed, is selected. Rows 3 and 4 gone: row 2, the
// new last one.
int CDbRecycleBinList::SelectionAfter(const std::vector<int>& rows, int before) const {
  const int n = Count();
  if (n == 0 || rows.empty()) return -1;
  // The last row went: the new last row takes the selection.
  if (rows.back() == before - 1) return n - 1;
  return rows.front() < n ? rows.front() : n - 1;
}

int CDbRecycleBinList::Restore(const std::vector<int>& rows, bool& ok, std::string& error) {
  ok = true;
  if (rows.empty()) return -1;
  CEditorDB* db = CEditorDB::PeekInstance();
  CStringArray ids, brandIds, brandNames, typeIds, typeNames, models;
  for (int r : rows) {
    // Positions outside the list are skipped, so the six lists stay aligned.
    if (r < 0 || r >= Count()) continue;
    const size_t i = static_cast<size_t>(r);
    brandNames.push_back(m_columns[0][i]);
    typeNames.push_back(m_columns[1][i]);
    models.push_back(m_columns[2][i]);
    ids.push_back(m_columns[3][i]);
    brandIds.push_back(m_columns[4][i]);
    typeIds.push_back(m_columns[5][i]);
  }
  const int before = Count();
  if (!db || db->RestoreFromRecycleBin(&ids, &brandIds, &brandNames, &typeIds, &typeNames, &models) < 0) {
    ok = false;
    error = "The devices could not be restored to My Database.";
  }
  Refresh();
  return SelectionAfter(rows, before);
}

int CDbRecycleBinList::Remove(const std::vector<int>& rows, bool& ok, std::string& error) {
  ok = true;
  if (rows.empty()) return -1;
  CEditorDB* db = CEditorDB::PeekInstance();
  CStringArray ids;
  for (int r : rows)
    if (r >= 0 && r < Count()) ids.push_back(m_columns[3][static_cast<size_t>(r)]);
  // Taken before Refresh changes the count.
  const int before = Count();
  if (!db || db->DeleteDevicesPermanently(&ids) < 0) {
    ok = false;
    error = "The devices could not be removed.";
  }
  Refresh();
  return SelectionAfter(rows, before);
}

}  // namespace irdb
