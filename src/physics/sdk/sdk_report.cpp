// After a step: broken joints, actors that woke or fell asleep, and contact reports are gathered
// first and delivered after, so a callback that makes joints or releases actors changes nothing
// that is still being walked. Contacts come from Bullet's manifolds: one manifold is one patch.
#include "physics/sdk/sdk_local.h"

namespace {

void SdkGatherJoints(SdkScene* scene) {
  scene->broken.resize(0);
  for (int i = 0; i < scene->joints.size(); i++)
    if (SdkJointFoundBroken(scene->joints[i])) scene->broken.push_back(scene->joints[i]);
}

void SdkGatherActors(SdkScene* scene) {
  scene->woken.resize(0);
  scene->slept.resize(0);
  for (int i = 0; i < scene->actors.size(); i++) {
    SdkActor* a = scene->actors[i];
    if (!a->dynamic || !a->inWorld) continue;
    bool sleeping = SdkActorIsSleeping(a);
    if (sleeping != a->wasSleeping) (sleeping ? scene->slept : scene->woken).push_back(a);
    a->wasSleeping = sleeping;
    if (!sleeping && !a->kinematic) SdkActorSyncQuat(a);
  }
}

bool SdkManifoldActors(const btPersistentManifold* m, SdkActor** a0, SdkActor** a1) {
  if (m->getNumContacts() == 0) return false;
  *a0 = static_cast<SdkActor*>(m->getBody0()->getUserPointer());
  *a1 = static_cast<SdkActor*>(m->getBody1()->getUserPointer());
  return *a0 && *a1 && (*a0)->shape && (*a1)->shape;
}

// A pair at rest (no actor of it awake and moving) was not simulated and reports nothing.
bool SdkAwake(const SdkActor* a) { return a->dynamic && !SdkActorIsSleeping(a); }

struct SdkByPairThenIndex {
  bool operator()(const SdkTouch& a, const SdkTouch& b) const {
    return a.key != b.key ? a.key < b.key : a.manifold < b.manifold;
  }
};

bool SdkTouchedBefore(const btAlignedObjectArray<uint64_t>& before, uint64_t key) {
  int lo = 0, hi = before.size();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (before[mid] < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < before.size() && before[lo] == key;
}

void SdkAddPatch(SdkScene* scene, const btPersistentManifold* m, SdkGatheredPair& p, bool turned) {
  bool forces = (p.actors[0]->shape->flags | p.actors[1]->shape->flags) & SDK_SF_POINT_CONTACT_FORCE;
  btVector3 normal(0, 0, 0);
  int n = m->getNumContacts();
  for (int i = 0; i < n; i++) {
    const btManifoldPoint& pt = m->getContactPoint(i);
    normal += pt.m_normalWorldOnB;
    SdkContactPoint out;
    out.position = SdkOf((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    out.separation = pt.getDistance();
    out.normalForce = forces ? pt.getAppliedImpulse() / scene->maxTimestep : 0;
    scene->points.push_back(out);
  }
  if (normal.length2() > 0) normal.normalize();
  if (turned) normal = -normal;
  uint32_t slot = p.shapePairCount++;
  scene->shapePairs.push_back(SdkContactShapePair{{p.actors[0]->shape, p.actors[1]->shape}, slot, 1});
  scene->patches.push_back(SdkContactPatch{SdkOf(normal), p.pointCount, uint32_t(n)});
  p.pointCount += uint32_t(n);
}

// One group of manifolds of the same actor pair: it touches, and is reported when its group
// pair asks for it.
void SdkGatherPair(SdkScene* scene, int from, int to) {
  const btPersistentManifold* first =
      scene->dispatcher->getManifoldByIndexInternal(scene->touches[from].manifold);
  SdkActor* a0 = static_cast<SdkActor*>(first->getBody0()->getUserPointer());
  SdkActor* a1 = static_cast<SdkActor*>(first->getBody1()->getUserPointer());
  uint64_t key = scene->touches[from].key;
  scene->touchingNow().push_back(key);
  unsigned flags = SdkSceneGetActorGroupPairFlags(scene, a0->group, a1->group);
  unsigned events = flags & SDK_NOTIFY_ON_TOUCH;
  if (!SdkTouchedBefore(scene->touchingBefore(), key)) events |= flags & SDK_NOTIFY_ON_START_TOUCH;
  if (!events || !scene->report || !(SdkAwake(a0) || SdkAwake(a1))) return;
  scene->pairs.push_back(SdkGatheredPair{
      {a0, a1}, uint32_t(scene->shapePairs.size()), 0, uint32_t(scene->points.size()), 0, events});
  SdkGatheredPair& p = scene->pairs[scene->pairs.size() - 1];
  for (int i = from; i < to; i++) {
    const btPersistentManifold* m = scene->dispatcher->getManifoldByIndexInternal(scene->touches[i].manifold);
    // The roles are the first manifold's; a manifold with them the other way round is turned,
    // so that every normal points from the second actor to the first.
    SdkAddPatch(scene, m, p, m->getBody0() != first->getBody0());
  }
}

// The manifolds with points, sorted by actor pair, become one report per pair with a patch per
// manifold; the sorted pair keys are the touching set the next step's start-of-touch test reads.
void SdkGatherContacts(SdkScene* scene) {
  scene->touchFlip ^= 1;
  scene->touchingNow().resize(0);
  scene->touches.resize(0);
  scene->pairs.resize(0);
  scene->shapePairs.resize(0);
  scene->patches.resize(0);
  scene->points.resize(0);
  int nm = scene->dispatcher->getNumManifolds();
  for (int i = 0; i < nm; i++) {
    SdkActor *a0, *a1;
    if (SdkManifoldActors(scene->dispatcher->getManifoldByIndexInternal(i), &a0, &a1))
      scene->touches.push_back(SdkTouch{SdkPairKey::Of(a0->serial, a1->serial).k, i});
  }
  scene->touches.quickSort(SdkByPairThenIndex());
  for (int from = 0, to; from < scene->touches.size(); from = to) {
    to = from + 1;
    while (to < scene->touches.size() && scene->touches[to].key == scene->touches[from].key) to++;
    SdkGatherPair(scene, from, to);
  }
}

// The actors of a list that are still in the scene, compacted in place.
uint32_t SdkLiving(btAlignedObjectArray<SdkActor*>& list) {
  int n = 0;
  for (int i = 0; i < list.size(); i++)
    if (!list[i]->released) list[n++] = list[i];
  list.resize(n);
  return uint32_t(n);
}

void SdkDeliverJoints(SdkScene* scene) {
  for (int i = 0; i < scene->broken.size(); i++) {
    SdkJoint* j = scene->broken[i];
    if (j->released) continue;
    bool release = !scene->notify || scene->notify->onJointBreak(btMin(j->maxForce, j->maxTorque), j);
    if (release) SdkSceneReleaseJoint(scene, j);
  }
}

void SdkDeliverActors(SdkScene* scene) {
  if (!scene->notify) return;
  if (SdkLiving(scene->woken)) scene->notify->onWake(&scene->woken[0], uint32_t(scene->woken.size()));
  if (SdkLiving(scene->slept)) scene->notify->onSleep(&scene->slept[0], uint32_t(scene->slept.size()));
}

void SdkDeliverContacts(SdkScene* scene) {
  for (int i = 0; i < scene->pairs.size() && scene->report; i++) {
    const SdkGatheredPair& p = scene->pairs[i];
    if (p.actors[0]->released || p.actors[1]->released || !p.actors[0]->shape || !p.actors[1]->shape)
      continue;
    SdkContactPair cp;
    cp.actors[0] = p.actors[0];
    cp.actors[1] = p.actors[1];
    cp.shapePairs = &scene->shapePairs[int(p.firstShapePair)];
    cp.shapePairCount = p.shapePairCount;
    cp.patches = &scene->patches[int(p.firstShapePair)];
    cp.points = &scene->points[int(p.firstPoint)];
    cp.pointCount = p.pointCount;
    scene->report->onContactNotify(cp, p.events);
  }
}

void SdkFreeDead(SdkScene* scene) {
  for (int i = 0; i < scene->deadJoints.size(); i++) SdkJointFree(scene->deadJoints[i]);
  for (int i = 0; i < scene->deadShapes.size(); i++) SdkShapeFree(scene->deadShapes[i]);
  for (int i = 0; i < scene->deadActors.size(); i++) SdkActorFree(scene->deadActors[i]);
  scene->deadJoints.resize(0);
  scene->deadShapes.resize(0);
  scene->deadActors.resize(0);
}

}  // namespace

void SdkReportsGather(SdkScene* scene) {
  SdkGatherJoints(scene);
  SdkGatherActors(scene);
  SdkGatherContacts(scene);
}

void SdkReportsDeliver(SdkScene* scene) {
  scene->delivering++;
  SdkDeliverJoints(scene);
  SdkDeliverActors(scene);
  SdkDeliverContacts(scene);
  scene->delivering--;
  SdkFreeDead(scene);
}
