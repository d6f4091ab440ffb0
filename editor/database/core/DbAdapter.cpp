/*
 * Builds SQL statements from lists of names and values, runs them on SQLite, and keeps an
 * in-memory copy of tables with row lookups by key. The Build methods wrap each statement in its
 * own transaction and throw on unusable lists; the public methods turn that into DB_RESULT_BUILD.
 * Outside a batch a connection is borrowed per call; between BeginBatch and EndBatch one
 * connection is kept and the wrapping is stripped. LoadTables fills the cache in metadata order
 * and wakes callers waiting in GetTable and GetTableAt.
 */
#include "DbAdapter.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "DbConn.h"
#include "DbException.h"
#include "logbrook/Logbrook.h"

namespace irdb {

const char* const DB_M_SETOFCODES = "M_SETOFCODES";
const char* const DB_F_SETOFCODES = "F_SETOFCODES";

namespace {
// ForBatch recognises this text and the COMMIT in the next one literally, so a change of wording
// or spacing must be made there as well.
const char* const kBegin = "BEGIN TRANSACTION; ";
const char* const kCommit = "; COMMIT TRANSACTION;";
const char* const kMCondition = "M_SETOFCODES.ControlType = 'IR'";
const char* const kFCondition = "F_SETOFCODES.ControlType = 'IR'";
// In milliseconds, shared by all adapters: 0x100000 is 1048576, about 17.5 minutes.
int g_tableWaitLimitMs = 0x100000;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Code of an engine failure that is not one of the fatal ones.
int MapEngineCode(int code) {
  // The numbers are SQLite's primary result codes: 19, a violated constraint, gives
  // DB_RESULT_REJECTED, 5, a busy database, gives DB_RESULT_BUSY, and 13, a full disk, gives
  // DB_RESULT_IO. An extended code such as 2067 matches no case and ends in the default.
  switch (code) {
    case 1: case 17: case 19: case 20: return DB_RESULT_REJECTED;
    case 2: case 4: case 5: case 6: case 7: case 9: case 15: case 16: case 21: return DB_RESULT_BUSY;
    case 8: case 10: case 13: case 18: return DB_RESULT_IO;
    default: return DB_RESULT_FAILED;
  }
}
}  // namespace

void CDbAdapter::SetTableWaitLimit(int ms) { g_tableWaitLimitMs = ms; }

CDbAdapter::CDbAdapter(bool useCache) {
  // Without the cache m_meta stays null, and GetTable, GetTableAt and LoadTables return at once;
  // the SQL methods do not need it.
  if (!useCache) return;
  m_meta = std::make_unique<CDbMetaData>();
  if (m_meta->LoadMetaData() < 1) {
    m_meta->Clear();
    m_meta.reset();
    DbHost().PostMainWindowMessage(DB_MSG_STATE, 0, DB_STATE_NOT_AVAILABLE);
    return;
  }
  // The tables are created empty, one per metadata entry and in the same order, so a metadata
  // position is also an index into m_tables.
  for (int i = 0; i < m_meta->GetTableCount(); ++i) {
    auto table = std::make_unique<CMMDbTable>();
    table->m_position = i;
    table->m_meta = m_meta.get();
    table->m_adapter = this;
    m_tables.push_back(std::move(table));
  }
}

CDbAdapter::~CDbAdapter() {
  // The tables go before the metadata because they hold plain pointers to it.
  m_tables.clear();
  {
    std::lock_guard lock(m_loadedMutex);
    m_loaded.clear();
  }
  if (m_meta) {
    m_meta->Clear();
    m_meta.reset();
  }
}

// Each successful Acquire is paired with a Release; outside a batch the connection stays marked as
// in use until then.
CDbConn* CDbAdapter::Acquire() { return m_batch ? m_batch : CDbConn::GetDbConnection(""); }

void CDbAdapter::Release(CDbConn* conn) {
  // The batch's connection is skipped, since EndBatch gives it back once for the whole batch.
  if (conn && conn != m_batch) CDbConn::SetInUse(false);
}

std::string CDbAdapter::ForBatch(const std::string& sql) const {
  // SQLite refuses a BEGIN inside an open transaction, and an inner COMMIT would end the batch
  // early. "BEGIN TRANSACTION; DELETE FROM T WHERE a = 1; COMMIT TRANSACTION;" therefore becomes
  // "DELETE FROM T WHERE a = 1; ".
  if (!m_batch) return sql;
  // The batch's own transaction encloses the statement.
  std::string text = sql;
  for (const char* begin : {"BEGIN TRANSACTION; ", " BEGIN TRANSACTION; "})
    if (text.rfind(begin, 0) == 0) text.erase(0, std::string(begin).size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::string commit = "COMMIT TRANSACTION;";
  if (text.size() >= commit.size() && text.compare(text.size() - commit.size(), commit.size(), commit) == 0)
    text.erase(text.size() - commit.size());
  return text;
}

bool CDbAdapter::BeginBatch() {
  if (m_batch) return false;
  CDbConn* conn = CDbConn::GetDbConnection("");
  if (!conn) return false;
  // IMMEDIATE takes the write lock now, so a competing writer makes BeginBatch fail instead of the
  // first write in the middle of the batch.
  if (sqlite3_exec(conn->Handle(), "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    CDbConn::SetInUse(false);
    return false;
  }
  m_batch = conn;
  m_batchFatal = 0;
  return true;
}

bool CDbAdapter::EndBatch(bool commit) {
  if (!m_batch) return false;
  CDbConn* conn = m_batch;
  // Cleared before anything else, so the batch counts as over on each path below, whatever the
  // outcome.
  m_batch = nullptr;
  // A fatal error was noted while the batch ran. No COMMIT is sent; the drop that
  // HandleEngineError put off happens here, when no statement of the batch uses the connection any
  // more.
  if (m_batchFatal) {
    m_batchFatal = 0;
    CDbConn::DropConnection();
    DbHost().PostMainWindowMessage(DB_MSG_STATE, 0, DB_STATE_NOT_AVAILABLE);
    return false;
  }
  bool ok = false;
  if (commit) ok = sqlite3_exec(conn->Handle(), "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  // sqlite3_get_autocommit gives zero while a transaction is open. The rollback thus runs for
  // commit == false and for a COMMIT that failed with the transaction still open, but not when
  // SQLite has rolled back by itself. EndBatch(false) returns false even when the rollback worked.
  if (!ok && !sqlite3_get_autocommit(conn->Handle()))
    sqlite3_exec(conn->Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
  CDbConn::SetInUse(false);
  return ok;
}

int CDbAdapter::HandleEngineError(int code, bool inSelect) {
  // A permission error is fatal for writes only; from a select it goes on to MapEngineCode, which
  // has no case for it and gives DB_RESULT_FAILED.
  const bool fatal = code == SQLITE_NOTADB || code == SQLITE_NOTFOUND || code == SQLITE_CORRUPT ||
                     code == SQLITE_CANTOPEN || code == SQLITE_AUTH || (code == SQLITE_PERM && !inSelect);
  if (m_batch && fatal) {
    // The batch's connection is dropped when the batch ends, not under it.
    m_batchFatal = code;
    return code == SQLITE_NOTADB ? DB_RESULT_CORRUPT : DB_RESULT_UNUSABLE;
  }
  if (code == SQLITE_NOTADB) {
    CDbConn::DropConnection();
    DbHost().PostMainWindowMessage(DB_MSG_STATE, 0, DB_STATE_NOT_AVAILABLE);
    return DB_RESULT_CORRUPT;
  }
  if (code == SQLITE_NOTFOUND || code == SQLITE_CORRUPT || code == SQLITE_CANTOPEN || code == SQLITE_AUTH ||
      (code == SQLITE_PERM && !inSelect)) {
    CDbConn::DropConnection();
    DbHost().PostMainWindowMessage(DB_MSG_STATE, 0, DB_STATE_NOT_AVAILABLE);
    return DB_RESULT_UNUSABLE;
  }
  // Any other engine failure is still a failure: never a count or a row id.
  return MapEngineCode(code);
}

std::string CDbAdapter::QuoteText(std::string text, bool isCondition) {
  // A plain value gets each quote doubled, so O'Brien becomes O''Brien; the enclosing quotes are
  // added by the caller.
  if (!isCondition) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
      out += c;
      if (c == '\'') out += '\'';
    }
    return out;
  }
  // In a condition the first quote opens the literal, and a quote at the very end or just before a
  // final ")" closes it; those in between are doubled. Name = 'O'Brien' becomes Name = 'O''Brien'.
  // One entry can therefore carry one quoted literal.
  size_t open = text.find('\'');
  if (open == std::string::npos) return text;
  size_t i = open + 1;
  while (i < text.size()) {
    size_t j = text.find('\'', i);
    if (j == std::string::npos) break;
    const bool last = j + 1 == text.size();
    const bool closing = text.size() - j == 2 && text[j + 1] == ')';
    if (!last && !closing) text.insert(j, 1, '\'');
    // Steps over both quotes of a doubled pair; advancing by one would find the second quote and
    // double it again without end.
    i = j + 2;
  }
  return text;
}

std::string CDbAdapter::BuildSelect(const CStringArray& columns, const CStringArray& tables,
                                    const CStringArray* conditions, const CStringArray* sortKeys) const {
  std::string sql = std::string(kBegin) + "SELECT DISTINCT ";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += " FROM ";
  for (size_t i = 0; i < tables.size(); ++i) sql += (i ? ", " : "") + tables[i];
  std::string kind;
  // From database version 2.0 on, the two code tables are narrowed to rows with ControlType 'IR'.
  // An entry may carry an alias: what is left of "M_SETOFCODES d" without the table name is "d",
  // and the filter becomes d.ControlType = 'IR'.
  if (m_dbVersion >= 2.0f) {
    for (const std::string& t : tables) {
      const std::string tt = Trim(t);
      if (EqualsNoCase(tt, DB_M_SETOFCODES)) {
        kind = kMCondition;
      } else if (EqualsNoCase(tt, DB_F_SETOFCODES)) {
        kind = kFCondition;
      } else {
        for (const char* name : {DB_M_SETOFCODES, DB_F_SETOFCODES}) {
          size_t at = t.find(name);
          if (at == std::string::npos) continue;
          std::string alias = Trim(t.substr(0, at) + t.substr(at + std::string(name).size()));
          kind = alias + ".ControlType = 'IR'";
        }
      }
    }
  }
  if (conditions && !conditions->empty()) {
    sql += " WHERE ";
    // Entries are joined without a separator, so each one after the first must bring its own " AND
    // " or " OR ". BuildDelete differs: it puts " AND " between entries itself.
    for (const std::string& c : *conditions) sql += QuoteText(c, true);
    if (!kind.empty()) sql += " AND " + kind;
  } else if (!kind.empty()) {
    sql += " WHERE " + kind;
  }
  if (sortKeys && !sortKeys->empty()) {
    sql += " ORDER BY ";
    for (size_t i = 0; i < sortKeys->size(); ++i) sql += (i ? ", " : "") + (*sortKeys)[i];
  }
  sql += kCommit;
  return sql;
}

int CDbAdapter::Select(std::vector<CStringArray>& results, const CStringArray* columns,
                       const CStringArray* tables, const CStringArray* conditions,
                       const CStringArray* sortKeys) {
  if (!columns || !tables || columns->empty() || tables->empty()) return DB_RESULT_FAILED;
  const std::string sql = ForBatch(BuildSelect(*columns, *tables, conditions, sortKeys));
  // One list per requested column. Rows are appended, so what the caller passes in stays in front
  // of the new rows, while an engine error empties every list.
  if (results.size() < columns->size()) results.resize(columns->size());
  CDbConn* conn = Acquire();
  if (!conn) return DB_RESULT_FAILED;
  // Gives the connection back on each return below. Release merely compares the pointer, so it
  // also works after HandleEngineError has dropped the connection.
  struct Releaser {
    CDbAdapter* a;
    CDbConn* c;
    ~Releaser() { a->Release(c); }
  } release{this, conn};
  char** table = nullptr;
  int rows = 0, cols = 0;
  char* error = nullptr;
  int rc = sqlite3_get_table(conn->Handle(), sql.c_str(), &table, &rows, &cols, &error);
  if (error) sqlite3_free(error);
  if (rc != SQLITE_OK) {
    if (table) sqlite3_free_table(table);
    CDbEngineException e(rc, "Query execution failed!");
    for (auto& list : results) list.clear();
    return HandleEngineError(e.GetCode(), true);
  }
  // sqlite3_get_table puts the column names in the first cols entries, so data row r starts at r *
  // cols: with three columns, row 1 column 2 is entry 5. NULL is stored as an empty string.
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < cols && c < static_cast<int>(results.size()); ++c) {
      const char* v = table[r * cols + c];
      results[static_cast<size_t>(c)].emplace_back(v ? v : "");
    }
  sqlite3_free_table(table);
  // Means success, not a row count; a query without rows returns 1 too.
  return 1;
}

long long CDbAdapter::Execute(const char* sqlText, bool wantRowId) {
  CDbConn* conn = Acquire();
  if (!conn) return DB_RESULT_FAILED;
  struct Releaser {
    CDbAdapter* a;
    CDbConn* c;
    ~Releaser() { a->Release(c); }
  } release{this, conn};
  const std::string sql = ForBatch(sqlText);
  char* error = nullptr;
  int rc = sqlite3_exec(conn->Handle(), sql.c_str(), nullptr, nullptr, &error);
  if (error) sqlite3_free(error);
  if (rc != SQLITE_OK) {
    CDbEngineException e(rc, "Query execution failed!");
    return HandleEngineError(e.GetCode(), false);
  }
  // Evaluated before the releaser's destructor runs. Both values belong to the connection's latest
  // statement, and another user of the connection could change them once it is released.
  return wantRowId ? sqlite3_last_insert_rowid(conn->Handle()) : sqlite3_changes(conn->Handle());
}

int CDbAdapter::ExecuteScript(const std::string& scriptText) {
  CDbConn* conn = Acquire();
  if (!conn) return DB_RESULT_FAILED;
  struct Releaser {
    CDbAdapter* a;
    CDbConn* c;
    ~Releaser() { a->Release(c); }
  } release{this, conn};
  const std::string script = ForBatch(scriptText);
  char* error = nullptr;
  int rc = sqlite3_exec(conn->Handle(), script.c_str(), nullptr, nullptr, &error);
  // The message is copied because sqlite3_free destroys the buffer it points to.
  std::string text = error ? error : "";
  if (error) sqlite3_free(error);
  // No rollback inside a batch: it would also undo the batch's earlier statements. The caller
  // decides through EndBatch.
  if (rc != SQLITE_OK && m_batch) {
    CDbEngineException e(rc, text);
    return HandleEngineError(e.GetCode(), false);
  }
  if (rc != SQLITE_OK) {
    // Nothing of a failed script may stay: its transaction is rolled back here
    // rather than left open until the next acquisition.
    if (!sqlite3_get_autocommit(conn->Handle()))
      sqlite3_exec(conn->Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
    CDbEngineException e(rc, text);
    return HandleEngineError(e.GetCode(), false);
  }
  return 0;
}

std::string CDbAdapter::BuildInsert(const std::string& table, const CStringArray& columns,
                                    const CStringArray& values, bool firstIsExpression) const {
  // Surplus values are ignored; too few, or no columns, throw, which Insert reports as
  // DB_RESULT_BUILD before a connection is taken.
  if (columns.empty() || values.size() < columns.size()) throw std::out_of_range("insert lists");
  std::string sql = std::string(kBegin) + " INSERT INTO " + table + " ( ";
  for (size_t i = 0; i + 1 < columns.size(); ++i) sql += columns[i] + " ,";
  sql += columns.back() + " ) " + " VALUES ( ";
  const size_t n = columns.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    // The first value goes in unquoted, so that SQLite evaluates it: the values MAX(1) and O'x
    // give ( MAX(1),'O''x' ). This takes effect with two or more columns, since the last value is
    // quoted after the loop.
    if (i == 0 && firstIsExpression) {
      sql += values[i];
      sql += ',';
    } else {
      sql += '\'';
      sql += QuoteText(values[i], false);
      sql += "',";
    }
  }
  sql += "'" + QuoteText(values[n - 1], false) + "' )";
  sql += kCommit;
  return sql;
}

long long CDbAdapter::Insert(const std::string& table, const CStringArray* columns, const CStringArray* values,
                             bool firstIsExpression) {
  std::string sql;
  try {
    if (!columns || !values) throw std::out_of_range("insert lists");
    sql = BuildInsert(table, *columns, *values, firstIsExpression);
  } catch (...) {
    return DB_RESULT_BUILD;
  }
  return Execute(sql.c_str(), true);
}

std::string CDbAdapter::BuildUpdate(const std::string& table, const CStringArray& columns,
                                    const CStringArray& values, const CStringArray* conditionColumns,
                                    const CStringArray* conditionValues, unsigned char mode) const {
  if (columns.empty() || values.size() < columns.size()) throw std::out_of_range("update lists");
  std::string sql = std::string(kBegin) + "UPDATE " + table + " SET ";
  for (size_t i = 0; i < columns.size(); ++i)
    sql += (i ? "," : "") + columns[i] + " = " + "'" + QuoteText(values[i], false) + "'";
  const bool devices = EqualsNoCase(Trim(table), DB_M_SETOFCODES);
  // Mode 0 pairs each column with its value and joins the pairs with " AND ": Id with 7 gives Id =
  // '7'. Mode 1 takes the entries as finished conditions and strings them together as they are.
  // With another mode, or a null list, no caller condition is written and the update reaches every
  // row that the version filter below leaves.
  if (conditionColumns && (mode == 0 || mode == 1)) {
    sql += " WHERE ";
    if (mode == 1) {
      for (const std::string& c : *conditionColumns) sql += QuoteText(c, true);
    } else {
      if (!conditionValues || conditionValues->size() < conditionColumns->size())
        throw std::out_of_range("update conditions");
      for (size_t i = 0; i < conditionColumns->size(); ++i)
        sql += (i ? " AND " : "") + (*conditionColumns)[i] + " = " + "'" +
               QuoteText((*conditionValues)[i], false) + "'";
    }
    if (m_dbVersion >= 2.0f && devices) sql += std::string(" AND ") + kMCondition;
  }
  // Covers the paths that wrote no WHERE above; the search keeps the filter from being added a
  // second time.
  if (m_dbVersion >= 2.0f && devices && sql.find(kMCondition) == std::string::npos)
    sql += std::string(" WHERE ") + kMCondition;
  sql += kCommit;
  return sql;
}

long long CDbAdapter::Update(const std::string& table, const CStringArray* columns, const CStringArray* values,
                             const CStringArray* conditionColumns, const CStringArray* conditionValues,
                             unsigned char conditionMode) {
  std::string sql;
  try {
    if (!columns || !values) throw std::out_of_range("update lists");
    sql = BuildUpdate(table, *columns, *values, conditionColumns, conditionValues, conditionMode);
  } catch (...) {
    return DB_RESULT_BUILD;
  }
  return Execute(sql.c_str(), false);
}

std::string CDbAdapter::BuildDelete(const std::string& table, const CStringArray& conditions) const {
  // An empty list throws, so a DELETE without a condition is not built.
  if (conditions.empty()) throw std::out_of_range("delete conditions");
  std::string sql = std::string(kBegin) + "DELETE FROM " + table + " WHERE ";
  if (m_dbVersion >= 2.0f && table.find(DB_M_SETOFCODES) != std::string::npos)
    sql += std::string(kMCondition) + " AND ";
  for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : "") + QuoteText(conditions[i], true);
  sql += kCommit;
  return sql;
}

long long CDbAdapter::Delete(const std::string& table, const CStringArray* conditions) {
  std::string sql;
  try {
    if (!conditions) throw std::out_of_range("delete conditions");
    sql = BuildDelete(table, *conditions);
  } catch (...) {
    return DB_RESULT_BUILD;
  }
  return Execute(sql.c_str(), false);
}

// ---- in-memory cache -------------------------------------------------------

int CDbAdapter::FindTableIndex(const std::string& name) const { return m_meta ? m_meta->FindTable(name) : -1; }

// The caller must hold m_loadedMutex. The keys are upper-case because BuildLoadStatement rewrites
// the metadata name before LoadTables stores it.
bool CDbAdapter::IsLoaded(const std::string& upperName) { return m_loaded.count(upperName) != 0; }

CMMDbTable* CDbAdapter::GetTable(const std::string& upperName) {
  if (!m_meta) return nullptr;
  {
    std::unique_lock lock(m_loadedMutex);
    // Returns at once when the table is already marked, and the predicate guards against spurious
    // wake-ups. A name that the metadata does not list is not marked, so such a call waits out the
    // whole limit. A marked table may still be empty, because LoadTables marks it after a failed
    // query as well.
    if (!m_loadedCv.wait_for(lock, std::chrono::milliseconds(g_tableWaitLimitMs),
                             [&] { return IsLoaded(upperName); }))
      return nullptr;
  }
  return TableNoWait(FindTableIndex(upperName));
}

CMMDbTable* CDbAdapter::GetTableAt(int position) {
  if (!m_meta || position < 0 || position >= m_meta->GetTableCount()) return nullptr;
  const std::string name = ToUpperAscii(m_meta->Info(position).name);
  {
    std::unique_lock lock(m_loadedMutex);
    if (!m_loadedCv.wait_for(lock, std::chrono::milliseconds(g_tableWaitLimitMs),
                             [&] { return IsLoaded(name); }))
      return nullptr;
  }
  return TableNoWait(position);
}

CMMDbTable* CDbAdapter::TableNoWait(int position) {
  // Hands out the table whether or not it is filled. LoadTable uses it to reach referenced tables
  // from within the loading itself.
  if (position < 0 || position >= static_cast<int>(m_tables.size())) return nullptr;
  return m_tables[static_cast<size_t>(position)].get();
}

std::string CDbAdapter::BuildLoadStatement(int position) {
  tagMMDbTableInfo& info = m_meta->Info(position);
  info.name = ToUpperAscii(info.name);
  const std::string& T = info.name;
  // Table references in the metadata count from 1, and values below 1 mean no table; the loops
  // below stop at the first such bucket.
  auto ref = [&](int oneBased) -> tagMMDbTableInfo& { return m_meta->Info(oneBased - 1); };
  std::string sql = "SELECT ";
  for (size_t i = 0; i < info.columns.size(); ++i) sql += (i ? ", " : "") + T + "." + info.columns[i];
  sql += " FROM " + T;
  const size_t nb = info.bucketColumns.size();
  // Suppose T has columns Id, x, y, Name and one bucket linking x to A and y to B, whose second
  // columns are Title and Label. Without the version filter the result is SELECT T.Id, T.x, T.y,
  // T.Name FROM T, A, B WHERE A.x = T.x AND B.y = T.y ORDER BY Title, Label, T.x, T.y, Name.
  for (size_t b = 0; b < nb && info.bucketTables2[b] >= 1; ++b) sql += ", " + ToUpperAscii(ref(info.bucketTables[b]).name);
  for (size_t b = 0; b < nb && info.bucketTables2[b] >= 1; ++b) sql += ", " + ToUpperAscii(ref(info.bucketTables2[b]).name);
  sql += " WHERE ";
  for (size_t b = 0; b < nb && info.bucketTables[b] >= 1; ++b)
    sql += ToUpperAscii(ref(info.bucketTables[b]).name) + "." + info.bucketColumns[b] + " = " + T + "." +
           info.bucketColumns[b] + " AND ";
  if (EqualsNoCase(T, DB_M_SETOFCODES)) sql += T + "." + "IsDelete = 0 " + " AND ";
  for (size_t b = 0; b < nb && info.bucketTables2[b] >= 1; ++b)
    sql += ToUpperAscii(ref(info.bucketTables2[b]).name) + "." + info.bucketColumns2[b] + " = " + T + "." +
           info.bucketColumns2[b] + " AND ";
  if (m_dbVersion >= 2.0f) {
    if (sql.find(DB_M_SETOFCODES) != std::string::npos)
      sql += kMCondition;
    else if (sql.find(DB_F_SETOFCODES) != std::string::npos)
      sql += kFCondition;
  }
  // Each condition above ends in " AND ", so the last one is cut off here, leaving one blank. If
  // no condition was written, the next line takes out the bare WHERE.
  if (sql.size() >= 5 && sql.compare(sql.size() - 5, 5, " AND ") == 0) sql.resize(sql.size() - 4);
  if (sql.size() >= 7 && sql.compare(sql.size() - 7, 7, " WHERE ") == 0) sql.replace(sql.size() - 7, 7, " ");
  sql += " ORDER BY ";
  // at(1) throws when a referenced table has fewer than two columns; LoadTables catches that and
  // loads the table as empty.
  for (size_t b = 0; b < nb && info.bucketTables[b] >= 1; ++b) sql += ref(info.bucketTables[b]).columns.at(1);
  for (size_t b = 0; b < nb && info.bucketTables2[b] >= 1; ++b)
    sql += ", " + ref(info.bucketTables2[b]).columns.at(1) + ", ";
  for (size_t c = 1; c + 1 < info.columns.size(); ++c) sql += T + "." + info.columns[c] + ", ";
  if (EqualsNoCase(T, DB_M_SETOFCODES) || EqualsNoCase(T, DB_F_SETOFCODES)) sql += "IsModel DESC, ";
  sql += info.columns.back();
  return sql;
}

bool CDbAdapter::LoadTables() {
  if (!m_meta) return false;
  for (int i = 0; i < m_meta->GetTableCount(); ++i) {
    // The stop flag is looked at between tables, so a running query is finished first. Tables
    // loaded up to then stay marked and usable.
    if (g_dbLoaderStop.load()) {
      g_dbLoaderState = 0;
      return false;
    }
    std::string sql;
    try {
      sql = BuildLoadStatement(i);
    } catch (...) {
      sql.clear();
    }
    // The table is filled before its name is entered under the mutex, so a waiting reader that
    // sees the name also sees the finished rows. Metadata order matters too: a table with
    // composite keys looks up rows of its referenced tables, which must have been loaded earlier.
    LoadTable(sql, i);
    {
      std::lock_guard lock(m_loadedMutex);
      m_loaded[m_meta->Info(i).name] = i;
    }
    // Wakes all waiters, because they may be waiting for different tables and each has to test its
    // own name.
    m_loadedCv.notify_all();
  }
  return true;
}

void CDbAdapter::LoadTable(const std::string& sql, int position) {
  CMMDbTable& table = *m_tables.at(static_cast<size_t>(position));
  const tagMMDbTableInfo& info = m_meta->Info(position);
  table.m_position = position;
  table.m_meta = m_meta.get();
  table.m_adapter = this;
  // Sized from the metadata first, so each early return below leaves the columns present but
  // empty.
  table.m_columns.assign(info.columns.size(), {});
  table.m_buckets.assign(info.bucketColumns.size(), {});
  if (sql.empty()) return;

  CDbConn* conn = CDbConn::GetDbConnection("");
  if (!conn) return;
  CDbConnRelease release(conn);
  char** result = nullptr;
  int rows = 0, cols = 0;
  int rc = sqlite3_get_table(conn->Handle(), sql.c_str(), &result, &rows, &cols, nullptr);
  if (rc != SQLITE_OK) {
    if (result) sqlite3_free_table(result);
    CDbEngineException e(rc, "Query execution failed!");
    return;  // the table stays empty; loading goes on with the next one
  }
  // sqlite3_get_table reports no columns when the query has no rows; the columns sized above then
  // stay as they are.
  if (cols == 0) {
    sqlite3_free_table(result);
    return;
  }
  table.m_columns.assign(static_cast<size_t>(cols), {});
  for (auto& column : table.m_columns) column.reserve(static_cast<size_t>(rows));
  const size_t nb = info.bucketColumns.size();
  // Positions of each bucket's key columns in the result, found by header name without regard to
  // case; -1 marks a column that the result does not have.
  std::vector<int> key1(nb, -1), key2(nb, -1);
  for (size_t b = 0; b < nb; ++b)
    for (int c = 0; c < cols; ++c) {
      const std::string header = result[c] ? result[c] : "";
      if (EqualsNoCase(header, info.bucketColumns[b]))
        key1[b] = c;
      else if (!info.bucketColumns2[b].empty() && EqualsNoCase(header, info.bucketColumns2[b]))
        key2[b] = c;
    }
  // Composite keys: the multiplier follows the row counts actually cached in
  // the referenced tables, so that a grown table cannot make keys collide.
  for (size_t b = 0; b < nb; ++b) {
    if (!table.IsComposite(b)) continue;
    const CMMDbTable* r1 = TableNoWait(info.bucketTables[b] - 1);
    const CMMDbTable* r2 = TableNoWait(info.bucketTables2[b] - 1);
    size_t larger = std::max(r1 ? r1->RowCount() : 0, r2 ? r2->RowCount() : 0);
    larger = std::max<size_t>(larger, static_cast<size_t>(std::max(
                                          m_meta->Info(info.bucketTables[b] - 1).RecordCount,
                                          m_meta->Info(info.bucketTables2[b] - 1).RecordCount)));
    // The multiplier has one zero more than the larger count has digits: 350 rows give three
    // digits and a multiplier of 10000, well above any row number. The metadata's RecordCount
    // serves as a lower bound when fewer rows are cached.
    int digits = 1;
    for (size_t v = larger; v >= 10; v /= 10) ++digits;
    int64_t m = 1;
    for (int d = 0; d < digits + 1; ++d) m *= 10;
    table.m_multiplier = m;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const char* v = result[(r + 1) * cols + c];
      table.m_columns[static_cast<size_t>(c)].emplace_back(v ? v : "");
    }
    for (size_t b = 0; b < nb; ++b) {
      if (key1[b] < 0) continue;
      const std::string& v1 = table.m_columns[static_cast<size_t>(key1[b])].back();
      if (!table.IsComposite(b)) {
        // The key is the column's integer value and the entry is the row number: "42" in row 5
        // adds 5 to bucket key 42. Rows with the same key keep the order of the query, and text
        // that is not a number counts as 0.
        table.m_buckets[b][std::atoll(v1.c_str())].push_back(r);
        continue;
      }
      if (key2[b] < 0) continue;
      const CMMDbTable* r1 = TableNoWait(info.bucketTables[b] - 1);
      const CMMDbTable* r2 = TableNoWait(info.bucketTables2[b] - 1);
      // Finds the row of a referenced table through that table's own bucket on the same column
      // name, taking the first row for the value. It gives -1 when the table has no such bucket or
      // no such key, which is also the case while it has not been loaded.
      auto lookup = [](const CMMDbTable* t, const std::string& column, const std::string& value) -> int {
        if (!t) return -1;
        const tagMMDbTableInfo& ti = t->Info();
        for (size_t k = 0; k < ti.bucketColumns.size() && k < t->m_buckets.size(); ++k) {
          if (!EqualsNoCase(ti.bucketColumns[k], column)) continue;
          auto it = t->m_buckets[k].find(std::atoll(value.c_str()));
          if (it == t->m_buckets[k].end() || it->second.empty()) return -1;
          return it->second.front();
        }
        return -1;
      };
      const std::string h1 = result[key1[b]] ? result[key1[b]] : "";
      const std::string h2 = result[key2[b]] ? result[key2[b]] : "";
      const std::string& v2 = table.m_columns[static_cast<size_t>(key2[b])].back();
      const int row1 = lookup(r1, h1, v1);
      const int row2 = lookup(r2, h2, v2);
      // A row whose two references cannot both be found stays in the columns but is entered in no
      // list of this bucket.
      if (row1 < 0 || row2 < 0) continue;
      const int64_t key = table.MakeCompositeKey(row1, row2);
      table.m_buckets[b][key].push_back(r);
      // From here on columns 1 and 2 hold row numbers of the referenced tables: rows 2 and 0 are
      // stored as "2" and "0". v1 and v2 may refer to these very strings, so the overwrite has to
      // follow both lookups.
      table.m_columns.at(1).back() = std::to_string(row1);
      table.m_columns.at(2).back() = std::to_string(row2);
    }
  }
  sqlite3_free_table(result);
}

}  // namespace irdb
