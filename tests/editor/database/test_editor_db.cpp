// The database object: names, lists, functions, adding, changing and
// deleting devices and codes, the details cache, lookups, hand-over.
#include <functional>
#include <set>
#include <thread>

#include "DbTestUtil.h"

using namespace irdb;
using namespace dbtest;

namespace {

// Test fixture that pairs the database object with direct SQL on the same file. Tests plant rows
// through SQL, call CEditorDB, then read the tables back, so a wrong answer from the object cannot
// hide a wrong row in the file.
class EditorDb : public CDbFixture {
 protected:
  // A My Database device with functions, written straight into the file.
  void AddMyDevice(int id, int brand, int type, const std::string& model, int isDelete = 0) {
    // Brand and type names are copied from the factory tables, and OR IGNORE lets several devices
    // share a brand or type. An id that the factory tables lack selects nothing and adds no name
    // row, without an error. The model goes into the SQL text as it is, so callers pass names
    // without a single quote.
    Exec(file, "INSERT OR IGNORE INTO M_Brands SELECT BrandID, BrandName FROM F_Brands WHERE BrandID = " +
                   std::to_string(brand) + ";" +
                   "INSERT OR IGNORE INTO M_DeviceTypes SELECT TypeID, TypeName FROM F_DeviceTypes WHERE TypeID = " +
                   std::to_string(type) + ";" +
                   "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, Author, Version, "
                   "Approved, GenericDelay, SpecificDelay, CodeDate) VALUES (" +
                   std::to_string(id) + ", " + std::to_string(brand) + ", " + std::to_string(type) + ", '" + model +
                   "', " + std::to_string(isDelete) + ", 'me', '1.0', '0', '0.30', '0.10', '2009_01_01');");
  }
  // The count comes back as text, which is why tests compare it with strings such as "3". The
  // default condition "1" holds for every row and so counts the whole table.
  std::string Count(const std::string& table, const std::string& where = "1") {
    return Scalar(file, "SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
};

TEST_F(EditorDb, NamesWithQuotesPercentSemicolonAndCommentMarksAreStoredAndFoundUnchanged) {
  CEditorDB* db = Open(false);
  // Each name holds something that SQL could misread: a quote ends a literal, a semicolon ends a
  // statement, two dashes start a comment, and the percent sign and underscore are LIKE wildcards.
  // "q')" would close a VALUES list if it were pasted in unescaped.
  const char* names[] = {"O'Brien", "Say \"Hi\"", "100%", "a;b", "x -- y", "it'", "q')", "_under_"};
  std::set<int> ids;
  for (const char* name : names) {
    const int id = db->GetOrInsertBrand(name);
    ASSERT_GT(id, 0) << name;
    // Asking again for a stored name has to find the row and return the same id; a second insert
    // would also upset the M_Brands count after the loop.
    EXPECT_EQ(db->GetOrInsertBrand(name), id) << name;
    EXPECT_EQ(Scalar(file, "SELECT BrandName FROM M_Brands WHERE BrandID = " + std::to_string(id)), name);
    ids.insert(id);
    const int type = db->GetOrInsertDeviceType(name);
    ASSERT_GT(type, 0);
    CDbDeviceDetails record;
    ASSERT_GT(db->InsertDevice(id, type, name, "", &record), 0) << name;
    EXPECT_EQ(record.ModelName, name);
    const CStringArray* ids2 = nullptr;
    const CStringArray* models = nullptr;
    std::vector<int> rows;
    bool release = false;
    // Each name is brand, type and model at once, so exactly one model may come back. A name read
    // as a pattern could bring in models of the other names.
    ASSERT_EQ(db->GetModelsByName(name, name, &ids2, &models, &release, rows, true), 1);
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(*models, CStringArray{name});
  }
  // A set drops duplicates, so its size equals the number of names just when no two names were
  // given the same id.
  EXPECT_EQ(ids.size(), std::size(names));
  EXPECT_EQ(Count("M_Brands"), std::to_string(std::size(names)));
  db->ReleaseResults();
}

TEST_F(EditorDb, BrandLookupIgnoresCaseAndNewIdsFollowTheHighest) {
  // Starting at id 7 tells two numbering rules apart: the highest id plus one gives 8 for Gamma,
  // while the row count plus one would give 2.
  Exec(file, "INSERT INTO M_Brands VALUES (7, 'Alpha');");
  CEditorDB* db = Open(false);
  EXPECT_EQ(db->GetOrInsertBrand("ALPHA"), 7);
  EXPECT_EQ(db->GetOrInsertBrand("Gamma"), 8);
  EXPECT_EQ(Scalar(file, "SELECT BrandName FROM M_Brands WHERE BrandID = 8"), "Gamma");
  EXPECT_EQ(Count("M_Brands"), "2");
}

// One naming case: the models already stored under brand 1 and type 1, the name asked for, and the
// name that must come back.
struct UniqueCase {
  std::vector<std::string> existing;
  const char* wanted;
  const char* result;
};

class UniqueModelName : public CDbFixture, public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(UniqueModelName, CopiesAreNumberedFromTheCountOfNamesOfTheBase) {
  std::string sql = "INSERT INTO M_Brands VALUES (1, 'Alpha'); INSERT INTO M_DeviceTypes VALUES (1, 'TV');";
  int id = 1;
  // Ids count up from 1 in list order. The model called "Binned" is stored with IsDelete 1, which
  // gives one case a name that is taken by a device in the recycle bin.
  for (const std::string& m : GetParam().existing)
    sql += "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete) VALUES (" +
           std::to_string(id++) + ", 1, 1, '" + m + "', " + (m == "Binned" ? "1" : "0") + ");";
  Exec(file, sql);
  CEditorDB* db = Open(false);
  EXPECT_EQ(db->MakeUniqueModelName("1", "1", GetParam().wanted), GetParam().result);
}

// The number starts at the count of names with the same base and moves past taken ones: "TV" and
// "Copy (2) of TV" are two names, number 2 is taken, so 3 results. Asking for "Copy (1) of TV"
// counts for base "TV" and does not nest the prefix. Case is ignored, and a name in the bin still
// counts as taken. In the last two cases % and _ are plain characters, so "TV1000" does not block
// "TV%".
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueModelName,
    ::testing::Values(UniqueCase{{}, "TV", "TV"}, UniqueCase{{"TV", "Copy (1) of TV"}, "TV", "Copy (2) of TV"},
                      UniqueCase{{"TV", "Copy (1) of TV"}, "Copy (1) of TV", "Copy (2) of TV"},
                      UniqueCase{{"TV", "Copy (2) of TV"}, "TV", "Copy (3) of TV"},
                      UniqueCase{{"tv"}, "TV", "Copy (1) of TV"}, UniqueCase{{"Binned"}, "Binned", "Copy (1) of Binned"},
                      UniqueCase{{"TV1000"}, "TV%", "TV%"}, UniqueCase{{"TVX"}, "TV_", "TV_"}));

TEST_F(EditorDb, DeviceCountLeavesOutTheRecycleBinWithTheCacheOnAndOff) {
  AddMyDevice(1, 1, 1, "A");
  AddMyDevice(2, 1, 1, "B");
  AddMyDevice(3, 2, 1, "C", 1);
  // The same file is counted twice, with a state reset in between, because the count takes a
  // different path with the cache on. Both must give 2, as device 3 is in the bin.
  EXPECT_EQ(Open(false)->GetDeviceCount(true), 2);
  ResetDatabaseState();
  EXPECT_EQ(Open(true)->GetDeviceCount(true), 2);
}

TEST_F(EditorDb, RecycleBinListsOnlyDeletedDevicesSortedByBrandTypeModel) {
  // Ids, insertion order and expected order all differ, so the sort cannot pass by chance. Brand 1
  // comes first, and within it Y precedes X although its type id is higher: types sort by name,
  // and DVD comes before TV.
  AddMyDevice(1, 2, 1, "Z", 1);
  AddMyDevice(2, 1, 2, "Y", 1);
  AddMyDevice(3, 1, 1, "X", 1);
  AddMyDevice(4, 1, 1, "W", 0);
  CEditorDB* db = Open(false);
  CStringArray cols[6];
  tagDeviceListColumns out;
  // The output struct holds pointers to arrays that the caller owns, so all six must be set before
  // the call. Column 2 receives the model and column 3 the device id.
  for (int c = 0; c < 6; ++c) out.columns[c] = &cols[c];
  bool release = false;
  ASSERT_EQ(db->GetRecycleBinDevices(out, &release), 1);
  EXPECT_TRUE(release);
  EXPECT_EQ(cols[2], (CStringArray{"Y", "X", "Z"}));
  EXPECT_EQ(cols[3], (CStringArray{"2", "3", "1"}));
  db->ReleaseResults();
  // Releasing a second time, with nothing left to release, must do no harm and leave the count at
  // zero.
  db->ReleaseResults();
  EXPECT_EQ(db->ResultCount(), 0u);
}

TEST_F(EditorDb, RowIndexListsReverseAndSortByCachedNames) {
  CEditorDB* db = Open(true);
  // A filled row list is reversed in place, so two calls restore the original order: 0,1,2 becomes
  // 2,1,0 and then 0,1,2 again.
  std::vector<int> rows{0, 1, 2};
  ASSERT_EQ(db->GetListRowIndexes("F_SETOFCODES", rows, true, 1, -1, false), 1);
  EXPECT_EQ(rows, (std::vector<int>{2, 1, 0}));
  ASSERT_EQ(db->GetListRowIndexes("F_SETOFCODES", rows, true, 1, -1, false), 1);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
  // An empty row list stands for the whole table: the call fills in the five factory devices and
  // reverses them, giving 4 down to 0.
  rows.clear();
  ASSERT_EQ(db->GetListRowIndexes("F_SETOFCODES", rows, true, 1, -1, false), 1);
  EXPECT_EQ(rows, (std::vector<int>{4, 3, 2, 1, 0}));
  rows.clear();
  ASSERT_EQ(db->GetListRowIndexes("F_SETOFCODES", rows, false, 3, -1, false), 1);
  CMMDbTable* t = db->GetAdapter()->GetTable("F_SETOFCODES");
  std::vector<std::string> models;
  // The result is row indexes, not values. Reading column 3 through them shows the sorted names
  // without tying the test to the order of rows in the cached table.
  for (int r : rows) models.push_back(t->Column(3).at(static_cast<size_t>(r)));
  EXPECT_EQ(models, (std::vector<std::string>{"B7", "Box 1", "Empty", "K1", "X-TV2"}));
  // A sort column of 9 is refused with -1.
  EXPECT_EQ(db->GetListRowIndexes("F_SETOFCODES", rows, false, 9, -1, false), -1);
}

TEST_F(EditorDb, FunctionListsDurationsAndNamesOfAType) {
  CEditorDB* db = Open(false);
  const CStringArray* codes = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  ASSERT_EQ(db->GetFunctions("Alpha", "TV", "K1", &codes, &names, &release, false), 1);
  ASSERT_TRUE(codes && names);
  ASSERT_EQ(names->size(), 3u);
  std::map<std::string, std::string> pairs;
  // Names and codes are parallel lists. Pairing them by position in a map checks that they match,
  // while leaving the order of the list open.
  for (size_t i = 0; i < names->size(); ++i) pairs[(*names)[i]] = (*codes)[i];
  EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"Mute", "2"}, {"Power", "1"}, {"Volume Up", "3"}}));

  const CStringArray* typeNames = nullptr;
  // The type is matched without regard to case or surrounding blanks, so " tv " finds TV.
  ASSERT_EQ(db->GetFunctionNamesOfType(" tv ", &typeNames, &release, true, nullptr), 1);
  EXPECT_EQ(*typeNames, (CStringArray{"Mute", "Power", "Volume Up"}));
  CDbDeviceDetails record;
  // Functions the record already has are left out of the list. "Mute's" is not "Mute", so Mute
  // stays in the result, and the quote must not break the query.
  record.FunctionNames = {"Power", "Mute's"};
  ASSERT_EQ(db->GetFunctionNamesOfType("TV", &typeNames, &release, false, &record), 1);
  EXPECT_EQ(*typeNames, (CStringArray{"Mute", "Volume Up"}));
  record.FunctionNames = {"Mute"};
  ASSERT_EQ(db->GetFunctionNamesOfType("TV", &typeNames, &release, false, &record), 1);
  EXPECT_EQ(*typeNames, (CStringArray{"Power", "Volume Up"}));
  ASSERT_EQ(db->AddToMyDB("1", "Alpha", "TV", "K1"), 1);
  EXPECT_EQ(db->GetDuration("Alpha", "TV", "K1", "Volume Up"), 250);
  // A function the device does not have gives a duration of 0 rather than an error, so callers
  // cannot tell it from a stored duration of 0.
  EXPECT_EQ(db->GetDuration("Alpha", "TV", "K1", "No such"), 0);
  db->ReleaseResults();
}

TEST_F(EditorDb, AddingFactoryDevicesWritesCodesOnceAndCopiesGetFreeNames) {
  CEditorDB* db = Open(true);
  ASSERT_EQ(db->AddToMyDB("1", "Alpha", "TV", "K1"), 1);
  // The change level tells what was new. In this test it is 2 when the brand was new to My
  // Database, 4 when brand and type were both there already, and 3 when just the type was new.
  EXPECT_EQ(CEditorDB::MyDbChangeLevel.load(), 2);
  EXPECT_EQ(Count("M_Codes"), "3");
  EXPECT_EQ(Count("M_CodeLink"), "3");
  const CDbDeviceDetails* first = CEditorDB::FindDeviceDetails("Alpha", "TV", "K1");
  ASSERT_NE(first, nullptr);
  // New codes take consecutive ids in function order: Mute, Power, Volume Up.
  EXPECT_EQ(first->CodeIDs, (CStringArray{"1", "2", "3"}));
  EXPECT_EQ(first->FunctionNames, (CStringArray{"Mute", "Power", "Volume Up"}));

  // Adding the same device again finds its three code texts stored, so M_Codes stays at 3 while
  // the links double to 6. The name K1 is taken, so the second device becomes a copy.
  ASSERT_EQ(db->AddToMyDB("1", "Alpha", "TV", "K1"), 1);
  EXPECT_EQ(CEditorDB::MyDbChangeLevel.load(), 4);
  EXPECT_EQ(Count("M_Codes"), "3");
  EXPECT_EQ(Count("M_CodeLink"), "6");
  EXPECT_EQ(Count("M_SetOfCodes", "ModelName = 'Copy (1) of K1'"), "1");
  // Nothing was taken after the first addition, so the strings of both are waiting: seven for
  // each, 14 in all. Index 9 is 7 + 2, the model name in the second set.
  const auto handed = CEditorDB::TakeCachedData("ADDTOMYDB");
  ASSERT_EQ(handed.size(), 14u);
  EXPECT_EQ(handed[9], "Copy (1) of K1");
  EXPECT_EQ(db->GetDeviceCount(true), 2);

  // Only the second code of device 2 is new to My Database.
  ASSERT_EQ(db->AddToMyDB("2", "Alpha", "DVD", "X-TV2"), 1);
  EXPECT_EQ(CEditorDB::MyDbChangeLevel.load(), 3);
  EXPECT_EQ(Count("M_Codes"), "4");
  const CDbDeviceDetails* second = CEditorDB::FindDeviceDetails("Alpha", "DVD", "X-TV2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->CodeIDs, (CStringArray{"4", "2"}));  // Eject is new, Power shared

  EXPECT_EQ(db->AddToMyDB("5", "Alpha", "TV", "Empty"), 1);  // no codes: device without functions
  EXPECT_EQ(Count("M_SetOfCodes", "ModelName = 'Empty'"), "1");
  // Device 999 is not in the factory tables. The call must fail and leave no row under the name it
  // was given.
  EXPECT_EQ(db->AddToMyDB("999", "Alpha", "TV", "Ghost"), -1);
  EXPECT_EQ(Count("M_SetOfCodes", "ModelName = 'Ghost'"), "0");
}

// Codes that cannot be stored (a full disk; here a trigger that refuses
// them) fail the whole addition: no device without its codes stays behind,
// and the caller hears of it. Each way of adding goes through the same rule.
TEST_F(EditorDb, AnAdditionWhoseCodesCannotBeStoredLeavesNoDeviceAndSaysSo) {
  CEditorDB* db = Open(true);
  // Builds a fresh record for each call. Every addition runs twice, once refused and once
  // accepted, and whatever the first run wrote into its record must not leak into the second.
  auto saved = [] {
    CDbDeviceDetails record;
    record.BrandName = "Alpha";
    record.TypeName = "TV";
    record.ModelName = "Saved";
    record.FunctionNames = {"Power"};
    record.IRCodes = {"5000 0000 0000 0001 0001 000c"};
    return record;
  };
  struct Case {
    const char* name;
    const char* model;
    // The three ways of adding report success differently: AddToMyDB returns 1, the others return
    // the new id. Each lambda turns its result into a bool, so one loop can check them all.
    std::function<bool(CEditorDB*)> add;
  } const cases[] = {
      {"factory device", "K1", [](CEditorDB* d) { return d->AddToMyDB("1", "Alpha", "TV", "K1") == 1; }},
      {"configuration device", "Saved",
       [&](CEditorDB* d) {
         CDbDeviceDetails record = saved();
         return d->SaveDeviceToMyDB(&record) > 0;
       }},
      {"properties device", "Typed",
       [&](CEditorDB* d) {
         CDbDeviceDetails record = saved();
         // This way of adding takes ids, not just names. They are read from My Database, where the
         // factory case has already put Alpha and TV, so this case has to stay after that one.
         record.BrandID = Scalar(file, "SELECT BrandID FROM M_Brands WHERE BrandName = 'Alpha'");
         record.TypeID = Scalar(file, "SELECT TypeID FROM M_DeviceTypes WHERE TypeName = 'TV'");
         record.ModelName = "Typed";
         return d->InsertDeviceFromProperties(&record) > 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trigger refuses the link rows, not the device or code rows, so those may already be
    // written when the failure comes. In SQLite, RAISE(ABORT) undoes just the failing statement;
    // the rest of the addition has to be rolled back by the code under test.
    Exec(file, "CREATE TRIGGER full BEFORE INSERT ON M_CodeLink BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // Earlier cases leave their devices behind, so the check compares with counts taken just
    // before the refused call instead of with zero.
    const std::string devices = Count("M_SetOfCodes"), codes = Count("M_Codes");
    EXPECT_FALSE(c.add(db));
    EXPECT_EQ(Count("M_SetOfCodes"), devices);
    EXPECT_EQ(Count("M_Codes"), codes);
    EXPECT_EQ(Count("M_SetOfCodes", std::string("ModelName = '") + c.model + "'"), "0");
    // The failure path must also give the connection back, not just the success path.
    EXPECT_FALSE(CDbConn::IsInUse());
    // Once the codes can be stored, the same addition goes through whole.
    Exec(file, "DROP TRIGGER full;");
    EXPECT_TRUE(c.add(db));
    const std::string id =
        Scalar(file, std::string("SELECT SetOfCodesID FROM M_SetOfCodes WHERE ModelName = '") + c.model + "'");
    ASSERT_FALSE(id.empty());
    // At least one link proves that the device was stored together with its codes, not as a bare
    // row.
    EXPECT_NE(Count("M_CodeLink", "SetOfCodesID = " + id), "0");
  }
}

TEST_F(EditorDb, SavingAConfigurationDeviceStoresItsFunctionsAndDefaults) {
  CEditorDB* db = Open(false);
  CDbDeviceDetails record;
  record.BrandName = "O'Neil";
  record.TypeName = "TV";
  record.ModelName = "Living 'Room'";
  // These lists are parallel: position i of each belongs to the same function. The second function
  // has a quote in its name, a ZMT flag of 0 and an empty duration.
  record.FunctionNames = {"Power", "Mute's"};
  record.IRCodes = {"5000 0000 0000 0001 0001 000c", "EECF 0102"};
  record.IsZMTCodes = {"1", "0"};
  record.Durations = {"0", ""};
  const int id = db->SaveDeviceToMyDB(&record);
  ASSERT_GT(id, 0);
  // The record sets neither version, author, date nor the model and delete flags. The expected row
  // therefore shows the defaults the save fills in, with today's date as CodeDate.
  const auto row = Query(file, "SELECT ModelName, IsModel, CodeDate, Version, Author, IsDelete FROM M_SetOfCodes");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0], (std::vector<std::string>{"Living 'Room'", "1", CEditorDB::GetCurrentDate(), "1.0",
                                              "Default User", "0"}));
  EXPECT_EQ(Query(file, "SELECT FunctionName, IRCode, IsZMTCode, Source FROM M_CodeLink L, M_Codes C WHERE "
                        "L.CodeID = C.CodeID ORDER BY FunctionName"),
            (std::vector<std::vector<std::string>>{{"Mute's", "EECF 0102", "0", "tester"},
                                                   {"Power", "5000 0000 0000 0001 0001 000c", "1", "tester"}}));
  std::string code;
  bool isProtected = false;
  // The function is found although the case differs, and its ZMT flag of "0" comes back as
  // isProtected true.
  EXPECT_EQ(db->GetIRCode("O'Neil", "TV", "Living 'Room'", "mute's", code, isProtected, true), 1);
  EXPECT_EQ(code, "EECF 0102");
  EXPECT_TRUE(isProtected);

  // Saving the same content again adds a second device under a free name instead of overwriting
  // the first. In the count below, each quote of the name is doubled, as an SQL literal needs it.
  CDbDeviceDetails again = record;
  EXPECT_GT(db->SaveDeviceToMyDB(&again), id);
  EXPECT_EQ(Count("M_SetOfCodes", "ModelName = 'Copy (1) of Living ''Room'''"), "1");
  EXPECT_EQ(Count("M_Brands"), "1");
  // A record without any functions is accepted, and "o'neil" finds the stored "O'Neil", so no
  // second brand appears. Without a model name the save is refused with -1.
  CDbDeviceDetails bare;
  bare.BrandName = "o'neil";
  bare.TypeName = "TV";
  bare.ModelName = "Bare";
  EXPECT_GT(db->SaveDeviceToMyDB(&bare), 0);
  EXPECT_EQ(Count("M_Brands"), "1");
  bare.ModelName.clear();
  EXPECT_EQ(db->SaveDeviceToMyDB(&bare), -1);
}

// Fixture for editing the codes of device 10. UpdateDeviceCodes takes three things that belong
// together: the record as loaded, the edited copy, and one state for each function at the same
// position. Each test changes the copy and the states, then checks the file and the copy.
class CodeUpdate : public EditorDb {
 protected:
  // Two My Database devices: 10 with Power (code shared with 11), Mute and
  // Eject (codes of its own); 11 with Power only.
  void SetUp() override {
    EditorDb::SetUp();
    AddMyDevice(10, 1, 1, "Ten");
    AddMyDevice(11, 1, 1, "Eleven");
    // The links are inserted as Mute, Power, Eject, but loading sorts them by name. Positions in
    // the tests are therefore 0 for Eject (code 3), 1 for Mute (code 2) and 2 for Power (code 1).
    Exec(file,
         "INSERT INTO M_Codes VALUES (1, 's', 'CODE-POWER', '', '', '1'), (2, 's', 'CODE-MUTE', '', '', '1'), "
         "(3, 's', 'CODE-EJECT', '', '', '1');"
         "INSERT INTO M_CodeLink (SetOfCodesID, CodeID, FunctionName, Duration, Ratings) VALUES "
         "(10, 2, 'Mute', 0, ''), (10, 1, 'Power', 0, ''), (10, 3, 'Eject', 0, ''), (11, 1, 'Power', 0, '');");
    db = Open(false);
    ASSERT_EQ(db->LoadDeviceDetails(10, "Alpha", "TV", "Ten", &codes, &names, &release, true), 1);
    // Loading puts the record into the details cache, and the lookup returns a pointer into it.
    // Copying by value keeps both records independent of what later calls do to the cache.
    loaded = *CEditorDB::FindDeviceDetails("Alpha", "TV", "Ten");
    edited = loaded;
    // This points to the state list held by the database object, not to a copy, so tests set
    // states by writing through it.
    states = db->GetFunctionStates();
    // The tests address functions by position, so a different order or a leftover state must stop
    // them here instead of making them edit the wrong function.
    ASSERT_EQ(loaded.FunctionNames, (CStringArray{"Eject", "Mute", "Power"}));
    ASSERT_EQ(*states, (std::vector<int>{0, 0, 0}));
  }
  CEditorDB* db = nullptr;
  const CStringArray* codes = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  CDbDeviceDetails loaded, edited;
  std::vector<int>* states = nullptr;
};

TEST_F(CodeUpdate, AFunctionOfItsOwnCodeIsRewrittenInPlace) {
  // Position 1 is Mute. No other device links to its code 2, so name, duration and code text can
  // change while the code id stays 2.
  edited.FunctionNames[1] = "Silence";
  edited.IRCodes[1] = "CODE-NEW";
  edited.Durations[1] = "300";
  (*states)[1] = FUNCSTATE_MODIFIED;
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  EXPECT_TRUE(states->empty());
  EXPECT_EQ(Query(file, "SELECT FunctionName, CodeID, Duration FROM M_CodeLink WHERE SetOfCodesID = 10 AND CodeID = 2"),
            (std::vector<std::vector<std::string>>{{"Silence", "2", "300"}}));
  EXPECT_EQ(Scalar(file, "SELECT IRCode FROM M_Codes WHERE CodeID = 2"), "CODE-NEW");
}

TEST_F(CodeUpdate, ASharedCodeIsNeverRewrittenTheFunctionGetsItsOwn) {
  // Position 2 is Power, whose code 1 is also linked from device 11. Changing the text in place
  // would change Eleven too, so device 10 gets a new code and its id is written back into the
  // edited record.
  edited.IRCodes[2] = "CODE-OWN";
  (*states)[2] = FUNCSTATE_MODIFIED;
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  EXPECT_EQ(Scalar(file, "SELECT IRCode FROM M_Codes WHERE CodeID = 1"), "CODE-POWER");
  EXPECT_EQ(Scalar(file, "SELECT CodeID FROM M_CodeLink WHERE SetOfCodesID = 11"), "1");
  const std::string own = Scalar(file, "SELECT CodeID FROM M_CodeLink WHERE SetOfCodesID = 10 AND FunctionName = 'Power'");
  EXPECT_EQ(Scalar(file, "SELECT IRCode FROM M_Codes WHERE CodeID = " + own), "CODE-OWN");
  EXPECT_EQ(edited.CodeIDs[2], own);

  // Pointing a shared function at a text that exists reuses that code.
  CDbDeviceDetails loaded11, edited11;
  ASSERT_EQ(db->LoadDeviceDetails(11, "Alpha", "TV", "Eleven", &codes, &names, &release, true), 1);
  loaded11 = *CEditorDB::FindDeviceDetails("Alpha", "TV", "Eleven");
  edited11 = loaded11;
  edited11.IRCodes[0] = "CODE-MUTE";
  std::vector<int> s{FUNCSTATE_MODIFIED};
  // Device 10 has just moved to its own code, which leaves code 1 with device 11 alone. This extra
  // link makes it shared again, so the edit below has to repoint the link, here to code 2, whose
  // text is already CODE-MUTE.
  Exec(file, "INSERT INTO M_CodeLink (SetOfCodesID, CodeID, FunctionName) VALUES (12, 1, 'Power');");
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded11, &edited11, &s), 1);
  EXPECT_EQ(Scalar(file, "SELECT CodeID FROM M_CodeLink WHERE SetOfCodesID = 11"), "2");
  EXPECT_EQ(edited11.CodeIDs[0], "2");
}

TEST_F(CodeUpdate, AddedFunctionsReuseAnExistingCodeOrWriteOne) {
  for (auto [name, ir] : {std::pair{"Again", "CODE-EJECT"}, std::pair{"Fresh", "CODE-FRESH"}}) {
    // An added function needs an entry in each parallel list, or positions would no longer match.
    // The code id "-1" means that it has no stored code yet; the update replaces it with the real
    // id.
    edited.CodeIDs.push_back("-1");
    edited.FunctionNames.push_back(name);
    edited.IRCodes.push_back(ir);
    edited.Durations.push_back("0");
    edited.Ratings.push_back("");
    edited.Sources.push_back("me");
    edited.SerialCodes.push_back("");
    edited.EthernetCodes.push_back("");
    edited.IsZMTCodes.push_back("1");
    states->push_back(FUNCSTATE_ADDED);
  }
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  // "Again" has the text of code 3 and is linked to it, while "Fresh" needs a new row. That makes
  // 3 + 1 = 4 codes, and 3 + 2 = 5 links for device 10.
  EXPECT_EQ(edited.CodeIDs[3], "3");
  EXPECT_EQ(Scalar(file, "SELECT IRCode FROM M_Codes WHERE CodeID = " + edited.CodeIDs[4]), "CODE-FRESH");
  EXPECT_EQ(Count("M_Codes"), "4");
  EXPECT_EQ(Count("M_CodeLink", "SetOfCodesID = 10"), "5");
  EXPECT_EQ(edited.FunctionNames.size(), 5u);
}

TEST_F(CodeUpdate, DeletionsRunTogetherAndOnlyUnsharedCodesGo) {
  (*states)[0] = FUNCSTATE_DELETED;
  (*states)[2] = FUNCSTATE_DELETED;
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  EXPECT_EQ(Query(file, "SELECT FunctionName FROM M_CodeLink WHERE SetOfCodesID = 10"),
            (std::vector<std::vector<std::string>>{{"Mute"}}));
  // Code 3 was used by Eject of device 10 alone and goes with it. Code 1 still serves device 11,
  // so just the link of device 10 is removed.
  EXPECT_EQ(Count("M_Codes", "CodeID = 3"), "0");
  EXPECT_EQ(Count("M_Codes", "CodeID = 1"), "1");
  EXPECT_EQ(edited.FunctionNames, CStringArray{"Mute"});
  // The edited record must shrink in all its lists together, otherwise the remaining name would
  // sit beside the code of another function.
  for (CStringArray* list : {&edited.CodeIDs, &edited.IRCodes, &edited.Durations, &edited.IsZMTCodes})
    EXPECT_EQ(list->size(), 1u);
}

TEST_F(CodeUpdate, AFailedUpdateLeavesTheDeviceAndTheRecordAsTheyWere) {
  // This change is valid by itself. It must still not be stored, because the extra state at
  // position 3 has no function behind it and makes the whole update fail.
  edited.FunctionNames[1] = "Silence";
  (*states)[1] = FUNCSTATE_MODIFIED;
  states->push_back(FUNCSTATE_MODIFIED);  // a position the records do not have
  const CDbDeviceDetails before = edited;
  EXPECT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), -1);
  // The states are cleared after a failure as well as after a success, so a caller that wants to
  // try again has to set them anew.
  EXPECT_TRUE(states->empty());
  EXPECT_EQ(Count("M_CodeLink", "FunctionName = 'Silence'"), "0");
  EXPECT_EQ(edited.FunctionNames, before.FunctionNames);
  EXPECT_EQ(edited.CodeIDs, before.CodeIDs);
  EXPECT_FALSE(CDbConn::IsInUse());
}

TEST_F(CodeUpdate, DeletionsOfEarlyFunctionsRunAlsoWhenTheStatesEndEarly) {
  // With one state for three functions, positions 1 and 2 have none and count as unchanged. The
  // deletion at position 0 must run even though no later state follows it.
  states->resize(1);
  (*states)[0] = FUNCSTATE_DELETED;
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  EXPECT_EQ(Count("M_CodeLink", "SetOfCodesID = 10 AND FunctionName = 'Eject'"), "0");
}

TEST_F(CodeUpdate, AFunctionAddedAndDeletedAgainIsDroppedWithoutAStatement) {
  // Two forms of a function that was never stored: "-1" for no code, and "9" for an id that no row
  // of M_Codes has. Marked as deleted, both just leave the edited record, and the tables keep
  // their three links.
  for (const char* codeId : {"-1", "9"}) {
    edited.CodeIDs.push_back(codeId);
    edited.FunctionNames.push_back(std::string("Temp") + codeId);
    edited.IRCodes.push_back("CODE-TEMP");
    edited.Durations.push_back("0");
    edited.Ratings.push_back("");
    edited.Sources.push_back("");
    edited.SerialCodes.push_back("");
    edited.EthernetCodes.push_back("");
    edited.IsZMTCodes.push_back("1");
    states->push_back(FUNCSTATE_DELETED);
  }
  ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
  EXPECT_EQ(edited.FunctionNames, loaded.FunctionNames);
  EXPECT_EQ(Count("M_Codes", "IRCode = 'CODE-TEMP'"), "0");
  EXPECT_EQ(Count("M_CodeLink", "SetOfCodesID = 10"), "3");
}

TEST_F(CodeUpdate, PermanentDeletionKeepsCodesOtherDevicesStillUse) {
  const CStringArray ids{"10"};
  ASSERT_EQ(db->DeleteDevicesPermanently(&ids), 1);
  EXPECT_EQ(Count("M_SetOfCodes", "SetOfCodesID = 10"), "0");
  EXPECT_EQ(Count("M_CodeLink", "SetOfCodesID = 10"), "0");
  // Codes 2 and 3 belonged to device 10 alone and go with it; code 1 stays because device 11 links
  // to it.
  EXPECT_EQ(Query(file, "SELECT CodeID FROM M_Codes"), (std::vector<std::vector<std::string>>{{"1"}}));
  // Ids arrive as text, so anything but a number has to be refused before it reaches the SQL. Run
  // as a condition, this one would match every device; the count of 1 shows that Eleven is still
  // there.
  const CStringArray bad{"10 OR 1=1"};
  EXPECT_EQ(db->DeleteDevicesPermanently(&bad), -1);
  EXPECT_EQ(Count("M_SetOfCodes"), "1");
  // An empty list is an error, not a successful deletion of nothing.
  const CStringArray none;
  EXPECT_EQ(db->DeleteDevicesPermanently(&none), -1);
}

TEST_F(CodeUpdate, DuplicateSharesTheSourceCodesUnderAFreeName) {
  // The source is put into the bin first, to show that it can still be duplicated and that the
  // copy comes out with IsDelete 0.
  Exec(file, "UPDATE M_SetOfCodes SET IsDelete = 1 WHERE SetOfCodesID = 10;");
  const int copy = db->DuplicateDevice(0, 0, "10", "Alpha", "TV");
  ASSERT_GT(copy, 11);
  EXPECT_EQ(Query(file, "SELECT ModelName, IsDelete, GenericDelay FROM M_SetOfCodes WHERE SetOfCodesID = " +
                            std::to_string(copy)),
            (std::vector<std::vector<std::string>>{{"Copy (1) of Ten", "0", "0.30"}}));
  EXPECT_EQ(Query(file, "SELECT CodeID FROM M_CodeLink WHERE SetOfCodesID = " + std::to_string(copy) + " ORDER BY CodeID"),
            (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
  // The copy links to the codes of its source and writes none of its own, so there are still
  // three.
  EXPECT_EQ(Count("M_Codes"), "3");
  const auto handed = CEditorDB::TakeCachedData("DUPLICATEDATA");
  ASSERT_EQ(handed.size(), 4u);
  EXPECT_EQ(handed[0], "Copy (1) of Ten");
  // An unknown source fails and hands nothing over. The waiting strings were taken above, so any
  // found now would come from the failed call.
  EXPECT_EQ(db->DuplicateDevice(0, 0, "4711", "Alpha", "TV"), -1);
  EXPECT_TRUE(CEditorDB::TakeCachedData("DUPLICATEDATA").empty());
}

TEST_F(EditorDb, DetailsCacheKeysKeepNamesApartAndAnswerWithoutSql) {
  CEditorDB* db = Open(false);
  // The cache stores the pointer it is given: the lookup at the end returns this same address.
  // That is why the records are allocated with new and not deleted by the test.
  auto* ab = new CDbDeviceDetails();
  ab->IRCodes = {"AB"};
  ab->FunctionNames = {"F"};
  auto* a = new CDbDeviceDetails();
  a->IRCodes = {"   "};
  a->FunctionNames = {"F"};
  a->IsZMTCodes = {"0"};
  // Joined without a border, both keys would read "ABCD". Brand, type and model must stay apart in
  // the key, or the second record would take the place of the first.
  db->CacheDeviceDetails("AB", "C", "D", ab);
  db->CacheDeviceDetails("A", "BC", "D", a);
  std::string code;
  bool isProtected = false;
  EXPECT_EQ(db->GetIRCode("AB", "C", "D", "f", code, isProtected, true), 1);
  EXPECT_EQ(code, "AB");
  // A cached code made of blanks alone gives -2 and an empty text, though the protected flag is
  // still set. That differs from 0, which means that the device has no such function.
  EXPECT_EQ(db->GetIRCode("A", "BC", "D", "F", code, isProtected, true), -2);
  EXPECT_EQ(code, "");
  EXPECT_TRUE(isProtected);
  EXPECT_EQ(db->GetIRCode("A", "BC", "D", "G", code, isProtected, true), 0);
  // Names of devices are matched exactly in this cache, unlike function names, where "f" found "F"
  // above.
  EXPECT_EQ(CEditorDB::FindDeviceDetails("ab", "C", "D"), nullptr);
  db->RemoveDeviceDetails("A", "BC", "D");
  EXPECT_EQ(CEditorDB::FindDeviceDetails("A", "BC", "D"), nullptr);
  EXPECT_EQ(CEditorDB::FindDeviceDetails("AB", "C", "D"), ab);
}

TEST_F(EditorDb, LoadedDeviceIsAnsweredFromTheCacheTheSecondTime) {
  CEditorDB* db = Open(false);
  const CStringArray* codes = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  ASSERT_EQ(db->LoadDeviceDetails(1, "Alpha", "TV", "K1", &codes, &names, &release, false), 1);
  EXPECT_EQ(*names, (CStringArray{"Mute", "Power", "Volume Up"}));
  const CDbDeviceDetails* record = CEditorDB::FindDeviceDetails("Alpha", "TV", "K1");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GenericDelay, "0.20");
  EXPECT_EQ(record->Author, "Veltrin");
  // With the links gone from the file, the second load can get its function names just from the
  // details cache.
  Exec(file, "DELETE FROM F_CodeLink;");
  ASSERT_EQ(db->LoadDeviceDetails(1, "Alpha", "TV", "K1", &codes, &names, &release, false), 1);
  EXPECT_EQ(*names, (CStringArray{"Mute", "Power", "Volume Up"}));
  EXPECT_EQ(db->GetGenericDelay("Alpha", "TV", "K1", false), "0.20");
  // Reloading empties the details cache. The record is gone, and with the links deleted the lookup
  // below finds no code and returns 0.
  db->Reload(false);
  EXPECT_EQ(CEditorDB::FindDeviceDetails("Alpha", "TV", "K1"), nullptr);
  std::string code;
  bool isProtected = true;
  EXPECT_EQ(db->GetIRCode("Alpha", "TV", "K1", "Power", code, isProtected, false), 0);
  // A failed load must reset the output pointer, which still held the previous list, and must not
  // cache an empty record for the unknown device.
  EXPECT_EQ(db->LoadDeviceDetails(77, "No", "Such", "Device", &codes, &names, &release, false), -1);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(CEditorDB::FindDeviceDetails("No", "Such", "Device"), nullptr);
  db->ReleaseResults();
}

TEST_F(EditorDb, IrCodeFromTheDatabaseKeepsBlanksAndFindsQuotedBrands) {
  // Code 4 belongs to Guide on Box 1. Read from the database, two blanks come back unchanged with
  // result 1, whereas blanks in a cached record give -2.
  Exec(file, "UPDATE F_Codes SET IRCode = '  ' WHERE CodeID = 4;");
  CEditorDB* db = Open(false);
  std::string code;
  bool isProtected = true;
  EXPECT_EQ(db->GetIRCode("O'Neil", "Cable Box", "Box 1", "Guide", code, isProtected, false), 1);
  EXPECT_EQ(code, "  ");
  EXPECT_FALSE(isProtected);
  CStringArray props[8];
  ASSERT_EQ(db->GetDeviceProperties(4, "", "", "", props, false), 1);
  EXPECT_EQ(props[0], CStringArray{"O'Neil"});
  CStringArray none[8];
  // An unknown id still returns 1, with empty columns. Callers have to look at the columns to
  // learn whether the device exists.
  EXPECT_EQ(db->GetDeviceProperties(4711, "", "", "", none, false), 1);
  EXPECT_TRUE(none[0].empty());
}

TEST_F(EditorDb, ListingsIncludeOrLeaveOutTheBinAsEachAsks) {
  AddMyDevice(1, 1, 1, "Live");
  AddMyDevice(2, 1, 2, "Binned", 1);
  CEditorDB* db = Open(false);
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  std::vector<int> rows;
  // Brand 1 has a live TV and a DVD in the bin. Lookups by id leave the bin out, while lookups by
  // name include it; the two model lookups below differ in the same way.
  ASSERT_EQ(db->GetDeviceTypesByBrandId(1, &ids, &names, &release, rows, true), 1);
  EXPECT_EQ(*names, CStringArray{"TV"});
  // Without the cache the data is in the returned lists, and the row list holds the single entry
  // -1 in place of row indexes.
  EXPECT_EQ(rows, std::vector<int>{-1});
  rows.clear();
  ASSERT_EQ(db->GetDeviceTypesByBrandName("Alpha", &ids, &names, &release, rows, true), 1);
  EXPECT_EQ(*names, (CStringArray{"DVD", "TV"}));
  rows.clear();
  ASSERT_EQ(db->GetModelsById(1, 2, &ids, &names, &release, rows, true), 1);
  EXPECT_TRUE(names->empty());
  ASSERT_EQ(db->GetModelsByName("Alpha", "DVD", &ids, &names, &release, rows, true), 1);
  EXPECT_EQ(*names, CStringArray{"Binned"});
  ASSERT_EQ(db->GetBrands(&ids, &names, &release, false), 1);
  EXPECT_EQ(*names, (CStringArray{"Alpha", "Beta", "O'Neil"}));
  // The pages' device list: a brand filter narrows to the brand alone, and
  // the bin stays out of My Database.
  CStringArray own[6];
  tagDeviceListOutput out;
  for (int c = 0; c < 6; ++c) out.own[c] = &own[c];
  // Two columns but one value: the type column has nothing to filter by, so the list covers all
  // types of brand 1.
  CStringArray columns{"BrandId", "TypeId"}, values{"1"};
  ASSERT_EQ(db->GetDevices(out, rows, &columns, &values, &release, nullptr, true), 1);
  EXPECT_EQ(own[2], CStringArray{"Live"});
  ASSERT_EQ(db->GetDevices(out, rows, &columns, &values, &release, nullptr, false), 1);
  EXPECT_EQ(std::set<std::string>(own[2].begin(), own[2].end()), (std::set<std::string>{"K1", "X-TV2", "Empty"}));
  // Filter values become part of a query, so one that is not a plain number is refused with -1.
  CStringArray injected{"1 OR 1=1"};
  EXPECT_EQ(db->GetDevices(out, rows, &columns, &injected, &release, nullptr, false), -1);
  // Lists returned without the cache stay with the database object until they are released. The
  // pointers obtained above must not be used after ReleaseResults.
  const size_t before = db->ResultCount();
  EXPECT_GE(before, 2u);
  db->ReleaseResults();
  EXPECT_EQ(db->ResultCount(), 0u);
}

TEST_F(EditorDb, DeviceListOfABrandWithTheCacheGroupsByType) {
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
  const std::string alpha = devices->LookupRow("F_BRANDS", "BrandName", "Alpha", "BrandId");
  tagDeviceListOutput out;
  std::vector<int> rows;
  CStringArray columns{"BrandId", "TypeId"}, values{alpha};
  bool release = true;
  ASSERT_EQ(db->GetDevices(out, rows, &columns, &values, &release, nullptr, false), 1);
  // The flag was preset to true, so false proves that the call set it. With the cache on, the
  // output points at cached columns, which the caller must not free, and the rows index into them.
  EXPECT_FALSE(release);
  std::set<std::string> models;
  for (int r : rows) models.insert(out.cached[2]->at(static_cast<size_t>(r)));
  EXPECT_EQ(models, (std::set<std::string>{"K1", "Empty", "X-TV2"}));
  // The call extends the caller's own filter lists, columns from 2 to 3 and values from 1 to 2.
  // They have to be filled again before the next call, as is done below.
  EXPECT_EQ(columns.size(), 3u);
  EXPECT_EQ(values.size(), 2u);
  rows.clear();
  columns = {"BrandId", "TypeId", "ModelName"};
  const std::string tv = devices->LookupRow("F_DEVICETYPES", "TypeName", "TV", "TypeId");
  // The model value carries its SQL quotes, and it matches K1 although the case differs.
  values = {alpha, tv, "'k1'"};
  ASSERT_EQ(db->GetDevices(out, rows, &columns, &values, &release, nullptr, false), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(out.cached[2]->at(static_cast<size_t>(rows[0])), "K1");
  rows.clear();
  // A request without any filter column fails with -1 and leaves a single -1 in the row list.
  CStringArray noColumns, noValues;
  EXPECT_EQ(db->GetDevices(out, rows, &noColumns, &noValues, &release, nullptr, false), -1);
  EXPECT_EQ(rows, std::vector<int>{-1});
}

TEST_F(EditorDb, UpdateMovesToTheBinRenamesAndRefusesUnknownBrands) {
  AddMyDevice(1, 1, 1, "One");
  // Both devices are called "One" under different brands. Moving the second to Alpha makes the
  // names collide, so the update has to rename it.
  AddMyDevice(2, 2, 1, "One");
  CEditorDB* db = Open(true);
  CMMDbTable* devices = db->GetAdapter()->GetTable("M_SETOFCODES");
  ASSERT_EQ(devices->RowCount(), 2u);
  CDbDeviceDetails edited;
  edited.SetOfCodesID = "2";
  edited.BrandName = "Alpha";
  edited.TypeName = "TV";
  edited.ModelName = "One";
  edited.IsDelete = "0";
  edited.Author = "me";
  int row = -1;
  // UpdateDevice also takes the row of the device in the cached table. It is looked up by id
  // because the order of the rows is not a given.
  for (size_t r = 0; r < devices->RowCount(); ++r)
    if (devices->Column(0)[r] == "2") row = static_cast<int>(r);
  ASSERT_EQ(db->UpdateDevice(&edited, nullptr, 2, row, true), 1);
  EXPECT_EQ(edited.ModelName, "Copy (1) of One");
  EXPECT_EQ(Scalar(file, "SELECT BrandID || ModelName FROM M_SetOfCodes WHERE SetOfCodesID = 2"), "1Copy (1) of One");

  edited.BrandName = "Nobody";
  // An update does not create a missing brand, unlike GetOrInsertBrand. It fails, and the stored
  // brand stays as it was.
  EXPECT_EQ(db->UpdateDevice(&edited, nullptr, 1, row, true), -1);
  EXPECT_EQ(Scalar(file, "SELECT BrandID FROM M_SetOfCodes WHERE SetOfCodesID = 2"), "1");

  edited.BrandName = "Alpha";
  edited.IsDelete = "1";
  ASSERT_EQ(db->UpdateDevice(&edited, nullptr, 1, row, true), 1);
  // A device moved to the bin leaves the cached table but stays in the file with IsDelete 1. The
  // row index found earlier no longer stands for it.
  EXPECT_EQ(devices->RowCount(), 1u);
  EXPECT_EQ(db->GetDeviceCount(true), 1);
  EXPECT_EQ(Scalar(file, "SELECT IsDelete FROM M_SetOfCodes WHERE SetOfCodesID = 2"), "1");
  edited.SetOfCodesID = "4711";
  edited.IsDelete = "0";
  // An id that matches no device gives 0, apart from the -1 of a refused update, and the cache is
  // left alone.
  EXPECT_EQ(db->UpdateDevice(&edited, nullptr, 1, 0, true), 0);
  EXPECT_EQ(devices->RowCount(), 1u);
}

TEST_F(EditorDb, RestoreFromTheBinHandsOverEveryDeviceAndAFailedOneRegistersNothing) {
  AddMyDevice(1, 1, 1, "A", 1);
  AddMyDevice(2, 1, 1, "B", 1);
  AddMyDevice(3, 2, 2, "C", 1);
  CEditorDB* db = Open(true);
  // The six lists are parallel: position 2 in each describes device 3, brand 2 "Beta", type 2
  // "DVD", model "C".
  const CStringArray ids{"1", "2", "3"}, brandIds{"1", "1", "2"}, brandNames{"Alpha", "Alpha", "Beta"};
  const CStringArray typeIds{"1", "1", "2"}, typeNames{"TV", "TV", "DVD"}, models{"A", "B", "C"};

  // The second connection holds an exclusive lock, so the restore cannot write. The short timeout
  // makes it give up quickly, and the longer one is set again before the restore that must
  // succeed.
  CDbConn::SetBusyTimeout(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(db->RestoreFromRecycleBin(&ids, &brandIds, &brandNames, &typeIds, &typeNames, &models), -1);
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  CDbConn::SetBusyTimeout(2000);
  // After the failed restore neither the hand-over list nor the cached count may show a device, or
  // the display would differ from the file.
  EXPECT_TRUE(CEditorDB::TakeCachedData("RESTOREFROMBIN").empty());
  EXPECT_EQ(db->GetDeviceCount(true), 0);

  ASSERT_EQ(db->RestoreFromRecycleBin(&ids, &brandIds, &brandNames, &typeIds, &typeNames, &models), 1);
  const auto handed = CEditorDB::TakeCachedData("RESTOREFROMBIN");
  // Seven strings for each of the three devices, 21 in all.
  EXPECT_EQ(handed.size(), 21u);
  EXPECT_EQ(Count("M_SetOfCodes", "IsDelete = 0"), "3");
  EXPECT_EQ(db->GetDeviceCount(true), 3);
}

TEST_F(EditorDb, NewBrandsAndDevicesEnterTheCacheAtOnce) {
  CEditorDB* db = Open(true);
  // The result is a row of the cached table, not a brand id, so the checks index the column with
  // it. The second argument chooses between brand (true) and device type (false).
  const int brandRow = db->AddBrandOrDeviceType("Zeta's", true);
  ASSERT_GE(brandRow, 0);
  CMMDbTable* brands = db->GetAdapter()->GetTable("M_BRANDS");
  EXPECT_EQ(brands->Column(1).at(static_cast<size_t>(brandRow)), "Zeta's");
  EXPECT_EQ(db->AddBrandOrDeviceType("ZETA'S", true), brandRow);
  EXPECT_EQ(Count("M_Brands"), "1");
  const int typeRow = db->AddBrandOrDeviceType("Radio", false);
  ASSERT_GE(typeRow, 0);

  CDbDeviceDetails record;
  record.BrandID = Scalar(file, "SELECT BrandID FROM M_Brands");
  record.TypeID = Scalar(file, "SELECT TypeID FROM M_DeviceTypes");
  record.BrandName = "Zeta's";
  record.TypeName = "Radio";
  record.ModelName = "R1";
  record.Author = "me";
  record.IsModel = "1";
  record.FunctionNames = {"Power"};
  record.IRCodes = {Rc5Code(3, 12)};
  const int id = db->InsertDeviceFromProperties(&record);
  ASSERT_GT(id, 0);
  const auto handed = CEditorDB::TakeCachedData("DBPROPINSERT");
  ASSERT_EQ(handed.size(), 15u);
  // The new device id is handed over as the twelfth of the 15 strings.
  EXPECT_EQ(handed[11], std::to_string(id));
  EXPECT_EQ(CEditorDB::MyDbChangeLevel.load(), 4);
  const CStringArray* ids = nullptr;
  const CStringArray* models = nullptr;
  bool release = true;
  std::vector<int> rows;
  // No reload happens between the insert and this lookup, so the device has to be in the cached
  // table already. The result points into the cache, hence release turns false.
  ASSERT_EQ(db->GetModelsByName("zeta's", "radio", &ids, &models, &release, rows, true), 1);
  EXPECT_FALSE(release);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(models->at(static_cast<size_t>(rows[0])), "R1");
  EXPECT_EQ(ids->at(static_cast<size_t>(rows[0])), std::to_string(id));
  EXPECT_EQ(Count("M_CodeLink", "SetOfCodesID = " + std::to_string(id)), "1");
}

TEST(HandOver, PutsAccumulateUntilTakenAndTakingEmpties) {
  // The hand-over lists are static and outlive a test, so whatever waits under this key is removed
  // first.
  CEditorDB::TakeCachedData("K");
  EXPECT_TRUE(CEditorDB::TakeCachedData("never").empty());
  CEditorDB::PutCachedData("K", {"a", "b"});
  CEditorDB::PutCachedData("K", {"c"});
  EXPECT_EQ(CEditorDB::TakeCachedData("K"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(CEditorDB::TakeCachedData("K").empty());
  // Putting an empty list adds no strings and must not stop a later put under the same key.
  CEditorDB::PutCachedData("E", {});
  CEditorDB::PutCachedData("E", {"x"});
  EXPECT_EQ(CEditorDB::TakeCachedData("E"), std::vector<std::string>{"x"});
}

TEST_F(EditorDb, VersionTwoListsOnlyInfraredDevices) {
  // Device 3 of five is made a serial device. A version 2.0 database lists by control type and so
  // counts 4; the second database below, of version 1.0, ignores the type and counts all 5.
  file = MakeDatabase(
      root / "db", {.sql = SampleData() +
                           "UPDATE F_SetOfCodes SET ControlType = 'RS232' WHERE SetOfCodesID = 3;",
                    .version = "2.0"});
  CEditorDB* db = Open(false);
  EXPECT_FLOAT_EQ(CEditorDB::GetDbVersion(), 2.0f);
  EXPECT_EQ(db->GetDeviceCount(false), 4);
  ResetDatabaseState();
  file = MakeDatabase(
      root / "db",
      {.sql =
           SampleData() + "UPDATE F_SetOfCodes SET ControlType = 'RS232' WHERE SetOfCodesID = 3;"});
  db = Open(false);
  EXPECT_FLOAT_EQ(CEditorDB::GetDbVersion(), 1.0f);
  EXPECT_EQ(db->GetDeviceCount(false), 5);
}

TEST_F(EditorDb, InstanceWaitsForTheLoaderAndFiltersArePersisted) {
  CEditorDB::SetCacheSwitch(true);
  std::atomic<CEditorDB*> seen{nullptr};
  std::thread ui([&] { seen = CEditorDB::GetInstance(false); });
  // With the cache switched on, GetInstance has to block until the loader has finished. A null
  // pointer after this pause shows that the thread has not been given an object early.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(seen.load(), nullptr);
  Exec(file, "UPDATE PSys_MetaDataObjects SET RecordSize = 1048576 WHERE ObjName = 'F_SETOFCODES';");
  EditorDatabaseLoad();
  ui.join();
  ASSERT_NE(seen.load(), nullptr);
  EXPECT_EQ(seen.load(), CEditorDB::GetInstance(false));
  seen.load()->SetFilter(5, true);
  seen.load()->SetFilter(-2, false);
  // The filters set above are checked in the registry once the instance is destroyed. Registry
  // values are unsigned, so -2 is stored as 4294967294 and needs the cast to compare equal.
  CEditorDB::DestroyInstance();
  EXPECT_EQ(host->GetRegistryValue("MyDBFilter"), 5u);
  EXPECT_EQ(static_cast<int32_t>(host->GetRegistryValue("FactoryFilter")), -2);
}

TEST_F(EditorDb, AFailedCacheLoadReleasesWaitingCallersWithAPlainObject) {
  fs::remove(file);  // no database: the metadata cannot be read
  CEditorDB::SetCacheSwitch(true);
  std::atomic<CEditorDB*> seen{nullptr};
  // A flag separate from the pointer tells a caller that is still waiting from one that was
  // released with a null object.
  std::atomic<bool> done{false};
  std::thread ui([&] {
    seen = CEditorDB::GetInstance(false);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EditorDatabaseLoad();
  ui.join();
  EXPECT_TRUE(done.load());
  ASSERT_NE(seen.load(), nullptr);
  // The failed load turns the cache switch off, so callers get an object that works without the
  // cache. It has an adapter, but a count without a database gives -1 rather than 0, and the host
  // is told that the database is not available.
  EXPECT_FALSE(CEditorDB::GetCacheSwitch());
  EXPECT_NE(seen.load()->GetAdapter(), nullptr);
  EXPECT_EQ(seen.load()->GetDeviceCount(false), -1);
  EXPECT_GE(host->Count(DB_MSG_STATE, DB_STATE_NOT_AVAILABLE), 1);
}

}  // namespace
