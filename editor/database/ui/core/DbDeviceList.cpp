/*
 * Holds the devices a database page lists, chosen by brand, type and model or by a search text,
 * and sorts, edits and looks up its rows. With the cache off, the rows are six parallel columns of
 * text; with it on, m_rows holds row numbers of the cached device table, and a null m_rows stands
 * for the whole table. List and Search load the rows, and the Take methods fetch what was left in
 * CEditorDB under a key and return the list row concerned. The shared MyDbChangeLevel tells them
 * how much to read again.
 */
#include "DbDeviceList.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "database/core/DbException.h"
#include "database/core/MMDbTable.h"

namespace irdb {

namespace {

// Text that does not start with a number gives 0, which is also a valid row number.
int ToInt(const std::string& s) { return std::atoi(s.c_str()); }

const CStringArray FACTORY_KEYS{" BRANDNAME ASC, TYPENAME ASC, MODELNAME ASC "};
const CStringArray SEARCH_KEYS{"BrandName ASC, TypeName ASC, ModelName ASC"};

// Releases a query's results at the end of a scope when told to.
struct CRelease {
  CEditorDB* db;
  bool must = false;
  // Runs when the scope is left by an exception too. The object is declared before the query,
  // which sets must, and has to outlive the copying of the results.
  ~CRelease() {
    if (must && db) db->ReleaseResults();
  }
};

}  // namespace

// All three keys turn round together, so a descending list is the ascending one reversed. Column 1
// ascending gives type, brand, model; a column outside 0 to 2 counts as the brand.
const char* SortKeys(int column, bool ascending) {
  static const char* const KEYS[3][2] = {
      {" BrandName DESC, TypeName DESC, ModelName DESC ", " BrandName ASC, TypeName ASC, ModelName ASC "},
      {" TypeName DESC, BrandName DESC, ModelName DESC ", " TypeName ASC, BrandName ASC, ModelName ASC "},
      {" ModelName DESC, TypeName DESC, BrandName DESC ", " ModelName ASC, TypeName ASC, BrandName ASC "}};
  if (column < 0 || column > 2) column = 0;
  return KEYS[column][ascending ? 1 : 0];
}

// m_cacheOn decides for the object's whole life which of the two row stores is used. Without a
// database it is off, and the list reads its own empty columns.
CDbDeviceList::CDbDeviceList(bool myDb) : m_myDb(myDb) {
  CEditorDB* db = CEditorDB::PeekInstance();
  // The switch does not change while a page lives.
  m_cacheOn = db && db->CacheOn();
}

// For work that cannot go on without the database. The loading and sorting methods let the
// exception pass, and the mode, choice, search and click methods that call them catch it.
CEditorDB* CDbDeviceList::Db() const {
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) throw CDbClientException(-1, "CEditorDB Object is NULL.");
  return db;
}

// Null when the database or its adapter is missing. Callers ask again after a change instead of
// keeping an old pointer.
const CMMDbTable* CDbDeviceList::CachedTable(const char* name) const {
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db || !db->GetAdapter()) return nullptr;
  return db->GetAdapter()->GetTable(name);
}

void CDbDeviceList::ClearColumns() {
  for (auto& c : m_columns) c.clear();
}

// ---- modes -------------------------------------------------------------------

void CDbDeviceList::EnterStoredMode() {
  CEditorDB* db = CEditorDB::PeekInstance();
  if (db && db->GetFilter(m_myDb) == 1)
    EnterFilterMode();
  else
    EnterSearchMode();
}

// Entry 0 is "All", so brand i of the query stands at position i + 1. The number kept with a name
// depends on the cache: for the third brand with id 57 it is row 2 with the cache on and 57 with
// it off. Row 0 equals the number of "All", so a choice is judged by its position and not by this
// number.
void CDbDeviceList::FillBrands() {
  CEditorDB* db = Db();
  m_brands.assign(1, {"All", 0});
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  CRelease release{db};
  if (db->GetBrands(&ids, &names, &release.must, m_myDb) < 0 || !ids || !names) {
    m_failed = true;
    return;
  }
  for (size_t i = 0; i < names->size() && i < ids->size(); ++i)
    m_brands.push_back({(*names)[i], m_cacheOn ? static_cast<int>(i) : ToInt((*ids)[i])});
}

// With the cache off a database is enough; with it on the device table must be there as well.
bool CDbDeviceList::CanFetch() const {
  CEditorDB* db = CEditorDB::PeekInstance();
  return db && (!m_cacheOn || CachedTable(DeviceTable()));
}

// Builds the boxes and the list anew with everything on "All". Without force a page already in
// this mode keeps its choices; ReloadKeepingChoices passes true because it needs the boxes filled
// again.
bool CDbDeviceList::EnterFilterMode(bool force) {
  m_failed = false;
  try {
    CEditorDB* db = Db();
    // Stored before the early return, so the setting is written even when the mode does not
    // change.
    db->SetFilter(1, m_myDb);
    if (m_mode == MODE_FILTER && !force) return true;
    m_searchText.clear();
    FillBrands();
    m_types.assign(1, {"All", 0});
    m_models.assign(1, {"All", 0});
    m_brandIndex = m_typeIndex = m_modelIndex = 0;
    m_sortColumn = 0;
    m_ascending = true;
    List(nullptr);
    if (m_myDb) SortForChangeLevel();
    m_mode = MODE_FILTER;
  } catch (CDbClientException&) {
    m_failed = true;
  }
  if (m_failed) {
    // Shown by the page: the list stays empty.
    m_rows = std::make_unique<std::vector<int>>();
    ClearColumns();
    // The mode is entered in spite of the failure, so a later refresh takes the filter path.
    m_mode = MODE_FILTER;
  }
  return !m_failed;
}

// Shows the whole list until a text is searched for, as all choices are back on "All". An
// exception leaves the list as far as it got, and the mode changes all the same.
void CDbDeviceList::EnterSearchMode() {
  if (m_mode == MODE_SEARCH) return;
  try {
    CEditorDB* db = Db();
    db->SetFilter(0, m_myDb);
    m_sortColumn = 0;
    m_ascending = true;
    m_brandIndex = m_typeIndex = m_modelIndex = 0;
    m_types.assign(1, {"All", 0});
    m_models.assign(1, {"All", 0});
    m_searchText.clear();
    List(nullptr);
    if (m_myDb) SortForChangeLevel();
  } catch (...) {
  }
  m_mode = MODE_SEARCH;
}

// ---- listing -----------------------------------------------------------------

int CDbDeviceList::List(const CStringArray* sortKeys) {
  CEditorDB* db = Db();
  CStringArray columns, values;
  // The columns run one ahead of the values until a model is chosen. Brand 3 alone gives BrandId,
  // TypeId with the value 3; with type 8 ModelName joins the columns and the values are 3 and 8. A
  // type counts only under a brand, and a model only under a type.
  if (m_brandIndex > 0) {
    columns = {"BrandId", "TypeId"};
    values.push_back(std::to_string(m_brands.at(static_cast<size_t>(m_brandIndex)).data));
    if (m_typeIndex > 0) {
      values.push_back(std::to_string(m_types.at(static_cast<size_t>(m_typeIndex)).data));
      columns.push_back("ModelName");
      if (m_modelIndex > 0) values.push_back("'" + m_models.at(static_cast<size_t>(m_modelIndex)).text + "'");
    }
  }
  tagDeviceListOutput out;
  CRelease release{db};
  if (!m_cacheOn) {
    m_rows.reset();
    ClearColumns();
    // The query writes straight into this object's columns, which were cleared just before.
    for (int i = 0; i < 6; ++i) out.own[i] = &m_columns[i];
    // Only the factory list gets a default order here; My Database is queried without keys.
    if (!sortKeys && !m_myDb) sortKeys = &FACTORY_KEYS;
    std::vector<int> unused;
    if (db->GetDevices(out, unused, &columns, &values, &release.must, sortKeys, m_myDb) < 0) {
      ClearColumns();
      m_failed = true;
      return 0;
    }
    return static_cast<int>(m_columns[0].size());
  }
  m_rows = std::make_unique<std::vector<int>>();
  db->GetDevices(out, *m_rows, &columns, &values, &release.must, nullptr, m_myDb);
  m_brandNames = out.cached[0];
  m_typeNames = out.cached[1];
  m_devices = CachedTable(DeviceTable());
  if (!m_brandNames || !m_typeNames || !m_devices) {
    // An empty vector and not null, since null would show every row of the device table.
    m_rows = std::make_unique<std::vector<int>>();
    m_failed = true;
    return 0;
  }
  // A single -1 is the query's answer for all devices.
  if (m_rows->size() == 1 && (*m_rows)[0] == -1) m_rows.reset();
  return RowCount();
}

// Reads the list again in the present mode. Search skips a text equal to the last one, so
// m_searchText is changed first and the real text passed from a copy.
void CDbDeviceList::Refresh() {
  if (m_mode == MODE_SEARCH) {
    const std::string text = m_searchText;
    m_searchText = "\x01";  // force the search to run again
    Search(text);
  } else {
    RerunCascade();
  }
}

// Choosing a brand empties the type and model boxes, fills the types of that brand and lists
// again. An index out of range counts as "All".
void CDbDeviceList::ChooseBrand(int index) {
  if (index < 0 || index >= static_cast<int>(m_brands.size())) index = 0;
  // RerunCascade sets m_brandIndex to -1 to get past this check.
  if (m_brandIndex == 0 && index == 0) return;
  try {
    CEditorDB* db = Db();
    m_types.assign(1, {"All", 0});
    m_models.assign(1, {"All", 0});
    m_typeIndex = m_modelIndex = 0;
    m_brandIndex = index;
    if (index > 0) {
      const CStringArray* ids = nullptr;
      const CStringArray* names = nullptr;
      std::vector<int> rows;
      CRelease release{db};
      db->GetDeviceTypesByBrandId(m_brands[static_cast<size_t>(index)].data, &ids, &names, &release.must, rows,
                                  m_myDb);
      if (names) {
        // The query gives either picked rows of the cached names, or a lone -1 when the whole
        // array applies. With rows 4 and 9 only those two names enter the box, each with its row
        // number.
        if (m_cacheOn && !(rows.size() == 1 && rows[0] == -1)) {
          for (int k : rows)
            if (k >= 0 && static_cast<size_t>(k) < names->size()) m_types.push_back({(*names)[static_cast<size_t>(k)], k});
        } else if (ids) {
          for (size_t i = 0; i < names->size() && i < ids->size(); ++i)
            m_types.push_back({(*names)[i], ToInt((*ids)[i])});
        }
      }
    }
    List(nullptr);
    // The new list is taken as being in brand order, so the next click on the brand header
    // reverses it.
    m_sortColumn = 0;
    m_ascending = true;
  } catch (...) {
    // "Filter on Brand Selection failed": the list stays as it was.
    m_failed = true;
  }
}

// Choosing a type refills the models and lists again. The same type twice does nothing, but "All"
// runs every time.
void CDbDeviceList::ChooseType(int index) {
  if (index < 0 || index >= static_cast<int>(m_types.size())) index = 0;
  if (index == m_typeIndex && index != 0) return;
  try {
    CEditorDB* db = Db();
    m_models.assign(1, {"All", 0});
    m_modelIndex = 0;
    m_typeIndex = index;
    // Models are asked for by brand and type together, so without a brand the box keeps just
    // "All".
    if (index > 0 && m_brandIndex > 0) {
      const CStringArray* ids = nullptr;
      const CStringArray* names = nullptr;
      std::vector<int> rows;
      CRelease release{db};
      db->GetModelsById(m_brands[static_cast<size_t>(m_brandIndex)].data, m_types[static_cast<size_t>(index)].data,
                        &ids, &names, &release.must, rows, m_myDb);
      if (names) {
        if (m_cacheOn && !(rows.size() == 1 && rows[0] == -1)) {
          for (int k : rows)
            if (k >= 0 && static_cast<size_t>(k) < names->size())
              m_models.push_back({(*names)[static_cast<size_t>(k)], k});
        } else if (ids) {
          for (size_t i = 0; i < names->size() && i < ids->size(); ++i)
            m_models.push_back({(*names)[i], ToInt((*ids)[i])});
        }
      }
    }
    List(nullptr);
    m_sortColumn = 0;
    m_ascending = true;
  } catch (...) {
    m_failed = true;
  }
}

void CDbDeviceList::ChooseModel(int index) {
  if (index < 0 || index >= static_cast<int>(m_models.size())) index = 0;
  try {
    m_modelIndex = index;
    List(nullptr);
    m_sortColumn = 0;
    m_ascending = true;
  } catch (...) {
    m_failed = true;
  }
}

// Repeats brand, type and model one after the other, because each choice resets the boxes below
// it. A brand that is gone becomes "All"; a type or model that is gone is left unchosen.
void CDbDeviceList::RerunCascade() {
  const std::string brand = m_brands.at(static_cast<size_t>(m_brandIndex)).text;
  const std::string type = m_types.at(static_cast<size_t>(m_typeIndex)).text;
  const std::string model = m_models.at(static_cast<size_t>(m_modelIndex)).text;
  const int typeIndex = m_typeIndex;
  const int modelIndex = m_modelIndex;
  // Names rather than positions: a refill may have moved them.
  int b = 0;
  for (size_t i = 1; i < m_brands.size(); ++i)
    if (m_brandIndex > 0 && m_brands[i].text == brand) b = static_cast<int>(i);
  m_brandIndex = -1;
  ChooseBrand(b);
  // Still -1 when ChooseBrand failed before it set the index; as an index into m_brands it would
  // throw at the next use.
  if (m_brandIndex == -1) m_brandIndex = 0;
  if (typeIndex > 0) {
    for (size_t i = 1; i < m_types.size(); ++i)
      if (m_types[i].text == type) ChooseType(static_cast<int>(i));
    if (modelIndex >= 1)
      for (size_t i = 1; i < m_models.size(); ++i)
        if (m_models[i].text == model) ChooseModel(static_cast<int>(i));
  }
}

// Fills the rows with the devices the database finds for the text. It does nothing in filter mode,
// so EnterSearchMode has to come first.
void CDbDeviceList::Search(const std::string& text) {
  if (m_mode == MODE_FILTER) return;
  if (text == m_searchText && m_mode == MODE_SEARCH) return;
  // At most 255 characters are searched for and remembered.
  m_searchText = text.substr(0, 255);
  m_failed = false;
  try {
    CEditorDB* db = Db();
    tagDeviceListColumns out;
    CRelease release{db};
    if (!m_cacheOn) {
      m_rows.reset();
      ClearColumns();
      // With the cache off the found texts go into the own columns; with it on only row numbers
      // come back.
      for (int i = 0; i < 6; ++i) out.columns[i] = &m_columns[i];
      std::vector<int> unused;
      if (db->SearchDevices(m_searchText.c_str(), unused, out, &release.must, m_myDb, &SEARCH_KEYS) < 0) {
        ClearColumns();
        m_failed = true;
      }
    } else {
      m_rows = std::make_unique<std::vector<int>>();
      if (db->SearchDevices(m_searchText.c_str(), *m_rows, out, &release.must, m_myDb, nullptr) < 0) {
        m_rows->clear();
        m_failed = true;
      }
      const CMMDbTable* brands = CachedTable(m_myDb ? "M_BRANDS" : "F_BRANDS");
      const CMMDbTable* types = CachedTable(m_myDb ? "M_DEVICETYPES" : "F_DEVICETYPES");
      m_devices = CachedTable(DeviceTable());
      if (!brands || !types || !m_devices) {
        // Tables gone (the cache was dropped): no row points anywhere.
        m_rows->clear();
        m_brandNames = m_typeNames = nullptr;
        m_failed = true;
      } else {
        // Column 0 of these tables holds the ids and column 1 the names, in the row order that the
        // device table refers to.
        m_brandNames = &brands->Column(1);
        m_typeNames = &types->Column(1);
      }
    }
    // The results come in brand order.
    m_sortColumn = 0;
    m_ascending = true;
  } catch (...) {
    m_rows = std::make_unique<std::vector<int>>();
    ClearColumns();
    m_failed = true;
  }
}

// ---- sorting -----------------------------------------------------------------

void CDbDeviceList::SortNoCache(int column, bool request) {
  // Another column starts ascending; the same column follows request, which ClickColumn passes as
  // the opposite of the present direction. Brand ascending and clicked again gives false and so
  // the DESC keys.
  const bool ascending = column != m_sortColumn || request;
  m_ascending = ascending;
  const CStringArray keys{SortKeys(column, ascending)};
  // The order comes from the database, so the search or the filter query runs again with the new
  // keys.
  if (m_mode == MODE_SEARCH) {
    CEditorDB* db = Db();
    tagDeviceListColumns out;
    CRelease release{db};
    ClearColumns();
    for (int i = 0; i < 6; ++i) out.columns[i] = &m_columns[i];
    std::vector<int> unused;
    if (db->SearchDevices(m_searchText.c_str(), unused, out, &release.must, m_myDb, &keys) < 0) ClearColumns();
  } else {
    List(&keys);
  }
}

void CDbDeviceList::SortCache(int column, bool /*request*/) {
  CEditorDB* db = Db();
  // The null that stands for all rows has to become a vector here, because the call orders the
  // rows through it.
  if (!m_rows) m_rows = std::make_unique<std::vector<int>>();
  const bool refresh = m_myDb;
  if (column == m_sortColumn && !m_rows->empty()) {
    // Sorted by this column already: no column is named, and the rows in the vector are worked on
    // as they are.
    db->GetListRowIndexes(DeviceTable(), *m_rows, m_ascending, -1, -1, refresh);
  } else {
    if (column != m_sortColumn) m_ascending = false;
    // Columns 0, 1 and 2 of the list are columns 1, 2 and 3 of the device table, whose column 0 is
    // the device's id.
    db->GetListRowIndexes(DeviceTable(), *m_rows, m_ascending, column + 1, -1, refresh);
  }
  // The call gets the flag from before the sort and the flip makes it the present direction. A new
  // column is therefore passed false and ends as ascending.
  m_ascending = !m_ascending;
}

void CDbDeviceList::ClickColumn(int column) {
  if (column < 0 || column > 2) return;
  // An empty list is still sorted when My Database has a change pending.
  if (RowCount() <= 0 && !(m_myDb && CEditorDB::MyDbChangeLevel != 0)) return;
  try {
    if (m_cacheOn)
      SortCache(column, !m_ascending);
    else
      SortNoCache(column, !m_ascending);
  } catch (...) {
    m_rows = std::make_unique<std::vector<int>>();
  }
  // Set last, as the sort compares the clicked column with the former one.
  m_sortColumn = column;
}

// Setting column 1 first makes brand look like a newly clicked column, so both sort methods go
// ascending whatever the direction was.
void CDbDeviceList::SortByBrand() {
  m_sortColumn = 1;
  try {
    if (m_cacheOn)
      SortCache(0, true);
    else
      SortNoCache(0, true);
  } catch (...) {
  }
  m_sortColumn = 0;
}

void CDbDeviceList::SortForChangeLevel() {
  // Devices added since the list was last sorted (level above 1) are put in
  // their places too: by brand ascending, as a hand-over does, whatever the
  // cache, so that a click on the brand header then reverses the order.
  if (CEditorDB::MyDbChangeLevel < 1) return;
  // The level goes down to 1 after the sort, so SortFromHandOver does not sort the same change
  // again.
  SortByBrand();
  CEditorDB::MyDbChangeLevel = 1;
}

// Sorts only while a change above level 1 is pending, unlike SortForChangeLevel, which also acts
// on level 1.
void CDbDeviceList::SortFromHandOver() {
  if (CEditorDB::MyDbChangeLevel > 1) {
    SortByBrand();
    CEditorDB::MyDbChangeLevel = 1;
  }
}

// ---- rows --------------------------------------------------------------------

int CDbDeviceList::RowCount() const {
  // The three stores in turn: own columns, picked rows, or the whole device table.
  if (!m_cacheOn) return static_cast<int>(m_columns[0].size());
  if (m_rows) return static_cast<int>(m_rows->size());
  return m_devices ? static_cast<int>(m_devices->RowCount()) : 0;
}

// Turns a list row into a row of the cached device table. With m_rows holding 4 and 9, list row 1
// gives 9 and list row 2 gives -1; with a null m_rows the two numbers are the same.
int CDbDeviceList::DeviceRowOf(int row) const {
  if (row < 0) return -1;
  if (m_rows) return static_cast<size_t>(row) < m_rows->size() ? (*m_rows)[static_cast<size_t>(row)] : -1;
  return m_devices && static_cast<size_t>(row) < m_devices->RowCount() ? row : -1;
}

// Fills out only when the whole row can be read; on false it is unchanged. cacheRow is -1 with the
// cache off, where no table row exists.
bool CDbDeviceList::GetRow(int row, tagDeviceRow& out) const {
  if (!m_cacheOn) {
    if (row < 0 || static_cast<size_t>(row) >= m_columns[0].size()) return false;
    const size_t i = static_cast<size_t>(row);
    for (const auto& c : m_columns)
      if (c.size() <= i) return false;
    out = {m_columns[0][i], m_columns[1][i], m_columns[2][i], m_columns[3][i], m_columns[4][i], m_columns[5][i], -1};
    return true;
  }
  const int r = DeviceRowOf(row);
  if (r < 0 || !m_devices || !m_brandNames || !m_typeNames) return false;
  const size_t ri = static_cast<size_t>(r);
  if (ri >= m_devices->RowCount()) return false;
  // Brand and type are stored in the device table as row numbers of the brand and type tables, not
  // as ids; a number outside the names makes the row unreadable.
  const int b = ToInt(m_devices->Column(1)[ri]);
  const int t = ToInt(m_devices->Column(2)[ri]);
  if (b < 0 || t < 0 || static_cast<size_t>(b) >= m_brandNames->size() || static_cast<size_t>(t) >= m_typeNames->size())
    return false;
  out.brand = (*m_brandNames)[static_cast<size_t>(b)];
  out.type = (*m_typeNames)[static_cast<size_t>(t)];
  out.model = m_devices->Column(3)[ri];
  out.setOfCodesId = m_devices->Column(0)[ri];
  // The ids of the cached brand and type rows.
  const CMMDbTable* brands = CachedTable(m_myDb ? "M_BRANDS" : "F_BRANDS");
  const CMMDbTable* types = CachedTable(m_myDb ? "M_DEVICETYPES" : "F_DEVICETYPES");
  out.brandId = brands && static_cast<size_t>(b) < brands->RowCount() ? brands->Column(0)[static_cast<size_t>(b)] : "";
  out.typeId = types && static_cast<size_t>(t) < types->RowCount() ? types->Column(0)[static_cast<size_t>(t)] : "";
  out.cacheRow = r;
  return true;
}

// Gives an empty text for anything out of range, so a stale row shows blank.
std::string CDbDeviceList::CellText(int row, int column) const {
  if (column < 0 || column > 2) return {};
  if (!m_cacheOn) {
    const CStringArray& c = m_columns[column];
    return row >= 0 && static_cast<size_t>(row) < c.size() ? c[static_cast<size_t>(row)] : std::string();
  }
  const int r = DeviceRowOf(row);
  if (r < 0 || !m_devices) return {};
  const size_t ri = static_cast<size_t>(r);
  if (ri >= m_devices->RowCount()) return {};
  if (column == 2) return m_devices->Column(3)[ri];
  const CStringArray* names = column == 0 ? m_brandNames : m_typeNames;
  const int k = ToInt(m_devices->Column(static_cast<size_t>(column) + 1)[ri]);
  return names && k >= 0 && static_cast<size_t>(k) < names->size() ? (*names)[static_cast<size_t>(k)] : std::string();
}

// Returns the position in the list, not the table row, or -1 when the device is not shown. The
// hand-over methods use it because sorting moves rows.
int CDbDeviceList::FindRow(const std::string& setOfCodesId) const {
  if (setOfCodesId.empty()) return -1;
  const int n = RowCount();
  if (!m_cacheOn) {
    for (int i = 0; i < n; ++i)
      if (m_columns[3][static_cast<size_t>(i)] == setOfCodesId) return i;
    return -1;
  }
  if (!m_devices) return -1;
  const CStringArray& ids = m_devices->Column(0);
  for (int i = 0; i < n; ++i) {
    const int r = DeviceRowOf(i);
    if (r >= 0 && static_cast<size_t>(r) < ids.size() && ids[static_cast<size_t>(r)] == setOfCodesId) return i;
  }
  return -1;
}

// The id comes last in the parameters but goes into column 3, before the brand and type ids. One
// value goes into each column, which keeps the six the same length.
void CDbDeviceList::AppendRow(const std::string& brand, const std::string& type, const std::string& model,
                              const std::string& brandId, const std::string& typeId, const std::string& id) {
  const std::string values[6] = {brand, type, model, id, brandId, typeId};
  for (int i = 0; i < 6; ++i) m_columns[i].push_back(values[i]);
}

void CDbDeviceList::RemoveOwnRow(int row) {
  for (auto& c : m_columns)
    if (row >= 0 && static_cast<size_t>(row) < c.size()) c.erase(c.begin() + row);
}

// ---- hand-overs --------------------------------------------------------------

void CDbDeviceList::ApplyChangeLevel() {
  // Level 2 fills the boxes again, level 3 repeats the choices with the brand box as it is, and
  // level 4 lists again in either mode. Levels 2 and 3 do nothing in search mode.
  switch (CEditorDB::MyDbChangeLevel.load()) {
    case 2:
      if (m_mode == MODE_FILTER) ReloadKeepingChoices();
      break;
    case 3:
      if (m_mode == MODE_FILTER) RerunCascade();
      break;
    case 4:
      Refresh();
      break;
    default:
      break;
  }
}

// Fills the boxes from the database and chooses the former brand and type again by name, since a
// new brand can move the positions. The model goes back to "All".
void CDbDeviceList::ReloadKeepingChoices() {
  if (m_mode != MODE_FILTER) {
    Refresh();
    return;
  }
  const std::string brand = m_brands.at(static_cast<size_t>(m_brandIndex)).text;
  const std::string type = m_types.at(static_cast<size_t>(m_typeIndex)).text;
  const bool chosen = m_brandIndex > 0;
  const int typeIndex = m_typeIndex;
  EnterFilterMode(true);
  if (chosen)
    for (size_t i = 1; i < m_brands.size(); ++i)
      if (m_brands[i].text == brand) ChooseBrand(static_cast<int>(i));
  if (typeIndex > 0)
    for (size_t i = 1; i < m_types.size(); ++i)
      if (m_types[i].text == type) ChooseType(static_cast<int>(i));
}

// Takes the devices added to My Database and returns the row of the last one, or -1 when there is
// none to show.
int CDbDeviceList::TakeAddedDevices() {
  // Without the database (or its cached tables) nothing can be shown; the
  // hand-over waits.
  m_failed = !CanFetch();
  if (m_failed) return -1;
  const CStringArray data = CEditorDB::TakeCachedData("ADDTOMYDB");
  if (data.empty()) return -1;
  ReloadKeepingChoices();
  if (m_failed) {
    // The devices are in My Database already; their rows come when the
    // list can be read again.
    CEditorDB::PutCachedData("ADDTOMYDB", data);
    return -1;
  }
  std::string last;
  if (m_cacheOn) {
    // Several adds may have raised and lowered the change level (a new
    // brand, then a known one): the boxes are refilled in any case (above).
    m_devices = CachedTable(DeviceTable());
    // A null m_rows needs no addition, as it shows the whole table with the new devices in it.
    if (m_rows) {
      // A refill may already show the new devices: add each once.
      std::unordered_set<int> shown(m_rows->begin(), m_rows->end());
      // With the cache on a device takes seven strings, the id sixth and the cached row seventh;
      // 14 strings are two devices. With it off there are six, without the row.
      for (size_t g = 0; g + 7 <= data.size(); g += 7) {
        const int r = ToInt(data[g + 6]);
        if (shown.insert(r).second) m_rows->push_back(r);
      }
    }
    SortFromHandOver();
    for (size_t g = 0; g + 7 <= data.size(); g += 7) last = data[g + 5];
  } else {
    // Listed again above (new brands and types reach the boxes) so that the
    // new devices take their places; one that the choice does not show is
    // added at the end.
    for (size_t g = 0; g + 6 <= data.size(); g += 6) {
      last = data[g + 5];
      if (FindRow(last) < 0) AppendRow(data[g], data[g + 1], data[g + 2], data[g + 3], data[g + 4], last);
    }
  }
  return FindRow(last);
}

// Takes a device made in the property sheet. String 11 is its id, 12 and 13 are the brand and type
// names, and with the cache on the last one is its cached row.
int CDbDeviceList::TakeInsertedDevice() {
  const CStringArray data = CEditorDB::TakeCachedData("DBPROPINSERT");
  if (data.size() < 14) return -1;
  const std::string id = data[11];
  if (!m_cacheOn) {
    AppendRow(data[12], data[13], data[2], data[0], data[1], id);
    // Appended just now, so it is the last row.
    return RowCount() - 1;
  }
  ApplyChangeLevel();
  m_devices = CachedTable(DeviceTable());
  // The refill above may have listed the device already; a second entry would show it twice.
  if (m_rows && FindRow(id) < 0 && !m_rows->empty()) m_rows->push_back(ToInt(data.back()));
  if (m_rows && m_rows->empty()) m_rows.reset();
  SortFromHandOver();
  return FindRow(id);
}

// Takes an edited device and returns the row it has now; without a hand-over the given row comes
// back.
int CDbDeviceList::TakeChangedDevice(int row) {
  const CStringArray data = CEditorDB::TakeCachedData("DBPROP");
  if (data.size() < 11) return row;
  const std::string id = data[10];
  if (!m_cacheOn) {
    if (row >= 0 && static_cast<size_t>(row) < m_columns[0].size()) {
      const size_t i = static_cast<size_t>(row);
      m_columns[0][i] = data[0];
      m_columns[1][i] = data[1];
      // Columns 4 and 5 hold the brand and type ids; the device's own id in column 3 stays.
      m_columns[4][i] = data[2];
      m_columns[5][i] = data[3];
      m_columns[2][i] = data[4];
    }
    return row;
  }
  m_devices = CachedTable(DeviceTable());
  // The edit may have moved the device, so the list is read and sorted again and the row looked up
  // by id. At level 1 or below the cached table already gives the new texts.
  if (CEditorDB::MyDbChangeLevel > 1) {
    Refresh();
    SortFromHandOver();
  }
  const int found = FindRow(id);
  return found >= 0 ? found : row;
}

int CDbDeviceList::TakeRestoredDevices() {
  const CStringArray data = CEditorDB::TakeCachedData("RESTOREFROMBIN");
  if (data.size() < 6) return -1;
  if (!m_cacheOn) {
    std::string last;
    for (size_t g = 0; g + 6 <= data.size(); g += 6) {
      AppendRow(data[g], data[g + 1], data[g + 2], data[g + 3], data[g + 4], data[g + 5]);
      last = data[g + 5];
    }
    return FindRow(last);
  }
  // Restored rows come back to their places: list again.
  const size_t devices = data.size() / 7;
  // Each device counts for seven strings, but the ids lie six apart: 14 strings are two devices,
  // and the last id is read at 1 * 6 + 5 = 11.
  const std::string last = devices > 0 ? data[(devices - 1) * 6 + 5] : "";
  Refresh();
  SortFromHandOver();
  return FindRow(last);
}

// Moves a device to the recycle bin. Returns the row to select next, -1 when the list is now
// empty, or -2 with a text in error. A row that cannot be read comes back unchanged.
int CDbDeviceList::DeleteRow(int row, std::string& error) {
  tagDeviceRow d;
  if (!GetRow(row, d)) return row;
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) {
    error = "My Database is not available.";
    return -2;
  }
  CDbDeviceDetails* record = CEditorDB::FindDeviceDetails(d.brand, d.type, d.model);
  // The record goes to the cache of details below and is dropped there again, so it must not be
  // used or deleted here afterwards.
  if (!record) record = new CDbDeviceDetails();
  record->BrandName = d.brand;
  record->TypeName = d.type;
  record->ModelName = d.model;
  record->IsDelete = "1";
  record->BrandID = d.brandId;
  record->TypeID = d.typeId;
  record->SetOfCodesID = d.setOfCodesId;
  db->CacheDeviceDetails(d.brand, d.type, d.model, record);
  const int result = db->UpdateDevice(record, nullptr, 1, d.cacheRow, true);
  // The record is dropped whatever the outcome: a failed delete must not
  // leave an emptied record standing for the device.
  db->RemoveDeviceDetails(d.brand, d.type, d.model);
  if (result <= 0) {
    CDbClientException logged(-5, "CMyDatabasePropPage::Deletion Failed in EditorDB.");
    error = "The device could not be moved to the recycle bin.";
    return -2;
  }
  if (!m_cacheOn) {
    RemoveOwnRow(row);
  } else {
    m_devices = CachedTable(DeviceTable());
    if (m_rows && static_cast<size_t>(row) < m_rows->size()) {
      m_rows->erase(m_rows->begin() + row);
      // The table lost a row, so every later row number moves down by one: deleting table row 5
      // from 2, 5, 8 leaves 2, 7.
      for (int& r : *m_rows)
        if (r >= d.cacheRow) --r;
    }
  }
  const int n = RowCount();
  if (n == 0) return -1;
  // The next device takes the freed row; after deleting row 4 of 5 it is row 3.
  return row >= n ? n - 1 : row;
}

// Copies a device within My Database and returns the row of the original, which may have moved. A
// missing database takes the same path as a failed copy.
int CDbDeviceList::DuplicateRow(int row, std::string& error) {
  tagDeviceRow d;
  if (!GetRow(row, d)) return row;
  CEditorDB* db = CEditorDB::PeekInstance();
  const int id = db ? db->DuplicateDevice(ToInt(d.brandId), ToInt(d.typeId), d.setOfCodesId, d.brand, d.type) : -1;
  const CStringArray data = CEditorDB::TakeCachedData("DUPLICATEDATA");
  if (id < 0 || data.size() < 3) {
    CDbClientException logged(-7, "CMyDatabasePropPage::No data in cache on Key DUPLICATEDATA");
    error = "Duplication Failed.";
    return -1;
  }
  if (!m_cacheOn) {
    // Four strings for each copy: model, brand id, type id and device id. Brand and type names are
    // those of the original.
    for (size_t g = 0; g + 4 <= data.size(); g += 4)
      AppendRow(d.brand, d.type, data[g], data[g + 1], data[g + 2], data[g + 3]);
  } else {
    m_devices = CachedTable(DeviceTable());
    if (m_rows && !m_rows->empty() && data.size() >= 5) {
      const int newRow = ToInt(data[4]);
      // The copy was put into the table at newRow, so the rows from there on move up: 2, 5, 8 with
      // a copy at 5 become 2, 6, 9, and 5 is added at the end.
      for (int& r : *m_rows)
        if (r >= newRow) ++r;
      const std::string model = m_models.at(static_cast<size_t>(m_modelIndex)).text;
      // The copy is shown only when the model box is on "All" or names its model.
      if (m_modelIndex == 0 || EqualsNoCase(model, data[0])) m_rows->push_back(newRow);
    }
    if (CEditorDB::MyDbChangeLevel == 4) {
      Refresh();
      SortFromHandOver();
    }
  }
  return FindRow(d.setOfCodesId);
}

// Copies a device of this list into My Database; the list itself does not change. An unreadable
// row gives false with error left as it was.
bool CDbDeviceList::AddRowToMyDatabase(int row, std::string& error) {
  tagDeviceRow d;
  if (!GetRow(row, d)) return false;
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db || db->AddToMyDB(d.setOfCodesId, d.brand, d.type, d.model) < 0) {
    CDbClientException logged(-10, "Add From Factory MyDB Failed.");
    error = "The device \"" + d.model + "\" could not be added to My Database.";
    return false;
  }
  return true;
}

}  // namespace irdb
