// Shared helpers of the database tests: a host that records what the layer
// tells the main window, database files built from the real schema (by the
// tests' one builder, TestDatabase.h), and a reader of the message log.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestDatabase.h"
#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "logbrook/Logbrook.h"

namespace dbtest {

namespace fs = std::filesystem;

using testdb::Exec;
using testdb::MakeDatabase;

class CRecordingHost : public irdb::CDbHost {
 public:
  std::string folder;
  uint64_t memoryMB = 100000;
  std::string login = "tester";
  std::mutex mutex;
  std::vector<std::pair<unsigned, long>> messages;

  std::string GetDatabaseFolder() override { return folder; }
  void PostMainWindowMessage(unsigned msg, uintptr_t, intptr_t lParam) override {
    std::lock_guard lock(mutex);
    messages.emplace_back(msg, static_cast<long>(lParam));
  }
  uint64_t GetAvailableMemoryMB() override { return memoryMB; }
  std::string GetLoginName() override { return login; }
  int Count(unsigned msg, long lParam) {
    std::lock_guard lock(mutex);
    int n = 0;
    for (auto& [m, l] : messages) n += (m == msg && l == lParam) ? 1 : 0;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    messages.clear();
  }
};

inline fs::path TestRoot() {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path root = home ? fs::path(home) : fs::temp_directory_path() / "kp-dbtest";
  return root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

inline std::vector<std::vector<std::string>> Query(const fs::path& file, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << file;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    sqlite3_close(db);
    return rows;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const unsigned char* v = sqlite3_column_text(st, c);
      row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

inline std::string Scalar(const fs::path& file, const std::string& sql) {
  auto rows = Query(file, sql);
  return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
}

// Small factory and My Database contents used by several tests. Ids are
// fixed so that tests can name them.
inline std::string SampleData() {
  return R"SQL(
INSERT INTO F_Brands VALUES (1, 'Alpha'), (2, 'Beta'), (3, 'O''Neil');
INSERT INTO F_DeviceTypes VALUES (1, 'TV'), (2, 'DVD'), (3, 'Cable Box');
INSERT INTO F_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, IsModel, Author, Version, Approved, GenericDelay, SpecificDelay, CodeDate, ControlType) VALUES
 (1, 1, 1, 'K1', 0, 1, 'Veltrin', '1.0', '1', '0.20', '0.10', '2008_01_01', 'IR'),
 (2, 1, 2, 'X-TV2', 0, 0, 'Veltrin', '1.0', '1', '0.10', '0.10', '2008_01_01', 'IR'),
 (3, 2, 1, 'B7', 0, 0, 'Veltrin', '1.0', '1', '0.10', '0.10', '2008_01_01', 'IR'),
 (4, 3, 3, 'Box 1', 0, 0, 'Veltrin', '1.0', '1', '0.10', '0.10', '2008_01_01', 'IR'),
 (5, 1, 1, 'Empty', 0, 0, 'Veltrin', '1.0', '1', '0.10', '0.10', '2008_01_01', 'IR');
INSERT INTO F_Codes VALUES
 (1, 'Factory', '5000 0000 0000 0001 0001 000c', '', '', '1'),
 (2, 'Factory', '5000 0000 0000 0001 0001 000d', '', '', '1'),
 (3, 'Factory', '5000 0000 0000 0001 0001 000e', '', '', '1'),
 (4, 'Factory', '9001 0000 0000 0001 0004 0008', '', '', '1');
INSERT INTO F_CodeLink (SetOfCodesID, CodeID, UniversalNameID, FunctionName, Duration, Ratings) VALUES
 (1, 1, NULL, 'Power', 0, ''), (1, 2, NULL, 'Mute', 0, ''), (1, 3, NULL, 'Volume Up', 250, ''),
 (2, 1, NULL, 'Power', 0, ''), (2, 4, NULL, 'Eject', 0, ''),
 (3, 2, NULL, 'Power', 0, ''), (4, 4, NULL, 'Guide', 0, '');
)SQL";
}

// Opens a log in the test folder with every level and reads it back.
class CLogCapture {
 public:
  explicit CLogCapture(const fs::path& file) : m_file(file) {
    fs::remove(file);
    logbrook::CLogbrook::Instance().Open(file, 15);
  }
  ~CLogCapture() { logbrook::CLogbrook::Instance().Close(); }
  std::vector<std::string> Lines() const {
    std::ifstream in(m_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int CountContaining(const std::string& text) const {
    int n = 0;
    for (const auto& l : Lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  fs::path m_file;
};

// Resets the process-wide database state between tests.
inline void ResetDatabaseState() {
  irdb::CEditorDB::DestroyInstance();
  irdb::CDbConn::DropConnection();
  irdb::CEditorDB::SetCacheSwitch(false);
  irdb::CEditorDB::MyDbChangeLevel = 0;
  irdb::g_dbLoaderStop = false;
  irdb::g_dbLoaderState = 0;
  for (const char* key : {"ADDTOMYDB", "DBPROPINSERT", "DUPLICATEDATA", "RESTOREFROMBIN", "DBPROP", "DBADDNEWITEM"})
    irdb::CEditorDB::TakeCachedData(key);
}

// Fixture: a database folder with the sample data, a recording host, and a
// fresh database object (cache on or off as the test asks).
class CDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDatabaseState();
    root = TestRoot();
    fs::remove_all(root);
    fs::create_directories(root);
    host = std::make_shared<CRecordingHost>();
    host->folder = (root / "db").string();
    irdb::SetDbHost(host);
    file = MakeDatabase(root / "db", {.sql = SampleData()});
  }
  void TearDown() override {
    ResetDatabaseState();
    irdb::SetDbHost(nullptr);
  }
  // Creates the database object; with the cache the metadata claims enough
  // size for the cache to be taken.
  irdb::CEditorDB* Open(bool cache) {
    if (cache) {
      Exec(file, "UPDATE PSys_MetaDataObjects SET RecordSize = 1048576 WHERE ObjName = 'F_SETOFCODES';");
      irdb::EditorDatabaseLoad();
      EXPECT_TRUE(irdb::CEditorDB::GetCacheSwitch());
    }
    irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
    EXPECT_NE(db, nullptr);
    return db;
  }

  fs::path root;
  fs::path file;
  std::shared_ptr<CRecordingHost> host;
};

}  // namespace dbtest
