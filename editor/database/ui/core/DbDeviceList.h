// The device list of the two database pages (My Database and Factory
// Database): combo boxes of brands, device types and models, a search text,
// column sorts, and the rows the list control asks for. With the cache on the
// rows are positions into the cached tables; with the cache off the page
// holds copies in six columns. No window here: the pages compose it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/core/EditorDB.h"

namespace irdb {

struct tagComboEntry {
  std::string text;
  int data = 0;  // id (cache off) or cached row position (cache on); "All" 0
};

// One listed device, as the commands take it from a row.
struct tagDeviceRow {
  std::string brand, type, model;
  std::string setOfCodesId, brandId, typeId;
  int cacheRow = -1;  // row of the cached device table (cache on)
};

class CDbDeviceList {
 public:
  enum eMode : int { MODE_NONE = -1, MODE_SEARCH = 0, MODE_FILTER = 1 };

  explicit CDbDeviceList(bool myDb);
  bool MyDb() const { return m_myDb; }
  bool CacheOn() const { return m_cacheOn; }
  const char* DeviceTable() const { return m_myDb ? "M_SETOFCODES" : "F_SETOFCODES"; }

  // Modes: the stored one at opening, or as the radio buttons choose.
  void EnterStoredMode();
  // False when the database could not give the brands or the devices (gone,
  // or locked by another program): the list is then empty.
  bool EnterFilterMode(bool force = false);
  void EnterSearchMode();
  eMode Mode() const { return m_mode; }

  // Combo boxes.
  const std::vector<tagComboEntry>& Brands() const { return m_brands; }
  const std::vector<tagComboEntry>& Types() const { return m_types; }
  const std::vector<tagComboEntry>& Models() const { return m_models; }
  int BrandIndex() const { return m_brandIndex; }
  int TypeIndex() const { return m_typeIndex; }
  int ModelIndex() const { return m_modelIndex; }
  void ChooseBrand(int index);
  void ChooseType(int index);
  void ChooseModel(int index);
  // Re-runs the cascade with the current choices (after a hand-over).
  void RerunCascade();

  // Search mode: the text as typed (ignored in filter mode).
  void Search(const std::string& text);
  const std::string& SearchText() const { return m_searchText; }

  // Sorts: a header click, and the page's own sort by brand ascending.
  void ClickColumn(int column);
  void SortByBrand();
  int SortColumn() const { return m_sortColumn; }
  bool Ascending() const { return m_ascending; }
  // Header arrow of a column: true for the "up" picture.
  bool ArrowUp(int column) const { return m_ascending || column != m_sortColumn; }

  // Rows.
  int RowCount() const;
  std::string CellText(int row, int column) const;
  bool GetRow(int row, tagDeviceRow& out) const;
  // The row that shows the device with this id, -1 when none.
  int FindRow(const std::string& setOfCodesId) const;
  // Lists again with the current choices (keeps the sort).
  void Refresh();

  // Whether the last listing could not read the database.
  bool Failed() const { return m_failed; }
  // Whether the database can serve the list at all: its object exists and,
  // with the cache on, the cached device table.
  bool CanFetch() const;

  // ---- hand-overs and commands of the My Database page
  // Rows added on the Factory Database page ("ADDTOMYDB"); returns the row
  // to select or -1. When the list cannot be read again (Failed()), the
  // hand-over is kept for the next time.
  int TakeAddedDevices();
  // A new device entered through the device sheet ("DBPROPINSERT").
  int TakeInsertedDevice();
  // The device sheet changed the device of `row` ("DBPROP").
  int TakeChangedDevice(int row);
  // Devices the recycle bin restored ("RESTOREFROMBIN").
  int TakeRestoredDevices();
  // Moves the device of `row` into the recycle bin. Returns the row to
  // select afterwards (-1: the list is empty), or -2 with `error` set.
  int DeleteRow(int row, std::string& error);
  // Duplicates the device of `row`; -1 with `error` on failure, else the row.
  int DuplicateRow(int row, std::string& error);
  // Applies MyDbChangeLevel after a hand-over (cache on).
  void ApplyChangeLevel();
  // Refills the brand box and lists again, keeping brand and type.
  void ReloadKeepingChoices();

  // ---- the Factory Database page's command: false with `error` on failure.
  bool AddRowToMyDatabase(int row, std::string& error);

 private:
  CEditorDB* Db() const;
  int List(const CStringArray* sortKeys);
  void FillBrands();
  void ClearColumns();
  void AppendRow(const std::string& brand, const std::string& type, const std::string& model,
                 const std::string& brandId, const std::string& typeId, const std::string& id);
  void RemoveOwnRow(int row);
  int DeviceRowOf(int row) const;
  const CMMDbTable* CachedTable(const char* name) const;
  void SortCache(int column, bool request);
  void SortNoCache(int column, bool request);
  void SortFromHandOver();
  // My Database, on entering a mode: the brand sort a change level asks for.
  void SortForChangeLevel();

  bool m_myDb;
  bool m_cacheOn;
  bool m_failed = false;
  eMode m_mode = MODE_NONE;
  std::vector<tagComboEntry> m_brands{{"All", 0}}, m_types{{"All", 0}}, m_models{{"All", 0}};
  int m_brandIndex = 0, m_typeIndex = 0, m_modelIndex = 0;
  std::string m_searchText;
  int m_sortColumn = 0;
  bool m_ascending = true;

  // Cache off: brand, type, model, SetOfCodesID, brand id, type id.
  CStringArray m_columns[6];
  // Cache on: row positions of the device table; null shows every row.
  std::unique_ptr<std::vector<int>> m_rows;
  // Cache on: the cached columns the rows point into.
  const CStringArray* m_brandNames = nullptr;
  const CStringArray* m_typeNames = nullptr;
  const CMMDbTable* m_devices = nullptr;
};

// Sort keys of the cache-off list by column and direction.
const char* SortKeys(int column, bool ascending);

}  // namespace irdb
