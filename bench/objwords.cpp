// Display objects made per second by the create word, against the object builder called
// directly with the same request (the peer); and obj statements per second, against set
// statements of the same interpreter (the peer). Compare the pairs as ratios within one run.
#include <benchmark/benchmark.h>

#include <string>

#include "cmdlang/cmdlang.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/payload.h"

namespace {

enum { kBatch = 256 };
constexpr uint32_t kQuadTexture = 1;

D2Data gQuad;
int gShader;

void World() {
  ObjWorldReset(0);
  ObjWorldSetup();
  ResInit();
  ResTreeInit(0);
  Res* r = nullptr;
  ResAlloc(&r, RES_SHADERPROGRAM, sizeof(Res), 0, "shader1");
  r->data = &gShader;
  ResAlloc(&r, RES_D2, sizeof(Res), 0, "quad");
  gQuad.optionText = "shader=shader1";
  // A texture already bound to the quad, as after the loader's fix-up: the benchmark weighs the
  // words, not the search for a picture that is not there.
  gQuad.textures.texture = kQuadTexture;
  r->data = &gQuad;
}

// Objects are made in batches and then swept, so that the world stays small.
void Sweep(benchmark::State& state) {
  state.PauseTiming();
  ObjWorldReset(0);
  ObjWorldSetup();
  state.ResumeTiming();
}

void BM_CreateWord(benchmark::State& state) {
  World();
  RespCell results[8];
  RespBlockInit(results, 8);
  int made = 0;
  for (auto _ : state) {
    int r = respExecStringEx(nullptr, results, nullptr, "create(quad .f=d2 .v .lb)", nullptr);
    benchmark::DoNotOptimize(r);
    if (++made % kBatch == 0) Sweep(state);
  }
  state.SetItemsProcessed(state.iterations());
  ObjWorldReset(0);
  ResTreeClose();
}
BENCHMARK(BM_CreateWord);

void BM_CreateDirect(benchmark::State& state) {
  World();
  int made = 0;
  for (auto _ : state) {
    ObjDisp* d = nullptr;
    ObjVel* v = nullptr;
    Obj* mark = ObjGetMark();
    int r = ObjCreateDispRes(DISPRES_GEOMETRY, "quad", "quad", nullptr, 0, 0,
                             mark ? &mark->lnk : nullptr, 0, nullptr, 0, 0, 1, 1, 1, nullptr,
                             nullptr, nullptr, 1, &d, nullptr, &v, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(r);
    if (++made % kBatch == 0) Sweep(state);
  }
  state.SetItemsProcessed(state.iterations());
  ObjWorldReset(0);
  ResTreeClose();
}
BENCHMARK(BM_CreateDirect);

enum { kRepeats = 64, kStatements = 4 };

// A display object with its transform as the owner of the runs.
Obj* Owner() {
  World();
  ObjDisp* d = nullptr;
  ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS);
  ObjVel* v = nullptr;
  ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED);
  NodeListAppend(ObjKids(&d->h.o), &v->h.o.lnk);
  return &d->h.o;
}

void Run(benchmark::State& state, const char* statement) {
  Obj* owner = Owner();
  std::string text;
  for (int i = 0; i < kRepeats * kStatements; i++) text += statement;
  for (auto _ : state) {
    int r = respExecStringEx(owner, nullptr, nullptr, text.c_str(), nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kRepeats * kStatements);
  ObjWorldReset(0);
  ResTreeClose();
}

void BM_ObjStatements(benchmark::State& state) { Run(state, "obj(xr+=1 yv=16) "); }
BENCHMARK(BM_ObjStatements);

void BM_SetStatements(benchmark::State& state) { Run(state, "set(v0 1) "); }
BENCHMARK(BM_SetStatements);

}  // namespace
