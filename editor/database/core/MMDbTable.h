// The in-memory copy of the tables the database marks for caching (the
// MMDb): table descriptors read from the metadata tables, and the cached
// tables with their bucket indexes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "DbHost.h"

namespace irdb {

class CDbAdapter;

struct tagMMDbTableInfo {
  int ObjID = 0;
  int RecordCount = 0;
  std::string name;
  CStringArray columns;
  CStringArray bucketColumns;
  CStringArray bucketColumns2;
  std::vector<int> bucketTables;   // composite: 1-based load position; one-column: 0
  std::vector<int> bucketTables2;  // composite: 1-based load position; one-column: -1
};

class CDbMetaData {
 public:
  // 1 on success, -1 on failure (no connection or a failed query).
  int LoadMetaData();
  int FindTable(const std::string& name) const;
  int GetTableCount() const { return static_cast<int>(m_tables.size()); }
  void Clear();
  tagMMDbTableInfo& Info(int i) { return m_tables.at(static_cast<size_t>(i)); }
  const tagMMDbTableInfo& Info(int i) const { return m_tables.at(static_cast<size_t>(i)); }

 private:
  std::vector<tagMMDbTableInfo> m_tables;
};

using CMMDbBucketMap = std::unordered_map<int64_t, std::vector<int>>;

class CMMDbTable {
 public:
  CMMDbTable* GetSiblingTable(const std::string& name) const;
  void GetColumnLists(std::vector<const CStringArray*>& lists) const;
  std::string LookupRow(const std::string& table, const std::string& column, const std::string& value,
                        const std::string& furtherColumn) const;
  void FindRows(const CStringArray* columns, const CStringArray* values, std::vector<int>& rows,
                std::vector<const CStringArray*>* lists) const;
  void SortRows(const std::string& table, std::vector<int>& rows, int column) const;
  void FilterByKeywords(const char* text, std::vector<int>& rows, bool myDb) const;
  int64_t MakeCompositeKey(int64_t first, int64_t second);
  int InsertRow(CStringArray& values, bool newKeyList, bool keepKeyList);
  int UpdateDeviceRow(int brandRow, int typeRow, const CStringArray& changed, const std::string& model,
                      int row, int flag);

  size_t RowCount() const { return m_columns.empty() ? 0 : m_columns[0].size(); }
  const CStringArray& Column(size_t c) const { return m_columns.at(c); }
  int64_t Multiplier() const { return m_multiplier; }

 private:
  friend class CDbAdapter;
  const tagMMDbTableInfo& Info() const;
  const CMMDbTable* TableAtPosition(int position) const;
  // Whether bucket b joins two other tables.
  bool IsComposite(size_t b) const;

  std::vector<CStringArray> m_columns;
  std::vector<CMMDbBucketMap> m_buckets;
  CDbMetaData* m_meta = nullptr;
  CDbAdapter* m_adapter = nullptr;
  int64_t m_multiplier = 0;
  int m_position = 0;
};

// ASCII comparisons without regard to case, as the engine's upper() folds.
bool EqualsNoCase(const std::string& a, const std::string& b);
int CompareNoCase(const std::string& a, const std::string& b);
std::string ToUpperAscii(std::string s);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
size_t FindNoCase(const std::string& text, const std::string& word, size_t from = 0);

}  // namespace irdb
