// What the hostile pictures cost with the editor's one picture reader: the
// model taking each (or refusing it), writing it as the project file needs,
// and the windows' reads (a screen of it as the canvas and the simulator
// paint it, a thumbnail as the gallery and the previews show it). Each
// should take a fraction of a second at most; what a window could not do in
// a moment goes to the reader's worker.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostilePictures.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PictureReader.h"

using namespace imagedecode;

namespace {

struct tagHostile {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

const std::vector<tagHostile>& Files() {
  static const std::vector<tagHostile> files = {
      {"gif_200_frames_5792", [] { return hostile::ManyFrameGif(5792, 200); }},
      {"rle8_bmp_26000", [] { return hostile::EmptyRle8Bmp(26000, 26000); }},
      {"rle8_bmp_16384x2048", [] { return hostile::EmptyRle8Bmp(16384, 2048); }},
      {"png_20000", [] { return hostile::ZeroPng(20000, 20000, 1, 0, false); }},
      {"png_16bit_interlaced_16384x2048",
       [] { return hostile::ZeroPng(16384, 2048, 16, 6, true); }},
      {"png_rgba_interlaced_16384x2048", [] { return hostile::ZeroPng(16384, 2048, 8, 6, true); }},
      {"jpeg_497_arith_scans_5792", [] { return hostile::ScanHeavyJpeg(5792, 497); }},
      {"jpeg_progressive_4000x3000", [] { return hostile::BaselineJpeg(4000, 3000, true); }},
      {"jpeg_baseline_5792", [] { return hostile::BaselineJpeg(5792, 5792, false); }},
  };
  return files;
}

const std::vector<std::uint8_t>& Bytes(std::size_t i) {
  static std::map<std::size_t, std::vector<std::uint8_t>> made;
  auto it = made.find(i);
  if (it == made.end()) it = made.emplace(i, Files()[i].make()).first;
  return it->second;
}

void BM_ModelTakes(benchmark::State& state) {
  const auto& bytes = Bytes(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(Files()[static_cast<std::size_t>(state.range(0))].name);
  for (auto _ : state) {
    CImageSource source;
    benchmark::DoNotOptimize(source.LoadFromBytes(bytes));
  }
}

void BM_ModelWritesProjectBytes(benchmark::State& state) {
  const auto& bytes = Bytes(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(Files()[static_cast<std::size_t>(state.range(0))].name);
  CImageSource source;
  if (!source.LoadFromBytes(bytes)) {
    state.SkipWithError("refused when taken");
    return;
  }
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    std::string reason;
    benchmark::DoNotOptimize(source.GetFileBytes(true, out, reason));
  }
}

void Read(benchmark::State& state, const tagReadRequest& request) {
  const auto& bytes = Bytes(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(Files()[static_cast<std::size_t>(state.range(0))].name);
  for (auto _ : state) {
    tagPixels out;
    std::string error;
    benchmark::DoNotOptimize(ReadPicture(bytes, request, out, error));
  }
}

void BM_WindowReadsAScreen(benchmark::State& state) {
  tagReadRequest screen;
  screen.width = kScreenWidth;
  screen.height = kScreenHeight;
  Read(state, screen);
}

void BM_WindowReadsAThumbnail(benchmark::State& state) {
  tagReadRequest thumb;
  thumb.outWidth = 160;
  thumb.outHeight = 120;
  Read(state, thumb);
}

void Each(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < Files().size(); ++i) b->Arg(static_cast<long>(i));
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ModelTakes)->Apply(Each);
BENCHMARK(BM_ModelWritesProjectBytes)->Apply(Each);
BENCHMARK(BM_WindowReadsAScreen)->Apply(Each);
BENCHMARK(BM_WindowReadsAThumbnail)->Apply(Each);

}  // namespace

BENCHMARK_MAIN();
