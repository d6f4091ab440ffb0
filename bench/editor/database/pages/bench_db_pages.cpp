// The database pages' device list at full size (60,000 factory devices,
// 1,000 brands): opening the Factory page, a search keystroke, a header
// click, one screen of rows as the list draws it while scrolling, and the
// opening with the cache off.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/tools/FactoryGen.h"
#include "database/ui/core/DbDeviceList.h"

namespace fs = std::filesystem;
using namespace irdb;

namespace {

// Times the device list against a generated SQLite database in a temporary folder. Each benchmark
// first calls Open, which builds the database on first use and puts the shared editor database
// into cached or uncached mode, then drives a list and reads one screen of its cells. The host,
// the folder and the database instance are shared by the whole process, so main drops the
// connection before deleting the folder.
class CBenchHost : public CDbHost {
 public:
  std::string folder;
  std::string GetDatabaseFolder() override { return folder; }
};

std::shared_ptr<CBenchHost> g_host;
fs::path g_folder;

void EnsureDatabase() {
  // The host doubles as the "already built" flag, so the costly generation runs once per process.
  if (g_host) return;
  g_host = std::make_shared<CBenchHost>();
  // The process id keeps simultaneous runs out of each other's folder.
  g_folder = fs::temp_directory_path() / ("kp-bench-pages-" + std::to_string(getpid()));
  fs::create_directories(g_folder);
  g_host->folder = g_folder.string();
  SetDbHost(g_host);
  tagFactoryGenOptions options;
  options.brands = 1000;
  options.types = 150;
  options.devices = 60000;
  options.functionsPerDevice = 2;
  std::ostringstream sql;
  WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  sqlite3_open((g_folder / "ComponentDatabase.db").c_str(), &db);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bench database: %s\n", error ? error : "?");
    std::abort();
  }
  sqlite3_close(db);
}

void Reset() {
  CEditorDB::DestroyInstance();
  CDbConn::DropConnection();
  CEditorDB::SetCacheSwitch(false);
}

void Open(bool cache) {
  EnsureDatabase();
  // The library may call a benchmark function several times while it settles on an iteration
  // count; a matching mode is reused rather than loaded again.
  if (CEditorDB::PeekInstance() && CEditorDB::GetCacheSwitch() == cache) return;
  Reset();
  if (cache) {
    EditorDatabaseLoad();
    // Without the cache, the run would report uncached times as cached ones.
    if (!CEditorDB::GetCacheSwitch()) std::abort();
  }
  CEditorDB::GetInstance(false);
}

// What the list control asks for when it draws one screen (30 rows).
size_t DrawScreen(const CDbDeviceList& list, int first) {
  size_t chars = 0;
  // A short list ends the screen early: 12 rows give 36 cells.
  for (int r = first; r < first + 30 && r < list.RowCount(); ++r)
    for (int c = 0; c < 3; ++c) chars += list.CellText(r, c).size();
  return chars;
}

void BM_FactoryPageOpen(benchmark::State& state) {
  const bool cache = state.range(0) != 0;
  Open(cache);
  int rows = 0;
  for (auto _ : state) {
    // Built inside the loop, so constructing and destroying the list count towards the opening
    // time.
    CDbDeviceList list(false);
    list.EnterSearchMode();
    benchmark::DoNotOptimize(DrawScreen(list, 0));
    rows = list.RowCount();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_FactoryPageOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  Open(true);
  CDbDeviceList list(false);
  list.EnterSearchMode();
  const char* const texts[] = {"a", "al", "ala", "alal", "alal t", "alal tv"};
  size_t i = 0;
  int rows = 0;
  for (auto _ : state) {
    // The index wraps, so the seventh search goes back from "alal tv" to "a".
    list.Search(texts[i++ % std::size(texts)]);
    benchmark::DoNotOptimize(DrawScreen(list, 0));
    rows = list.RowCount();
  }
  state.counters["rows_last"] = rows;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_HeaderClick(benchmark::State& state) {
  Open(true);
  CDbDeviceList list(false);
  list.EnterSearchMode();
  int column = 0;
  for (auto _ : state) {
    // Columns go 1, 2, 0, 1, so no click repeats the previous column.
    column = (column + 1) % 3;
    list.ClickColumn(column);
    benchmark::DoNotOptimize(DrawScreen(list, 0));
  }
  state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_HeaderClick)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
  Open(true);
  CDbDeviceList list(false);
  list.EnterSearchMode();
  list.ClickColumn(2);
  int first = 0;
  for (auto _ : state) {
    // The large stride lands far from the last screen, and subtracting 30 keeps the screen full.
    // With 60,000 rows the limit is 59,970, so the eighth step wraps from 55,433 to 3,382.
    first = (first + 7919) % (list.RowCount() - 30);
    benchmark::DoNotOptimize(DrawScreen(list, first));
  }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Reset();
  // The folder name stays empty when no benchmark ran, for instance when a filter matched none.
  if (!g_folder.empty()) fs::remove_all(g_folder);
  return 0;
}
