// Writing, reading and extracting a stand-alone package of realistic size
// (a 2 MiB program, a 4 MiB configuration, a 2 MiB library).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "carryall/PackageTrailer.h"
#include "framework/PackageWriter.h"

namespace fs = std::filesystem;

namespace {

// Creates the three input files and one finished package, which the read and extract benchmarks
// share, and removes the folder at the end. The process id in its name keeps simultaneous runs
// apart.
struct tagBenchFiles {
  fs::path dir;
  tagCarryallParams params;
  tagBenchFiles() {
    dir = fs::temp_directory_path() / ("kp_bench_carryall_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream closes when the lambda returns, so each file is complete before WritePackage
    // runs.
    const auto make = [this](const char* name, std::size_t size) {
      std::ofstream out(dir / name, std::ios::binary);
      out << std::string(size, 'x');
      return dir / name;
    };
    params.templatePath = make("carryon", 2u << 20);
    params.binaryPath = make("default.bin", 4u << 20);
    params.libraryPath = make("libcarryall.so", 2u << 20);
    params.packagePath = (dir / "Bench.exe").string();
    params.firstText = "comments";
    params.secondText = "distributor";
    std::string error;
    WritePackage(params, error);
  }
  ~tagBenchFiles() { fs::remove_all(dir); }
};

tagBenchFiles& Files() {
  // Built by the first benchmark that asks and destroyed at program exit, which deletes the
  // folder.
  static tagBenchFiles files;
  return files;
}

void BM_WritePackage(benchmark::State& state) {
  tagCarryallParams params = Files().params;
  // A name of its own keeps this benchmark from overwriting the package the others read.
  params.packagePath = (Files().dir / "Written.exe").string();
  for (auto _ : state) {
    std::string error;
    if (!WritePackage(params, error)) state.SkipWithError(error.c_str());
  }
  // 2 + 4 + 2 MiB of input for each package written.
  state.SetBytesProcessed(state.iterations() * (8ll << 20));
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond);

void BM_ReadTrailer(benchmark::State& state) {
  for (auto _ : state) {
    tagPackageInfo info;
    benchmark::DoNotOptimize(ReadPackageTrailer(fs::path(Files().params.packagePath), info));
  }
}
BENCHMARK(BM_ReadTrailer)->Unit(benchmark::kMicrosecond);

void BM_ExtractPackage(benchmark::State& state) {
  const fs::path pkg = Files().params.packagePath;
  tagPackageInfo info;
  // The trailer is read once before the loop, so its cost stays out of the extraction time.
  ReadPackageTrailer(pkg, info);
  for (auto _ : state) {
    tagExtractedFiles files;
    std::string error;
    if (!ExtractPackageFiles(pkg, info, files, error)) state.SkipWithError(error.c_str());
    // Removal is timed along with the extraction; without it every iteration would leave its files
    // behind.
    RemoveExtractedFiles(files);
  }
  state.SetBytesProcessed(state.iterations() * (6ll << 20));
}
BENCHMARK(BM_ExtractPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
