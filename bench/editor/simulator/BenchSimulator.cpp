// The simulator's jump between two full pages (255 buttons each, two-line
// labels, 64 x 64 PNG pictures with colour-key transparency): the page's
// layer is taken (made on a first visit) and the 640 x 480 screen drawn
// again, as the window does on each jump. Needs a display (xvfb-run -a).
// KP_DUMP_FRAME=<prefix> writes both pages as <prefix>_p0.png and _p1.png,
// so that builds can be compared for the same pixels.
#include <benchmark/benchmark.h>
#include <wx/mstream.h>
#include <wx/wx.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "simulator/core/SimScreen.h"
#include "simulator/ui/SimDraw.h"
#include "viewmodel/painters/PainterImages.h"

namespace {

constexpr int BUTTONS = 255;

std::vector<std::uint8_t> MakePng(int variant) {
  wxImage image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A magenta key colour around a coloured disc.
      const int dx = x - 32, dy = y - 32;
      if (dx * dx + dy * dy > 900)
        image.SetRGB(x, y, 255, 0, 255);
      else
        image.SetRGB(x, y, (variant * 37 + x * 3) & 255, (variant * 91 + y * 3) & 255, 128);
    }
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

class CQuietHost : public ISimScreenHost, public ISimPoster {
 public:
  void RepaintRect(const tagCanvasRect&) override {}
  void RepaintAll() override {}
  void Post(std::function<void()> call) override { call(); }
};

struct tagTwoPages {
  tagTwoPages() {
    for (int v = 0; v < 16; ++v) {
      auto image = std::make_unique<CImageSource>();
      image->LoadFromBytes(MakePng(v));
      pictures.push_back(std::move(image));
    }
    CDeviceElement* device = m.CreateDevice(false);
    device->SetLabel("Bench");
    m.AppendDevice(device);
    tagTransparency key;
    key.kind = TRANSPARENCY_COLOR;
    key.color = tagColor(255, 255, 0, 255);
    for (int p = 0; p < 2; ++p) {
      CPageElement* page = m.CreatePage();
      device->AddPage(page);
      pages.push_back(page);
      for (int b = 0; b < BUTTONS; ++b) {
        CButtonElement* button = m.CreateButton();
        button->SetImage(pictures[static_cast<std::size_t>((p + b) % 16)].get());
        button->SetTransparency(key);
        button->SetLabel("Line " + std::to_string(b) + "\r\nPage " + std::to_string(p));
        button->SetFont(tagFont("Taviro", 12));
        button->SetPosition(tagPosition{(b % 17) * 36, (b / 17) * 30});
        page->AddItem(button);
      }
    }
    screen = std::make_unique<CSimScreen>(&m, pages[0], host, host);
    screen->Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
  }
  CDataManager m;
  std::vector<std::unique_ptr<CImageSource>> pictures;
  std::vector<CPageElement*> pages;
  CQuietHost host;
  std::unique_ptr<CSimScreen> screen;
};

tagTwoPages* g_pages = nullptr;

void BM_JumpBuildAndRepaint(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    g_pages->screen->OnJump(g_pages->pages[static_cast<std::size_t>(++i % 2)]);
    wxBitmap frame = RenderSimScreenBitmap(*g_pages->screen);
    benchmark::DoNotOptimize(frame.IsOk());
  }
}
BENCHMARK(BM_JumpBuildAndRepaint)->Unit(benchmark::kMillisecond);

// The first visit of a page: its layer is new; its labels were typeset
// for the other screen and are shared.
void BM_FirstVisitBuildAndRepaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CSimScreen fresh(&g_pages->m, g_pages->pages[0], g_pages->host, g_pages->host);
    fresh.Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
    state.ResumeTiming();
    fresh.OnJump(g_pages->pages[1]);
    wxBitmap frame = RenderSimScreenBitmap(fresh);
    benchmark::DoNotOptimize(frame.IsOk());
  }
}
BENCHMARK(BM_FirstVisitBuildAndRepaint)->Unit(benchmark::kMillisecond);

// The same with no label typeset before: the first page the program shows.
void BM_FirstVisitColdTypeset(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ClearLabelTypesetCache();
    CSimScreen fresh(&g_pages->m, g_pages->pages[0], g_pages->host, g_pages->host);
    fresh.Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
    state.ResumeTiming();
    fresh.OnJump(g_pages->pages[1]);
    wxBitmap frame = RenderSimScreenBitmap(fresh);
    benchmark::DoNotOptimize(frame.IsOk());
  }
}
BENCHMARK(BM_FirstVisitColdTypeset)->Unit(benchmark::kMillisecond);

// The two halves: building the layer, and drawing a page already drawn.
void BM_JumpBuildOnly(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) g_pages->screen->OnJump(g_pages->pages[static_cast<std::size_t>(++i % 2)]);
}
BENCHMARK(BM_JumpBuildOnly)->Unit(benchmark::kMillisecond);

void BM_RepaintOnly(benchmark::State& state) {
  for (auto _ : state) {
    wxBitmap frame = RenderSimScreenBitmap(*g_pages->screen);
    benchmark::DoNotOptimize(frame.IsOk());
  }
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "bench_editor_simulator needs a display (xvfb-run -a)\n");
    return 0;
  }
  static char name[] = "bench_editor_simulator";
  static char* wxArgv[] = {name, nullptr};
  int wxArgc = 1;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  benchmark::Initialize(&argc, argv);
  {
    tagTwoPages pages;
    g_pages = &pages;
    // Both layers once, so that the pictures and labels are prepared as
    // they are after the first visit of each page.
    pages.screen->OnJump(pages.pages[1]);
    RenderSimScreenBitmap(*pages.screen);
    if (const char* dump = std::getenv("KP_DUMP_FRAME")) {
      CSimScreen fresh(&pages.m, pages.pages[0], pages.host, pages.host);
      fresh.Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
      RenderSimScreenBitmap(fresh).ConvertToImage().SaveFile(std::string(dump) + "_p0.png",
                                                             wxBITMAP_TYPE_PNG);
      fresh.OnJump(pages.pages[1]);
      RenderSimScreenBitmap(fresh).ConvertToImage().SaveFile(std::string(dump) + "_p1.png",
                                                             wxBITMAP_TYPE_PNG);
    }
    benchmark::RunSpecifiedBenchmarks();
    g_pages = nullptr;
  }
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
