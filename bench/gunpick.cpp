// The nearest target on the screen and the radius search of splash damage over 5,000 display
// objects (1,000 vehicles of four parts each), each against a plain gluProject loop over the same
// points: the "ratio" counter is the search's time over the loop's.
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/dlist.h"
#include "core/wnd.h"
#include "gunshell/shots.h"
#include "objects/obj.h"
#include "objects/xform.h"
#include "render/render.h"

namespace {

constexpr int kOwners = 1000, kParts = 4;
constexpr int kBaselineRuns = 20;

ObjVel* Vel(Obj* parent, float x, float y, float z) {
  ObjVel* v = nullptr;
  ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED);
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  v->translation[0] = x, v->translation[1] = y, v->translation[2] = z;
  NodeListAppend(ObjKids(parent), &v->h.o.lnk);
  return v;
}

// The world: a camera at the origin and vehicles spread before it; their points in `points`.
void MakeWorld(std::vector<float>* points) {
  ObjWorldReset(0);
  ObjWorldSetup();
  FbSetMode(FbModeByName("1366x768"));
  VidSetViewport(0, 0, 1366, 768);
  ObjCam* c = nullptr;
  ObjAllocT(&c, OBJ_CAM, OBJA_ROOT | OBJA_KIDS);
  c->camFlags = CAMF_FIXED;
  c->fov = 1.0471976f;
  c->aspect = 1 / VidGetAspect();
  c->nearClip = 1;
  c->farClip = 1000;
  ObjCamUpdate(c);
  VidSetCamera(c);
  for (int i = 0; i < kOwners; i++) {
    float x = float(i % 40) * 4 - 80, y = float(i / 40 % 25) * 3 - 36, z = -60.0f - float(i % 7) * 10;
    ObjDisp* d = nullptr;
    ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS);
    d->dispKind = 1;
    Vel(&d->h.o, x, y, z);
    Obj* grp = nullptr;
    ObjAlloc(&grp, OBJ_GRP, sizeof(ObjGrp), OBJA_UNLINKED | OBJA_KIDS);
    NodeListAppend(ObjKids(&d->h.o), &grp->lnk);
    for (int p = 0; p < kParts; p++) {
      ObjDisp* part = nullptr;
      ObjAllocT(&part, OBJ_DISP, OBJA_UNLINKED | OBJA_KIDS);
      part->partFlags = 0x10;
      NodeListAppend(ObjKids(grp), &part->h.o.lnk);
      Vel(&part->h.o, float(p) * 0.5f, 0, 0);
      points->insert(points->end(), {x + float(p) * 0.5f, y, z});
    }
  }
}

// gluProject of every point through fixed matrices: the cost of projection alone.
double BaselineNs(const std::vector<float>& points) {
  GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GLdouble proj[16] = {1.0, 0, 0, 0, 0, 1.7, 0, 0, 0, 0, -1.002, -1, 0, 0, -2.002, 0};
  GLint vp[4] = {0, 0, 1366, 768};
  auto t0 = std::chrono::steady_clock::now();
  double sum = 0;
  for (int r = 0; r < kBaselineRuns; r++)
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
      GLdouble wx, wy, wz;
      gluProject(points[i], points[i + 1], points[i + 2], model, proj, vp, &wx, &wy, &wz);
      sum += wx + wy + wz;
    }
  benchmark::DoNotOptimize(sum);
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()) /
         kBaselineRuns;
}

template <typename F>
void Run(benchmark::State& state, F step) {
  std::vector<float> points;
  MakeWorld(&points);
  double base = BaselineNs(points);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) step();
  double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
  state.counters["ratio"] = ns / double(state.iterations()) / base;
  state.SetItemsProcessed(state.iterations() * kOwners * (kParts + 1));
  ObjClose();
}

void BM_PickNearestOnScreen(benchmark::State& state) {
  Run(state, [] {
    uint32_t id = 0;
    benchmark::DoNotOptimize(ObjPickNearestOnScreen(683, 384, &id));
  });
}
BENCHMARK(BM_PickNearestOnScreen)->Unit(benchmark::kMicrosecond);

void BM_CollectInRadius(benchmark::State& state) {
  Run(state, [] {
    DList list;
    DListInit(&list);
    const float centre[3] = {0, 0, -70};
    ObjCollectInRadius(centre, 20, &list);
    benchmark::DoNotOptimize(list.count);
    DListClear(&list);
  });
}
BENCHMARK(BM_CollectInRadius)->Unit(benchmark::kMicrosecond);

}  // namespace
