// Component databases for the tests: the one builder every test makes its
// database with (the real schema from the generator of the shipped script,
// the generator's factory devices where a test wants them, the test's own
// rows), and readers that go to the file directly, not through the layer
// under test.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "database/tools/FactoryGen.h"

namespace testdb {

// Runs SQL on a file directly (not through the layer under test).
inline void Exec(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql.substr(0, 400);
}

// What a test's database holds besides the schema.
struct tagTestDatabase {
  // The generator's factory brands, types and devices with their codes (the
  // amounts the shipped database has, unless the test names others); none
  // when empty.
  std::optional<irdb::tagFactoryGenOptions> factory = std::nullopt;
  std::string sql = {};         // the test's own rows, after the factory's
  const char* version = "1.0";  // "DB_Version"
};

// Makes `folder`/"ComponentDatabase.db" afresh: the real schema, then what
// `content` asks for, then the cache metadata counted from the rows. Returns
// the file.
inline std::filesystem::path MakeDatabase(const std::filesystem::path& folder,
                                          const tagTestDatabase& content) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "ComponentDatabase.db";
  std::filesystem::remove(file);
  // One transaction, one sync for the whole file; the generator writes its
  // factory data in a transaction of its own.
  std::ostringstream script;
  script << "BEGIN;";
  irdb::WriteSchemaSql(script, content.version);
  if (content.factory) {
    script << "COMMIT;";
    irdb::WriteFactoryDataSql(script, *content.factory);
    script << "BEGIN;";
  }
  script << content.sql << irdb::MetadataRefreshSql() << "COMMIT;";
  Exec(file, script.str());
  return file;
}

// The database the installed program ships: the factory devices alone.
inline tagTestDatabase ShippedDatabase() { return {.factory = irdb::tagFactoryGenOptions{}}; }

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
