// A whole compile of a large configuration with images and action lists, against
// its floor: an empty SAX parse of the same file plus deflating the images' pixels.
// Each size reports its ratio to the floor measured in the same run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchTiming.h"
#include "binforge/Compiler.h"

namespace fs = std::filesystem;

namespace {

using benchtiming::Seconds;
using benchtiming::Median;

// Shifting writes the low byte first whatever the host's byte order, as the BMP format needs;
// Put32 does the same, so 54 becomes 36 00 00 00.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP; rgb holds the pixels top row first. Returns the file bytes.
std::string Bmp24(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: a width of 1 gives (24 + 31) / 32 * 4 = 4
  // bytes for 3 bytes of pixel, while a width of 96 gives exactly 288.
  const uint32_t row = ((w * 24 + 31) / 32) * 4;
  std::string f = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header; the same number is written again
  // below as the offset of the pixels.
  Put32(f, 54 + row * h);
  Put32(f, 0);
  Put32(f, 54);
  Put32(f, 40);
  Put32(f, w);
  Put32(f, h);
  Put16(f, 1);
  Put16(f, 24);
  // The six fields that end the info header; only the second, the size of the pixel data, is
  // filled in, and the zero before it means no compression.
  for (int i = 0; i < 6; ++i) Put32(f, i == 1 ? row * h : 0);
  for (uint32_t fy = 0; fy < h; ++fy) {
    // The positive height in the header means that rows are stored bottom first, so file row 0
    // takes image row h - 1.
    const uint32_t y = h - 1 - fy;
    std::string r;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(y * w + x) * 3];
      // BMP keeps each pixel as blue, green, red, the reverse of the order in rgb.
      r += static_cast<char>(p[2]);
      r += static_cast<char>(p[1]);
      r += static_cast<char>(p[0]);
    }
    r.resize(row, '\0');
    f += r;
  }
  return f;
}

// One generated configuration: the compile reads it from dir, while the floor uses the pixels held
// in memory and so spends no time on image files.
struct Workload {
  fs::path dir;
  fs::path xml;
  std::vector<uint8_t> rawPixels;  // every image's pixels, for the deflate floor
  size_t buttons = 0;
};

// 20 devices x 10 pages x buttonsPerPage buttons; 300 icons of 96x96 (half of them
// with more than 256 colours) and 40 backgrounds of 640x480.
Workload Generate(int buttonsPerPage) {
  Workload w;
  w.dir = fs::temp_directory_path() / ("binforge_bench_" + std::to_string(buttonsPerPage));
  // The folder name depends only on the button count, so what an earlier run left there is cleared
  // before the new files are written.
  fs::remove_all(w.dir);
  fs::create_directories(w.dir / "Bitmaps");
  // Draws one image through px, writes it as a BMP and appends the same pixels to rawPixels, so
  // the floor deflates exactly what the files hold. The stream is a temporary and closes at the
  // end of its statement.
  auto image = [&](const std::string& name, uint32_t wd, uint32_t ht, auto px) {
    std::vector<uint8_t> rgb(size_t{wd} * ht * 3);
    for (uint32_t y = 0; y < ht; ++y)
      for (uint32_t x = 0; x < wd; ++x) px(x, y, &rgb[(size_t{y} * wd + x) * 3]);
    std::ofstream(w.dir / "Bitmaps" / name, std::ios::binary) << Bmp24(wd, ht, rgb);
    w.rawPixels.insert(w.rawPixels.end(), rgb.begin(), rgb.end());
  };
  for (int i = 0; i < 300; ++i) {
    image("icon" + std::to_string(i) + ".bmp", 96, 96, [i](uint32_t x, uint32_t y, uint8_t* p) {
      if (i % 2 == 0) {  // a smooth gradient: thousands of colours
        // The casts wrap at 256: x = 95 in icon 298 gives 488, stored as 232. Red still differs
        // for each x and green for each y, so all 9216 pixels of an icon have different colours.
        p[0] = static_cast<uint8_t>(x * 2 + i);
        p[1] = static_cast<uint8_t>(y * 2);
        p[2] = static_cast<uint8_t>((x + y + i) & 0xFF);
      } else {  // a flat symbol of four colours
        // x and y are unsigned, so x - 48 wraps below 48, but the square comes out right modulo
        // 2^32: x = 40 gives 64. The test marks a disc of radius 30, which with the two stripe
        // values of p[2] makes the four colours.
        const bool ring = (x - 48) * (x - 48) + (y - 48) * (y - 48) < 900;
        p[0] = ring ? 230 : 20;
        p[1] = ring ? static_cast<uint8_t>(i) : 20;
        p[2] = (x / 24) % 2 ? 40 : 60;
      }
    });
  }
  for (int i = 0; i < 40; ++i) {
    image("back" + std::to_string(i) + ".bmp", 640, 480, [i](uint32_t x, uint32_t y, uint8_t* p) {
      // Nothing wraps here: y / 2 ends at 239, x / 3 + i at 213 + 39 = 252, and 90 + i at 129.
      p[0] = static_cast<uint8_t>(y / 2);
      p[1] = static_cast<uint8_t>(x / 3 + i);
      p[2] = static_cast<uint8_t>(90 + i);
    });
  }

  // The fourth word, 000D, is 13 in hexadecimal, the number of pairs the loop appends. Every code
  // action of the configuration repeats this one text.
  std::string hex = "0000 0073 0000 000D";
  for (int i = 0; i < 13; ++i) hex += i % 3 ? " 0016 0016" : " 0016 0041";
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConfigurationFile Mode=\"STANDARD\" "
      "Version=\"4\">\n<Extenders><EXTENDER id=\"1\"><ADVANCEDEXTENDER><IPAddress>"
      "10.0.0.2</IPAddress><Port id=\"1\"><IRPort/></Port></ADVANCEDEXTENDER>"
      "</EXTENDER></Extenders>\n<Bitmaps>";
  // Icons take the ids 1 to 300 and backgrounds 1000 to 1039; the buttons and panels below compute
  // their references from these two ranges.
  for (int i = 0; i < 300; ++i)
    x += "<BITMAP id=\"" + std::to_string(i + 1) + "\"><FileName>Bitmaps\\icon" +
         std::to_string(i) + ".bmp</FileName></BITMAP>\n";
  for (int i = 0; i < 40; ++i)
    x += "<BITMAP id=\"" + std::to_string(1000 + i) + "\"><FileName>Bitmaps\\back" +
         std::to_string(i) + ".bmp</FileName></BITMAP>\n";
  x += "</Bitmaps>\n";
  // The sections grow side by side because one pass over devices, pages and buttons adds to all of
  // them; they are joined in document order at the end.
  std::string strings = "<Strings>", actions = "<Actions>", lists = "<ActionLists>",
              items = "<Items>", pages = "<Pages>", modules = "<Modules>";
  int button = 0, page = 0;
  for (int d = 1; d <= 20; ++d) {
    // Page numbers run on over the devices, so device 2 starts at page 11. The jump of every
    // button on a device leads back to this page.
    const int firstPage = page + 1;
    for (int p = 0; p < 10; ++p) {
      ++page;
      const std::string pid = std::to_string(page);
      const std::string back = std::to_string(1000 + page % 40);
      // Panels share the item ids with the buttons, which reach 96,000 at 480 a page, so they are
      // numbered from 1,000,001 to stay clear of them.
      items += "<ITEM id=\"" + std::to_string(1000000 + page) +
               "\"><PANEL><Dimension>640 480"
               "</Dimension><Bitmap id=\"" +
               back + "\"/></PANEL></ITEM>\n";
      pages += "<PAGE id=\"" + pid + "\"><Item id=\"" + std::to_string(1000000 + page) + "\"/>";
      for (int b = 0; b < buttonsPerPage; ++b) {
        ++button;
        const std::string id = std::to_string(button);
        // Each button owns three actions in a row: button 1 has 1, 2 and 3, button 2 has 4, 5 and
        // 6. They are a code, a delay and a jump, and the button's list names them in that order.
        const std::string a = std::to_string(3 * button);
        strings += "<STRING id=\"" + id + "\"><Value>Button " + id + "</Value></STRING>\n";
        actions += "<ACTION id=\"" + std::to_string(3 * button - 2) +
                   "\"><IRCODE><BASICIRCODE>"
                   "<Code>" +
                   hex +
                   "</Code></BASICIRCODE></IRCODE></ACTION>"
                   "<ACTION id=\"" +
                   std::to_string(3 * button - 1) +
                   "\"><DELAY>300<Extender "
                   "id=\"1\"/></DELAY></ACTION><ACTION id=\"" +
                   a +
                   "\"><JUMPALIAS><ModuleRef "
                   "id=\"" +
                   std::to_string(d) + "\"/><PageRef id=\"" + std::to_string(firstPage) +
                   "\"/></JUMPALIAS></ACTION>\n";
        lists += "<ACTIONLIST id=\"" + id + "\"><Action id=\"" + std::to_string(3 * button - 2) +
                 "\"/><Action id=\"" + std::to_string(3 * button - 1) + "\"/><Action id=\"" + a +
                 "\"/></ACTIONLIST>\n";
        // Buttons stand in rows of six, 100 apart across and 90 down, so b = 7 is at 100 90. Both
        // icon ids stay within 1 to 300 because the remainder is taken first: button 295 uses 296
        // and, pressed, 3.
        items += "<ITEM id=\"" + id + "\"><BUTTON><Position>" + std::to_string(b % 6 * 100) + " " +
                 std::to_string(b / 6 * 90) +
                 "</Position><Dimension>96 96</Dimension>"
                 "<BitmapNormal id=\"" +
                 std::to_string(button % 300 + 1) +
                 "\"/><BitmapPressed "
                 "id=\"" +
                 std::to_string((button + 7) % 300 + 1) + "\"/><Label id=\"" + id +
                 "\"/><ActionList id=\"" + id + "\"/></BUTTON></ITEM>\n";
        pages += "<Item id=\"" + id + "\"/>";
      }
      // Only pages of the same device are chained; its tenth page ends the chain, and the next
      // device is reached through its module.
      if (p < 9) pages += "<Next id=\"" + std::to_string(page + 1) + "\"/>";
      pages += "</PAGE>\n";
    }
    modules += "<MODULE id=\"" + std::to_string(d) + "\"><FirstPage id=\"" +
               std::to_string(firstPage) + "\"/>";
    if (d < 20) modules += "<Next id=\"" + std::to_string(d + 1) + "\"/>";
    modules += "</MODULE>\n";
  }
  x += strings + "</Strings>\n" + actions + "</Actions>\n" + lists + "</ActionLists>\n" + items +
       "</Items>\n" + pages + "</Pages>\n" + modules +
       "</Modules>\n<Roots><ROOT id=\"1\"><UserCF>"
       "<Device id=\"1\"/></UserCF><ControlPanelSettings/></ROOT></Roots></ConfigurationFile>\n";
  w.xml = w.dir / "config.xml";
  std::ofstream(w.xml, std::ios::binary) << x;
  w.buttons = static_cast<size_t>(button);
  return w;
}

const Workload& Get(int buttonsPerPage) {
  // A size is generated at its first request and kept until the program ends, so the time and
  // memory benchmarks work on the same files.
  static std::map<int, std::unique_ptr<Workload>> loads;
  auto& w = loads[buttonsPerPage];
  if (!w) w = std::make_unique<Workload>(Generate(buttonsPerPage));
  return *w;
}

// The floor: an empty SAX parse of the same document plus deflate (level 6) of the
// raw pixel bytes of every image.
double Floor(const Workload& w, const std::string& xml, std::vector<uint8_t>& packed, double& cpu) {
  // The caller provides packed with room for the worst case of deflate, so the floor measures no
  // allocation of its own buffer. Wall time is returned and CPU time goes out through cpu.
  const double cpu0 = benchtiming::ProcessCpuSeconds();
  const double wall = Seconds([&] {
    xmlSAXHandler sax{};
    // This mark makes libxml2 treat the handler as a SAX2 one. With every callback left null, the
    // parser checks the text but builds no tree.
    sax.initialized = XML_SAX2_MAGIC;
    xmlSAXUserParseMemory(&sax, nullptr, xml.data(), static_cast<int>(xml.size()));
    // compress2 reads size as the room in packed and leaves the compressed length in it.
    uLongf size = packed.size();
    compress2(packed.data(), &size, w.rawPixels.data(), w.rawPixels.size(), 6);
    benchmark::DoNotOptimize(size);
  });
  cpu = benchtiming::ProcessCpuSeconds() - cpu0;
  return wall;
}

// A whole compile at 60k and 96k buttons (the argument is the buttons per page
// of 200 pages). The floor is measured in every iteration, just before the
// compile, so that both see the same load on the machine; the ratio is of the
// medians.
void BM_Compile(benchmark::State& state) {
  // The files are generated, and the XML is loaded for the floor, before the loop starts; the
  // compile itself reads the file from disk.
  const Workload& w = Get(static_cast<int>(state.range(0)));
  const fs::path out = w.dir / "default.bin";
  std::ifstream in(w.xml, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> packed(compressBound(w.rawPixels.size()));
  std::vector<double> times, floors, cpus, floorCpus;
  for (auto _ : state) {
    double floorCpu = 0;
    floors.push_back(Floor(w, xml, packed, floorCpu));
    floorCpus.push_back(floorCpu);
    binforge::JobResult r;
    const double cpu0 = benchtiming::ProcessCpuSeconds();
    times.push_back(Seconds([&] {
      std::atomic<int> progress{0};
      r = binforge::RunJob(w.xml.c_str(), out.c_str(), "TX1400", 0, &progress);
    }));
    cpus.push_back(benchtiming::ProcessCpuSeconds() - cpu0);
    // Only the compile is reported as the iteration's time; the floor runs inside the loop too,
    // but reaches the results through the counters alone.
    state.SetIterationTime(times.back());
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
  }
  state.counters["buttons"] = static_cast<double>(w.buttons);
  state.counters["binary_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["xml_MB"] = static_cast<double>(xml.size()) / 1e6;
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
// UseManualTime is what makes the library take the times set in the loop. Five iterations make
// each median the third value in order.
BENCHMARK(BM_Compile)->Arg(300)->Arg(480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The peak memory a compile adds, over the size of its XML, at 60k and 96k
// buttons: each compile runs in a child process of its own.
void BM_CompilePeakMemory(benchmark::State& state) {
  const Workload& w = Get(static_cast<int>(state.range(0)));
  const fs::path out = w.dir / "default.bin";
  std::vector<double> peaks;
  for (auto _ : state) {
    // The child hands back one number, so the job's own error text is lost with it and a negative
    // value is all that tells of a failure.
    const long long peak = benchtiming::PeakGrowthInChild([&] {
      std::atomic<int> progress{0};
      return binforge::RunJob(w.xml.c_str(), out.c_str(), "TX1400", 0, &progress).ok;
    });
    if (peak < 0) {
      state.SkipWithError("the compile failed");
      return;
    }
    peaks.push_back(static_cast<double>(peak));
  }
  // The size is asked of the file system, so this benchmark never loads the XML into the parent.
  const double xml = static_cast<double>(fs::file_size(w.xml));
  state.counters["buttons"] = static_cast<double>(w.buttons);
  state.counters["xml_MB"] = xml / 1e6;
  state.counters["peak_MB"] = Median(peaks) / 1e6;
  state.counters["peak_over_xml"] = Median(peaks) / xml;
}
// The time shown also covers starting the child and waiting for it; the result that counts is in
// the counters.
BENCHMARK(BM_CompilePeakMemory)->Arg(300)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
