// The process's one connection to the component database. Every acquisition
// reopens the file, so a changed path or a file replaced on disk takes effect
// at once. The in-use flag serialises the start-up loader and the UI thread.
#pragma once

#include <sqlite3.h>

#include <string>

namespace irdb {

extern const char* const DB_DEFAULT_FILE_NAME;  // "ComponentDatabase.db"

class CDbConn {
 public:
  // Opens the given file (empty: the current one, else the default file in
  // the "Database Path" folder) and returns the connection with its in-use
  // flag set, or null. The caller clears the flag with SetInUse(false).
  static CDbConn* GetDbConnection(const std::string& path);
  // The engine handle of the current connection, acquiring one when needed.
  static sqlite3* GetDbHandle();
  static std::string GetDbPath();
  static void SetInUse(bool inUse);
  static bool IsInUse();
  static bool CloseDbHandle();
  static bool CloseDbConnection();
  static void DropConnection();
  static bool CheckDBIntegrity();
  // Whether a connection object exists (for the callers that switch files).
  static bool Exists();

  sqlite3* Handle() const { return m_handle; }
  const std::string& Path() const { return m_path; }

  // Limits of the waits, in milliseconds (tests shorten them).
  static void SetInUseWaitLimit(int ms);
  static void SetBusyTimeout(int ms);

 private:
  explicit CDbConn(std::string path) : m_path(std::move(path)) {}

  std::string m_path;
  sqlite3* m_handle = nullptr;
};

// Clears the in-use flag when it leaves scope, on every path.
class CDbConnRelease {
 public:
  explicit CDbConnRelease(CDbConn* conn) : m_conn(conn) {}
  ~CDbConnRelease() {
    if (m_conn) CDbConn::SetInUse(false);
  }
  CDbConnRelease(const CDbConnRelease&) = delete;
  CDbConnRelease& operator=(const CDbConnRelease&) = delete;

 private:
  CDbConn* m_conn;
};

}  // namespace irdb
