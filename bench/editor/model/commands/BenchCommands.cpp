// Speed of the edit commands on the large generated configuration: a
// device cut with Undo and Redo, a selection cut of 200 referenced buttons,
// copy and paste of a whole device, 50 recorded cuts then Clear, and 50 cuts
// of buttons referred to from keys and other buttons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "ConfigGenerator.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "BenchTiming.h"

namespace {

using benchtiming::Median;

const GeneratorShape kShape;

std::filesystem::path ImageFolder() {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / "kp_bench_commands";
    std::filesystem::remove_all(f);
    WriteGeneratorImages(f, kShape);
    return f;
  }();
  return folder;
}

struct Loaded {
  Loaded() {
    BuildGeneratedConfiguration(m, ImageFolder(), kShape);
    m.PostLoad();
    history = std::make_unique<CCommandList>(&m, 50);
  }
  ~Loaded() { history.reset(); }
  CDataManager m;
  std::unique_ptr<CCommandList> history;
};

bool Submit(CCommandList& history, std::unique_ptr<CCommand> c) {
  return static_cast<bool>(history.ExecuteCommand(std::move(c), true));
}

void BM_DeviceCutUndoRedo(benchmark::State& state) {
  Loaded l;
  CDeviceElement* device = l.m.GetDeviceAt(20, false);
  for (auto _ : state) {
    Submit(*l.history, std::make_unique<CDeviceCutCommand>(device, &l.m));
    l.history->Undo();
    l.history->Redo();
    state.PauseTiming();
    l.history->Undo();
    l.history->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeviceCutUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectionCutOf200ReferencedButtons(benchmark::State& state) {
  Loaded l;
  CPageElement* page = l.m.GetDeviceAt(0, false)->GetPage(0, false);
  CItemArray buttons;
  for (int i = 0; i < 200; ++i) {
    CButtonElement* b = l.m.CreateButton();
    page->AddItem(b);
    buttons.push_back(b);
  }
  CKeyElement* key = l.m.GetDeviceAt(1, false)->GetKey(0);
  for (auto _ : state) {
    state.PauseTiming();
    // Each button gets an alias; the cut's broadcast drops them again.
    for (CItemElement* b : buttons) {
      CAliasAction* a = l.m.CreateAliasAction();
      a->SetAliasType(ALIAS_BUTTON);
      a->SetButton(static_cast<CButtonElement*>(b));
      key->GetActionList()->AddAction(a);
    }
    state.ResumeTiming();
    Submit(*l.history, std::make_unique<CMulSelCutCommand>(buttons, page));
    state.PauseTiming();
    l.history->Undo();
    l.history->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectionCutOf200ReferencedButtons)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyAndPasteWholeDevice(benchmark::State& state) {
  Loaded l;
  CClipboard clipboard;
  clipboard.Attach(&l.m);
  CDeviceElement* device = l.m.GetDeviceAt(5, false);
  for (auto _ : state) {
    l.m.CopyToClipboard(device);
    auto pasted = l.m.PasteFromClipboard();
    auto* copy = static_cast<CDeviceElement*>(pasted->GetAt(0));
    Submit(*l.history, std::make_unique<CDevicePasteCommand>(copy, device, &l.m));
    benchmark::DoNotOptimize(copy->GetPageCount(true));
  }
  l.history->Clear();
  clipboard.Detach(&l.m);
}
BENCHMARK(BM_CopyAndPasteWholeDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FiftyRecordedCutsThenClear(benchmark::State& state) {
  Loaded l;
  int device = 0;
  for (auto _ : state) {
    CPageElement* page = l.m.GetDeviceAt(device++, false)->GetPage(1, false);
    for (int i = 0; i < 50; ++i) {
      CItemElement* item = page->GetItem(0, false);
      Submit(*l.history, std::make_unique<CButtonCutCommand>(item, page));
    }
    l.history->Clear();
  }
}
BENCHMARK(BM_FiftyRecordedCutsThenClear)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with every cut button referenced: each cut then broadcasts the
// removal, which asks the actions listed under the button.
void BM_FiftyRecordedCutsOfReferencedButtonsThenClear(benchmark::State& state) {
  Loaded l;
  int device = 0;
  CKeyElement* key = l.m.GetDeviceAt(39, false)->GetKey(0);
  for (auto _ : state) {
    state.PauseTiming();
    CPageElement* page = l.m.GetDeviceAt(device++, false)->GetPage(2, false);
    for (int i = 0; i < 50; ++i) {
      CAliasAction* a = l.m.CreateAliasAction();
      a->SetAliasType(ALIAS_BUTTON);
      a->SetButton(static_cast<CButtonElement*>(page->GetItem(i, false)));
      key->GetActionList()->AddAction(a);
    }
    state.ResumeTiming();
    for (int i = 0; i < 50; ++i) {
      CItemElement* item = page->GetItem(0, false);
      Submit(*l.history, std::make_unique<CButtonCutCommand>(item, page));
    }
    l.history->Clear();
  }
}
BENCHMARK(BM_FiftyRecordedCutsOfReferencedButtonsThenClear)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 50 cuts of buttons that actions refer to, two aliases each: one on a hard
// key, one on a button of another device's page (whose list the removal
// finds through its page). Every iteration takes a fresh page of the
// 48k-button project; the figure is the median of the 50 cuts, in ms.
void BM_FiftyCutsReferredToFromKeysAndButtons(benchmark::State& state) {
  Loaded l;
  CKeyElement* key = l.m.GetDeviceAt(39, false)->GetKey(0);
  CPageElement* referring = l.m.GetDeviceAt(38, false)->GetPage(0, false);
  std::vector<double> times;
  int device = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CPageElement* page = l.m.GetDeviceAt(device++, false)->GetPage(3, false);
    for (int i = 0; i < 50; ++i) {
      auto* target = static_cast<CButtonElement*>(page->GetItem(i, false));
      for (CActionListProperty* list :
           {key->GetActionList(),
            static_cast<CButtonElement*>(referring->GetItem(i, false))->GetActionList()}) {
        CAliasAction* a = l.m.CreateAliasAction();
        a->SetAliasType(ALIAS_BUTTON);
        a->SetButton(target);
        list->AddAction(a);
      }
    }
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
      CItemElement* item = page->GetItem(0, false);
      Submit(*l.history, std::make_unique<CButtonCutCommand>(item, page));
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.SetIterationTime(times.back());
    state.PauseTiming();
    // Every cut dropped both aliases of its button.
    if (key->GetActionList()->GetActionCount() != 0) state.SkipWithError("aliases left behind");
    l.history->Clear();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["per_cut_ms"] = Median(times) * 1000 / 50;
}
BENCHMARK(BM_FiftyCutsReferredToFromKeysAndButtons)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
