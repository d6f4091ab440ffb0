// Backup and restore of My Database.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "DbTestUtil.h"
#include "database/core/DbMaintainence.h"

using namespace irdb;
using namespace dbtest;

namespace {

// Tests that back up My Database, restore it and refuse bad backups. Each test starts from a live
// file with two devices of one brand and one device type, drives CDbMaintainence, and then looks
// at the result twice: in the files through separate SQL queries, and in the running editor
// through CEditorDB and CDbConn. Tests that expect a refused or finished restore to be visible
// first change the live file after the backup was made, since otherwise a restore that did nothing
// would look the same as a complete one.
class Maintenance : public CDbFixture {
 protected:
  // The base SetUp runs first because the inserts need the file and its tables. The rows fit
  // together: both devices name brand 1 and type 1, and the one function ties device 1 to code 1,
  // so a backup of this seed has no dangling rows. Device 2 has no function, so a test can alter
  // or delete it without touching M_CodeLink.
  void SetUp() override {
    CDbFixture::SetUp();
    Exec(file,
         "INSERT INTO M_Brands VALUES (1, 'Alpha'); INSERT INTO M_DeviceTypes VALUES (1, 'TV');"
         "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete) VALUES (1, 1, 1, 'Mine', 0),"
         " (2, 1, 1, 'Yours', 0);"
         "INSERT INTO M_Codes VALUES (1, 's', 'CODE', '', '', '1');"
         "INSERT INTO M_CodeLink (SetOfCodesID, CodeID, FunctionName) VALUES (1, 1, 'Power');"
         "INSERT INTO M_UniversalNames VALUES (1, 'Power');");
  }
  // The mask 0222 covers the write bits of owner, group and others, so mode 0444 answers true and
  // 0644 false. A file that cannot be examined answers false, so only a true answer also proves
  // that the file exists.
  static bool ReadOnly(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
};

TEST_F(Maintenance, BackupCopiesTheEightTablesIntoAReadOnlyFileAndReplacesAnOldOne) {
  Open(false);
  const fs::path target = root / "BK_MYDATABASE_2009_01_01.db";
  {
    // The inner block closes the stream, so the text is on disk before the mode changes and the
    // backup starts.
    std::ofstream old(target);
    old << "old backup";
  }
  // A finished backup is read-only itself, so this is the state in which a second backup to the
  // same name finds its target.
  chmod(target.c_str(), 0444);
  CDbMaintainence maintenance;
  ASSERT_TRUE(maintenance.BackupDatabase(target.string()));
  EXPECT_TRUE(ReadOnly(target));
  // The names sort by bytes, which puts M_CodeLink before M_Codes because 'L' is below 's'. The
  // exact match also shows that no F_ table of the live file went into the backup.
  EXPECT_EQ(Query(target, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::vector<std::string>>{{"M_AKACodeNames"}, {"M_AKADeviceTypes"}, {"M_Brands"},
                                                   {"M_CodeLink"}, {"M_Codes"}, {"M_DeviceTypes"},
                                                   {"M_SetOfCodes"}, {"M_UniversalNames"}}));
  EXPECT_EQ(Scalar(target, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
  // No temporary file is left beside it, and the live file is the current one again.
  int files = 0;
  // The iterator does not go down into folders, so the one file counted is the backup itself.
  for (const auto& e : fs::directory_iterator(root)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  // The path and the device count come from the running editor, so a backup that left the
  // connection on the target file would show here.
  EXPECT_EQ(CDbConn::GetDbPath(), file.string());
  EXPECT_EQ(CEditorDB::GetInstance(false)->GetDeviceCount(true), 2);
}

TEST_F(Maintenance, BackupOntoTheLiveFileAndRestoreFromItAreRefused) {
  Open(false);
  // Even a rewrite with the same rows would give a newer write time, which the row count further
  // down could not show.
  const auto before = fs::last_write_time(file);
  CDbMaintainence maintenance;
  EXPECT_FALSE(maintenance.BackupDatabase(file.string()));
  EXPECT_FALSE(maintenance.RestoreDatabase(file.string()));
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
  EXPECT_FALSE(CDbConn::IsInUse());
}

TEST_F(Maintenance, RestoreBringsBackTheSavedDevicesWithoutARestart) {
  // The cache is on here, so the restore has to hold for an editor that keeps data in memory as
  // well as for the file.
  CEditorDB* db = Open(true);
  const fs::path target = root / "backup.db";
  CDbMaintainence maintenance;
  ASSERT_TRUE(maintenance.BackupDatabase(target.string()));
  const CStringArray ids{"2"};
  // Two losses are made after the backup, device 2 through the editor and the universal name
  // straight in SQL. Without them a restore that copied nothing would still pass the counts below.
  ASSERT_EQ(db->DeleteDevicesPermanently(&ids), 1);
  Exec(file, "DELETE FROM M_UniversalNames;");
  ASSERT_TRUE(maintenance.RestoreDatabase(target.string()));
  // The instance is asked for again, so the test does not depend on the old object surviving the
  // restore.
  db = CEditorDB::GetInstance(false);
  EXPECT_EQ(db->GetDeviceCount(true), 2);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_UniversalNames"), "1");
  // The backup holds no F_ tables, so the five factory devices must come through untouched. A
  // restore that simply swapped the whole file would lose them.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM F_SetOfCodes"), "5");
}

TEST_F(Maintenance, RestoreOfAFileThatIsNotADatabaseLeavesTheDataAndTheConnection) {
  CEditorDB* db = Open(false);
  CDbMaintainence maintenance;
  for (const char* content : {"just text, not a database", ""}) {
    const fs::path bogus = root / "bogus.db";
    {
      std::ofstream out(bogus, std::ios::binary | std::ios::trunc);
      // Content with a first character is padded with 5000 more, so the 25 characters of text give
      // a file of 5025 bytes. Without a first character there is no padding and the file has zero
      // bytes.
      out << content << std::string(content[0] ? 5000 : 0, 'x');
    }
    // Drops the messages recorded so far, so that the count below covers this one restore.
    host->Clear();
    EXPECT_FALSE(maintenance.RestoreDatabase(bogus.string()));
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
    // A refused restore must not tell the windows that the database went away, because the
    // connection goes on working.
    EXPECT_EQ(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 0);
    EXPECT_EQ(db->GetDeviceCount(true), 2);
  }
  // A database without the My Database tables fails in the script: nothing changes.
  const fs::path other = root / "other.db";
  // This one opens as a sound SQLite file, so the refusal has to come from what it holds and not
  // from its format.
  Exec(other, "CREATE TABLE Unrelated (x);");
  EXPECT_FALSE(maintenance.RestoreDatabase(other.string()));
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
  EXPECT_EQ(db->GetDeviceCount(true), 2);
}

TEST_F(Maintenance, ABackupThatCannotBeWrittenFailsAndTheLiveFileStaysInUse) {
  CEditorDB* db = Open(false);
  CDbMaintainence maintenance;
  // The folders of this path do not exist below root, so the target file cannot be created.
  EXPECT_FALSE(maintenance.BackupDatabase((root / "no/such/folder/backup.db").string()));
  EXPECT_EQ(CDbConn::GetDbPath(), file.string());
  EXPECT_EQ(db->GetDeviceCount(true), 2);
  EXPECT_FALSE(CDbConn::IsInUse());
}

TEST_F(Maintenance, FileStatusOfAMissingFileIsAFailure) {
  CDbMaintainence maintenance;
  EXPECT_FALSE(maintenance.SetFileStatus((root / "missing.db").string(), 1));
  const fs::path present = root / "present.db";
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before its status is changed.
  std::ofstream(present) << "x";
  EXPECT_TRUE(maintenance.SetFileStatus(present.string(), 1));
  EXPECT_TRUE(ReadOnly(present));
  EXPECT_TRUE(maintenance.SetFileStatus(present.string(), 0));
  EXPECT_FALSE(ReadOnly(present));
}

// A file that is there but whose status cannot be written still answers
// true (callers read false as "not found"); the failure goes to the log.
TEST_F(Maintenance, FileStatusThatCannotBeWrittenIsLoggedAndAnsweredTrue) {
  // The kernel refuses mode changes of a process's own status file, even to root.
  const std::string locked = "/proc/self/status";
  // The mode is kept to compare with at the end. Setting the very same permission bits must
  // already fail, otherwise the system cannot produce the failure this test is about, and the test
  // stops there.
  struct stat before {};
  ASSERT_EQ(stat(locked.c_str(), &before), 0);
  ASSERT_NE(chmod(locked.c_str(), before.st_mode & 07777), 0) << "this system lets the mode change";
  // The capture starts only after the preparations, so its counts belong to the one SetFileStatus
  // call.
  CLogCapture capture(root / "Message.log");
  CDbMaintainence maintenance;
  EXPECT_TRUE(maintenance.SetFileStatus(locked, 1));
  EXPECT_EQ(capture.CountContaining("Failed to delete " + locked + " due to "), 1);
  EXPECT_EQ(capture.CountContaining("CDbMaintainence::SetFileStatus"), 1);
  EXPECT_EQ(capture.CountContaining("not found"), 0);
  // The unchanged mode proves that the true answer above came without the status having been
  // written.
  struct stat after {};
  ASSERT_EQ(stat(locked.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

// Backups from outside whose copy would never end or copy something else:
// each is refused before anything is copied, with the reason, and My
// Database and its connection stay as they were. Before the schema check a
// recursive view passed the integrity check and the copy ran until the disk
// was full.
TEST_F(Maintenance, HostileBackupsAreRefusedWithTheirReasonAndChangeNothing) {
  CEditorDB* db = Open(false);
  const fs::path good = root / "good.db";
  CDbMaintainence maintenance;
  ASSERT_TRUE(maintenance.BackupDatabase(good.string()));
  // Each statement is run on a fresh copy of the good backup, and the reason has to appear in
  // GetLastError. The trigger case also creates a table, and it is the table that gets reported.
  // The computed column case keeps the three column names of the real table, so comparing names
  // alone would let it through.
  struct Case {
    const char* name;
    const char* sql;
    const char* reason;
  } const cases[] = {
      {"recursive view",
       "DROP TABLE M_Brands; CREATE VIEW M_Brands AS WITH RECURSIVE r(BrandID, BrandName) AS "
       "(SELECT 1, 'x' UNION ALL SELECT BrandID + 1, BrandName || 'x' FROM r) SELECT * FROM r;",
       "it holds the view M_Brands, which is not a table of My Database"},
      {"trigger",
       "CREATE TABLE Extra (x); CREATE TRIGGER t AFTER INSERT ON Extra BEGIN SELECT 1; END;",
       "it holds the table Extra, which is not a table of My Database"},
      {"missing table", "DROP TABLE M_Codes;", "the table M_Codes is missing"},
      {"other columns", "DROP TABLE M_UniversalNames; CREATE TABLE M_UniversalNames (a, b, c);",
       "the table M_UniversalNames does not have the columns of My Database"},
      {"computed column",
       "DROP TABLE M_AKACodeNames; CREATE TABLE M_AKACodeNames (AKACodeNameID, UniversalNameID, "
       "AKAName GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x')));",
       "the table M_AKACodeNames has a computed column"},
  };
  // The columns the computed case keeps by name.
  ASSERT_EQ(Scalar(good, "SELECT group_concat(name) FROM pragma_table_info('M_AKACodeNames')"),
            "AKACodeNameID,UniversalNameID,AKAName");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path hostile = root / "hostile.db";
    // copy_file fails when its target exists, so the copy of the previous round has to go first.
    fs::remove(hostile);
    fs::copy_file(good, hostile);
    // The copy takes over the read-only mode of the backup, and without the owner's write bit the
    // statement below might not be able to change it.
    fs::permissions(hostile, fs::perms::owner_write, fs::perm_options::add);
    Exec(hostile, c.sql);
    // Empties a live table that the good backup holds with one row. Had the restore copied that
    // table, the count would be 1 again, so the 0 expected below shows that nothing came over.
    Exec(file, "DELETE FROM M_UniversalNames;");
    EXPECT_FALSE(maintenance.RestoreDatabase(hostile.string()));
    EXPECT_NE(maintenance.GetLastError().find(c.reason), std::string::npos) << maintenance.GetLastError();
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_UniversalNames"), "0");
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
    EXPECT_EQ(CDbConn::GetDbPath(), file.string());
    EXPECT_FALSE(CDbConn::IsInUse());
    // The pointer is from before the loop on purpose: a refused restore leaves the editor's object
    // in place and usable.
    EXPECT_EQ(db->GetDeviceCount(true), 2);
  }
  // The sound backup still restores.
  EXPECT_TRUE(maintenance.RestoreDatabase(good.string()));
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_UniversalNames"), "1");
}

// Backups whose tables are sound but whose content is not: values longer
// than the editor ever writes, and rows that point at what the backup does
// not hold (once restored, such devices silently vanished from every list).
// Each is refused before anything is copied, with its reason; values just
// within the limits restore.
TEST_F(Maintenance, BackupsWithOverlongValuesOrDanglingRowsAreRefusedWithTheirReason) {
  CEditorDB* db = Open(false);
  const fs::path good = root / "good.db";
  CDbMaintainence maintenance;
  ASSERT_TRUE(maintenance.BackupDatabase(good.string()));
  struct Case {
    const char* name;
    // In the case of twenty devices the recursion adds numbers 3 to 20, which with the two seeded
    // devices makes 20. Numbers 3 to 14 get brands 43 to 54, none of them in the backup, which
    // gives the 12 in the reason; the other six use brand 1.
    const char* sql;
    const char* reason;  // empty: restored
  } const cases[] = {
      {"a brand name of 4097 bytes", "UPDATE M_Brands SET BrandName = printf('%.*c', 4097, 'b');",
       "the table M_Brands holds a value of BrandName longer than 4096 bytes"},
      {"a model name of 2 MB",
       "UPDATE M_SetOfCodes SET ModelName = printf('%.*c', 2000000, 'm') WHERE SetOfCodesID = 2;",
       "the table M_SetOfCodes holds a value of ModelName longer than 4096 bytes"},
      {"a universal name that is a blob of 5000 bytes",
       "UPDATE M_UniversalNames SET UniversalName = zeroblob(5000);",
       "the table M_UniversalNames holds a value of UniversalName longer than 4096 bytes"},
      {"an IR code of 65537 bytes", "UPDATE M_Codes SET IRCode = printf('%.*c', 65537, '5');",
       "the table M_Codes holds a value of IRCode longer than 65536 bytes"},
      {"a serial code of 300 kB", "UPDATE M_Codes SET SerialCode = printf('%.*c', 300000, 's');",
       "the table M_Codes holds a value of SerialCode longer than 65536 bytes"},
      {"a device of a brand the backup lacks",
       "UPDATE M_SetOfCodes SET BrandID = 7 WHERE SetOfCodesID = 2;",
       "1 device names a brand that the backup does not hold"},
      {"twelve of twenty devices of brands the backup lacks",
       "WITH RECURSIVE r(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM r WHERE i < 20) "
       "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete) "
       "SELECT i, CASE WHEN i <= 14 THEN 40 + i ELSE 1 END, 1, 'Model ' || i, 0 FROM r;",
       "12 devices name brands that the backup does not hold"},
      {"a device without a brand", "UPDATE M_SetOfCodes SET BrandID = NULL WHERE SetOfCodesID = 1;",
       "1 device names a brand that the backup does not hold"},
      {"a device of a device type the backup lacks",
       "UPDATE M_SetOfCodes SET TypeID = 5 WHERE SetOfCodesID = 1;",
       "1 device names a device type that the backup does not hold"},
      {"a function of a device the backup lacks", "UPDATE M_CodeLink SET SetOfCodesID = 9;",
       "1 function belongs to a device that the backup does not hold"},
      {"a function whose code the backup lacks", "DELETE FROM M_Codes;",
       "1 function names an IR code that the backup does not hold"},
      {"values just within their limits",
       "UPDATE M_Brands SET BrandName = printf('%.*c', 4096, 'b'); "
       "UPDATE M_Codes SET IRCode = printf('%.*c', 65536, '5');",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path damaged = root / "damaged.db";
    fs::remove(damaged);
    fs::copy_file(good, damaged);
    fs::permissions(damaged, fs::perms::owner_write, fs::perm_options::add);
    Exec(damaged, c.sql);
    Exec(file, "DELETE FROM M_UniversalNames;");
    if (!*c.reason) {
      EXPECT_TRUE(maintenance.RestoreDatabase(damaged.string())) << maintenance.GetLastError();
      // The live brand was 'Alpha' with 5 characters, so 4096 shows that the value exactly at the
      // limit replaced it and was not cut.
      EXPECT_EQ(Scalar(file, "SELECT length(BrandName) FROM M_Brands"), "4096");
      EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_UniversalNames"), "1");
      continue;
    }
    EXPECT_FALSE(maintenance.RestoreDatabase(damaged.string()));
    // The whole text is compared here, so the number and the wording for one or several devices
    // ("1 device names", "12 devices name") are covered too.
    EXPECT_EQ(maintenance.GetLastError(), c.reason);
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_UniversalNames"), "0");
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
    EXPECT_EQ(CDbConn::GetDbPath(), file.string());
    EXPECT_FALSE(CDbConn::IsInUse());
    EXPECT_EQ(db->GetDeviceCount(true), 2);
  }
}

// A backup whose one brand name is 300 MB: refused by its size before
// anything reads it, in a process whose address space allows a few hundred
// megabytes beyond what it holds already (the copy and the reload of such a
// file once took gigabytes, at every later start again).
TEST_F(Maintenance, AHugeBackupIsRefusedWithinAFewHundredMegabytes) {
  Open(false);
  const fs::path huge = root / "huge.db";
  CDbMaintainence maintenance;
  ASSERT_TRUE(maintenance.BackupDatabase(huge.string()));
  fs::permissions(huge, fs::perms::owner_write, fs::perm_options::add);
  // The engine builds the 300 million bytes itself, and the cast stores them as text, the type a
  // brand name normally has.
  Exec(huge, "UPDATE M_Brands SET BrandName = CAST(zeroblob(300000000) AS TEXT);");
  ASSERT_GT(fs::file_size(huge), 300000000u);
  // The child opens its own connection.
  ResetDatabaseState();
  // The limit is set in a child because a lowered hard limit would stay on the whole test program.
  // SQLite connections must not be carried across a fork, so the state is reset beforehand.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // What the process holds now, and 384 MB more at most.
    long pages = 0;
    // The first number in statm is the size of the address space in pages.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit limit{};
    // With 50000 pages of 4096 bytes the limit is 204800000 + 402653184 = 607453184 bytes.
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (384ull << 20);
    // The child leaves through _exit, so it does not run the exit handlers it inherited. Its codes
    // are 0 for the right refusal, 2 for a restore that went through, 3 for another reason and 4
    // for a limit that could not be set.
    if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    irdb::EditorDatabaseLoad();
    CDbMaintainence inChild;
    const bool restored = inChild.RestoreDatabase(huge.string());
    std::fprintf(stderr, "restore: %d, %s\n", restored ? 1 : 0, inChild.GetLastError().c_str());
    if (restored) _exit(2);
    _exit(inChild.GetLastError().find("larger than 256 MB") != std::string::npos ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that aborts when memory runs out ends by a signal and has no exit code, so this is
  // checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status)) << "the restore ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_Brands"), "1");
  EXPECT_EQ(Scalar(file, "SELECT length(BrandName) FROM M_Brands"), "5");
  fs::remove(huge);
}

// On a worker the restore reports progress; a cancel before the copy ends
// leaves My Database as it was.
TEST_F(Maintenance, ARestoreWithAControlReportsProgressAndACancelChangesNothing) {
  Open(false);
  const fs::path backup = root / "backup.db";
  CDbMaintainence maintenance;
  // The recursion gives the numbers 10 to 20000, which is 19991 devices, so the copy has many rows
  // to work through.
  Exec(file, "WITH RECURSIVE r(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM r WHERE i < 20000) "
             "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete) "
             "SELECT i, 1, 1, 'Model ' || i, 0 FROM r;");
  ASSERT_TRUE(maintenance.BackupDatabase(backup.string()));
  Exec(file, "DELETE FROM M_SetOfCodes WHERE SetOfCodesID >= 10;");
  {
    tagRestoreControl control;
    // Set before the call, so the outcome does not depend on how fast the copy runs.
    control.cancel = true;
    EXPECT_FALSE(maintenance.RestoreDatabase(backup.string(), &control));
    EXPECT_TRUE(control.cancelled.load());
    // A cancel is not an error: the call answers false, but the error text stays empty and the
    // control carries the cancelled flag.
    EXPECT_TRUE(maintenance.GetLastError().empty()) << maintenance.GetLastError();
    EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "2");
    EXPECT_FALSE(CDbConn::IsInUse());
  }
  // A new control is needed because the first one still has its cancel flag set.
  tagRestoreControl control;
  ASSERT_TRUE(maintenance.RestoreDatabase(backup.string(), &control));
  EXPECT_FALSE(control.cancelled.load());
  EXPECT_EQ(control.percent.load(), 100);
  // The two seeded devices and the 19991 generated ones.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), "19993");
}

}  // namespace
