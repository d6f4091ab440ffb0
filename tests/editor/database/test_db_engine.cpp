// Exceptions, quoting, statement builders, the connection and the executor.
#include <thread>

#include "DbTestUtil.h"
#include "database/core/DbAdapter.h"
#include "database/core/DbException.h"

using namespace irdb;
using namespace dbtest;

namespace {

// The flag picks the exception class to build, and the prefix is the text expected between the
// class name and the message.
struct PrefixCase {
  bool engine;
  int code;
  const char* prefix;
};

class ExceptionPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ExceptionPrefix, PutsClassWordAndCodeTextBeforeTheTextAndLogsOneLine) {
  const PrefixCase c = GetParam();
  // The process id keeps test processes that run at the same time from sharing one log file.
  const fs::path log = fs::temp_directory_path() / ("kp-exc-" + std::to_string(getpid()) + ".log");
  // The log has to be open before the exception is built, because the constructor itself writes
  // the line.
  CLogCapture capture(log);
  std::string text;
  int code = 0;
  if (c.engine) {
    CDbEngineException e(c.code, "x");
    text = e.GetText();
    code = e.GetCode();
  } else {
    CDbClientException e(c.code, "x");
    text = e.GetText();
    code = e.GetCode();
  }
  EXPECT_EQ(text, std::string(c.engine ? "DbEngineException" : "DbClientException") + c.prefix + "x");
  EXPECT_EQ(code, c.code);
  const auto lines = capture.Lines();
  // Exactly one line, holding the finished text: the base class must not log the bare message in
  // addition to the derived class.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(text), std::string::npos);
  EXPECT_NE(lines[0].find("LogErrorMessage"), std::string::npos);
  fs::remove(log);
}

// Client codes 0 and -15 get the unknown text, as do engine codes -3 and 102. Engine codes 24 and
// 25 do too, although SQLite defines them.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExceptionPrefix,
    ::testing::Values(PrefixCase{false, -1, " : FILTER_FAILED :"}, PrefixCase{false, -13, " : BACKUP_FAILED :"},
                      PrefixCase{false, -14, " : RESTORE_FAILED :"}, PrefixCase{false, 0, " : UNKNOWN EXCEPTION :"},
                      PrefixCase{false, -15, " : UNKNOWN EXCEPTION :"}, PrefixCase{true, 26, " : SQLITE_NOTADB :"},
                      PrefixCase{true, 0, " : SQLITE_OK :"}, PrefixCase{true, 101, " : SQLITE_DONE :"},
                      PrefixCase{true, 24, " : UNKNOWN ERROR :"}, PrefixCase{true, 25, " : UNKNOWN ERROR :"},
                      PrefixCase{true, -3, " : UNKNOWN ERROR :"}, PrefixCase{true, 102, " : UNKNOWN ERROR :"}));

TEST(DatabaseException, BaseLogsItsTextUnchangedAndDefaultLogsNothing) {
  const fs::path log = fs::temp_directory_path() / ("kp-exc-base-" + std::to_string(getpid()) + ".log");
  CLogCapture capture(log);
  { CDatabaseException quiet; }
  EXPECT_TRUE(capture.Lines().empty());
  CDatabaseException e(-104, "Insert Brand-Device-Model failed!");
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].find("Insert Brand-Device-Model failed!"), std::string::npos);
  EXPECT_EQ(e.GetText(), "Insert Brand-Device-Model failed!");
  fs::remove(log);
}

// With the flag off, the text is a bare value and each quote in it is doubled. With the flag on,
// it is a condition: the quotes that delimit its literal stay single, and those between them are
// doubled.
struct QuoteCase {
  const char* in;
  bool condition;
  const char* out;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, DoublesTheQuotesInsideOneLiteral) {
  EXPECT_EQ(CDbAdapter::QuoteText(GetParam().in, GetParam().condition), GetParam().out);
}

// In upper(x) = upper('a')') the literal runs from the first quote to the last, so its content is
// a') and the middle quote is doubled, although it looks like a closing one. Text without an inner
// quote comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, Quoting,
    ::testing::Values(QuoteCase{"O'Neil", false, "O''Neil"}, QuoteCase{"''", false, "''''"},
                      QuoteCase{"plain", true, "plain"},
                      QuoteCase{"upper(BrandName) = upper('O'Neil')", true, "upper(BrandName) = upper('O''Neil')"},
                      QuoteCase{"B.BrandName = 'O'Neil'", true, "B.BrandName = 'O''Neil'"},
                      QuoteCase{"B.BrandName = 'it''", true, "B.BrandName = 'it'''"},
                      QuoteCase{"upper(x) = upper('a')')", true, "upper(x) = upper('a'')')"},
                      QuoteCase{"ModelName LIKE '%a'b%')", true, "ModelName LIKE '%a''b%')"},
                      QuoteCase{"S.ModelName = 'Plain'", true, "S.ModelName = 'Plain'"}));

struct BuildCase {
  float version;
  bool expectKind;
};

// The condition must name the alias S, since SQLite does not accept the table's own name once it
// has an alias. It is added after the caller's conditions, and just for the device table, not for
// brands.
TEST(StatementBuilder, SelectCarriesTheDeviceKindConditionOnTheAliasOnlyFromVersionTwo) {
  for (const BuildCase c : {BuildCase{2.0f, true}, BuildCase{1.0f, false}}) {
    CDbAdapter adapter(false);
    adapter.SetDbVersion(c.version);
    const CStringArray conditions{"S.BrandID = B.BrandID"};
    const std::string sql =
        adapter.BuildSelect({"ModelName"}, {"M_SETOFCODES S", "M_BRANDS B"}, &conditions, nullptr);
    EXPECT_EQ(sql.find("S.BrandID = B.BrandID AND S.ControlType = 'IR'") != std::string::npos, c.expectKind) << sql;
    // rfind with position 0 tests whether the statement starts with this text.
    EXPECT_EQ(sql.rfind("BEGIN TRANSACTION; SELECT DISTINCT ModelName FROM M_SETOFCODES S, M_BRANDS B WHERE ", 0), 0u)
        << sql;
  }
}

// The device table brings its own condition from version 2 on, so it gets a WHERE even when the
// caller passes none. The brand table has none to add, and a WHERE with nothing behind it would be
// a syntax error.
TEST(StatementBuilder, WhereOnlyWhenThereIsAConditionToWrite) {
  CDbAdapter adapter(false);
  adapter.SetDbVersion(2.0f);
  EXPECT_EQ(adapter.BuildSelect({"BrandName"}, {"M_BRANDS"}, nullptr, nullptr),
            "BEGIN TRANSACTION; SELECT DISTINCT BrandName FROM M_BRANDS; COMMIT TRANSACTION;");
  EXPECT_EQ(adapter.BuildSelect({"ModelName"}, {"F_SETOFCODES"}, nullptr, nullptr),
            "BEGIN TRANSACTION; SELECT DISTINCT ModelName FROM F_SETOFCODES WHERE F_SETOFCODES.ControlType = 'IR'; "
            "COMMIT TRANSACTION;");
  EXPECT_NE(adapter.BuildUpdate("M_SETOFCODES", {"IsDelete"}, {"1"}, nullptr, nullptr, 2)
                .find(" WHERE M_SETOFCODES.ControlType = 'IR'"),
            std::string::npos);
  EXPECT_EQ(adapter.BuildUpdate("M_BRANDS", {"BrandName"}, {"A"}, nullptr, nullptr, 2).find("WHERE"),
            std::string::npos);
}

// The final true leaves the first value unquoted, so that SQLite evaluates the subquery for the
// next id; in quotes it would be plain text. The second value is still quoted and its inner quote
// doubled.
TEST(StatementBuilder, InsertWritesTheExpressionBareAndEveryOtherValueQuoted) {
  CDbAdapter adapter(false);
  EXPECT_EQ(adapter.BuildInsert("M_BRANDS", {"BrandID", "BrandName"},
                                {"(SELECT MAX(BrandID) + 1 FROM M_BRANDS) ", "O'Neil"}, true),
            "BEGIN TRANSACTION;  INSERT INTO M_BRANDS ( BrandID ,BrandName )  VALUES ( (SELECT MAX(BrandID) + 1 "
            "FROM M_BRANDS) ,'O''Neil' ); COMMIT TRANSACTION;");
}

// Null lists are refused before anything runs, and so are lists of unequal length, here two
// columns with one value. Select reports this as -1, the other calls as DB_RESULT_BUILD.
TEST(StatementBuilder, MissingListsRunNothing) {
  CDbAdapter adapter(false);
  std::vector<CStringArray> results;
  const CStringArray tables{"M_BRANDS"};
  EXPECT_EQ(adapter.Select(results, nullptr, &tables, nullptr, nullptr), -1);
  EXPECT_EQ(adapter.Insert("M_BRANDS", nullptr, nullptr, false), DB_RESULT_BUILD);
  const CStringArray columns{"BrandID", "BrandName"}, oneValue{"1"};
  EXPECT_EQ(adapter.Insert("M_BRANDS", &columns, &oneValue, false), DB_RESULT_BUILD);
  EXPECT_EQ(adapter.Delete("M_BRANDS", nullptr), DB_RESULT_BUILD);
}

class Connection : public CDbFixture {};

// A successful GetDbConnection leaves the in-use flag set, so each one is paired with
// SetInUse(false); otherwise the next call would wait. An empty path means the default file just
// while no other has been chosen: after the switch it keeps the other file, and the adapter reads
// from that one too.
TEST_F(Connection, DefaultFileIsTheDatabaseFolderFileAndAGivenPathStays) {
  CDbConn* conn = CDbConn::GetDbConnection("");
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->Path(), host->folder + "/ComponentDatabase.db");
  CDbConn::SetInUse(false);
  const fs::path other =
      MakeDatabase(root / "other", {.sql = "INSERT INTO M_Brands VALUES (7, 'Other');"});
  ASSERT_NE(CDbConn::GetDbConnection(other.string()), nullptr);
  CDbConn::SetInUse(false);
  ASSERT_NE(CDbConn::GetDbConnection(""), nullptr);
  CDbConn::SetInUse(false);
  EXPECT_EQ(CDbConn::GetDbPath(), other.string());
  CDbAdapter adapter(false);
  std::vector<CStringArray> r;
  const CStringArray columns{"BrandName"}, tables{"M_BRANDS"};
  ASSERT_EQ(adapter.Select(r, &columns, &tables, nullptr, nullptr), 1);
  EXPECT_EQ(r[0], CStringArray{"Other"});
}

TEST_F(Connection, MissingFileGivesNullOneLogLineEachAndTellsTheMainWindow) {
  host->folder = (root / "nowhere").string();
  CLogCapture capture(root / "Message.log");
  EXPECT_EQ(CDbConn::GetDbConnection(""), nullptr);
  EXPECT_EQ(capture.CountContaining("Database File not Found"), 1);
  EXPECT_EQ(capture.CountContaining("DbEngineException : SQLITE_NOTFOUND :Database not available"), 1);
  EXPECT_EQ(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 1);
  // A failed acquisition must give the flag back and leave no object behind, or later callers
  // would wait for a holder that does not exist.
  EXPECT_FALSE(CDbConn::IsInUse());
  EXPECT_FALSE(CDbConn::Exists());
}

// SQLite opens a file without reading it, so wrong content shows at the first read. A null result
// here therefore depends on the acquisition reading from the file before it reports success.
TEST_F(Connection, FileThatIsNotADatabaseGivesNullAndTheCorruptText) {
  {
    std::ofstream junk(file, std::ios::binary | std::ios::trunc);
    junk << std::string(4096, 'Z');
  }
  CLogCapture capture(root / "Message.log");
  EXPECT_EQ(CDbConn::GetDbConnection(""), nullptr);
  EXPECT_EQ(capture.CountContaining("DbEngineException : SQLITE_NOTADB : Database is corrupt!"), 1);
  EXPECT_EQ(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 1);
  EXPECT_FALSE(CDbConn::IsInUse());
}

// This thread holds the flag, so the second one must still be waiting after 150 ms. It clears the
// flag itself once it has the connection, which leaves the flag free for the teardown.
TEST_F(Connection, AcquisitionWaitsForTheFlagAndSucceedsOnceItIsCleared) {
  ASSERT_NE(CDbConn::GetDbConnection(""), nullptr);
  std::atomic<bool> got{false};
  std::thread other([&] {
    if (CDbConn::GetDbConnection("")) {
      got = true;
      CDbConn::SetInUse(false);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(got.load());
  CDbConn::SetInUse(false);
  other.join();
  EXPECT_TRUE(got.load());
}

TEST_F(Connection, HeldFlagBeyondTheLimitGivesNullAndNothingPosted) {
  ASSERT_NE(CDbConn::GetDbConnection(""), nullptr);
  // The short limit makes the second thread give up soon. The limit is process-wide and is put
  // back below for later tests. A connection that is merely in use is logged, but the main window
  // is not told that the database is unavailable.
  CDbConn::SetInUseWaitLimit(50);
  CLogCapture capture(root / "Message.log");
  CDbConn* second = nullptr;
  std::thread other([&] { second = CDbConn::GetDbConnection(""); });
  other.join();
  CDbConn::SetInUseWaitLimit(1000000);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(capture.CountContaining("Database Connection in use."), 1);
  EXPECT_EQ(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 0);
  CDbConn::SetInUse(false);
}

// CloseDbHandle closes the SQLite handle but keeps the connection object. Closing the connection
// afterwards finds no handle, returns false and leaves the object in place. The log is opened
// between the two calls, so it counts just the second.
TEST_F(Connection, CloseAfterHandleClosedLogsNullHandleAndKeepsTheObject) {
  ASSERT_NE(CDbConn::GetDbConnection(""), nullptr);
  CDbConn::SetInUse(false);
  ASSERT_TRUE(CDbConn::CloseDbHandle());
  CLogCapture capture(root / "Message.log");
  EXPECT_FALSE(CDbConn::CloseDbConnection());
  EXPECT_EQ(capture.CountContaining("Connection Handle is NULL."), 1);
  EXPECT_TRUE(CDbConn::Exists());
}

TEST_F(Connection, IntegrityCheckOfASoundFilePostsNothingAndACorruptOneFails) {
  ASSERT_NE(CDbConn::GetDbConnection(""), nullptr);
  CDbConn::SetInUse(false);
  EXPECT_TRUE(CDbConn::CheckDBIntegrity());
  EXPECT_TRUE(host->messages.empty());
  CDbConn::DropConnection();

  // Damage a table page behind the header: the file still opens, the check
  // finds the damage.
  const fs::path big = MakeDatabase(root / "big", {});
  // One transaction around the 2000 inserts saves a commit for each row. The rows make the table
  // large enough to have pages beyond those left intact below.
  std::string rows = "BEGIN;";
  for (int i = 1; i <= 2000; ++i) rows += "INSERT INTO F_Brands VALUES (" + std::to_string(i) + ", 'Brand " + std::to_string(i) + "');";
  Exec(big, rows + "COMMIT;");
  {
    std::fstream f(big, std::ios::binary | std::ios::in | std::ios::out);
    const auto size = fs::file_size(big);
    // The pages at offsets 0, 4096 and 8192 stay whole, so header and schema can still be read.
    // From 12288 on, 12 bytes are overwritten 20 bytes into each 4096-byte step, at 12308, 16404
    // and so on. The loop condition keeps the writes inside the file.
    for (std::streamoff at = 4096 * 3; at + 64 < static_cast<std::streamoff>(size); at += 4096) {
      f.seekp(at + 20);
      f.write("\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xff\xfe\xfd\xfc", 12);
    }
  }
  CLogCapture capture(root / "Message.log");
  ASSERT_NE(CDbConn::GetDbConnection(big.string()), nullptr);
  CDbConn::SetInUse(false);
  EXPECT_FALSE(CDbConn::CheckDBIntegrity());
  EXPECT_EQ(capture.CountContaining("Database File is Corrupt."), 1);
  EXPECT_EQ(host->Count(DB_MSG_INTEGRITY, 0), 1);
}

class Executor : public CDbFixture {};

// Insert returns the new row id, so an error has to be told apart from one. SQLite's own error
// codes are positive: 19, a constraint failure, would read as row 19 if it were passed on. Brand 1
// is in the sample data and so causes that failure.
TEST_F(Executor, AnEngineErrorOfAnInsertIsAFailureNeverARowId) {
  CDbAdapter adapter(false);
  const CStringArray columns{"BrandID", "BrandName"}, values{"1", "Duplicate id"};
  EXPECT_EQ(adapter.Insert("F_BRANDS", &columns, &values, false), DB_RESULT_REJECTED);
  const CStringArray badColumns{"NoSuchColumn"}, badValues{"x"};
  EXPECT_LT(adapter.Insert("F_BRANDS", &badColumns, &badValues, false), 0);
  // The failed statement left no transaction behind.
  const CStringArray ok{"BrandID", "BrandName"}, okValues{"50", "Fine"};
  // The insert script starts with BEGIN TRANSACTION, which SQLite refuses while another is open on
  // the connection, so this would fail if the earlier error had not been rolled back. BrandID is
  // the row id, hence 50.
  EXPECT_EQ(adapter.Insert("F_BRANDS", &ok, &okValues, false), 50);
}

TEST_F(Executor, ALockedDatabaseFailsTheStatementWithoutCrashOrDataLoss) {
  // The short timeout lets both blocked statements fail after about 100 ms instead of waiting
  // longer; it is restored below.
  CDbConn::SetBusyTimeout(100);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO M_Brands VALUES (9, 'Held');", nullptr, nullptr, nullptr),
            SQLITE_OK);
  CDbAdapter adapter(false);
  std::vector<CStringArray> r;
  const CStringArray columns{"BrandName"}, tables{"F_BRANDS"};
  // The other connection wrote to M_Brands, yet reading F_BRANDS fails as well, because SQLite's
  // exclusive lock covers the whole file.
  EXPECT_EQ(adapter.Select(r, &columns, &tables, nullptr, nullptr), DB_RESULT_BUSY);
  const CStringArray ic{"BrandID", "BrandName"}, iv{"60", "Later"};
  EXPECT_EQ(adapter.Insert("M_BRANDS", &ic, &iv, false), DB_RESULT_BUSY);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  CDbConn::SetBusyTimeout(2000);
  EXPECT_EQ(adapter.Select(r, &columns, &tables, nullptr, nullptr), 1);
  // The same adapter works again once the lock is gone and finds the three sample brands. The busy
  // file must not have been reported as unavailable.
  EXPECT_EQ(r[0].size(), 3u);
  EXPECT_EQ(Scalar(file, "SELECT BrandName FROM M_Brands WHERE BrandID = 9"), "Held");
  EXPECT_EQ(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 0);
}

// The first insert succeeds and the second repeats its id, so the script stops before COMMIT. A
// count of 0 shows that the first row was rolled back too, and the next script can open its own
// transaction.
TEST_F(Executor, AFailedScriptLeavesNothingBehind) {
  CDbAdapter adapter(false);
  const int rc = adapter.ExecuteScript(
      "BEGIN TRANSACTION; INSERT INTO M_Brands VALUES (1, 'A'); INSERT INTO M_Brands VALUES (1, 'B'); COMMIT;");
  EXPECT_LT(rc, 0);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_Brands"), "0");
  EXPECT_EQ(adapter.ExecuteScript("BEGIN TRANSACTION; INSERT INTO M_Brands VALUES (2, 'C'); COMMIT;"), 0);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_Brands"), "1");
}

}  // namespace

namespace {

// KP_SOURCE_DIR has to point to the source tree, or the test fails at once. The file is read in
// binary and compared as a whole with the generator's output for default options, so a changed
// line ending counts as a difference.
TEST(ShippedScript, IsWhatTheGeneratorWrites) {
  const char* source = std::getenv("KP_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(fs::path(source) / "data/Database.SQL", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream shipped, generated;
  shipped << in.rdbuf();
  WriteDatabaseSql(generated, tagFactoryGenOptions{});
  // Comparing inside EXPECT_TRUE keeps a failure from printing both complete scripts.
  EXPECT_TRUE(shipped.str() == generated.str())
      << "data/Database.SQL is stale: regenerate it with kp-gen-database-sql data/Database.SQL";
}

}  // namespace
