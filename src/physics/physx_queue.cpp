// Deferred dynamic actors: requests wait in a queue, one is built per step, and the built ones
// stay in a heap of at most 20 live actors, whose lowest-ranking member leaves the simulation
// when a further one comes.
#include <algorithm>
#include <deque>
#include <vector>

#include "physics/physx_local.h"

namespace {

enum : int { KIND_HULL = 2, KIND_SPHERE = 4 };
constexpr float kNoMaterial = -1.0f;

struct PhysXCommand {
  uint32_t time;
  int key;
  uint32_t oid;
  Obj* object;
  int kind;
  float density;
  uint8_t flag;
  uint8_t kinematic;
  float restitution, staticFriction, dynamicFriction;
};

std::deque<PhysXCommand> gQueue;
std::vector<PhysXCommand> gLive;

// True when a leaves the simulation before b: the smaller key, then the earlier time, then the
// larger object id.
bool EvictsBefore(const PhysXCommand& a, const PhysXCommand& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.time != b.time) return a.time < b.time;
  return a.oid > b.oid;
}

// The heap keeps the entry evicted first on top.
bool HeapLess(const PhysXCommand& a, const PhysXCommand& b) { return EvictsBefore(b, a); }

void Restore() { std::make_heap(gLive.begin(), gLive.end(), HeapLess); }

int Queue(Obj* o, float density, int kind, int key, int flag) {
  if (!o) return -1;
  PhysXCommand c{};
  c.time = PhysXGameClock();
  c.key = key;
  c.oid = o->oid;
  c.object = o;
  c.kind = kind;
  c.density = density;
  c.flag = flag ? 1 : 0;
  c.restitution = c.staticFriction = c.dynamicFriction = kNoMaterial;
  gQueue.push_back(c);
  if (ObjVel* v = PhysXVelOf(o)) {
    float gy = 0;
    PhysXGetGravity(nullptr, &gy, nullptr);
    v->acceleration[1] = gy;
  }
  return 0;
}

void Build(PhysXCommand& c, Obj* o) {
  if (c.kind == KIND_SPHERE)
    PhysXBuildSimpleActor(o, c.density, c.key, c.kinematic);
  else
    PhysXBuildDynamicActor(o, c.density, c.key, c.kinematic);
  if (!o) return;
  if (c.restitution != kNoMaterial) PhysXSetMaterial(o, c.restitution, c.staticFriction, c.dynamicFriction);
  ObjVel* v = PhysXVelOf(o);
  if (!v || !PhysXFindActor(o->oid)) return;
  PhysXSetVelocity(o, v->velocity[0], v->velocity[1], v->velocity[2]);
  PhysXSetPose(o, v->translation[0], v->translation[1], v->translation[2], v->angles[0], v->angles[1],
               v->angles[2]);
  PhysXSetAngularVelocity(o, v->angVelocity[0], v->angVelocity[1], v->angVelocity[2]);
  if (v->physGroup) PhysXSetNonCollideGroup(o, v->physGroup);
}

// Applies fn to every queued command of the object, keeping the queue's order. Whether any matched.
template <typename Fn>
bool Rewrite(Obj* o, Fn fn) {
  bool any = false;
  for (PhysXCommand& c : gQueue)
    if (c.object == o) {
      fn(c);
      any = true;
    }
  return any;
}

}  // namespace

int PhysXAddDynamic(Obj* o, float density) { return Queue(o, density, KIND_HULL, PHYSX_KEY_DEFAULT, 1); }
int PhysXAddSimple(Obj* o, float density) { return Queue(o, density, KIND_SPHERE, PHYSX_KEY_DEFAULT, 1); }
int PhysXAddDynamicEx(Obj* o, float density, int key, int flag) { return Queue(o, density, KIND_HULL, key, flag); }
int PhysXAddSimpleEx(Obj* o, float density, int key, int flag) { return Queue(o, density, KIND_SPHERE, key, flag); }

void PhysXRunCommands() {
  Restore();
  if (gQueue.empty()) return;
  PhysXCommand c = gQueue.front();
  gQueue.pop_front();
  Obj* o = ObjFindById(c.oid);
  c.object = o;
  bool full = gLive.size() >= (size_t)PHYSX_LIVE_MAX;
  if (full && !EvictsBefore(gLive.front(), c)) return;  // ranks no higher than the lowest: dropped
  gLive.push_back(c);
  std::push_heap(gLive.begin(), gLive.end(), HeapLess);
  Build(c, o);
  if (!full) return;
  std::pop_heap(gLive.begin(), gLive.end(), HeapLess);
  uint32_t evicted = gLive.back().oid;
  gLive.pop_back();
  PhysXRemove(ObjFindById(evicted));
}

void PhysXDropHeapEntries(uint32_t oid) {
  gLive.erase(std::remove_if(gLive.begin(), gLive.end(), [oid](const PhysXCommand& c) { return c.oid == oid; }),
              gLive.end());
  Restore();
}

int PhysXQueueSetMaterial(Obj* o, float r, float s, float d) {
  return Rewrite(o, [&](PhysXCommand& c) {
           c.restitution = r, c.staticFriction = s, c.dynamicFriction = d;
         })
             ? 0
             : -1;
}

int PhysXQueueSetKinematic(Obj* o, int flag) {
  return Rewrite(o, [&](PhysXCommand& c) {
           c.kinematic = flag ? 1 : 0;
           if (ObjVel* v = PhysXVelOf(o))
             for (int i = 0; i < 3; i++) v->velocity[i] = v->acceleration[i] = 0;
         })
             ? 0
             : -1;
}

int PhysXQueuedCount() { return (int)gQueue.size(); }
int PhysXLiveCount() { return (int)gLive.size(); }

void PhysXQueueClearCommands() {
  gQueue.clear();
  gLive.clear();
}
