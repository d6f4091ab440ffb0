// Loading the in-memory cache, its queries and its write-through updates.
#include <set>
#include <thread>

#include "DbTestUtil.h"
#include "database/core/DbAdapter.h"

using namespace irdb;
using namespace dbtest;

namespace {

class Cache : public CDbFixture {
 protected:
  // Rows are positions in the table, which depend on the sort order, while column 0 holds the
  // database ids. Turning positions into a set of ids lets a test compare results without regard
  // to order or repeats.
  std::set<std::string> IdsOf(const CMMDbTable& t, const std::vector<int>& rows) {
    std::set<std::string> ids;
    for (int r : rows) ids.insert(t.Column(0).at(static_cast<size_t>(r)));
    return ids;
  }
};

// In the cached device table, columns 1 and 2 hold row numbers of the brand and type tables, not
// database ids, so they serve directly as indexes here. K1 stands before Empty because its IsModel
// is 1 and Empty's is 0; by name alone the two would be the other way round.
TEST_F(Cache, DeviceRowsHoldBrandAndTypeRowsInTheSpecifiedOrder) {
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  CMMDbTable* brands = db->GetAdapter()->GetTable("F_BRANDS");
  CMMDbTable* types = db->GetAdapter()->GetTable("F_DEVICETYPES");
  ASSERT_TRUE(devices && brands && types);
  ASSERT_EQ(devices->RowCount(), 5u);
  std::vector<std::string> shown;
  for (size_t r = 0; r < devices->RowCount(); ++r) {
    const std::string& brand = brands->Column(1).at(std::stoul(devices->Column(1)[r]));
    const std::string& type = types->Column(1).at(std::stoul(devices->Column(2)[r]));
    shown.push_back(brand + "/" + type + "/" + devices->Column(3)[r]);
  }
  // Brand name, type name, then IsModel descending, then model name.
  EXPECT_EQ(shown, (std::vector<std::string>{"Alpha/DVD/X-TV2", "Alpha/TV/K1", "Alpha/TV/Empty", "Beta/TV/B7",
                                             "O'Neil/Cable Box/Box 1"}));
}

// The texts are compared exactly, doubled spaces included. The bin table joins brands and types so
// that it can sort by their names, although it selects just the ids, and IsDelete = 0 leaves out
// the deleted devices.
TEST_F(Cache, LoadStatementsFollowTheMetadata) {
  CEditorDB* db = Open(true);
  CDbAdapter* a = db->GetAdapter();
  EXPECT_EQ(a->BuildLoadStatement(a->FindTableIndex("F_BRANDS")),
            "SELECT F_BRANDS.BrandID, F_BRANDS.BrandName FROM F_BRANDS  ORDER BY BrandName");
  EXPECT_EQ(a->BuildLoadStatement(a->FindTableIndex("M_SETOFCODES")),
            "SELECT M_SETOFCODES.SetOfCodesID, M_SETOFCODES.BrandID, M_SETOFCODES.TypeID, M_SETOFCODES.ModelName "
            "FROM M_SETOFCODES, M_BRANDS, M_DEVICETYPES WHERE M_BRANDS.BrandID = M_SETOFCODES.BrandID AND "
            "M_SETOFCODES.IsDelete = 0  AND M_DEVICETYPES.TypeID = M_SETOFCODES.TypeID  ORDER BY BrandName, "
            "TypeName, M_SETOFCODES.BrandID, M_SETOFCODES.TypeID, IsModel DESC, ModelName");
}

// The two modes answer in different forms. With the cache, SearchDevices fills rows with table
// positions and clears the release flag. Without it, the results arrive in the caller's column
// arrays, the flag is set, and ReleaseResults is called at the end. Both are reduced to sets of
// ids before they are compared.
TEST_F(Cache, SearchGivesTheSameDevicesWithTheCacheOnAndOff) {
  const char* searches[] = {"  al   tv  ", "", "o'n", "box", "dvd", "x-tv", "beta tv"};
  std::vector<std::set<std::string>> withCache;
  {
    CEditorDB* db = Open(true);
    CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
    ASSERT_NE(devices, nullptr);
    for (const char* s : searches) {
      std::vector<int> rows;
      tagDeviceListColumns unused;
      bool release = true;
      ASSERT_EQ(db->SearchDevices(s, rows, unused, &release, false, nullptr), 1);
      EXPECT_FALSE(release);
      withCache.push_back(IdsOf(*devices, rows));
    }
  }
  // The cache switch and the database object are process-wide, so both are reset before the second
  // pass. The table pointer of the first pass went out of scope with its block.
  ResetDatabaseState();
  CEditorDB* db = Open(false);
  for (size_t i = 0; i < std::size(searches); ++i) {
    CStringArray cols[6];
    tagDeviceListColumns out;
    for (int c = 0; c < 6; ++c) out.columns[c] = &cols[c];
    std::vector<int> rows;
    bool release = false;
    ASSERT_EQ(db->SearchDevices(searches[i], rows, out, &release, false, nullptr), 1) << searches[i];
    EXPECT_TRUE(release);
    // Column 3 of the uncached result carries the device ids, the counterpart of column 0 in the
    // cached table.
    EXPECT_EQ(std::set<std::string>(cols[3].begin(), cols[3].end()), withCache[i]) << searches[i];
  }
  // Devices 1 and 5 are Alpha TVs. Device 2 is an Alpha DVD, but its model name X-TV2 contains
  // "tv". Device 3 is a TV of Beta, which "al" does not match.
  EXPECT_EQ(withCache[0], (std::set<std::string>{"1", "2", "5"}));
  EXPECT_EQ(withCache[1].size(), 5u);
  EXPECT_EQ(withCache[2], (std::set<std::string>{"4"}));
  db->ReleaseResults();
}

TEST_F(Cache, WordInsideABrandNameDoesNotMatchButInsideAModelNameDoes) {
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  std::vector<int> rows;
  devices->FilterByKeywords("lpha", rows, false);
  EXPECT_TRUE(rows.empty());
  devices->FilterByKeywords("mpt", rows, false);
  EXPECT_EQ(IdsOf(*devices, rows), std::set<std::string>{"5"});
}

// FindRows takes one more column name than values, and the last name says what to list. Brand and
// type with one value give rows of the type table; adding the model name and a second value gives
// rows of the device table. The values are row numbers as text, as LookupRow returns them, and its
// name lookup ignores case.
TEST_F(Cache, FindRowsListsTheTypesOfABrandAndTheModelsOfABrandAndType) {
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  CMMDbTable* brands = db->GetAdapter()->GetTable("F_BRANDS");
  CMMDbTable* types = db->GetAdapter()->GetTable("F_DEVICETYPES");
  const std::string alpha = devices->LookupRow("F_BRANDS", "BrandName", "ALPHA", "BrandId");
  const std::string tv = devices->LookupRow("F_DEVICETYPES", "TypeName", "tv", "TypeId");
  ASSERT_FALSE(alpha.empty());
  ASSERT_FALSE(tv.empty());
  EXPECT_EQ(brands->Column(1).at(std::stoul(alpha)), "Alpha");
  std::vector<int> typeRows;
  std::vector<const CStringArray*> lists;
  const CStringArray two{"BrandId", "TypeId"}, oneValue{alpha};
  devices->FindRows(&two, &oneValue, typeRows, &lists);
  std::set<std::string> typeNames;
  for (int r : typeRows) typeNames.insert(types->Column(1).at(static_cast<size_t>(r)));
  // Alpha owns devices 1 and 5 (TV) and 2 (DVD), so Cable Box must be missing.
  EXPECT_EQ(typeNames, (std::set<std::string>{"TV", "DVD"}));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1], &types->Column(1));
  std::vector<int> modelRows;
  const CStringArray three{"BrandId", "TypeId", "ModelName"}, twoValues{alpha, tv};
  devices->FindRows(&three, &twoValues, modelRows, nullptr);
  EXPECT_EQ(IdsOf(*devices, modelRows), (std::set<std::string>{"1", "5"}));
}

TEST_F(Cache, InsertRowOfAKnownIdHandsBackItsRowAndAGrowingKeyKeepsOldKeys) {
  CEditorDB* db = Open(true);
  CMMDbTable* brands = db->GetAdapter()->GetTable("F_BRANDS");
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  CStringArray known{"2", "Beta again"};
  // An id that is already present gives -1, and the first value is overwritten with the row that
  // holds it. The stored name stays "Beta", not "Beta again".
  EXPECT_EQ(brands->InsertRow(known, false, false), -1);
  EXPECT_EQ(brands->Column(1).at(std::stoul(known[0])), "Beta");
  EXPECT_EQ(brands->RowCount(), 3u);

  const int64_t before = devices->Multiplier();
  // A type number of five times the multiplier does not fit below it, so the multiplier has to
  // grow tenfold: from 100, for example, type 500 needs 1000. Keys made with the old multiplier
  // would then miss their rows, so the loop looks up the old rows as well as the new one.
  CStringArray wide{"99", "0", std::to_string(before * 5), "Wide"};
  ASSERT_EQ(devices->InsertRow(wide, false, true), 0);
  EXPECT_EQ(devices->Multiplier(), before * 10);
  const CStringArray three{"BrandId", "TypeId", "ModelName"};
  for (size_t r = 0; r < devices->RowCount(); ++r) {
    std::vector<int> rows;
    const CStringArray key{devices->Column(1)[r], devices->Column(2)[r]};
    devices->FindRows(&three, &key, rows, nullptr);
    EXPECT_NE(std::find(rows.begin(), rows.end(), static_cast<int>(r)), rows.end()) << r;
  }
}

// K1 is row 1 and Empty is row 2. Removing K1 moves Empty to row 1, so the lookup by brand and
// type must give the new position; an index left at the old numbers would point to the wrong
// device or past the end.
TEST_F(Cache, MovingADeviceToTheBinShiftsLaterRowsDown) {
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  const std::string k1Brand = devices->Column(1).at(1), k1Type = devices->Column(2).at(1);
  ASSERT_EQ(devices->Column(3).at(1), "K1");
  EXPECT_EQ(devices->UpdateDeviceRow(0, 0, {"SetOfCodesID", "IsDelete"}, "", 1, 1), 1);
  EXPECT_EQ(devices->RowCount(), 4u);
  const CStringArray three{"BrandId", "TypeId", "ModelName"}, key{k1Brand, k1Type};
  std::vector<int> rows;
  devices->FindRows(&three, &key, rows, nullptr);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(devices->Column(3).at(static_cast<size_t>(rows[0])), "Empty");
}

TEST_F(Cache, KeysStayDistinctWhenTheMetadataCountsAreStale) {
  // Two brands with 150 types each: with keys sized by the stale counts, a
  // device of one brand would share its key with one of the other.
  std::string sql = "INSERT INTO F_Brands VALUES (100, 'Solo'), (101, 'Sole');";
  // Ids are 1000 + 2t + b, so the 300 devices do not collide: type 3 of the second brand gets
  // 1007.
  for (int t = 0; t < 150; ++t) {
    const std::string type = std::to_string(100 + t);
    sql += "INSERT INTO F_DeviceTypes VALUES (" + type + ", 'Kind " + std::to_string(t) + "');";
    for (int b = 0; b < 2; ++b)
      sql += "INSERT INTO F_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName) VALUES (" +
             std::to_string(1000 + 2 * t + b) + ", " + std::to_string(100 + b) + ", " + type + ", 'M" + type + "');";
  }
  // The stale count is written last, so that nothing in the earlier statements can replace it.
  Exec(file, sql + MetadataRefreshSql() + "UPDATE PSys_MetaDataObjects SET RecordCount = 5 WHERE ObjID IN (4, 5);");
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  const CStringArray three{"BrandId", "TypeId", "ModelName"};
  for (size_t r = 0; r < devices->RowCount(); ++r) {
    std::vector<int> rows;
    const CStringArray key{devices->Column(1)[r], devices->Column(2)[r]};
    devices->FindRows(&three, &key, rows, nullptr);
    // Finding the row itself shows that its key was not lost; comparing brand and type of each
    // returned row shows that no other pair shares the key.
    EXPECT_NE(std::find(rows.begin(), rows.end(), static_cast<int>(r)), rows.end());
    for (int other : rows) {
      EXPECT_EQ(devices->Column(1).at(static_cast<size_t>(other)), key[0]);
      EXPECT_EQ(devices->Column(2).at(static_cast<size_t>(other)), key[1]);
    }
  }
}

struct MemoryCase {
  long sizeMB;
  uint64_t freeMB;
  bool cacheOn;
};

class CacheDecision : public CDbFixture, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(CacheDecision, CacheIsTakenOnlyWhenItsEstimateFitsTheFreeMemory) {
  const MemoryCase c = GetParam();
  // Other tables are set to size 0, so the estimate comes from the five sample devices alone: 300
  // MB gives 300 * 1048576 / 5 = 62914560 bytes for each record.
  Exec(file, "UPDATE PSys_MetaDataObjects SET RecordSize = 0; UPDATE PSys_MetaDataObjects SET RecordSize = " +
                 std::to_string(c.sizeMB * 1048576 / 5) + " WHERE ObjName = 'F_SETOFCODES';");
  host->memoryMB = c.freeMB;
  EditorDatabaseLoad();
  EXPECT_EQ(CEditorDB::GetCacheSwitch(), c.cacheOn);
  CEditorDB* db = CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->CacheOn(), c.cacheOn);
  // Either way the object answers.
  EXPECT_EQ(db->GetDeviceCount(false), 5);
  EXPECT_EQ(g_dbLoaderState.load(), -1);
}

// An estimate of 300 MB fits into 350 but not into 250. An estimate of 0 turns the cache off
// however much memory is free.
INSTANTIATE_TEST_SUITE_P(Sizes, CacheDecision,
                         ::testing::Values(MemoryCase{300, 350, true}, MemoryCase{300, 250, false},
                                           MemoryCase{0, 100000, false}));

TEST_F(Cache, ReaderWaitsForATableStillLoadingAndStopFlagEndsTheLoader) {
  Exec(file, "UPDATE PSys_MetaDataObjects SET RecordSize = 1048576 WHERE ObjName = 'F_SETOFCODES';");
  CDbAdapter adapter(true);
  ASSERT_TRUE(adapter.HasCache());
  // The loader starts late on purpose, so that GetTable below meets a table that is not loaded yet
  // and has to wait for it.
  std::thread loader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    adapter.LoadTables();
  });
  CMMDbTable* t = adapter.GetTable("F_SETOFCODES");
  // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  loader.join();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount(), 5u);

  CDbAdapter stopped(true);
  g_dbLoaderStop = true;
  EXPECT_FALSE(stopped.LoadTables());
  EXPECT_EQ(g_dbLoaderState.load(), 0);
  g_dbLoaderStop = false;
  // These tables will not be loaded, so without a short limit GetTable would wait for the full
  // default time. The limit is shared by all adapters and ResetDatabaseState has no step for it,
  // hence the restore below.
  CDbAdapter::SetTableWaitLimit(50);
  EXPECT_EQ(stopped.GetTable("F_SETOFCODES"), nullptr);
  CDbAdapter::SetTableWaitLimit(0x100000);
}

}  // namespace
