// The only place where SQL reaches the engine: builds statements from lists
// of columns, tables, conditions and values, wraps each in its own
// transaction, quotes values, and owns the in-memory table cache.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DbHost.h"
#include "MMDbTable.h"

namespace irdb {

class CDbConn;

// Result codes of the executor.
constexpr int DB_RESULT_FAILED = -1;
constexpr int DB_RESULT_CORRUPT = -100;     // the file is not a database
constexpr int DB_RESULT_UNUSABLE = -101;    // the database became unusable
constexpr int DB_RESULT_BUSY = -102;        // busy, locked, aborted, misuse and the like
constexpr int DB_RESULT_IO = -103;          // read-only, I/O, full, too big
constexpr int DB_RESULT_REJECTED = -104;    // error, schema, constraint, mismatch
constexpr int DB_RESULT_BUILD = -105;       // the statement could not be built

extern const char* const DB_M_SETOFCODES;   // "M_SETOFCODES"
extern const char* const DB_F_SETOFCODES;   // "F_SETOFCODES"

class CDbAdapter {
 public:
  explicit CDbAdapter(bool useCache);
  virtual ~CDbAdapter();
  CDbAdapter(const CDbAdapter&) = delete;
  CDbAdapter& operator=(const CDbAdapter&) = delete;

  long long Execute(const char* sql, bool wantRowId);
  int ExecuteScript(const std::string& script);
  int Select(std::vector<CStringArray>& results, const CStringArray* columns, const CStringArray* tables,
             const CStringArray* conditions, const CStringArray* sortKeys);
  long long Insert(const std::string& table, const CStringArray* columns, const CStringArray* values,
                   bool firstIsExpression);
  long long Update(const std::string& table, const CStringArray* columns, const CStringArray* values,
                   const CStringArray* conditionColumns, const CStringArray* conditionValues,
                   unsigned char conditionMode);
  long long Delete(const std::string& table, const CStringArray* conditions);
  static std::string QuoteText(std::string text, bool isCondition);

  // Statement texts the builders would run (also used by the tests to see
  // exactly what reaches the engine).
  std::string BuildSelect(const CStringArray& columns, const CStringArray& tables,
                          const CStringArray* conditions, const CStringArray* sortKeys) const;
  std::string BuildInsert(const std::string& table, const CStringArray& columns, const CStringArray& values,
                          bool firstIsExpression) const;
  std::string BuildUpdate(const std::string& table, const CStringArray& columns, const CStringArray& values,
                          const CStringArray* conditionColumns, const CStringArray* conditionValues,
                          unsigned char conditionMode) const;
  std::string BuildDelete(const std::string& table, const CStringArray& conditions) const;

  void SetDbVersion(float version) { m_dbVersion = version; }
  float GetDbVersion() const { return m_dbVersion; }

  // In-memory cache.
  bool HasCache() const { return m_meta != nullptr; }
  bool LoadTables();
  void LoadTable(const std::string& sql, int position);
  std::string BuildLoadStatement(int position);
  CMMDbTable* GetTable(const std::string& upperName);
  CMMDbTable* GetTableAt(int position);
  int FindTableIndex(const std::string& name) const;
  CDbMetaData* GetMetaData() const { return m_meta.get(); }
  // The cached table at a position without waiting (siblings of a loaded table).
  CMMDbTable* TableNoWait(int position);
  static void SetTableWaitLimit(int ms);

  // Runs the statements of one operation in one transaction on one opened
  // connection: many small writes then cost one commit, and a failure leaves
  // nothing of the operation behind. Until EndBatch the connection is held.
  bool BeginBatch();
  // Commits (true) or rolls back; false when the commit failed.
  bool EndBatch(bool commit);
  bool InBatch() const { return m_batch != nullptr; }

 private:
  int HandleEngineError(int code, bool inSelect);
  // The connection of a statement: the batch's, or a fresh acquisition.
  CDbConn* Acquire();
  void Release(CDbConn* conn);
  std::string ForBatch(const std::string& sql) const;
  bool IsLoaded(const std::string& upperName);

  float m_dbVersion = 0.0f;
  CDbConn* m_batch = nullptr;
  int m_batchFatal = 0;
  std::unique_ptr<CDbMetaData> m_meta;
  std::vector<std::unique_ptr<CMMDbTable>> m_tables;
  std::mutex m_loadedMutex;
  std::condition_variable m_loadedCv;
  std::map<std::string, int> m_loaded;
};

}  // namespace irdb
