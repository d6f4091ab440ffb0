// The component database builder: statement splitting, exit codes, single
// instance, and the shipped script.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seedmaker/SeedMaker.h"

namespace fs = std::filesystem;

namespace {

fs::path TestDir() {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path dir = fs::path(home ? home : "/tmp") / "seedmaker" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Column(const fs::path& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* v = sqlite3_column_text(st, 0);
        out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return out;
}

struct TextCase {
  const char* text;
  bool whiteSpace;
  bool terminator;
};

class Splitting : public ::testing::TestWithParam<TextCase> {};

TEST_P(Splitting, WhiteSpaceCommentsAndTerminators) {
  EXPECT_EQ(seedmaker::IsAllWhiteSpace(GetParam().text), GetParam().whiteSpace) << GetParam().text;
  EXPECT_EQ(seedmaker::IsCommandTerminator(GetParam().text), GetParam().terminator) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Lines, Splitting,
                         ::testing::Values(TextCase{"", true, false}, TextCase{"   \t", true, false},
                                           TextCase{"-- note", true, false}, TextCase{"/* a */  -- b", true, false},
                                           TextCase{"/* open", false, false}, TextCase{"GO", false, true},
                                           TextCase{"  go  ", false, true}, TextCase{"Go -- done", false, true},
                                           TextCase{"/", false, true}, TextCase{" / /* x */", false, true},
                                           TextCase{"gone", false, false}, TextCase{"go;", false, false},
                                           TextCase{"SELECT 1;", false, false}));

struct ScriptCase {
  const char* name;
  const char* script;
  bool ok;
  const char* expectedRows;  // rows of table T, joined by '|'
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, RunStatementByStatement) {
  const fs::path dir = TestDir() / GetParam().name;
  fs::create_directories(dir);
  std::ofstream(dir / "Database.SQL") << GetParam().script;
  const fs::path db = dir / "out.db";
  EXPECT_EQ(seedmaker::RunScript((dir / "Database.SQL").string(), db.string()), GetParam().ok);
  std::string rows;
  for (const auto& v : Column(db, "SELECT v FROM T ORDER BY rowid")) rows += (rows.empty() ? "" : "|") + v;
  EXPECT_EQ(rows, GetParam().expectedRows);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Scripts,
    ::testing::Values(
        ScriptCase{"go", "CREATE TABLE T (v TEXT)\nGO\nINSERT INTO T VALUES ('a')\ngo -- end\n", true, "a"},
        ScriptCase{"slash", "CREATE TABLE T (v TEXT)\n/\nINSERT INTO T VALUES ('b')\n  /\n", true, "b"},
        ScriptCase{"multiline", "-- head\n\nCREATE TABLE T (\n  v TEXT\n);\nINSERT INTO T\n\n-- inside\nVALUES ('c');\n",
                   true, "c"},
        ScriptCase{"literal", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('x;\ny');\nINSERT INTO T VALUES ('z');",
                   true, "x;\ny|z"},
        ScriptCase{"trailing", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('d');\nINSERT INTO T VALUES ('e')\n",
                   false, "d"},
        ScriptCase{"comment-tail", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('f');\n-- bye\n/* end */\n", true,
                   "f"},
        ScriptCase{"failing", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('g');\nINSERT INTO Nope VALUES (1);\n"
                              "INSERT INTO T VALUES ('h');\n",
                   false, "g"},
        ScriptCase{"long-line", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('" /* 100 x 37 */
                                "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
                                "567890123456789012345678901234567890123456789012345678901234567890123456789012345678"
                                "90123456789012345678901234567890');\n",
                   true,
                   "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
                   "567890123456789012345678901234567890123456789012345678901234567890123456789012345678"
                   "90123456789012345678901234567890"}));

int RunProgram(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && '" SEEDMAKER_EXE "' " + args + " > out.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -100;
}

TEST(Program, ExitCodesOutputFolderAndSecondInstance) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('ok');\n";
  EXPECT_EQ(RunProgram(dir, "made/here"), 1);
  EXPECT_EQ(Column(dir / "made/here/ComponentDatabase.db", "SELECT v FROM T"), std::vector<std::string>{"ok"});
  // An existing database is opened, not replaced: the script fails on it.
  EXPECT_EQ(RunProgram(dir, "made/here"), -1);
  EXPECT_EQ(RunProgram(dir, ""), 1);
  EXPECT_TRUE(fs::exists(dir / "ComponentDatabase.db"));

  const int lock = seedmaker::AcquireInstanceLock();
  ASSERT_GE(lock, 0);
  EXPECT_EQ(seedmaker::AcquireInstanceLock(), seedmaker::SEEDMAKER_RUNNING);
  EXPECT_EQ(RunProgram(dir, "second"), -2);
  EXPECT_FALSE(fs::exists(dir / "second"));
  seedmaker::ReleaseInstanceLock(lock);

  fs::remove(dir / "Database.SQL");
  EXPECT_EQ(RunProgram(dir, "noscript"), -1);
  unsetenv("XDG_RUNTIME_DIR");
}

// Reads a HEX text as the IR code translator does: four-digit words, and as
// many data words as the header's counters ask for.
bool IsHexCodeText(const std::string& text, unsigned& type) {
  std::istringstream in(text);
  std::vector<unsigned> words;
  for (std::string w; in >> w;) {
    if (w.size() != 4 || w.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    words.push_back(static_cast<unsigned>(std::stoul(w, nullptr, 16)));
  }
  if (words.size() < 4) return false;
  type = words[0];
  return words.size() - 4 == 2 * (words[2] + words[3]);
}

TEST(ShippedScript, BuildsTheFactoryDatabaseWithPlayableCodes) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  fs::copy_file(fs::path(KP_SOURCE_DIR) / "data/Database.SQL", dir / "Database.SQL");
  ASSERT_EQ(RunProgram(dir, "out"), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path db = dir / "out/ComponentDatabase.db";
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_Brands")[0]), 50);
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_DeviceTypes")[0]), 12);
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_SetOfCodes")[0]), 2000);
  EXPECT_EQ(Column(db, "SELECT ObjValue FROM PSys_Attributes WHERE ObjName = 'DB_Version'"),
            std::vector<std::string>{"1.0"});
  EXPECT_EQ(Column(db, "SELECT COUNT(*) FROM F_SetOfCodes S WHERE NOT EXISTS (SELECT 1 FROM F_CodeLink L WHERE "
                       "L.SetOfCodesID = S.SetOfCodesID)"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Column(db, "SELECT COUNT(*) FROM F_CodeLink L WHERE NOT EXISTS (SELECT 1 FROM F_Codes C WHERE "
                       "C.CodeID = L.CodeID)"),
            std::vector<std::string>{"0"});
  std::set<unsigned> types;
  for (const std::string& code : Column(db, "SELECT IRCode FROM F_Codes")) {
    unsigned type = 0;
    ASSERT_TRUE(IsHexCodeText(code, type)) << code;
    types.insert(type);
  }
  EXPECT_EQ(types, (std::set<unsigned>{0x5000, 0x6000, 0x9001}));
  EXPECT_EQ(Column(db, "SELECT RecordCount FROM PSys_MetaDataObjects WHERE ObjName = 'F_SETOFCODES'"),
            Column(db, "SELECT COUNT(*) FROM F_SetOfCodes"));
}

}  // namespace
