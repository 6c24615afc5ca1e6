// Culling and sorting a world render list of 10,000 display objects (four programs, a third of
// them blended, some outside the view), and the sort against std::sort of the same entries by
// keys packed in advance into two integers: the ratio of DrawListSort to BM_StdSortPackedKeys is
// the price of comparing rule by rule through the objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "objects/obj.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

constexpr int kCount = 10000;
constexpr int kPrograms = 4;

struct Program {
  Res res;
  ShaderProgram sp;
};
Program gPrograms[kPrograms];

struct World {
  std::vector<RenderListEntry> unsorted;  // the culled list before sorting
};

ObjCam StraightCamera() {
  ObjCam c = {};
  c.nearClip = 1;
  c.farClip = 1000;
  c.tanHalfFov = 0.5f;
  c.aspect = 1.78f;
  c.view[3] = c.view[7] = c.view[11] = 1;
  return c;
}

// The list filled and culled once; the entries as culling leaves them are kept for the sorts.
World* Build() {
  static World w;
  if (!w.unsorted.empty()) return &w;
  ObjWorldReset(0);
  DrawInit();
  DrawListsInit();
  for (int i = 0; i < kPrograms; i++) {
    Program& p = gPrograms[i];
    p.res.lnk.type = N2_RES;
    p.res.lnk.sub = RES_SHADERPROGRAM;
    p.res.data = &p.sp;
    p.sp.sortKey = uint8_t(100 + 10 * (i % 2));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> side(-60, 60), depth(-900, -2);
  for (int i = 0; i < kCount; i++) {
    ObjDisp* d = nullptr;
    ObjAllocT(&d, OBJ_DISP, OBJA_ROOT);
    d->shader = &gPrograms[rng() % kPrograms].res;
    d->dispFlags = rng() % 3 == 0 ? uint32_t(DISPF_BLENDED) : 0u;
    d->drawGroup = uint8_t(rng() % 4);
    d->rd.textures[0] = rng() % 32;
    d->rd.boundCentre[0] = side(rng) * 4;  // about a fifth lies beside the view
    d->rd.boundCentre[1] = side(rng);
    d->rd.boundCentre[2] = depth(rng);
    d->rd.boundRadius = 1;
    DrawListAdd(0, &d->h.o);
  }
  ObjCam cam = StraightCamera();
  CamCopy(DrawGetList(0), &cam);
  DrawListCull(DrawGetList(0));
  RenderList* l = DrawGetList(0);
  w.unsorted.assign(l->entries, l->entries + l->count);
  return &w;
}

void BM_DrawListCull(benchmark::State& state) {
  Build();
  RenderList* l = DrawGetList(0);
  for (auto _ : state) {
    DrawListCull(l);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DrawListCull)->Unit(benchmark::kMicrosecond);

void BM_DrawListSort(benchmark::State& state) {
  World* w = Build();
  RenderList* l = DrawGetList(0);
  for (auto _ : state) {
    memcpy(l->entries, w->unsorted.data(), w->unsorted.size() * sizeof(RenderListEntry));
    DrawListSort(l);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DrawListSort)->Unit(benchmark::kMicrosecond);

// A depth as an unsigned key in the order of the floats.
uint32_t DepthKey(float z) {
  uint32_t b;
  memcpy(&b, &z, sizeof(b));
  return (b & 0x80000000u) ? ~b : b | 0x80000000u;
}

struct Packed {
  uint64_t hi, lo;
  RenderListEntry entry;
  bool operator<(const Packed& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};

// The world order of this population packed into two words: culled last, blended after opaque;
// opaque by sort key, program, draw group, texture, then front to back; blended back to front;
// then the id.
Packed Pack(const RenderListEntry& e) {
  const auto* d = reinterpret_cast<const ObjDisp*>(e.object);
  Res* r = static_cast<Res*>(d->shader);
  uint64_t program = uint64_t(reinterpret_cast<Program*>(r) - gPrograms);
  bool culled = e.cullResult < 0, blended = d->dispFlags & DISPF_BLENDED;
  Packed p{};
  p.entry = e;
  p.hi = uint64_t(culled) << 63 | uint64_t(blended) << 62;
  uint32_t z = DepthKey(e.viewZ);
  if (!culled && !blended) {
    p.hi |= uint64_t(ShaderPayload(r)->sortKey) << 48 | program << 40 | uint64_t(d->drawGroup) << 32 |
            d->rd.textures[0];
    z = ~z;
  }
  p.lo = culled ? uint64_t(e.object->oid) : (uint64_t(z) << 32 | e.object->oid);
  return p;
}

void BM_StdSortPackedKeys(benchmark::State& state) {
  World* w = Build();
  std::vector<Packed> keys;
  for (const RenderListEntry& e : w->unsorted) keys.push_back(Pack(e));
  std::vector<Packed> work(keys.size());
  // The packed order must be the comparator's on every drawn entry (culled ones compare equal).
  RenderList* l = DrawGetList(0);
  memcpy(l->entries, w->unsorted.data(), w->unsorted.size() * sizeof(RenderListEntry));
  DrawListSort(l);
  work = keys;
  std::sort(work.begin(), work.end());
  for (int i = 0; i < l->count && l->entries[i].cullResult >= 0; i++)
    if (work[size_t(i)].entry.object != l->entries[i].object) {
      state.SkipWithError("the packed keys do not give the world order");
      return;
    }
  for (auto _ : state) {
    memcpy(static_cast<void*>(work.data()), keys.data(), keys.size() * sizeof(Packed));
    std::sort(work.begin(), work.end());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSortPackedKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
