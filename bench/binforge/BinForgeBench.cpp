// Compile speed: reading a generated configuration and laying out its binary,
// and the text encoding of string records.
#include <benchmark/benchmark.h>

#include <string>

#include "binforge/ObjectRegistry.h"
#include "binforge/Records.h"
#include "binforge/Store.h"
#include "binforge/TagHandlers.h"

namespace {

// A user configuration of `devices` modules, each with a chain of `pages` pages,
// every page and module named by its own text.
std::string MakeConfiguration(int devices, int pages) {
  std::string strings = "<Strings>", pagesXml = "<Pages>", modules = "<Modules>";
  // Both counters run on across devices, so ids stay unique in the whole document. With 20 pages,
  // device 1 uses texts 1 to 20 for its pages and 21 for its own name, and device 2 starts at page
  // 21 and text 22.
  int text = 1, page = 1;
  for (int d = 1; d <= devices; ++d) {
    const int first = page;
    for (int p = 0; p < pages; ++p, ++page, ++text) {
      // The doubled backslash puts the four characters \xE9 into the XML instead of a raw byte, so
      // the document stays plain ASCII.
      strings += "<STRING id=\"" + std::to_string(text) + "\"><Value>Page " + std::to_string(page) +
                 " caf\\xE9</Value></STRING>";
      pagesXml +=
          "<PAGE id=\"" + std::to_string(page) + "\"><Name id=\"" + std::to_string(text) + "\"/>";
      // The last page of a device gets no Next, which ends its chain before the next device's
      // first page.
      if (p + 1 < pages) pagesXml += "<Next id=\"" + std::to_string(page + 1) + "\"/>";
      pagesXml += "<Script>page_script(" + std::to_string(page) + ")</Script></PAGE>";
    }
    strings += "<STRING id=\"" + std::to_string(text) + "\"><Value>Device " + std::to_string(d) +
               "</Value></STRING>";
    modules += "<MODULE id=\"" + std::to_string(d) + "\"><Name id=\"" + std::to_string(text++) +
               "\"/><FirstPage id=\"" + std::to_string(first) + "\"/>";
    if (d < devices) modules += "<Next id=\"" + std::to_string(d + 1) + "\"/>";
    modules += "<Position>10 20</Position></MODULE>";
  }
  return "<ConfigurationFile>" + strings + "</Strings>" + pagesXml + "</Pages>" + modules +
         "</Modules><Roots><ROOT><UserCF><Device id=\"1\"/></UserCF><ControlPanelSettings>"
         "<Language>German</Language></ControlPanelSettings></ROOT></Roots></ConfigurationFile>";
}

void BM_ReadAndLayOut(benchmark::State& state) {
  const std::string xml = MakeConfiguration(static_cast<int>(state.range(0)), 20);
  // The tag tree is built once and shared by the iterations; the registry and the output are new
  // each time, and freeing them is part of the measured time.
  const auto tree = binforge::BuildTagTree();
  size_t bytes = 0;
  for (auto _ : state) {
    binforge::ObjectRegistry reg;
    if (!binforge::ParseConfigurationBuffer(xml, *tree, reg)) {
      state.SkipWithError(reg.GetErrorText().c_str());
      break;
    }
    binforge::StoreOutput out;
    binforge::BuildImage(reg, false, out);
    bytes = out.image.size();
    benchmark::DoNotOptimize(out.image.data());
  }
  // The throughput counts the XML read, not the image laid out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["binary_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadAndLayOut)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_BuildTagTree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(binforge::BuildTagTree());
}
BENCHMARK(BM_BuildTagTree);

void BM_EncodeText(benchmark::State& state) {
  std::string text;
  // 224 is 32 times 7, so the text repeats 32 different bytes from 32 to 249. Five lie in 0x80 to
  // 0x9F and nine at 0xC0 or above, so both ranges of the mapping below occur.
  for (int i = 0; i < 4096; ++i) text += static_cast<char>(32 + (i * 7) % 224);
  const binforge::FontMapping mapping = {{0x80, 0x9F, 0xC0}, {0xC0, 0xFF, 0x350}};
  for (auto _ : state) benchmark::DoNotOptimize(binforge::EncodeText(text, mapping));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncodeText);

}  // namespace

BENCHMARK_MAIN();
