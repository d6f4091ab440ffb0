// The gallery connection and record sets over a real ODBC driver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "GalleryTestEnv.h"
#include "gallery/core/GalleryFiles.h"

using namespace gallery;
namespace fs = std::filesystem;

namespace {

class GalleryDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app = galtest::SetUpOdbc(
        "[TX1400_NOFILE]\nDriver=SQLite3\nDatabase=/nonexistent/dir/Gallery.dat\n\n"
        "[TX1400_EMPTYDB]\nDriver=SQLite3\nDatabase=\n\n");
    fs::remove_all(m_app);
    fs::create_directories(m_app / "Gallery");
    std::string error;
    ASSERT_TRUE(CreateGalleryDatabase((m_app / "Gallery" / "Gallery.dat").string(), error))
        << error;
  }
  fs::path m_app;
};

TEST_F(GalleryDbTest, OpenFindsDataSourceAndItsFile) {
  CCeDatabase conn;
  CDatabase* db = conn.Open(MakeConnectString(GALLERY_DSN));
  ASSERT_NE(db, nullptr) << conn.GetLastError();
  EXPECT_EQ(conn.GetDataSourceName(), "TX1400_GALLERY");
  EXPECT_EQ(conn.GetDataSourceFileName(), "Gallery.dat");
  EXPECT_EQ(fs::path(conn.GetDataSourceFolder()), m_app / "Gallery");
  EXPECT_TRUE(IsGalleryDatabase(*db));
  conn.Close();
  EXPECT_EQ(conn.GetDatabase(), nullptr);
  EXPECT_EQ(conn.GetDataSourceName(), "");
  conn.Close();  // closing twice does nothing
  EXPECT_EQ(conn.GetDatabase(), nullptr);
}

TEST_F(GalleryDbTest, OpenRefusesBadConnectStrings) {
  struct Case {
    const char* connect;
    const char* dsn;  // name remembered after the failure
  } cases[] = {
      {"ODBC;UID=Admin;PWD=x", ""},
      {"ODBC;UID=Admin;PWD=x;DSN=TX1400_UNKNOWN", "TX1400_UNKNOWN"},
      {"ODBC;DSN=TX1400_NOFILE;UID=Admin", "TX1400_NOFILE"},
      {"ODBC;UID=Admin;DSN=TX1400_EMPTYDB", "TX1400_EMPTYDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    CCeDatabase conn;
    ASSERT_NE(conn.Open(MakeConnectString(GALLERY_DSN)), nullptr);
    EXPECT_EQ(conn.Open(c.connect), nullptr);
    EXPECT_EQ(conn.GetDatabase(), nullptr);  // the earlier connection is gone
    EXPECT_EQ(conn.GetDataSourceName(), c.dsn);
    EXPECT_FALSE(conn.GetLastError().empty());
  }
  EXPECT_FALSE(fs::exists("/nonexistent/dir/Gallery.dat"));
}

TEST_F(GalleryDbTest, NameAtEndAndMissingFileNeverCreatesOne) {
  CCeDatabase conn;
  ASSERT_NE(conn.Open("ODBC;UID=Admin;PWD=x;DSN=TX1400_GALLERY"), nullptr);
  EXPECT_EQ(conn.GetDataSourceName(), "TX1400_GALLERY");
  // The import data source's file does not exist: the driver is not asked,
  // so no empty database appears.
  EXPECT_EQ(conn.Open(MakeConnectString(IMPORT_DSN)), nullptr);
  EXPECT_FALSE(fs::exists(m_app / "Import" / "Gallery.dat"));
}

TEST_F(GalleryDbTest, OpeningTwiceReplacesTheConnection) {
  CCeDatabase conn;
  CDatabase* first = conn.Open(MakeConnectString(GALLERY_DSN));
  ASSERT_NE(first, nullptr);
  CDatabase* second = conn.Open(MakeConnectString(GALLERY_DSN));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(conn.GetDatabase(), second);
  EXPECT_TRUE(second->IsOpen());
}

TEST_F(GalleryDbTest, AFileThatIsNotAGalleryIsRecognised) {
  // A text file under the data source's name: the driver connects, but the
  // tables cannot be read.
  fs::remove(m_app / "Gallery" / "Gallery.dat");
  std::ofstream(m_app / "Gallery" / "Gallery.dat") << "Standard Jet DB, not ours\n";
  CCeDatabase conn;
  CDatabase* db = conn.Open(MakeConnectString(GALLERY_DSN));
  EXPECT_TRUE(db == nullptr || !IsGalleryDatabase(*db));
  conn.Close();
  // An SQLite file without the tables is not a gallery either.
  fs::remove(m_app / "Gallery" / "Gallery.dat");
  CDatabase raw;
  ASSERT_TRUE(
      raw.OpenEx("DRIVER=SQLite3;Database=" + (m_app / "Gallery" / "Gallery.dat").string()));
  raw.ExecuteSQL("CREATE TABLE BITMAPS (BMP_ID INTEGER)");
  EXPECT_FALSE(IsGalleryDatabase(raw));
}

class RecordsetTest : public GalleryDbTest {
 protected:
  void SetUp() override {
    GalleryDbTest::SetUp();
    m_db = m_conn.Open(MakeConnectString(GALLERY_DSN));
    ASSERT_NE(m_db, nullptr);
  }
  void TearDown() override { m_conn.Close(); }
  // New id by the gallery's rule: highest id plus one, 0 for an empty table.
  long NewCategoryId() {
    CRecSetGalCategories set(m_db);
    set.m_strSort = "CAT_ID DESC";
    if (!set.Open()) return -1;
    return set.IsEOF() ? 0 : set.m_CAT_ID + 1;
  }
  void AddCategory(long id, const std::string& name) {
    CRecSetGalCategories set(m_db);
    ASSERT_TRUE(set.Open());
    set.AddNew();
    set.m_CAT_ID = id;
    set.m_CAT_NAME = name;
    ASSERT_TRUE(set.Update()) << set.GetLastError();
  }
  CCeDatabase m_conn;
  CDatabase* m_db = nullptr;
};

TEST_F(RecordsetTest, NewIdsFollowTheHighestId) {
  EXPECT_EQ(NewCategoryId(), 0);
  AddCategory(0, "A");
  AddCategory(41, "B");
  AddCategory(7, "C");
  EXPECT_EQ(NewCategoryId(), 42);
  // Freed ids are not reused unless they were the highest.
  m_db->ExecuteSQL("DELETE FROM CATEGORIES WHERE CAT_ID=7");
  EXPECT_EQ(NewCategoryId(), 42);
  m_db->ExecuteSQL("DELETE FROM CATEGORIES WHERE CAT_ID=41");
  EXPECT_EQ(NewCategoryId(), 1);
}

TEST_F(RecordsetTest, NamesWithApostrophesAreSelectedExactly) {
  const char* names[] = {"O'Neil", "ONeil", "'", "x' OR '1'='1", "Arrows"};
  long id = 0;
  for (const char* n : names) AddCategory(id++, n);
  // Categories in group 0, looked up by name through the bound parameter.
  for (long i = 0; i < id; ++i) {
    CRecSetGalGrpCat grp(m_db);
    ASSERT_TRUE(grp.Open());
    grp.AddNew();
    grp.m_GC_ID = i;
    grp.m_GC_GRP_ID = 0;
    grp.m_GC_CAT_ID = i;
    ASSERT_TRUE(grp.Update());
  }
  for (long i = 0; i < id; ++i) {
    SCOPED_TRACE(names[i]);
    CRecSetImpGalJoinCatGrp set(m_db);
    set.m_strFilter = "GC_GRP_ID=0 AND GC_CAT_ID=CAT_ID AND CAT_NAME=?";
    set.m_CAT_NAMEParam = names[i];
    ASSERT_TRUE(set.Open()) << set.GetLastError();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_CAT_ID, i);
    EXPECT_EQ(set.m_CAT_NAME, names[i]);
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
  }
  // Names compare without case, as the gallery always compared them.
  CRecSetImpGalJoinCatGrp set(m_db);
  set.m_strFilter = "GC_GRP_ID=0 AND GC_CAT_ID=CAT_ID AND CAT_NAME=?";
  set.m_CAT_NAMEParam = "arrows";
  ASSERT_TRUE(set.Open());
  ASSERT_FALSE(set.IsEOF());
  EXPECT_EQ(set.m_CAT_NAME, "Arrows");
  // A re-query takes the parameter's new value.
  set.m_CAT_NAMEParam = "nothing";
  ASSERT_TRUE(set.Requery());
  EXPECT_TRUE(set.IsEOF());
}

TEST_F(RecordsetTest, EditDeleteAndEmptyColumns) {
  AddCategory(1, "One");
  AddCategory(2, "Two");
  {
    CRecSetGalCategories set(m_db);
    set.m_strFilter = "CAT_ID = 2";
    ASSERT_TRUE(set.Open());
    ASSERT_FALSE(set.IsEOF());
    set.Edit();
    set.m_CAT_NAME = "Zwei";
    EXPECT_TRUE(set.Update());
  }
  {
    CRecSetGalCategories set(m_db);
    set.m_strSort = "CAT_ID ASC";
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(set.m_CAT_NAME, "One");
    EXPECT_TRUE(set.Delete());
    set.MoveNext();
    EXPECT_EQ(set.m_CAT_NAME, "Zwei");
  }
  {
    CRecSetGalCategories set(m_db);
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(set.GetRecordCount(), 1u);
    EXPECT_EQ(set.m_CAT_ID, 2);
  }
  // A column written as NULL by another program reads as -1 ("none").
  m_db->ExecuteSQL("INSERT INTO CAT_BUT (CBU_BUT_ID, CBU_CAT_ID, CBU_ID) VALUES (3, 4, 5)");
  CRecSetGalCatBut link(m_db);
  ASSERT_TRUE(link.Open());
  EXPECT_EQ(link.m_CBU_ORDERNR, -1);
  EXPECT_EQ(link.m_CBU_ID, 5);
  // Join sets cannot write.
  CRecSetGalJoinCategoriesGrpCat join(m_db);
  ASSERT_TRUE(join.Open());
  join.AddNew();
  EXPECT_FALSE(join.Update());
}

TEST_F(RecordsetTest, LongAndEightBitTextsComeBackWhole) {
  // Longer than one read of the driver, and code-page bytes above 127.
  std::string longName(1500, 'x');
  longName[0] = 'A';
  longName[1499] = 'Z';
  std::string cp1252 = "Caf\xE9 \x80 \xFF";
  AddCategory(1, longName);
  AddCategory(2, cp1252);
  AddCategory(3, "");
  CRecSetGalCategories set(m_db);
  set.m_strSort = "CAT_ID";
  ASSERT_TRUE(set.Open());
  EXPECT_EQ(set.m_CAT_NAME, longName);
  set.MoveNext();
  EXPECT_EQ(set.m_CAT_NAME, cp1252);
  set.MoveNext();
  EXPECT_EQ(set.m_CAT_NAME, "");
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
}

TEST_F(RecordsetTest, DriverErrorsAreReportedNotThrownByOpen) {
  CRecSetGalCategories set(m_db);
  set.m_strFilter = "NO_SUCH_COLUMN = 1";
  EXPECT_FALSE(set.Open());
  EXPECT_FALSE(set.GetLastError().empty());
  EXPECT_TRUE(set.IsEOF());
  EXPECT_THROW(m_db->ExecuteSQL("DELETE FROM NO_SUCH_TABLE"), CDBException);
}

TEST_F(RecordsetTest, RollbackDropsEverythingSinceBegin) {
  AddCategory(1, "Kept");
  ASSERT_TRUE(m_db->BeginTrans());
  m_db->ExecuteSQL("DELETE FROM CATEGORIES");
  AddCategory(2, "Dropped");
  ASSERT_TRUE(m_db->Rollback());
  CRecSetGalCategories set(m_db);
  ASSERT_TRUE(set.Open());
  ASSERT_EQ(set.GetRecordCount(), 1u);
  EXPECT_EQ(set.m_CAT_NAME, "Kept");
}

// A statement runs prepared from its second run on: each run sees its own
// parameters and the rows as they are then, a run that the database refuses
// leaves the next run of the same text working, and a rollback or a new
// connection is seen by the next run.
TEST_F(RecordsetTest, RepeatedStatementsSeeTheirOwnParametersAndTheCurrentRows) {
  const std::string insert = "INSERT INTO CATEGORIES (CAT_ID, CAT_NAME) VALUES (?, ?)";
  const std::string count = "SELECT COUNT(*) FROM CATEGORIES WHERE CAT_ID < ?";
  auto Count = [&](long below) {
    return std::get<std::string>(m_db->Query(count, {below}, 1).at(0).at(0));
  };
  for (long i = 0; i < 40; ++i) {
    EXPECT_EQ(m_db->ExecuteSQL(insert, {i, "c" + std::to_string(i)}), 1);
    EXPECT_EQ(Count(i + 1), std::to_string(i + 1));
  }
  EXPECT_EQ(Count(10), "10");
  m_db->ExecuteSQL(
      "CREATE TRIGGER refuse BEFORE INSERT ON CATEGORIES WHEN NEW.CAT_NAME='boom' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(m_db->ExecuteSQL(insert, {100L, std::string("boom")}), CDBException);
  EXPECT_EQ(m_db->ExecuteSQL(insert, {101L, std::string("fine")}), 1);
  EXPECT_EQ(Count(1000), "41");
  ASSERT_TRUE(m_db->BeginTrans());
  EXPECT_EQ(m_db->ExecuteSQL(insert, {102L, std::string("gone")}), 1);
  EXPECT_EQ(Count(1000), "42");
  ASSERT_TRUE(m_db->Rollback());
  EXPECT_EQ(Count(1000), "41");
  m_conn.Close();
  m_db = m_conn.Open(MakeConnectString(GALLERY_DSN));
  ASSERT_NE(m_db, nullptr);
  EXPECT_EQ(Count(1000), "41");
  EXPECT_EQ(m_db->ExecuteSQL(insert, {103L, std::string("again")}), 1);
  EXPECT_EQ(Count(1000), "42");
}

}  // namespace

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return b;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A job's copies into one folder: each lands whole under its name with no
// temporary left, a copy outside the folder or from a missing file is
// refused and leaves nothing, and the flush of a few files or of many
// succeeds.
TEST_F(GalleryDbTest, FileBatchCopiesIntoItsFolderAndFlushes) {
  const fs::path from = m_app / "from";
  const fs::path into = m_app / "Gallery" / "Bitmaps";
  fs::create_directories(from);
  fs::create_directories(into);
  for (std::size_t count : {std::size_t{3}, std::size_t{20}}) {
    SCOPED_TRACE(count);
    fs::remove_all(into);
    fs::create_directories(into);
    CFileBatch batch(into);
    std::vector<fs::path> expected;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "img" + std::to_string(i) + ".png";
      {
        auto bytes = Bytes(1000 + i * 37, static_cast<int>(i));
        std::ofstream(from / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
      }
      ASSERT_TRUE(batch.Copy(from / name, into / ("bmp" + std::to_string(i) + ".png")));
      expected.push_back(into / ("bmp" + std::to_string(i) + ".png"));
    }
    EXPECT_FALSE(batch.Copy(from / "missing.png", into / "bmp99.png"));
    EXPECT_FALSE(batch.Copy(from / "img0.png", m_app / "Gallery" / "outside.png"));
    EXPECT_FALSE(fs::exists(into / "bmp99.png"));
    EXPECT_FALSE(fs::exists(m_app / "Gallery" / "outside.png"));
    EXPECT_EQ(batch.Files(), expected);
    EXPECT_TRUE(batch.Flush());
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(into)) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, count);  // no temporaries
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(ReadBytes(expected[i]), Bytes(1000 + i * 37, static_cast<int>(i))) << i;
    batch.Clear();
    EXPECT_TRUE(batch.Files().empty());
  }
}

// A file taken over from a folder that is going away: the new name holds its
// bytes without a copy and no temporary is left; into a name that exists it
// is copied, and a missing file, a folder or a target outside is refused.
TEST_F(GalleryDbTest, FileBatchAdoptsFilesThatAreGoingAway) {
  const fs::path from = m_app / "Import" / "Bitmaps";
  const fs::path into = m_app / "Gallery" / "Bitmaps";
  fs::create_directories(from);
  fs::create_directories(into);
  auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write(from / "a.png", Bytes(3000, 1));
  write(from / "b.png", Bytes(2000, 2));
  write(into / "bmp7.png", Bytes(10, 3));
  CFileBatch batch(into);
  ASSERT_TRUE(batch.Adopt(from / "a.png", into / "bmp1.png"));
  ASSERT_TRUE(batch.Adopt(from / "b.png", into / "bmp7.png"));  // exists: copied over it
  EXPECT_FALSE(batch.Adopt(from / "missing.png", into / "bmp2.png"));
  EXPECT_FALSE(batch.Adopt(from, into / "bmp3.png"));
  EXPECT_FALSE(batch.Adopt(from / "a.png", m_app / "Gallery" / "outside.png"));
  EXPECT_EQ(batch.Files(), (std::vector<fs::path>{into / "bmp1.png", into / "bmp7.png"}));
  struct stat a {};
  struct stat b {};
  ASSERT_EQ(::stat((into / "bmp1.png").c_str(), &a), 0);
  ASSERT_EQ(::stat((into / "bmp7.png").c_str(), &b), 0);
  EXPECT_EQ(a.st_nlink, 2u);  // the same bytes under the folder's name
  EXPECT_EQ(b.st_nlink, 1u);
  fs::remove_all(m_app / "Import");
  EXPECT_TRUE(batch.Flush());
  EXPECT_EQ(ReadBytes(into / "bmp1.png"), Bytes(3000, 1));
  EXPECT_EQ(ReadBytes(into / "bmp7.png"), Bytes(2000, 2));
  ASSERT_EQ(::stat((into / "bmp1.png").c_str(), &a), 0);
  EXPECT_EQ(a.st_nlink, 1u);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(into)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // no temporaries
  EXPECT_FALSE(fs::exists(into / "bmp2.png"));
  EXPECT_FALSE(fs::exists(into / "bmp3.png"));
  EXPECT_FALSE(fs::exists(m_app / "Gallery" / "outside.png"));
}

}  // namespace
