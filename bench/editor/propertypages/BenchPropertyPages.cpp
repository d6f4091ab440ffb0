// The properties window with its real sheet windows shown: selection
// changes across the sheets, and a label keystroke previewed on a canvas of
// 16 pages of 255 buttons (the preview and the repaint it causes). Needs a
// display (xvfb-run -a).
#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "FakeViewDocument.h"
#include "misc/EditorRegistry.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/core/LabelPage.h"
#include "propertypages/ui/SheetWindow.h"
#include "views/canvas/PageView.h"

namespace {

// Builds one document, frame and canvas in main, then lets three benchmarks drive the same
// property sheet manager through them. A benchmark calls Select, which stores the wanted kind,
// page and element in a small view object and asks the manager to update; the manager reads them
// back through that view's getters. Label text goes the other way, from the label page through the
// view to the canvas. The fixture is shared, so what one benchmark selects is still selected when
// the next one begins.
constexpr int PAGES = 16;
constexpr int BUTTONS = 255;

// The canvas's selection as the manager reads it, set by the benchmark.
class CBenchView : public IPropertySelectionView {
 public:
  CBenchView(CPageView* canvas, IViewDocument* document) : m_canvas(canvas), m_document(document) {}
  int GetPropertyViewKind() const override { return VIEWKIND_CANVAS; }
  int GetPropertySelectionKind() const override { return kind; }
  void GetPropertySelection(CDeviceElement*& d, CPageElement*& p, CDataElement*& e) const override {
    d = device;
    p = page;
    e = element;
  }
  void PreviewPropertyLabel(CDataElement* e, const std::string& text) override {
    m_canvas->PreviewPropertyLabel(e, text);
  }
  IViewDocument* GetPropertyDocument() const override { return m_document; }
  int kind = 0;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;

 private:
  CPageView* m_canvas;
  IViewDocument* m_document;
};

class CQuiet : public IPropertyMessages {
 public:
  void ShowPropertyMessage(const std::string&) override {}
};

struct tagFixture {
  CFakeViewDocument doc;
  wxFrame* frame = nullptr;
  CPageView* view = nullptr;
  CDeviceElement* device = nullptr;
  std::vector<CPageElement*> pages;
  CPanelElement* panel = nullptr;
  std::unique_ptr<CBenchView> selection;
  CQuiet quiet;

  tagFixture() {
    CDataManager& m = *doc.GetDataManager();
    device = m.CreateDevice(false);
    device->SetLabel("Bench");
    m.AppendDevice(device);
    for (int p = 0; p < PAGES; ++p) {
      CPageElement* page = m.CreatePage();
      page->SetLabel("Page " + std::to_string(p));
      device->AddPage(page);
      pages.push_back(page);
      for (int b = 0; b < BUTTONS; ++b) {
        CButtonElement* button = m.CreateButton();
        button->SetLabel("Line " + std::to_string(b) + "\r\nPage " + std::to_string(p));
        // The 255 buttons fill 17 columns and 15 rows: button 254 falls in column 16, row 14, so
        // at (576, 420). A 34 x 28 button in a 36 x 30 cell leaves a gap of 2, so none overlap.
        button->SetPosition(tagPosition{(b % 17) * 36, (b / 17) * 30});
        button->SetDimension(tagDimension{34, 28});
        page->AddItem(button);
      }
    }
    // The panel joins page 0 after its buttons, so the indexes 0 to 254 that the benchmarks pass
    // to GetItem still mean buttons.
    panel = m.CreatePanel();
    panel->SetDimension(tagDimension{100, 40});
    pages[0]->AddItem(panel);
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1920, 1080));
    view = new CPageView(frame, &doc);
    frame->Show();
    view->SetZoomIndex(2);
    for (CPageElement* page : pages) view->ShowPage(page, device);
    view->SelectPage(0, true);
    RegisterPropertySheetWindows(frame);
    CPropSheetMgr* mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&quiet);
    mgr->CreateSheets();
    mgr->Show(true);
    selection = std::make_unique<CBenchView>(view, &doc);
    mgr->SetActiveView(selection.get(), 1);
  }
  // The body runs while the members still exist, which matters because the canvas and the manager
  // were given pointers to doc, selection and quiet. Destroy only schedules the frame for
  // deletion; processing the pending events deletes it here, with its canvas, and not after the
  // document is gone.
  ~tagFixture() {
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    CPropSheetMgr::DestroyInstance();
  }
  // Sets every field before the update, because the manager reads them during it. The device stays
  // set even for kind 0, where page and element are null.
  void Select(int kind, CPageElement* page, CDataElement* element) {
    selection->kind = kind;
    selection->device = device;
    selection->page = page;
    selection->element = element;
    CPropSheetMgr::GetInstance()->UpdatePropertySheet();
  }
};

tagFixture* g_fixture = nullptr;

// 1,000 selection changes: button, panel, page, nothing, in turn, each
// showing another sheet (label page in front).
void BM_SelectionChanges1000(benchmark::State& state) {
  tagFixture& f = *g_fixture;
  CPropSheetMgr* mgr = CPropSheetMgr::GetInstance();
  // Done before the clock starts, so the timed changes load the label page without paying for the
  // switch to it.
  for (int kind : {1, 2, 3}) {
    CPropertiesPropSheet* sheet = mgr->GetSheet(kind);
    sheet->SetActivePageKind(PAGEKIND_LABEL);
  }
  double total = 0;
  int changes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
      switch (i % 4) {
        case 0:
          // Here i is a multiple of 4, which shares no factor with 255, so the 250 button
          // selections of a pass use 250 different buttons: 0, 4 and so on to 252, then 1 at i =
          // 256.
          f.Select(2, f.pages[0], f.pages[0]->GetItem(i % BUTTONS, false));
          break;
        case 1:
          f.Select(3, f.pages[0], f.panel);
          break;
        case 2:
          // With i at 2, 6, 10, 14, 18 and so on, the remainder by 16 cycles through pages 2, 6,
          // 10 and 14.
          f.Select(1, f.pages[static_cast<std::size_t>(i % PAGES)], nullptr);
          break;
        default:
          f.Select(0, nullptr, nullptr);
          break;
      }
    }
    // Inside the timed span, so that work the changes left in the event queue counts towards the
    // mean.
    wxTheApp->ProcessPendingEvents();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    changes += 1000;
  }
  state.counters["mean_change_ms"] = changes ? total / changes : 0.0;
}
BENCHMARK(BM_SelectionChanges1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 changes between buttons: the sheet stays, its page reloads.
void BM_ButtonToButton1000(benchmark::State& state) {
  tagFixture& f = *g_fixture;
  double total = 0;
  int changes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The index wraps from 254 to 0, so each step picks another button than the one before. A pass
    // ends on 999 % 255 = 234 and the next starts on 0, which is a change too.
    for (int i = 0; i < 1000; ++i) f.Select(2, f.pages[0], f.pages[0]->GetItem(i % BUTTONS, false));
    wxTheApp->ProcessPendingEvents();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    changes += 1000;
  }
  state.counters["mean_change_ms"] = changes ? total / changes : 0.0;
}
BENCHMARK(BM_ButtonToButton1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke in the label of a button on the first of 16 pages of 255
// buttons: the preview on the canvas and the full repaint it asks for.
void BM_LabelKeystrokePreview(benchmark::State& state) {
  tagFixture& f = *g_fixture;
  f.Select(2, f.pages[0], f.pages[0]->GetItem(7, false));
  CPropSheetMgr* mgr = CPropSheetMgr::GetInstance();
  mgr->SetActivePage(PAGEKIND_LABEL);
  auto* label = dynamic_cast<CLabelPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
  if (!label) {
    state.SkipWithError("no label page");
    return;
  }
  wxBitmap buffer(1920, 1080, 24);
  std::string text = "Typed";
  for (auto _ : state) {
    // The size is read before the append: 5 for "Typed" adds 'f', then 6 adds 'g'. No step repeats
    // the previous text, and the label grows with the number of iterations.
    text += static_cast<char>('a' + text.size() % 26);
    label->SetEditText(text);
    wxMemoryDC dc(buffer);
    // Declared after dc so that it is destroyed first, while the DC it draws on still exists.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    f.view->DrawCanvas(gc.get(), canvas::tagCanvasRect{0, 0, 1920, 1080});
  }
  label->DropPendingEdits();
}
BENCHMARK(BM_LabelKeystrokePreview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    // The exit code is 0, so a machine without a display counts as skipped and not as failed.
    std::fprintf(stderr, "bench_editor_propertypages needs a display (xvfb-run -a)\n");
    return 0;
  }
  static char name[] = "bench_editor_propertypages";
  // wx gets an argument list of its own, so the benchmark flags in argv do not reach its parser.
  static char* wxArgv[] = {name, nullptr};
  int wxArgc = 1;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  benchmark::Initialize(&argc, argv);
  // The window's position goes to a scratch settings file, not the user's.
  const std::filesystem::path settings =
      std::filesystem::temp_directory_path() / "bench_editor_propertypages.ini";
  CEditorRegistry::SetRegistryFile(settings);
  {
    // The inner scope ends the fixture while wx is still running: its destructor needs wxTheApp to
    // delete the frame.
    tagFixture fixture;
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    g_fixture = nullptr;
  }
  benchmark::Shutdown();
  std::filesystem::remove(settings);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
