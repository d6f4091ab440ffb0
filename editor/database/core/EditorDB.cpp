// The database object itself, names, device lists and search, functions.
#include "EditorDB.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <set>
#include <sstream>

#include "DbConn.h"
#include "EditorDBInternal.h"
#include "logbrook/Logbrook.h"

namespace irdb {

// The M_ names are used where a call asks for My Database and the F_ names otherwise. They are
// upper case because the same strings look up tables in the cache, and GetListRowIndexes
// upper-cases its argument to match.
const char* const DB_M_BRANDS = "M_BRANDS";
const char* const DB_M_DEVICETYPES = "M_DEVICETYPES";
const char* const DB_M_CODELINK = "M_CODELINK";
const char* const DB_M_CODES = "M_CODES";
const char* const DB_F_BRANDS = "F_BRANDS";
const char* const DB_F_DEVICETYPES = "F_DEVICETYPES";
const char* const DB_F_CODELINK = "F_CODELINK";
const char* const DB_F_CODES = "F_CODES";

std::atomic<int> CEditorDB::MyDbChangeLevel{0};
// Set and cleared only while g_instanceMutex is held.
std::atomic<CEditorDB*> CEditorDB::s_instance{nullptr};
// Read by the constructor to choose the kind of adapter, and by GetInstance to decide whether a
// caller without `create` waits for the loader's object or makes a plain one.
std::atomic<bool> CEditorDB::s_cacheOn{false};
// Holds the `create` argument of the latest GetInstance call, so it tells waiting callers that a
// creator has come through.
std::atomic<bool> CEditorDB::s_creating{false};
std::string CEditorDB::s_userName = "Default User";
std::string CEditorDB::s_currentDate;
// Stands until ReadDbVersion finds a stored version; being static, it outlives the instance that
// read it.
float CEditorDB::s_dbVersion = 1.0f;

namespace {
std::mutex g_instanceMutex;
std::condition_variable g_instanceCv;
}  // namespace

// ---- instance --------------------------------------------------------------

CEditorDB* CEditorDB::GetInstance(bool create) {
  // The lock covers construction and ReadDbVersion, so another caller gets the object only after
  // both are done. The mutex is not recursive: nothing run from here or from DestroyInstance may
  // call GetInstance.
  std::unique_lock lock(g_instanceMutex);
  s_creating = create;
  if (create) g_instanceCv.notify_all();
  auto createIfDue = [&](bool asked) {
    // A caller that did not ask to create still gets a new object while the cache is off. With the
    // cache on it must wait, because the loader is expected to create the caching instance.
    if ((asked || !s_cacheOn) && !s_instance) {
      InitCurrentDate();
      InitUserName();
      CEditorDB* db = new CEditorDB();
      s_instance = db;
      db->ReadDbVersion();
      g_instanceCv.notify_all();
    }
  };
  createIfDue(create);
  if (s_creating) return s_instance;
  while (!s_instance) {
    // Waiting releases the mutex, which lets the loader in to create or destroy the instance. The
    // one-second limit makes the loop look at the cache switch again even if nobody notifies.
    g_instanceCv.wait_for(lock, std::chrono::milliseconds(1000));
    if (s_creating) break;
    // The loader gave up on the cache and destroyed its object: make a plain
    // one rather than wait for an object that will never come.
    createIfDue(false);
  }
  return s_instance;
}

void CEditorDB::DestroyInstance() {
  std::unique_lock lock(g_instanceMutex);
  ClearDeviceDetailsCache();
  // The pointer is cleared before the delete, so s_instance never refers to an object that is
  // being destroyed.
  CEditorDB* db = s_instance.exchange(nullptr);
  delete db;
}

CEditorDB::CEditorDB() : m_functionStates(std::make_unique<std::vector<int>>()) {
  // Every instance has an executor: a caching one while the cache is on, a
  // plain one otherwise.
  m_adapter = std::make_unique<CDbAdapter>(s_cacheOn.load());
}

CEditorDB::~CEditorDB() {
  // LoadMMDb reads these two values back, so the filters carry over from one instance to the next.
  DbHost().SetRegistryValue("FactoryFilter", static_cast<uint32_t>(m_factoryFilter));
  DbHost().SetRegistryValue("MyDBFilter", static_cast<uint32_t>(m_myDbFilter));
  // The adapter goes before the connection is dropped, so it does not outlive the connection.
  m_adapter.reset();
  CDbConn::DropConnection();
  m_functionStates.reset();
}

void CEditorDB::InitUserName() {
  std::string name = DbHost().GetLoginName();
  // A login name of 49 bytes is kept; one of 50 or more, or an empty one, is replaced.
  s_userName = (name.empty() || name.size() > 49) ? "Default User" : name;
}

void CEditorDB::InitCurrentDate() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char buffer[32];
  // Local date, zero-padded with the year first, so comparing two such texts also compares the
  // dates.
  std::strftime(buffer, sizeof buffer, "%Y_%m_%d", &local);
  s_currentDate = buffer;
}

CDbAdapter& CEditorDB::Adapter() {
  if (!m_adapter) m_adapter = std::make_unique<CDbAdapter>(false);
  return *m_adapter;
}

void CEditorDB::ReadDbVersion() {
  try {
    const CStringArray conditions{"ObjName = 'DB_Version'"};
    ResultSet r = RunSelect(Adapter(), {"ObjValue"}, {"PSys_Attributes"}, &conditions);
    // With no row, or when the query throws, s_dbVersion keeps its earlier value and the adapter
    // is not told of any version.
    if (!r[0].empty()) {
      s_dbVersion = static_cast<float>(std::atof(r[0][0].c_str()));
      Adapter().SetDbVersion(s_dbVersion);
    }
  } catch (...) {
  }
}

// Returns true only when the tables were loaded. The early exits turn the cache switch off
// themselves, while a failing LoadTables leaves it as it is; EditorDatabaseLoad relies on that
// difference.
bool CEditorDB::LoadMMDb() {
  m_myDbFilter = static_cast<int>(DbHost().GetRegistryValue("MyDBFilter"));
  m_factoryFilter = static_cast<int>(DbHost().GetRegistryValue("FactoryFilter"));
  ResultSet r(1);
  const CStringArray columns{"(SUM(RecordSize * RecordCount))/1048576 AS DBMEMORY"};
  const CStringArray tables{"PSys_MetaDataObjects"};
  const CStringArray conditions{"LoadObj = '1'"};
  const int rc = Adapter().Select(r, &columns, &tables, &conditions, nullptr);
  // Codes from -105 to -100 end the load with the cache off; other failures fall through and count
  // as a size of 0 below.
  if (rc >= -105 && rc <= -100) {
    s_cacheOn = false;
    return false;
  }
  // Whole megabytes, rounded down: 3,000,000 bytes give 2, and 700,000 bytes give 0, which the
  // next test treats as no usable estimate and so turns the cache off.
  const long dbMemory = (rc >= 1 && !r[0].empty()) ? std::atol(r[0][0].c_str()) : 0;
  const uint64_t available = DbHost().GetAvailableMemoryMB();
  if (dbMemory <= 0 || available < static_cast<uint64_t>(dbMemory)) {
    s_cacheOn = false;
    return false;
  }
  // The switch is shared between threads and may have been turned off while the query ran.
  if (!s_cacheOn) return false;
  return Adapter().LoadTables();
}

void CEditorDB::SetFunctionStates(std::vector<int>* states) {
  // Copies the contents, so the caller keeps its own vector. Null is ignored, and so is the vector
  // already held here.
  if (states && states != m_functionStates.get()) *m_functionStates = *states;
}

// The instance owns each result. Each is allocated separately, so pointers into earlier results
// stay valid while m_results grows.
CEditorDB::ResultSet* CEditorDB::NewResult(size_t columns) {
  m_results.push_back(std::make_unique<ResultSet>(columns));
  return m_results.back().get();
}

// Frees all results at once: the arrays handed out by GetFunctions and GetFunctionNamesOfType must
// not be used after this.
void CEditorDB::ReleaseResults() { m_results.clear(); }

int EditorDatabaseLoad() {
  // The switch must be on before GetInstance, because the constructor picks a caching or a plain
  // adapter from it.
  CEditorDB::SetCacheSwitch(true);
  CEditorDB* db = CEditorDB::GetInstance(true);
  // If LoadMMDb already turned the cache off, the instance is kept; it is replaced only when the
  // switch is still on after a failure.
  if (db && !db->LoadMMDb() && CEditorDB::GetCacheSwitch()) {
    // The cache could not be loaded (stopped, or no metadata): work without it.
    CEditorDB::SetCacheSwitch(false);
    // The switch goes off first, so that a caller waiting in GetInstance finds the cache off and
    // makes a plain object instead of waiting for the loader.
    CEditorDB::DestroyInstance();
  }
  // Must stay last: a backup or restore takes any value other than -1 to mean that the loader is
  // still at work and waits for it.
  g_dbLoaderState = -1;
  return 0;
}

// ---- names -----------------------------------------------------------------

int CEditorDB::GetOrInsert(const std::string& name, bool brand) {
  const std::string table = brand ? DB_M_BRANDS : DB_M_DEVICETYPES;
  const std::string idColumn = brand ? "BrandID" : "TypeID";
  const std::string nameColumn = brand ? "BrandName" : "TypeName";
  try {
    // Both sides are upper-cased, so a name differing only in the case of plain letters finds the
    // existing row instead of adding a second one.
    const CStringArray conditions{"upper(" + nameColumn + ") = upper('" + name + "')"};
    ResultSet r = RunSelect(Adapter(), {idColumn, nameColumn}, {table}, &conditions);
    if (!r[0].empty()) return std::atoi(r[0][0].c_str());
    const CStringArray columns{idColumn, nameColumn};
    // The id is worked out by a subquery within the insert itself: with 41 as the highest id, the
    // new row gets 42.
    const CStringArray values{"(SELECT MAX(" + idColumn + ") + 1 FROM " + table + ") ", name};
    return static_cast<int>(Adapter().Insert(table, &columns, &values, true));
  } catch (...) {
    return -1;
  }
}

int CEditorDB::GetOrInsertBrand(const std::string& name) { return GetOrInsert(name, true); }
int CEditorDB::GetOrInsertDeviceType(const std::string& name) { return GetOrInsert(name, false); }

int CEditorDB::AddBrandOrDeviceType(const std::string& name, bool brand) {
  try {
    int id = GetOrInsert(name, brand);
    if (id < 1) return -1;
    // The database row comes first, since its id is needed for the cached row. The id is then read
    // back from the row, so the caller gets whatever InsertRow leaves there.
    if (CacheOn()) {
      CMMDbTable* table = Adapter().GetTable(brand ? DB_M_BRANDS : DB_M_DEVICETYPES);
      if (!table) throw CDatabaseException(-1, "Cached table not available");
      CStringArray row{std::to_string(id), name};
      table->InsertRow(row, false, false);
      id = std::atoi(row[0].c_str());
    }
    return id;
  } catch (...) {
    return -1;
  }
}

// Returns `wanted` if no model of this brand and type has it, ignoring case; otherwise a free
// "Copy (n) of ..." name, or an empty string on failure. With "TV1" present, asking for "TV1"
// gives "Copy (1) of TV1".
std::string CEditorDB::MakeUniqueModelName(const std::string& brandId, const std::string& typeId,
                                           const std::string& wanted) {
  try {
    const CStringArray conditions{"BrandID = '" + brandId + "'", " AND TypeID = '" + typeId + "'"};
    ResultSet r = RunSelect(Adapter(), {"ModelName"}, {DB_M_SETOFCODES}, &conditions);
    // Compared here rather than with LIKE so that % and _ in a model name are
    // plain characters, not wildcards.
    bool taken = false;
    for (const std::string& m : r[0]) taken = taken || EqualsNoCase(m, wanted);
    if (!taken) return wanted;
    std::string base = wanted;
    // Strips nested prefixes one at a time: "Copy (1) of Copy (2) of TV1" becomes "Copy (2) of
    // TV1", then "TV1". The break is needed because npos + 5 would wrap round to 4 and cut the
    // name at the wrong place.
    while (base.find("Copy (") != std::string::npos) {
      size_t at = base.find(") of ");
      if (at == std::string::npos) break;
      base = base.substr(at + 5);
    }
    const std::string suffix = ") of " + base;
    std::vector<std::string> matches;
    for (const std::string& m : r[0]) {
      // The 6 is the length of "Copy (", so the prefix and the suffix cannot overlap in a short
      // name.
      const bool copy = m.size() >= 6 + suffix.size() && StartsWithNoCase(m, "Copy (") &&
                        EqualsNoCase(m.substr(m.size() - suffix.size()), suffix);
      if (EqualsNoCase(m, base) || copy) matches.push_back(m);
    }
    // Happens when the wanted name had text before the prefix: "Old Copy (1) of TV1" strips to
    // "TV1", which is free if neither it nor a copy of it exists.
    if (matches.empty()) return base;
    const std::set<std::string> distinct(matches.begin(), matches.end());
    // Counting starts at the number of names found. With "TV1" and "Copy (2) of TV1" present, n is
    // 2, that candidate is taken, and the result is "Copy (3) of TV1".
    size_t n = distinct.size();
    std::string candidate = "Copy (" + std::to_string(n) + suffix;
    for (size_t i = 0; i < matches.size();) {
      if (EqualsNoCase(candidate, matches[i])) {
        candidate = "Copy (" + std::to_string(++n) + suffix;
        // A new candidate may equal a name already passed, so the scan starts over. It ends
        // because n only grows and the list is finite.
        i = 0;
      } else {
        ++i;
      }
    }
    return candidate;
  } catch (...) {
    return {};
  }
}

// ---- device lists and search -----------------------------------------------

int CEditorDB::GetDeviceCount(bool myDb) {
  try {
    if (CacheOn()) {
      // The cached answer is the table's plain row count; the IsDelete condition below belongs to
      // the query alone.
      CMMDbTable* table = Adapter().GetTable(myDb ? DB_M_SETOFCODES : DB_F_SETOFCODES);
      if (!table) return -1;
      return static_cast<int>(table->RowCount());
    }
    CStringArray conditions{"IsDelete = '0'"};
    ResultSet r = RunSelect(Adapter(), {"COUNT(*)"}, {myDb ? DB_M_SETOFCODES : DB_F_SETOFCODES},
                            myDb ? &conditions : nullptr);
    // Only the My Database query filters on IsDelete, hence the null conditions for the factory
    // table.
    if (r[0].empty()) return -1;
    return std::atoi(r[0][0].c_str());
  } catch (...) {
    return -1;
  }
}

namespace {
// Copies by position, so both callers must select brand name, type name, model name, set id, brand
// id and type id in that order. A null target means the caller does not want that column.
void CopyColumns(const CEditorDB::ResultSet& r, tagDeviceListColumns& out) {
  for (size_t i = 0; i < 6; ++i)
    if (out.columns[i]) *out.columns[i] = r.at(i);
}
}  // namespace

// Reads the database even while the cache is on. An empty bin also returns 1, with empty columns.
int CEditorDB::GetRecycleBinDevices(tagDeviceListColumns& out, bool* mustRelease) {
  if (mustRelease) *mustRelease = true;
  try {
    const CStringArray columns{"BrandName", "TypeName", "ModelName", "SetOfCodesID", "M_BRANDS.BrandID",
                               "M_DEVICETYPES.TypeID"};
    const CStringArray tables{DB_M_SETOFCODES, DB_M_BRANDS, DB_M_DEVICETYPES};
    const CStringArray conditions{"M_BRANDS.BrandId = M_SETOFCODES.BrandID",
                                  " AND M_DEVICETYPES.TypeId = M_SETOFCODES.TypeId", " AND IsDelete = 1"};
    const CStringArray sort{" BrandName ASC, TypeName ASC, ModelName ASC "};
    ResultSet r = RunSelect(Adapter(), columns, tables, &conditions, &sort);
    // Must come before the move into m_results, which takes the contents of r.
    CopyColumns(r, out);
    *NewResult(0) = std::move(r);
    return 1;
  } catch (...) {
    return -1;
  }
}

// The answer comes in one of two forms. With the cache on, `rows` receives row numbers and `out`
// and `sortKeys` are not used; otherwise `out` receives the columns and `rows` is left alone.
// `mustRelease` is true only in the second case.
int CEditorDB::SearchDevices(const char* text, std::vector<int>& rows, tagDeviceListColumns& out,
                             bool* mustRelease, bool myDb, const CStringArray* sortKeys) {
  try {
    if (CacheOn()) {
      if (mustRelease) *mustRelease = false;
      CMMDbTable* table = Adapter().GetTable(myDb ? DB_M_SETOFCODES : DB_F_SETOFCODES);
      if (!table) return -1;
      table->FilterByKeywords(text, rows, myDb);
      return 1;
    }
    if (mustRelease) *mustRelease = true;
    const std::string S = myDb ? DB_M_SETOFCODES : DB_F_SETOFCODES;
    const std::string B = myDb ? DB_M_BRANDS : DB_F_BRANDS;
    const std::string D = myDb ? DB_M_DEVICETYPES : DB_F_DEVICETYPES;
    const CStringArray columns{"BrandName", "TypeName", "ModelName", "SetOfCodesID", B + ".BrandID", D + ".TypeID"};
    CStringArray conditions{B + ".BrandId = " + S + ".BrandID", " AND " + D + ".TypeId = " + S + ".TypeId"};
    if (myDb) conditions.push_back(" AND IsDelete = 0");
    std::istringstream words(TrimWhite(text ? text : ""));
    std::string word;
    // Each word adds one bracketed group, and all groups must hold: "son tv" needs a match for
    // "son" and one for "tv". Brand and type match from their start, the model name anywhere. Null
    // or blank text adds no group and lists every device.
    while (words >> word) {
      // One literal per element: the builder doubles the quotes inside each.
      conditions.push_back(" AND (BrandName LIKE '" + word + "%'");
      conditions.push_back(" OR TypeName LIKE '" + word + "%'");
      conditions.push_back(" OR ModelName LIKE '%" + word + "%')");
    }
    ResultSet r = RunSelect(Adapter(), columns, {S, B, D}, &conditions, sortKeys);
    CopyColumns(r, out);
    *NewResult(0) = std::move(r);
    return 1;
  } catch (...) {
    return -1;
  }
}

int CEditorDB::GetListRowIndexes(const std::string& tableName, std::vector<int>& rows, bool reverse, int column,
                                 int sortArg, bool refresh) {
  (void)sortArg;
  try {
    if (!CacheOn()) {
      // Without the cache there are no row numbers to give, so only a request that asks for
      // nothing succeeds.
      if (column == -1 || tableName.empty()) return 1;
      return -1;
    }
    CMMDbTable* table = Adapter().GetTable(ToUpperAscii(tableName));
    if (!table) return -1;
    // Lists every row number of the cached table, 0 to n-1, in stored order; the column serves
    // only to count the rows.
    auto fill = [&](int c) {
      rows.clear();
      const size_t n = table->Column(static_cast<size_t>(c)).size();
      for (size_t r = 0; r < n; ++r) rows.push_back(static_cast<int>(r));
    };
    // An empty list reversed on column 1 is filled in stored order and then turned round below
    // without sorting: three rows give 2, 1, 0.
    if (rows.empty() && reverse && column == 1 && (MyDbChangeLevel == 0 || !refresh)) fill(1);
    if (!rows.empty()) {
      // A filled list is sorted only for a forward request with a column. Otherwise its present
      // order is reversed, so the caller must pass the list it got before.
      if (!reverse && column != -1)
        table->SortRows(tableName, rows, column);
      else
        std::reverse(rows.begin(), rows.end());
      return 1;
    }
    // A list still empty here is filled and sorted by the column, whatever `reverse` says; with
    // column -1 it stays empty.
    if (column != -1) {
      fill(column);
      table->SortRows(tableName, rows, column);
    }
    return 1;
  } catch (...) {
    return -1;
  }
}

// ---- functions and durations -----------------------------------------------

int CEditorDB::GetFunctions(const std::string& brand, const std::string& type, const std::string& model,
                            const CStringArray** codeIds, const CStringArray** names, bool* mustRelease,
                            bool myDb) {
  if (mustRelease) *mustRelease = true;
  try {
    const CStringArray tables{std::string(myDb ? DB_M_SETOFCODES : DB_F_SETOFCODES) + " S",
                              std::string(myDb ? "M_CodeLink" : "F_CodeLink") + " C",
                              std::string(myDb ? DB_M_BRANDS : DB_F_BRANDS) + " B",
                              std::string(myDb ? DB_M_DEVICETYPES : DB_F_DEVICETYPES) + " D"};
    const CStringArray conditions{"B.BrandName = '" + brand + "'", " AND D.TypeName = '" + type + "'",
                                  " AND S.ModelName = '" + model + "'",
                                  " AND C.SetOfCodesID = S.SetOfCodesID AND B.BrandID = S.BrandID AND D.TypeID = "
                                  "S.TypeID"};
    // The two arrays handed out point into this stored result and run in parallel: entry i of the
    // names belongs to entry i of the code ids. They last until ReleaseResults.
    ResultSet* r = NewResult(0);
    *r = RunSelect(Adapter(), {"C.FunctionName", "C.CodeID"}, tables, &conditions);
    if (names) *names = &(*r)[0];
    if (codeIds) *codeIds = &(*r)[1];
    return 1;
  } catch (...) {
    if (names) *names = nullptr;
    if (codeIds) *codeIds = nullptr;
    return -1;
  }
}

int CEditorDB::GetFunctionNamesOfType(const std::string& typeArg, const CStringArray** names, bool* mustRelease,
                                      bool allNames, const CDbDeviceDetails* record) {
  if (mustRelease) *mustRelease = true;
  try {
    const std::string type = TrimWhite(typeArg);
    // Returns success without touching `names`, so the caller's pointer keeps its earlier value.
    if (allNames && type.empty()) return 1;
    // A record switches the search to the factory tables as well, to offer functions that the
    // device does not have yet.
    const bool factory = allNames || record;
    const CStringArray tables{std::string(factory ? DB_F_SETOFCODES : DB_M_SETOFCODES) + " S",
                              std::string(factory ? DB_F_CODELINK : DB_M_CODELINK) + " C",
                              std::string(factory ? DB_F_DEVICETYPES : DB_M_DEVICETYPES) + " D"};
    CStringArray conditions{"C.SetOfCodesID = S.SetOfCodesID AND S.TypeID = D.TypeID",
                            " AND upper(D.TypeName) = upper('" + type + "')"};
    // For the names Power and Mute the elements join to AND FunctionName NOT IN ('Power', 'Mute').
    // An empty list is skipped because it would leave the bracket unopened.
    if (!allNames && record && !record->FunctionNames.empty()) {
      // One literal per element, so each name's quotes are doubled on its own.
      for (size_t i = 0; i < record->FunctionNames.size(); ++i)
        conditions.push_back((i == 0 ? " AND FunctionName NOT IN ('" : ", '") + record->FunctionNames[i] + "'");
      conditions.push_back(")");
    }
    const CStringArray sort{"FunctionName ASC"};
    ResultSet* r = NewResult(0);
    *r = RunSelect(Adapter(), {"FunctionName"}, tables, &conditions, &sort);
    if (names) *names = &(*r)[0];
    return 1;
  } catch (...) {
    if (names) *names = nullptr;
    return -1;
  }
}

int CEditorDB::GetDuration(const std::string& brand, const std::string& type, const std::string& model,
                           const std::string& function) {
  try {
    const CStringArray tables{"M_SETOFCODES S", "M_CODELINK C", "M_BRANDS B", "M_DEVICETYPES D"};
    const CStringArray conditions{
        "S.SetOfCodesID = C.SetOfCodesID AND S.TypeID = D.TypeID AND S.BrandID = B.BrandID",
        " AND B.BrandName = '" + brand + "'", " AND D.TypeName = '" + type + "'",
        " AND S.ModelName = '" + model + "'", " AND C.FunctionName = '" + function + "'"};
    ResultSet r = RunSelect(Adapter(), {"Duration"}, tables, &conditions);
    // 0 means that no such function was found or that its stored value is 0; -1 means that the
    // query failed. If several rows match, the first one counts.
    return r[0].empty() ? 0 : std::atoi(r[0][0].c_str());
  } catch (...) {
    return -1;
  }
}

}  // namespace irdb
