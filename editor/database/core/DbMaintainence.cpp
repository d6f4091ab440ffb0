#include "DbMaintainence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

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
}  // namespace

int CDbMaintainence::BackupTables(const std::string& livePath) {
  std::string script = "ATTACH DATABASE '" + Quoted(livePath) + "'" + " AS Database ; " + " BEGIN TRANSACTION; ";
  for (const char* t : kTables)
    script += std::string("CREATE TABLE ") + t + " AS SELECT * FROM Database." + t + " ; ";
  script += std::string(" COMMIT TRANSACTION; ") + "DETACH DATABASE " + "'Database'";
  CDbAdapter adapter(false);
  return adapter.ExecuteScript(script);
}

int CDbMaintainence::RestoreTables(const std::string& backupPath) {
  std::string script = "ATTACH DATABASE '" + Quoted(backupPath) + "'" + " AS Database ; " + "BEGIN TRANSACTION; ";
  for (const char* t : {"M_CodeLink", "M_SetOfCodes", "M_Codes", "M_Brands", "M_DeviceTypes", "M_AKADeviceTypes",
                        "M_AKACodeNames", "M_UniversalNames"})
    script += std::string("DELETE FROM  ") + t + "; ";
  for (const char* t : kTables)
    script += std::string("INSERT INTO  ") + t + " SELECT * FROM Database." + t + " ; ";
  script += std::string(" COMMIT TRANSACTION; ") + " DETACH DATABASE " + "'Database'";
  CDbAdapter adapter(false);
  return adapter.ExecuteScript(script);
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

bool CDbMaintainence::RestoreDatabase(const std::string& backup) {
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
  if (!IsSoundDatabase(backup)) {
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
  if (!CDbConn::GetDbConnection(live)) return false;
  CDbConn::SetInUse(false);
  const int rc = RestoreTables(backup);
  if (rc != 0) return false;
  if (CEditorDB* db = CEditorDB::GetInstance(false)) db->Reload(true);
  return true;
}

}  // namespace irdb
