#include "DbMaintainence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "DbAdapter.h"
#include "DbConn.h"
#include "DbHost.h"
#include "EditorDB.h"
#include "MMDbTable.h"
#include "logbrook/Logbrook.h"
#include "safefile/SafeFile.h"

namespace irdb {

namespace fs = std::filesystem;

namespace {
const char* const kTables[] = {"M_Brands", "M_DeviceTypes", "M_SetOfCodes", "M_Codes",
                               "M_CodeLink", "M_AKADeviceTypes", "M_AKACodeNames", "M_UniversalNames"};

std::string Quoted(const std::string& text) { return CDbAdapter::QuoteText(text, false); }

bool SamePath(const std::string& a, const std::string& b) {
  if (EqualsNoCase(a, b)) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Closes the live handle, retrying while the engine refuses.
bool CloseLiveHandle() {
  if (CDbConn::CloseDbHandle()) return true;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (CDbConn::CloseDbHandle()) return attempt < 2;
  }
  return false;
}

void WaitForLoader() {
  if (g_dbLoaderState.load() != -1) DbHost().WaitForDatabaseThread();
}

// A file the engine can read as a sound database, checked on a handle of its
// own so that a bad file never becomes the connection's file.
bool IsSoundDatabase(const std::string& path) {
  sqlite3* handle = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    auto callback = [](void* flag, int columns, char** values, char**) -> int {
      const bool good = columns > 0 && values[0] && std::strcmp(values[0], "ok") == 0;
      *static_cast<bool*>(flag) = good;
      return good ? 0 : 1;
    };
    bool rowOk = false;
    ok = sqlite3_exec(handle, "PRAGMA integrity_check;", callback, &rowOk, nullptr) == SQLITE_OK && rowOk;
  }
  if (handle) sqlite3_close_v2(handle);
  return ok;
}
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct tagHandle {
  sqlite3* db = nullptr;
  ~tagHandle() {
    if (db) sqlite3_close_v2(db);
  }
};

// Rows of a statement as texts.
std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(stmt);
  return rows;
}

// Column names in order, upper case; hidden (computed) columns marked "=".
std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : Rows(db, "PRAGMA table_xinfo(\"" + table + "\")"))
    if (row.size() > 6) names.push_back((row[6] != "0" ? "=" : "") + Upper(row[1]));
  return names;
}

struct tagCopyProgress {
  tagRestoreControl* control;
  long long calls = 0;
  long long expected = 1;
};

int OnCopyProgress(void* data) {
  auto* p = static_cast<tagCopyProgress*>(data);
  if (p->control->cancel.load()) {
    p->control->cancelled = true;
    return 1;
  }
  ++p->calls;
  p->control->percent.store(static_cast<int>(std::min<long long>(99, 100 * p->calls / p->expected)));
  return 0;
}
}  // namespace

namespace {
// The columns that hold a code's text; every other value is a name, a
// number or a short setting.
bool IsCodeColumn(const std::string& table, const std::string& column) {
  return EqualsNoCase(table, "M_Codes") &&
         (EqualsNoCase(column, "IRCode") || EqualsNoCase(column, "SerialCode") ||
          EqualsNoCase(column, "EthernetCode"));
}

std::int64_t LengthLimit(const std::string& table, const std::string& column) {
  return IsCodeColumn(table, column) ? MAX_BACKUP_CODE_BYTES : MAX_BACKUP_TEXT_BYTES;
}

// The longest value in bytes of each of `columns`, in one pass over the
// table. SQLITE_TOOBIG when a value exceeds the handle's length limit: the
// engine refuses it before reading it.
int LongestValues(sqlite3* db, const std::string& table, const std::vector<std::string>& columns,
                  std::vector<std::int64_t>& longest) {
  std::string sql = "SELECT ";
  for (size_t c = 0; c < columns.size(); ++c)
    sql += (c ? ", " : "") + std::string("max(length(CAST(\"") + columns[c] + "\" AS BLOB)))";
  sql += " FROM \"" + table + "\"";
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      longest.clear();
      for (size_t c = 0; c < columns.size(); ++c)
        longest.push_back(sqlite3_column_int64(stmt, static_cast<int>(c)));
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

bool CDbMaintainence::CheckBackupSize(const std::string& backup, std::string& reason) {
  reason.clear();
  std::error_code ec;
  std::uintmax_t size = fs::file_size(backup, ec);
  if (ec) {
    reason = "the file cannot be read";
    return false;
  }
  // A write-ahead log beside it is read as part of it.
  const std::uintmax_t log = fs::file_size(backup + "-wal", ec);
  if (!ec) size += log;
  if (size > MAX_BACKUP_BYTES) {
    reason = "it is larger than " + std::to_string(MAX_BACKUP_BYTES >> 20) +
             " MB, more than My Database can hold";
    return false;
  }
  return true;
}

bool CDbMaintainence::CheckBackupContent(const std::string& backup, std::string& reason) {
  reason.clear();
  tagHandle b;
  if (sqlite3_open_v2(backup.c_str(), &b.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    reason = "the file cannot be opened as a database";
    return false;
  }
  // No value longer than the longest allowed is ever read into memory.
  sqlite3_limit(b.db, SQLITE_LIMIT_LENGTH,
                static_cast<int>(std::max(MAX_BACKUP_CODE_BYTES, MAX_BACKUP_TEXT_BYTES) + 1));
  for (const char* table : kTables) {
    // The names as the table spells them (the schema check compared them).
    std::vector<std::string> columns;
    for (const auto& row : Rows(b.db, std::string("PRAGMA table_info(\"") + table + "\")"))
      if (row.size() > 1) columns.push_back(row[1]);
    std::vector<std::int64_t> longest;
    const int rc = LongestValues(b.db, table, columns, longest);
    if (rc != SQLITE_OK && rc != SQLITE_TOOBIG) {
      reason = std::string("the table ") + table + " cannot be read";
      return false;
    }
    if (rc == SQLITE_TOOBIG) {
      // Which column: each alone (only on this path).
      longest.assign(columns.size(), 0);
      for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<std::int64_t> one;
        longest[c] = LongestValues(b.db, table, {columns[c]}, one) == SQLITE_OK && !one.empty()
                         ? one[0]
                         : std::numeric_limits<std::int64_t>::max();
      }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::int64_t limit = LengthLimit(table, columns[c]);
      if (longest[c] > limit) {
        reason = std::string("the table ") + table + " holds a value of " + columns[c] +
                 " longer than " + std::to_string(limit) + " bytes";
        return false;
      }
    }
  }
  // Rows that point at what the backup lacks: the lists join on these, so
  // such a device would be restored and never shown.
  struct tagReference {
    const char* rows;
    const char* sql;
    const char* one;
    const char* many;
  } const references[] = {
      {"devices",
       "SELECT COUNT(*) FROM M_SetOfCodes WHERE BrandID IS NULL OR BrandID NOT IN "
       "(SELECT BrandID FROM M_Brands WHERE BrandID IS NOT NULL)",
       "device names a brand", "devices name brands"},
      {"devices",
       "SELECT COUNT(*) FROM M_SetOfCodes WHERE TypeID IS NULL OR TypeID NOT IN "
       "(SELECT TypeID FROM M_DeviceTypes WHERE TypeID IS NOT NULL)",
       "device names a device type", "devices name device types"},
      {"functions",
       "SELECT COUNT(*) FROM M_CodeLink WHERE SetOfCodesID IS NULL OR SetOfCodesID NOT IN "
       "(SELECT SetOfCodesID FROM M_SetOfCodes WHERE SetOfCodesID IS NOT NULL)",
       "function belongs to a device", "functions belong to devices"},
      {"functions",
       "SELECT COUNT(*) FROM M_CodeLink WHERE CodeID IS NULL OR CodeID NOT IN "
       "(SELECT CodeID FROM M_Codes WHERE CodeID IS NOT NULL)",
       "function names an IR code", "functions name IR codes"},
  };
  for (const tagReference& r : references) {
    const auto rows = Rows(b.db, r.sql);
    if (rows.empty() || rows[0].empty()) {
      reason = std::string("its ") + r.rows + " cannot be read";
      return false;
    }
    const long long dangling = std::atoll(rows[0][0].c_str());
    if (dangling > 0) {
      reason = Plural(dangling, r.one, r.many) + " that the backup does not hold";
      return false;
    }
  }
  return true;
}

bool CDbMaintainence::CheckBackupSchema(const std::string& backup, const std::string& live,
                                        std::string& reason) {
  reason.clear();
  tagHandle b, l;
  if (sqlite3_open_v2(backup.c_str(), &b.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_open_v2(live.c_str(), &l.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    reason = "the file cannot be opened as a database";
    return false;
  }
  // Reading the schema runs nothing of it.
  const auto objects = Rows(b.db, "SELECT type, name, sql FROM sqlite_master");
  if (objects.empty() && sqlite3_errcode(b.db) != SQLITE_OK) {
    reason = "the file is not a database";
    return false;
  }
  for (const auto& object : objects) {
    const bool known = std::any_of(std::begin(kTables), std::end(kTables),
                                   [&](const char* t) { return EqualsNoCase(object[1], t); });
    if (object[0] != "table" || !known) {
      reason = "it holds the " + object[0] + " " + object[1] + ", which is not a table of My Database";
      return false;
    }
    if (Upper(object[2]).rfind("CREATE VIRTUAL", 0) == 0) {
      reason = "the table " + object[1] + " is a virtual table";
      return false;
    }
  }
  for (const char* table : kTables) {
    const std::vector<std::string> have = Columns(b.db, table);
    if (have.empty()) {
      reason = std::string("the table ") + table + " is missing";
      return false;
    }
    for (const std::string& c : have)
      if (c.rfind('=', 0) == 0) {
        reason = std::string("the table ") + table + " has a computed column " + c.substr(1);
        return false;
      }
    if (have != Columns(l.db, table)) {
      reason = std::string("the table ") + table + " does not have the columns of My Database";
      return false;
    }
  }
  return true;
}

int CDbMaintainence::BackupTables(const std::string& livePath) {
  std::string script = "ATTACH DATABASE '" + Quoted(livePath) + "'" + " AS Database ; " + " BEGIN TRANSACTION; ";
  for (const char* t : kTables)
    script += std::string("CREATE TABLE ") + t + " AS SELECT * FROM Database." + t + " ; ";
  script += std::string(" COMMIT TRANSACTION; ") + "DETACH DATABASE " + "'Database'";
  CDbAdapter adapter(false);
  return adapter.ExecuteScript(script);
}

namespace {
std::string RestoreScript(const std::string& backupPath) {
  std::string script = "ATTACH DATABASE '" + Quoted(backupPath) + "'" + " AS Database ; " + "BEGIN TRANSACTION; ";
  for (const char* t : {"M_CodeLink", "M_SetOfCodes", "M_Codes", "M_Brands", "M_DeviceTypes", "M_AKADeviceTypes",
                        "M_AKACodeNames", "M_UniversalNames"})
    script += std::string("DELETE FROM  ") + t + "; ";
  for (const char* t : kTables)
    script += std::string("INSERT INTO  ") + t + " SELECT * FROM Database." + t + " ; ";
  script += std::string(" COMMIT TRANSACTION; ") + " DETACH DATABASE " + "'Database'";
  return script;
}
}  // namespace

int CDbMaintainence::RestoreTables(const std::string& backupPath) {
  CDbAdapter adapter(false);
  return adapter.ExecuteScript(RestoreScript(backupPath));
}

bool CDbMaintainence::SetFileStatus(const std::string& path, unsigned char attributes) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    KP_LOG(logbrook::LOG_WARNING, "CDbMaintainence::SetFileStatus", path + " not found");
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & 1) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) {
    // The file is there: callers take the answer as "found", so a status that
    // cannot be written is only logged.
    const std::string reason = std::string(std::strerror(errno)).substr(0, 260);
    KP_LOG(logbrook::LOG_ERROR, "CDbMaintainence::SetFileStatus",
           std::string("Failed to delete ") + path + " due to " + reason);
  }
  return true;
}

bool CDbMaintainence::BackupDatabase(const std::string& target) {
  WaitForLoader();
  CDbConn* conn = CDbConn::GetDbConnection("");
  if (!conn) return false;
  const std::string live = conn->Path();
  if (SamePath(live, target)) {
    CDbConn::SetInUse(false);
    return false;
  }
  const bool closed = CloseLiveHandle();
  CDbConn::SetInUse(false);
  if (!closed) return false;

  // The tables are written into a temporary file beside the target, which
  // replaces the target only when it is complete.
  const fs::path targetPath(target);
  // Named so that a later write into the folder removes it (and the
  // database's journal beside it) should this process be killed meanwhile.
  fs::path temp;
  const int created = safefile::CreateTemporaryFor(targetPath, 0666, temp, nullptr, false);
  if (created < 0) {
    if (CDbConn::GetDbConnection(live)) CDbConn::SetInUse(false);
    return false;
  }
  ::close(created);
  int rc = -1;
  if (CDbConn::GetDbConnection(temp.string())) {
    CDbConn::SetInUse(false);
    rc = BackupTables(live);
    CDbConn::CloseDbHandle();
  }
  if (CDbConn::GetDbConnection(live)) CDbConn::SetInUse(false);
  CDbConn::CloseDbHandle();
  std::error_code ec;
  if (rc == 0 && SetFileStatus(temp.string(), 1) && safefile::CommitTemporary(temp, targetPath))
    return true;
  fs::remove(temp, ec);
  return false;
}

bool CDbMaintainence::RestoreDatabase(const std::string& backup, tagRestoreControl* control,
                                      bool reload) {
  WaitForLoader();
  std::string live = DbHost().GetDatabaseFolder() + "/" + DB_DEFAULT_FILE_NAME;
  std::error_code ec;
  if (fs::exists(live, ec)) {
    CDbConn* conn = CDbConn::GetDbConnection("");
    if (!conn) return false;
    if (SamePath(conn->Path(), backup) || SamePath(live, backup)) {
      CDbConn::SetInUse(false);
      return false;
    }
    const bool closed = CloseLiveHandle();
    live = conn->Path();
    CDbConn::SetInUse(false);
    if (!closed) return false;
  }
  // The size and the schema first: a view or trigger in the backup would
  // run its own query, without end, inside the copy. Then what the tables
  // hold, before any of it is copied.
  m_error.clear();
  if (!CheckBackupSize(backup, m_error) || !CheckBackupSchema(backup, live, m_error) ||
      !CheckBackupContent(backup, m_error)) {
    KP_LOG(logbrook::LOG_ERROR, "CDbMaintainence::RestoreDatabase", "Backup refused: " + m_error);
    if (CDbConn::GetDbConnection(live)) CDbConn::SetInUse(false);
    return false;
  }
  if (!IsSoundDatabase(backup)) {
    m_error = "the file is damaged";
    KP_LOG(logbrook::LOG_ERROR, "CDbConn::CheckDBIntegrity", "Database File is Corrupt.");
    DbHost().PostMainWindowMessage(DB_MSG_INTEGRITY, 0, 0);
    if (CDbConn::GetDbConnection(live)) CDbConn::SetInUse(false);
    return false;
  }
  if (!CDbConn::GetDbConnection(backup)) return false;
  if (!CDbConn::CheckDBIntegrity()) {
    CDbConn::CloseDbHandle();
    CDbConn::SetInUse(false);
    if (CDbConn::GetDbConnection(live)) CDbConn::SetInUse(false);
    return false;
  }
  CDbConn::SetInUse(false);
  CDbConn* liveConn = CDbConn::GetDbConnection(live);
  if (!liveConn) return false;
  int rc = 0;
  if (!control) {
    CDbConn::SetInUse(false);
    rc = RestoreTables(backup);
  } else {
    // Progress in proportion to the rows to copy (each costs the engine a
    // few thousand steps at most); cancel interrupts the copy, whose
    // transaction is then rolled back.
    long long rows = 0;
    tagHandle b;
    if (sqlite3_open_v2(backup.c_str(), &b.db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
      for (const char* t : kTables) {
        const auto n = Rows(b.db, std::string("SELECT COUNT(*) FROM \"") + t + "\"");
        if (!n.empty()) rows += std::atoll(n[0][0].c_str());
      }
    tagCopyProgress progress{control};
    progress.expected = std::max(1LL, rows / 20);
    // The script runs on the connection held here: its handle stays the one
    // that reports progress and takes the cancel.
    sqlite3* handle = liveConn->Handle();
    sqlite3_progress_handler(handle, 1000, &OnCopyProgress, &progress);
    rc = sqlite3_exec(handle, RestoreScript(backup).c_str(), nullptr, nullptr, nullptr);
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // Nothing of a stopped copy stays, and the backup is let go.
      if (!sqlite3_get_autocommit(handle)) sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
      sqlite3_exec(handle, "DETACH DATABASE 'Database';", nullptr, nullptr, nullptr);
      KP_LOG(logbrook::LOG_ERROR, "CDbMaintainence::RestoreDatabase",
             control->cancelled.load() ? std::string("Restore cancelled.")
                                       : std::string("Restore failed: ") + sqlite3_errmsg(handle));
    }
    CDbConn::SetInUse(false);
  }
  if (rc != 0) {
    if (m_error.empty() && !(control && control->cancelled.load()))
      m_error = "its tables could not be copied into My Database";
    return false;
  }
  if (control) control->percent.store(100);
  if (reload)
    if (CEditorDB* db = CEditorDB::GetInstance(false)) db->Reload(true);
  return true;
}

}  // namespace irdb
