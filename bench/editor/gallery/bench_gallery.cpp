// A gallery of 1,000 images and 300 buttons: loading the manager, merging
// the whole gallery into an empty one, and exporting it (about 20 MB).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/core/GalleryRecordsets.h"
#include "gallery/tools/GallerySeed.h"
#include "gallery/tools/OdbcSandbox.h"

namespace fs = std::filesystem;
using namespace gallery;

namespace {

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

void BM_MergeImport(benchmark::State& state) {
  if (!fs::exists(F().archive)) {
    F().RestoreLarge();
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    m->Initialize();
    m->ExportGallery(F().archive.string());
  }
  for (auto _ : state) {
    state.PauseTiming();
    F().MakeEmpty();
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    m->Initialize();
    state.ResumeTiming();
    if (!m->MergeGallery(F().archive.string())) state.SkipWithError("merge failed");
  }
}
BENCHMARK(BM_MergeImport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
