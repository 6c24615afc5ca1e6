// A two-player frame of the gun shell's HUD against the 1 ms a frame may give it: the fire timers,
// HUDUpdate with both players' ammunition texts and health bars moving every frame, and a step of
// the tug-of-war meter. Command strings make a display object with a vel child each (as the
// command language would at its least); texts are laid out by a stand-in of the font layer. The
// "ratio" counter is the frame's time over the budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "core/base/dlist.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/hud.h"
#include "gunshell/weapons.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/util.h"

namespace {

constexpr double kBudgetS = 1e-3;
constexpr int kFrameMs = 16;

Obj* MakeDisp(const char* name) {
  ObjDisp* d = nullptr;
  if (ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS) < 0) return nullptr;
  snprintf(d->h.name, sizeof d->h.name, "%s", name);
  ObjVel* v = nullptr;
  ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED);
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  NodeListAppend(ObjKids(&d->h.o), &v->h.o.lnk);
  return &d->h.o;
}

int Exec(Obj*, intptr_t* run, void*, const char* text) {
  if (strncmp(text, "create(", 7) != 0) return 0;
  char name[48];
  size_t n = strcspn(text + 7, " )");
  snprintf(name, sizeof name, "%.*s", int(n), text + 7);
  run[UTIL_RUN_OBJECT] = reinterpret_cast<intptr_t>(MakeDisp(name));
  return 0;
}

int Text(const char*, const char*, uint32_t, float, float, float, float, ObjStr** out) {
  ObjStr* s = nullptr;
  if (ObjAllocT(&s, OBJ_STR, OBJA_UNLINKED | OBJA_KIDS) < 0) return -1;
  *out = s;
  return 0;
}

Obj* SetUp() {
  ObjWorldReset(0);
  ObjWorldSetup();
  ObjHooks h = *ObjGetHooks();
  h.execStringEx = Exec;
  h.fontCreateTextEx = Text;
  ObjSetHooks(&h);
  GameHooks g = {};
  g.gunPlayerJoin = HUDPlayerJoined;
  GameSetHooks(&g);
  GameSetHudActive(1);
  GunLoadWeaponConfig(nullptr);
  Obj* o = nullptr;
  ObjAlloc(&o, OBJ_FUNC, sizeof(ObjFunc) + sizeof(HUDData), OBJA_ROOT);
  auto* f = reinterpret_cast<ObjFunc*>(o);
  snprintf(f->h.name, sizeof f->h.name, "HUDFunc");
  f->callKind = FUNC_CALL_OBJECT;
  f->fn = reinterpret_cast<ObjCallbackFn>(&HUDUpdate);
  for (int p = 0; p < 2; p++) {
    GamePlayerJoin(p);
    CabGetPlayer(p)->flags |= CAB_PLAYER_REPORT;
    GamePlayerSlot(p)->healthPending = -1;
  }
  ObjSetFrameClock(kFrameMs, 0);
  for (int i = 0; i < 4; i++) HUDUpdate(o);  // pop in, then the full frames
  return o;
}

void BM_HudFrame(benchmark::State& state) {
  Obj* hud = SetUp();
  uint32_t clock = 0;
  int frame = 0;
  for (auto _ : state) {
    frame++;
    clock += kFrameMs;
    ObjSetFrameClock(kFrameMs, clock);
    for (int p = 0; p < 2; p++) {
      GunPlayerStates[p].rounds = frame % 30;              // a new ammunition text
      GamePlayerSlot(p)->health = frame % 2 ? 300 : 900;  // the bar on the move
      GamePlayerSlot(p)->hudNumber = (frame + p * 7) % 50;
    }
    GunUpdateFireTimers();
    HUDUpdate(hud);
    HUDTugStep();
    ObjSweep();
  }
  // Seconds a frame over the budget's seconds: the rate's inverse of the frames' budgets.
  state.counters["ratio"] = benchmark::Counter(double(state.iterations()) * kBudgetS,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  GameSetHooks(nullptr);
  ObjSetHooks(nullptr);
  ObjClose();
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
