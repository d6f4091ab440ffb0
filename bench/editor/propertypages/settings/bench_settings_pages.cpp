// The device settings page over a generated 60,000-device database: loading
// the page for a device of the largest brand (brand, type and model lists
// filled and chosen, extender rows), and refreshing the database IR codes of
// a device of 30 pages of 60 buttons with 4 database actions each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "PropTestKit.h"
#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/tools/FactoryGen.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/IrAction.h"
#include "propertypages/core/DeviceSettingsPage.h"

namespace fs = std::filesystem;
using namespace irdb;

namespace {

// Measures the device settings page against a real SQLite file that EnsureDatabase generates once
// per process. That step also picks a brand, type, model and function names and leaves them in
// globals, so it has to run before a tagFixture, which copies the first three into its device and
// brings the settings page to the front. The benchmarks then call the page directly. Data too
// small for the measurement aborts the run, so that no figure is reported for an empty page or a
// partial refresh.
class CBenchHost : public CDbHost {
 public:
  std::string folder;
  std::string GetDatabaseFolder() override { return folder; }
};

std::shared_ptr<CBenchHost> g_host;
std::string g_brand, g_type, g_model;
std::vector<std::string> g_functions;

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bench database: %s\n", error ? error : "?");
    std::abort();
  }
}

// The generated database with My Database a copy of every factory device,
// opened with the cache on as the editor runs it.
void EnsureDatabase() {
  // g_host doubles as the mark that the database is built, so the second benchmark reuses it.
  if (g_host) return;
  g_host = std::make_shared<CBenchHost>();
  const fs::path folder =
      fs::temp_directory_path() / ("kp-bench-settings-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_host->folder = folder.string();
  SetDbHost(g_host);
  tagFactoryGenOptions options;
  // 55,000 devices and 5,000 more for one large brand make up the 60,000. Ten functions per device
  // cover the four that the refresh benchmark needs.
  options.brands = 1000;
  options.types = 150;
  options.devices = 55000;
  options.bigBrandDevices = 5000;
  options.functionsPerDevice = 10;
  std::ostringstream sql;
  WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  sqlite3_open((folder / "ComponentDatabase.db").c_str(), &db);
  // Runs before any BEGIN, because SQLite does not switch into or out of WAL mode inside a
  // transaction.
  Exec(db, "PRAGMA journal_mode = DELETE;");
  Exec(db, sql.str());
  // "Brands" becomes INSERT INTO M_Brands SELECT * FROM F_Brands; which relies on both tables
  // having the same columns in the same order. One transaction around all five copies and the
  // metadata refresh saves a commit for each statement.
  std::string copy = "BEGIN;";
  for (const char* t : {"Brands", "DeviceTypes", "SetOfCodes", "Codes", "CodeLink"})
    copy += std::string("INSERT INTO M_") + t + " SELECT * FROM F_" + t + ";";
  Exec(db, copy + MetadataRefreshSql() + "COMMIT;");
  sqlite3_stmt* st = nullptr;
  // Counts devices per brand and keeps the top one, so that the page has the longest list of
  // models to fill.
  sqlite3_prepare_v2(db,
                     "SELECT B.BrandName, COUNT(*) AS N FROM M_SetOfCodes S JOIN M_Brands B "
                     "ON S.BrandID = B.BrandID GROUP BY S.BrandID ORDER BY N DESC LIMIT 1",
                     -1, &st, nullptr);
  // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into the
  // string first.
  if (sqlite3_step(st) == SQLITE_ROW)
    g_brand = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  CEditorDB::SetCacheSwitch(false);
  EditorDatabaseLoad();
  CEditorDB::GetInstance(false);
  ircode::CEditorDbPickerSource source;
  const auto types = source.DeviceTypes(g_brand);
  if (types.empty()) std::abort();
  g_type = types.front();
  const auto models = source.Models(g_brand, g_type);
  if (models.empty()) std::abort();
  g_model = models.front();
  g_functions = source.Functions(g_brand, g_type, g_model);
  // Each button in the refresh benchmark takes functions 0 to 3, so fewer than four would read
  // past the end of the vector.
  if (g_functions.size() < 4) std::abort();
}

struct tagFixture {
  tagFixture() {
    const fs::path dir =
        fs::temp_directory_path() / ("kp-bench-settings-reg-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Comes before the manager is first fetched, so that the sheets work with this scratch file
    // from the start.
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
    doc.device->SetDatabaseBrand(g_brand);
    doc.device->SetDatabaseDeviceType(g_type);
    doc.device->SetDatabaseModel(g_model);
    mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&messages);
    mgr->CreateSheets();
    mgr->Show(true);
    mgr->SetActiveView(&tree, 2);
    // The device has to be selected and the sheet updated before its settings page can be made
    // active; the cast below aborts the run if another page is in front.
    tree.Select(13, doc.device);
    mgr->UpdatePropertySheet();
    mgr->SetActivePage(PAGEKIND_DEVICE_SETTINGS);
    page = dynamic_cast<CDeviceSettingsPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
    if (!page) std::abort();
  }
  // The manager holds pointers to tree and messages, so it goes in the body, before those members
  // are destroyed.
  ~tagFixture() { CPropSheetMgr::DestroyInstance(); }
  proptest::Document doc;
  proptest::View tree{IPropertySelectionView::VIEWKIND_TREE, &doc};
  proptest::Messages messages;
  CPropSheetMgr* mgr = nullptr;
  CDeviceSettingsPropPage* page = nullptr;
};

void BM_DeviceSettingsPageLoads(benchmark::State& state) {
  EnsureDatabase();
  tagFixture f;
  for (auto _ : state) f.page->UpdateFromSelection();
  // Index 0 is not a model of the database, so a value below 1 means the load did not find the
  // device's model. The counters leave out that one entry for the same reason.
  if (f.page->GetListSelection(CDeviceSettingsPropPage::LIST_MODEL) < 1) std::abort();
  state.counters["brands"] =
      static_cast<double>(f.page->GetEntries(CDeviceSettingsPropPage::LIST_BRAND).size() - 1);
  state.counters["models"] =
      static_cast<double>(f.page->GetEntries(CDeviceSettingsPropPage::LIST_MODEL).size() - 1);
}
BENCHMARK(BM_DeviceSettingsPageLoads)->Unit(benchmark::kMillisecond);

void BM_RefreshDatabaseIrCodes(benchmark::State& state) {
  EnsureDatabase();
  tagFixture f;
  CDataManager& m = f.doc.m;
  for (int p = 0; p < 30; ++p) {
    CPageElement* page = m.CreatePage();
    f.doc.device->AddPage(page);
    for (int b = 0; b < 60; ++b) {
      CButtonElement* button = m.CreateButton();
      page->AddItem(button);
      CActionListProperty* list = m.CreateActionList();
      // Only the type and the function name are set here; the refresh has to find the codes. 30
      // pages x 60 buttons x 4 actions make 7,200 lookups.
      for (int a = 0; a < 4; ++a) {
        CIrAction* ir = m.CreateIrAction();
        ir->SetIrType(IRCODE_DB);
        ir->SetFunction(g_functions[static_cast<std::size_t>(a)]);
        list->AddAction(ir);
      }
      button->UseActionList(list);
    }
  }
  tagRefreshResult r;
  for (auto _ : state) r = f.page->RefreshDatabaseIrCodes();
  // Checks the last pass against 7,200, so that a refresh that skips actions cannot pass for a
  // fast one.
  if (r.refreshed != 30 * 60 * 4) std::abort();
  state.counters["actions"] = r.refreshed;
}
BENCHMARK(BM_RefreshDatabaseIrCodes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The database object and its connection go before the process ends.
  CEditorDB::DestroyInstance();
  CDbConn::DropConnection();
  return 0;
}
