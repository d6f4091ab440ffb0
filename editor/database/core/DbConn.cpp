/*
 * Keeps a single SQLite connection object for the process and hands it to one holder at a time. An
 * acquisition waits for the in-use flag, settles the path, checks the file, closes the old handle
 * and opens a new one; the holder must then clear the flag so the next waiter can go on. A failed
 * open drops the object, clears the flag and posts the not-available state. The flag and the
 * object have separate mutexes, and the flag's is never held while the object's is being taken.
 */
#include "DbConn.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "DbException.h"
#include "DbHost.h"
#include "logbrook/Logbrook.h"

namespace irdb {

const char* const DB_DEFAULT_FILE_NAME = "ComponentDatabase.db";

namespace {
std::recursive_mutex g_connMutex;  // guards the pointer and the object's fields
std::mutex g_flagMutex;
std::condition_variable g_flagCv;
bool g_inUse = false;
std::unique_ptr<CDbConn> g_conn;
// 1000000 ms is nearly 17 minutes, so a waiter gives up only after a very long hold.
int g_inUseWaitLimitMs = 1000000;
int g_busyTimeoutMs = 2000;

void PostNotAvailable() { DbHost().PostMainWindowMessage(DB_MSG_STATE, 0, DB_STATE_NOT_AVAILABLE); }

// Opens the file for reading, so one that exists but cannot be read also counts as missing.
bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
}  // namespace

void CDbConn::SetInUseWaitLimit(int ms) { g_inUseWaitLimitMs = ms; }
void CDbConn::SetBusyTimeout(int ms) { g_busyTimeoutMs = ms; }

bool CDbConn::Exists() {
  std::lock_guard lock(g_connMutex);
  return g_conn != nullptr;
}

// A timeout returns null and leaves the flag alone, since another holder still owns it. Failures
// after the flag is taken must clear it, or later callers would wait out the whole limit.
CDbConn* CDbConn::GetDbConnection(const std::string& pathArg) {
  // Take the flag first: waiting for it and setting it are one step, so two
  // threads can never both hold the connection.
  {
    std::unique_lock lock(g_flagMutex);
    if (!g_flagCv.wait_for(lock, std::chrono::milliseconds(g_inUseWaitLimitMs),
                           [] { return !g_inUse; })) {
      KP_LOG(logbrook::LOG_ERROR, "CDbConn::GetDbConnection", "Database Connection in use.");
      return nullptr;
    }
    g_inUse = true;
  }
  bool failed = false;
  {
    std::lock_guard lock(g_connMutex);
    try {
      std::string path = pathArg;
      // An empty path means the default file only while no object exists; otherwise the remembered
      // path is reused. A folder of "/data" gives "/data/ComponentDatabase.db".
      if (!g_conn && path.empty()) {
        std::string folder = DbHost().GetDatabaseFolder();
        path = folder + "/" + DB_DEFAULT_FILE_NAME;
      } else if (g_conn && !path.empty()) {
        g_conn->m_path = path;
      } else if (g_conn) {
        path = g_conn->m_path;
      }
      if (!FileExists(path)) {
        KP_LOG(logbrook::LOG_ERROR, "CDbConn::GetDbConnection", "Database File not Found");
        throw CDbEngineException(SQLITE_NOTFOUND, "Database not available");
      }
      if (!g_conn) g_conn.reset(new CDbConn(path));
      if (g_conn->m_handle) {
        // The _v2 close also accepts a handle with unfinished statements and frees it once they
        // are finalized, so reopening is not held up by them.
        sqlite3_close_v2(g_conn->m_handle);
        g_conn->m_handle = nullptr;
      }
      sqlite3* handle = nullptr;
      int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                               nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(handle, g_busyTimeoutMs);
        // The engine opens lazily; read the header now so that a file that is
        // not a database is found here and not in the middle of a statement.
        rc = sqlite3_exec(handle, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
        // Only SQLITE_NOTADB rejects the file here; after another result, such as busy, the handle
        // is still handed out.
        if (rc == SQLITE_NOTADB) {
          sqlite3_close_v2(handle);
          throw CDbEngineException(SQLITE_NOTADB, " Database is corrupt!");
        }
        g_conn->m_handle = handle;
        return g_conn.get();
      }
      // SQLite usually sets the handle even when opening fails, so it has to be closed here too.
      if (handle) sqlite3_close_v2(handle);
      if (rc == SQLITE_NOTADB) throw CDbEngineException(SQLITE_NOTADB, " Database is corrupt!");
      throw CDbEngineException(rc, "Database could not be opened");
    } catch (const CDatabaseException&) {
      failed = true;
    } catch (...) {
      failed = true;
    }
    // Dropping the object also forgets its path, so the next call with an empty path starts from
    // the default file.
    if (failed && g_conn) {
      if (g_conn->m_handle) sqlite3_close_v2(g_conn->m_handle);
      g_conn.reset();
    }
  }
  SetInUse(false);
  PostNotAvailable();
  return nullptr;
}

// Returns an open handle at once without looking at the in-use flag. Otherwise it acquires and
// releases a connection, then reads the handle again under the lock because another thread may
// have changed it in between.
sqlite3* CDbConn::GetDbHandle() {
  {
    std::lock_guard lock(g_connMutex);
    if (g_conn && g_conn->m_handle) return g_conn->m_handle;
  }
  CDbConn* conn = GetDbConnection("");
  if (!conn) return nullptr;
  // Only the handle was asked for: do not keep the connection taken.
  SetInUse(false);
  std::lock_guard lock(g_connMutex);
  return g_conn ? g_conn->m_handle : nullptr;
}

std::string CDbConn::GetDbPath() {
  std::lock_guard lock(g_connMutex);
  return g_conn ? g_conn->m_path : std::string();
}

void CDbConn::SetInUse(bool inUse) {
  {
    std::lock_guard lock(g_flagMutex);
    g_inUse = inUse;
  }
  if (!inUse) g_flagCv.notify_all();
}

bool CDbConn::IsInUse() {
  std::lock_guard lock(g_flagMutex);
  return g_inUse;
}

// Keeps the object and its path, so a later acquisition with an empty path reopens the same file.
// Plain sqlite3_close refuses while statements are unfinished, and the handle then stays in place.
bool CDbConn::CloseDbHandle() {
  std::lock_guard lock(g_connMutex);
  if (!g_conn) return true;
  if (!g_conn->m_handle) return true;
  if (sqlite3_close(g_conn->m_handle) != SQLITE_OK) return false;
  g_conn->m_handle = nullptr;
  return true;
}

bool CDbConn::CloseDbConnection() {
  std::lock_guard lock(g_connMutex);
  if (!g_conn || !g_conn->m_handle) {
    KP_LOG(logbrook::LOG_ERROR, "CDbConn::CloseDbConnection", "Connection Handle is NULL.");
    return false;
  }
  if (sqlite3_close(g_conn->m_handle) != SQLITE_OK) {
    KP_LOG(logbrook::LOG_ERROR, "CDbConn::CloseDbConnection", "Connection Handle is in use.");
    return false;
  }
  g_conn->m_handle = nullptr;
  g_conn.reset();
  SetInUse(false);
  return true;
}

void CDbConn::DropConnection() {
  std::lock_guard lock(g_connMutex);
  if (g_conn && g_conn->m_handle) sqlite3_close_v2(g_conn->m_handle);
  g_conn.reset();
  // The flag belongs to the connection: it goes with it.
  SetInUse(false);
}

bool CDbConn::CheckDBIntegrity() {
  bool ok = false;
  try {
    sqlite3* handle = GetDbHandle();
    if (handle) {
      // A sound file yields the single row "ok". For other text the callback returns 1, which
      // makes sqlite3_exec stop with SQLITE_ABORT, so the comparison with SQLITE_OK fails.
      auto callback = [](void*, int columns, char** values, char**) -> int {
        return (columns > 0 && values[0] && std::string(values[0]) == "ok") ? 0 : 1;
      };
      ok = sqlite3_exec(handle, "PRAGMA integrity_check;", callback, nullptr, nullptr) == SQLITE_OK;
    }
  } catch (...) {
    // A check that could not run has not shown the file to be sound.
    ok = false;
  }
  if (!ok) {
    KP_LOG(logbrook::LOG_ERROR, "CDbConn::CheckDBIntegrity", "Database File is Corrupt.");
    DbHost().PostMainWindowMessage(DB_MSG_INTEGRITY, 0, 0);
  }
  return ok;
}

}  // namespace irdb
