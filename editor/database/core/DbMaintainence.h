// Backup and restore of the eight My Database tables.
#pragma once

#include <string>

namespace irdb {

class CDbMaintainence {
 public:
  bool BackupDatabase(const std::string& target);
  bool RestoreDatabase(const std::string& backup);
  // attributes: 1 read-only, 0 writable. False when the file is missing or
  // its status cannot be changed.
  bool SetFileStatus(const std::string& path, unsigned char attributes);
  int BackupTables(const std::string& livePath);
  int RestoreTables(const std::string& backupPath);
};

}  // namespace irdb
