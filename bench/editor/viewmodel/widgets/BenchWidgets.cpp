// Page widget speed on a full page (255 buttons): select-all, the hit test
// of a click, a click with Shift spanning the page, and the drop decision
// of a drag-over step.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/widgets/MulSelWidget.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetFactory.h"
#include "viewmodel/widgets/WidgetView.h"

namespace {

// Every answer is fixed and every repaint or status request is dropped, so the timings hold the
// widgets' own work and no drawing.
class CQuietView : public IWidgetView {
 public:
  int GetZoomIndex() const override { return 3; }
  void InvalidateWidgetRect(const tagCanvasRect&) override {}
  void ShowPositionInStatusBar(int, int, int, int, bool) override {}
  void ShowTextInStatusBar(const std::string&) override {}
  void ShowKindInStatusBar(int) override {}
  void RequestRefresh() override {}
  void GetGridDisplay(bool& show, bool& onTop) const override { show = onTop = false; }
  bool IsBorderShown() const override { return false; }
  bool IsSnapActive() const override { return false; }
};

// 255 buttons of 24 x 24 on a grid of 20 columns.
struct tagFullPage {
  tagFullPage() {
    device = manager.CreateDevice(false);
    manager.AppendDevice(device);
    page = manager.CreatePage();
    device->AddPage(page);
    for (int i = 0; i < 255; ++i) {
      CButtonElement* b = manager.CreateButton();
      // The pitch of 32 x 36 leaves gaps of 8 and 12 between the buttons, so none overlap. Button
      // 254 falls in column 14 of row 12, at (448, 432).
      b->SetPosition({(i % 20) * 32, (i / 20) * 36});
      b->SetDimension({24, 24});
      b->SetLabel("Line one\r\nLine two");
      page->AddItem(b);
    }
    widget = std::make_unique<CPageWidget>(device, page, &view);
    widget->SetOrigin({0, 0});
    widget->SetSelected(true);
  }
  // The widget goes first, then the factory's shared instance. Both go while the manager, page and
  // view still exist, since members are destroyed only after this body has run.
  ~tagFullPage() {
    widget.reset();
    CWidgetFactory::DestroyInstance();
  }
  CDataManager manager;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CQuietView view;
  std::unique_ptr<CPageWidget> widget;
};

void BM_SelectAll255(benchmark::State& state) {
  tagFullPage full;
  for (auto _ : state) {
    benchmark::DoNotOptimize(full.widget->SelectAll());
    // Dropping the selection is kept off the clock, so each pass selects from the same state and
    // only SelectAll is measured.
    state.PauseTiming();
    full.widget->SetSelectedIndex(-1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAll255)->Unit(benchmark::kMillisecond);

void BM_HitTest255(benchmark::State& state) {
  tagFullPage full;
  const tagPosition inner = full.widget->GetFrame().GetInnerOrigin();
  // The strides of 37 and 53 wrap at different widths, so neighbouring passes test distant points:
  // i = 35 gives the offset (15, 895).
  int i = 0;
  for (auto _ : state) {
    // Points spread over the page, most of them between buttons.
    const tagPosition p{inner.x + (i * 37) % 1280, inner.y + (i * 53) % 960};
    benchmark::DoNotOptimize(full.widget->GetWidgetIndexAt(p));
    ++i;
  }
}
BENCHMARK(BM_HitTest255)->Unit(benchmark::kMicrosecond);

void BM_ShiftSpanWholePage(benchmark::State& state) {
  tagFullPage full;
  const CWidget* first = full.widget->GetChild(0);
  const CWidget* last = full.widget->GetChild(254);
  tagKeyModifiers shift;
  shift.shift = true;
  for (auto _ : state) {
    // Each pass starts again from the first button, so the Shift click has the whole page to span.
    // This reset is part of the measured time.
    full.widget->SetSelectedIndex(0);
    bool mayDrag = false;
    // One pixel in from the corner puts the click inside the last button.
    full.widget->SelectAt(shift, {last->GetScreenPos().x + 1, last->GetScreenPos().y + 1}, mayDrag);
    benchmark::DoNotOptimize(first);
  }
}
BENCHMARK(BM_ShiftSpanWholePage)->Unit(benchmark::kMillisecond);

void BM_DragOverSelection(benchmark::State& state) {
  tagFullPage full;
  // The selection must be made before the payload, which is taken from the multiple-selection
  // widget and then reused for all passes.
  full.widget->SelectAll();
  auto payload = full.widget->GetMulSelWidget()->GetDragObject(tagKeyModifiers{});
  const tagPosition inner = full.widget->GetFrame().GetInnerOrigin();
  int i = 0;
  for (auto _ : state) {
    bool pageLevel = false;
    // The point walks a diagonal from offset 10 to 109 and then starts over, so consecutive steps
    // differ.
    const tagPosition p{inner.x + 10 + i % 100, inner.y + 10 + i % 100};
    // Both calls are timed together, so the figure is the cost of one whole drag-over step.
    benchmark::DoNotOptimize(full.widget->CanAcceptDrop(payload.get(), p));
    benchmark::DoNotOptimize(full.widget->DragOverAt(payload.get(), p, pageLevel));
    ++i;
  }
}
BENCHMARK(BM_DragOverSelection)->Unit(benchmark::kMicrosecond);

}  // namespace

// No wxApp is started: the widgets run against CQuietView alone.
BENCHMARK_MAIN();
