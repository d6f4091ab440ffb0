// The component database as the installed program ships it, written by the
// generator into a fresh SQLite file: what the GUI tests that start the
// editor put into their program folder.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>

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

// The code of a function of a code set in the database `file`; a test
// failure when it has none.
inline std::string FactoryCode(const std::filesystem::path& file, int setOfCodes,
                               const char* function) {
  sqlite3* db = nullptr;
  std::string code;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT c.IRCode FROM F_CodeLink l JOIN F_Codes c ON c.CodeID = l.CodeID "
            "WHERE l.SetOfCodesID = ? AND l.FunctionName = ?",
            -1, &query, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(query, 1, setOfCodes);
      sqlite3_bind_text(query, 2, function, -1, SQLITE_TRANSIENT);
      if (sqlite3_step(query) == SQLITE_ROW)
        code = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  EXPECT_FALSE(code.empty()) << "set " << setOfCodes << " " << function;
  return code;
}

}  // namespace testdb
