// The action-list editor on a full list (250 actions, one power-sense pair
// among them): loading, one insert, moving one action to the end, deleting
// and restoring a pair. Each should stay well under a frame (16 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/IrAction.h"
#include "propertypages/core/ActionListEditor.h"

namespace {

// Times the editor on a list held in memory, with no window or dialog. Each benchmark builds its
// own Fixture, hands the tree and host to a CActionListEditor and loads the list; commands then
// act on the item that SelectAt chose in the tree. QuietHost answers at once, yes to questions and
// a fresh IR action for an insert, so no time goes to waiting for a user.
class QuietHost : public IActionEditorHost {
 public:
  explicit QuietHost(CDataManager& m) : m_m(m) {}
  CActionProperty* RunInsertDialog(int, const tagActionContext&) override {
    return m_m.CreateIrAction();
  }
  bool RunEditDialog(CActionProperty*, const tagActionContext&) override { return true; }
  std::vector<CActionProperty*> RunChannelMacro(const tagActionContext&,
                                                const std::string&) override {
    return {};
  }
  bool IsShiftDown() const override { return true; }
  bool HasMyDatabaseDevices() const override { return true; }
  void ShowActionMessage(const std::string&) override {}
  bool AskActionQuestion(const std::string&) override { return true; }

 private:
  CDataManager& m_m;
};

struct Fixture {
  explicit Fixture(int count) : host(m) {
    list = m.CreateActionList();
    // Two places are kept for the pair: a count of 250 gives delays at 0 to 247, the start at 248
    // and the end at 249.
    for (int i = 0; i < count - 2; ++i) {
      CDelayAction* d = m.CreateDelayAction();
      d->SetDelay(100 + i);
      list->AddAction(d);
    }
    CPowerSenseAction* start = m.CreatePowerSenseAction();
    CPowerSenseAction* end = m.CreatePowerSenseAction();
    end->SetEnd(1);
    list->AddAction(start);
    list->AddAction(end);
    list->RelinkPairs();
    context.manager = &m;
  }
  // The fixture owns the list and deletes it in the body, while the manager m that created it
  // still exists.
  ~Fixture() { delete list; }
  CDataManager m;
  CActionListProperty* list = nullptr;
  tagActionContext context;
  CMemoryActionTree tree;
  QuietHost host;
};

// Walks from the first item, so the cost grows with n; an n past the last item selects the null
// item.
void SelectAt(CMemoryActionTree& tree, int n) {
  ActionTreeItem t = tree.GetFirstItem();
  for (int i = 0; i < n && t; ++i) t = tree.GetNextItem(t);
  tree.SelectItem(t);
}

void BM_Load250(benchmark::State& state) {
  Fixture f(250);
  CActionListEditor editor(f.tree, f.host);
  for (auto _ : state) editor.Load(f.list, f.context, true);
}
BENCHMARK(BM_Load250)->Unit(benchmark::kMillisecond);

void BM_InsertInto249(benchmark::State& state) {
  // One short of the full 250, which leaves room for the insert.
  Fixture f(249);
  CActionListEditor editor(f.tree, f.host);
  for (auto _ : state) {
    state.PauseTiming();
    editor.Load(f.list, f.context, true);
    SelectAt(f.tree, 10);
    editor.OnSelectionChanged();
    state.ResumeTiming();
    editor.RunCommand(ID_ACTION_INSERT_IRCODE);
  }
}
BENCHMARK(BM_InsertInto249)->Unit(benchmark::kMillisecond);

void BM_MoveOneToTheEnd(benchmark::State& state) {
  // From the top down to just before the pair: one move per step.
  Fixture f(250);
  CActionListEditor editor(f.tree, f.host);
  for (auto _ : state) {
    state.PauseTiming();
    editor.Load(f.list, f.context, true);
    SelectAt(f.tree, 0);
    editor.OnSelectionChanged();
    state.ResumeTiming();
    // 247 steps take the item from index 0 to 247, directly above the start action at 248.
    for (int i = 0; i < 247; ++i) editor.Move(false);
  }
}
BENCHMARK(BM_MoveOneToTheEnd)->Unit(benchmark::kMillisecond);

void BM_DeleteAndRestoreAPair(benchmark::State& state) {
  Fixture f(250);
  CActionListEditor editor(f.tree, f.host);
  editor.Load(f.list, f.context, true);
  for (auto _ : state) {
    // Item 249 is the end half of the pair. The walk to it is timed as well, and the restore gives
    // the next pass its pair back.
    SelectAt(f.tree, 249);
    editor.DeleteSelected();
    editor.RestoreLastDeleted();
  }
}
BENCHMARK(BM_DeleteAndRestoreAPair)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
