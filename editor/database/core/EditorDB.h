// The editor's one access point to the component database: lists, lookups
// and changes of My Database, answered from the in-memory cache where it is
// on and with SQL otherwise. No database exception leaves an operation: they
// report failure by their result (as a rule -1).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "DbAdapter.h"
#include "DbDeviceDetails.h"
#include "DbHost.h"

namespace irdb {

// Table names of the two halves.
extern const char* const DB_M_BRANDS;
extern const char* const DB_M_DEVICETYPES;
extern const char* const DB_M_CODELINK;
extern const char* const DB_M_CODES;
extern const char* const DB_F_BRANDS;
extern const char* const DB_F_DEVICETYPES;
extern const char* const DB_F_CODELINK;
extern const char* const DB_F_CODES;

// Six output columns of a device list: brand name, type name, model name,
// SetOfCodesID, BrandID, TypeID.
struct tagDeviceListColumns {
  CStringArray* columns[6] = {};
};

// Seven entries for the database pages' device list (entries 1 to 3 and 7
// point into the cache when it is on).
struct tagDeviceListOutput {
  const CStringArray* cached[7] = {};
  CStringArray* own[6] = {};
};

class CEditorDB {
 public:
  using ResultSet = std::vector<CStringArray>;

  static CEditorDB* GetInstance(bool create);
  // The instance when it exists, without waiting for the loader: windows
  // ask this on the UI thread and show a loading entry meanwhile.
  static CEditorDB* PeekInstance() { return s_instance.load(); }
  static void DestroyInstance();
  // Process-wide switches and values.
  static void SetCacheSwitch(bool on) { s_cacheOn = on; }
  static bool GetCacheSwitch() { return s_cacheOn; }
  static float GetDbVersion() { return s_dbVersion; }
  static const std::string& GetUserName() { return s_userName; }
  static void SetUserName(const std::string& name) { s_userName = name; }
  static const std::string& GetCurrentDate() { return s_currentDate; }
  static std::atomic<int> MyDbChangeLevel;

  static void InitUserName();
  static void InitCurrentDate();
  void ReadDbVersion();
  bool LoadMMDb();
  bool Reload(bool useCache);

  int GetFilter(bool myDb) const { return myDb ? m_myDbFilter : m_factoryFilter; }
  void SetFilter(int value, bool myDb) { (myDb ? m_myDbFilter : m_factoryFilter) = value; }
  std::vector<int>* GetFunctionStates() { return m_functionStates.get(); }
  void SetFunctionStates(std::vector<int>* states);
  void ReleaseResults();
  size_t ResultCount() const { return m_results.size(); }
  CDbAdapter* GetAdapter() const { return m_adapter.get(); }
  bool CacheOn() const { return s_cacheOn && m_adapter && m_adapter->HasCache(); }

  // Names (brands, device types, unique model names).
  int GetOrInsertBrand(const std::string& name);
  int GetOrInsertDeviceType(const std::string& name);
  int AddBrandOrDeviceType(const std::string& name, bool brand);
  std::string MakeUniqueModelName(const std::string& brandId, const std::string& typeId, const std::string& name);

  // Device lists and search.
  int GetDeviceCount(bool myDb);
  int GetRecycleBinDevices(tagDeviceListColumns& out, bool* mustRelease);
  int SearchDevices(const char* text, std::vector<int>& rows, tagDeviceListColumns& out, bool* mustRelease,
                    bool myDb, const CStringArray* sortKeys);
  int GetListRowIndexes(const std::string& table, std::vector<int>& rows, bool reverse, int column, int sortArg,
                        bool refresh);

  // Functions and durations.
  int GetFunctions(const std::string& brand, const std::string& type, const std::string& model,
                   const CStringArray** codeIds, const CStringArray** names, bool* mustRelease, bool myDb);
  int GetFunctionNamesOfType(const std::string& type, const CStringArray** names, bool* mustRelease, bool allNames,
                             const CDbDeviceDetails* record);
  int GetDuration(const std::string& brand, const std::string& type, const std::string& model,
                  const std::string& function);

  // Adding devices and codes.
  int InsertDevice(int brandId, int typeId, const std::string& model, const std::string& factoryId,
                   CDbDeviceDetails* record);
  int CopyCodesFromFactory(const std::string& factoryId, int newId, CDbDeviceDetails* record);
  void InsertCodeLinks(int newId, const std::string& sourceId, CDbDeviceDetails* record);

  // Changing and deleting codes.
  int UpdateDeviceCodes(CDbDeviceDetails* loaded, CDbDeviceDetails* edited, std::vector<int>* states);
  int DeleteDevicesPermanently(const CStringArray* ids);

  // Device details cache.
  static CDbDeviceDetails* FindDeviceDetails(const std::string& brand, const std::string& type,
                                             const std::string& model);
  void CacheDeviceDetails(const std::string& brand, const std::string& type, const std::string& model,
                          CDbDeviceDetails*& record);
  void RemoveDeviceDetails(const std::string& brand, const std::string& type, const std::string& model);
  static void RemoveDeviceDetailsKey(const std::string& brand, const std::string& type, const std::string& model);
  int LoadDeviceDetails(int id, const std::string& brand, const std::string& type, const std::string& model,
                        const CStringArray** codeIds, const CStringArray** names, bool* mustRelease, bool myDb);

  // Lookups.
  int GetDeviceProperties(int id, const std::string& brand, const std::string& type, const std::string& model,
                          CStringArray* arrays, bool myDb);
  std::string GetGenericDelay(const std::string& brand, const std::string& type, const std::string& model,
                              bool myDb);
  int GetIRCode(const std::string& brand, const std::string& type, const std::string& model,
                const std::string& function, std::string& code, bool& isProtected, bool myDb);

  // Listings.
  int GetBrands(const CStringArray** ids, const CStringArray** names, bool* mustRelease, bool myDb);
  int GetDeviceTypes(const CStringArray** ids, const CStringArray** names, bool* mustRelease, bool myDb);
  int GetDeviceTypesByBrandId(int brand, const CStringArray** ids, const CStringArray** names, bool* mustRelease,
                              std::vector<int>& rows, bool myDb);
  int GetDeviceTypesByBrandName(const std::string& brand, const CStringArray** ids, const CStringArray** names,
                                bool* mustRelease, std::vector<int>& rows, bool myDb);
  int GetModelsById(int brand, int type, const CStringArray** ids, const CStringArray** names, bool* mustRelease,
                    std::vector<int>& rows, bool myDb);
  int GetModelsByName(const std::string& brand, const std::string& type, const CStringArray** ids,
                      const CStringArray** names, bool* mustRelease, std::vector<int>& rows, bool myDb);
  int GetDevices(tagDeviceListOutput& out, std::vector<int>& rows, CStringArray* filterColumns,
                 CStringArray* filterValues, bool* mustRelease, const CStringArray* sortKeys, bool myDb);

  // Update, hand-over, adding, restore and duplication.
  int UpdateDevice(CDbDeviceDetails* edited, CDbDeviceDetails* loaded, int nameMode, int row, bool myDb);
  static void PutCachedData(const std::string& key, std::vector<std::string> list);
  static std::vector<std::string> TakeCachedData(const std::string& key);
  int SaveDeviceToMyDB(const CDbDeviceDetails* record);
  int AddToMyDB(const std::string& factoryId, const std::string& brand, const std::string& type,
                const std::string& model);
  int InsertDeviceFromProperties(CDbDeviceDetails* record);
  int RestoreFromRecycleBin(const CStringArray* ids, const CStringArray* brandIds, const CStringArray* brandNames,
                            const CStringArray* typeIds, const CStringArray* typeNames,
                            const CStringArray* models);
  int DuplicateDevice(int brandId, int typeId, const std::string& sourceId, const std::string& brand,
                      const std::string& type);
  int DuplicateDeviceRow(int brandId, int typeId, const std::string& sourceId, const std::string& brand,
                         const std::string& type, CDbDeviceDetails* record);

  ~CEditorDB();

 private:
  CEditorDB();
  ResultSet* NewResult(size_t columns);
  CDbAdapter& Adapter();
  int GetOrInsert(const std::string& name, bool brand);
  // Id and name columns of a names table (brands, device types), sorted by
  // name: cached columns when the cache is on, else a query result.
  int GetIdNameLists(const std::string& table, const std::string& idColumn,
                     const std::string& nameColumn, const CStringArray** ids,
                     const CStringArray** names, bool* mustRelease);
  // Registers a device added to My Database in the cache; returns its row.
  int RegisterInCache(const std::string& brandId, const std::string& brandName, const std::string& typeId,
                      const std::string& typeName, const std::string& deviceId, const std::string& model);
  int LookupCachedRow(CMMDbTable* devices, const std::string& table, const std::string& column,
                      const std::string& value, const std::string& idColumn);

  std::vector<std::unique_ptr<ResultSet>> m_results;
  std::unique_ptr<CDbAdapter> m_adapter;
  int m_myDbFilter = 0;
  int m_factoryFilter = 0;
  std::unique_ptr<std::vector<int>> m_functionStates;

  friend int EditorDatabaseLoad();
  static std::atomic<CEditorDB*> s_instance;
  static std::atomic<bool> s_cacheOn;
  static std::atomic<bool> s_creating;
  static std::string s_userName;
  static std::string s_currentDate;
  static float s_dbVersion;
};

// The body of the start-up database thread: switches the cache on, creates
// the instance and fills the cache; a failed load switches the cache off
// before it destroys the instance, so that waiting callers create a plain one
// instead of waiting for ever. Returns 0.
int EditorDatabaseLoad();

}  // namespace irdb
