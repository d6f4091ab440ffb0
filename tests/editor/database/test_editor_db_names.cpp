// Names typed by the user (brands, device types, models, functions, code
// texts) holding quotes, LIKE wildcards or a trailing backslash: every call
// that takes such a name must find, store and return exactly that name, and
// never let it change the statement.
#include <algorithm>

#include "DbTestUtil.h"

using namespace irdb;
using namespace dbtest;

namespace {

// Runs the editor database against names that hold quotes, a trailing backslash or LIKE wildcards.
// NameQuoting writes its rows with plain SQL before the database is opened, then looks up every
// name with the cache off and on. NameWriting goes the other way: it stores the names through the
// database's calls and reads the tables with queries of its own. Row counts at the end of both
// tests catch a row that was added by mistake. The position of a name in this list also gives its
// ids, durations and delays in NameQuoting.
const std::vector<std::string> kNames{"O'Brien", "x' OR '1'='1", "a'b'c", "%", "_", "back\\", "q')"};

bool IsWildcard(const std::string& n) { return n == "%" || n == "_"; }

// A literal for the test's own statements.
std::string Lit(const std::string& text) {
  // Only the quote needs care in an SQL literal, and it is doubled: O'Brien becomes 'O''Brien'. A
  // backslash is an ordinary character there and is copied as it is.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Takes the list by value, so a result that the database still holds keeps its order.
CStringArray Sorted(CStringArray list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Turns the row numbers of a cached answer into the texts of one column; negative entries are
// skipped.
CStringArray Pick(const CStringArray& column, const std::vector<int>& rows) {
  CStringArray out;
  for (int r : rows)
    if (r >= 0) out.push_back(column.at(static_cast<size_t>(r)));
  return out;
}

// The bool parameter goes to Open as the cache switch, so the same rows and the same checks serve
// both settings.
class NameQuoting : public CDbFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // Device 100+i of each half is named kNames[i] throughout (brand, type,
  // model, function); a decoy device with other codes comes first in both
  // halves, so a condition that stopped holding would answer with it.
  void SetUp() override {
    // Has to run first: the inserts below need tables that exist already, and nothing here creates
    // them.
    CDbFixture::SetUp();
    // The decoy's duration 999 and delay 9.9 lie outside the values expected below (10 to 16 and
    // 0.5 to 6.5), so an answer taken from it shows at once.
    std::string sql =
        "INSERT INTO M_Brands VALUES (1, 'Alpha'); INSERT INTO M_DeviceTypes VALUES (1, 'TV');"
        "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, Author, Version, Approved, "
        "GenericDelay, SpecificDelay, CodeDate) VALUES (1, 1, 1, 'Decoy', 0, 'me', '1.0', '0', '9.9', '0.1', "
        "'2009_01_01');"
        "INSERT INTO M_Codes VALUES (1, 's', 'CODE-DECOY', '', '', '1');"
        "INSERT INTO M_CodeLink (SetOfCodesID, CodeID, FunctionName, Duration, Ratings) VALUES (1, 1, 'Power', 999, '');";
    for (size_t i = 0; i < kNames.size(); ++i) {
      // Everything is derived from the index. For i = 2 the name is a'b'c, the id 102, the codes
      // CODE-102 and FCODE-102, the delay 2.5 and the duration 12. The factory device also gets a
      // second function, Spare, on the same code, which tells its function list from the other
      // half's.
      const std::string id = std::to_string(100 + i), n = Lit(kNames[i]);
      sql += "INSERT INTO M_Brands VALUES (" + id + ", " + n + "); INSERT INTO M_DeviceTypes VALUES (" + id + ", " +
             n + ");"
             "INSERT INTO M_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, Author, Version, "
             "Approved, GenericDelay, SpecificDelay, CodeDate) VALUES (" +
             id + ", " + id + ", " + id + ", " + n + ", 0, 'me', '1.0', '0', '" + std::to_string(i) +
             ".5', '0.1', '2009_01_01');"
             "INSERT INTO M_Codes VALUES (" + id + ", 's', 'CODE-" + id + "', '', '', '1');"
             "INSERT INTO M_CodeLink (SetOfCodesID, CodeID, FunctionName, Duration, Ratings) VALUES (" +
             id + ", " + id + ", " + n + ", " + std::to_string(10 + i) + ", '');"
             "INSERT INTO F_Brands VALUES (" + id + ", " + n + "); INSERT INTO F_DeviceTypes VALUES (" + id + ", " +
             n + ");"
             "INSERT INTO F_SetOfCodes (SetOfCodesID, BrandID, TypeID, ModelName, IsDelete, IsModel, Author, "
             "Version, Approved, GenericDelay, SpecificDelay, CodeDate, ControlType) VALUES (" +
             id + ", " + id + ", " + id + ", " + n + ", 0, 0, 'Veltrin', '1.0', '1', '0.1', '0.1', '2008_01_01', "
             "'IR');"
             "INSERT INTO F_Codes VALUES (" + id + ", 'Factory', 'FCODE-" + id + "', '', '', '0');"
             "INSERT INTO F_CodeLink (SetOfCodesID, CodeID, UniversalNameID, FunctionName, Duration, Ratings) "
             "VALUES (" + id + ", " + id + ", NULL, " + n + ", 0, ''), (" + id + ", " + id + ", NULL, 'Spare', 0, '');";
    }
    Exec(file, sql);
  }
};

TEST_P(NameQuoting, EveryLookupFindsExactlyTheNamedDevice) {
  const bool cache = GetParam();
  CEditorDB* db = Open(cache);
  // What an uncached search for % or _ has to return: the decoy and all seven names.
  CStringArray allModels{"Decoy"};
  allModels.insert(allModels.end(), kNames.begin(), kNames.end());
  for (size_t i = 0; i < kNames.size(); ++i) {
    const std::string& n = kNames[i];
    const std::string id = std::to_string(100 + i);
    SCOPED_TRACE("name " + n);
    // The calls point ids and names at lists that the test does not own and never deletes; release
    // is only passed along.
    const CStringArray* ids = nullptr;
    const CStringArray* names = nullptr;
    bool release = false;
    std::vector<int> rows;

    // Names: found, not added again.
    EXPECT_EQ(db->GetOrInsertBrand(n), 100 + static_cast<int>(i));
    // An id other than 100 + i would mean that the name was not recognised and a new row was
    // added.
    EXPECT_EQ(db->GetOrInsertDeviceType(n), 100 + static_cast<int>(i));

    // Models of a brand and type, both halves.
    for (bool myDb : {true, false}) {
      // Emptied for each half, so that Pick cannot use a row number left by the half before.
      rows.clear();
      ASSERT_EQ(db->GetModelsByName(n, n, &ids, &names, &release, rows, myDb), 1) << myDb;
      ASSERT_NE(names, nullptr);
      // With the cache on, names is a whole table column and rows tells which entries are the
      // answer; with it off, names holds just the answer.
      if (cache)
        EXPECT_EQ(Pick(*names, rows), CStringArray{n}) << myDb;
      else
        EXPECT_EQ(*names, CStringArray{n}) << myDb;
    }
    if (!cache) {
      // Clearing once is enough here, because without the cache the answer is read from names and
      // rows is not looked at.
      rows.clear();
      for (bool myDb : {true, false}) {
        ASSERT_EQ(db->GetDeviceTypesByBrandName(n, &ids, &names, &release, rows, myDb), 1);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(*names, CStringArray{n}) << myDb;
      }
    }

    // Functions of a device and of a device type.
    ASSERT_EQ(db->GetFunctions(n, n, n, &ids, &names, &release, true), 1);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(*names, CStringArray{n});
    EXPECT_EQ(*ids, CStringArray{id});
    ASSERT_EQ(db->GetFunctions(n, n, n, &ids, &names, &release, false), 1);
    // Both sides are sorted, so the order in which GetFunctions returns the two functions is left
    // open.
    EXPECT_EQ(Sorted(*names), Sorted({n, "Spare"}));
    ASSERT_EQ(db->GetFunctionNamesOfType(n, &names, &release, true, nullptr), 1);
    // Unlike above, the result itself is not sorted before the comparison, so the call must
    // deliver it in order: O'Brien comes before Spare, but x' OR '1'='1 after it.
    EXPECT_EQ(*names, Sorted({n, "Spare"}));
    ASSERT_EQ(db->GetFunctionNamesOfType(n, &names, &release, false, nullptr), 1);
    EXPECT_EQ(*names, CStringArray{n});
    CDbDeviceDetails record;
    // Names that the record already lists are left out of the answer. With n in the record only
    // Spare remains, although the same call without a record gave n alone.
    record.FunctionNames = {n};
    ASSERT_EQ(db->GetFunctionNamesOfType(n, &names, &release, false, &record), 1);
    EXPECT_EQ(*names, CStringArray{"Spare"});

    // Codes, durations, delays.
    std::string code;
    bool isProtected = false;
    EXPECT_EQ(db->GetIRCode(n, n, n, n, code, isProtected, true), 1);
    EXPECT_EQ(code, "CODE-" + id);
    EXPECT_FALSE(isProtected);
    EXPECT_EQ(db->GetIRCode(n, n, n, n, code, isProtected, false), 1);
    EXPECT_EQ(code, "FCODE-" + id);
    EXPECT_TRUE(isProtected);
    EXPECT_EQ(db->GetIRCode(n, n, n, "Power", code, isProtected, true), 0);
    // Power belongs to the decoy alone. code still held the factory code from the call before, so
    // this also shows that a failed lookup empties it.
    EXPECT_EQ(code, "");
    EXPECT_EQ(db->GetDuration(n, n, n, n), 10 + static_cast<int>(i));
    // The decoy exists but has no function of this name; the answer is 0 and not the 999 of its
    // Power function.
    EXPECT_EQ(db->GetDuration("Alpha", "TV", "Decoy", n), 0);
    EXPECT_EQ(db->GetGenericDelay(n, n, n, true), std::to_string(i) + ".5");

    // Keyword search: % and _ keep their LIKE meaning in SQL; the cache
    // compares plain text.
    tagDeviceListColumns out;
    CStringArray models;
    // Only the model column is asked for; an uncached search fills it through this pointer.
    out.columns[2] = &models;
    rows.clear();
    ASSERT_EQ(db->SearchDevices(n.c_str(), rows, out, &release, true, nullptr), 1);
    // A cached search answers with row numbers in M_SETOFCODES, where column 3, counted from zero,
    // is ModelName.
    const CStringArray found =
        cache ? Pick(db->GetAdapter()->GetTable("M_SETOFCODES")->Column(3), rows) : models;
    // None of the other names occurs inside another model name, so each of them finds exactly one
    // device. As a pattern, % or _ matches all eight models.
    EXPECT_EQ(Sorted(found), IsWildcard(n) && !cache ? Sorted(allModels) : CStringArray{n});

    // Device list narrowed to brand, type and model: the page hands the model
    // quoted; a model handed bare is still only a name.
    if (!cache) {
      for (const std::string& value : {"'" + n + "'", n}) {
        tagDeviceListOutput list;
        CStringArray own[6];
        // Each output column needs a list to write to; own[2] receives the model names.
        for (size_t c = 0; c < 6; ++c) list.own[c] = &own[c];
        CStringArray columns{"BrandId", "TypeId", "ModelName"};
        // Goes with columns by position: the ids stand bare, and only the model changes between
        // the quoted and the bare form.
        CStringArray values{id, id, value};
        rows.clear();
        EXPECT_EQ(db->GetDevices(list, rows, &columns, &values, &release, nullptr, true), 1) << value;
        EXPECT_EQ(own[2], CStringArray{n}) << value;
      }
      // Bare text that reads as an expression only ever names a model.
      for (const std::string& value : {std::string("1 OR 1=1"), std::string("ModelName")}) {
        tagDeviceListOutput list;
        CStringArray own[6];
        for (size_t c = 0; c < 6; ++c) list.own[c] = &own[c];
        CStringArray columns{"BrandId", "TypeId", "ModelName"};
        CStringArray values{id, id, value};
        EXPECT_EQ(db->GetDevices(list, rows, &columns, &values, &release, nullptr, true), 1) << value;
        // Read as an expression, 1 OR 1=1 or a ModelName compared with itself would hold for the
        // device and put its name here. The call still returns 1 with nothing found, so that
        // result is not a row count.
        EXPECT_TRUE(own[2].empty()) << value;
      }
    }
    db->ReleaseResults();
  }
  // Seven names and the decoy make eight. A lookup in the loop that had added its name again would
  // raise this.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_Brands"), std::to_string(kNames.size() + 1));
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_DeviceTypes"), std::to_string(kNames.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(CacheOffAndOn, NameQuoting, ::testing::Bool());

// Has no rows of its own to add: the closing counts leave room only for what the test stores, and
// factory device 1 comes from the base fixture.
class NameWriting : public CDbFixture {};

// Adding a device (from the factory, a configuration or the properties
// page), copying and renaming it, and adding, renaming and deleting its
// functions store every name exactly as typed.
TEST_F(NameWriting, AddSaveCopyRenameAndFunctionEditsStoreNamesUnchanged) {
  CEditorDB* db = Open(false);
  for (const std::string& n : kNames) {
    SCOPED_TRACE("name " + n);
    // Reaches the devices through the brand and type names, so a row is found only if both of
    // those were stored exactly as well.
    const std::string where = " FROM M_SetOfCodes S, M_Brands B, M_DeviceTypes D WHERE S.BrandID = B.BrandID AND "
                              "S.TypeID = D.TypeID AND B.BrandName = " + Lit(n) + " AND D.TypeName = " + Lit(n);
    const int brandId = db->AddBrandOrDeviceType(n, true);
    ASSERT_GT(brandId, 0);
    // Adding the same name again must return the first id instead of making a second row.
    EXPECT_EQ(db->AddBrandOrDeviceType(n, true), brandId);
    EXPECT_EQ(Scalar(file, "SELECT BrandName FROM M_Brands WHERE BrandID = " + std::to_string(brandId)), n);
    const int typeId = db->GetOrInsertDeviceType(n);
    ASSERT_GT(typeId, 0);

    // A factory device added under the typed names.
    ASSERT_EQ(db->AddToMyDB("1", n, n, n), 1);
    CEditorDB::TakeCachedData("ADDTOMYDB");
    // Has to be checked before the next save, while this is the only device under the brand and
    // type. The model name was still free, so it is stored without a prefix.
    EXPECT_EQ(Query(file, "SELECT ModelName" + where), (std::vector<std::vector<std::string>>{{n}}));

    // A configuration device whose functions and code texts hold the name.
    CDbDeviceDetails saved;
    saved.BrandName = saved.TypeName = saved.ModelName = n;
    saved.FunctionNames = {n, n + "2"};
    saved.IRCodes = {"ir " + n, "ir2 " + n};
    const int id = db->SaveDeviceToMyDB(&saved);
    ASSERT_GT(id, 0);
    // The factory device added above already uses the bare name, so the saved one gets the first
    // copy number.
    const std::string copy1 = "Copy (1) of " + n;
    EXPECT_EQ(Scalar(file, "SELECT ModelName FROM M_SetOfCodes WHERE SetOfCodesID = " + std::to_string(id)), copy1);
    // Drops the details record under these names, so that one left from saving cannot answer the
    // checks below.
    db->RemoveDeviceDetails(n, n, copy1);
    std::string code;
    bool isProtected = false;
    EXPECT_EQ(db->GetIRCode(n, n, copy1, n + "2", code, isProtected, true), 1);
    EXPECT_EQ(code, "ir2 " + n);

    // Rename one function, delete the other, add a third.
    const CStringArray* ids = nullptr;
    const CStringArray* names = nullptr;
    bool release = false;
    ASSERT_EQ(db->LoadDeviceDetails(id, n, n, copy1, &ids, &names, &release, true), 1);
    // Copied by value, because UpdateDeviceCodes takes the device as it was and as it is after the
    // edit.
    CDbDeviceDetails loaded = *CEditorDB::FindDeviceDetails(n, n, copy1);
    ASSERT_EQ(loaded.FunctionNames, (CStringArray{n, n + "2"}));
    CDbDeviceDetails edited = loaded;
    // Points at the database's own list, with one state per function at the same index as in
    // edited. After the edits it reads modified, deleted, added.
    std::vector<int>* states = db->GetFunctionStates();
    edited.FunctionNames[0] = n + "'r";
    edited.IRCodes[0] = "new " + n;
    (*states)[0] = FUNCSTATE_MODIFIED;
    (*states)[1] = FUNCSTATE_DELETED;
    // The added function has no code row yet, so -1 holds the place of its id.
    edited.CodeIDs.push_back("-1");
    edited.FunctionNames.push_back(n + "+");
    edited.IRCodes.push_back("add " + n);
    // All lists run in parallel and must reach index 2 for the new function. The deleted one keeps
    // index 1, since only its state marks it.
    for (CStringArray* l : {&edited.Durations, &edited.Ratings, &edited.SerialCodes, &edited.EthernetCodes})
      l->resize(3);
    edited.Sources.resize(3, "me");
    edited.IsZMTCodes.resize(3, "1");
    edited.Durations[0] = "7";
    edited.Durations[2] = "15";
    states->push_back(FUNCSTATE_ADDED);
    ASSERT_EQ(db->UpdateDeviceCodes(&loaded, &edited, states), 1);
    const std::string links = " FROM M_CodeLink L, M_Codes C WHERE L.CodeID = C.CodeID AND L.SetOfCodesID = " +
                              std::to_string(id) + " ORDER BY L.FunctionName";
    // The deleted function is gone, and the quote sorts before the plus sign, which fixes the
    // order of the other two.
    EXPECT_EQ(Query(file, "SELECT L.FunctionName, C.IRCode" + links),
              (std::vector<std::vector<std::string>>{{n + "'r", "new " + n}, {n + "+", "add " + n}}));

    // A copy shares the functions under the next free name.
    const int dup = db->DuplicateDevice(brandId, typeId, std::to_string(id), n, n);
    ASSERT_GT(dup, 0);
    CEditorDB::TakeCachedData("DUPLICATEDATA");
    // The bare name and Copy (1) are both in use, so the duplicate becomes number 2.
    EXPECT_EQ(Scalar(file, "SELECT ModelName FROM M_SetOfCodes WHERE SetOfCodesID = " + std::to_string(dup)),
              "Copy (2) of " + n);
    EXPECT_EQ(Query(file, "SELECT L.FunctionName FROM M_CodeLink L WHERE L.SetOfCodesID = " + std::to_string(dup) +
                              " ORDER BY L.FunctionName"),
              (std::vector<std::vector<std::string>>{{n + "'r"}, {n + "+"}}));

    // Renaming the device keeps the typed name.
    CDbDeviceDetails renamed;
    renamed.SetOfCodesID = std::to_string(id);
    renamed.BrandName = renamed.TypeName = n;
    // Adds a quote and a trailing backslash to every name, even to those that had neither.
    renamed.ModelName = n + " ren'd\\";
    renamed.IsDelete = "0";
    renamed.Author = "me";
    EXPECT_EQ(db->UpdateDevice(&renamed, nullptr, 1, -1, true), 1);
    EXPECT_EQ(Scalar(file, "SELECT ModelName FROM M_SetOfCodes WHERE SetOfCodesID = " + std::to_string(id)),
              n + " ren'd\\");
    // The durations 7 and 15 set in the edit must be found under the new name, so the rename has
    // to leave the functions linked.
    EXPECT_EQ(db->GetDuration(n, n, n + " ren'd\\", n + "'r"), 7);
    EXPECT_EQ(db->GetDuration(n, n, n + " ren'd\\", n + "+"), 15);
    EXPECT_EQ(db->GetIRCode(n, n, n + " ren'd\\", n + "+", code, isProtected, true), 1);
    EXPECT_EQ(code, "add " + n);

    // A device entered on the properties page.
    CDbDeviceDetails entered;
    entered.BrandID = std::to_string(brandId);
    entered.TypeID = std::to_string(typeId);
    entered.BrandName = entered.TypeName = n;
    entered.ModelName = n;
    // The author is free text too, so it is given the same difficult name.
    entered.Author = n;
    const int fromProps = db->InsertDeviceFromProperties(&entered);
    ASSERT_GT(fromProps, 0);
    CEditorDB::TakeCachedData("DBPROPINSERT");
    // The rename freed Copy (1), but Copy (2) still exists. The new device gets number 3, so a gap
    // is not filled again.
    EXPECT_EQ(Query(file, "SELECT ModelName, Author FROM M_SetOfCodes WHERE SetOfCodesID = " +
                              std::to_string(fromProps)),
              (std::vector<std::vector<std::string>>{{"Copy (3) of " + n, n}}));
    db->ReleaseResults();
  }
  // No name reached another device: only the rows added here exist.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_Brands"), std::to_string(kNames.size()));
  // Four devices for each name: added from the factory, saved, duplicated and entered, 28 in all.
  // The rename adds none.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), std::to_string(4 * kNames.size()));
}

}  // namespace
