/*
 * Keeps whole tables in memory as columns of text and answers lookups, sorts, keyword filters and
 * edits on them by row position. LoadMetaData must run first, since its descriptors tell each
 * table which columns it has and which buckets index them. A bucket maps a number to a list of row
 * positions; a composite bucket packs two row positions of other tables into one key through
 * m_multiplier. Brand and type cells therefore hold positions in the referenced tables, not names,
 * and sorting or filtering by name goes through those tables.
 */
#include "MMDbTable.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "DbAdapter.h"
#include "DbConn.h"
#include "logbrook/Logbrook.h"

namespace irdb {

namespace {
// Bytes outside a to z pass unchanged whatever the locale, so accented letters match only in the
// same case.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string TrimText(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Bytes are compared unsigned, so those above 127 sort after ASCII on every platform. When one
// text is the start of the other, the shorter comes first: "TV" before "tv2".
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ToUpperAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// An empty word is found at from itself, unless from lies past the end. The loop bound keeps the
// word inside the text, so a word longer than the remainder gives npos.
size_t FindNoCase(const std::string& text, const std::string& word, size_t from) {
  if (word.empty()) return from <= text.size() ? from : std::string::npos;
  for (size_t i = from; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && UpperAscii(text[i + k]) == UpperAscii(word[k])) ++k;
    if (k == word.size()) return i;
  }
  return std::string::npos;
}

// ---- metadata --------------------------------------------------------------

int CDbMetaData::LoadMetaData() {
  CDbConn* conn = CDbConn::GetDbConnection("");
  if (!conn) {
    KP_LOG(logbrook::LOG_ERROR, "CDbMetaData::LoadMetaData", "Metadata got a NULL Connection Handle.");
    return -1;
  }
  CDbConnRelease release(conn);
  char** result = nullptr;
  int rows = 0, cols = 0;
  const char* objects =
      "SELECT ObjID, RecordCount, ObjName FROM PSys_MetaDataObjects WHERE LoadObj = '1' AND ObjType = "
      "'Table' ORDER BY LoadOrder";
  if (sqlite3_get_table(conn->Handle(), objects, &result, &rows, &cols, nullptr) != SQLITE_OK || cols < 3) {
    if (result) sqlite3_free_table(result);
    return -1;
  }
  m_tables.clear();
  // Row 0 of the result holds the column names, so data starts at 1 and cells lie flat at r * cols
  // plus the column. With three columns, the name of the second data row is result[8].
  for (int r = 1; r <= rows; ++r) {
    tagMMDbTableInfo info;
    info.ObjID = std::atoi(result[r * cols] ? result[r * cols] : "0");
    info.RecordCount = std::atoi(result[r * cols + 1] ? result[r * cols + 1] : "0");
    info.name = result[r * cols + 2] ? result[r * cols + 2] : "";
    m_tables.push_back(std::move(info));
  }
  sqlite3_free_table(result);
  result = nullptr;
  const char* members =
      "SELECT M.ObjID, M.ObjColumn, M.ObjBucket1, M.ObjBucket2, M.BuckTblIndex1, M.BuckTblIndex2 FROM "
      "PSys_MetaDataObjects O, PSys_MetaDataMembers M WHERE O.ObjID = M.ObjID AND M.LoadColumn = '1' AND "
      "O.ObjType = 'Table' AND O.LoadObj = '1' ORDER BY O.LoadOrder";
  if (sqlite3_get_table(conn->Handle(), members, &result, &rows, &cols, nullptr) != SQLITE_OK || cols < 6) {
    if (result) sqlite3_free_table(result);
    // Descriptors without their columns would be unusable, so a failure here empties the list
    // filled above.
    m_tables.clear();
    return -1;
  }
  // Members are matched to tables by ObjID, and each adds a column. The four bucket lists grow
  // together, so one index b describes the same bucket in all of them.
  for (tagMMDbTableInfo& info : m_tables) {
    for (int r = 1; r <= rows; ++r) {
      char** row = result + r * cols;
      if (std::atoi(row[0] ? row[0] : "") != info.ObjID) continue;
      info.columns.emplace_back(row[1] ? row[1] : "");
      // A member has a bucket only when its first bucket column is not NULL and its first table
      // index is not -1. Missing indexes become 0 and -1, the pair that marks a one-column bucket.
      if (row[2] && !(row[4] && std::string(row[4]) == "-1")) {
        info.bucketColumns.emplace_back(row[2]);
        info.bucketTables.push_back(std::atoi(row[4] ? row[4] : "0"));
        info.bucketColumns2.emplace_back(row[3] ? row[3] : "");
        info.bucketTables2.push_back(row[5] ? std::atoi(row[5]) : -1);
      }
    }
  }
  sqlite3_free_table(result);
  return 1;
}

// The result is the table's 0-based place in load order, or -1 when no name matches. Bucket table
// indexes are 1-based, which is why other code subtracts 1 from them.
int CDbMetaData::FindTable(const std::string& name) const {
  const std::string wanted = TrimText(name);
  for (size_t i = 0; i < m_tables.size(); ++i)
    if (EqualsNoCase(m_tables[i].name, wanted)) return static_cast<int>(i);
  return -1;
}

void CDbMetaData::Clear() {
  for (tagMMDbTableInfo& info : m_tables) {
    info.RecordCount = -1;
    info.name.clear();
    info.columns.clear();
  }
  m_tables.clear();
  // Clearing also drops the database connection, not only the descriptors.
  CDbConn::DropConnection();
}

// ---- cached table ----------------------------------------------------------

const tagMMDbTableInfo& CMMDbTable::Info() const { return m_meta->Info(m_position); }

bool CMMDbTable::IsComposite(size_t b) const {
  const tagMMDbTableInfo& info = Info();
  return info.bucketTables.at(b) >= 1 && info.bucketTables2.at(b) >= 1;
}

const CMMDbTable* CMMDbTable::TableAtPosition(int position) const {
  return m_adapter ? m_adapter->TableNoWait(position) : nullptr;
}

CMMDbTable* CMMDbTable::GetSiblingTable(const std::string& name) const {
  if (!m_meta || !m_adapter) return nullptr;
  return m_adapter->TableNoWait(m_meta->FindTable(name));
}

// Appends pointers to this table's own columns, without copying them. Inserted or deleted rows
// show through them, and they must not outlive the table.
void CMMDbTable::GetColumnLists(std::vector<const CStringArray*>& lists) const {
  for (const CStringArray& column : m_columns) lists.push_back(&column);
}

// Scans the column from the top and returns the first matching row position as decimal text, the
// form that brand and type cells use. An unknown table, column or value gives an empty string,
// which differs from "0", the first row.
std::string CMMDbTable::LookupRow(const std::string& table, const std::string& column, const std::string& value,
                                  const std::string& /*furtherColumn*/) const {
  // The further column (the id column's name) does not change the answer for
  // the brand and device-type tables, whose looked-up name is the last column.
  const CMMDbTable* sibling = GetSiblingTable(table);
  if (!sibling) return {};
  const tagMMDbTableInfo& info = sibling->Info();
  for (size_t c = 0; c < info.columns.size() && c < sibling->m_columns.size(); ++c) {
    if (!EqualsNoCase(info.columns[c], column)) continue;
    const CStringArray& values = sibling->m_columns[c];
    for (size_t r = 0; r < values.size(); ++r)
      if (EqualsNoCase(values[r], value)) return std::to_string(r);
    return {};
  }
  return {};
}

// The sizes of the two lists choose the search: two columns and one value find the second-table
// positions paired with a first-table position, while three columns and two values find the rows
// of one exact pair. Other sizes find nothing. Results are appended, so callers clear rows
// themselves if they need to.
void CMMDbTable::FindRows(const CStringArray* columns, const CStringArray* values, std::vector<int>& rows,
                          std::vector<const CStringArray*>* lists) const {
  if (!columns || !values) return;
  const tagMMDbTableInfo& info = Info();
  auto findBucket = [&]() -> int {
    for (size_t b = 0; b < info.bucketColumns.size(); ++b)
      if (EqualsNoCase(info.bucketColumns[b], (*columns)[0]) && EqualsNoCase(info.bucketColumns2[b], (*columns)[1]))
        return static_cast<int>(b);
    return -1;
  };
  if (columns->size() == 2 && values->size() == 1) {
    const int b = findBucket();
    if (b < 0 || m_multiplier == 0) return;
    const int64_t wanted = std::atoll((*values)[0].c_str());
    // Dividing by the multiplier gives the first part of the key and the remainder gives the
    // second. With multiplier 100 and wanted 3, key 312 yields 12. The map is unordered, so the
    // positions come out in no fixed order.
    for (const auto& [key, list] : m_buckets[static_cast<size_t>(b)])
      if (key / m_multiplier == wanted) rows.push_back(static_cast<int>(key % m_multiplier));
    if (lists) {
      // The table after the brands (1-based position used from 0): the types.
      const CMMDbTable* ref = TableAtPosition(info.bucketTables[static_cast<size_t>(b)]);
      if (ref) ref->GetColumnLists(*lists);
    }
  } else if (columns->size() == 3 && values->size() == 2) {
    const int b = findBucket();
    if (b < 0) return;
    // Packs the pair as MakeCompositeKey does, but without growing the multiplier, since this
    // method is const: values 3 and 12 with multiplier 100 give 312.
    const int64_t key = std::atoll((*values)[1].c_str()) + m_multiplier * std::atoll((*values)[0].c_str());
    auto it = m_buckets[static_cast<size_t>(b)].find(key);
    if (it != m_buckets[static_cast<size_t>(b)].end()) rows.insert(rows.end(), it->second.begin(), it->second.end());
    if (lists) GetColumnLists(*lists);
  }
}

// Reorders the given positions only; the table stays as it is. Both paths sort stably, so rows
// with equal keys keep their incoming order and an earlier sort by another column survives within
// them.
void CMMDbTable::SortRows(const std::string& /*table*/, std::vector<int>& rows, int column) const {
  const tagMMDbTableInfo& info = Info();
  if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) throw std::out_of_range("sort column");
  const CStringArray* keys = &m_columns[static_cast<size_t>(column)];
  const CMMDbTable* ref = nullptr;
  for (size_t b = 0; b < info.bucketColumns.size(); ++b) {
    if (!IsComposite(b)) continue;
    // Columns 1 and 2 hold row positions, whose digits say nothing about name order, so the
    // referenced table supplies the names. For other columns ref stays null and the cell text is
    // the key.
    if (column == 1) ref = TableAtPosition(info.bucketTables[b] - 1);
    if (column == 2) ref = TableAtPosition(info.bucketTables2[b] - 1);
  }
  // The keys are compared once each, in upper case: a brand or type name
  // through its rank among the referenced table's names, a model by its own
  // text. A header click on 60,000 rows stays quick.
  if (!ref) {
    std::vector<std::pair<std::string, int>> keyed;
    keyed.reserve(rows.size());
    for (int row : rows) keyed.emplace_back(ToUpperAscii(keys->at(static_cast<size_t>(row))), row);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
    return;
  }
  const CStringArray& names = ref->m_columns.at(1);
  std::vector<std::string> upper(names.size());
  for (size_t i = 0; i < names.size(); ++i) upper[i] = ToUpperAscii(names[i]);
  std::vector<int> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return upper[static_cast<size_t>(a)] < upper[static_cast<size_t>(b)]; });
  // Names equal apart from case share a rank, otherwise they would break the stable order of their
  // rows. For "Beta", "alpha", "BETA" the sorted order is 1, 0, 2 and the ranks are 1, 0, 1.
  std::vector<int> rank(names.size());
  for (size_t i = 0, r = 0; i < order.size(); ++i) {
    if (i > 0 && upper[static_cast<size_t>(order[i])] != upper[static_cast<size_t>(order[i - 1])]) ++r;
    rank[static_cast<size_t>(order[i])] = static_cast<int>(r);
  }
  std::vector<std::pair<int, int>> keyed;
  keyed.reserve(rows.size());
  for (int row : rows)
    keyed.emplace_back(rank.at(static_cast<size_t>(std::atoi(keys->at(static_cast<size_t>(row)).c_str()))), row);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

// Each word narrows the rows left by the one before, so a row must match all words, though each
// may match in a different place: the start of the brand, the type, or anywhere in the model. What
// rows held on entry is discarded, and a blank text selects the whole table.
void CMMDbTable::FilterByKeywords(const char* text, std::vector<int>& rows, bool /*myDb*/) const {
  const tagMMDbTableInfo& info = Info();
  const CMMDbTable* brands = nullptr;
  const CMMDbTable* types = nullptr;
  for (size_t b = 0; b < info.bucketColumns.size(); ++b)
    if (IsComposite(b)) {
      brands = TableAtPosition(info.bucketTables[b] - 1);
      types = TableAtPosition(info.bucketTables2[b] - 1);
    }
  const std::string search = TrimText(text ? text : "");
  rows.clear();
  const size_t count = RowCount();
  if (search.empty()) {
    for (size_t r = 0; r < count; ++r) rows.push_back(static_cast<int>(r));
    return;
  }
  if (!brands || !types || m_columns.size() < 4) throw std::out_of_range("device table");
  // Brand and type names are judged once per brand and type row, not once
  // per device.
  std::vector<int> brandOf(count), typeOf(count);
  // Checking every reference here lets the passes below index brandPass and typePass without
  // further tests. One row outside the range stops the whole filter with an exception.
  for (size_t r = 0; r < count; ++r) {
    brandOf[r] = std::atoi(m_columns[1][r].c_str());
    typeOf[r] = std::atoi(m_columns[2][r].c_str());
    if (brandOf[r] < 0 || static_cast<size_t>(brandOf[r]) >= brands->RowCount() || typeOf[r] < 0 ||
        static_cast<size_t>(typeOf[r]) >= types->RowCount())
      throw std::out_of_range("device row");
  }
  std::istringstream words(search);
  std::string word;
  bool first = true;
  while (words >> word) {
    std::vector<char> brandPass(brands->RowCount()), typePass(types->RowCount());
    for (size_t b = 0; b < brandPass.size(); ++b) brandPass[b] = StartsWithNoCase(brands->m_columns[1][b], word);
    for (size_t t = 0; t < typePass.size(); ++t) {
      const std::string& type = types->m_columns[1][t];
      // The first word must begin the type or follow a space in it, while later words may match
      // anywhere. For type "Smart TV", "art" fails as the first word but passes as the second;
      // "tv" passes as either.
      typePass[t] = StartsWithNoCase(type, word) ||
                    (first ? FindNoCase(type, " " + word) : FindNoCase(type, word)) != std::string::npos;
    }
    auto passes = [&](size_t r) {
      return brandPass[static_cast<size_t>(brandOf[r])] || typePass[static_cast<size_t>(typeOf[r])] ||
             FindNoCase(m_columns[3][r], word) != std::string::npos;
    };
    std::vector<int> kept;
    if (first) {
      for (size_t r = 0; r < count; ++r)
        if (passes(r)) kept.push_back(static_cast<int>(r));
    } else {
      for (int r : rows)
        if (passes(static_cast<size_t>(r))) kept.push_back(r);
    }
    rows.swap(kept);
    first = false;
  }
}

// Returns first * m_multiplier + second, and keeps the multiplier a power of ten above second so
// that the two parts can be separated again. It may change the multiplier and the existing keys,
// so a key computed earlier is stale after this call.
int64_t CMMDbTable::MakeCompositeKey(int64_t first, int64_t second) {
  if (m_multiplier <= 0) m_multiplier = 10;
  while (second / m_multiplier >= 1) {
    const int64_t old = m_multiplier;
    m_multiplier *= 10;
    // The composite buckets share one multiplier, so all of them are rekeyed at each step. Adding
    // the pair 3, 12 with multiplier 10 raises it to 100: the old key 34 becomes 304 and the new
    // key is 312.
    for (size_t b = 0; b < m_buckets.size(); ++b) {
      if (!IsComposite(b)) continue;
      CMMDbBucketMap rekeyed;
      for (auto& [key, list] : m_buckets[b]) rekeyed[(key % old) + (key / old) * m_multiplier] = std::move(list);
      m_buckets[b].swap(rekeyed);
    }
  }
  return second + first * m_multiplier;
}

// On success returns 0 with the new row position in values[0]. If a one-column bucket already has
// the id, it returns -1 with the existing row's position there instead, so the caller's id is
// overwritten either way.
int CMMDbTable::InsertRow(CStringArray& values, bool newKeyList, bool keepKeyList) {
  const tagMMDbTableInfo& info = Info();
  if (values.size() < m_columns.size()) throw std::out_of_range("row values");
  // Taken before the append, so it equals the index the new row will get.
  const int position = static_cast<int>(RowCount());
  bool appended = false;
  // Several buckets may index the same row, and the flag keeps its cells from being stored once
  // for each.
  auto append = [&] {
    if (appended) return;
    for (size_t c = 0; c < m_columns.size(); ++c) m_columns[c].push_back(values[c]);
    appended = true;
  };
  for (size_t b = 0; b < m_buckets.size(); ++b) {
    if (!IsComposite(b)) {
      auto& list = m_buckets[b][std::atoll(values[0].c_str())];
      if (!list.empty()) {
        values[0] = std::to_string(list.front());
        return -1;
      }
      append();
      list.push_back(position);
      continue;
    }
    if (m_multiplier == 0) {
      // The first multiplier comes from the longer of the two texts: "7" and "123" have at most
      // three digits, giving 1000.
      const size_t len = std::max(values[1].size(), values[2].size());
      m_multiplier = 1;
      for (size_t d = 0; d < len; ++d) m_multiplier *= 10;
    }
    const int64_t key = MakeCompositeKey(std::atoll(values[1].c_str()), std::atoll(values[2].c_str()));
    auto& map = m_buckets[b];
    if (newKeyList) {
      // Starts the key's list afresh, dropping positions it already held.
      map[key] = {};
    }
    append();
    map[key].push_back(position);
    (void)keepKeyList;  // an existing list is extended, a missing one created, in both remaining modes
  }
  // A table without buckets never enters the loop, so its row is stored here.
  if (m_buckets.empty()) append();
  values[0] = std::to_string(position);
  (void)info;
  return 0;
}

// Returns 1 for a deleted row and 2 otherwise, including when the flag or the first changed name
// does not ask for a change, so 2 alone does not prove an update.
int CMMDbTable::UpdateDeviceRow(int brandRow, int typeRow, const CStringArray& changed, const std::string& model,
                                int row, int flag) {
  if (flag != 1 || changed.empty() || changed[0] != "SetOfCodesID") return 2;
  if (row < 0 || static_cast<size_t>(row) >= RowCount() || m_columns.size() < 4) throw std::out_of_range("row");
  int composite = -1;
  for (size_t b = 0; b < m_buckets.size(); ++b)
    if (IsComposite(b)) composite = static_cast<int>(b);
  if (composite >= 0) {
    CMMDbBucketMap& map = m_buckets[static_cast<size_t>(composite)];
    // The old key must be built from the cells before they are overwritten below, or the row could
    // not be found in its present list. Lists left empty are removed with their key.
    const int64_t key = std::atoll(m_columns[2][static_cast<size_t>(row)].c_str()) +
                        m_multiplier * std::atoll(m_columns[1][static_cast<size_t>(row)].c_str());
    auto it = map.find(key);
    if (it != map.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), row), list.end());
      if (list.empty()) map.erase(it);
    }
  }
  if (changed.size() > 1 && changed[1] == "IsDelete") {
    // The same element leaves every column, which keeps them equally long and lowers the position
    // of each later row by one.
    for (auto& column : m_columns) column.erase(column.begin() + row);
    if (!m_buckets.empty())
      for (auto& [key, list] : m_buckets[0])
        for (int& r : list)
          if (r > row) --r;
    m_meta->Info(m_position).RecordCount -= 1;
    return 1;
  }
  m_columns[1][static_cast<size_t>(row)] = std::to_string(brandRow);
  m_columns[2][static_cast<size_t>(row)] = std::to_string(typeRow);
  m_columns[3][static_cast<size_t>(row)] = model;
  // The row joins the end of the list for its new pair. MakeCompositeKey is used because a larger
  // type position may need a larger multiplier.
  if (composite >= 0) m_buckets[static_cast<size_t>(composite)][MakeCompositeKey(brandRow, typeRow)].push_back(row);
  return 2;
}

}  // namespace irdb
