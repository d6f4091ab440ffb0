// A thin layer over the ODBC API in the shape the gallery code expects of a
// database class library: one connection (`CDatabase`) that runs direct
// statements, and record sets (`CRecordset`) that select bound columns from a
// table list with a filter, a sort and bound parameters, and append, change
// and delete rows.
//
// A record set is a snapshot: opening it reads every selected row into
// memory and releases the statement at once, so no cursor stays open while
// the same connection writes. Rows of a one-table record set are changed and
// deleted through the table's rowid, which the snapshot carries hidden.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace gallery {

// A driver error: the SQL state and the driver's text.
class CDBException : public std::runtime_error {
 public:
  CDBException(std::string state, const std::string& text)
      : std::runtime_error(text), m_state(std::move(state)) {}
  const std::string& GetState() const { return m_state; }

 private:
  std::string m_state;
};

// A parameter or column value: a long, a text, or null.
using CDbValue = std::variant<std::monostate, long, std::string>;

class CDatabase {
 public:
  CDatabase();
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Opens the connection. The connect text may carry the "ODBC;" prefix of
  // the class-library form, which ODBC itself does not know. False with an
  // error text when the driver refuses.
  bool OpenEx(const std::string& connect);
  void Close();
  bool IsOpen() const { return m_dbc != nullptr; }
  const std::string& GetLastError() const { return m_lastError; }

  // Runs one statement; throws CDBException on a driver error. Returns the
  // number of rows it changed.
  long ExecuteSQL(const std::string& sql, const std::vector<CDbValue>& params = {});

  // Runs a query and returns all rows (used by record sets). Throws
  // CDBException on a driver error.
  std::vector<std::vector<CDbValue>> Query(const std::string& sql,
                                           const std::vector<CDbValue>& params,
                                           std::size_t columns);

  // Transactions: while one runs, statements are not committed one by one.
  bool BeginTrans();
  bool CommitTrans();
  bool Rollback();
  bool InTransaction() const { return m_inTrans; }

 private:
  void* Stmt(const std::string& sql, const std::vector<CDbValue>& params);
  // Statements are prepared once per text and kept for the next run of the
  // same text (an import runs the same few statements thousands of times).
  // A statement is taken out while it runs, so two threads never share one.
  void* TakePrepared(const std::string& sql);
  void GiveBack(const std::string& sql, void* stmt);
  void FreePrepared();
  friend struct CStmtLease;
  std::vector<std::pair<std::string, void*>> m_prepared;
  std::mutex m_preparedMutex;
  void* m_env = nullptr;
  void* m_dbc = nullptr;
  bool m_inTrans = false;
  std::string m_lastError;
};

class CRecordset {
 public:
  enum { snapshot = 1 };
  // Open options: appendOnly opens for AddNew without reading any row.
  enum : unsigned { none = 0, appendOnly = 0x8 };
  explicit CRecordset(CDatabase* db) : m_pDatabase(db) {}
  virtual ~CRecordset() = default;
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  std::string m_strFilter;
  std::string m_strSort;

  // Runs the default statement; true when it ran. Driver errors are kept as
  // the last error and reported as false.
  bool Open(unsigned options = none);
  // Reads at most this many rows (0: all); for the first row of a sort.
  void SetRowLimit(std::size_t rows) { m_rowLimit = rows; }
  bool IsOpen() const { return m_open; }
  void Close();
  bool IsEOF() const { return !m_open || m_pos >= m_rows.size(); }
  bool IsBOF() const { return !m_open || m_rows.empty(); }
  void MoveNext();
  void MoveFirst();
  std::size_t GetRecordCount() const { return m_rows.size(); }
  // Runs the statement again with the current filter and parameters.
  bool Requery();

  // Appending: AddNew gives every bound column an explicit empty value
  // (-1 for longs, "" for texts); Update inserts the row.
  void AddNew();
  // Changing: Edit on the current row; Update writes every bound column.
  void Edit();
  // True when the row was written (the class library's "1").
  bool Update();
  // Deletes the current row; false when there is none or the driver fails.
  bool Delete();

  const std::string& GetLastError() const { return m_lastError; }
  CDatabase* GetDatabase() const { return m_pDatabase; }

  virtual std::string GetDefaultSQL() const = 0;  // the table list
  // The statement that Open runs, with "?" where parameters go.
  std::string GetSelectSQL() const;

 protected:
  // Called by the constructors of the concrete record sets, in column order.
  void BindLong(const char* column, long* member) { m_binds.push_back({column, member, nullptr}); }
  void BindText(const char* column, std::string* member) {
    m_binds.push_back({column, nullptr, member});
  }
  void BindParamLong(long* member) { m_params.push_back({"", member, nullptr}); }
  void BindParamText(std::string* member) { m_params.push_back({"", nullptr, member}); }
  void ClearParams() { m_params.clear(); }

  CDatabase* m_pDatabase;

 private:
  struct Binding {
    std::string column;
    long* l;
    std::string* s;
  };
  bool SingleTable() const;
  std::string TableName() const;
  bool Run();
  void Load();
  std::vector<CDbValue> ParamValues() const;
  CDbValue RowId() const;

  std::vector<Binding> m_binds;
  std::vector<Binding> m_params;
  std::vector<std::vector<CDbValue>> m_rows;  // bound columns, then rowid for one table
  std::size_t m_pos = 0;
  std::size_t m_rowLimit = 0;
  bool m_open = false;
  enum { NONE, ADDING, EDITING } m_mode = NONE;
  std::string m_lastError;
};

// Quotes nothing: the statements of the gallery are built from fixed texts
// and numbers; names always go in as bound parameters.
}  // namespace gallery
