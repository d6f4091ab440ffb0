// Speed of the configuration model on a large generated configuration:
// build + resolution, a full getter traversal, a device-removal broadcast,
// and save preparation with compaction.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ConfigGenerator.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PageElement.h"

namespace {

// Generates a configuration in memory and times the model's main operations on it. One shape
// serves both the images on disk and the configuration that refers to them, so the two must be
// generated from the same value. LoadedConfiguration builds and then calls PostLoad, and the
// benchmarks that do not time this step start from its result. Those that only read or notify
// share one model over all iterations, while the deleting one loads a new model each time.
const GeneratorShape kShape;

std::filesystem::path ImageFolder() {
  // The initialiser runs on the first call only: it clears the folder and writes the images, and
  // later calls just return the path.
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / "kp_bench_model";
    std::filesystem::remove_all(f);
    WriteGeneratorImages(f, kShape);
    return f;
  }();
  return folder;
}

std::unique_ptr<CDataManager> LoadedConfiguration() {
  auto m = std::make_unique<CDataManager>();
  BuildGeneratedConfiguration(*m, ImageFolder(), kShape);
  m->PostLoad();
  return m;
}

void BM_BuildAndResolve(benchmark::State& state) {
  // Called ahead of the loop so that writing the images is not timed.
  ImageFolder();
  for (auto _ : state) {
    auto m = std::make_unique<CDataManager>();
    BuildGeneratedConfiguration(*m, ImageFolder(), kShape);
    m->PostLoad();
    benchmark::DoNotOptimize(m->GetDeviceCount());
    state.PauseTiming();
    // Destroying the model is kept out of the time by doing it explicitly in the pause.
    m.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildAndResolve)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the XML writer does: every getter of every visible object.
long Traverse(CDataManager& m) {
  // The sum has no meaning of its own; it uses every getter's result so that the calls cannot be
  // optimised away. A button at x 10, 50 wide, with image 3 adds 63.
  long sum = 0;
  for (int d = 0; d < m.GetDeviceCount(); ++d) {
    IXmlDevice* device = m.GetDevice(d, nullptr);
    sum += static_cast<long>(device->GetLabel().size());
    for (int k = 0; k < device->GetKeyCount(); ++k) sum += device->GetKeyXml(k)->GetKeyId();
    for (int p = 0; p < device->GetPageCountXml(); ++p) {
      IXmlPage* page = device->GetPageXml(p);
      sum += static_cast<long>(page->GetLabel().size());
      for (int i = 0; i < page->GetItemCount(); ++i) {
        auto* button = dynamic_cast<IXmlButton*>(page->GetItem(i));
        if (!button) continue;
        sum += button->GetPosition().x + button->GetDimension().width + button->GetImageId();
        IXmlActionList* list = button->GetActionListInterface();
        for (int a = 0; a < list->GetActionCount(); ++a) {
          IXmlAction* action = list->GetAction(a, nullptr);
          sum += action->GetType();
          if (auto* ir = dynamic_cast<IXmlIrCodeAction*>(action))
            sum += static_cast<long>(ir->GetName().size());
          if (auto* alias = dynamic_cast<IXmlAliasAction*>(action)) sum += alias->GetAliasType();
        }
      }
    }
  }
  for (int i = 0; i < m.GetImageCount(); ++i) sum += m.GetImage(i, nullptr)->GetTransparencyType();
  return sum;
}

void BM_Traversal(benchmark::State& state) {
  auto m = LoadedConfiguration();
  // Done once before the loop, so the time is that of the getters alone.
  m->PrepareSave();
  for (auto _ : state) benchmark::DoNotOptimize(Traverse(*m));
}
BENCHMARK(BM_Traversal)->Unit(benchmark::kMillisecond);

// Removal of a device that the aliases do not point into: every element
// still hears the notice and every list checks its actions.
void BM_DeviceDeleteBroadcast(benchmark::State& state) {
  auto m = LoadedConfiguration();
  CDeviceElement* last = m->GetDeviceAt(m->GetDeviceCountEx(true) - 1, true);
  // Only the notice is sent and DeleteDevice is not called, so the same device can be passed in
  // every iteration.
  for (auto _ : state) m->BroadcastElementsRemoved(last, nullptr, nullptr, nullptr);
}
BENCHMARK(BM_DeviceDeleteBroadcast)->Unit(benchmark::kMillisecond);

// Deleting the device the aliases point into, then save preparation and
// compaction of every tenth button and that device.
void BM_DeleteAndCompact(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Deleting changes the model, so each iteration needs a fresh one, loaded while the clock is
    // paused.
    auto m = LoadedConfiguration();
    state.ResumeTiming();
    m->DeleteDevice(m->GetDeviceAt(0, true));
    // Starts at 1, past the index from which the deleted device was fetched.
    for (int d = 1; d < m->GetDeviceCountEx(true); ++d) {
      CDeviceElement* device = m->GetDeviceAt(d, true);
      for (int p = 0; p < device->GetPageCount(true); ++p) {
        CPageElement* page = device->GetPage(p, true);
        // Marks items 0, 10, 20 and so on: 4 of a page with 35. They are only flagged here;
        // Compact follows once PrepareSave has run.
        for (int i = 0; i < page->GetItemCount(true); i += 10)
          page->GetItem(i, true)->SetDeleted(true, false);
      }
    }
    m->PrepareSave();
    m->Compact();
    benchmark::DoNotOptimize(m->GetImageCount());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteAndCompact)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
