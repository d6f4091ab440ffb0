// The devices of the recycle bin as its dialog lists them, and the restore
// and removal of chosen rows. No window here.
#pragma once

#include <string>
#include <vector>

#include "database/core/EditorDB.h"

namespace irdb {

class CDbRecycleBinList {
 public:
  // Reads the bin again; the number of devices.
  int Refresh();
  int Count() const { return static_cast<int>(m_columns[0].size()); }
  // Columns 0 to 2: brand, device type, model; the others stay empty.
  std::string CellText(int row, int column) const;
  // The rows (ascending list positions) back into My Database, or away for
  // good. The row to select afterwards (-1: none); false in `ok` with
  // `error` when the database refused.
  int Restore(const std::vector<int>& rows, bool& ok, std::string& error);
  int Remove(const std::vector<int>& rows, bool& ok, std::string& error);
  std::vector<int> AllRows() const;

 private:
  int SelectionAfter(const std::vector<int>& rows, int before) const;
  // brand, type, model, SetOfCodesID, brand id, type id
  CStringArray m_columns[6];
};

}  // namespace irdb
