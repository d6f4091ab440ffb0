// The IR code dialogs at full size: choosing the large brand (5,055 devices)
// in the My Database picker of a 60,000-device database fills its device
// types and, once a type is chosen, its models; and the time from a code
// reaching the virtual remote's learn queue to the learn worker's report.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/tools/FactoryGen.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "dialogs/ircode/core/IrLearn.h"
#include "linkwell/RemoteSettings.h"
#include "linkwell/VirtualRemote.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;
using namespace irdb;

namespace {

class CBenchHost : public CDbHost {
 public:
  std::string folder;
  std::string GetDatabaseFolder() override { return folder; }
};

std::shared_ptr<CBenchHost> g_host;
std::string g_bigBrand;

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bench database: %s\n", error ? error : "?");
    std::abort();
  }
}

// The generated database, with My Database holding a copy of every factory
// device (the pickers read My Database).
void EnsureDatabase() {
  if (g_host) return;
  g_host = std::make_shared<CBenchHost>();
  const fs::path folder = fs::temp_directory_path() / ("kp-bench-ircode-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_host->folder = folder.string();
  SetDbHost(g_host);
  tagFactoryGenOptions options;
  options.brands = 1000;
  options.types = 150;
  options.devices = 55000;
  options.bigBrandDevices = 5000;
  options.functionsPerDevice = 10;
  std::ostringstream sql;
  WriteDatabaseSql(sql, options);
  sqlite3* db = nullptr;
  sqlite3_open((folder / "ComponentDatabase.db").c_str(), &db);
  Exec(db, "PRAGMA journal_mode = DELETE;");
  Exec(db, sql.str());
  std::string copy = "BEGIN;";
  for (const char* t : {"Brands", "DeviceTypes", "SetOfCodes", "Codes", "CodeLink"})
    copy += std::string("INSERT INTO M_") + t + " SELECT * FROM F_" + t + ";";
  Exec(db, copy + MetadataRefreshSql() + "COMMIT;");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT B.BrandName, COUNT(*) AS N FROM M_SetOfCodes S JOIN M_Brands B "
                     "ON S.BrandID = B.BrandID GROUP BY S.BrandID ORDER BY N DESC LIMIT 1",
                     -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) {
    g_bigBrand = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::fprintf(stderr, "large brand %s: %d devices\n", g_bigBrand.c_str(), sqlite3_column_int(st, 1));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void Reset() {
  CEditorDB::DestroyInstance();
  CDbConn::DropConnection();
  CEditorDB::SetCacheSwitch(false);
}

void OpenDb(bool cache) {
  EnsureDatabase();
  Reset();
  if (cache) {
    EditorDatabaseLoad();
    if (!CEditorDB::GetCacheSwitch()) std::abort();
  }
  CEditorDB::GetInstance(false);
}

// Choosing the large brand (device types filled), then its first device
// type (models filled), as the combo changes do.
void BM_ChooseLargeBrand(benchmark::State& state) {
  OpenDb(state.range(0) != 0);
  ircode::CEditorDbPickerSource source;
  ircode::CDbPickerChain chain(source);
  chain.Restore("", "", "");
  const int brand = ircode::FindNoCase(chain.Brands().entries, g_bigBrand);
  if (brand < 1) std::abort();
  std::size_t types = 0, models = 0;
  for (auto _ : state) {
    chain.OnBrandChanged(0);
    chain.OnBrandChanged(brand);
    chain.OnTypeChanged(1);
    types = chain.Types().entries.size() - 1;
    models = chain.Models().entries.size() - 1;
  }
  state.counters["types"] = static_cast<double>(types);
  state.counters["models"] = static_cast<double>(models);
  Reset();
}
BENCHMARK(BM_ChooseLargeBrand)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// From the line reaching LearnQueue.txt to the worker's report (the 0x800B
// the dialog waits for), with the virtual remote's own timings.
void BM_LearntCodeShows(benchmark::State& state) {
  // The remote is the program's own, in the folder the "Remote Folder"
  // setting names; a settings folder of the bench's own keeps the user's
  // settings and remote untouched.
  const fs::path home = fs::temp_directory_path() / ("kp-bench-learn-" + std::to_string(getpid()));
  const fs::path folder = home / "remote";
  fs::create_directories(folder);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  if (registry::CRegistry(registry::CRegistry::DefaultFile())
          .WriteText(linkwell::SettingsKey(), "Remote Folder", folder.string()) !=
      registry::RegResult::Ok)
    std::abort();
  CDeviceCommunicator communicator;
  for (auto _ : state) {
    std::atomic<bool> reported{false};
    std::chrono::steady_clock::time_point at;
    auto job = std::make_unique<ircode::tagLearnIrJob>();
    job->communicator = &communicator;
    job->notify = [&] {
      at = std::chrono::steady_clock::now();
      reported = true;
    };
    ircode::CLearnWorker worker;
    worker.Start(std::move(job));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the worker waits
    const fs::path queue = folder / linkwell::LW_LEARN_QUEUE_FILE;
    const fs::path part = folder / "LearnQueue.part";
    {
      std::ofstream out(part);
      out << "0000 0073 0000 0001 0020 0abc\n";
    }
    const auto written = std::chrono::steady_clock::now();
    fs::rename(part, queue);
    auto done = worker.Join();
    if (!reported || !done || done->exitCode != 0) std::abort();
    state.SetIterationTime(std::chrono::duration<double>(at - written).count());
  }
  fs::remove_all(home);
}
BENCHMARK(BM_LearntCodeShows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
