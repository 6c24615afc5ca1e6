// One step of a settled tower of twenty unit blocks through the physics SDK, against the same
// blocks in a bare Bullet world with the same settings (1/60 s internal step, 20 solver
// iterations, box contacts, averaged materials, the same damping and sleep speeds, the same
// poses). The SDK's step includes what a bare world does not do: the top-down contact order,
// the contact reports the game asks for (every step, every touching pair) and the sleep and
// quaternion bookkeeping. "Awake": sleeping switched off, so every step solves the tower; both
// towers are put back on their settled poses every 30 steps, outside the timing, since a bare
// world cannot hold a tower this tall for long. "Asleep": the settled towers at rest, as a
// finished tower is in the game (the bare one is put to sleep on the settled poses). The ratio
// benchmarks report SDK time / bare time, interleaved step by step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "physics/sdk/sdk.h"

namespace {

constexpr int kBlocks = 20;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kResetEvery = 30;

// The game's reader of a contact report: means over the points.
class Reader : public SdkContactReport {
 public:
  void onContactNotify(const SdkContactPair& p, unsigned) override {
    float y = 0;
    for (uint32_t i = 0; i < p.pointCount; i++) y += p.points[i].position.y + p.points[i].normalForce;
    sum += p.pointCount ? y / p.pointCount : 0;
  }
  double sum = 0;
};

struct LayerTower {
  SdkPhysics* sdk;
  SdkScene* scene;
  std::vector<SdkActor*> blocks;
  std::vector<SdkMat34> settled;
  Reader reader;

  LayerTower() {
    int err;
    sdk = SdkCreate(SDK_VERSION, &err);
    SdkSetParameter(sdk, SDK_PARAM_SKIN_WIDTH, 0.05f);
    scene = SdkCreateScene(sdk, SdkSceneDesc{});
    SdkSceneSetGravity(scene, {0, -20, 0});
    SdkMaterial* m0 = SdkSceneMaterial(scene, 0);
    SdkMaterialSetRestitution(m0, 0.3f);
    SdkMaterialSetStaticFriction(m0, 0.5f);
    SdkMaterialSetDynamicFriction(m0, 0.4f);
    SdkMaterialDesc md{0, 1, 1};
    uint16_t blockMat = SdkMaterialIndex(SdkSceneCreateMaterial(scene, md));
    SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_TOUCH);
    SdkSceneSetActorGroupPairFlags(scene, 1, 1, SDK_NOTIFY_ON_TOUCH);
    SdkSceneSetContactReport(scene, &reader);

    SdkShapeDesc base;
    base.halfExtents = {3, 0.5f, 3};
    SdkActorDesc bd;
    bd.shape = &base;
    bd.globalPose.t = {0, -0.5f, 0};
    SdkSceneCreateActor(scene, bd);

    SdkCooking* cooking = SdkCookingGet(SDK_VERSION);
    SdkCookingInit(cooking);
    float pts[24];
    for (int i = 0; i < 8; i++) {
      pts[i * 3] = i & 1 ? 0.5f : -0.5f;
      pts[i * 3 + 1] = i & 2 ? 0.5f : -0.5f;
      pts[i * 3 + 2] = i & 4 ? 0.5f : -0.5f;
    }
    SdkConvexMeshDesc cd;
    cd.points = pts;
    cd.pointCount = 8;
    SdkMemoryWriter w;
    SdkCookConvexMesh(cooking, cd, w);
    SdkMemoryReader r(w.data(), w.size());
    SdkShapeDesc block;
    block.type = SDK_SHAPE_CONVEX;
    block.convexMesh = SdkCreateConvexMesh(sdk, r);
    block.flags = SDK_SF_POINT_CONTACT_FORCE;
    block.material = blockMat;
    SdkBodyDesc body;
    for (int i = 0; i < kBlocks; i++) {
      SdkActorDesc d;
      d.shape = &block;
      d.body = &body;
      d.density = 100;
      float y = i ? SdkActorGlobalPosition(blocks.back()).y + 1 : 0.5f;
      d.globalPose.t = {0, y, 0};
      blocks.push_back(SdkSceneCreateActor(scene, d));
      Step();
    }
    for (int i = 0; i < 600; i++) Step();
    for (SdkActor* a : blocks) settled.push_back(SdkActorGlobalPose(a));
    if (std::fabs(settled.back().t.y - (kBlocks - 0.5f)) > 0.1f) abort();  // the tower must stand
  }
  ~LayerTower() { SdkRelease(sdk); }

  void Step() {
    SdkSceneSimulate(scene, kStep);
    SdkSceneFetchResults(scene, nullptr);
  }
  int Sleeping() const {
    int n = 0;
    for (SdkActor* a : blocks) n += SdkActorIsSleeping(a);
    return n;
  }
  float TopY() const { return SdkActorGlobalPosition(blocks.back()).y; }
  void Sleep() {  // the tower holds on its own until it falls asleep
    Reset();
    for (int i = 0; i < 600 && Sleeping() < kBlocks; i++) Step();
  }
  void Reset() {
    for (int i = 0; i < kBlocks; i++) {
      SdkActorSetGlobalPose(blocks[i], settled[i]);
      SdkActorSetLinearVelocity(blocks[i], {0, 0, 0});
      SdkActorSetAngularVelocity(blocks[i], {0, 0, 0});
    }
  }
};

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

  explicit BareTower(const LayerTower& layer) {
    world.getSolverInfo().m_numIterations = SdkSceneDesc{}.solverIterations;
    world.setGravity(btVector3(0, -20, 0));
    baseShape.setMargin(0.05f);
    blockShape.setMargin(0.05f);
    btRigidBody::btRigidBodyConstructionInfo bi(0, nullptr, &baseShape);
    bi.m_startWorldTransform.setIdentity();
    bi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    bi.m_friction = 0.5f;
    bi.m_restitution = 0.3f;
    bodies.push_back(new btRigidBody(bi));
    world.addRigidBody(bodies.back());
    btVector3 inertia(100.0f / 6, 100.0f / 6, 100.0f / 6);
    for (const SdkMat34& p : layer.settled) {
      btRigidBody::btRigidBodyConstructionInfo ci(100, nullptr, &blockShape, inertia);
      ci.m_startWorldTransform = Pose(p);
      ci.m_friction = 1;
      ci.m_restitution = 0;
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
      world.removeRigidBody(b);
      delete b;
    }
  }
  static btTransform Pose(const SdkMat34& p) {
    const float(*m)[3] = p.M.m;
    return btTransform(
        btMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]),
        btVector3(p.t.x, p.t.y, p.t.z));
  }
  void Step() { world.stepSimulation(kStep, 8, kStep); }
  int Sleeping() const {
    int n = 0;
    for (size_t i = 1; i < bodies.size(); i++) n += bodies[i]->getActivationState() == ISLAND_SLEEPING;
    return n;
  }
  float TopY() const { return bodies.back()->getWorldTransform().getOrigin().y(); }
  void Sleep() {  // put to sleep on the settled poses: left to itself it would not stand that long
    Reset();
    for (size_t i = 1; i < bodies.size(); i++) bodies[i]->setActivationState(ISLAND_SLEEPING);
  }
  void Reset() {
    for (size_t i = 0; i < settled.size(); i++) {
      btRigidBody* b = bodies[i + 1];
      b->setWorldTransform(settled[i]);
      b->setInterpolationWorldTransform(settled[i]);
      b->setLinearVelocity(btVector3(0, 0, 0));
      b->setAngularVelocity(btVector3(0, 0, 0));
      b->activate(true);
    }
  }
};

struct Towers {
  LayerTower layer;
  BareTower bare{layer};
};

Towers& TheTowers() {
  static Towers t;
  return t;
}

template <typename Tower>
void RunSteps(benchmark::State& state, Tower& t, bool awake) {
  gDisableDeactivation = awake;
  if (awake)
    t.Reset();
  else
    t.Sleep();
  int n = 0;
  for (auto _ : state) {
    if (awake && ++n % kResetEvery == 0) {
      state.PauseTiming();
      t.Reset();
      state.ResumeTiming();
    }
    t.Step();
  }
  gDisableDeactivation = false;
  state.counters["asleep"] = t.Sleeping();
  state.counters["top"] = t.TopY();
}

void BM_SdkTowerStepAwake(benchmark::State& state) { RunSteps(state, TheTowers().layer, true); }
void BM_BulletTowerStepAwake(benchmark::State& state) { RunSteps(state, TheTowers().bare, true); }
void BM_SdkTowerStepAsleep(benchmark::State& state) { RunSteps(state, TheTowers().layer, false); }
void BM_BulletTowerStepAsleep(benchmark::State& state) { RunSteps(state, TheTowers().bare, false); }
BENCHMARK(BM_SdkTowerStepAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletTowerStepAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdkTowerStepAsleep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletTowerStepAsleep)->Unit(benchmark::kMicrosecond);

void Ratio(benchmark::State& state, bool awake) {
  Towers& t = TheTowers();
  using Clock = std::chrono::steady_clock;
  gDisableDeactivation = awake;
  if (awake) {
    t.layer.Reset();
    t.bare.Reset();
  } else {
    t.layer.Sleep();
    t.bare.Sleep();
  }
  double sdk = 0, bare = 0;
  int n = 0;
  for (auto _ : state) {
    if (awake && ++n % kResetEvery == 0) {
      t.layer.Reset();
      t.bare.Reset();
    }
    auto t0 = Clock::now();
    t.layer.Step();
    auto t1 = Clock::now();
    t.bare.Step();
    auto t2 = Clock::now();
    sdk += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t2 - t1).count();
  }
  gDisableDeactivation = false;
  state.counters["ratio"] = bare > 0 ? sdk / bare : 0;
  state.counters["asleep"] = t.layer.Sleeping() + t.bare.Sleeping();
}

void BM_SdkToBulletRatioAwake(benchmark::State& state) { Ratio(state, true); }
void BM_SdkToBulletRatioAsleep(benchmark::State& state) { Ratio(state, false); }
BENCHMARK(BM_SdkToBulletRatioAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdkToBulletRatioAsleep)->Unit(benchmark::kMicrosecond);

}  // namespace
