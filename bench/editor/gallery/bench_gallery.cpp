// A gallery of 1,000 images and 300 buttons: loading the manager, merging
// the whole gallery into an empty one, and exporting it (about 20 MB). The
// merge reports its ratio to the unpacking of the same archive with the
// plain flush of what it unpacked.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "BenchDiskLoad.h"
#include "BenchTiming.h"
#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/core/GalleryRecordsets.h"
#include "gallery/tools/GallerySeed.h"
#include "gallery/tools/OdbcSandbox.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;
using namespace gallery;

namespace {

using benchtiming::Seconds;
using benchtiming::Median;

class CBenchHost : public CGalleryHost {
 public:
  explicit CBenchHost(fs::path app) : m_app(std::move(app)) {}
  fs::path GetAppPath() override { return m_app; }

 private:
  fs::path m_app;
};

struct Fixture {
  fs::path root = fs::temp_directory_path() / "kp_bench_gallery";
  fs::path app = root / "app";
  fs::path saved = root / "saved";  // the large gallery, kept aside
  fs::path archive = root / "large.gef";

  Fixture() {
    fs::remove_all(root);
    galgen::SetUpPrivateOdbc(root / "odbc", app);
    SetGalleryHost(std::make_shared<CBenchHost>(app));
    std::string error;
    if (!galgen::SeedLargeGallery(app / "Gallery", 1000, 20, 300, error))
      throw std::runtime_error(error);
    fs::copy(app / "Gallery", saved, fs::copy_options::recursive);
  }
  ~Fixture() {
    CGalleryManager::DestroyInstance();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void RestoreLarge() {
    CGalleryManager::DestroyInstance();
    fs::remove_all(app / "Gallery");
    fs::copy(saved, app / "Gallery", fs::copy_options::recursive);
  }
  void MakeEmpty() {
    CGalleryManager::DestroyInstance();
    fs::remove_all(app / "Gallery");
    fs::create_directories(app / "Gallery" / "Bitmaps");
    std::string error;
    CreateGalleryDatabase((app / "Gallery" / "Gallery.dat").string(), error);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ManagerInitialize(benchmark::State& state) {
  F().RestoreLarge();
  for (auto _ : state) {
    CGalleryManager::DestroyInstance();
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    if (!m->Initialize()) state.SkipWithError("initialize failed");
    benchmark::DoNotOptimize(m->GetBitmapManager()->GetBitmaps().GetSize());
  }
}
BENCHMARK(BM_ManagerInitialize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export(benchmark::State& state) {
  F().RestoreLarge();
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  m->Initialize();
  for (auto _ : state)
    if (!m->ExportGallery(F().archive.string())) state.SkipWithError("export failed");
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(F().archive)) / 1e6;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

// Flushes a file or folder the plain way, as a simple program would: one
// fsync each, in order.
void PlainFlush(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The plain unpacking of the archive into an empty folder, which the merge
// does first, then the plain flush of every file it unpacked and of their
// folders (the merge must have its images on disk as well); the folder is
// removed again outside the time. `flushSeconds` gets the flushes' share.
double UnzipFloor(double& cpu, double& flushSeconds) {
  const fs::path folder = F().root / "floor";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string comment;
  const double cpu0 = benchtiming::ProcessCpuSeconds();
  double seconds = Seconds([&] {
    ZOvZip().Unzip(F().archive, folder, comment);
    flushSeconds = Seconds([&] {
      std::vector<fs::path> folders = {folder};
      for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_directory())
          folders.push_back(e.path());
        else if (e.is_regular_file())
          PlainFlush(e.path(), O_RDONLY);
      }
      for (const fs::path& f : folders) PlainFlush(f, O_RDONLY | O_DIRECTORY);
    });
  });
  cpu = benchtiming::ProcessCpuSeconds() - cpu0;
  fs::remove_all(folder);
  return seconds;
}

// The whole archive merged into an empty gallery. The floor is measured in
// every iteration, just before the merge, so that both see the same load on
// the machine; the ratio is of the medians.
void MergeImport(benchmark::State& state) {
  if (!fs::exists(F().archive)) {
    F().RestoreLarge();
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    m->Initialize();
    m->ExportGallery(F().archive.string());
  }
  std::vector<double> times, floors, cpus, floorCpus, floorFlushes;
  for (auto _ : state) {
    F().MakeEmpty();
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    m->Initialize();
    double floorCpu = 0, floorFlush = 0;
    floors.push_back(UnzipFloor(floorCpu, floorFlush));
    floorCpus.push_back(floorCpu);
    floorFlushes.push_back(floorFlush);
    const double cpu0 = benchtiming::ProcessCpuSeconds();
    times.push_back(Seconds([&] {
      if (!m->MergeGallery(F().archive.string())) state.SkipWithError("merge failed");
    }));
    cpus.push_back(benchtiming::ProcessCpuSeconds() - cpu0);
    state.SetIterationTime(times.back());
  }
  benchtiming::CountFloorFlushes(state.counters, times, floors, floorFlushes);
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
void BM_MergeImport(benchmark::State& state) { MergeImport(state); }
BENCHMARK(BM_MergeImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same while another program writes a large file on the same disk the
// whole time (floor and merge alike): the merge's flush waits for its own
// files only.
void BM_MergeImportWhileAnotherProgramWrites(benchmark::State& state) {
  benchtiming::CDiskWriter other(F().root);
  if (!other.IsRunning()) {
    state.SkipWithError("the other writer did not start");
    return;
  }
  MergeImport(state);
}
BENCHMARK(BM_MergeImportWhileAnotherProgramWrites)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
