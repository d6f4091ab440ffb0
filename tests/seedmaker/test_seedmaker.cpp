// The component database builder: statement splitting, exit codes, single
// instance, and the shipped script.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seedmaker/SeedMaker.h"

namespace fs = std::filesystem;

namespace {

// Tests the database builder at two levels: its functions called in this process, and the built
// program run through a shell or fork. Each test works in a folder of its own, emptied on entry,
// where it writes a Database.SQL, runs the builder, then reads back the exit code, the output and
// the rows. RunScript writes straight into the database it is given, while the program builds
// under a temporary name, so a failed run leaves the real file as it was. Tests of the program set
// XDG_RUNTIME_DIR before the first run and unset it afterwards, because child processes inherit
// it.
fs::path TestDir() {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path dir = fs::path(home ? home : "/tmp") / "seedmaker" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Gives the first column of each row as text, with NULL as an empty string. A database that won't
// open or a query that won't compile gives an empty list and no error, so callers that take
// element 0 rely on the table being there.
std::vector<std::string> Column(const fs::path& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  // Read-only also means that a missing database is not created by the act of looking at it.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* v = sqlite3_column_text(st, 0);
        out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
      }
    // Finalizing a null statement does nothing, so this also serves a failed prepare. The close
    // below is needed even after a failed open, since SQLite normally hands out a handle then too.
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

// An unclosed block comment is not blank, because the statement may go on in the next line. A
// terminator may have blanks and comments round it and any letter case, but "go;" is ordinary
// text.
INSTANTIATE_TEST_SUITE_P(Lines, Splitting,
                         ::testing::Values(TextCase{"", true, false}, TextCase{"   \t", true, false},
                                           TextCase{"-- note", true, false}, TextCase{"/* a */  -- b", true, false},
                                           TextCase{"/* open", false, false}, TextCase{"GO", false, true},
                                           TextCase{"  go  ", false, true}, TextCase{"Go -- done", false, true},
                                           TextCase{"/", false, true}, TextCase{" / /* x */", false, true},
                                           TextCase{"gone", false, false}, TextCase{"go;", false, false},
                                           TextCase{"SELECT 1;", false, false}));

// For a failing script, expectedRows lists what the statements before the failure had stored,
// since those stay in the database.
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
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before RunScript opens it.
  std::ofstream(dir / "Database.SQL") << GetParam().script;
  const fs::path db = dir / "out.db";
  EXPECT_EQ(seedmaker::RunScript((dir / "Database.SQL").string(), db.string()), GetParam().ok);
  std::string rows;
  for (const auto& v : Column(db, "SELECT v FROM T ORDER BY rowid")) rows += (rows.empty() ? "" : "|") + v;
  EXPECT_EQ(rows, GetParam().expectedRows);
}

// Completeness decides where a statement ends, not the line alone. In "literal" the line ending in
// x; is still inside a string, so reading goes on to y'); and the value keeps its line break. In
// "trailing" the last INSERT has no end mark, so it is not run and the script fails with only d
// stored. In "unclosed-literal" the go line becomes part of the string, the statement never
// completes, and T stays empty.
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
                   "90123456789012345678901234567890"},
        // A "go" or "/" line is a terminator only where the statement so far
        // is complete; inside a string literal it is text and stays as it is.
        ScriptCase{"go-in-literal", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('first\ngo\nlast');\n", true,
                   "first\ngo\nlast"},
        ScriptCase{"slash-in-literal", "CREATE TABLE T (v TEXT)\n/\nINSERT INTO T VALUES ('a\n  /  \nb')\n/\n", true,
                   "a\n  /  \nb"},
        ScriptCase{"GO-in-literal-then-go", "CREATE TABLE T (v TEXT)\ngo\nINSERT INTO T VALUES ('x\nGO\n')\ngo\n", true,
                   "x\nGO\n"},
        ScriptCase{"go-in-quoted-name", "CREATE TABLE T (v TEXT);\nCREATE TABLE \"n\ngo\n\" (w);\n"
                                        "INSERT INTO T SELECT name FROM sqlite_master WHERE name LIKE 'n%';\n",
                   true, "n\ngo\n"},
        ScriptCase{"go-in-block-comment", "CREATE TABLE T (v TEXT);\nINSERT INTO T /* note\ngo\n*/ VALUES ('c')\ngo\n",
                   true, "c"},
        ScriptCase{"go-after-line-comment", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('d') -- note\ngo\n", true,
                   "d"},
        ScriptCase{"unclosed-literal", "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('e\ngo\n", false, ""}));

// The reason a script fails is given with the statement's line.
TEST(Scripts, FailureSaysWhichStatementAndWhy) {
  const fs::path dir = TestDir();
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\n\nINSERT INTO T\nVALUES ('g');\n"
                                         "INSERT INTO Nope VALUES (1);\n";
  std::string why;
  EXPECT_FALSE(seedmaker::RunScript((dir / "Database.SQL").string(), (dir / "out.db").string(), &why));
  EXPECT_NE(why.find("line 5"), std::string::npos) << why;
  EXPECT_NE(why.find("no such table: Nope"), std::string::npos) << why;

  // Emptied so that the next check can only be met by the second call's message.
  why.clear();
  EXPECT_FALSE(seedmaker::RunScript((dir / "missing.SQL").string(), (dir / "out2.db").string(), &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

// Reads raw bytes, so it serves for databases as well as for text output. A file that can't be
// opened gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program inside dir, because it looks for Database.SQL in the current folder, and
// gathers both output streams in out.txt, which each run overwrites.
int RunProgram(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && '" SEEDMAKER_EXE "' " + args + " > out.txt 2>&1";
  const int status = std::system(command.c_str());
  // An exit status carries only 8 bits, so the program's -1 arrives as 255 and -2 as 254; the cast
  // to signed char restores them. -100 marks a shell that did not exit normally.
  return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -100;
}

TEST(Program, ExitCodesOutputFolderAndSecondInstance) {
  const fs::path dir = TestDir();
  // Set in this process so that the lock calls below and the programs started by the shell see the
  // same value.
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('ok');\n";
  EXPECT_EQ(RunProgram(dir, "made/here"), 1);
  EXPECT_EQ(Column(dir / "made/here/ComponentDatabase.db", "SELECT v FROM T"), std::vector<std::string>{"ok"});
  // An existing database is opened, not replaced: the script fails on it.
  EXPECT_EQ(RunProgram(dir, "made/here"), -1);
  EXPECT_EQ(RunProgram(dir, ""), 1);
  EXPECT_TRUE(fs::exists(dir / "ComponentDatabase.db"));

  // The test itself now plays the first instance. A second attempt is refused even within the same
  // process, and the program, started while the lock is held, ends with -2.
  const int lock = seedmaker::AcquireInstanceLock();
  ASSERT_GE(lock, 0);
  EXPECT_EQ(seedmaker::AcquireInstanceLock(), seedmaker::SEEDMAKER_RUNNING);
  EXPECT_EQ(RunProgram(dir, "second"), -2);
  // The lock is tested before the output folder is made, so a refused instance leaves no trace.
  EXPECT_FALSE(fs::exists(dir / "second"));
  // Must come before the next run, which would otherwise end with -2 and not with the -1 of a
  // missing script.
  seedmaker::ReleaseInstanceLock(lock);

  fs::remove(dir / "Database.SQL");
  EXPECT_EQ(RunProgram(dir, "noscript"), -1);
  unsetenv("XDG_RUNTIME_DIR");
}


std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator has no fixed order, so the names are sorted to compare with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Program, FailedBuildLeavesThePreviousDatabaseAndSaysWhy) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // No database before: a failing script leaves none under the real name.
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('half');\n"
                                         "INSERT INTO Nope VALUES (1);\n";
  EXPECT_EQ(RunProgram(dir, "out"), -1);
  // The folder itself has been made, or listing it would throw; what must be absent is a database
  // or a temporary file.
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{});
  EXPECT_NE(ReadAll(dir / "out.txt").find("no such table: Nope"), std::string::npos) << ReadAll(dir / "out.txt");

  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('ok');\n";
  ASSERT_EQ(RunProgram(dir, "out"), 1);
  const fs::path db = dir / "out/ComponentDatabase.db";
  const std::string before = ReadAll(db);
  // Guards the comparison below: two failed reads would both be empty and would look like an
  // unchanged file.
  ASSERT_FALSE(before.empty());

  // A script that fails part way through changes nothing in the database
  // already there, and leaves nothing else behind.
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE U (v TEXT);\nINSERT INTO U VALUES ('new');\n"
                                         "INSERT INTO Nope VALUES (1);\n";
  EXPECT_EQ(RunProgram(dir, "out"), -1);
  // Comparing bytes is stricter than querying T: it would also show a table U left behind by the
  // statements that ran before the failure.
  EXPECT_EQ(ReadAll(db), before);
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"ComponentDatabase.db"});
  EXPECT_NE(ReadAll(dir / "out.txt").find("no such table: Nope"), std::string::npos) << ReadAll(dir / "out.txt");

  // A script that succeeds runs into the existing database, as before.
  std::ofstream(dir / "Database.SQL") << "INSERT INTO T VALUES ('more');\n";
  EXPECT_EQ(RunProgram(dir, "out"), 1);
  // The old row is kept and the new one follows it, so the build starts from the existing content
  // and not from an empty database.
  EXPECT_EQ(Column(db, "SELECT v FROM T ORDER BY rowid"), (std::vector<std::string>{"ok", "more"}));
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"ComponentDatabase.db"});

  fs::remove(dir / "Database.SQL");
  EXPECT_EQ(RunProgram(dir, "out"), -1);
  EXPECT_NE(ReadAll(dir / "out.txt").find("Database.SQL"), std::string::npos) << ReadAll(dir / "out.txt");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(Program, KilledBuildLeavesNoDatabaseAndTheNextRunSucceeds) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // Made ahead of the program, because the polling below lists this folder and would throw if it
  // did not exist yet.
  fs::create_directories(dir / "out");
  // The script comes through a pipe, so the build is held part way through
  // until the test kills it.
  ASSERT_EQ(mkfifo((dir / "Database.SQL").c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child goes straight to exec. Every failure path uses _exit, which skips the exit handlers
  // and stream buffers copied from the test process.
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(SEEDMAKER_EXE, SEEDMAKER_EXE, "out", static_cast<char*>(nullptr));
    _exit(127);
  }
  {
    // Opening a pipe for writing waits until the child opens it for reading. While this stream
    // stays open the child sees no end of file, so it waits for more script after the second
    // statement.
    std::ofstream pipe(dir / "Database.SQL");
    // Without the flush the text would stay in this process's buffer and the child would have
    // nothing to run. It also leaves nothing to be written when the stream closes after the child
    // is dead, which would raise SIGPIPE.
    pipe << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('partial');\n" << std::flush;
    // Wait until those statements have been written to the file being built.
    // The file's bytes are read, not queried: a reader's lock at the moment
    // of the build's commit would make the build fail with "locked".
    auto written = [&] {
      bool journal = false;
      bool row = false;
      for (const auto& e : fs::directory_iterator(dir / "out")) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("ComponentDatabase.db.seedmaker-")) continue;
        if (name.ends_with("-journal")) journal = true;
        else row = ReadAll(e.path()).find("partial") != std::string::npos;
      }
      // The row's text in the file, with no journal beside it, means the insert has been
      // committed. While a journal exists the commit may still be under way.
      return row && !journal;
    };
    // The limit keeps a build that never gets this far from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!written() && std::chrono::steady_clock::now() < deadline) usleep(2000);
    ASSERT_TRUE(written());
    // SIGKILL can't be caught, so the program gets no chance to remove its temporary file.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting here makes sure the process is really gone before the folder is examined and the
    // next run starts.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_FALSE(fs::exists(dir / "out/ComponentDatabase.db"));
  EXPECT_FALSE(FolderNames(dir / "out").empty()) << "the killed run's temporary file";

  // The pipe has to be removed, not just written over: opening it for writing with no reader would
  // block for ever.
  fs::remove(dir / "Database.SQL");
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('whole');\n";
  EXPECT_EQ(RunProgram(dir, "out"), 1) << ReadAll(dir / "out.txt");
  EXPECT_EQ(Column(dir / "out/ComponentDatabase.db", "SELECT v FROM T"), std::vector<std::string>{"whole"});
  // The leftovers are gone; only the database is there.
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"ComponentDatabase.db"});
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(Program, LeftoverTemporaryFilesDoNotBreakTheBuild) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  fs::create_directories(dir / "out");
  // Leftovers as a killed run would leave them: the database name, a marker and a suffix, with a
  // journal beside it. The contents are not valid, so the build must not try to use them.
  std::ofstream(dir / "out/ComponentDatabase.db.seedmaker-1-000000") << "not a database";
  std::ofstream(dir / "out/ComponentDatabase.db.seedmaker-1-000000-journal") << "torn";
  // Has the same marker but another database's name, so clearing up must match the whole prefix
  // and leave this one in place.
  std::ofstream(dir / "out/Other.db.seedmaker-1-000000") << "someone else's";
  std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\nINSERT INTO T VALUES ('ok');\n";
  EXPECT_EQ(RunProgram(dir, "out"), 1) << ReadAll(dir / "out.txt");
  EXPECT_EQ(Column(dir / "out/ComponentDatabase.db", "SELECT v FROM T"), std::vector<std::string>{"ok"});
  EXPECT_EQ(FolderNames(dir / "out"),
            (std::vector<std::string>{"ComponentDatabase.db", "Other.db.seedmaker-1-000000"}));
  unsetenv("XDG_RUNTIME_DIR");
}

// Reads a HEX text as the IR code translator does: four-digit words, and as
// many data words as the header's counters ask for.
bool IsHexCodeText(const std::string& text, unsigned& type) {
  std::istringstream in(text);
  std::vector<unsigned> words;
  for (std::string w; in >> w;) {
    // Only lower-case digits pass. Testing them first also means stoul below can't throw on a bad
    // word.
    if (w.size() != 4 || w.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    words.push_back(static_cast<unsigned>(std::stoul(w, nullptr, 16)));
  }
  // Besides requiring the header, this keeps the unsigned subtraction below from wrapping round.
  if (words.size() < 4) return false;
  type = words[0];
  // For example, 5000 0073 0000 0001 0020 0020 has 6 words, and 6 - 4 = 2 matches 2 * (0 + 1).
  return words.size() - 4 == 2 * (words[2] + words[3]);
}

TEST(ShippedScript, BuildsTheFactoryDatabaseWithPlayableCodes) {
  const fs::path dir = TestDir();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  fs::copy_file(fs::path(KP_SOURCE_DIR) / "data/Database.SQL", dir / "Database.SQL");
  ASSERT_EQ(RunProgram(dir, "out"), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path db = dir / "out/ComponentDatabase.db";
  // The counts are lower bounds, so the shipped data may grow without a change here.
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_Brands")[0]), 50);
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_DeviceTypes")[0]), 12);
  EXPECT_GE(std::stoi(Column(db, "SELECT COUNT(*) FROM F_SetOfCodes")[0]), 2000);
  EXPECT_EQ(Column(db, "SELECT ObjValue FROM PSys_Attributes WHERE ObjName = 'DB_Version'"),
            std::vector<std::string>{"1.0"});
  // The links are checked in both directions: no set of codes without a link, and below, no link
  // to a code that doesn't exist.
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
  // The set must match exactly, so a new code type in the data fails here just as a lost one does.
  EXPECT_EQ(types, (std::set<unsigned>{0x5000, 0x6000, 0x9001}));
  // The script stores this count as data, so adding or removing sets of codes means updating the
  // stored number too.
  EXPECT_EQ(Column(db, "SELECT RecordCount FROM PSys_MetaDataObjects WHERE ObjName = 'F_SETOFCODES'"),
            Column(db, "SELECT COUNT(*) FROM F_SetOfCodes"));
}

// What a user types: each line's exit code, what goes to standard output
// and to standard error, and whether a database is built (and where).
TEST(Program, ArgumentsTable) {
  struct Case {
    const char* args;
    int code;
    const char* out;        // in standard output ("" = empty)
    const char* err;        // in standard error ("" = empty)
    const char* database;   // built database, relative to the folder ("" = none)
  } cases[] = {
      {"--help", 0, "usage: seedmaker [output folder]", "", ""},
      {"-h", 0, "usage: seedmaker", "", ""},
      {"--force", -1, "", "unknown option --force", ""},
      {"out --verbose", -1, "", "usage: seedmaker", ""},
      {"", 1, "", "", "ComponentDatabase.db"},
      {"new/folder", 1, "", "", "new/folder/ComponentDatabase.db"},
      // More than one folder: built where no folder is given, and the usage
      // says what was meant.
      {"one two", 1, "", "usage: seedmaker", "ComponentDatabase.db"},
      {"blocker/sub", -1, "", "cannot create the folder blocker/sub", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Called once per row, it empties the folder, so a database built by one row can't satisfy the
    // next.
    const fs::path dir = TestDir();
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::ofstream(dir / "Database.SQL") << "CREATE TABLE T (v TEXT);\n";
    // A folder can't be created beneath a plain file, which makes the "blocker/sub" row fail.
    std::ofstream(dir / "blocker") << "a file where a folder would go";
    // The streams go to separate files, unlike in RunProgram, because the table tells them apart.
    const std::string command = "cd '" + dir.string() + "' && '" SEEDMAKER_EXE "' " + c.args +
                                " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<signed char>(WEXITSTATUS(status)), c.code);
    const std::string out = ReadAll(dir / "stdout.txt"), err = ReadAll(dir / "stderr.txt");
    if (*c.out) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    // A row with no expected message must leave standard error wholly empty, so even a stray
    // warning fails it.
    if (!*c.err) {
      EXPECT_EQ(err, "");
    }
    if (*c.database) {
      EXPECT_TRUE(fs::exists(dir / c.database));
    }
    // No argument that begins with "-" ever names a folder.
    EXPECT_FALSE(fs::exists(dir / "--help"));
    EXPECT_FALSE(fs::exists(dir / "--verbose"));
    if (!*c.database) {
      EXPECT_FALSE(fs::exists(dir / "ComponentDatabase.db"));
    }
    // Covers "out --verbose": a usable folder name next to an unknown option must still build
    // nothing there.
    if (c.code != 1) {
      EXPECT_FALSE(fs::exists(dir / "out" / "ComponentDatabase.db"));
    }
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
