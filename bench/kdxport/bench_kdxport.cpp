// Translating a large synthetic legacy file (3 chains x 40 devices, 400
// pages, 8,000 buttons, 5,000 IR codes, 1,000 bitmaps of which a quarter
// repeat) into dialect 3, against the floor of the same run: reading the
// legacy file, writing the translation's bytes (XML and pictures) and
// flushing them to disk the plain way, and a plain libxml2 parse of the
// XML.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "BenchDiskLoad.h"
#include "BenchTiming.h"
#include "QvfBuilder.h"
#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

namespace {

using benchtiming::Seconds;

std::filesystem::path Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "kdxport_bench";
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    auto q = qvftest::BuildLarge(0x60301, 40, 400, 8000, 5000, 1000);
    q.Save(d / "large.qvf");
    return d;
  }();
  return dir;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process's CPU time (all its threads: the translation writes its
// pictures on a worker), in seconds. On a busy machine the wall time also
// counts the waits for a core and for the disk.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Flushes a file or folder the plain way, as a simple program would: one
// fsync each, in order.
void PlainFlush(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Read of the legacy file, a plain write of every file the translation
// made (each one closed), then the plain flush of each of them and of
// their folders (a translation must have them on disk as well), and a SAX
// parse of the XML. `flushSeconds` gets the flushes' share of the time.
double Floor(const std::filesystem::path& src, const std::filesystem::path& out, double& cpu,
             double& flushSeconds) {
  // The copies' names are made before the clock starts: resolving paths is
  // no part of writing the files.
  const auto copy = out.parent_path() / "floor";
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.is_regular_file())
      files.emplace_back(copy / std::filesystem::relative(e.path(), out), ReadAll(e.path()));
  std::filesystem::remove_all(copy);
  std::filesystem::create_directories(copy / "Bitmaps");
  const std::filesystem::path folders[] = {copy / "Bitmaps", copy};
  const double cpu0 = CpuSeconds();
  const double wall = Seconds([&] {
    std::string legacy = ReadAll(src);
    benchmark::DoNotOptimize(legacy.data());
    for (const auto& [path, bytes] : files)
      std::ofstream(path, std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    flushSeconds = Seconds([&] {
      for (const auto& file : files) PlainFlush(file.first, O_RDONLY);
      for (const auto& folder : folders) PlainFlush(folder, O_RDONLY | O_DIRECTORY);
    });
    xmlSAXHandler empty{};
    empty.initialized = XML_SAX2_MAGIC;
    xmlSAXUserParseFile(&empty, nullptr, (copy / "PanelCraft.xml").c_str());
  });
  cpu = CpuSeconds() - cpu0;
  return wall;
}

void TranslateLargeToDialect3(benchmark::State& state) {
  const auto dir = Folder();
  const auto out = dir / "out";
  std::filesystem::create_directories(out);
  const std::string src = (dir / "large.qvf").string();
  const std::string dst = (out / "PanelCraft.xml").string();
  std::vector<double> times, floors, cpus, floorCpus, floorFlushes;
  for (auto _ : state) {
    // Each translation goes into an emptied folder, as the editor's import
    // does and as the floor's copy does: files replaced by a rename would be
    // written back at once, which the floor does not pay.
    state.PauseTiming();
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    state.ResumeTiming();
    const double cpu0 = CpuSeconds();
    times.push_back(Seconds([&] {
      kdxport::CQVFDoc doc;
      if (!doc.Load(src) || !doc.WriteXmlV3(dst, 7)) state.SkipWithError("conversion failed");
      doc.DeleteContents();
    }));
    cpus.push_back(CpuSeconds() - cpu0);
    state.SetIterationTime(times.back());
    double floorCpu = 0, floorFlush = 0;
    floors.push_back(Floor(src, out, floorCpu, floorFlush));
    floorCpus.push_back(floorCpu);
    floorFlushes.push_back(floorFlush);
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(src));
  state.counters["xml_bytes"] = static_cast<double>(std::filesystem::file_size(dst));
  benchtiming::CountFloorFlushes(state.counters, times, floors, floorFlushes);
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
void BM_TranslateLargeToDialect3(benchmark::State& state) { TranslateLargeToDialect3(state); }
BENCHMARK(BM_TranslateLargeToDialect3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same while another program writes a large file on the same disk the
// whole time (floor and translation alike): the translation's flush waits
// for its own files only.
void BM_TranslateLargeToDialect3WhileAnotherProgramWrites(benchmark::State& state) {
  benchtiming::CDiskWriter other(Folder());
  if (!other.IsRunning()) {
    state.SkipWithError("the other writer did not start");
    return;
  }
  TranslateLargeToDialect3(state);
}
BENCHMARK(BM_TranslateLargeToDialect3WhileAnotherProgramWrites)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_LoadLarge(benchmark::State& state) {
  const std::string src = (Folder() / "large.qvf").string();
  for (auto _ : state) {
    kdxport::CQVFDoc doc;
    if (!doc.Load(src)) state.SkipWithError("load failed");
    doc.DeleteContents();
  }
}
BENCHMARK(BM_LoadLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
