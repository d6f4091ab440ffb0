// The database windows' headless core: the device list of both pages with
// the cache on and off, the hand-overs between pages, the recycle bin list,
// and the rules of the device sheet.
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "DbTestUtil.h"
#include "database/ui/core/DbDeviceList.h"
#include "database/ui/core/DbDeviceSheet.h"
#include "database/ui/core/DbRecycleBinList.h"
#include "database/ui/core/DbSheetRules.h"

using namespace irdb;
using namespace dbtest;

namespace {

using Row = std::tuple<std::string, std::string, std::string>;

// Columns 0 to 2 hold brand, device type and model. Reading them through CellText compares what
// the page would show, in the order it would show it.
std::vector<Row> Rows(const CDbDeviceList& list) {
  std::vector<Row> rows;
  for (int i = 0; i < list.RowCount(); ++i) rows.emplace_back(list.CellText(i, 0), list.CellText(i, 1), list.CellText(i, 2));
  return rows;
}
// For comparisons in which the order does not matter. Equal rows merge in a set, so tests that
// must notice a row listed twice check RowCount as well.
std::set<Row> RowSet(const CDbDeviceList& list) {
  auto rows = Rows(list);
  return {rows.begin(), rows.end()};
}
std::vector<std::string> Column(const CDbDeviceList& list, int c) {
  std::vector<std::string> out;
  for (int i = 0; i < list.RowCount(); ++i) out.push_back(list.CellText(i, c));
  return out;
}
// Entry 0 of a box is its "All" line and -1 means not found, so a test that needs a real entry
// asks for an index above 0.
int IndexOf(const std::vector<tagComboEntry>& entries, const std::string& text) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].text == text) return static_cast<int>(i);
  return -1;
}
// Compares neighbours only. Equal neighbours pass in both directions, and a list of no or one
// entry counts as sorted. Ascending, "alpha" before "Beta" passes, although the bytes alone would
// put the capital first.
bool SortedNoCase(const std::vector<std::string>& v, bool ascending) {
  for (size_t i = 1; i < v.size(); ++i) {
    const int c = CompareNoCase(v[i - 1], v[i]);
    if (ascending ? c > 0 : c < 0) return false;
  }
  return true;
}

// The parameter is the cache switch. Every test runs once with it off and once with it on against
// the same expectations, which ties the two ways of fetching rows to one behaviour.
class DeviceList : public CDbFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceList, FactoryFiltersNarrowByBrandTypeAndModel) {
  Open(GetParam());
  CDbDeviceList list(false);
  EXPECT_EQ(list.CacheOn(), GetParam());
  list.EnterFilterMode();
  ASSERT_EQ(list.Mode(), CDbDeviceList::MODE_FILTER);
  EXPECT_EQ(list.RowCount(), 5);
  std::vector<std::string> brands;
  for (auto& b : list.Brands()) brands.push_back(b.text);
  EXPECT_EQ(brands, (std::vector<std::string>{"All", "Alpha", "Beta", "O'Neil"}));

  // A null type or model leaves that box untouched, so a case can stop after the brand or after
  // the type.
  struct Case {
    const char* brand;
    const char* type;
    const char* model;
    std::set<Row> rows;
  } cases[] = {
      {"Alpha", nullptr, nullptr, {{"Alpha", "TV", "K1"}, {"Alpha", "TV", "Empty"}, {"Alpha", "DVD", "X-TV2"}}},
      {"Alpha", "TV", nullptr, {{"Alpha", "TV", "K1"}, {"Alpha", "TV", "Empty"}}},
      {"Alpha", "TV", "K1", {{"Alpha", "TV", "K1"}}},
      {"O'Neil", nullptr, nullptr, {{"O'Neil", "Cable Box", "Box 1"}}},
      {"O'Neil", "Cable Box", "Box 1", {{"O'Neil", "Cable Box", "Box 1"}}},
      {"Beta", "TV", nullptr, {{"Beta", "TV", "B7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.brand) + "/" + (c.type ? c.type : "") + "/" + (c.model ? c.model : ""));
    // The boxes depend on each other in the order brand, type, model. Choosing a brand sets the
    // type back to entry 0 and empties the models, so the later choices have to follow it in every
    // round.
    list.ChooseBrand(IndexOf(list.Brands(), c.brand));
    EXPECT_EQ(list.TypeIndex(), 0);
    EXPECT_EQ(list.Models().size(), 1u);  // models wait for a device type
    if (c.type) {
      // An assertion rather than an expectation, so that a missing entry never reaches ChooseType
      // as -1.
      ASSERT_GT(IndexOf(list.Types(), c.type), 0);
      list.ChooseType(IndexOf(list.Types(), c.type));
    }
    if (c.model) {
      ASSERT_GT(IndexOf(list.Models(), c.model), 0);
      list.ChooseModel(IndexOf(list.Models(), c.model));
    }
    EXPECT_EQ(RowSet(list), c.rows);
    // The set above would hide a device listed twice, the count does not.
    EXPECT_EQ(list.RowCount(), static_cast<int>(c.rows.size()));
  }
  // "All" as brand lists every device again.
  list.ChooseBrand(0);
  EXPECT_EQ(list.RowCount(), 5);
  EXPECT_EQ(list.Types().size(), 1u);
}

TEST_P(DeviceList, SearchFindsWordsOfEveryColumnAndNothingForNoMatch) {
  Open(GetParam());
  CDbDeviceList list(false);
  list.EnterSearchMode();
  EXPECT_EQ(list.RowCount(), 5);
  // Every word has to be found, but each may match in any column and in the middle of a text,
  // without regard to case. So "alpha tv" finds the DVD device X-TV2, whose model contains "TV",
  // and leaves out the Beta TV, which lacks "alpha". The apostrophe in "o'n" has to get through as
  // an ordinary character.
  struct Case {
    const char* text;
    std::set<Row> rows;
  } cases[] = {
      {"beta", {{"Beta", "TV", "B7"}}},
      {"o'n", {{"O'Neil", "Cable Box", "Box 1"}}},
      {"alpha tv", {{"Alpha", "TV", "K1"}, {"Alpha", "TV", "Empty"}, {"Alpha", "DVD", "X-TV2"}}},
      {"zzz", {}},
      {"K1", {{"Alpha", "TV", "K1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    list.Search(c.text);
    EXPECT_EQ(RowSet(list), c.rows);
  }
  // Filter mode ignores the search text.
  list.EnterFilterMode();
  list.Search("beta");
  EXPECT_EQ(list.RowCount(), 5);
}

TEST_P(DeviceList, HeaderClicksSortAscendingThenDescendingThenAscending) {
  Open(GetParam());
  CDbDeviceList list(false);
  list.EnterSearchMode();
  // Going from 2 down to 0 makes the second and third rounds start on a column other than the one
  // sorted last, so that their first click sorts ascending instead of reversing.
  for (int column : {2, 1, 0}) {
    SCOPED_TRACE(column);
    list.ClickColumn(column);
    EXPECT_EQ(list.SortColumn(), column);
    EXPECT_TRUE(SortedNoCase(Column(list, column), true));
    EXPECT_TRUE(list.ArrowUp(column));
    list.ClickColumn(column);
    EXPECT_TRUE(SortedNoCase(Column(list, column), false));
    EXPECT_FALSE(list.ArrowUp(column));
    // Only the sorted column turns its arrow down; for column 2 the one checked here is (2 + 1) %
    // 3 = 0.
    EXPECT_TRUE(list.ArrowUp((column + 1) % 3));
    list.ClickColumn(column);
    EXPECT_TRUE(SortedNoCase(Column(list, column), true));
    EXPECT_EQ(list.RowCount(), 5);
  }
  // A device keeps its row found after a sort.
  const int row = list.FindRow("3");
  // The list was last sorted by brand, and the row is looked up by the device's number, so the
  // position may have moved while the device stays the same.
  ASSERT_GE(row, 0);
  EXPECT_EQ(list.CellText(row, 2), "B7");
}

TEST_P(DeviceList, AddToMyDatabaseShowsOnMyDatabaseAndTwiceGivesTwoDevices) {
  Open(GetParam());
  // Both pages exist at the same time. What one adds reaches the other only when that one takes
  // it, which is the hand-over tested here.
  CDbDeviceList factory(false);
  CDbDeviceList mine(true);
  factory.EnterSearchMode();
  mine.EnterFilterMode();
  EXPECT_EQ(mine.RowCount(), 0);
  factory.Search("K1");
  ASSERT_EQ(factory.RowCount(), 1);
  std::string error;
  ASSERT_TRUE(factory.AddRowToMyDatabase(0, error)) << error;
  ASSERT_TRUE(factory.AddRowToMyDatabase(0, error)) << error;
  // Gives the row to select, or -1 when nothing waits to be taken. The second call further down
  // gets -1 because this one used up the hand-over.
  const int row = mine.TakeAddedDevices();
  ASSERT_GE(row, 0);
  // Adding the same factory device twice is allowed: the second one gets a free name instead of
  // replacing the first.
  EXPECT_EQ(RowSet(mine), (std::set<Row>{{"Alpha", "TV", "K1"}, {"Alpha", "TV", "Copy (1) of K1"}}));
  EXPECT_EQ(mine.RowCount(), 2);
  EXPECT_LE(CEditorDB::MyDbChangeLevel.load(), 1);
  // A new brand appears in the brand box.
  EXPECT_GT(IndexOf(mine.Brands(), "Alpha"), 0);
  // Nothing more to take.
  EXPECT_EQ(mine.TakeAddedDevices(), -1);
  EXPECT_EQ(mine.RowCount(), 2);
  // Without a selected row nothing is added.
  EXPECT_FALSE(factory.AddRowToMyDatabase(7, error));
}

TEST_P(DeviceList, DeleteMovesToTheBinWhichRestoresAndRemoves) {
  Open(GetParam());
  CDbDeviceList factory(false);
  factory.EnterSearchMode();
  std::string error;
  // Adding does not change the factory list, so the loop can run over its rows while it adds them.
  for (int i = 0; i < factory.RowCount(); ++i) ASSERT_TRUE(factory.AddRowToMyDatabase(i, error)) << error;
  CDbDeviceList mine(true);
  mine.EnterSearchMode();
  ASSERT_EQ(mine.RowCount(), 5);
  mine.ClickColumn(2);  // by model: B7, Box 1, Empty, K1, X-TV2
  ASSERT_EQ(mine.CellText(4, 2), "X-TV2");
  // Deleting the last row selects the new last row.
  EXPECT_EQ(mine.DeleteRow(4, error), 3) << error;
  EXPECT_EQ(mine.RowCount(), 4);
  // The row below moves up into the place of the deleted one, so the selection stays at 0. This
  // removes B7, after X-TV2 went from the end of the list.
  EXPECT_EQ(mine.DeleteRow(0, error), 0) << error;
  EXPECT_EQ(RowSet(mine), (std::set<Row>{{"O'Neil", "Cable Box", "Box 1"}, {"Alpha", "TV", "Empty"}, {"Alpha", "TV", "K1"}}));
  // A device in the bin keeps its record and only has IsDelete set, which is why it can be
  // restored.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes WHERE IsDelete = 1"), "2");

  CDbRecycleBinList bin;
  ASSERT_EQ(bin.Refresh(), 2);
  // By brand, type, model: Alpha/DVD/X-TV2 before Beta/TV/B7.
  EXPECT_EQ(bin.CellText(0, 2), "X-TV2");
  EXPECT_EQ(bin.CellText(1, 2), "B7");
  EXPECT_EQ(bin.CellText(0, 3), "");  // hidden columns stay empty
  // The bin's calls return the row to select, and -1 can mean that nothing was done as well as
  // that no row is left. Success is therefore answered separately in ok.
  bool ok = false;
  EXPECT_EQ(bin.Restore({}, ok, error), -1);  // nothing chosen: nothing done
  EXPECT_EQ(bin.Count(), 2);
  EXPECT_EQ(bin.Restore({0}, ok, error), 0);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(bin.Count(), 1);
  // The restored device is handed over to the My Database page in the same way as an added one,
  // and the result is again the row to select.
  const int back = mine.TakeRestoredDevices();
  ASSERT_GE(back, 0);
  EXPECT_EQ(mine.CellText(back, 2), "X-TV2");
  EXPECT_EQ(mine.RowCount(), 4);
  // The bin is empty afterwards, so there is no row to select even though the call succeeded.
  EXPECT_EQ(bin.Remove(bin.AllRows(), ok, error), -1);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(bin.Count(), 0);
  // Removing from the bin deletes the record itself, unlike moving a device into it.
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes WHERE ModelName = 'B7'"), "0");
  // Deleting every row empties the list.
  while (mine.RowCount() > 0) ASSERT_NE(mine.DeleteRow(0, error), -2) << error;
  EXPECT_EQ(mine.DeleteRow(0, error), 0);  // no row: nothing happens
}

TEST_P(DeviceList, DuplicateAddsACopyWithAFreeName) {
  Open(GetParam());
  CDbDeviceList factory(false);
  factory.EnterSearchMode();
  factory.Search("B7");
  std::string error;
  ASSERT_TRUE(factory.AddRowToMyDatabase(0, error));
  CDbDeviceList mine(true);
  mine.EnterSearchMode();
  ASSERT_EQ(mine.RowCount(), 1);
  // Unlike devices added from the factory page, the duplicate needs no hand-over call; the
  // returned row can be selected at once.
  const int row = mine.DuplicateRow(0, error);
  EXPECT_EQ(row, 0) << error;
  mine.Refresh();
  EXPECT_EQ(RowSet(mine), (std::set<Row>{{"Beta", "TV", "B7"}, {"Beta", "TV", "Copy (1) of B7"}}));
}

// My Database opened after devices were added elsewhere (change level above
// 1) lists them by brand ascending, as a hand-over does, in both modes and
// with the cache on or off; the next brand header click reverses the order.
TEST_P(DeviceList, OpeningAfterAdditionsSortsByBrandAscending) {
  Open(GetParam());
  CDbDeviceList factory(false);
  factory.EnterSearchMode();
  factory.ClickColumn(0);
  factory.ClickColumn(0);  // added with brands descending
  ASSERT_EQ(factory.RowCount(), 5);
  std::string error;
  // The devices go in with brands descending, so a page that listed them merely in the order of
  // insertion would fail the check for ascending brands.
  for (int row = 0; row < factory.RowCount(); ++row) ASSERT_TRUE(factory.AddRowToMyDatabase(row, error)) << error;
  struct Case {
    // Level 0 makes no promise about the order, so only the row count and the level are checked
    // there. From level 1 on the list opens sorted by brand, and a level above 1 comes down to 1,
    // for example 3 to 1, while 0 and 1 stay as they are.
    int level;
    CDbDeviceList::eMode mode;
    int levelAfter;
    bool sorted;
  } cases[] = {
      {0, CDbDeviceList::MODE_FILTER, 0, false}, {0, CDbDeviceList::MODE_SEARCH, 0, false},
      {1, CDbDeviceList::MODE_FILTER, 1, true},  {1, CDbDeviceList::MODE_SEARCH, 1, true},
      {2, CDbDeviceList::MODE_FILTER, 1, true},  {2, CDbDeviceList::MODE_SEARCH, 1, true},
      {3, CDbDeviceList::MODE_FILTER, 1, true},  {4, CDbDeviceList::MODE_SEARCH, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.mode == CDbDeviceList::MODE_FILTER ? " filter" : " search"));
    CEditorDB::MyDbChangeLevel = c.level;
    // A new list in every round, because the order under test is the one a page gets when it
    // opens.
    CDbDeviceList mine(true);
    if (c.mode == CDbDeviceList::MODE_FILTER)
      mine.EnterFilterMode();
    else
      mine.EnterSearchMode();
    EXPECT_EQ(mine.RowCount(), 5);
    EXPECT_EQ(CEditorDB::MyDbChangeLevel.load(), c.levelAfter);
    if (!c.sorted) continue;
    EXPECT_TRUE(SortedNoCase(Column(mine, 0), true)) << ::testing::PrintToString(Column(mine, 0));
    EXPECT_EQ(mine.SortColumn(), 0);
    EXPECT_TRUE(mine.Ascending());
    EXPECT_TRUE(mine.ArrowUp(0));
    // The list has recorded column 0 as sorted ascending, so one click is enough to reverse it. If
    // only the rows had been sorted, this click would sort ascending once more.
    mine.ClickColumn(0);
    EXPECT_TRUE(SortedNoCase(Column(mine, 0), false)) << ::testing::PrintToString(Column(mine, 0));
    EXPECT_FALSE(mine.ArrowUp(0));
  }
  // The level is shared by the whole program and would otherwise carry over into the next test.
  CEditorDB::MyDbChangeLevel = 0;
}

INSTANTIATE_TEST_SUITE_P(CacheOnOff, DeviceList, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CacheOn" : "CacheOff"; });

// A failed move into the bin says so and leaves no emptied record cached
// under the device's names.
TEST_F(CDbFixture, FailedDeleteIsReportedAndDropsTheCachedRecord) {
  CEditorDB* db = Open(false);
  ASSERT_GE(db->AddToMyDB("1", "Alpha", "TV", "K1"), 0);
  // Takes out the hand-over that the addition left behind and drops it, so nothing is waiting when
  // the list opens.
  CEditorDB::TakeCachedData("ADDTOMYDB");
  CDbDeviceList mine(true);
  mine.EnterSearchMode();
  ASSERT_EQ(mine.RowCount(), 1);
  // The record has to be cached at this point, otherwise its absence after the failed delete would
  // prove nothing.
  ASSERT_NE(CEditorDB::FindDeviceDetails("Alpha", "TV", "K1"), nullptr);
  // The brand goes behind the page's back: the update finds no brand id.
  Exec(file, "DELETE FROM M_Brands;");
  std::string error;
  // -2 stands for failure. It differs from the row numbers of a success, so a caller can tell the
  // two apart without reading the error text.
  EXPECT_EQ(mine.DeleteRow(0, error), -2);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(CEditorDB::FindDeviceDetails("Alpha", "TV", "K1"), nullptr);
  // The row stays on the page and the flag in the file stays 0, so page and file still agree after
  // the failure.
  EXPECT_EQ(mine.RowCount(), 1);
  EXPECT_EQ(Scalar(file, "SELECT IsDelete FROM M_SetOfCodes"), "0");
}

// Larger generated data: the cached and the SQL lists show the same rows
// for the same choices and searches.
TEST(DeviceListGenerated, CacheOnAndOffGiveTheSameRows) {
  // This test has no fixture, so it sets up the folder and the host itself and puts both back at
  // the end.
  ResetDatabaseState();
  auto host = std::make_shared<CRecordingHost>();
  const fs::path root = TestRoot();
  fs::remove_all(root);
  host->folder = (root / "db").string();
  SetDbHost(host);
  tagFactoryGenOptions options;
  options.brands = 25;
  options.types = 6;
  options.devices = 600;
  options.functionsPerDevice = 2;
  MakeDatabase(root / "db", {.factory = options});

  // Runs one fixed series of choices and searches and keeps the rows of each step. Step i is the
  // same in both runs, so the two results can be compared index by index, with the unfiltered list
  // at index 0.
  auto collect = [&](bool cache) {
    std::vector<std::set<Row>> out;
    // The instance, the connection and the switch of the previous run are dropped first, so that
    // each run starts without data left in memory.
    CEditorDB::DestroyInstance();
    CDbConn::DropConnection();
    CEditorDB::SetCacheSwitch(false);
    if (cache) {
      // The cache is not switched on directly: the record size stored for the factory table is
      // raised, and the load that follows turns the switch on because of it.
      Exec(root / "db" / "ComponentDatabase.db",
           "UPDATE PSys_MetaDataObjects SET RecordSize = 1048576 WHERE ObjName = 'F_SETOFCODES';");
      irdb::EditorDatabaseLoad();
      EXPECT_TRUE(CEditorDB::GetCacheSwitch());
    }
    CEditorDB::GetInstance(false);
    CDbDeviceList list(false);
    EXPECT_EQ(list.CacheOn(), cache);
    list.EnterFilterMode();
    out.push_back(RowSet(list));
    for (int b : {1, 3, 7}) {
      list.ChooseBrand(b);
      out.push_back(RowSet(list));
      // The boxes may list in another order: choose by name.
      auto firstByName = [](const std::vector<tagComboEntry>& entries) {
        // Starts at 1 to pass over the "All" entry. The callers make sure that there are at least
        // two entries, since with fewer the result would point past the end.
        int best = 1;
        for (size_t i = 1; i < entries.size(); ++i)
          if (entries[i].text < entries[static_cast<size_t>(best)].text) best = static_cast<int>(i);
        return best;
      };
      if (list.Types().size() > 1) {
        list.ChooseType(firstByName(list.Types()));
        out.push_back(RowSet(list));
        if (list.Models().size() > 1) {
          list.ChooseModel(firstByName(list.Models()));
          out.push_back(RowSet(list));
        }
      }
    }
    list.EnterSearchMode();
    for (const char* text : {"", "1", "brand 2", "TV", "zz"}) {
      list.Search(text);
      out.push_back(RowSet(list));
      // A second click on the same column would reverse the order, yet ascending is expected in
      // every round. The search before each click therefore has to start the sorting afresh.
      list.ClickColumn(1);
      // The engine orders by bytes, the cache without regard to case.
      const auto types = Column(list, 1);
      EXPECT_TRUE(cache ? SortedNoCase(types, true) : std::is_sorted(types.begin(), types.end())) << text;
    }
    return out;
  };
  // The run without the cache goes first, because the other one changes the record size in the
  // database file.
  const auto off = collect(false);
  const auto on = collect(true);
  // The loop reads both results with one index, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(off.size(), on.size());
  for (size_t i = 0; i < off.size(); ++i) {
    EXPECT_EQ(off[i], on[i]) << "case " << i;
    // Two empty lists would also be equal, so the first step must really show all 600 devices. As
    // they are counted in a set, this also means that no two share brand, type and model.
    EXPECT_FALSE(i == 0 && off[i].size() != 600u);
  }
  ResetDatabaseState();
  SetDbHost(nullptr);
}

// ---- device sheet rules

TEST(SheetRules, DelayAndDurationClamps) {
  // The delay is kept between 0.01 and 32.00 and written with two decimals, so "0.126" becomes
  // "0.13". Text that is no number falls to the lower limit, just as a negative value does.
  const std::pair<const char*, const char*> delays[] = {
      {"40", "32.00"}, {"", "0.01"}, {".", "0.01"}, {"0", "0.01"}, {"0.126", "0.13"}, {"1.5", "1.50"}, {"-3", "0.01"}, {"abc", "0.01"}};
  for (auto [in, out] : delays) EXPECT_EQ(ClampDelayText(in), out) << in;
  // Durations have their own upper limit of 10 seconds but share the lower one of 0.01.
  EXPECT_DOUBLE_EQ(ClampDurationSeconds("12"), 10.0);
  EXPECT_DOUBLE_EQ(ClampDurationSeconds("."), 0.01);
  // The stored text is in milliseconds with six decimals, so 1.5 seconds becomes "1500.000000".
  // Without a custom duration it is zero whatever the second argument says, while a test send then
  // runs for 250 ms.
  EXPECT_EQ(DurationText(true, 1.5), "1500.000000");
  EXPECT_EQ(DurationText(false, 1.5), "0.000000");
  EXPECT_EQ(TestDurationMs(false, 3), 250);
  EXPECT_EQ(TestDurationMs(true, 1.5), 1500);
  // Each true flag adds its field to the sentence. With none set the text is empty, so callers can
  // use it directly to find out whether something is missing.
  EXPECT_EQ(MandatoryDataText(true, false, true), "Please fill in the mandatory data - Model Name, Version!");
  EXPECT_EQ(MandatoryDataText(false, false, false), "");
}

TEST(SheetRules, CodeEntryGroupsByFourAndRefusesOtherCharacters) {
  // Old is the text before the edit, typed the text after it with the caret where the user left
  // it. A grouping blank in front of the caret pushes it on: 16 digits with the caret at 16 get
  // three blanks and end at 19. A refused character brings back the old text and puts the caret
  // one place back, 5 to 4. A dropped character also shortens the way to the caret, 5 to 4 for the
  // tab, but does not count as refused.
  struct Case {
    const char* old;
    const char* typed;
    int caret;
    bool typeOne;
    const char* text;
    int caretAfter;
    bool refused;
  } cases[] = {
      {"1234", "12345", 5, false, "1234 5", 6, false},
      {"", "5000000000000001", 16, false, "5000 0000 0000 0001", 19, false},
      {"1234", "1234a", 5, false, "1234", 4, true},   // lower case is refused
      {"12", "1G2", 2, false, "12", 1, true},
      {"", "0000", 4, true, "0000", 4, false},         // type 1 stays ungrouped
      {"", "12\t34", 5, false, "1234", 4, false},       // control characters dropped
      {"", "AB\xC3" "CD", 4, false, "ABCD", 3, false},  // bytes above 0x7F dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Start and end of the selection are the same, so these cases cover a plain caret.
    const tagCodeEntry r = FilterCodeEntry(c.old, c.typed, c.caret, c.caret, c.typeOne);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(r.selStart, c.caretAfter);
  }
}

// Builds a record from names and code numbers. The lists of a record run in parallel, entry i of
// each one describing function i, so all of them get an element here even where the rules under
// test do not read it.
CDbDeviceDetails Copy(std::initializer_list<std::pair<const char*, const char*>> functions) {
  CDbDeviceDetails d;
  for (auto [name, id] : functions) {
    d.FunctionNames.push_back(name);
    d.CodeIDs.push_back(id);
    for (CStringArray* l : {&d.IRCodes, &d.Durations, &d.Ratings, &d.Sources, &d.SerialCodes, &d.EthernetCodes})
      l->push_back("");
    d.IsZMTCodes.push_back("1");
  }
  return d;
}

TEST(SheetRules, RenameRulesOfExistingAndNewDevices) {
  struct Case {
    const char* what;
    bool newDevice;
    // As the cases show, 0 is a stored function without changes, 1 a changed one, 2 an added one
    // and 3 a deleted one. A new device has no such list; there the code number "-2" marks an
    // entry as deleted. A stored function may take the name of a deleted one, but an added
    // function may not.
    std::vector<int> states;
    int edited;
    const char* typed;
    bool accepted;
    int stateAfter;  // of the edited entry, -1 not checked
  } cases[] = {
      {"free name", false, {0, 0, 3}, 0, "  Standby ", true, 1},
      {"name of a shown function", false, {0, 0, 3}, 0, "mute", false, 0},
      {"name of a deleted function", false, {0, 0, 3}, 0, "Eject", true, 1},
      {"letter case only", false, {0, 0, 3}, 0, "POWER", true, 1},
      {"blank", false, {0, 0, 3}, 0, "   ", false, 0},
      {"added entry, free", false, {0, 0, 3, 2}, 3, "Guide", true, 2},
      {"added entry, deleted name", false, {0, 0, 3, 2}, 3, "eject", false, 2},
      {"added entry, case only of itself", false, {0, 0, 3, 2}, 3, "NEW", true, 2},
      {"new device, free", true, {}, 0, "Standby", true, -1},
      {"new device, shown name", true, {}, 0, "Mute", false, -1},
      {"new device, hidden deleted name", true, {}, 0, "Eject", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDbDeviceDetails d = Copy({{"Power", "1"}, {"Mute", "2"}, {"Eject", c.newDevice ? "-2" : "3"}});
    // The cases with four states rename an added function, so the record needs a fourth entry to
    // match the list of states.
    if (c.states.size() == 4) d = Copy({{"Power", "1"}, {"Mute", "2"}, {"Eject", "3"}, {"New", "-1"}});
    std::vector<int> states = c.states;
    // A marker that shows whether a refused name leaves the caller's label alone.
    std::string label = "unchanged";
    const std::string before = d.FunctionNames[static_cast<size_t>(c.edited)];
    EXPECT_EQ(RenameFunction(d, c.newDevice ? nullptr : &states, c.newDevice, c.edited, c.typed, label), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(label, TrimBlanks(c.typed));  // the label is the stored name
      EXPECT_EQ(d.FunctionNames[static_cast<size_t>(c.edited)], TrimBlanks(c.typed));
    } else {
      EXPECT_EQ(label, "unchanged");
      EXPECT_EQ(d.FunctionNames[static_cast<size_t>(c.edited)], before);
    }
    if (c.stateAfter >= 0) {
      EXPECT_EQ(states[static_cast<size_t>(c.edited)], c.stateAfter);
    }
  }
}

TEST(SheetRules, QuickAddAndAddFunctionChangeTheWorkingCopy) {
  // Existing device: a deleted name gives a new function, the deleted stays.
  CDbDeviceDetails d = Copy({{"Power", "1"}, {"Eject", "3"}});
  // Power is stored and Eject is deleted but still present in the lists, since the save needs to
  // know which function to take out.
  std::vector<int> states{0, 3};
  int select = 0;
  ASSERT_TRUE(QuickAddFunction(d, &states, false, " Eject ", "me", select));
  EXPECT_EQ(d.FunctionNames.size(), 3u);
  EXPECT_EQ(states, (std::vector<int>{0, 3, 2}));
  // On an existing device a quick-added function starts with these values. The code number -1
  // stands for one that My Database has not numbered yet.
  EXPECT_EQ(d.Ratings.back(), "9");
  EXPECT_EQ(d.SerialCodes.back(), "0");
  EXPECT_EQ(d.CodeIDs.back(), "-1");
  EXPECT_EQ(d.Sources.back(), "me");
  // Now an added twin exists: the name is refused, every item selected.
  EXPECT_FALSE(QuickAddFunction(d, &states, false, "eject", "me", select));
  // The name belongs to two entries now, the deleted and the added one, and -1 tells the page to
  // select everything. A name with a single owner gives the index of that entry, as 0 for Power
  // shows.
  EXPECT_EQ(select, -1);
  EXPECT_FALSE(QuickAddFunction(d, &states, false, "power", "me", select));
  EXPECT_EQ(select, 0);
  EXPECT_FALSE(QuickAddFunction(d, &states, false, "  ", "me", select));

  // New device: a hidden deleted entry is replaced.
  CDbDeviceDetails n = Copy({{"Power", "-1"}, {"Eject", "-2"}});
  ASSERT_TRUE(QuickAddFunction(n, nullptr, true, "Eject", "me", select));
  // The hidden entry went out when the new one came in, so there are still two functions and the
  // second number changed from -2 to -1. On a new device nothing is stored yet, so no deleted
  // entry has to be remembered.
  EXPECT_EQ(n.FunctionNames, (CStringArray{"Power", "Eject"}));
  EXPECT_EQ(n.CodeIDs, (CStringArray{"-1", "-1"}));
  EXPECT_EQ(n.Durations.back(), "0");
  EXPECT_EQ(n.Ratings.back(), "");

  // Add dialog: a shown name changes that function; custom 1.5 s.
  tagFunctionEdit e;
  // Found without regard to case, so the edit lands on entry 0, the count stays at 3 and the state
  // goes from 0 to 1. The stored code keeps its blanks.
  e.name = "power";
  e.code = "5000 0000 0000 0001 0001 000C";
  e.duration = DurationText(true, 1.5);
  e.user = "me";
  ApplyFunctionEdit(d, &states, e);
  EXPECT_EQ(d.FunctionNames.size(), 3u);
  EXPECT_EQ(d.IRCodes[0], e.code);
  EXPECT_EQ(d.Durations[0], "1500.000000");
  EXPECT_EQ(states[0], 1);
  // A name only a deleted function has (no added twin) gives a new entry.
  CDbDeviceDetails g = Copy({{"Power", "1"}, {"Eject", "3"}});
  std::vector<int> gs{0, 3};
  e.name = "Eject";
  // The deleted entry keeps state 3 and its own values, and the code goes to the new third entry.
  // The save then sees one function to take out and one to put in.
  ApplyFunctionEdit(g, &gs, e);
  EXPECT_EQ(g.FunctionNames.size(), 3u);
  EXPECT_EQ(gs, (std::vector<int>{0, 3, 2}));
  EXPECT_EQ(g.IRCodes[2], e.code);
  // Edit mode with a database code.
  tagFunctionEdit ed;
  // Edit mode changes the function that has the given name and number. A code taken from the
  // database turns the entry's "1" in IsZMTCodes into "0".
  ed.addMode = false;
  ed.name = "POWER";
  ed.codeId = 1;
  ed.code = "PROTECTED";
  ed.databaseCode = true;
  ed.duration = DurationText(false, 0);
  ApplyFunctionEdit(g, &gs, ed);
  EXPECT_EQ(g.IRCodes[0], "PROTECTED");
  EXPECT_EQ(g.IsZMTCodes[0], "0");
  EXPECT_EQ(g.Durations[0], "0.000000");
  EXPECT_EQ(gs[0], 1);
}

}  // namespace

namespace {

// ---- device sheet working copy and close

class DeviceSheet : public CDbFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // K1 of the factory in My Database: Power, Mute, Volume Up.
  tagDeviceRow AddK1(CDbDeviceList& mine) {
    // PeekInstance is used without creating anything, so a test has to call Open before it adds
    // K1.
    CEditorDB* db = CEditorDB::PeekInstance();
    EXPECT_GE(db->AddToMyDB("1", "Alpha", "TV", "K1"), 0);
    mine.EnterSearchMode();
    // Takes the addition now, so that later calls in the tests see only what the sheet hands over.
    mine.TakeAddedDevices();
    tagDeviceRow row;
    // The query gives the number of the one device in My Database, so this helper has to run
    // before a test adds others.
    EXPECT_TRUE(mine.GetRow(mine.FindRow(Scalar(file, "SELECT SetOfCodesID FROM M_SetOfCodes")), row));
    return row;
  }
  // Reads the file directly and not the editor's memory, sorted and with a semicolon after each
  // name, for example "Mute;Power;Volume Up;".
  std::string Functions(const std::string& id) {
    std::string out;
    for (auto& r : Query(file, "SELECT FunctionName FROM M_CodeLink WHERE SetOfCodesID = " + id +
                                   " ORDER BY FunctionName"))
      out += r[0] + ";";
    return out;
  }
};

TEST_P(DeviceSheet, EditsOfFunctionsAndPropertiesAreSavedAtClose) {
  Open(GetParam());
  CDbDeviceList mine(true);
  const tagDeviceRow row = AddK1(mine);
  CDbDeviceSheet sheet(false, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type, row.model, row.cacheRow);
  std::string error;
  ASSERT_TRUE(sheet.Open(error)) << error;
  EXPECT_EQ(sheet.StoredProps().owner, "Veltrin");
  EXPECT_EQ(sheet.StoredProps().genericDelay, "0.20");
  // Gives the functions the page would show; deleted entries are left out, although they stay in
  // the working copy until it is saved.
  auto shown = sheet.Refill();
  ASSERT_EQ(shown.size(), 3u);
  // Delete Mute, rename Power, quick add Guide.
  auto entryOf = [&](const std::string& name) {
    for (const auto& f : shown)
      if (f.name == name) return sheet.FindEntry(f.itemData, f.name);
    return -1;
  };
  const int mute = entryOf("Mute");
  const int power = entryOf("Power");
  ASSERT_GE(mute, 0);
  ASSERT_GE(power, 0);
  // Number and name must both fit, so a correct name with an unknown number finds nothing.
  EXPECT_EQ(sheet.FindEntry(12345, "Mute"), -1);
  // Only the working copy changes from here on. The file is not written before Close succeeds.
  sheet.DeleteEntry(mute);
  std::string label;
  ASSERT_TRUE(RenameFunction(*sheet.Copy(), sheet.States(), false, power, " Standby ", label));
  EXPECT_EQ(label, "Standby");
  int select = 0;
  ASSERT_TRUE(QuickAddFunction(*sheet.Copy(), sheet.States(), false, "Guide", "me", select));
  // Deleting one and adding one leaves three shown, but the working copy holds four entries. Guide
  // is entry 3 of 4, which makes its number 4 + 3 + 1 = 8.
  shown = sheet.Refill();
  ASSERT_EQ(shown.size(), 3u);
  // Quick-added entries get a temporary number N + i + 1.
  EXPECT_EQ(shown[2].itemData, 4 + 3 + 1);

  tagDeviceProps props = sheet.StoredProps();
  // A missing mandatory field is the case in which Close answers false and the sheet has to stay
  // open with its edits.
  props.owner = "";
  std::string message;
  EXPECT_FALSE(sheet.Close(props, message));
  EXPECT_EQ(message, "Please fill in the mandatory data - Owner!");
  ASSERT_NE(sheet.Copy(), nullptr);  // the edits are still there
  props.owner = "Carol";
  // Above the upper limit, so the file must end up with 32.00. The clamp is applied while saving
  // and not only when the field is left.
  props.genericDelay = "40";
  ASSERT_TRUE(sheet.Close(props, message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(sheet.Copy(), nullptr);
  EXPECT_EQ(Functions(row.setOfCodesId), "Guide;Standby;Volume Up;");
  EXPECT_EQ(Scalar(file, "SELECT Author || ' ' || GenericDelay FROM M_SetOfCodes"), "Carol 32.00");
  // The owner entered on the sheet also becomes the editor's user name.
  EXPECT_EQ(CEditorDB::GetUserName(), "Carol");
  // The changed device is handed to the page like an added one, with the current row passed in and
  // the row to select coming back.
  EXPECT_EQ(mine.TakeChangedDevice(0), 0);
  EXPECT_EQ(mine.CellText(0, 2), "K1");
}

TEST_P(DeviceSheet, NewDeviceIsInsertedAndShownAsTheNewRow) {
  Open(GetParam());
  CDbDeviceList mine(true);
  AddK1(mine);
  // A new device has no number, no names and no row in the cache, hence 0, empty names and -1.
  CDbDeviceSheet sheet(true, 0, "", "", "", -1);
  std::string error, message;
  ASSERT_TRUE(sheet.Open(error));
  ASSERT_NE(sheet.Copy(), nullptr);
  int select = 0;
  ASSERT_TRUE(QuickAddFunction(*sheet.Copy(), nullptr, true, "Power", "me", select));
  // Power already exists from the quick add, so this edit fills in its code and adds no second
  // entry. The single "Power;" read back below depends on that.
  tagFunctionEdit add;
  add.newDevice = true;
  add.name = "Power";
  add.code = Rc5Code(0, 12);
  add.duration = DurationText(false, 0);
  ApplyFunctionEdit(*sheet.Copy(), nullptr, add);
  tagDeviceProps props = sheet.StoredProps();
  props.brand = "Alpha";
  props.type = "TV";
  // The sheet saves with the numbers of brand and type, so the test looks them up as the page does
  // when an entry is chosen.
  props.brandId = Scalar(file, "SELECT BrandID FROM M_Brands WHERE BrandName = 'Alpha'");
  props.typeId = Scalar(file, "SELECT TypeID FROM M_DeviceTypes WHERE TypeName = 'TV'");
  props.model = "K1 ";  // taken: the database names it
  // The save succeeds and still returns a message, since the user has to learn that the device got
  // another name. A message alone is therefore no sign of failure.
  ASSERT_TRUE(sheet.Close(props, message));
  EXPECT_NE(message.find("Model \"K1\" already exists"), std::string::npos) << message;
  EXPECT_NE(message.find("\"Copy (1) of K1\""), std::string::npos) << message;
  const int row = mine.TakeInsertedDevice();
  ASSERT_GE(row, 0);
  EXPECT_EQ(mine.CellText(row, 2), "Copy (1) of K1");
  const std::string id = Scalar(file, "SELECT SetOfCodesID FROM M_SetOfCodes WHERE ModelName = 'Copy (1) of K1'");
  EXPECT_EQ(Functions(id), "Power;");
  std::string code;
  bool isProtected = false;
  ASSERT_GE(CEditorDB::PeekInstance()->GetIRCode("Alpha", "TV", "Copy (1) of K1", "Power", code, isProtected, true), 0);
  EXPECT_EQ(code, Rc5Code(0, 12));
  // A new sheet closed with nothing entered closes silently.
  CDbDeviceSheet empty(true, 0, "", "", "", -1);
  ASSERT_TRUE(empty.Open(error));
  EXPECT_TRUE(empty.Close(empty.StoredProps(), message));
  EXPECT_EQ(message, "");
}

TEST_P(DeviceSheet, FailedSaveSaysSoAndKeepsTheStoredRecord) {
  Open(GetParam());
  CDbDeviceList mine(true);
  const tagDeviceRow row = AddK1(mine);
  CDbDeviceSheet sheet(false, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type, row.model, row.cacheRow);
  std::string error, message;
  ASSERT_TRUE(sheet.Open(error)) << error;
  // An edit that must get lost together with the failed save.
  sheet.DeleteEntry(0);
  tagDeviceProps props = sheet.StoredProps();
  props.brand = "No Such Brand";  // not in My Database: the update fails
  // True here means that the sheet can close, not that the device was saved. Only the message
  // tells the failure.
  EXPECT_TRUE(sheet.Close(props, message));
  EXPECT_EQ(message, "The device could not be saved to My Database.");
  // The sheet worked on a copy of its own, so the cached record still has three functions, Mute,
  // Power and Volume Up, just like the file.
  const CDbDeviceDetails* stored = CEditorDB::FindDeviceDetails(row.brand, row.type, row.model);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FunctionNames.size(), 3u);
  EXPECT_EQ(Functions(row.setOfCodesId), "Mute;Power;Volume Up;");
  // A device that cannot be read says so.
  CDbDeviceSheet missing(false, 999, "Nobody", "None", "Nothing", -1);
  EXPECT_FALSE(missing.Open(error));
  EXPECT_NE(error.find("could not be read"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CacheOnOff, DeviceSheet, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CacheOn" : "CacheOff"; });

}  // namespace

// ---- fast learning on the virtual remote

#include "ProgramRemote.h"
#include "database/ui/core/DbFastLearn.h"
#include "linkwell/VirtualRemote.h"

namespace {

// Runs the learning worker against the virtual remote, which is steered through two files in its
// folder: one holds the codes it will learn, the other the errors it is to report.
class FastLearn : public ::testing::Test {
 protected:
  void SetUp() override { folder = remotetest::UseProgramRemote(); }
  void Queue(const std::vector<std::string>& codes) {
    // Appends, so codes left over from an earlier run would be learnt first unless the test
    // removes the file.
    std::ofstream out(folder / linkwell::LW_LEARN_QUEUE_FILE, std::ios::app);
    for (const auto& c : codes) out << c << "\n";
  }
  // Replaces the file, so an empty text clears earlier faults. A line names the call, the error,
  // how often it occurs and, if wanted, its text: "FastLearn=-43,3" fails three times in a row.
  void Faults(const std::string& text) { std::ofstream(folder / linkwell::LW_FAULT_FILE) << text; }

  // Plays the page: stores nothing, lets the worker go on after each NEXT,
  // and returns the messages up to the last one of the run.
  std::vector<tagFastLearnMessage> Run(CFastLearnWorker& worker, int count,
                                       std::function<void(const tagFastLearnMessage&)> onNext = {}) {
    // The messages arrive on the worker's thread while the test reads them on its own, so each
    // access to the list is made under this lock.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<tagFastLearnMessage> seen;
    std::string error;
    const bool started = worker.Start(count, false, [&](const tagFastLearnMessage& m) {
      std::lock_guard lock(mutex);
      seen.push_back(m);
      cv.notify_all();
    }, error);
    EXPECT_TRUE(started) << error;
    if (!started) return seen;
    size_t handled = 0;
    for (;;) {
      std::unique_lock lock(mutex);
      // The condition is tested before waiting, so a message that came earlier is not missed.
      // After 20 seconds without one the test fails instead of hanging.
      if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() > handled; })) {
        ADD_FAILURE() << "no message";
        break;
      }
      // Copied while the lock is held, because the next message may make the list move its
      // elements.
      const tagFastLearnMessage m = seen[handled++];
      // Released before the worker goes on, since its next message needs the same lock.
      lock.unlock();
      EXPECT_EQ(m.run, worker.Run());
      if (m.kind == FASTLEARN_NEXT) {
        if (onNext) onNext(m);
        worker.Continue();
      }
      // A run closes with exactly one of these two, so waiting any longer would only reach the
      // time limit.
      if (m.kind == FASTLEARN_ALL_DONE || m.kind == FASTLEARN_ENDED) break;
    }
    // The callback refers to local variables of this function, so the run has to be finished
    // before they go out of scope.
    worker.Finish(true, error);
    return seen;
  }
  static std::vector<int> Kinds(const std::vector<tagFastLearnMessage>& seen) {
    std::vector<int> kinds;
    for (const auto& m : seen) kinds.push_back(m.kind);
    return kinds;
  }

  fs::path folder;
};

TEST_F(FastLearn, MessageSequences) {
  const int N = FASTLEARN_NEXT, E = FASTLEARN_ENDED, A = FASTLEARN_ALL_DONE, R = FASTLEARN_RETRY;
  // A failed attempt gives a RETRY, and the third one also gives the function up: a NEXT without a
  // code follows and the run moves on. With three failures and two functions that makes three
  // RETRY, one NEXT for the function given up, one for the learnt one and then ALL_DONE.
  struct Case {
    const char* what;
    int count;
    std::vector<std::string> queue;
    const char* faults;
    std::vector<int> kinds;
  } cases[] = {
      {"last item only", 1, {Rc5Code(0, 12)}, "", {N, A}},
      {"three functions", 3, {Rc5Code(0, 1), Rc5Code(0, 2), Rc5Code(0, 3)}, "", {N, N, N, A}},
      {"three failures give the function up", 2, {Rc5Code(0, 5)}, "FastLearn=-43,3\n", {R, R, R, N, N, A}},
      {"given up last function still ends", 1, {}, "FastLearn=-43,3\n", {R, R, R, N, A}},
      {"an error Linkwell does not accept ends the run", 2, {Rc5Code(0, 1)}, "FastLearn=-3,1,broken\n", {E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are set anew in every round, because codes or faults left over would shift the
    // messages of the next case.
    fs::remove(folder / linkwell::LW_LEARN_QUEUE_FILE);
    Faults(c.faults);
    Queue(c.queue);
    CFastLearnWorker worker;
    std::vector<std::string> codes;
    const auto seen = Run(worker, c.count, [&](const tagFastLearnMessage& m) { codes.push_back(m.givenUp ? "-" : m.code); });
    EXPECT_EQ(Kinds(seen), c.kinds);
    EXPECT_FALSE(worker.IsRunning());
    if (std::string(c.what) == "three functions") {
      EXPECT_EQ(codes, (std::vector<std::string>{Rc5Code(0, 1), Rc5Code(0, 2), Rc5Code(0, 3)}));
    }
    // Matches only the case of one function that is given up, whose last NEXT carries no code. In
    // the other case with failures the last function is learnt.
    if (std::string(c.what).find("given up") != std::string::npos) {
      EXPECT_EQ(codes.back(), "-");
    }
    if (c.kinds == std::vector<int>{E}) {
      EXPECT_EQ(seen.back().error, "broken");
    }
  }
}

TEST_F(FastLearn, StopWhileWaitingEndsTheRunAndCloseJoins) {
  // One code queued: the first function is learnt; once the page lets the
  // worker go on, it goes straight to the second one, where Linkwell waits
  // for a key that never comes.
  fs::remove(folder / linkwell::LW_LEARN_QUEUE_FILE);
  Queue({Rc5Code(0, 1)});
  CFastLearnWorker worker;
  // Counted on the worker's thread and read here, hence atomic.
  std::atomic<int> ended{0}, learnt{0};
  std::string error;
  ASSERT_TRUE(worker.Start(2, false, [&](const tagFastLearnMessage& m) {
    if (m.kind == FASTLEARN_ENDED) ++ended;
    if (m.kind == FASTLEARN_NEXT) ++learnt;
  }, error)) << error;
  // Waits in steps of 5 ms for at most 5 seconds.
  for (int i = 0; i < 1000 && learnt == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(learnt.load(), 1);
  worker.Continue();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Linkwell waits for a key
  // Without this check a run that had already ended by itself would look like one ended by Stop.
  EXPECT_EQ(ended.load(), 0);
  EXPECT_TRUE(worker.Stop(error)) << error;
  for (int i = 0; i < 400 && ended == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ended.load(), 1);
  // The page did not see the run through to the end this time, so Finish gets false. Afterwards
  // the worker must no longer be running.
  worker.Finish(false, error);
  EXPECT_FALSE(worker.IsRunning());
  // Nothing to learn starts nothing; a close mid-run joins.
  EXPECT_FALSE(worker.Start(0, false, {}, error));
  EXPECT_FALSE(error.empty());
  CFastLearnWorker closing;
  ASSERT_TRUE(closing.Start(3, false, {}, error)) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Closed without a Stop and probably while waiting for a key. Close has to end the run and wait
  // for the thread, or the worker would outlive its object.
  closing.Close();
  EXPECT_FALSE(closing.IsRunning());
  // Runs are told apart.
  EXPECT_NE(closing.Run(), worker.Run());
}

TEST_F(FastLearn, LinkwellRefusingTheStartStartsNothing) {
  // The fault hits the call that starts learning. The failure is answered by Start itself, with
  // the text from the fault line, and no message is sent.
  Faults("StartFastLearn=-3,1,not connected\n");
  CFastLearnWorker worker;
  std::string error;
  EXPECT_FALSE(worker.Start(2, false, {}, error));
  EXPECT_EQ(error, "not connected");
  EXPECT_FALSE(worker.IsRunning());
}

TEST_P(DeviceSheet, LearntCodesGoToTheEntryAndAddedOnesKeepTheirState) {
  Open(GetParam());
  CDbDeviceList mine(true);
  const tagDeviceRow row = AddK1(mine);
  CDbDeviceSheet sheet(false, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type, row.model, row.cacheRow);
  std::string error;
  ASSERT_TRUE(sheet.Open(error)) << error;
  int select = 0;
  // Gives the list both kinds of entry: three stored functions and an added one.
  ASSERT_TRUE(QuickAddFunction(*sheet.Copy(), sheet.States(), false, "Guide", "me", select));
  const auto shown = sheet.Refill();
  ASSERT_EQ(shown.size(), 4u);
  // The learnt code goes to the entry with this number and name, so the page may fill its list
  // again while learning without codes reaching the wrong function.
  for (const auto& f : shown) ASSERT_TRUE(sheet.StoreLearntCode(f.itemData, f.name, Rc5Code(1, 7))) << f.name;
  EXPECT_FALSE(sheet.StoreLearntCode(9999, "Nothing", "X"));
  for (const auto& f : shown) {
    const size_t e = static_cast<size_t>(f.entry);
    EXPECT_EQ(sheet.Copy()->IRCodes[e], Rc5Code(1, 7));
    EXPECT_EQ(sheet.Copy()->Durations[e], "0");
    // A stored function goes from 0 to 1, but Guide must stay at 2: marked as merely changed, it
    // would no longer count as one that My Database has yet to receive.
    EXPECT_EQ((*sheet.States())[e], f.name == "Guide" ? 2 : 1) << f.name;
  }
  std::string message;
  ASSERT_TRUE(sheet.Close(sheet.StoredProps(), message)) << message;
  std::string code;
  bool isProtected = true;
  // Read back through the editor after the save, which proves that the added function was inserted
  // together with its code.
  ASSERT_GE(CEditorDB::PeekInstance()->GetIRCode(row.brand, row.type, row.model, "Guide", code, isProtected, true), 0);
  EXPECT_EQ(code, Rc5Code(1, 7));
}

}  // namespace

// ---- the device sheet's rules: code status, leaving the Properties page,
// closing with a field missing, and a database that fails under the pages

#include "database/core/DbConn.h"

namespace {

TEST(SheetRules, StatusAndColourOfTheSelectedCode) {
  struct Case {
    const char* name;
    bool database;
    const char* text;
    bool valid;
    int type;
    bool busy;
    // Tells an empty status from an untouched one: true with an empty text clears the line, false
    // leaves what stands there. While a send is running the line belongs to the send, so only the
    // colour follows the code.
    bool setStatus;
    const char* status;
    eCodeColour colour;
  };
  const Case cases[] = {
      {"HEX", false, "0000 006D", true, 2, false, true, "HEX Code.", eCodeColour::NORMAL},
      {"super HEX", false, "EECF", true, 1, false, true, "Super HEX Code.", eCodeColour::BLUE},
      {"broken", false, "0000 12", false, 0, false, true, "Invalid IR Code.", eCodeColour::RED},
      {"empty", false, " ", false, 0, false, true, "", eCodeColour::RED},
      {"other valid type keeps the line", false, "S1", true, 3, false, false, "", eCodeColour::NORMAL},
      {"database code never coloured", true, "", true, 4, false, true, "", eCodeColour::NORMAL},
      {"a send running keeps the line", false, "0000 12", false, 0, true, false, "", eCodeColour::RED},
      {"database code while sending", true, "", true, 4, true, false, "", eCodeColour::NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagCodeLook look = FunctionCodeLook(c.database, c.text, c.valid, c.type, c.busy);
    EXPECT_EQ(look.setStatus, c.setStatus);
    EXPECT_EQ(look.status, c.status);
    EXPECT_EQ(look.colour, c.colour);
  }
}

TEST(SheetRules, PropertiesPageIsLeftOnlyWithBrandTypeAndModel) {
  // Each call leaves one field out and gets that field back, so the page can put the cursor there.
  // Blanks and tabs count as empty.
  EXPECT_EQ(PropertiesLeaveRefusal("", "TV", "K1"), eDeviceField::BRAND);
  EXPECT_EQ(PropertiesLeaveRefusal("Alpha", "", "K1"), eDeviceField::TYPE);
  EXPECT_EQ(PropertiesLeaveRefusal("Alpha", "TV", "  \t"), eDeviceField::MODEL);
  EXPECT_EQ(PropertiesLeaveRefusal("Alpha", "TV", "K1"), eDeviceField::NONE);
  const std::string q = CloseWithoutSavingQuestion("Please fill in the mandatory data - Owner!");
  // Finding the text at position 0 means that the question starts with it, so the user reads what
  // is missing before being asked.
  EXPECT_EQ(q.rfind("Please fill in the mandatory data - Owner!", 0), 0u) << q;
  EXPECT_NE(q.find("Close without saving?"), std::string::npos) << q;
}

// A new device: the Properties page's fields reach the working copy when it
// is left, so the add dialog lists the functions of the chosen type; other
// names start the functions again.
TEST_P(DeviceSheet, LeavingPropertiesNamesTheNewDeviceForItsFunctions) {
  CEditorDB* db = Open(GetParam());
  CDbDeviceList mine(true);
  AddK1(mine);  // My Database knows TV devices with Power, Mute, Volume Up
  CDbDeviceSheet sheet(true, 0, "", "", "", -1);
  std::string error;
  ASSERT_TRUE(sheet.Open(error)) << error;
  // The functions on offer depend on the device type, so none can be added before the names are
  // known.
  EXPECT_FALSE(sheet.CanAddFunctions());
  tagDeviceProps props = sheet.StoredProps();
  props.brand = "Alpha";
  props.type = "TV";
  props.model = " N1 ";
  props.brandId = Scalar(file, "SELECT BrandID FROM M_Brands WHERE BrandName = 'Alpha'");
  props.typeId = Scalar(file, "SELECT TypeID FROM M_DeviceTypes WHERE TypeName = 'TV'");
  // Copies the page's fields into the working copy without surrounding blanks, so " N1 " arrives
  // as "N1".
  sheet.ApplyProps(props);
  ASSERT_TRUE(sheet.CanAddFunctions());
  CDbDeviceDetails* copy = sheet.Copy();
  EXPECT_EQ(copy->TypeName, "TV");
  EXPECT_EQ(copy->ModelName, "N1");
  EXPECT_EQ(copy->BrandID, props.brandId);
  const CStringArray* names = nullptr;
  bool release = false;
  ASSERT_GE(db->GetFunctionNamesOfType(copy->TypeName, &names, &release, false, copy), 0);
  ASSERT_NE(names, nullptr);
  // Copied into a set of its own before the results are released, because the names may belong to
  // the editor's database object.
  std::set<std::string> offered(names->begin(), names->end());
  if (release) db->ReleaseResults();
  EXPECT_EQ(offered, (std::set<std::string>{"Mute", "Power", "Volume Up"}));

  int select = 0;
  ASSERT_TRUE(QuickAddFunction(*sheet.Copy(), nullptr, true, "Power", "me", select));
  // The same names (case aside): the functions stay; a revert keeps the names.
  props.model = "n1";
  // Only the case of the model differs from "N1", so this counts as the same device and the
  // function entered stays.
  sheet.ApplyProps(props);
  EXPECT_EQ(sheet.Copy()->FunctionNames.size(), 1u);
  // Drops the functions but keeps brand, type and model, so functions can be added again at once.
  sheet.Revert();
  EXPECT_TRUE(sheet.Copy()->FunctionNames.empty());
  EXPECT_TRUE(sheet.CanAddFunctions());
  ASSERT_TRUE(QuickAddFunction(*sheet.Copy(), nullptr, true, "Power", "me", select));
  // Another model: the functions entered so far go.
  props.model = "N2";
  sheet.ApplyProps(props);
  EXPECT_TRUE(sheet.Copy()->FunctionNames.empty());
  EXPECT_EQ(sheet.Copy()->ModelName, "N2");
}

// Closing with a mandatory field missing names the field; closing without
// saving then writes nothing and drops the working copy.
TEST_P(DeviceSheet, MissingFieldAtCloseCanBeLeftWithoutSaving) {
  Open(GetParam());
  CDbDeviceList mine(true);
  const tagDeviceRow row = AddK1(mine);
  const std::string devices = Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes");
  CDbDeviceSheet sheet(false, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type, row.model, row.cacheRow);
  std::string error, message;
  ASSERT_TRUE(sheet.Open(error)) << error;
  // An edit that must not reach the file, since the sheet is left without saving.
  sheet.DeleteEntry(0);
  struct Case {
    const char* name;
    std::function<void(tagDeviceProps&)> change;
    // The first missing field only, the one to go to, while the text lists all of them: without
    // owner and version this is OWNER and the text says "Owner, Version".
    eDeviceField missing;
    const char* text;
  };
  const Case cases[] = {
      {"brand", [](tagDeviceProps& p) { p.brand = ""; }, eDeviceField::BRAND, "Brand"},
      {"type", [](tagDeviceProps& p) { p.type = ""; }, eDeviceField::TYPE, "Device Type"},
      {"model", [](tagDeviceProps& p) { p.model = " "; }, eDeviceField::MODEL, "Model Name"},
      {"owner and version", [](tagDeviceProps& p) { p.owner = p.version = ""; }, eDeviceField::OWNER, "Owner, Version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the stored values in every round, so that each case lacks only its own fields.
    tagDeviceProps props = sheet.StoredProps();
    c.change(props);
    EXPECT_FALSE(sheet.Close(props, message));
    EXPECT_EQ(sheet.MissingField(), c.missing);
    EXPECT_NE(message.find(c.text), std::string::npos) << message;
    EXPECT_NE(sheet.Copy(), nullptr);  // the edits wait for the answer
  }
  // Ends the sheet without writing. The checks below look at the file and at the cached record,
  // since both have to be as they were before the sheet opened.
  sheet.Abandon();
  EXPECT_EQ(sheet.Copy(), nullptr);
  EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM M_SetOfCodes"), devices);
  EXPECT_EQ(Functions(row.setOfCodesId), "Mute;Power;Volume Up;");
  const CDbDeviceDetails* stored = CEditorDB::FindDeviceDetails(row.brand, row.type, row.model);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FunctionNames.size(), 3u);
}

// My Database locked by another program (cache off: the lists come from the
// file): filter mode and the page's activation report the failure, the
// hand-over waits, and nothing is lost once the lock is gone.
TEST_F(CDbFixture, LockedDatabaseFailsTheListingsAndLosesNothing) {
  Open(false);
  // Each call would otherwise wait its full time for the lock; 50 ms lets the failures come
  // quickly.
  CDbConn::SetBusyTimeout(50);
  CDbDeviceList factory(false);
  CDbDeviceList mine(true);
  mine.EnterSearchMode();
  // Done before the file is locked, so an addition is already waiting for the My Database page
  // when the lock begins.
  ASSERT_GE(CEditorDB::PeekInstance()->AddToMyDB("1", "Alpha", "TV", "K1"), 0);
  sqlite3* lock = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &lock), SQLITE_OK);
  // An exclusive transaction on a second connection keeps the editor from reading as well as from
  // writing.
  ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(factory.EnterFilterMode());
  EXPECT_TRUE(factory.Failed());
  EXPECT_EQ(factory.RowCount(), 0);
  // -1 is also the answer when nothing is waiting, so only Failed tells that the rows could not be
  // read.
  EXPECT_EQ(mine.TakeAddedDevices(), -1);
  EXPECT_TRUE(mine.Failed());
  sqlite3_exec(lock, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(lock);
  CDbConn::SetBusyTimeout(2000);

  EXPECT_TRUE(factory.EnterFilterMode(true));
  EXPECT_FALSE(factory.Failed());
  EXPECT_EQ(factory.RowCount(), 5);
  // The same hand-over succeeds now, which shows that the failed attempt left it in place instead
  // of using it up.
  const int row = mine.TakeAddedDevices();
  EXPECT_FALSE(mine.Failed());
  ASSERT_GE(row, 0);
  EXPECT_EQ(mine.CellText(row, 2), "K1");
  // Without the database object nothing can be fetched.
  CEditorDB::DestroyInstance();
  // Lets the page ask beforehand. If it tries all the same, the calls report failure and do not
  // create the database object anew.
  EXPECT_FALSE(mine.CanFetch());
  EXPECT_EQ(mine.TakeAddedDevices(), -1);
  EXPECT_TRUE(mine.Failed());
  EXPECT_FALSE(factory.EnterFilterMode(true));
}

}  // namespace
