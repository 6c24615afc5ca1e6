// World transforms of 10,000 display objects, each with a parent: ObjGetWorldTransform composing
// the parent's vel, then the object's two children (a vel and an applied animation), against the
// same composition with Bullet's btTransform (each transform built from its Euler angles and
// translation, as the object tree does on every call). The tree is walked through its links; the
// Bullet side reads flat arrays. A run over 1,000 objects shows the cost when the tree stays in
// the cache.
#include <benchmark/benchmark.h>

#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "objects/obj.h"
#include "objects/xform.h"

namespace {


struct Part {
  float angles[3];
  float translation[3];
};

struct Scene {
  std::vector<Obj*> objects;  // the children whose transforms are asked for
  std::vector<Part> parent, vel, ani;
};

Part RandomPart(std::mt19937& rng) {
  std::uniform_real_distribution<float> a(-3.1f, 3.1f), t(-50, 50);
  return {{a(rng), a(rng), a(rng)}, {t(rng), t(rng), t(rng)}};
}

template <typename T>
T* Make(int kind, uint32_t flags, Obj* owner) {
  T* t = nullptr;
  ObjAllocT(&t, kind, flags | (owner ? 0u : uint32_t(OBJA_ROOT)));
  if (owner) NodeListAppend(ObjKids(owner), &t->h.o.lnk);
  return t;
}

ObjVel* MakeVel(Obj* owner, const Part& p) {
  auto* v = Make<ObjVel>(OBJ_VEL, 0, owner);
  std::copy(p.angles, p.angles + 3, v->angles);
  std::copy(p.translation, p.translation + 3, v->translation);
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  return v;
}

const Scene& BuildScene(int count) {
  static Scene s;
  if (int(s.objects.size()) == count) return s;
  s = Scene{};
  ObjWorldReset(0);
  std::mt19937 rng(7);
  for (int i = 0; i < count; i++) {
    s.parent.push_back(RandomPart(rng));
    s.vel.push_back(RandomPart(rng));
    s.ani.push_back(RandomPart(rng));
    auto* parent = Make<ObjDisp>(OBJ_DISP, OBJA_KIDS, nullptr);
    MakeVel(&parent->h.o, s.parent.back());
    auto* child = Make<ObjDisp>(OBJ_DISP, OBJA_KIDS, &parent->h.o);
    child->h.o.flags |= OBJO_INHERIT;
    MakeVel(&child->h.o, s.vel.back());
    auto* a = Make<ObjAniRes>(OBJ_ANI, 0, &child->h.o);
    a->aniFlags = ANIF_APPLIED;
    std::copy(s.ani.back().angles, s.ani.back().angles + 3, a->pose.angles);
    std::copy(s.ani.back().translation, s.ani.back().translation + 3, a->pose.translation);
    a->pose.scale[0] = a->pose.scale[1] = a->pose.scale[2] = 1;
    s.objects.push_back(&child->h.o);
  }
  return s;
}

// Rz(c) Ry(b) Rx(a), the object tree's order.
btTransform BulletPart(const Part& p) {
  btMatrix3x3 m;
  m.setEulerZYX(p.angles[0], p.angles[1], p.angles[2]);
  return btTransform(m, btVector3(p.translation[0], p.translation[1], p.translation[2]));
}

void BM_ObjGetWorldTransform(benchmark::State& state) {
  const Scene& s = BuildScene(int(state.range(0)));
  float x[12];
  for (auto _ : state) {
    for (Obj* o : s.objects) {
      ObjGetWorldTransform(0, o, x, nullptr, nullptr, nullptr);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjGetWorldTransform)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Both sides compute the same transform: checked on one object before timing.
bool SameResult(const Scene& s) {
  float x[12];
  ObjGetWorldTransform(0, s.objects[0], x, nullptr, nullptr, nullptr);
  btTransform t = BulletPart(s.parent[0]) * BulletPart(s.vel[0]) * BulletPart(s.ani[0]);
  const btMatrix3x3& m = t.getBasis();
  float err = 0;
  for (int r = 0; r < 3; r++) {
    err = std::max(err, std::fabs(x[r] - float(t.getOrigin()[r])));
    for (int c = 0; c < 3; c++) err = std::max(err, std::fabs(x[3 + 3 * c + r] - float(m[r][c])));
  }
  return err < 1e-3f;
}

void BM_BulletTransform(benchmark::State& state) {
  const Scene& s = BuildScene(int(state.range(0)));
  if (!SameResult(s)) state.SkipWithError("the two compositions differ");
  for (auto _ : state) {
    for (int i = 0; i < int(state.range(0)); i++) {
      btTransform t = BulletPart(s.parent[i]) * BulletPart(s.vel[i]) * BulletPart(s.ani[i]);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BulletTransform)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
