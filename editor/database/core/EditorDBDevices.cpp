// Device details and their cache, lookups, listings, device list, update,
// the named hand-over of rows, adding, restoring and duplicating devices.
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "EditorDB.h"
#include "EditorDBInternal.h"
#include "logbrook/Logbrook.h"

namespace irdb {

namespace {
// Guards g_details. The lock is taken inside the small cache methods below and std::mutex is not
// recursive, so code that already holds it must not call FindDeviceDetails, CacheDeviceDetails or
// the two remove methods.
std::mutex g_detailsMutex;
// Owns the cached records. A raw pointer given out by FindDeviceDetails is only borrowed: it stays
// valid until its entry is replaced, erased or cleared, even when other entries are added, because
// the map moves the unique_ptr and not the record.
std::unordered_map<std::string, std::unique_ptr<CDbDeviceDetails>> g_details;
// A separate lock for g_handOver, so passing rows along does not wait for work on the details
// cache.
std::mutex g_handOverMutex;
// Flat lists of strings waiting under a fixed name such as "ADDTOMYDB" until TakeCachedData
// collects them. The reader has to know the order of the fields, which is set where PutCachedData
// is called.
std::map<std::string, std::vector<std::string>> g_handOver;

// The names are joined with a separator no name can hold, so that "AB","C"
// and "A","BC" are different devices.
std::string DetailsKey(const std::string& brand, const std::string& type, const std::string& model) {
  // The key carries neither the device id nor the half it came from, so a lookup matches on the
  // three names alone. The comparison is exact: "tv" and "TV" give two entries.
  return brand + '\x1f' + type + '\x1f' + model;
}

// The table names of one half of the database, so that a query can be written once and serve both
// My Database and the factory tables.
struct tagHalf {
  std::string S, B, D, L, C;
};
// The braces fill the members by position, so both lists must keep the order in which tagHalf
// declares them: set of codes, brands, device types, code links, codes.
tagHalf Half(bool myDb) {
  if (myDb) return {DB_M_SETOFCODES, DB_M_BRANDS, DB_M_DEVICETYPES, DB_M_CODELINK, DB_M_CODES};
  return {DB_F_SETOFCODES, DB_F_BRANDS, DB_F_DEVICETYPES, DB_F_CODELINK, DB_F_CODES};
}
}  // namespace

// Destroys the cached records, so pointers obtained earlier from FindDeviceDetails must not be
// used afterwards. Reload calls it before it builds the new adapter.
void ClearDeviceDetailsCache() {
  std::lock_guard lock(g_detailsMutex);
  g_details.clear();
}

// ---- device details cache --------------------------------------------------

CDbDeviceDetails* CEditorDB::FindDeviceDetails(const std::string& brand, const std::string& type,
                                               const std::string& model) {
  // The lock covers the search only. The record is read and changed by the callers after it has
  // been released.
  std::lock_guard lock(g_detailsMutex);
  auto it = g_details.find(DetailsKey(brand, type, model));
  return it == g_details.end() ? nullptr : it->second.get();
}

// Takes ownership of record. A different record already stored under the same names is deleted by
// reset, so borrowed pointers to that one end here.
void CEditorDB::CacheDeviceDetails(const std::string& brand, const std::string& type, const std::string& model,
                                   CDbDeviceDetails*& record) {
  std::lock_guard lock(g_detailsMutex);
  auto& slot = g_details[DetailsKey(brand, type, model)];
  // Caching a record that is already in this slot must change nothing: reset with the same pointer
  // would delete the record and keep a dangling pointer to it.
  if (slot.get() != record) slot.reset(record);
}

// Erases the entry and deletes its record; erasing names that are not cached does nothing. Use
// RemoveDeviceDetailsKey when the record has to outlive its entry.
void CEditorDB::RemoveDeviceDetails(const std::string& brand, const std::string& type, const std::string& model) {
  std::lock_guard lock(g_detailsMutex);
  g_details.erase(DetailsKey(brand, type, model));
}

// Drops the entry but leaves the record alive. The caller must already hold the pointer, since
// nothing is returned, and must delete it or cache it again.
void CEditorDB::RemoveDeviceDetailsKey(const std::string& brand, const std::string& type, const std::string& model) {
  std::lock_guard lock(g_detailsMutex);
  auto it = g_details.find(DetailsKey(brand, type, model));
  if (it == g_details.end()) return;
  (void)it->second.release();  // the caller has taken the record over
  g_details.erase(it);
}

// Returns 1 with the function names and code ids of a device, or -1 with both pointers null. A
// record cached under the three names answers without SQL; otherwise the codes and the properties
// are read, joined into one record and cached. The two lists handed out are copies in a result of
// their own, so they do not depend on how long the cached record lives.
int CEditorDB::LoadDeviceDetails(int id, const std::string& brand, const std::string& type, const std::string& model,
                                 const CStringArray** codeIds, const CStringArray** names, bool* mustRelease,
                                 bool myDb) {
  // Tells the catch block whether this call reached the cache. A failure before that point must
  // not erase an entry it did not put there.
  bool cachedNew = false;
  try {
    if (CDbDeviceDetails* found = FindDeviceDetails(brand, type, model)) {
      ResultSet* r = NewResult(2);
      (*r)[0] = found->FunctionNames;
      (*r)[1] = found->CodeIDs;
      if (names) *names = &(*r)[0];
      if (codeIds) *codeIds = &(*r)[1];
      if (mustRelease) *mustRelease = true;
      // Filled only when empty, so that edit states already noted for this device are not reset
      // when its details are asked for again.
      if (m_functionStates->empty()) m_functionStates->assign(found->FunctionNames.size(), FUNCSTATE_UNCHANGED);
      // The names found the record, so its id is brought in line with the one asked for, and the
      // device counts as not deleted.
      found->SetOfCodesID = std::to_string(id);
      found->IsDelete = "0";
      return 1;
    }
    // Held by a unique_ptr until it is complete, so an exception in either query frees it and no
    // half-filled record gets into the cache.
    auto record = std::make_unique<CDbDeviceDetails>();
    if (mustRelease) *mustRelease = true;
    const tagHalf h = Half(myDb);
    // The positions matter: the results are read back below by index, r[0] for the first column up
    // to r[9] for the last.
    const CStringArray columns{"C.FunctionName", "C.CodeID", "CD.Source", "CD.IRCode", "CD.SerialCode",
                               "CD.EthernetCode", "C.UniversalNameID", "C.Duration", "C.Ratings", "CD.IsZMTCode"};
    const CStringArray tables{h.S + " S", h.L + " C", h.C + " CD"};
    const CStringArray conditions{" S.SetOfCodesID = " + std::to_string(id), " AND C.SetOfCodesID = S.SetOFCodesID ",
                                  " AND CD.CodeID = C.CodeID "};
    // One sort for the whole result keeps the columns parallel: entry i of the names, code ids,
    // codes, durations and ratings belongs to the same function.
    const CStringArray sort{" C.FunctionName ASC "};
    ResultSet r = RunSelect(Adapter(), columns, tables, &conditions, &sort);
    record->SetOfCodesID = std::to_string(id);
    record->BrandName = brand;
    record->TypeName = type;
    record->ModelName = model;
    record->FunctionNames = r[0];
    record->CodeIDs = r[1];
    record->Sources = r[2];
    record->IRCodes = r[3];
    record->SerialCodes = r[4];
    record->EthernetCodes = r[5];
    // The index goes from 5 to 7 because r[6] is UniversalNameID, which is selected but not kept
    // in the record.
    record->Durations = r[7];
    record->Ratings = r[8];
    record->IsZMTCodes = r[9];
    record->IsDelete = "0";
    // One unchanged state per function, put in front of whatever the list holds. With 12
    // functions, 12 entries are inserted and states 0 to 11 line up with FunctionNames.
    m_functionStates->insert(m_functionStates->begin(), record->FunctionNames.size(), FUNCSTATE_UNCHANGED);
    // The record is not cached yet and the lookup above missed, so this call normally takes its
    // SQL branch. It needs eight arrays: names first, then the author at 3 and the version, delays
    // and approval from 4 to 7.
    ResultSet* props = NewResult(8);
    // An empty author column means that the query found no device row. That fails the load,
    // although the codes query alone would simply have given empty lists.
    if (GetDeviceProperties(id, brand, type, model, props->data(), myDb) < 1 || (*props)[3].empty())
      throw CDatabaseException(-1, "Device properties not found");
    ResultSet* handed = NewResult(2);
    (*handed)[0] = record->FunctionNames;
    (*handed)[1] = record->CodeIDs;
    record->Author = (*props)[3][0];
    // The author column was checked for a first entry above; the remaining columns go through At
    // instead of being indexed directly.
    record->Version = At((*props)[4], 0);
    record->GenericDelay = At((*props)[5], 0);
    record->SpecificDelay = At((*props)[6], 0);
    record->Approved = At((*props)[7], 0);
    // From here the cache owns the record. The names are passed from the record itself, which
    // stays alive through the call.
    CDbDeviceDetails* raw = record.release();
    CacheDeviceDetails(raw->BrandName, raw->TypeName, raw->ModelName, raw);
    cachedNew = true;
    if (names) *names = &(*handed)[0];
    if (codeIds) *codeIds = &(*handed)[1];
    return 1;
  } catch (...) {
    // Takes back only an entry that this call made, after which the caller sees null lists and -1.
    if (cachedNew) RemoveDeviceDetails(brand, type, model);
    if (names) *names = nullptr;
    if (codeIds) *codeIds = nullptr;
    return -1;
  }
}

// Rebuilds the adapter, with or without the in-memory tables. The result is true even when the
// tables could not be loaded, because the work then goes on through SQL; CacheOn tells which of
// the two is in force.
bool CEditorDB::Reload(bool useCache) {
  // Must come first: the database thread has to be finished before the adapter is destroyed below.
  DbHost().WaitForDatabaseThread();
  s_cacheOn = true;
  ClearDeviceDetailsCache();
  // The old adapter is gone before the new one is made, so pointers into its cached tables, as
  // handed out by the listings, end here.
  m_adapter.reset();
  if (useCache) {
    m_adapter = std::make_unique<CDbAdapter>(true);
    // The version is set before LoadMMDb runs, so the load already works on an adapter that knows
    // it.
    m_adapter->SetDbVersion(s_dbVersion);
    // Without a loaded cache every operation must go to SQL.
    if (!LoadMMDb()) s_cacheOn = false;
  } else {
    m_adapter = std::make_unique<CDbAdapter>(false);
    m_adapter->SetDbVersion(s_dbVersion);
    s_cacheOn = false;
  }
  return true;
}

// ---- lookups ---------------------------------------------------------------

int CEditorDB::GetDeviceProperties(int id, const std::string& brand, const std::string& type,
                                   const std::string& model, CStringArray* arrays, bool myDb) {
  if (!arrays) return -1;
  try {
    // The cached answer is found by the names alone; id and myDb matter only for the query further
    // down.
    if (CDbDeviceDetails* d = FindDeviceDetails(brand, type, model)) {
      const std::string* values[] = {&d->BrandName, &d->TypeName,     &d->ModelName,     &d->Author,
                                     &d->Version,   &d->GenericDelay, &d->SpecificDelay, &d->Approved};
      for (size_t i = 0; i < 8; ++i) arrays[i].push_back(*values[i]);
      return 1;
    }
    const tagHalf h = Half(myDb);
    const CStringArray columns{"B.BrandName", "D.TypeName", "ModelName",     "Author AS Owner",
                               "Version",     "GenericDelay", "SpecificDelay", "Approved"};
    // The conditions are pieces of one WHERE clause, so the later ones bring their own AND. The
    // order of the columns above must match that of the cached values.
    const CStringArray conditions{" S.SetOfCodesID = " + std::to_string(id), " AND S.TypeID = D.TypeID ",
                                  " AND S.BrandID = B.BrandID "};
    ResultSet r = RunSelect(Adapter(), columns, {h.S + " S", h.B + " B", h.D + " D"}, &conditions);
    for (size_t i = 0; i < 8; ++i) arrays[i].insert(arrays[i].end(), r[i].begin(), r[i].end());
    return 1;
  } catch (...) {
    // Clears the arrays completely, including anything the caller had in them before the call.
    for (size_t i = 0; i < 8; ++i) arrays[i].clear();
    return -1;
  }
}

// Gives the delay as text. An empty string stands for an unknown device, for a device without a
// delay and for a failed query alike.
std::string CEditorDB::GetGenericDelay(const std::string& brand, const std::string& type, const std::string& model,
                                       bool myDb) {
  try {
    if (CDbDeviceDetails* d = FindDeviceDetails(brand, type, model)) return d->GenericDelay;
    const tagHalf h = Half(myDb);
    const CStringArray conditions{h.S + ".BrandId = " + h.B + ".BrandId",
                                  " AND " + h.S + ".TypeId = " + h.D + ".TypeId",
                                  " AND " + h.B + ".BrandName = '" + brand + "'",
                                  " AND " + h.D + ".TypeName = '" + type + "'",
                                  " AND " + h.S + ".ModelName = '" + model + "'", " AND IsDelete = '0'"};
    ResultSet r = RunSelect(Adapter(), {"GenericDelay"}, {h.S, h.B, h.D}, &conditions);
    // Only the first match counts, and no match is an ordinary empty result rather than an error.
    return r[0].empty() ? std::string() : r[0][0];
  } catch (...) {
    return {};
  }
}

// Returns 1 when the function was found, 0 when it was not, -1 on failure, and -2 when a cached
// device has the function but its code is blank. isProtected is written only on a match, so the
// caller should set it beforehand.
int CEditorDB::GetIRCode(const std::string& brand, const std::string& type, const std::string& model,
                         const std::string& function, std::string& code, bool& isProtected, bool myDb) {
  code.clear();
  int result = 0;
  try {
    if (CDbDeviceDetails* d = FindDeviceDetails(brand, type, model)) {
      // The arrays are parallel, so the index of the name is also the index of the code. A record
      // without any IR codes skips the loop and gives 0, even if it holds the name.
      for (size_t i = 0; i < d->FunctionNames.size() && !d->IRCodes.empty(); ++i) {
        if (!EqualsNoCase(d->FunctionNames[i], function)) continue;
        result = 1;
        // The code list may be shorter than the name list; a missing entry is treated as an empty
        // code and not read past the end.
        code = i < d->IRCodes.size() ? d->IRCodes[i] : std::string();
        // The value "0" in IsZMTCodes marks the code as protected. A missing entry counts as not
        // protected.
        isProtected = i < d->IsZMTCodes.size() && d->IsZMTCodes[i] == "0";
        break;
      }
      code = TrimWhite(code);
      // Trimming comes first so that a code of nothing but white space counts as blank. With the
      // names {"Power","Mute"} and the codes {"  ","x"}, asking for "POWER" matches entry 0, trims
      // it to nothing and gives -2, while "mute" gives 1.
      if (code.empty() && result == 1) result = -2;
      return result;
    }
    const tagHalf h = Half(myDb);
    const CStringArray conditions{h.L + ".FunctionName = '" + function + "'",
                                  " AND " + h.L + ".CodeID = " + h.C + ".CodeID",
                                  " AND " + h.S + ".SetOfCodesID = " + h.L + ".SetOfCodesID",
                                  " AND " + h.S + ".BrandId = " + h.B + ".BrandId",
                                  " AND " + h.S + ".TypeId = " + h.D + ".TypeId",
                                  " AND " + h.B + ".BrandName = '" + brand + "'",
                                  " AND " + h.D + ".TypeName = '" + type + "'",
                                  " AND " + h.S + ".ModelName = '" + model + "'", " AND IsDelete = '0'"};
    ResultSet r = RunSelect(Adapter(), {"IRCODE", "IsZMTCode"}, {h.S, h.L, h.C, h.B, h.D}, &conditions);
    if (!r[0].empty()) {
      result = 1;
      code = r[0][0];
      // Both columns come from the same query, so a row in r[0] also has its entry in r[1].
      isProtected = r[1][0] == "0";
    }
    return result;
  } catch (...) {
    return -1;
  }
}

// ---- listings --------------------------------------------------------------

int CEditorDB::LookupCachedRow(CMMDbTable* devices, const std::string& table, const std::string& column,
                               const std::string& value, const std::string& idColumn) {
  const std::string row = devices->LookupRow(table, column, value, idColumn);
  return row.empty() ? -1 : std::atoi(row.c_str());
}

// Shared by the brand and device type listings. With the cache on, the pointers lead straight into
// the cached table and mustRelease is false: the caller must not change or free them, and they end
// with the adapter. Without it they lead into a fresh result and mustRelease is true.
int CEditorDB::GetIdNameLists(const std::string& table, const std::string& idColumn,
                              const std::string& nameColumn, const CStringArray** ids,
                              const CStringArray** names, bool* mustRelease) {
  try {
    if (CacheOn()) {
      if (mustRelease) *mustRelease = false;
      CMMDbTable* t = Adapter().GetTableAt(Adapter().FindTableIndex(table));
      if (!t) return -1;
      std::vector<const CStringArray*> lists;
      t->GetColumnLists(lists);
      // Needs the id column first and the name column second. A table with fewer columns is an
      // error and not an empty listing.
      if (lists.size() < 2) throw std::out_of_range(table + " columns");
      if (ids) *ids = lists[0];
      if (names) *names = lists[1];
      return 1;
    }
    if (mustRelease) *mustRelease = true;
    const CStringArray sort{nameColumn + " ASC"};
    ResultSet r = RunSelect(Adapter(), {idColumn, nameColumn}, {table}, nullptr, &sort);
    ResultSet* kept = NewResult(0);
    *kept = std::move(r);
    // The addresses are taken after the move, from the result that outlives this call. Pointers
    // into the local r would dangle on return.
    if (ids) *ids = &(*kept)[0];
    if (names) *names = &(*kept)[1];
    return 1;
  } catch (...) {
    if (ids) *ids = nullptr;
    if (names) *names = nullptr;
    return -1;
  }
}

int CEditorDB::GetBrands(const CStringArray** ids, const CStringArray** names, bool* mustRelease, bool myDb) {
  return GetIdNameLists(Half(myDb).B, "BrandId", "BrandName", ids, names, mustRelease);
}

int CEditorDB::GetDeviceTypes(const CStringArray** ids, const CStringArray** names, bool* mustRelease, bool myDb) {
  return GetIdNameLists(Half(myDb).D, "TypeId", "TypeName", ids, names, mustRelease);
}

// Lists the device types of one brand. With the cache on, brand is the row position that
// GetDeviceTypesByBrandName looks up; with SQL it is the BrandId. In cached mode the entries are
// picked through rows, and a brand without types still returns 1 but leaves ids and names
// untouched, so the caller should test rows first.
int CEditorDB::GetDeviceTypesByBrandId(int brand, const CStringArray** ids, const CStringArray** names,
                                       bool* mustRelease, std::vector<int>& rows, bool myDb) {
  const tagHalf h = Half(myDb);
  const bool cache = CacheOn();
  try {
    if (cache) {
      if (mustRelease) *mustRelease = false;
      CMMDbTable* t = Adapter().GetTable(h.S);
      if (!t) throw std::runtime_error("no cached table");
      const CStringArray columns{"BrandId", "TypeId"};
      // One value for two columns: BrandId is matched, and the column left over, TypeId, says what
      // is being looked for.
      const CStringArray values{std::to_string(brand)};
      std::vector<const CStringArray*> lists;
      t->FindRows(&columns, &values, rows, &lists);
      if (!rows.empty()) {
        if (lists.size() < 2) throw std::out_of_range("type columns");
        if (ids) *ids = lists[0];
        if (names) *names = lists[1];
      }
      return 1;
    }
    if (mustRelease) *mustRelease = true;
    // The -1 in front tells the caller that the lists are the complete result and are not to be
    // indexed through rows, as the cached lists are.
    rows.insert(rows.begin(), -1);
    CStringArray conditions{"B.BrandId = " + std::to_string(brand), " AND B.BrandId = S.BrandID ",
                            " AND D.TypeId = S.TypeId "};
    // Devices in the recycle bin are left out; the condition is added for My Database only.
    if (myDb) conditions.push_back(" AND IsDelete = 0 ");
    const CStringArray sort{"TypeName ASC"};
    ResultSet r = RunSelect(Adapter(), {"D.TypeId", "D.TypeName"}, {h.S + " S", h.B + " B", h.D + " D"},
                            &conditions, &sort);
    ResultSet* kept = NewResult(0);
    *kept = std::move(r);
    if (ids) *ids = &(*kept)[0];
    if (names) *names = &(*kept)[1];
    return 1;
  } catch (...) {
    if (ids) *ids = nullptr;
    if (names) *names = nullptr;
    // Puts rows into the state that belongs to the mode: empty for the cache, a single -1 for SQL.
    // Cache mode is read once at the top so that this choice agrees with the branch that failed.
    if (cache) rows.clear(); else rows.assign(1, -1);
    return -1;
  }
}

// The cached branch turns the name into a row position and leaves the rest to
// GetDeviceTypesByBrandId. The SQL branch does not need that step, since its query can match the
// name itself.
int CEditorDB::GetDeviceTypesByBrandName(const std::string& brand, const CStringArray** ids,
                                         const CStringArray** names, bool* mustRelease, std::vector<int>& rows,
                                         bool myDb) {
  const tagHalf h = Half(myDb);
  if (CacheOn()) {
    try {
      CMMDbTable* t = Adapter().GetTable(h.S);
      if (!t) throw std::runtime_error("no cached table");
      const int brandRow = LookupCachedRow(t, h.B, "BrandName", brand, "BrandId");
      if (mustRelease) *mustRelease = false;
      // Success with nothing filled in: ids, names and rows keep what the caller gave.
      if (brandRow < 0) return 1;  // a brand the cache does not hold has no device types
      return GetDeviceTypesByBrandId(brandRow, ids, names, mustRelease, rows, myDb);
    } catch (...) {
      if (ids) *ids = nullptr;
      if (names) *names = nullptr;
      rows.clear();
      return -1;
    }
  }
  try {
    if (mustRelease) *mustRelease = true;
    const CStringArray conditions{"BrandName = '" + brand + "'", " AND B.BrandId = S.BrandID ",
                                  " AND D.TypeId = S.TypeId "};
    const CStringArray sort{"TypeName ASC"};
    ResultSet r = RunSelect(Adapter(), {"D.TypeId", "D.TypeName"}, {h.S + " S", h.B + " B", h.D + " D"},
                            &conditions, &sort);
    ResultSet* kept = NewResult(0);
    *kept = std::move(r);
    if (ids) *ids = &(*kept)[0];
    if (names) *names = &(*kept)[1];
    // Inserted only once the query has succeeded; the catch block sets the same marker for a
    // failure.
    rows.insert(rows.begin(), -1);
    return 1;
  } catch (...) {
    if (ids) *ids = nullptr;
    if (names) *names = nullptr;
    rows.assign(1, -1);
    return -1;
  }
}

// Lists the models of one brand and type. As with the device types, the two numbers are row
// positions when the cache is on and database ids when it is off.
int CEditorDB::GetModelsById(int brand, int type, const CStringArray** ids, const CStringArray** names,
                             bool* mustRelease, std::vector<int>& rows, bool myDb) {
  const tagHalf h = Half(myDb);
  const bool cache = CacheOn();
  try {
    if (cache) {
      if (mustRelease) *mustRelease = false;
      CMMDbTable* t = Adapter().GetTable(h.S);
      if (!t) throw std::runtime_error("no cached table");
      const CStringArray columns{"BrandId", "TypeId", "ModelName"};
      // Two values for three columns: the brand and type are matched and ModelName is the open
      // one, so rows receives device rows.
      const CStringArray values{std::to_string(brand), std::to_string(type)};
      t->FindRows(&columns, &values, rows, nullptr);
      if (!rows.empty()) {
        // These are the whole id and model columns of the device table, not just the matches. If
        // rows is {4, 9}, the two models are entries 4 and 9 of names, with their ids at the same
        // positions.
        if (ids) *ids = &t->Column(0);
        if (names) *names = &t->Column(3);
      }
      return 1;
    }
    if (mustRelease) *mustRelease = true;
    rows.insert(rows.begin(), -1);
    CStringArray conditions{"B.BrandId = " + std::to_string(brand) + " AND D.TypeId = " + std::to_string(type),
                            " AND B.BrandId = S.BrandID ", " AND D.TypeId = S.TypeId "};
    if (myDb) conditions.push_back(" AND IsDelete = 0 ");
    const CStringArray sort{"ModelName ASC"};
    ResultSet r = RunSelect(Adapter(), {"S.SetOfCodesId", "S.ModelName"}, {h.S + " S", h.B + " B", h.D + " D"},
                            &conditions, &sort);
    ResultSet* kept = NewResult(0);
    *kept = std::move(r);
    if (ids) *ids = &(*kept)[0];
    if (names) *names = &(*kept)[1];
    return 1;
  } catch (...) {
    if (ids) *ids = nullptr;
    if (names) *names = nullptr;
    // In cached mode rows is left as it stands, so after -1 the caller should not read it.
    if (!cache) rows.assign(1, -1);
    return -1;
  }
}

// Resolves both names before it calls GetModelsById. Either name missing from the cache means
// there are no models, which is reported as 1 with the outputs untouched.
int CEditorDB::GetModelsByName(const std::string& brand, const std::string& type, const CStringArray** ids,
                               const CStringArray** names, bool* mustRelease, std::vector<int>& rows, bool myDb) {
  const tagHalf h = Half(myDb);
  if (CacheOn()) {
    try {
      CMMDbTable* t = Adapter().GetTable(h.S);
      if (!t) throw std::runtime_error("no cached table");
      const int brandRow = LookupCachedRow(t, h.B, "BrandName", brand, "BrandId");
      const int typeRow = LookupCachedRow(t, h.D, "TypeName", type, "TypeId");
      if (mustRelease) *mustRelease = false;
      if (brandRow < 0 || typeRow < 0) return 1;
      return GetModelsById(brandRow, typeRow, ids, names, mustRelease, rows, myDb);
    } catch (...) {
      if (ids) *ids = nullptr;
      if (names) *names = nullptr;
      return -1;
    }
  }
  try {
    if (mustRelease) *mustRelease = true;
    rows.insert(rows.begin(), -1);
    const CStringArray conditions{"BrandName = '" + brand + "'", " AND TypeName = '" + type + "'",
                                  " AND B.BrandId = S.BrandID ", " AND D.TypeId = S.TypeId "};
    const CStringArray sort{"ModelName ASC"};
    ResultSet r = RunSelect(Adapter(), {"S.SetOfCodesId", "S.ModelName"}, {h.S + " S", h.B + " B", h.D + " D"},
                            &conditions, &sort);
    ResultSet* kept = NewResult(0);
    *kept = std::move(r);
    if (ids) *ids = &(*kept)[0];
    if (names) *names = &(*kept)[1];
    return 1;
  } catch (...) {
    if (ids) *ids = nullptr;
    if (names) *names = nullptr;
    rows.assign(1, -1);
    return -1;
  }
}

int CEditorDB::GetDevices(tagDeviceListOutput& out, std::vector<int>& rows, CStringArray* filterColumns,
                          CStringArray* filterValues, bool* mustRelease, const CStringArray* sortKeys, bool myDb) {
  const tagHalf h = Half(myDb);
  if (CacheOn()) {
    try {
      if (mustRelease) *mustRelease = false;
      CMMDbTable* brands = Adapter().GetTable(h.B);
      CMMDbTable* types = Adapter().GetTable(h.D);
      CMMDbTable* devices = Adapter().GetTable(h.S);
      if (!brands || !types || !devices) return -1;
      // Set before the filters are looked at, so the columns are available to the caller even when
      // the search below returns -1. The brand and type names come from their own tables; the
      // model and id come from the device table.
      out.cached[0] = &brands->Column(1);
      out.cached[1] = &types->Column(1);
      out.cached[2] = &devices->Column(3);
      out.cached[6] = &devices->Column(0);
      if ((!filterColumns || filterColumns->empty()) && (!filterValues || filterValues->empty())) {
        rows.insert(rows.begin(), -1);
        return -1;
      }
      if (!filterColumns || !filterValues) return -1;
      devices->FindRows(filterColumns, filterValues, rows, nullptr);
      // Brand known, type open: the first search gave the type rows, and a second one per type is
      // needed to reach the devices.
      if (filterColumns->size() == 2 && filterValues->size() == 1) {
        const std::vector<int> typeRows = rows;
        rows.clear();
        filterColumns->push_back("ModelName");
        for (int r : typeRows) {
          // The type goes in between the brand and the open model column and is taken out again
          // before the next pass. With the values {"4"} and the type rows {2, 7}, the searches use
          // {"4","2"} and then {"4","7"}.
          filterValues->insert(filterValues->begin() + 1, std::to_string(r));
          devices->FindRows(filterColumns, filterValues, rows, nullptr);
          filterValues->erase(filterValues->begin() + 1);
        }
        // Leaves the last type searched in the caller's filter, so in that example filterValues
        // ends as {"4","7"} beside three columns.
        if (!typeRows.empty()) filterValues->insert(filterValues->begin() + 1, std::to_string(typeRows.back()));
      } else if (filterColumns->size() == 3 && filterValues->size() == 3) {
        std::string model = (*filterValues)[2];
        // The cached column holds bare names, so the quotes of a quoted filter are cut off.
        // "'TV-100'" has 8 characters and substr(1, 6) gives "TV-100"; a lone quote gives an empty
        // name.
        if (!model.empty() && model[0] == '\'') model = model.size() >= 2 ? model.substr(1, model.size() - 2) : "";
        // The search is repeated with the model left open, and the model is then compared here
        // without regard to case. The caller's list stays one value shorter.
        filterValues->pop_back();
        rows.clear();
        devices->FindRows(filterColumns, filterValues, rows, nullptr);
        const CStringArray& models = devices->Column(3);
        // remove_if only moves the kept rows to the front; the erase cuts off the rest. A row
        // number outside the model column makes at() throw, which ends the search with -1.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int r) { return !EqualsNoCase(models.at(static_cast<size_t>(r)), model); }),
                   rows.end());
      }
      return 1;
    } catch (...) {
      return -1;
    }
  }
  try {
    if (mustRelease) *mustRelease = true;
    const CStringArray columns{"BrandName", "TypeName", "ModelName", "SetOfCodesID", h.S + ".BrandID",
                               h.S + ".TypeID"};
    CStringArray conditions{h.B + ".BrandId = " + h.S + ".BrandID AND ", h.D + ".TypeId = " + h.S + ".TypeId "};
    if (myDb) conditions.push_back("AND IsDelete = 0");
    if (filterColumns && filterValues) {
      // Pairs columns with values up to the shorter list, so a column without a value adds no
      // condition.
      for (size_t i = 0; i < filterValues->size() && i < filterColumns->size(); ++i) {
        const std::string& column = (*filterColumns)[i];
        // Column names come from the page; only plain names are accepted.
        if (column.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") != std::string::npos)
          throw std::invalid_argument("filter column");
        std::string value = (*filterValues)[i];
        // Ids are compared as numbers and stay unquoted, which is why they have to pass CheckId.
        // The match on the column name is exact, so another spelling such as "BrandID" is handled
        // as a quoted name.
        if (column == "BrandId" || column == "TypeId") {
          CheckId(value);
        } else if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') {
          // A name handed without its quotes is still a name, as in the
          // cached search, never statement text; the builder doubles its
          // quotes.
          value = "'" + value + "'";
        }
        conditions.push_back(" AND " + h.S + "." + column + " = " + value);
      }
    }
    ResultSet r = RunSelect(Adapter(), columns, {h.S, h.B, h.D}, &conditions, sortKeys);
    // Copied before r is moved into the kept result. A null entry in out.own means that the caller
    // does not want that column.
    for (size_t i = 0; i < 6; ++i)
      if (out.own[i]) *out.own[i] = r[i];
    *NewResult(0) = std::move(r);
    return 1;
  } catch (...) {
    return -1;
  }
}

// ---- update ----------------------------------------------------------------

int CEditorDB::UpdateDevice(CDbDeviceDetails* edited, CDbDeviceDetails* loaded, int nameMode, int row, bool myDb) {
  (void)myDb;
  CDbAdapter& db = Adapter();
  // The device row and its functions are written in one transaction; the
  // cached tables change only once it is committed, so that a write the
  // database refuses (a locked file) leaves the lists as they were.
  // The function edit states belong to this one update, written or not:
  // none may stay behind for the next update or the next sheet.
  struct Batch {
    CDbAdapter& db;
    bool open;
    std::vector<int>* states;
    // Runs on each way out of the function, including the early return for a missing record. An
    // open transaction is rolled back, and the states are cleared after success as well.
    ~Batch() {
      if (open) db.EndBatch(false);
      if (states) states->clear();
    }
  } batch{db, false, m_functionStates.get()};
  try {
    if (!edited) return -1;
    CStringArray columns{"BrandID", "TypeID", "ModelName", "IsDelete"};
    // A device on its way to the recycle bin changes only its brand, type, name and delete mark;
    // the remaining properties are written for a live device alone. The columns here and the
    // values further down must be extended in the same order.
    const bool live = edited->IsDelete == "0";
    if (live) columns.insert(columns.end(), {"Author", "Version", "Approved", "GenericDelay", "SpecificDelay", "CodeDate"});
    std::string brandId, typeId;
    int brandRow = -1, typeRow = -1;
    CMMDbTable* devices = nullptr;
    if (CacheOn()) {
      devices = db.GetTable(DB_M_SETOFCODES);
      CMMDbTable* brands = db.GetTable(DB_M_BRANDS);
      CMMDbTable* types = db.GetTable(DB_M_DEVICETYPES);
      if (!devices || !brands || !types) throw std::runtime_error("no cached table");
      brandRow = LookupCachedRow(devices, DB_M_BRANDS, "BrandName", edited->BrandName, "BrandId");
      typeRow = LookupCachedRow(devices, DB_M_DEVICETYPES, "TypeName", edited->TypeName, "TypeId");
      // A name the cache does not hold is a failure, not row 0.
      if (brandRow < 0 || typeRow < 0) throw CDatabaseException(-6, "Brand or device type not found");
      // Turns the row position into the database id: if the brand sits in row 3, entry 3 of the id
      // column is what the UPDATE has to store. The position itself is kept for UpdateDeviceRow.
      brandId = brands->Column(0).at(static_cast<size_t>(brandRow));
      typeId = types->Column(0).at(static_cast<size_t>(typeRow));
    } else {
      const CStringArray bc{"BrandName = '" + edited->BrandName + "'"};
      ResultSet b = RunSelect(db, {"BrandID"}, {DB_M_BRANDS}, &bc);
      if (b[0].empty()) throw CDatabaseException(-6, "Brand not found");
      const CStringArray tc{"TypeName = '" + edited->TypeName + "'"};
      ResultSet t = RunSelect(db, {"TypeID"}, {DB_M_DEVICETYPES}, &tc);
      if (t[0].empty()) throw CDatabaseException(-6, "Device type not found");
      // Without the cache the ids come from SQL and are also stored in the edited record.
      brandId = edited->BrandID = b[0][0];
      typeId = edited->TypeID = t[0][0];
    }
    std::string model = edited->ModelName;
    // Mode 1 keeps the name exactly as edited. Any other mode asks for a name that is free under
    // this brand and type, and an empty answer stops the update before the transaction starts.
    if (nameMode != 1) {
      model = MakeUniqueModelName(brandId, typeId, edited->ModelName);
      if (model.empty()) throw CDatabaseException(-6, "Model name failed");
    }
    CStringArray values{brandId, typeId, model, edited->IsDelete};
    if (live)
      values.insert(values.end(), {edited->Author, edited->Version, edited->Approved, edited->GenericDelay,
                                   edited->SpecificDelay, edited->CodeDate});
    const CStringArray ccols{"SetOfCodesID"}, cvals{CheckId(edited->SetOfCodesID)};
    // Opened as late as possible, after the names, ids and model are settled, so those failures
    // have nothing to roll back.
    batch.open = db.BeginBatch();
    if (!batch.open) throw CDatabaseException(-6, "The database is busy");
    const long long changed = db.Update(DB_M_SETOFCODES, &columns, &values, &ccols, &cvals, 0);
    if (changed < 0)
      throw CDatabaseException(static_cast<int>(changed), "Update of the device failed");
    // Functions the user changed that cannot be written fail the whole
    // update: the device row is not written either.
    if (m_functionStates && !m_functionStates->empty() &&
        UpdateDeviceCodes(loaded, edited, m_functionStates.get()) < 0)
      throw CDatabaseException(-6, "Update of Codes failed!");
    // Cleared before the commit: EndBatch must not be called a second time by the destructor if
    // the commit fails.
    batch.open = false;
    if (!db.EndBatch(true)) throw CDatabaseException(-6, "Update of the device failed");
    // Only a committed name goes back into the record, so after a failure the caller still has the
    // name it passed in.
    edited->ModelName = model;
    if (devices && changed > 0) {
      // The second entry names IsDelete when the device goes to the bin; otherwise "-1" takes its
      // place.
      const CStringArray names{"SetOfCodesID", edited->IsDelete == "1" ? "IsDelete" : "-1"};
      devices->UpdateDeviceRow(brandRow, typeRow, names, model, row, 1);
    }
    return static_cast<int>(changed);
  } catch (...) {
    return -1;
  }
}

// ---- hand-over -------------------------------------------------------------

void CEditorDB::PutCachedData(const std::string& key, std::vector<std::string> list) {
  std::lock_guard lock(g_handOverMutex);
  auto it = g_handOver.find(key);
  if (it != g_handOver.end() && !it->second.empty()) {
    it->second.insert(it->second.end(), list.begin(), list.end());
    return;
  }
  g_handOver[key] = std::move(list);
}

// Collecting empties the slot: a second call with the same key gives an empty list until something
// new is put there.
std::vector<std::string> CEditorDB::TakeCachedData(const std::string& key) {
  std::lock_guard lock(g_handOverMutex);
  auto it = g_handOver.find(key);
  if (it == g_handOver.end()) return {};
  std::vector<std::string> list = std::move(it->second);
  g_handOver.erase(it);
  return list;
}

// ---- adding ----------------------------------------------------------------

int CEditorDB::RegisterInCache(const std::string& brandId, const std::string& brandName, const std::string& typeId,
                               const std::string& typeName, const std::string& deviceId, const std::string& model) {
  CMMDbTable* brands = Adapter().GetTable(DB_M_BRANDS);
  CMMDbTable* types = Adapter().GetTable(DB_M_DEVICETYPES);
  CMMDbTable* devices = Adapter().GetTable(DB_M_SETOFCODES);
  if (!brands || !types || !devices) throw std::runtime_error("no cached table");
  CStringArray brandRow{brandId, brandName};
  // InsertRow gives -1 when it added no new row, so these flags tell whether the brand or the type
  // is new to the cached lists.
  const bool brandNew = brands->InsertRow(brandRow, false, false) != -1;
  CStringArray typeRow{typeId, typeName};
  const bool typeNew = types->InsertRow(typeRow, false, false) != -1;
  // Reads element 0 of both rows after the inserts and not the ids passed in, so whatever
  // InsertRow has written there is carried into the device row.
  CStringArray deviceRow{deviceId, brandRow[0], typeRow[0], model};
  devices->InsertRow(deviceRow, brandNew, typeNew);
  // Records the highest level that changed: 2 for a new brand, 3 for a new type under a known
  // brand, 4 for a new device only. A new brand wins even if the type is new too.
  MyDbChangeLevel = brandNew ? 2 : (typeNew ? 3 : 4);
  return std::atoi(deviceRow[0].c_str());
}

namespace {
// One addition to My Database in one transaction: the device row and its
// codes are stored together or not at all, and a failure is reported.
struct tagAddition {
  CDbAdapter& db;
  bool open;
  // open is false when the transaction could not be started, so the callers must check it before
  // they write.
  explicit tagAddition(CDbAdapter& adapter) : db(adapter), open(adapter.BeginBatch()) {}
  ~tagAddition() {
    if (open) db.EndBatch(false);
  }
  // Clears open before ending the batch, so that a failed commit is not followed by a second
  // EndBatch in the destructor.
  bool Commit() {
    open = false;
    return db.EndBatch(true);
  }
};
}  // namespace

// Stores a copy of source in My Database and caches that copy; the caller keeps source unchanged.
// It returns the new device id or -1. The brand, type and model names must not be empty.
int CEditorDB::SaveDeviceToMyDB(const CDbDeviceDetails* source) {
  if (!source) return -1;
  auto copy = std::make_unique<CDbDeviceDetails>(*source);
  try {
    if (copy->BrandName.empty() || copy->TypeName.empty() || copy->ModelName.empty()) return -1;
    // Brand and type are found or stored before the transaction opens. A later rollback therefore
    // takes back the device and its codes but not a brand or type that was added here.
    const int brandId = GetOrInsertBrand(copy->BrandName);
    if (brandId < 1) throw CDbClientException(-4, "Brand Insert Failed! ");
    const int typeId = GetOrInsertDeviceType(copy->TypeName);
    if (typeId < 1) throw CDbClientException(-4, "Device Insert Failed! ");
    copy->IsModel = "1";
    tagAddition addition(Adapter());
    if (!addition.open) throw CDbClientException(-4, "Brand-Device-Model Insert Failed! ");
    const int id = InsertDevice(brandId, typeId, copy->ModelName, "", copy.get());
    if (id < 0) throw CDbClientException(-4, "Brand-Device-Model Insert Failed! ");
    // Codes are copied only when each function has its entry in the code list. With no codes, or
    // with 10 names and 9 codes, the device is stored without functions.
    if (!copy->IRCodes.empty() && copy->IRCodes.size() == copy->FunctionNames.size()) {
      if (CopyCodesFromFactory("", id, copy.get()) < 0) throw CDbClientException(-4, "CODES-FUNCTIONS Insert Failed! ");
    }
    if (!addition.Commit()) throw CDbClientException(-4, "CODES-FUNCTIONS Insert Failed! ");
    // Taken after InsertDevice, which may have changed the model name, and copied because the
    // record is handed to the cache next.
    const std::string brand = copy->BrandName, type = copy->TypeName, model = copy->ModelName;
    RemoveDeviceDetails(brand, type, model);
    CDbDeviceDetails* raw = copy.release();
    CacheDeviceDetails(brand, type, model, raw);
    if (CacheOn()) RegisterInCache(std::to_string(brandId), brand, std::to_string(typeId), type, std::to_string(id), model);
    return id;
  } catch (...) {
    return -1;
  }
}

// Copies a factory device into My Database under a free model name and passes its names and ids on
// through "ADDTOMYDB". The result is just 1 or -1; the new id has to be taken from that list.
int CEditorDB::AddToMyDB(const std::string& factoryId, const std::string& brand, const std::string& type,
                         const std::string& model) {
  auto record = std::make_unique<CDbDeviceDetails>();
  try {
    const int brandId = GetOrInsertBrand(brand);
    record->BrandName = brand;
    if (brandId < 1) throw CDbClientException(-10, "Brand Insert Failed! ");
    const int typeId = GetOrInsertDeviceType(type);
    record->TypeName = type;
    if (typeId < 1) throw CDbClientException(-10, "Device Insert Failed! ");
    tagAddition addition(Adapter());
    if (!addition.open) throw CDbClientException(-10, "Brand-Device-Model Insert Failed! ");
    const int id = InsertDevice(brandId, typeId, model, factoryId, record.get());
    if (id < 0) throw CDbClientException(-10, "Brand-Device-Model Insert Failed! ");
    // InsertDevice leaves the name it really stored in the record. The cache entry and the
    // handed-over list must use this name, since model may already be taken.
    const std::string freeModel = record->ModelName;
    // A factory device without codes is stored without functions; codes it
    // has that could not be stored fail the whole addition.
    if (CopyCodesFromFactory(factoryId, id, record.get()) < 0 && !record->IRCodes.empty())
      throw CDbClientException(-10, "CODES-FUNCTIONS Insert Failed! ");
    if (!addition.Commit()) throw CDbClientException(-10, "CODES-FUNCTIONS Insert Failed! ");
    RemoveDeviceDetails(brand, type, freeModel);
    CDbDeviceDetails* raw = record.release();
    CacheDeviceDetails(brand, type, freeModel, raw);
    // Field order for the reader: brand, type and model names, then brand, type and device ids.
    // With the cache on, the cached row number follows as a seventh entry.
    std::vector<std::string> list{brand, type, freeModel, std::to_string(brandId), std::to_string(typeId),
                                  std::to_string(id)};
    if (CacheOn())
      list.push_back(std::to_string(RegisterInCache(std::to_string(brandId), brand, std::to_string(typeId), type,
                                                    std::to_string(id), freeModel)));
    PutCachedData("ADDTOMYDB", std::move(list));
    return 1;
  } catch (...) {
    return -1;
  }
}

// Adds a device from a filled-in property record whose BrandID and TypeID are already known. The
// id and the free name are written back to the record only after the commit, so a failed call
// leaves both as they were.
int CEditorDB::InsertDeviceFromProperties(CDbDeviceDetails* record) {
  if (!record) return -1;
  try {
    const std::string freeModel =
        MakeUniqueModelName(CheckId(record->BrandID), CheckId(record->TypeID), record->ModelName);
    if (freeModel.empty()) throw CDbClientException(-4, "Brand-Device-Model Insert failed!");
    const CStringArray columns{"SetOfCodesID", "BrandID", "TypeID", "ModelName", "IsDelete", "Author",
                               "Version", "Approved", "GenericDelay", "SpecificDelay", "CodeDate", "IsModel"};
    // The first value is an SQL expression and not text: the database works out the next id inside
    // the INSERT itself. With a highest id of 41, the new device gets 42. The other values follow
    // the order of the columns above.
    const CStringArray values{"(SELECT MAX(SetOfCodesID) + 1 FROM M_SETOFCODES) ", record->BrandID, record->TypeID,
                              freeModel, "0", record->Author, record->Version, record->Approved,
                              record->GenericDelay, record->SpecificDelay, record->CodeDate, record->IsModel};
    tagAddition addition(Adapter());
    if (!addition.open) throw CDbClientException(-4, "Brand-Device-Model Insert failed!");
    const long long id = Adapter().Insert(DB_M_SETOFCODES, &columns, &values, true);
    if (id < 1) throw CDbClientException(-4, "Brand-Device-Model Insert failed!");
    if (!record->IRCodes.empty() && record->IRCodes.size() == record->FunctionNames.size() &&
        CopyCodesFromFactory("", static_cast<int>(id), record) < 0)
      throw CDbClientException(-4, "CODES-FUNCTIONS Insert Failed! ");
    if (!addition.Commit()) throw CDbClientException(-4, "Brand-Device-Model Insert failed!");
    record->SetOfCodesID = std::to_string(id);
    record->ModelName = freeModel;
    // Skips the id expression, which means nothing to the reader; the real id is appended instead.
    // That makes 11 values plus the id and two names, 14 entries, and a fifteenth with the cached
    // row when the cache is on.
    std::vector<std::string> list(values.begin() + 1, values.end());
    list.push_back(std::to_string(id));
    list.push_back(record->BrandName);
    list.push_back(record->TypeName);
    if (CacheOn())
      list.push_back(std::to_string(RegisterInCache(record->BrandID, record->BrandName, record->TypeID,
                                                    record->TypeName, std::to_string(id), freeModel)));
    PutCachedData("DBPROPINSERT", std::move(list));
    return static_cast<int>(id);
  } catch (...) {
    return -1;
  }
}

// ---- restore and duplication -----------------------------------------------

int CEditorDB::RestoreFromRecycleBin(const CStringArray* ids, const CStringArray* brandIds,
                                     const CStringArray* brandNames, const CStringArray* typeIds,
                                     const CStringArray* typeNames, const CStringArray* models) {
  try {
    if (!ids || !brandIds || !brandNames || !typeIds || !typeNames || !models || ids->empty())
      throw CDbClientException(-8, "No devices to restore");
    const size_t n = ids->size();
    // The length of ids decides how many devices are restored. The other lists may be longer, but
    // a shorter one would be read past its end below.
    for (const CStringArray* list : {brandIds, brandNames, typeIds, typeNames, models})
      if (list->size() < n) throw CDbClientException(-8, "Restore lists differ in length");
    std::string joined;
    // Each id passes CheckId because it becomes part of the statement text. The ids {"5","9","12"}
    // give "5,9,12"; the first gets no comma.
    for (size_t i = 0; i < n; ++i) joined += (i ? "," : "") + CheckId((*ids)[i]);
    const CStringArray columns{"IsDelete"}, values{"0"};
    const CStringArray conditions{" SetOfCodesID IN ( " + joined + " ) "};
    // A restore that did not reach the file must not show devices that are
    // still in the bin.
    if (Adapter().Update(DB_M_SETOFCODES, &columns, &values, &conditions, nullptr, 1) < 0)
      throw CDbClientException(-8, "Restore update failed.");
    std::vector<std::string> list;
    // Six entries per device in one block after another. The cached row numbers come after the
    // last block: for two devices, entries 0 to 11 are the blocks and 12 and 13 the rows.
    for (size_t i = 0; i < n; ++i)
      list.insert(list.end(), {(*brandNames)[i], (*typeNames)[i], (*models)[i], (*brandIds)[i], (*typeIds)[i],
                               (*ids)[i]});
    if (CacheOn())
      for (size_t i = 0; i < n; ++i)
        list.push_back(std::to_string(RegisterInCache((*brandIds)[i], (*brandNames)[i], (*typeIds)[i],
                                                      (*typeNames)[i], (*ids)[i], (*models)[i])));
    PutCachedData("RESTOREFROMBIN", std::move(list));
    return 1;
  } catch (...) {
    return -1;
  }
}

// Copies the device row of sourceId under a new id and a free name. It returns 0 when there is no
// record, no source row or no free name; a failed insert throws, so it relies on DuplicateDevice
// to catch. The two unnamed numbers are not used: brand and type ids come from the source row.
int CEditorDB::DuplicateDeviceRow(int, int, const std::string& sourceId, const std::string& brand,
                                  const std::string& type, CDbDeviceDetails* record) {
  if (!record) return 0;
  const CStringArray columns{"IsModel", "GenericDelay", "SpecificDelay", "StartBits", "StopBits", "Parity",
                             "Port",    "CodeDate",     "Version",       "Author",    "BaudRate", "ModelName",
                             "IsDelete", "BrandID",     "TypeID",        "Approved"};
  const CStringArray conditions{"SetOfCodesID = " + CheckId(sourceId)};
  ResultSet r = RunSelect(Adapter(), columns, {DB_M_SETOFCODES}, &conditions);
  if (r[0].empty()) return 0;
  record->IsModel = r[0][0];
  record->GenericDelay = r[1][0];
  record->SpecificDelay = r[2][0];
  record->StartBits = r[3][0];
  record->StopBits = r[4][0];
  record->Parity = r[5][0];
  record->Port = r[6][0];
  record->CodeDate = r[7][0];
  record->Version = r[8][0];
  record->Author = r[9][0];
  record->BaudRate = r[10][0];
  record->Approved = r[15][0];
  // The copy starts as a live device whatever the source row says, so the IsDelete value that was
  // read is not used.
  record->IsDelete = "0";
  const std::string brandId = r[13][0], typeId = r[14][0];
  record->ModelName = MakeUniqueModelName(brandId, typeId, r[11][0]);
  if (record->ModelName.empty()) return 0;
  // Names and values are matched by position, 17 of each. A field added to one list needs its
  // partner at the same place in the other.
  const CStringArray insertColumns{"SetOfCodesID", "BrandID", "TypeID", "IsModel", "GenericDelay", "SpecificDelay",
                                   "StartBits", "StopBits", "Parity", "Port", "CodeDate", "Version", "Author",
                                   "BaudRate", "ModelName", "IsDelete", "Approved"};
  const CStringArray values{"(SELECT MAX(SetOfCodesID) + 1 FROM M_SETOFCODES) ", brandId, typeId, record->IsModel,
                            record->GenericDelay, record->SpecificDelay, record->StartBits, record->StopBits,
                            record->Parity, record->Port, record->CodeDate, record->Version, record->Author,
                            record->BaudRate, record->ModelName, "0", record->Approved};
  const long long id = Adapter().Insert(DB_M_SETOFCODES, &insertColumns, &values, true);
  if (id <= 0) throw CDbClientException(-7, "Brand-Device-Model Insert Failed");
  record->SetOfCodesID = std::to_string(id);
  // The order differs from the other hand-over lists: model name, brand id, type id and device id,
  // then the cached row if the cache is on.
  std::vector<std::string> list{record->ModelName, brandId, typeId, record->SetOfCodesID};
  if (CacheOn())
    list.push_back(std::to_string(RegisterInCache(brandId, brand, typeId, type, record->SetOfCodesID, record->ModelName)));
  PutCachedData("DUPLICATEDATA", std::move(list));
  return static_cast<int>(id);
}

// Duplicates the device row first, because InsertCodeLinks needs the new id, and then caches the
// finished record. It returns the new id, or -1 on failure.
int CEditorDB::DuplicateDevice(int brandId, int typeId, const std::string& sourceId, const std::string& brand,
                               const std::string& type) {
  auto record = std::make_unique<CDbDeviceDetails>();
  try {
    const int id = DuplicateDeviceRow(brandId, typeId, sourceId, brand, type, record.get());
    if (id < 1) throw CDbClientException(-7, "Brand-Device-Model Insert Failed");
    InsertCodeLinks(id, sourceId, record.get());
    // DuplicateDeviceRow leaves the two names unset; they are filled in here so that the cached
    // record agrees with the key it is stored under.
    record->BrandName = brand;
    record->TypeName = type;
    const std::string model = record->ModelName;
    // Clears an older record with these names before the new one takes its place. The model name
    // was copied out first because the record no longer belongs to this function after release.
    RemoveDeviceDetails(brand, type, model);
    CDbDeviceDetails* raw = record.release();
    CacheDeviceDetails(brand, type, model, raw);
    return id;
  } catch (...) {
    return -1;
  }
}

}  // namespace irdb
