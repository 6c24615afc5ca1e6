// One frame of the object executor over a world of 5,000 objects of mixed kinds, against the
// frame budget of 1 ms and against its peer: the object layer's plain depth-4 walk over the same
// world with a callback that does nothing (what the executor adds is the work of each kind).
//
// The world: a camera, then 20 groups holding 217 units of 23 objects (5,012 objects): a display
// object with a d2 mesh (its render data built, listed, its world matrix followed each frame)
// over three each of a vel child, a kan animation, a light, an animation channel fading its
// weight, a text object, a callback and a probe riding on the vel, and an execution context
// waiting in its program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "objects/anim.h"
#include "objects/col.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/sm.h"

namespace {

constexpr int kGroups = 20;
constexpr int kUnits = 217;

Res MakeRes(int type, const char* name, void* data) {
  Res r = {};
  r.lnk.type = N2_RES;
  r.lnk.sub = uint8_t(type);
  snprintf(r.name, sizeof(r.name), "%.15s", name);
  r.data = data;
  return r;
}

struct Payloads {
  float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  D2Data d2 = {};
  Res d2Res = {};
  KanKey keys[2] = {};
  KanData kan = {};
  Res kanRes = {};
  LightData light = {};
  Res lightRes = {};
  SM_Machine machine = {};
  SM_Program program = {};
  std::vector<ObjExeContext*> contexts;

  Payloads() {
    d2.triVertexCount = 3;
    d2.tri.positions = positions;
    d2.boundRadius = 1;
    d2Res = MakeRes(RES_D2, "tri", &d2);
    for (KanKey& k : keys) {
      k.duration = 500;
      k.scale[0] = k.scale[1] = k.scale[2] = 1;
    }
    keys[1].translation[0] = 10;
    kan = {KAN_LOOP, 2, 1000, keys};
    kanRes = MakeRes(RES_KAN, "bob", &kan);
    light.type = LIGHT_TYPE_POINT;
    light.colour[0] = light.colour[1] = light.colour[2] = 1;
    light.intensity = 1;
    lightRes = MakeRes(RES_LIGHT, "lamp", &light);
    sm_init(nullptr, nullptr, nullptr);
    sm_machine_init(&machine, "Bench", "", nullptr, nullptr, nullptr);
    sm_add_builtins(&machine);
    sm_program_init(&program, "wait", nullptr, nullptr, nullptr);
    sm_compile(&program, &machine, "LABEL top\nMSLEEP 100000000\nGOTO top\n");
  }
  ~Payloads() {
    sm_program_clear(&program);
    sm_machine_clear(&machine);
  }
};

template <typename T>
T* Kid(Obj* owner, int kind, uint32_t flags = 0) {
  T* t = nullptr;
  ObjAllocT(&t, kind, flags | (owner ? 0u : uint32_t(OBJA_ROOT)));
  if (owner) NodeListAppend(ObjKids(owner), &t->h.o.lnk);
  return t;
}

void Nothing(Obj*) {}

// One display object and its 22 children.
void MakeUnit(Payloads& p, Obj* group) {
  auto* d = Kid<ObjDisp>(group, OBJ_DISP, OBJA_KIDS);
  d->h.res = &p.d2Res;
  Obj* o = &d->h.o;
  for (int i = 0; i < 3; i++) {
    auto* v = Kid<ObjVel>(o, OBJ_VEL);
    v->velocity[0] = 0.001f;
    v->angVelocity[1] = 0.0001f;
    v->scale[0] = v->scale[1] = v->scale[2] = 1;
    auto* a = Kid<ObjAniRes>(o, OBJ_ANI);
    a->aniFlags = i == 0 ? uint32_t(ANIF_APPLIED) : 0u;
    a->pose.scale[0] = a->pose.scale[1] = a->pose.scale[2] = 1;
    ObjAniSetRes(a, &p.kanRes);
    auto* l = Kid<ObjLit>(o, OBJ_LIT);
    l->h.res = &p.lightRes;
    auto* c = Kid<ObjAniChannel>(o, OBJ_ANICHANNEL, OBJA_KIDS | OBJA_KIDS_FIRST);
    c->fadeTarget = 1;
    c->fadeDuration = 1e9f;
    auto* s = Kid<ObjStr>(o, OBJ_STR);
    (void)s;
    auto* f = Kid<ObjFunc>(o, OBJ_FUNC);
    f->callKind = FUNC_CALL_OBJECT;
    f->fn = reinterpret_cast<ObjCallbackFn>(static_cast<ObjFuncObjectFn>(Nothing));
    auto* probe = Kid<ObjCola>(o, OBJ_COLA);
    probe->vel = v;
    ObjColListAdd(0, probe);
  }
  ObjExeContext* ctx = nullptr;
  ObjAllocT(&ctx, OBJ_EXECONTEXT, OBJA_UNLINKED);
  NodeListAppend(ObjKids(o), &ctx->h.o.lnk);
  sm_context_init(&ctx->sm, &p.machine, nullptr, &p.program, nullptr, nullptr);
  sm_set_jump_limit(&ctx->sm, SM_JUMP_LIMIT);
  p.contexts.push_back(ctx);
}

struct World {
  Payloads p;
  World() {
    ObjSetHooks(nullptr);
    ObjHooks h = {};
    h.renderFlags = [] { return uint32_t(OBJ_RENDER_DISPLAY_OBJECTS); };
    ObjSetHooks(&h);
    ObjWorldReset(0);
    auto* cam = Kid<ObjCam>(nullptr, OBJ_CAM, OBJA_KIDS);
    cam->fov = 1.0f, cam->aspect = 1.33f, cam->nearClip = 1, cam->farClip = 1000;
    Obj* groups[kGroups];
    for (Obj*& g : groups) g = &Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS)->h.o;
    for (int u = 0; u < kUnits; u++) MakeUnit(p, groups[u % kGroups]);
    ObjSetFrameClock(16, 16);
    ObjExecAll();  // the first frame builds the render data and lists the drawables
  }
  ~World() {
    for (ObjExeContext* c : p.contexts) sm_context_free(&c->sm);
    ObjClose();
    ObjSetHooks(nullptr);
  }
};

void BM_ExecAllOneFrame(benchmark::State& state) {
  World w;
  uint32_t clock = 16;
  for (auto _ : state) {
    clock += 16;
    ObjSetFrameClock(16, clock);
    ObjExecAll();
  }
  state.counters["objects"] = double(ObjCountTree(ObjGetWorld()));
  state.SetLabel("frame budget 1000 us");
}
BENCHMARK(BM_ExecAllOneFrame)->Unit(benchmark::kMicrosecond);

int NoOp(Obj* o, void* data) {
  ++*static_cast<int*>(data);
  benchmark::DoNotOptimize(o);
  return 0;
}

void BM_PlainWalkPeer(benchmark::State& state) {
  World w;
  int visited = 0;
  for (auto _ : state) ObjForEach(NoOp, &visited, OBJWALK_LEVELS, OBJWALK_SKIP_KILLED);
  benchmark::DoNotOptimize(visited);
  state.counters["objects"] = double(ObjCountTree(ObjGetWorld()));
}
BENCHMARK(BM_PlainWalkPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
