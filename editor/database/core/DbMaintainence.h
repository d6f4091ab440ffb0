// Backup and restore of the eight My Database tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace irdb {

// Shared between a restore on a worker thread and the window that shows it:
// the share done (0-100) and the user's request to stop.
struct tagRestoreControl {
  std::atomic<int> percent{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> cancelled{false};
};

// What a backup from outside may hold. My Database is read whole into
// memory at every start, so a backup larger than these would cost every
// start that much and more. The names the editor writes are at most 50
// characters and an IR code's text a few kilobytes.
constexpr std::uintmax_t MAX_BACKUP_BYTES = 256u << 20;   // the file, in all
constexpr std::int64_t MAX_BACKUP_CODE_BYTES = 64 << 10;  // an IR, serial or network code
constexpr std::int64_t MAX_BACKUP_TEXT_BYTES = 4 << 10;   // any other value

class CDbMaintainence {
 public:
  bool BackupDatabase(const std::string& target);
  // With a control, progress goes there and its cancel stops the copy (the
  // live tables stay as they were). `reload` false leaves the database
  // object's reload to the caller's thread.
  bool RestoreDatabase(const std::string& backup, tagRestoreControl* control = nullptr,
                       bool reload = true);
  // A backup comes from outside: it must hold the eight tables as plain
  // tables with the live tables' columns, and nothing else (a view or a
  // trigger would run its own query during the copy). False with the reason
  // in words.
  static bool CheckBackupSchema(const std::string& backup, const std::string& live,
                                std::string& reason);
  // The file within MAX_BACKUP_BYTES; checked before anything reads it.
  static bool CheckBackupSize(const std::string& backup, std::string& reason);
  // A backup whose tables passed CheckBackupSchema: every value within its
  // length (no value is read whole before its length is known), and no row
  // pointing at a brand, device type, device or code the backup lacks (such
  // a device would vanish from every list). False with the reason in words.
  static bool CheckBackupContent(const std::string& backup, std::string& reason);
  // Why the last restore failed, in words; empty when it did not say.
  const std::string& GetLastError() const { return m_error; }
  // attributes: 1 read-only, 0 writable. False when the file is missing or
  // its status cannot be changed.
  bool SetFileStatus(const std::string& path, unsigned char attributes);
  int BackupTables(const std::string& livePath);
  int RestoreTables(const std::string& backupPath);

 private:
  std::string m_error;
};

}  // namespace irdb
