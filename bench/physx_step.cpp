// One physics step of a settled tower of twenty unit boxes through PhysXStep (the game's whole
// step: queue, joint retries, pose copies into the boxes' vel children, simulation, contact
// reports of every touching pair delivered to the objects, joint upkeep), against the same boxes
// in a bare Bullet world with the same settings (1/60 s internal steps, 20 solver iterations,
// box contacts, averaged materials, the same frames of 16 and 17 ms). "Awake": sleeping off, so
// every step solves the tower; both are put back on the settled poses every 30 steps, outside the
// timing. "Asleep": the settled towers at rest. The ratio is PhysXStep time / bare time,
// interleaved step by step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "physics/physics.h"

namespace {

// Two towers of the same shape are stepped side by side: WrapperTower through the game's object
// and physics calls, BareTower straight through Bullet. The wrapper tower is built and settled
// first, and the bare one copies its poses. One pair serves all the benchmarks, so each run starts
// by putting its tower back with Reset or Sleep. Bullet's global gDisableDeactivation is set
// before that and cleared after the loop.
constexpr int kBlocks = 20;
constexpr int kResetEvery = 30;

// Corner numbers are bit masks: bit 0 picks the sign of x, bit 1 of y, bit 2 of z, so corner 5 is
// (hx, -hy, hz).
std::vector<float> BoxTriangles(float hx, float hy, float hz) {
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                   {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<float> v;
  auto corner = [&](int i) {
    v.push_back(i & 1 ? hx : -hx);
    v.push_back(i & 2 ? hy : -hy);
    v.push_back(i & 4 ? hz : -hz);
  };
  // Each face becomes two triangles sharing the diagonal f[0] to f[2], which makes 36 vertices or
  // 108 floats for a box.
  for (const auto& f : kFaces) corner(f[0]), corner(f[1]), corner(f[2]), corner(f[0]), corner(f[2]), corner(f[3]);
  return v;
}

struct WrapperTower {
  // These are deques because appending leaves earlier elements where they are. Each D3Data points
  // into positions, each Res at its D3Data, and each object at its Res, so all three must outlive
  // the objects.
  std::deque<std::vector<float>> positions;
  std::deque<D3Data> d3;
  std::deque<Res> res;
  std::vector<Obj*> blocks;
  std::vector<SdkMat34> settled;
  uint32_t clock = 0;
  int frame = 0;

  Obj* Disp(float hx, float hy, float hz, const float* at) {
    positions.push_back(BoxTriangles(hx, hy, hz));
    D3Data& d = d3.emplace_back();
    d.vertexCount = (uint16_t)(positions.back().size() / 3);
    d.positions = positions.back().data();
    // A null position leaves the mesh at the origin; blocks get their height from their vel child
    // instead.
    for (int i = 0; i < 3; i++) d.place.scale[i] = 1, d.place.translation[i] = at ? at[i] : 0;
    Res& r = res.emplace_back();
    r.lnk.type = N2_RES;
    r.lnk.sub = RES_D3;
    r.data = &d;
    Obj* o = nullptr;
    if (ObjAlloc(&o, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS) < 0) abort();
    reinterpret_cast<ObjDisp*>(o)->h.res = &r;
    return o;
  }

  WrapperTower() {
    ObjSetHooks(nullptr);
    if (ObjWorldReset(0) < 0 || PhysXInit() < 0) abort();
    PhysXSetGravity(0, -20, 0);
    PhysXSetPairFlags();
    const float base[3] = {0, -0.5f, 0};
    if (PhysXAddStatic(Disp(3, 0.5f, 3, base)) < 0) abort();
    for (int i = 0; i < kBlocks; i++) {
      Obj* b = Disp(0.5f, 0.5f, 0.5f, nullptr);
      Obj* v = nullptr;
      // Allocated unlinked and then appended to the block's children, where ObjFindVel looks it up
      // for the next block.
      if (ObjAlloc(&v, OBJ_VEL, sizeof(ObjVel), OBJA_UNLINKED) < 0) abort();
      NodeListAppend(ObjKids(b), &v->lnk);
      auto* vel = reinterpret_cast<ObjVel*>(v);
      // The base's top is at y = 0, so the first block's centre is at 0.5. Later blocks start one
      // unit above where the block below now is, not at a fixed height: if that one has sunk to
      // 0.49, the next starts at 1.49.
      vel->translation[1] = blocks.empty() ? 0.5f : reinterpret_cast<ObjVel*>(ObjFindVel(blocks.back()))->translation[1] + 1;
      PhysXAddDynamicEx(b, 100, PHYSX_KEY_BLOCK, 1);
      PhysXSetMaterial(b, 0, 1, 1);
      blocks.push_back(b);
      Step();
    }
    // 600 frames averaging 16.5 ms give the tower about 9.9 seconds to settle before its poses are
    // recorded.
    for (int i = 0; i < 600; i++) Step();
    for (Obj* b : blocks) settled.push_back(SdkActorGlobalPose(PhysXFindActor(b->oid)));
    // Twenty unit blocks put the top centre at 19.5.
    if (std::fabs(settled.back().t.y - (kBlocks - 0.5f)) > 0.1f) abort();  // the tower must stand
  }
  int Ms() { return frame++ % 2 ? 17 : 16; }
  void Step() {
    int ms = Ms();
    clock += (uint32_t)ms;
    // The frame length and running clock are set before the step they belong to.
    ObjSetFrameClock(ms, clock);
    PhysXStep();
  }
  int Sleeping() const {
    int n = 0;
    for (Obj* b : blocks) n += SdkActorIsSleeping(PhysXFindActor(b->oid));
    return n;
  }
  float TopY() const { return SdkActorGlobalPosition(PhysXFindActor(blocks.back()->oid)).y; }
  void Reset() {
    for (int i = 0; i < kBlocks; i++) {
      SdkActor* a = PhysXFindActor(blocks[i]->oid);
      // Speeds are cleared along with the poses, or the tower would carry its old motion into the
      // next steps.
      SdkActorSetGlobalPose(a, settled[i]);
      SdkActorSetLinearVelocity(a, {0, 0, 0});
      SdkActorSetAngularVelocity(a, {0, 0, 0});
    }
  }
  void Sleep() {
    Reset();
    // Stops as soon as all the blocks sleep, and gives up after 600 steps.
    for (int i = 0; i < 600 && Sleeping() < kBlocks; i++) Step();
  }
};

// Declaration order matters here: the dispatcher takes config, and the world takes the dispatcher,
// broadphase and solver. bodies[0] is the base, so settled[i] belongs to bodies[i + 1].
struct BareTower {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape baseShape{btVector3(3, 0.5f, 3)};
  btBoxShape blockShape{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<btRigidBody*> bodies;
  std::vector<btTransform> settled;
  int frame = 0;

  explicit BareTower(const WrapperTower& w) {
    world.getSolverInfo().m_numIterations = SdkSceneDesc{}.solverIterations;
    world.setGravity(btVector3(0, -20, 0));
    baseShape.setMargin(0.05f);
    blockShape.setMargin(0.05f);
    // A mass of 0 makes the base static in Bullet.
    btRigidBody::btRigidBodyConstructionInfo bi(0, nullptr, &baseShape);
    bi.m_startWorldTransform.setIdentity();
    bi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    bi.m_friction = 0.5f;
    bi.m_restitution = 0.3f;  // the default material as PhysXInit sets it
    bodies.push_back(new btRigidBody(bi));
    world.addRigidBody(bodies.back());
    // A solid cube's inertia is mass * side * side / 6, here about 16.67 on each axis.
    btVector3 inertia(100.0f / 6, 100.0f / 6, 100.0f / 6);
    for (const SdkMat34& p : w.settled) {
      btRigidBody::btRigidBodyConstructionInfo ci(100, nullptr, &blockShape, inertia);
      const float(*m)[3] = p.M.m;
      ci.m_startWorldTransform = btTransform(
          btMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]),
          btVector3(p.t.x, p.t.y, p.t.z));
      ci.m_friction = 1;
      ci.m_restitution = 0;
      // Bullet scales spin by (1 - damping) to the power of the time step, so this value leaves
      // exp(-0.05), about 95 percent, after one second.
      ci.m_angularDamping = 1 - std::exp(-0.05f);
      ci.m_linearSleepingThreshold = 0.15f;
      ci.m_angularSleepingThreshold = 0.14f;
      bodies.push_back(new btRigidBody(ci));
      world.addRigidBody(bodies.back());
      settled.push_back(ci.m_startWorldTransform);
    }
  }
  ~BareTower() {
    for (btRigidBody* b : bodies) {
      // Bodies leave the world before they are deleted, while the world still exists.
      world.removeRigidBody(b);
      delete b;
    }
  }
  // Bullet saves up time until a full 1/60 s is due. The first 16 ms call falls short of 16.67 and
  // runs no internal step; the second brings the total to 33 ms and runs one.
  void Step() { world.stepSimulation((frame++ % 2 ? 17 : 16) / 1000.0f, 8, 1.0f / 60.0f); }
  int Sleeping() const {
    int n = 0;
    for (size_t i = 1; i < bodies.size(); i++) n += bodies[i]->getActivationState() == ISLAND_SLEEPING;
    return n;
  }
  float TopY() const { return bodies.back()->getWorldTransform().getOrigin().y(); }
  void Reset() {
    for (size_t i = 0; i < settled.size(); i++) {
      btRigidBody* b = bodies[i + 1];
      b->setWorldTransform(settled[i]);
      b->setInterpolationWorldTransform(settled[i]);
      b->setLinearVelocity(btVector3(0, 0, 0));
      b->setAngularVelocity(btVector3(0, 0, 0));
      // Forces the body awake, since an earlier asleep run may have left it in ISLAND_SLEEPING.
      b->activate(true);
    }
  }
  void Sleep() {  // put to sleep on the settled poses
    Reset();
    // Must follow Reset, which wakes every block.
    for (size_t i = 1; i < bodies.size(); i++) bodies[i]->setActivationState(ISLAND_SLEEPING);
  }
};

struct Towers {
  WrapperTower wrapper;
  // Members are built in order, so the wrapper tower has settled before its poses are read.
  BareTower bare{wrapper};
};

Towers& TheTowers() {
  // Built on first use, so the long settling happens once and outside the timed loops.
  static Towers t;
  return t;
}

template <typename Tower>
void RunSteps(benchmark::State& state, Tower& t, bool awake) {
  // Set before Reset or Sleep, because the wrapper tower must be allowed to doze off by itself in
  // Sleep.
  gDisableDeactivation = awake;
  if (awake)
    t.Reset();
  else
    t.Sleep();
  int n = 0;
  for (auto _ : state) {
    // The first reset comes before the 30th step; asleep runs never reset here.
    if (awake && ++n % kResetEvery == 0) {
      state.PauseTiming();
      t.Reset();
      state.ResumeTiming();
    }
    t.Step();
  }
  gDisableDeactivation = false;
  state.counters["asleep"] = t.Sleeping();
  // A top far from 19.5 shows that the tower fell during the run.
  state.counters["top"] = t.TopY();
}

void BM_PhysXStepAwake(benchmark::State& s) { RunSteps(s, TheTowers().wrapper, true); }
void BM_BareStepAwake(benchmark::State& s) { RunSteps(s, TheTowers().bare, true); }
void BM_PhysXStepAsleep(benchmark::State& s) { RunSteps(s, TheTowers().wrapper, false); }
void BM_BareStepAsleep(benchmark::State& s) { RunSteps(s, TheTowers().bare, false); }
BENCHMARK(BM_PhysXStepAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStepAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysXStepAsleep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStepAsleep)->Unit(benchmark::kMicrosecond);

void Ratio(benchmark::State& state, bool awake) {
  Towers& t = TheTowers();
  using Clock = std::chrono::steady_clock;
  gDisableDeactivation = awake;
  if (awake) {
    t.wrapper.Reset();
    t.bare.Reset();
  } else {
    t.wrapper.Sleep();
    t.bare.Sleep();
  }
  double ours = 0, bare = 0;
  int n = 0;
  for (auto _ : state) {
    if (awake && ++n % kResetEvery == 0) {
      // These resets fall outside the t0 to t2 readings, so they do not enter the ratio, though
      // the benchmark's own reported time includes them.
      t.wrapper.Reset();
      t.bare.Reset();
    }
    auto t0 = Clock::now();
    t.wrapper.Step();
    auto t1 = Clock::now();
    t.bare.Step();
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t2 - t1).count();
  }
  gDisableDeactivation = false;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  // Counts both towers, so a fully sleeping pair gives 40.
  state.counters["asleep"] = t.wrapper.Sleeping() + t.bare.Sleeping();
}

void BM_PhysXToBareRatioAwake(benchmark::State& s) { Ratio(s, true); }
void BM_PhysXToBareRatioAsleep(benchmark::State& s) { Ratio(s, false); }
BENCHMARK(BM_PhysXToBareRatioAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysXToBareRatioAsleep)->Unit(benchmark::kMicrosecond);

}  // namespace
