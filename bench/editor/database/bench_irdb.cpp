// Component database at full size: 1,000 brands, 150 device types, 60,000
// factory devices (one brand with 5,000 of them) and 600,000 code links.
// Measures the cache load, keyword search with the cache on and off, listing
// the large brand, and writing back 200 changed functions.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/tools/FactoryGen.h"

namespace fs = std::filesystem;
using namespace irdb;

namespace {

class CBenchHost : public CDbHost {
 public:
  std::string folder;
  std::string GetDatabaseFolder() override { return folder; }
};

// Null until the database has been built; EnsureDatabase uses it as its guard and main to know
// whether there is a folder to delete.
std::shared_ptr<CBenchHost> g_host;

// Heap in use, in kilobytes (what the cache keeps, whatever the allocator
// hands back to the system).
long HeapKB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Builds the database once per run, in the temporary folder.
void EnsureDatabase() {
  if (g_host) return;
  g_host = std::make_shared<CBenchHost>();
  const fs::path folder = fs::temp_directory_path() / ("kp-bench-irdb-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The folder is set before the host is handed over, so the database code can ask for it from
  // then on.
  g_host->folder = folder.string();
  SetDbHost(g_host);
  const fs::path file = folder / "ComponentDatabase.db";
  tagFactoryGenOptions options;
  options.brands = 1000;
  options.types = 150;
  // The large brand's 5000 devices come on top of these 55000, which makes 60,000, and ten
  // functions each make the 600,000 links.
  options.devices = 55000;
  options.bigBrandDevices = 5000;
  options.functionsPerDevice = 10;
  // The whole script is built in memory and then run by a single sqlite3_exec.
  std::ostringstream sql;
  WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // Uses a rollback journal that is deleted after each transaction, so no separate log file has to
  // stay beside the database.
  sqlite3_exec(db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
  char* error = nullptr;
  // Stops the program, since figures from a half-filled database would mean nothing.
  if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bench database: %s\n", error ? error : "?");
    std::abort();
  }
  sqlite3_close(db);
}

// The instance, the connection and the cache switch are shared by the whole process, so each
// benchmark clears them before and after its work. Otherwise one that runs with the cache would
// pass it on to the next.
void Reset() {
  CEditorDB::DestroyInstance();
  CDbConn::DropConnection();
  CEditorDB::SetCacheSwitch(false);
}

CEditorDB* OpenDb(bool cache) {
  EnsureDatabase();
  Reset();
  if (cache) {
    EditorDatabaseLoad();
    // Reset has just turned the switch off, so finding it on shows that the load itself succeeded
    // in setting up the cache. Without this check a failed load would be measured as a cached
    // search.
    if (!CEditorDB::GetCacheSwitch()) std::abort();
  }
  return CEditorDB::GetInstance(false);
}

void BM_CacheLoad(benchmark::State& state) {
  EnsureDatabase();
  long grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous cache is dropped, untimed, before the heap is read; otherwise the second and
    // third loads would be compared with a heap that still holds one. The counter keeps the growth
    // of the last load.
    Reset();
    const long before = HeapKB();
    state.ResumeTiming();
    EditorDatabaseLoad();
    state.PauseTiming();
    grown = HeapKB() - before;
    state.ResumeTiming();
  }
  state.counters["cache_heap_MB"] = static_cast<double>(grown) / 1024.0;
  Reset();
}
BENCHMARK(BM_CacheLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each text adds a word to the one before. The benchmarks' arguments run from 1 to 3, hence the
// index less one.
const char* const kSearches[] = {"al", "al tv", "al tv 1"};

void BM_SearchCacheOn(benchmark::State& state) {
  CEditorDB* db = OpenDb(true);
  const char* text = kSearches[state.range(0) - 1];
  size_t found = 0;
  for (auto _ : state) {
    std::vector<int> rows;
    tagDeviceListColumns unused;
    bool release = false;
    // With the cache on, the result is the list of row numbers; no columns are supplied and no
    // sort order is given.
    db->SearchDevices(text, rows, unused, &release, false, nullptr);
    found = rows.size();
  }
  state.counters["devices"] = static_cast<double>(found);
  Reset();
}
BENCHMARK(BM_SearchCacheOn)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_SearchCacheOff(benchmark::State& state) {
  CEditorDB* db = OpenDb(false);
  const char* text = kSearches[state.range(0) - 1];
  const CStringArray sort{"BrandName ASC, TypeName ASC, ModelName ASC"};
  size_t found = 0;
  for (auto _ : state) {
    CStringArray cols[6];
    tagDeviceListColumns out;
    // With the cache off, the texts arrive in these six arrays, so the number found is the length
    // of the first and not of rows.
    for (int c = 0; c < 6; ++c) out.columns[c] = &cols[c];
    std::vector<int> rows;
    bool release = false;
    db->SearchDevices(text, rows, out, &release, false, &sort);
    // Called after every search, before the next one starts, and included in the measured time.
    db->ReleaseResults();
    found = cols[0].size();
  }
  state.counters["devices"] = static_cast<double>(found);
  Reset();
}
BENCHMARK(BM_SearchCacheOff)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_ListLargeBrand(benchmark::State& state) {
  const bool cache = state.range(0) != 0;
  CEditorDB* db = OpenDb(cache);
  size_t listed = 0;
  for (auto _ : state) {
    tagDeviceListOutput out;
    CStringArray own[6];
    for (int c = 0; c < 6; ++c) out.own[c] = &own[c];
    std::vector<int> rows;
    bool release = false;
    if (cache) {
      CMMDbTable* devices = db->GetAdapter()->GetTable("F_SETOFCODES");
      // The cached listing selects by the row that LookupRow finds for the brand's name, while the
      // other branch passes the brand id 1 directly. The lookup is inside the loop and counts
      // towards the time.
      const std::string brandRow = devices->LookupRow("F_BRANDS", "BrandName", "Alal", "BrandId");
      CStringArray columns{"BrandId", "TypeId"}, values{brandRow};
      db->GetDevices(out, rows, &columns, &values, &release, nullptr, false);
      listed = rows.size();
    } else {
      CStringArray columns{"BrandId"}, values{"1"};
      const CStringArray sort{"TypeName ASC, ModelName ASC"};
      db->GetDevices(out, rows, &columns, &values, &release, &sort, false);
      listed = own[0].size();
      db->ReleaseResults();
    }
  }
  state.counters["devices"] = static_cast<double>(listed);
  Reset();
}
// Argument 1 lists with the cache, 0 without it.
BENCHMARK(BM_ListLargeBrand)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_UpdateDeviceCodes200(benchmark::State& state) {
  CEditorDB* db = OpenDb(false);
  CDbDeviceDetails device;
  const std::string brand = "Bench", type = "Television", model = "Two hundred " + std::to_string(getpid());
  device.BrandName = brand;
  device.TypeName = type;
  device.ModelName = model;
  for (int f = 0; f < 200; ++f) {
    device.FunctionNames.push_back("Function " + std::to_string(f));
    // The edits below pass round % 200, which is 0 to 199, so the 200 used here never comes up
    // again and already the first edit asks for different codes.
    device.IRCodes.push_back(Rc6Code(200, static_cast<unsigned>(f)) + " 0000 0000");
    device.IsZMTCodes.push_back("1");
    device.Durations.push_back("0");
  }
  const int id = db->SaveDeviceToMyDB(&device);
  if (id < 1) std::abort();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Forgets the details and function states of the last round, so that the load below starts
    // afresh. All of this preparation is untimed.
    db->RemoveDeviceDetails(device.BrandName, device.TypeName, device.ModelName);
    db->GetFunctionStates()->clear();
    const CStringArray* codes = nullptr;
    const CStringArray* names = nullptr;
    bool release = false;
    db->LoadDeviceDetails(id, device.BrandName, device.TypeName, device.ModelName, &codes, &names, &release, true);
    db->ReleaseResults();
    // Two separate copies: loaded stays as the state before the edit, edited is changed, and the
    // update is given both.
    CDbDeviceDetails loaded = *CEditorDB::FindDeviceDetails(device.BrandName, device.TypeName, device.ModelName);
    CDbDeviceDetails edited = loaded;
    ++round;
    // The code and the duration both depend on round, so every iteration has 200 real changes to
    // write and none repeats the values of the round before.
    for (size_t f = 0; f < edited.IRCodes.size(); ++f) {
      edited.IRCodes[f] = Rc6Code(static_cast<unsigned>(round % 200), static_cast<unsigned>(f));
      edited.Durations[f] = std::to_string(round);
    }
    // One state for each code, in the same order, all marked as modified.
    std::vector<int> states(edited.IRCodes.size(), FUNCSTATE_MODIFIED);
    state.ResumeTiming();
    // The only timed call; a result other than 1 ends the program.
    if (db->UpdateDeviceCodes(&loaded, &edited, &states) != 1) std::abort();
  }
  Reset();
}
BENCHMARK(BM_UpdateDeviceCodes200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A main of its own, because the database has to be cleaned up after the last benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Drops the connection before the folder that holds its file is removed.
  Reset();
  // The generated database is large: do not leave it behind.
  if (g_host) {
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail a finished run.
    std::error_code ec;
    fs::remove_all(g_host->folder, ec);
  }
  return 0;
}
