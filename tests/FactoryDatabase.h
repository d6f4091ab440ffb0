// The component database as the installed program ships it, written by the
// generator into a fresh SQLite file: what the GUI tests that start the
// editor put into their program folder.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

#include "database/tools/FactoryGen.h"

namespace testdb {

inline void MakeFactoryDatabase(const std::filesystem::path& file) {
  std::ostringstream sql;
  irdb::tagFactoryGenOptions options;
  irdb::WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace testdb
