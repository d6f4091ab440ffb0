// The gallery browser over a gallery of 1,000 images and 300 buttons: from
// the open command to the first painted screen of " All", and scrolling the
// image list through all 1,000 images one screen at a time (each frame
// should stay within 16 ms). Needs a display (xvfb-run -a).
#include <benchmark/benchmark.h>
#include <wx/bookctrl.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/GallerySeed.h"
#include "gallery/tools/OdbcSandbox.h"
#include "gallery/ui/GalleryWindow.h"
#include "misc/EditorRegistry.h"

namespace fs = std::filesystem;
using namespace gallery;
using Clock = std::chrono::steady_clock;

namespace {

// Times the gallery browser up to a real paint without a wx main loop: main starts wx by hand and
// the benchmarks pump events themselves. The gallery is seeded under the temp folder, which the
// host class presents as the application's folder. OpenOnAll ties the image list's paint event to
// a flag of the caller, and PumpUntilPainted runs the toolkit until that flag is set. The manager
// is created in main before the benchmarks, which only fetch it.
class CBenchHost : public CGalleryHost {
 public:
  explicit CBenchHost(fs::path app) : m_app(std::move(app)) {}
  fs::path GetAppPath() override { return m_app; }

 private:
  fs::path m_app;
};

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Lets the toolkit run until the window has painted (or a second passed).
void PumpUntilPainted(const bool& painted) {
  // A flag that is already set returns at once, so a paint forced by Update() costs no pumping.
  // The limit of one second keeps a list that never paints from hanging the run; the flag then
  // stays false.
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (!painted && Clock::now() < until) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

CGalleryPropSheet* OpenOnAll(bool& painted) {
  CGalleryManager* m = CGalleryManager::GetInstance(false);
  m->Show(false);
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  if (!sheet) return nullptr;
  CODBitmapsListBox* list = sheet->GetBitmapPage()->GetList();
  // The flag is captured by reference, so it must outlive the list's paint events; the benchmarks
  // keep it in the iteration that also closes the browser. Skip() passes the event on to the
  // list's own paint handling.
  list->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& e) {
    painted = true;
    e.Skip();
  });
  return sheet;
}

void CloseBrowser() {
  CGalleryManager::GetInstance(false)->Show(false);
  // Lets events queued by the closing run now, so that they do not fall into the next iteration's
  // time.
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

void BM_OpenBrowserToFirstPaint(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    bool painted = false;
    const auto start = Clock::now();
    CGalleryPropSheet* sheet = OpenOnAll(painted);
    if (!sheet) {
      state.SkipWithError("no browser");
      return;
    }
    sheet->Update();
    PumpUntilPainted(painted);
    const double ms = Ms(start);
    worst = std::max(worst, ms);
    // The library takes seconds here: 25 ms is passed as 0.025.
    state.SetIterationTime(ms / 1000.0);
    if (!painted) state.SkipWithError("the list never painted");
    if (sheet->GetBitmapPage()->GetList()->GetItemCount() != 1000)
      state.SkipWithError("not all images listed");
    state.PauseTiming();
    CloseBrowser();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_OpenBrowserToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ScrollAllImages(benchmark::State& state) {
  double worst = 0, total = 0;
  int frames = 0, madeAhead = 0, decodes = 0;
  for (auto _ : state) {
    bool painted = false;
    CGalleryPropSheet* sheet = OpenOnAll(painted);
    if (!sheet) {
      state.SkipWithError("no browser");
      return;
    }
    PumpUntilPainted(painted);
    CODBitmapsListBox* list = sheet->GetBitmapPage()->GetList();
    const std::size_t count = list->GetItemCount();
    // One screen of rows: with 8 visible, the loop visits rows 0, 8 and so on to 992, which makes
    // 125 frames. The minimum of 1 keeps the loop advancing when no row is visible.
    const std::size_t step = std::max<std::size_t>(1, list->GetVisibleRowsEnd() - list->GetVisibleRowsBegin());
    for (std::size_t row = 0; row < count; row += step) {
      painted = false;
      const auto start = Clock::now();
      list->ScrollToRow(row);
      list->Update();
      PumpUntilPainted(painted);
      const double ms = Ms(start);
      worst = std::max(worst, ms);
      total += ms;
      ++frames;
    }
    // Read before the browser closes, as the list comes from its sheet; both sums run over all
    // iterations.
    madeAhead += list->GetLoader().GetMadeCount();
    decodes += list->GetDecodeCount();
    state.PauseTiming();
    CloseBrowser();
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
  // Thumbnails shown, and those of them the loader had made ahead.
  state.counters["thumbnails"] = decodes;
  state.counters["made_ahead"] = madeAhead;
  state.counters["worst_frame_ms"] = worst;
  state.counters["mean_frame_ms"] = frames ? total / frames : 0.0;
}
// Without manual time the reported time also covers opening the browser; the frame counters cover
// the scroll steps alone.
BENCHMARK(BM_ScrollAllImages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "bench_gallery_window needs a display (xvfb-run -a)\n");
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / "kp_bench_gallery_window";
  const fs::path app = root / "app";
  fs::remove_all(root);
  // The window keeps its place and selection in a settings file of its own.
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  CEditorRegistry::SetRegistryFile(root / "config" / "registry.ini");
  galgen::SetUpPrivateOdbc(root / "odbc", app);
  SetGalleryHost(std::make_shared<CBenchHost>(app));
  std::string error;
  if (!galgen::SeedLargeGallery(app / "Gallery", 1000, 20, 300, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  static char name[] = "bench_gallery_window";
  // wx gets an argument list of its own, so the benchmark flags in argv reach
  // benchmark::Initialize untouched.
  static char* wxArgv[] = {name, nullptr};
  int wxArgc = 1;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  InstallGalleryWindow([]() -> wxWindow* { return nullptr; });
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  if (!m->Initialize()) {
    std::fprintf(stderr, "the bench gallery does not load\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The manager goes first, while wx is still up. Pending events need the app object, which
  // wxEntryCleanup destroys, so they are processed before it.
  CGalleryManager::DestroyInstance();
  SetGalleryWindowHost(nullptr);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
