// Firing a trigger with 1,000 listeners, against the same callbacks called from a plain vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "scene/scene.h"

namespace {

enum { kListeners = 1000 };

int gHits;
int Hit(Trigger*, TriggerEvent*) {
  gHits++;
  // Makes each increment of gHits reach memory, so the compiler cannot merge the calls of a loop
  // into one addition.
  benchmark::ClobberMemory();
  return 0;
}

void BM_TrigFire1000Listeners(benchmark::State& state) {
  TriggersInit();
  char key[32];
  for (int i = 0; i < kListeners; i++) {
    snprintf(key, sizeof(key), "listener%d", i);
    TrigAddListener(nullptr, 0, "SCENE_START", key, Hit, 0, nullptr);
  }
  for (auto _ : state) benchmark::DoNotOptimize(TrigFire(0, "SCENE_START"));
  state.SetItemsProcessed(state.iterations() * kListeners);
  // The library may run this function several times to settle its iteration count; listeners left
  // behind would add to the next run's, while the rate above still counts 1,000 a firing.
  TrigClearAll();
}
BENCHMARK(BM_TrigFire1000Listeners);

void BM_VectorOf1000Callbacks(benchmark::State& state) {
  std::vector<TrigListenerFn> callbacks(kListeners, Hit);
  Trigger trigger{};
  TriggerEvent listener{};
  for (auto _ : state)
    for (TrigListenerFn fn : callbacks) benchmark::DoNotOptimize(fn(&trigger, &listener));
  state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_VectorOf1000Callbacks);

}  // namespace
