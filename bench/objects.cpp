// Creating, finding and killing-and-sweeping 10,000 objects.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "objects/obj.h"

namespace {

// Each benchmark fills its world through MakeWorld, which resets the object system first, and
// finishes with ObjClose. The create benchmark times that filling, the two find benchmarks do it
// once before their loops, and the kill benchmark repeats it with the clock paused.
constexpr int kCount = 10000;

void MakeWorld(int count, Obj** keep) {
  ObjWorldReset(0);
  for (int i = 0; i < count; i++) {
    Obj* o = nullptr;
    ObjAlloc(&o, OBJ_GRP, sizeof(ObjGrp), OBJA_ROOT | OBJA_KIDS);
    // Names run from obj0 to obj9999, so they fit the 32-byte bound with room to spare.
    snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "obj%d", i);
    if (keep) keep[i] = o;
  }
}

void BM_CreateObjects(benchmark::State& state) {
  for (auto _ : state) {
    MakeWorld(kCount, nullptr);
    benchmark::ClobberMemory();
  }
  ObjClose();
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CreateObjects)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state) {
  static Obj* objs[kCount];
  MakeWorld(kCount, objs);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ObjFindById(objs[i]->oid));
    // The index wraps from 9999 to 0, so any number of iterations stays inside the array.
    i = (i + 1) % kCount;
  }
  ObjClose();
}
BENCHMARK(BM_FindById);

void BM_FindByNameLast(benchmark::State& state) {
  MakeWorld(kCount, nullptr);
  char name[32];
  snprintf(name, sizeof(name), "obj%d", kCount - 1);
  for (auto _ : state) benchmark::DoNotOptimize(ObjFindByName(name, OBJ_GRP));
  ObjClose();
}
BENCHMARK(BM_FindByNameLast)->Unit(benchmark::kMicrosecond);

void BM_KillAndSweep(benchmark::State& state) {
  static Obj* objs[kCount];
  for (auto _ : state) {
    state.PauseTiming();
    // The previous pass killed these objects, so the pointers must be refilled before the next
    // one.
    MakeWorld(kCount, objs);
    state.ResumeTiming();
    for (Obj* o : objs) ObjKill(o);
    ObjSweep();
  }
  ObjClose();
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_KillAndSweep)->Unit(benchmark::kMillisecond);

}  // namespace
