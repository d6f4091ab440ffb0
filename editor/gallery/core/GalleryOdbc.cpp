/*
 * Runs SQL text through ODBC statement handles and maps the rows onto member variables of record
 * sets. A record set builds its statement from its bindings, filter and sort, and `Query` returns
 * the rows as text or null, which `Load` converts into the bound members; `Update` and `Delete` go
 * back through `ExecuteSQL`. Both paths get an executed handle from `Stmt` and hold it in a lease,
 * which returns it to the connection's list of prepared statements or frees it. Driver errors
 * travel as `CDBException` inside the connection and become a false result plus a last error in
 * the record set.
 */
#include "GalleryOdbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace gallery {
namespace {

// Diagnostic records are numbered from 1, so two of them give a text like "first; second".
// `stateOut` receives the state of the first record only, because later ones no longer find it
// empty.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string* stateOut = nullptr) {
  std::string text;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR msg[1024];
  SQLSMALLINT len = 0;
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i) {
    if (stateOut && stateOut->empty()) *stateOut = reinterpret_cast<char*>(state);
    if (!text.empty()) text += "; ";
    text += reinterpret_cast<char*>(msg);
  }
  if (text.empty()) text = "ODBC call failed";
  return text;
}

bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Reads the diagnostics before throwing: unwinding may free the handle, and its records go with
// it.
[[noreturn]] void Throw(SQLSMALLINT type, SQLHANDLE handle) {
  std::string state;
  std::string text = Diagnostics(type, handle, &state);
  throw CDBException(state, text);
}

// Frees the handle on any exit from `Stmt` by exception; setting `h` to null passes ownership on.
struct StmtGuard {
  SQLHSTMT h;
  ~StmtGuard() {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

// Statements kept per connection.
constexpr std::size_t kPreparedKept = 24;

}  // namespace

// A statement that ran: given back to its connection for the next run of
// the same text when it ran to the end, freed when an error left it.
struct CStmtLease {
  CDatabase* db;
  // A reference, so the caller's text must outlive the lease; the destructor uses it as the key
  // when it gives the handle back.
  const std::string& sql;
  SQLHSTMT h;
  // Stays false until the last driver call has succeeded, so an exception on the way frees the
  // handle instead of keeping it.
  bool ok = false;
  ~CStmtLease() {
    if (!h) return;
    // Closing the cursor makes the handle ready to execute again. Resetting the parameters drops
    // the pointers to the values and lengths of this run, which are gone by the next one.
    if (ok && SQL_SUCCEEDED(SQLFreeStmt(h, SQL_CLOSE)) && SQL_SUCCEEDED(SQLFreeStmt(h, SQL_RESET_PARAMS)))
      db->GiveBack(sql, h);
    else
      SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

// Removes the entry it finds, so the caller owns the handle from here on. Null means that the text
// has to be prepared anew.
void* CDatabase::TakePrepared(const std::string& sql) {
  std::lock_guard<std::mutex> lock(m_preparedMutex);
  for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
    if (it->first == sql) {
      void* h = it->second;
      m_prepared.erase(it);
      return h;
    }
  }
  return nullptr;
}

// Entries are added at the back and taken out for each run, so the front one has gone unused
// longest. With 24 entries kept, the next one given back pushes out the front. The same text can
// be present twice when two runs of it overlapped.
void CDatabase::GiveBack(const std::string& sql, void* stmt) {
  void* evicted = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_preparedMutex);
    if (m_prepared.size() >= kPreparedKept) {
      evicted = m_prepared.front().second;
      m_prepared.erase(m_prepared.begin());
    }
    m_prepared.emplace_back(sql, stmt);
  }
  // Freed after the lock is released, so other threads do not wait for the driver.
  if (evicted) SQLFreeHandle(SQL_HANDLE_STMT, evicted);
}

// Swaps the list out under the lock and frees the handles afterwards. `Close` calls this first,
// since statement handles belong to the connection and must go before it.
void CDatabase::FreePrepared() {
  std::vector<std::pair<std::string, void*>> all;
  {
    std::lock_guard<std::mutex> lock(m_preparedMutex);
    all.swap(m_prepared);
  }
  for (auto& p : all) SQLFreeHandle(SQL_HANDLE_STMT, p.second);
}

CDatabase::CDatabase() = default;
CDatabase::~CDatabase() { Close(); }

bool CDatabase::OpenEx(const std::string& connect) {
  Close();
  std::string text = connect;
  // Drops the five characters of the prefix only when they stand at the very start.
  if (text.rfind("ODBC;", 0) == 0) text.erase(0, 5);
  SQLHENV env = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    m_lastError = "Could not allocate the ODBC environment";
    return false;
  }
  // ODBC requires the version to be set on the environment before a connection handle can be
  // allocated from it.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    m_lastError = "Could not allocate the ODBC connection";
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN r =
      SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                       SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  if (!Ok(r)) {
    // The error text has to be read here, while the connection handle still exists.
    m_lastError = Diagnostics(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  // The members are set only after a successful connect, so `IsOpen` stays false after every
  // failure above.
  m_env = env;
  m_dbc = dbc;
  m_inTrans = false;
  m_lastError.clear();
  return true;
}

void CDatabase::Close() {
  FreePrepared();
  if (m_dbc) {
    // A driver refuses to disconnect while a transaction is open, so unfinished work is rolled
    // back first.
    if (m_inTrans) Rollback();
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
  }
  if (m_env) {
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = nullptr;
  }
}

// Returns a handle that has already been executed and that the caller must release; on an
// exception the guard has freed it. Parameters are bound by position, so `params[0]` fills the
// first "?".
void* CDatabase::Stmt(const std::string& sql, const std::vector<CDbValue>& params) {
  if (!m_dbc) throw CDBException("08003", "Connection not open");
  SQLHSTMT h = static_cast<SQLHSTMT>(TakePrepared(sql));
  StmtGuard guard{h};
  if (!h) {
    // No statement handle exists yet, so the driver reports this error on the connection.
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &h))) Throw(SQL_HANDLE_DBC, m_dbc);
    guard.h = h;
    if (!Ok(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
      Throw(SQL_HANDLE_STMT, h);
  }
  // The values must stay put until the statement has run: they live in
  // `params`, which the caller keeps for that long.
  static SQLLEN nullInd = SQL_NULL_DATA;
  // Sized once before the loop, because the driver keeps the address of each element until the
  // statement executes.
  std::vector<SQLLEN> lenStore(params.size());
  std::vector<SQLLEN>* lens = &lenStore;
  for (std::size_t i = 0; i < params.size(); ++i) {
    SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN r;
    if (const long* l = std::get_if<long>(&params[i])) {
      r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                           const_cast<long*>(l), 0, nullptr);
    } else if (const std::string* s = std::get_if<std::string>(&params[i])) {
      (*lens)[i] = static_cast<SQLLEN>(s->size());
      // An empty text is declared with column size 1, since a driver may reject 0; the length
      // indicator still says 0, so an empty text arrives and not a null.
      r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                           s->size() ? s->size() : 1, 0, const_cast<char*>(s->data()),
                           static_cast<SQLLEN>(s->size()), &(*lens)[i]);
    } else {
      r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, nullptr, 0,
                           &nullInd);
    }
    if (!Ok(r)) Throw(SQL_HANDLE_STMT, h);
  }
  SQLRETURN r = SQLExecute(h);
  // ODBC 3 returns SQL_NO_DATA for an update or delete that matches no row, which is not an error
  // here.
  if (!Ok(r) && r != SQL_NO_DATA) Throw(SQL_HANDLE_STMT, h);
  guard.h = nullptr;
  return h;
}

long CDatabase::ExecuteSQL(const std::string& sql, const std::vector<CDbValue>& params) {
  CStmtLease lease{this, sql, static_cast<SQLHSTMT>(Stmt(sql, params))};
  SQLLEN count = 0;
  SQLRowCount(lease.h, &count);
  lease.ok = true;
  return static_cast<long>(count);
}

// `columns` must match the select list, as each row is read by position up to that number. Any
// exception leaves the lease unmarked, so a half-read statement is not reused.
std::vector<std::vector<CDbValue>> CDatabase::Query(const std::string& sql,
                                                    const std::vector<CDbValue>& params,
                                                    std::size_t columns) {
  CStmtLease lease{this, sql, static_cast<SQLHSTMT>(Stmt(sql, params))};
  // Owns nothing; the lease above releases the handle.
  struct {
    SQLHSTMT h;
  } guard{lease.h};
  std::vector<std::vector<CDbValue>> rows;
  for (;;) {
    SQLRETURN r = SQLFetch(guard.h);
    if (r == SQL_NO_DATA) break;
    if (!Ok(r)) Throw(SQL_HANDLE_STMT, guard.h);
    // Every value starts as null, and only columns with data are overwritten.
    std::vector<CDbValue> row(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      SQLUSMALLINT n = static_cast<SQLUSMALLINT>(c + 1);
      // Read every column as text, the driver converts; a long is parsed.
      std::string value;
      char buf[512];
      SQLLEN ind = 0;
      bool isNull = false;
      for (;;) {
        // Each call continues where the last one stopped in the same column. A text of 1200
        // characters comes as 511, 511 and 178, since the terminator takes one byte of the buffer.
        r = SQLGetData(guard.h, n, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (r == SQL_NO_DATA) break;
        if (!Ok(r)) Throw(SQL_HANDLE_STMT, guard.h);
        if (ind == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        // For a truncated piece the driver reports the length that was left before this call, or
        // SQL_NO_TOTAL, so the buffer size decides how much is appended.
        std::size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                              ? sizeof buf - 1
                              : static_cast<std::size_t>(ind);
        value.append(buf, got);
        if (r == SQL_SUCCESS) break;
      }
      if (!isNull) row[c] = std::move(value);
    }
    rows.push_back(std::move(row));
  }
  lease.ok = true;
  return rows;
}

// Transactions do not nest: a second call returns false and leaves the running one as it is.
bool CDatabase::BeginTrans() {
  if (!m_dbc || m_inTrans) return false;
  if (!Ok(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    return false;
  m_inTrans = true;
  return true;
}

bool CDatabase::CommitTrans() {
  if (!m_dbc || !m_inTrans) return false;
  bool ok = Ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT));
  // Auto-commit comes back whatever the commit returned; the result reflects the commit alone.
  SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  m_inTrans = false;
  return ok;
}

bool CDatabase::Rollback() {
  if (!m_dbc || !m_inTrans) return false;
  bool ok = Ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK));
  SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  m_inTrans = false;
  return ok;
}

// ---- record sets ----

bool CRecordset::SingleTable() const { return GetDefaultSQL().find(',') == std::string::npos; }

// The name already carries its brackets, such as "[BUTTONS]". It is one table only when
// `SingleTable` holds, which `Update` and `Delete` check first.
std::string CRecordset::TableName() const { return GetDefaultSQL(); }

// Reads the members through their pointers at the moment of the run, so they must be set before
// `Open` or `Requery`. A filter "1=0" sends nothing even when a parameter is bound.
std::vector<CDbValue> CRecordset::ParamValues() const {
  std::vector<CDbValue> values;
  // Only a filter with markers takes the parameters.
  std::size_t markers = 0;
  for (char c : m_strFilter)
    if (c == '?') ++markers;
  for (std::size_t i = 0; i < m_params.size() && i < markers; ++i) {
    if (m_params[i].l)
      values.emplace_back(*m_params[i].l);
    else
      values.emplace_back(*m_params[i].s);
  }
  return values;
}

bool CRecordset::Run() {
  m_rows.clear();
  m_pos = 0;
  m_mode = NONE;
  if (!m_pDatabase || !m_pDatabase->IsOpen()) {
    m_lastError = "Connection not open";
    return false;
  }
  const bool single = SingleTable();
  const std::string sql = GetSelectSQL();
  try {
    // A one-table statement ends with the rowid, hence one column more than there are bindings.
    m_rows = m_pDatabase->Query(sql, ParamValues(), m_binds.size() + (single ? 1 : 0));
  } catch (const CDBException& e) {
    m_lastError = e.what();
    return false;
  }
  Load();
  return true;
}

// For the categories with the filter "1=0" this gives "SELECT [CAT_ID],[CAT_NAME],rowid FROM
// [CATEGORIES] WHERE 1=0". The rowid must stay last, because `RowId` takes the last value of a
// row.
std::string CRecordset::GetSelectSQL() const {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < m_binds.size(); ++i) {
    if (i) sql += ',';
    sql += '[' + m_binds[i].column + ']';
  }
  if (SingleTable()) sql += ",rowid";
  sql += " FROM " + GetDefaultSQL();
  if (!m_strFilter.empty()) sql += " WHERE " + m_strFilter;
  if (!m_strSort.empty()) sql += " ORDER BY " + m_strSort;
  if (m_rowLimit) sql += " LIMIT " + std::to_string(m_rowLimit);
  return sql;
}

bool CRecordset::Open(unsigned options) {
  Close();
  // The set is open but holds no rows, so `IsEOF` is true and only `AddNew` can lead to a
  // successful `Update`.
  if (options & appendOnly) {
    m_open = m_pDatabase && m_pDatabase->IsOpen();
    if (!m_open) m_lastError = "Connection not open";
    return m_open;
  }
  m_open = Run();
  return m_open;
}

// A failed run closes the set, and its earlier rows are gone.
bool CRecordset::Requery() {
  if (!m_open) return false;
  m_open = Run();
  return m_open;
}

void CRecordset::Close() {
  m_open = false;
  m_rows.clear();
  m_pos = 0;
  m_mode = NONE;
}

void CRecordset::Load() {
  // Past the last row the bound members keep the values they had, so callers must test `IsEOF`.
  if (m_pos >= m_rows.size()) return;
  const auto& row = m_rows[m_pos];
  for (std::size_t i = 0; i < m_binds.size(); ++i) {
    const CDbValue& v = row[i];
    const std::string* s = std::get_if<std::string>(&v);
    if (m_binds[i].l) {
      // An empty long reads as -1, the gallery's "none".
      long value = -1;
      if (s && !s->empty()) {
        try {
          value = std::stol(*s);
        } catch (const std::exception&) {
          value = -1;
        }
      }
      *m_binds[i].l = value;
    } else {
      *m_binds[i].s = s ? *s : std::string();
    }
  }
}

void CRecordset::MoveNext() {
  if (m_pos < m_rows.size()) ++m_pos;
  // Moving drops a pending `AddNew` or `Edit`.
  m_mode = NONE;
  Load();
}

void CRecordset::MoveFirst() {
  m_pos = 0;
  m_mode = NONE;
  Load();
}

void CRecordset::AddNew() {
  for (auto& b : m_binds) {
    if (b.l)
      *b.l = -1;
    else
      *b.s = std::string();
  }
  m_mode = ADDING;
}

void CRecordset::Edit() { m_mode = IsEOF() ? NONE : EDITING; }

bool CRecordset::Update() {
  auto mode = m_mode;
  // Cleared before anything can fail, so each `Update` needs its own `AddNew` or `Edit`. The
  // snapshot is not changed by the write; `Requery` shows the new values.
  m_mode = NONE;
  if (!m_open || !SingleTable() || mode == NONE) {
    m_lastError = "Nothing to update";
    return false;
  }
  std::vector<CDbValue> values;
  for (auto& b : m_binds) {
    if (b.l)
      values.emplace_back(*b.l);
    else
      values.emplace_back(*b.s);
  }
  std::string sql;
  if (mode == ADDING) {
    std::string cols, marks;
    for (std::size_t i = 0; i < m_binds.size(); ++i) {
      if (i) {
        cols += ',';
        marks += ',';
      }
      cols += '[' + m_binds[i].column + ']';
      marks += '?';
    }
    sql = "INSERT INTO " + TableName() + " (" + cols + ") VALUES (" + marks + ")";
  } else {
    sql = "UPDATE " + TableName() + " SET ";
    for (std::size_t i = 0; i < m_binds.size(); ++i) {
      if (i) sql += ',';
      sql += '[' + m_binds[i].column + "]=?";
    }
    sql += " WHERE rowid=?";
    // The rowid fills the last "?", after one value for each column.
    values.push_back(RowId());
  }
  try {
    return m_pDatabase->ExecuteSQL(sql, values) == 1;
  } catch (const CDBException& e) {
    m_lastError = e.what();
    return false;
  }
}

// Needs a current row of a one-table set. A null rowid is bound as null and matches no row, so the
// write then returns false.
CDbValue CRecordset::RowId() const {
  const std::string* s = std::get_if<std::string>(&m_rows[m_pos].back());
  return s ? CDbValue(std::stol(*s)) : CDbValue();
}

// The row stays in the snapshot and the position does not move; the caller goes on with
// `MoveNext`.
bool CRecordset::Delete() {
  m_mode = NONE;
  if (IsEOF() || !SingleTable()) return false;
  try {
    return m_pDatabase->ExecuteSQL("DELETE FROM " + TableName() + " WHERE rowid=?", {RowId()}) == 1;
  } catch (const CDBException& e) {
    m_lastError = e.what();
    return false;
  }
}

}  // namespace gallery
