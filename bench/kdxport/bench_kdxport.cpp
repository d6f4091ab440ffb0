// Translating a large synthetic legacy file (3 chains x 40 devices, 400
// pages, 8,000 buttons, 5,000 IR codes, 1,000 bitmaps of which a quarter
// repeat) into dialect 3. Goal: under one second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "QvfBuilder.h"
#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

namespace {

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

void BM_TranslateLargeToDialect3(benchmark::State& state) {
  const auto dir = Folder();
  const std::string src = (dir / "large.qvf").string();
  const std::string dst = (dir / "PanelCraft.xml").string();
  for (auto _ : state) {
    kdxport::CQVFDoc doc;
    if (!doc.Load(src) || !doc.WriteXmlV3(dst, 7)) state.SkipWithError("conversion failed");
    doc.DeleteContents();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(src));
  state.counters["xml_bytes"] = static_cast<double>(std::filesystem::file_size(dst));
}
BENCHMARK(BM_TranslateLargeToDialect3)->Unit(benchmark::kMillisecond)->Iterations(3);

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
