// The scene: gravity, the step, the actor list, and the group tables.
#include <cmath>

#include "physics/sdk/sdk_local.h"

// With no notify set, wakes and sleeps go undelivered and a broken joint is released as if the
// callback had agreed.
void SdkSceneSetUserNotify(SdkScene* scene, SdkUserNotify* notify) {
  if (scene) scene->notify = notify;
}

// Without a report no pairs are gathered, but the touching set is still kept, so contacts older
// than a newly set report do not count as starting.
void SdkSceneSetContactReport(SdkScene* scene, SdkContactReport* report) {
  if (scene) scene->report = report;
}

// A non-finite vector is dropped and the old gravity stays. The solver is told as well, since it
// orders contacts against this direction.
void SdkSceneSetGravity(SdkScene* scene, SdkVec3 g) {
  if (!scene || !std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) return;
  scene->world->setGravity(SdkBt(g));
  scene->solver->setUp(SdkBt(g));
  // Bodies at rest would not notice: the new pull reaches them through a wake-up.
  for (int i = 0; i < scene->actors.size(); i++) SdkActorWakeUp(scene->actors[i]);
}

SdkVec3 SdkSceneGetGravity(const SdkScene* scene) {
  return scene ? SdkOf(scene->world->getGravity()) : SdkVec3{};
}

SdkSimType SdkSceneSimType(const SdkScene*) { return SDK_SIM_SOFTWARE; }

// Only records the time; the step runs in SdkSceneFetchResults, and a second call before that
// fails. The form !(seconds >= 0) also refuses NaN, while zero is accepted.
int SdkSceneSimulate(SdkScene* scene, float seconds) {
  if (!scene || scene->pending || scene->delivering || !(seconds >= 0) || !std::isfinite(seconds))
    return SDK_FAIL;
  scene->pendingTime = seconds;
  scene->pending = true;
  return SDK_OK;
}

bool SdkSceneFetchResults(SdkScene* scene, unsigned* errorState) {
  if (errorState) *errorState = 0;
  if (!scene || !scene->pending || scene->delivering) return false;
  scene->pending = false;
  // Bullet cuts the time into steps of maxTimestep, carries the remainder over, and drops whole
  // steps beyond maxIterations. At 1/60 s and 8 iterations, 0.26 s holds 15 whole steps, of which
  // 8 run.
  int steps = scene->world->stepSimulation(scene->pendingTime, scene->maxIterations, scene->maxTimestep);
  // With no whole step run there is nothing new to report, and gathering would flip the touching
  // sets for nothing.
  if (steps > 0) {
    SdkReportsGather(scene);
    SdkReportsDeliver(scene);
  }
  return true;
}

uint32_t SdkSceneActorCount(const SdkScene* scene) { return scene ? uint32_t(scene->actors.size()) : 0; }

// Returns the full count even when max is smaller: with 5 actors and max 3, three are written and
// 5 comes back. A null out only asks for the count.
uint32_t SdkSceneGetActors(const SdkScene* scene, SdkActor** out, uint32_t max) {
  if (!scene) return 0;
  uint32_t n = uint32_t(scene->actors.size());
  for (uint32_t i = 0; out && i < n && i < max; i++) out[i] = scene->actors[int(i)];
  return n;
}

namespace {

// A negative value for dynamic counts both kinds; 0 and 1 must match the actor's flag.
uint32_t SdkCountShapes(const SdkScene* scene, int dynamic) {
  uint32_t n = 0;
  for (int i = 0; scene && i < scene->actors.size(); i++) {
    const SdkActor* a = scene->actors[i];
    if (a->shape && (dynamic < 0 || a->dynamic == bool(dynamic))) n++;
  }
  return n;
}

}  // namespace

uint32_t SdkSceneStaticShapeCount(const SdkScene* scene) { return SdkCountShapes(scene, 0); }
uint32_t SdkSceneDynamicShapeCount(const SdkScene* scene) { return SdkCountShapes(scene, 1); }
uint32_t SdkSceneShapeCount(const SdkScene* scene) { return SdkCountShapes(scene, -1); }

// Zero flags erase the entry, because the getter reads a missing pair as 0.
void SdkSceneSetActorGroupPairFlags(SdkScene* scene, uint16_t g0, uint16_t g1, unsigned flags) {
  if (!scene) return;
  SdkPairKey key = SdkPairKey::Of(g0, g1);
  if (flags)
    scene->pairFlags.insert(key, flags);
  else
    scene->pairFlags.remove(key);
}

unsigned SdkSceneGetActorGroupPairFlags(const SdkScene* scene, uint16_t g0, uint16_t g1) {
  if (!scene) return 0;
  const unsigned* f = scene->pairFlags.find(SdkPairKey::Of(g0, g1));
  return f ? *f : 0;
}

void SdkSceneSetGroupCollisionFlag(SdkScene* scene, uint16_t g0, uint16_t g1, bool collide) {
  if (!scene || SdkSceneGetGroupCollisionFlag(scene, g0, g1) == collide) return;
  SdkPairKey key = SdkPairKey::Of(g0, g1);
  if (collide)
    scene->noCollide.remove(key);
  else
    scene->noCollide.insert(key, 1);
  // The dispatcher consults the table through the shapes' groups, so actors of either group need
  // their existing pairs judged again.
  for (int i = 0; i < scene->actors.size(); i++) {
    SdkActor* a = scene->actors[i];
    if (a->shape && (a->shape->group == g0 || a->shape->group == g1)) SdkActorRefreshPairs(a);
  }
}

bool SdkSceneGetGroupCollisionFlag(const SdkScene* scene, uint16_t g0, uint16_t g1) {
  return !scene || !scene->noCollide.find(SdkPairKey::Of(g0, g1));
}
