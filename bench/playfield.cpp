// One game frame of the playfield on the main thread against its 1 ms budget: the 266 tiles of
// the wall each running a colour and a scale action, and the walk of a nine-block tower joined
// by the contact handler; "with physics" adds the step of that tower. The counter "of_1ms" is
// the frame's share of the budget (1.0 = the whole millisecond).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "game/play_params.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "physics/physics.h"

namespace {

// Both benchmarks share one Playfield, built on first use, so whichever runs later starts from the
// tower the earlier one left. Its constructor resets the object world, starts physics, stacks the
// blocks one at a time on a static base and gives each tile slot a display object. Tiles calls the
// two action handlers directly, while Step sets the clock, steps physics and walks the stack, in
// that order. The tower's state sits in the global GameStackRoot, whose height is tested after
// construction and after each timed loop.
constexpr int kBlocks = 9;

// Corner i takes its signs for x, y and z from bits 0, 1 and 2, so with h = 0.5 corner 5 is (0.5,
// -0.5, 0.5). Each face is cut into two triangles, which gives 36 vertices, or 108 floats.
std::vector<float> BoxTriangles(float h) {
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                   {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<float> v;
  auto c = [&](int i) {
    v.push_back(i & 1 ? h : -h), v.push_back(i & 2 ? h : -h), v.push_back(i & 4 ? h : -h);
  };
  for (const auto& f : kFaces) c(f[0]), c(f[1]), c(f[2]), c(f[0]), c(f[2]), c(f[3]);
  return v;
}

SM_Handler Handler(uns32 id) {
  int n = 0;
  const GameActionRow* r = GameTileActionRows(&n);
  for (int k = 0; k < n; k++)
    if (r[k].id == id) return r[k].handler;
  // An unknown id stops the program during setup, so no missing handler is ever called from the
  // tile loop.
  abort();
}

struct Playfield {
  std::deque<std::vector<float>> positions;
  // Objects keep the address of their Res, and each Res that of its D3Data. Appending to a deque
  // leaves earlier elements in place, where a growing vector would move them.
  std::deque<D3Data> d3;
  std::deque<Res> res;
  std::vector<Obj*> blocks;
  std::vector<SM_TileParams> tiles;
  SM_Instance inst = {};
  SM_TileColorFadeParams color = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1000000, 1, 0.5f, 0.25f};
  SM_TileScaleParams scale = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1000000, 2, 2};
  SM_Handler colorFn = Handler(ACT_TILE_COLOR), scaleFn = Handler(ACT_TILE_SCALE);
  uint32_t clock = 0;

  Obj* Disp(const char* name, float half, float x, float y, float z) {
    positions.push_back(BoxTriangles(half));
    D3Data& d = d3.emplace_back();
    d.vertexCount = (uint16_t)(positions.back().size() / 3);
    d.positions = positions.back().data();
    for (int i = 0; i < 3; i++) d.place.scale[i] = 1;
    Res& r = res.emplace_back();
    r.lnk.type = N2_RES;
    r.lnk.sub = RES_D3;
    r.data = &d;
    Obj* o = nullptr;
    if (ObjAlloc(&o, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS) < 0) abort();
    auto* disp = reinterpret_cast<ObjDisp*>(o);
    disp->h.res = &r;
    snprintf(disp->h.name, sizeof disp->h.name, "%s", name);
    Obj* v = nullptr;
    if (ObjAlloc(&v, OBJ_VEL, sizeof(ObjVel), OBJA_UNLINKED) < 0) abort();
    NodeListAppend(ObjKids(o), &v->lnk);
    auto* vel = reinterpret_cast<ObjVel*>(v);
    vel->translation[0] = x, vel->translation[1] = y, vel->translation[2] = z;
    for (float& s : vel->scale) s = 1;
    return o;
  }

  Playfield() {
    ObjSetHooks(nullptr);
    if (ObjWorldReset(0) < 0 || PhysXInit() < 0) abort();
    Obj* base = Disp("handle", 0.5f, 0, -0.5f, 0);
    if (PhysXAddStatic(base) < 0) abort();
    GameStackReset(base->oid);
    for (int i = 0; i < kBlocks; i++) {
      // The base's top lies at 0, so the first unit cube, centred at 0.6, starts 0.1 above it.
      // Each later one starts 1.1 above the current centre of the last, again a gap of 0.1.
      float y = blocks.empty() ? 0.6f : reinterpret_cast<ObjVel*>(ObjFindVel(blocks.back()))->translation[1] + 1.1f;
      Obj* b = Disp("cube", 0.5f, 0, y, 0);
      PhysXAddDynamicEx(b, 100, PHYSX_KEY_BLOCK, 1);
      ObjAddCallback(b, GameBlockContact);
      blocks.push_back(b);
      Step();
      PhysXSetMaterial(b, 0, 1, 1);
      // These 40 steps are 640 ms of game time for the block to settle before its position places
      // the next one.
      for (int k = 0; k < 40; k++) Step();
    }
    if (GameStackRoot.height != kBlocks + 1) abort();  // the tower must stand joined
    tiles.resize(TILE_ROWS * TILE_COLS);
    for (int i = 0; i < TILE_ROWS; i++)
      for (int j = 0; j < TILE_COLS; j++) {
        char name[32];
        TileNameFormat(name, sizeof name, i, j);
        SM_TileParams& p = tiles[(size_t)(i * TILE_COLS + j)];
        p = SM_TileParams{};
        p.owner = Disp(name, 0.5f, 0, 0, 0);
        GameTile* t = TileAt(i, j);
        t->i = i, t->j = j;
      }
  }
  void Step() {
    clock += 16;
    ObjSetFrameClock(16, clock);
    PhysXStep();
    GameStackWalk(&GameStackRoot, 0);
  }
  void Tiles() {
    uns32 frame = 16;
    for (SM_TileParams& p : tiles) {
      colorFn(&inst, &p, &color, &frame);
      scaleFn(&inst, &p, &scale, &frame);
    }
  }
};

Playfield& Field() {
  static Playfield* f = new Playfield();
  return *f;
}

void Budget(benchmark::State& state) {
  // The rate divides iterations / 1000 by the measured seconds, and the inversion turns that into
  // milliseconds per frame: 1,000 iterations in 0.25 s give 1 / 0.25 = 4, reported as 0.25.
  state.counters["of_1ms"] = benchmark::Counter((double)state.iterations() / 1000.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlayfieldFrame(benchmark::State& state) {
  Playfield& f = Field();
  for (auto _ : state) {
    f.Tiles();
    GameStackWalk(&GameStackRoot, 0);
  }
  // A shorter tower gives the walk less to do, so such a run reports an error instead of a
  // flattering time.
  if (GameStackRoot.height != kBlocks + 1) state.SkipWithError("the tower fell");
  Budget(state);
}
BENCHMARK(BM_PlayfieldFrame);

void BM_PlayfieldFrameWithPhysics(benchmark::State& state) {
  Playfield& f = Field();
  for (auto _ : state) {
    f.Tiles();
    f.Step();
  }
  if (GameStackRoot.height != kBlocks + 1) state.SkipWithError("the tower fell");
  Budget(state);
}
BENCHMARK(BM_PlayfieldFrameWithPhysics);

}  // namespace
