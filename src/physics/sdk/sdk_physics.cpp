// The SDK object, its parameters, and the making and releasing of scenes.
#include <cmath>

#include "physics/sdk/sdk_local.h"

namespace {

// Bullet's pools of contact manifolds and collision algorithms are threaded through every element
// when made, so all of each is resident from the start: 4096 of each by default, 4.4 MB. A
// playfield's stack touches some hundreds at most; past a pool's end Bullet takes the heap.
constexpr int kManifoldPool = 1024;
constexpr int kAlgorithmPool = 1024;

// Materials combine by averaging. Bullet keeps one combining rule per process; every world of
// ours uses this one, and a bare world in the same process is averaged too.
btScalar SdkCombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar SdkCombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

void SdkSceneFreeWorld(SdkScene* s) {
  delete s->world;
  delete s->solver;
  delete s->broadphase;
  delete s->dispatcher;
  delete s->config;
}

void SdkSceneFree(SdkScene* s) {
  for (int i = s->joints.size() - 1; i >= 0; i--) SdkSceneReleaseJoint(s, s->joints[i]);
  for (int i = s->actors.size() - 1; i >= 0; i--) SdkSceneReleaseActor(s, s->actors[i]);
  SdkMaterialsFree(s);
  SdkSceneFreeWorld(s);
  delete s;
}

}  // namespace

bool SdkDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  const SdkActor* x = static_cast<const SdkActor*>(a->getUserPointer());
  const SdkActor* y = static_cast<const SdkActor*>(b->getUserPointer());
  if (!x || !y) return true;
  if (!x->shape || !y->shape || ((x->flags | y->flags) & SDK_AF_DISABLE_COLLISION)) return false;
  return scene_->noCollide.size() == 0 ||
         !scene_->noCollide.find(SdkPairKey::Of(x->shape->group, y->shape->group));
}

SdkPhysics* SdkCreate(uint32_t version, int* error) {
  int dummy;
  int* err = error ? error : &dummy;
  if (version != SDK_VERSION) {
    *err = SDK_CREATE_VERSION;
    return nullptr;
  }
  SdkPhysics* sdk = new (std::nothrow) SdkPhysics();
  if (!sdk) {
    *err = SDK_CREATE_NO_MEMORY;
    return nullptr;
  }
  sdk->params[SDK_PARAM_SKIN_WIDTH] = SDK_DEFAULT_SKIN_WIDTH;
  *err = SDK_CREATE_OK;
  return sdk;
}

void SdkRelease(SdkPhysics* sdk) {
  if (!sdk) return;
  for (int i = 0; i < sdk->scenes.size(); i++)
    if (sdk->scenes[i]->delivering) return;  // not from inside a callback
  while (sdk->scenes.size()) SdkReleaseScene(sdk, sdk->scenes[sdk->scenes.size() - 1]);
  SdkMeshesFree(sdk);
  delete sdk;
}

int SdkSetParameter(SdkPhysics* sdk, SdkParam param, float value) {
  if (!sdk || param < 0 || param >= SDK_PARAM_COUNT || !std::isfinite(value)) return SDK_FAIL;
  if (param == SDK_PARAM_SKIN_WIDTH && value < 0) return SDK_FAIL;
  sdk->params[param] = value;
  return SDK_OK;
}

float SdkGetParameter(const SdkPhysics* sdk, SdkParam param) {
  if (!sdk || param < 0 || param >= SDK_PARAM_COUNT) return 0;
  return sdk->params[param];
}

SdkScene* SdkCreateScene(SdkPhysics* sdk, const SdkSceneDesc& d) {
  if (!sdk || d.simType != SDK_SIM_SOFTWARE || !(d.maxTimestep > 0) || d.maxIterations < 1 ||
      d.solverIterations < 1)
    return nullptr;
  SdkScene* s = new (std::nothrow) SdkScene();
  if (!s) return nullptr;
  s->sdk = sdk;
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  s->config = new btDefaultCollisionConfiguration(pools);
  s->dispatcher = new SdkDispatcher(s->config, s);
  s->broadphase = new btDbvtBroadphase();
  s->solver = new SdkSolver();
  s->solver->setUp(SdkBt(d.gravity));
  s->world = new btDiscreteDynamicsWorld(s->dispatcher, s->broadphase, s->solver, s->config);
  s->world->getSolverInfo().m_numIterations = d.solverIterations;
  s->world->setGravity(SdkBt(d.gravity));
  s->maxTimestep = d.maxTimestep;
  s->maxIterations = d.maxIterations;
  s->nextSerial = 1;
  gCalculateCombinedFrictionCallback = SdkCombineFriction;
  gCalculateCombinedRestitutionCallback = SdkCombineRestitution;
  if (!SdkMaterialsInit(s)) {
    SdkMaterialsFree(s);
    SdkSceneFreeWorld(s);
    delete s;
    return nullptr;
  }
  sdk->scenes.push_back(s);
  return s;
}

void SdkReleaseScene(SdkPhysics* sdk, SdkScene* scene) {
  if (!sdk || !scene || scene->sdk != sdk || scene->delivering) return;
  SdkEraseOrdered(sdk->scenes, scene);
  SdkSceneFree(scene);
}
