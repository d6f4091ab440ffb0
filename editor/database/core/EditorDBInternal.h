// Helpers shared by the files of CEditorDB.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "DbException.h"
#include "EditorDB.h"

namespace irdb {

// Deletes every cached device record (EditorDBDevices.cpp).
void ClearDeviceDetailsCache();

// Ids are written into statements bare: accept only decimal numbers.
inline const std::string& CheckId(const std::string& id) {
  size_t i = (!id.empty() && id[0] == '-') ? 1 : 0;
  if (i == id.size()) throw std::invalid_argument("id");
  for (; i < id.size(); ++i)
    if (id[i] < '0' || id[i] > '9') throw std::invalid_argument("id");
  return id;
}

inline std::string TrimWhite(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

// Runs a select and turns a failed one into an exception of the operation.
inline CEditorDB::ResultSet RunSelect(CDbAdapter& adapter, const CStringArray& columns, const CStringArray& tables,
                                      const CStringArray* conditions, const CStringArray* sort = nullptr) {
  CEditorDB::ResultSet result(columns.size());
  const int rc = adapter.Select(result, &columns, &tables, conditions, sort);
  if (rc < 1) throw CDatabaseException(rc, "Query execution failed!");
  return result;
}

inline const std::string& At(const CStringArray& list, size_t i) {
  if (i >= list.size()) throw std::out_of_range("list index");
  return list[i];
}

}  // namespace irdb
