// The page canvas with a full configuration: 16 pages of 255 buttons with
// two-line labels and 64 x 64 PNG pictures with colour-key transparency, in
// a 1920 x 1080 window at zoom index 2. Needs a display (xvfb-run -a).
#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/mstream.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FakeViewDocument.h"
#include "model/datamodel/ImageSource.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"

namespace {

constexpr int PAGES = 16;
constexpr int BUTTONS = 255;

// Saving needs the PNG handler, so wxInitAllImageHandlers must have run before. The variant shifts
// red and green to make the pictures differ: variant 1 has red 133 and green 187 at the centre (32
// + 32 * 2 is 96, plus 37 and 91).
std::vector<std::uint8_t> MakePng(int variant) {
  wxImage image(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A magenta key colour around a coloured disc.
      const int dx = x - 32, dy = y - 32;
      // 900 is 30 squared: the disc reaches from 2 to 62 on each axis, and everything outside it
      // gets the key colour.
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

struct tagCanvasFixture {
  CFakeViewDocument doc;
  wxFrame* frame = nullptr;
  CPageView* view = nullptr;
  std::vector<CPageElement*> pages;

  tagCanvasFixture() {
    CDataManager& m = *doc.GetDataManager();
    std::vector<std::unique_ptr<CImageSource>> pictures;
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
    // This has to stay the magenta that MakePng paints around the disc, or the key would no longer
    // match those pixels.
    key.color = tagColor(255, 255, 0, 255);
    for (int p = 0; p < PAGES; ++p) {
      CPageElement* page = m.CreatePage();
      page->SetLabel("Page " + std::to_string(p));
      device->AddPage(page);
      pages.push_back(page);
      for (int b = 0; b < BUTTONS; ++b) {
        CButtonElement* button = m.CreateButton();
        // Sixteen pictures serve all 4,080 buttons. Adding the page number shifts the order, so
        // button 15 shows picture 15 on page 0 but picture 2 on page 3.
        button->SetImage(pictures[static_cast<std::size_t>((p + b) % 16)].get());
        button->SetTransparency(key);
        button->SetLabel("Line " + std::to_string(b) + "\r\nPage " + std::to_string(p));
        // 17 columns by 15 rows hold exactly 255 buttons; the last one is at (576, 420).
        button->SetPosition(tagPosition{(b % 17) * 36, (b / 17) * 30});
        page->AddItem(button);
      }
    }
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1920, 1080));
    view = new CPageView(frame, &doc);
    frame->Show();
    view->SetZoomIndex(2);
    for (CPageElement* page : pages) view->ShowPage(page, device);
    // Selecting the first page and scrolling to the origin comes after all pages are shown, so the
    // benchmarks begin from a known view.
    view->SelectPage(0, true);
    view->Scroll(0, 0);
  }
  ~tagCanvasFixture() {
    // Destroy only queues a frame for deletion. Pending events are run here, while the document
    // that the view points to still exists.
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // One frame of the double-buffered paint: everything visible drawn into
  // an off-screen bitmap of the window's size.
  void PaintFrame(wxBitmap& buffer) {
    wxMemoryDC dc(buffer);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    // Declared after the DC, so it is destroyed first and its drawing reaches the bitmap before
    // the DC lets go of it.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // The clip is the full window for every caller, so a drag step also pays for a complete
    // repaint.
    canvas::tagCanvasRect visible{0, 0, 1920, 1080};
    DrawWithClip(gc.get(), visible);
  }
  void DrawWithClip(wxGraphicsContext* gc, const canvas::tagCanvasRect& clip) {
    view->DrawCanvas(gc, clip);
  }
};

// Benchmark functions receive only their state, so main passes the fixture through this pointer.
// It is valid only while the benchmarks run.
tagCanvasFixture* g_fixture = nullptr;

void BM_FullRepaint(benchmark::State& state) {
  wxBitmap buffer(1920, 1080, 24);
  g_fixture->PaintFrame(buffer);  // fills the picture caches once
  for (auto _ : state) g_fixture->PaintFrame(buffer);
}
// A frame takes a few milliseconds: a short run on a shared machine is
// mostly noise (one busy second moves its mean by a quarter), so the
// figure is the median of five runs of two seconds each.
BENCHMARK(BM_FullRepaint)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DragOver100Steps(benchmark::State& state) {
  CPageView* view = g_fixture->view;
  CPageWidget* page = view->GetPageWidget(0);
  CWidget* widget = page->GetChild(0);
  std::unique_ptr<COleDragObject> payload = widget->GetDragObject(tagKeyModifiers{});
  payload->Set(static_cast<wxWindow*>(view), page->GetPage(), widget, 5, 5, 2);
  wxBitmap buffer(1920, 1080, 24);
  double worst = 0, total = 0;
  int steps = 0;
  for (auto _ : state) {
    view->DoDragEnter(payload.get(), tagDropPoint{100, 100});
    // The pointer moves from (100, 100) to (793, 496), which stays inside the window.
    for (int step = 0; step < 100; ++step) {
      // The framework times all 100 steps as one iteration, so single steps need their own clock.
      // Each covers the drag-over call and the repaint after it.
      const auto start = std::chrono::steady_clock::now();
      view->DoDragOver(payload.get(), tagDropPoint{100 + step * 7, 100 + step * 4});
      g_fixture->PaintFrame(buffer);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      worst = std::max(worst, ms);
      total += ms;
      ++steps;
    }
    // Leaving ends the drag, so the next iteration can enter again with the same payload.
    view->DoDragLeave();
  }
  state.counters["worst_step_ms"] = worst;
  // Three iterations give 300 steps to average over; the test avoids a division by zero if none
  // ran.
  state.counters["mean_step_ms"] = steps ? total / steps : 0.0;
}
BENCHMARK(BM_DragOver100Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAll255(benchmark::State& state) {
  CPageWidget* page = g_fixture->view->GetPageWidget(0);
  for (auto _ : state) {
    // Clearing the selection is timed along with SelectAll here.
    page->SelectWidget(nullptr);
    benchmark::DoNotOptimize(page->SelectAll());
  }
}
BENCHMARK(BM_SelectAll255)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  // A missing or empty DISPLAY ends the program with 0, so a headless run does not count as a
  // failure.
  if (!display || !*display) {
    std::fprintf(stderr, "bench_editor_canvas needs a display (xvfb-run -a)\n");
    return 0;
  }
  static char name[] = "bench_editor_canvas";
  // wxWidgets gets an argument list of its own; the real one, with the benchmark flags, goes to
  // benchmark::Initialize.
  static char* wxArgv[] = {name, nullptr};
  int wxArgc = 1;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  benchmark::Initialize(&argc, argv);
  {
    // The inner block destroys the fixture, and with it the frame, before wxWidgets is shut down
    // below.
    tagCanvasFixture fixture;
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    g_fixture = nullptr;
  }
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
