// Project open and save on a generated configuration of 40 devices x 20
// pages x 60 buttons with 800 distinct images and 200 duplicates. Each
// benchmark reports its ratio to the floor measured in the same run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchMemory.h"
#include "BenchTiming.h"
#include "ConfigGenerator.h"
#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ObjectPool.h"
#include "model/datamanager/ProjectFile.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

bool Lookup(int code, int& major, int& minor) {
  major = 4;
  minor = 1;
  return code == 1400;
}

std::unique_ptr<CXmlParser> MakeParser(int major, int minor) {
  return CXmlParserFactory().CreateXmlParser(major, minor);
}

// A folder of this run's own: other runs of the bench on the same machine
// (other work trees) build their fixtures beside it at the same time.
fs::path FixtureRoot(int devices) {
  return fs::temp_directory_path() /
         ("bench_project_" + std::to_string(::getpid()) + "_" + std::to_string(devices));
}

struct Fixture {
  fs::path root;
  fs::path project;
  fs::path staging;
  // 40 devices of 20 pages of 60 buttons: 48,000 buttons.
  explicit Fixture(int devices = 40)
      : root(FixtureRoot(devices)), project(root / "generated.jvf"), staging(root / "DATA") {
    fs::remove_all(root);
    fs::create_directories(root / "src");
    GeneratorShape shape;
    shape.devices = devices;
    WriteGeneratorImages(root / "src", shape);
    CDataManager m;
    BuildGeneratedConfiguration(m, root / "src", shape);
    m.PostLoad();
    CProjectFile file(Lookup, 1400, nullptr);
    std::string error;
    auto parser = MakeParser(4, 1);
    if (!file.Save(m, parser.get(), project, staging, nullptr, true, error))
      throw std::runtime_error(error);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
};

Fixture& Fix(int devices = 40) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[devices];
  if (!f) f = std::make_unique<Fixture>(devices);
  return *f;
}

// Unzip plus a libxml2 SAX parse with no callbacks. The staging folder is
// left empty, as an open leaves it.
double OpenFloor(Fixture& fx, double& cpu) {
  std::string error;
  CProjectFile::PrepareStaging(fx.staging, error);
  const double cpu0 = benchtiming::ProcessCpuSeconds();
  double seconds = Seconds([&] {
    std::string comment;
    ZOvZip().Unzip(fx.project, fx.staging, comment);
    xmlSAXHandler empty{};
    empty.initialized = XML_SAX2_MAGIC;
    xmlSAXUserParseFile(&empty, nullptr, (fx.staging / PROJECT_XML_NAME).c_str());
  });
  cpu = benchtiming::ProcessCpuSeconds() - cpu0;
  CProjectFile::PrepareStaging(fx.staging, error);
  return seconds;
}

// Zip of the unpacked project plus a plain write of its XML bytes.
double SaveFloor(Fixture& fx) {
  std::string comment, error;
  CProjectFile::PrepareStaging(fx.staging, error);
  ZOvZip().Unzip(fx.project, fx.staging, comment);
  std::ifstream in(fx.staging / PROJECT_XML_NAME, std::ios::binary);
  std::vector<char> xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Seconds([&] {
    std::ofstream(fx.root / "plain.xml", std::ios::binary)
        .write(xml.data(), static_cast<std::streamsize>(xml.size()));
    ZOvZip().Zip(fx.staging, fx.root / "floor.jvf", comment);
  });
}

// The floor is measured in every iteration, just before the open, so that
// both see the same load on the machine; the ratio is of the medians. The
// argument is the number of devices of 1,200 buttons each.
void BM_OpenProject(benchmark::State& state) {
  Fixture& fx = Fix(static_cast<int>(state.range(0)));
  CProjectFile file(Lookup, 1400, nullptr);
  std::vector<double> times, floors, cpus, floorCpus;
  for (auto _ : state) {
    double floorCpu = 0;
    floors.push_back(OpenFloor(fx, floorCpu));
    floorCpus.push_back(floorCpu);
    CDataManager m;
    std::string error;
    const double cpu0 = benchtiming::ProcessCpuSeconds();
    times.push_back(Seconds([&] {
      if (!file.Open(m, MakeParser, fx.project, fx.staging, error))
        state.SkipWithError(error.c_str());
    }));
    cpus.push_back(benchtiming::ProcessCpuSeconds() - cpu0);
    state.SetIterationTime(times.back());
  }
  state.counters["buttons"] = static_cast<double>(state.range(0)) * 20 * 60;
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
BENCHMARK(BM_OpenProject)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---- The open as the editor's start meets it: in a process of its own,
// whose memory is all touched for the first time. Repeated opens in one
// process reuse the heap the earlier ones left; this one pays for every
// page it takes. The floor runs the same way.

constexpr const char* kOpenOnce = "--open-once";
constexpr const char* kFloorOnce = "--open-floor-once";

struct tagOnce {
  double wall = -1;
  double cpu = -1;
};

// In the child: one open (or the floor) of `project` into `staging`, then
// its wall and CPU seconds on standard output.
int RunOnce(bool floor, const fs::path& project, const fs::path& staging) {
  std::string error;
  if (!CProjectFile::PrepareStaging(staging, error)) return 2;
  bool ok = true;
  double wall = 0, cpu = 0;
  if (floor) {
    const double cpu0 = benchtiming::ProcessCpuSeconds();
    wall = Seconds([&] {
      std::string comment;
      ok = ZOvZip().Unzip(project, staging, comment);
      xmlSAXHandler empty{};
      empty.initialized = XML_SAX2_MAGIC;
      xmlSAXUserParseFile(&empty, nullptr, (staging / PROJECT_XML_NAME).c_str());
    });
    cpu = benchtiming::ProcessCpuSeconds() - cpu0;
  } else {
    // The model's teardown is not part of the open.
    CDataManager m;
    CProjectFile file(Lookup, 1400, nullptr);
    const double cpu0 = benchtiming::ProcessCpuSeconds();
    wall = Seconds([&] { ok = file.Open(m, MakeParser, project, staging, error); });
    cpu = benchtiming::ProcessCpuSeconds() - cpu0;
  }
  std::printf("cpu %.9f\nwall %.9f\n", cpu, wall);
  CProjectFile::PrepareStaging(staging, error);
  return ok ? 0 : 1;
}

// Runs this program again for one open (or floor) and reads its figures.
tagOnce Once(bool floor, const Fixture& fx) {
  tagOnce once;
  int fds[2];
  if (::pipe(fds) != 0) return once;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string project = fx.project.string(), staging = fx.staging.string();
  const pid_t pid = ::fork();
  if (pid < 0) return once;
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl(self.c_str(), self.c_str(), floor ? kFloorOnce : kOpenOnce, project.c_str(),
            staging.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return once;
  std::sscanf(out.c_str(), "cpu %lf wall %lf", &once.cpu, &once.wall);
  return once;
}

void BM_OpenProjectFreshProcess(benchmark::State& state) {
  Fixture& fx = Fix(static_cast<int>(state.range(0)));
  std::vector<double> times, floors, cpus, floorCpus;
  for (auto _ : state) {
    const tagOnce floor = Once(true, fx);
    const tagOnce open = Once(false, fx);
    if (floor.cpu < 0 || open.cpu < 0) {
      state.SkipWithError("a child failed");
      return;
    }
    floors.push_back(floor.wall);
    floorCpus.push_back(floor.cpu);
    times.push_back(open.wall);
    cpus.push_back(open.cpu);
    state.SetIterationTime(open.wall);
  }
  state.counters["buttons"] = static_cast<double>(state.range(0)) * 20 * 60;
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
BENCHMARK(BM_OpenProjectFreshProcess)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Where an open spends its time: unpacking, reading the XML into the model,
// and the resolution after the read (images, references, orphans); beside
// them the plain libxml2 parse of the same file that the read contains.
void BM_OpenPhases(benchmark::State& state) {
  Fixture& fx = Fix();
  double unzip = 0, sax = 0, read = 0, resolve = 0;
  for (auto _ : state) {
    CDataManager m;
    std::string error, comment;
    CProjectFile::PrepareStaging(fx.staging, error);
    unzip += Seconds([&] { ZOvZip().Unzip(fx.project, fx.staging, comment); });
    sax += Seconds([&] {
      xmlSAXHandler empty{};
      empty.initialized = XML_SAX2_MAGIC;
      xmlSAXUserParseFile(&empty, nullptr, (fx.staging / PROJECT_XML_NAME).c_str());
    });
    auto parser = MakeParser(4, 1);
    m.SetLoadedFolder(fx.staging.string());
    read += Seconds([&] {
      if (!parser->Read((fx.staging / PROJECT_XML_NAME).string(), &m))
        state.SkipWithError(parser->GetLastError().c_str());
    });
    resolve += Seconds([&] { m.PostLoad(); });
  }
  double n = static_cast<double>(state.iterations());
  state.counters["unzip_ms"] = unzip / n * 1000;
  state.counters["sax_ms"] = sax / n * 1000;
  state.counters["read_ms"] = read / n * 1000;
  state.counters["resolve_ms"] = resolve / n * 1000;
}
BENCHMARK(BM_OpenPhases)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save at three sizes (12k, 48k and 192k buttons: the argument is the
// number of devices), each against its own floor measured in the same
// iterations, so that the ratio shows whether the time grows with the size.
void BM_SaveProject(benchmark::State& state) {
  Fixture& fx = Fix(static_cast<int>(state.range(0)));
  CProjectFile file(Lookup, 1400, nullptr);
  CDataManager m;
  std::string error;
  if (!file.Open(m, MakeParser, fx.project, fx.staging, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto parser = MakeParser(4, 1);
  std::vector<double> times, floors;
  for (auto _ : state) {
    floors.push_back(SaveFloor(fx));
    times.push_back(Seconds([&] {
      if (!file.Save(m, parser.get(), fx.root / "saved.jvf", fx.staging, nullptr, true, error))
        state.SkipWithError(error.c_str());
    }));
    state.SetIterationTime(times.back());
  }
  state.counters["buttons"] = static_cast<double>(state.range(0)) * 20 * 60;
  state.counters["floor_ms"] = Median(floors) * 1000;
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["ratio"] = Median(times) / Median(floors);
}
// The peak memory a save adds, over the size of the XML it writes, at 48k
// buttons: each save runs in a child process of its own.
void BM_SavePeakMemory(benchmark::State& state) {
  Fixture& fx = Fix(static_cast<int>(state.range(0)));
  CProjectFile file(Lookup, 1400, nullptr);
  CDataManager m;
  std::string error;
  if (!file.Open(m, MakeParser, fx.project, fx.staging, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto parser = MakeParser(4, 1);
  std::vector<double> peaks;
  for (auto _ : state) {
    const long long peak = benchtiming::PeakGrowthInChild([&] {
      return file.Save(m, parser.get(), fx.root / "saved.jvf", fx.staging, nullptr, true, error);
    });
    if (peak < 0) {
      state.SkipWithError("the save failed");
      return;
    }
    peaks.push_back(static_cast<double>(peak));
  }
  // The XML the save wrote, as an open unpacks it.
  std::string comment;
  const fs::path unpacked = fx.root / "peak";
  ZOvZip().Unzip(fx.root / "saved.jvf", unpacked, comment);
  const double xml = static_cast<double>(fs::file_size(unpacked / PROJECT_XML_NAME));
  fs::remove_all(unpacked);
  state.counters["buttons"] = static_cast<double>(state.range(0)) * 20 * 60;
  state.counters["xml_MB"] = xml / 1e6;
  state.counters["peak_MB"] = Median(peaks) / 1e6;
  state.counters["peak_over_xml"] = Median(peaks) / xml;
}
BENCHMARK(BM_SavePeakMemory)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peak memory an open adds (the model it builds included), over the
// size of the XML it reads, at 48k buttons.
void BM_OpenPeakMemory(benchmark::State& state) {
  Fixture& fx = Fix();
  CProjectFile file(Lookup, 1400, nullptr);
  std::vector<double> peaks;
  for (auto _ : state) {
    // The model pool keeps the blocks of the fixture's model, which a trim
    // of the heap does not give back: without this the open would reuse
    // them unseen.
    modelpool::ReleaseUnused();
    const long long peak = benchtiming::PeakGrowthInChild([&] {
      CDataManager m;
      std::string error;
      return file.Open(m, MakeParser, fx.project, fx.staging, error);
    });
    if (peak < 0) {
      state.SkipWithError("the open failed");
      return;
    }
    peaks.push_back(static_cast<double>(peak));
  }
  std::string comment;
  const fs::path unpacked = fx.root / "peak";
  ZOvZip().Unzip(fx.project, unpacked, comment);
  const double xml = static_cast<double>(fs::file_size(unpacked / PROJECT_XML_NAME));
  fs::remove_all(unpacked);
  state.counters["xml_MB"] = xml / 1e6;
  state.counters["peak_MB"] = Median(peaks) / 1e6;
  state.counters["peak_over_xml"] = Median(peaks) / xml;
}
BENCHMARK(BM_OpenPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_SaveProject)
    ->Arg(10)
    ->Arg(40)
    ->Arg(160)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && (std::strcmp(argv[1], kOpenOnce) == 0 || std::strcmp(argv[1], kFloorOnce) == 0))
    return RunOnce(std::strcmp(argv[1], kFloorOnce) == 0, argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
