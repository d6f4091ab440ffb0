// Rebuilding the device tree of 200 devices with 30 pages each, as the
// document asks after a merge, and following one command on that tree.
// The wx benchmarks need a display (xvfb-run); without one they report an
// error and the headless ones still run.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <memory>

#include "TreeTestUtil.h"
#include "model/undoredo/DeviceCommands.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace treetest;

namespace {

constexpr int kDevices = 200;
constexpr int kPages = 30;

void BuildLargeProject(CDataManager& m) {
  Project small;
  small.Build(m);
  for (int d = 0; d < kDevices; ++d) {
    // The last argument is true for 29 of the 200 devices (0, 7, up to 196) and for 6 of each
    // device's 30 pages (4, 9, up to 29).
    CDeviceElement* device = AddDevice(m, "Device " + std::to_string(d), 0, d % 7 == 0);
    for (int p = 0; p < kPages; ++p) AddPage(m, device, "Page " + std::to_string(p), p % 5 == 4);
  }
}

void BM_RebuildTreeCore(benchmark::State& state) {
  FakeDocument doc;
  BuildLargeProject(doc.m);
  FakeTree tree;
  CDeviceView view(&tree);
  // The view gets its document before the clock starts, so the loop measures rebuilds alone.
  view.OnInitialUpdate(&doc);
  for (auto _ : state) {
    view.RebuildTree();
    benchmark::DoNotOptimize(tree.Count());
  }
  state.counters["items"] = static_cast<double>(tree.Count());
  // Detached while the tree and the document still exist.
  view.Detach();
}
BENCHMARK(BM_RebuildTreeCore)->Unit(benchmark::kMillisecond);

bool g_wx = false;

// Starts wxWidgets on first need and only once. A failed start is remembered, so later callers get
// false without another attempt.
bool WxReady() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    static int argc = 1;
    static char name[] = "bench_editor_devicetree";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    g_wx = wxEntryStart(argc, argv);
    if (g_wx) wxTheApp->OnInit();
  }
  return g_wx;
}

struct WxTree {
  WxTree() {
    BuildLargeProject(doc.m);
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 600));
    tree = new CDeviceTreeWindow(frame, &doc);
    frame->Show();
  }
  // Deleting the frame takes its child tree window along at once, while the document is still
  // alive.
  ~WxTree() { delete frame; }
  FakeDocument doc;
  wxFrame* frame = nullptr;
  CDeviceTreeWindow* tree = nullptr;
};

void BM_RebuildTreeWx(benchmark::State& state) {
  if (!WxReady()) {
    state.SkipWithError("no display");
    return;
  }
  WxTree w;
  for (auto _ : state) {
    w.tree->GetView().RebuildTree();
    benchmark::DoNotOptimize(w.tree->GetCount());
  }
  state.counters["items"] = static_cast<double>(w.tree->GetCount());
}
BENCHMARK(BM_RebuildTreeWx)->Unit(benchmark::kMillisecond);

// A device cut from the middle and its Undo, each followed by the tree.
void BM_CutAndUndoWx(benchmark::State& state) {
  if (!WxReady()) {
    state.SkipWithError("no display");
    return;
  }
  WxTree w;
  // The pointer is fetched once and used in every pass, which relies on Undo putting the same
  // element back.
  CDeviceElement* middle = w.doc.m.GetDeviceAt(kDevices / 2, false);
  for (auto _ : state) {
    auto owned = std::make_unique<CDeviceCutCommand>(middle, &w.doc.m);
    // The history takes ownership of the command in the next step, so a plain pointer is kept for
    // the hint and the update.
    CCommand* cut = owned.get();
    if (!w.doc.history->ExecuteCommand(std::move(owned), true)) {
      state.SkipWithError("cut refused");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    w.doc.UpdateAllViewsAndProperties(nullptr, cut->GetHint(), cut);
    // Undo comes last so that the next pass finds the device in place again.
    w.doc.history->Undo();
  }
}
BENCHMARK(BM_CutAndUndoWx)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // True only if a wx benchmark ran and the start succeeded; otherwise there is nothing to shut
  // down.
  if (g_wx) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}
