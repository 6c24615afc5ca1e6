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

// The pair's report record, made the first time the step meets the pair; -1 when the pair is
// not reported. Every pair met counts as touching for the next step's start-of-touch test.
int SdkPairRecord(SdkScene* scene, SdkActor* a0, SdkActor* a1) {
  SdkPairKey key = SdkPairKey::Of(a0->serial, a1->serial);
  if (const int* known = scene->touching.find(key)) return *known;
  unsigned flags = SdkSceneGetActorGroupPairFlags(scene, a0->group, a1->group);
  unsigned events = flags & SDK_NOTIFY_ON_TOUCH;
  if (!scene->touchingBefore.find(key)) events |= flags & SDK_NOTIFY_ON_START_TOUCH;
  int id = -1;
  if (events && scene->report) {
    id = scene->pairs.size();
    scene->pairs.push_back(SdkGatheredPair{{a0, a1}, 0, 0, 0, 0, events});
  }
  scene->touching.insert(key, id);
  return id;
}

void SdkFillPatch(SdkScene* scene, const btPersistentManifold* m, SdkGatheredPair& p, uint32_t slot, uint32_t first) {
  bool forces = (p.actors[0]->shape->flags | p.actors[1]->shape->flags) & SDK_SF_POINT_CONTACT_FORCE;
  btVector3 normal(0, 0, 0);
  int n = m->getNumContacts();
  for (int i = 0; i < n; i++) {
    const btManifoldPoint& pt = m->getContactPoint(i);
    normal += pt.m_normalWorldOnB;
    SdkContactPoint& out = scene->points[int(p.firstPoint + first + i)];
    out.position = SdkOf((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    out.separation = pt.getDistance();
    out.normalForce = forces ? pt.getAppliedImpulse() / scene->maxTimestep : 0;
  }
  if (normal.length2() > 0) normal.normalize();
  scene->shapePairs[int(p.firstShapePair + slot)] =
      SdkContactShapePair{{p.actors[0]->shape, p.actors[1]->shape}, slot, 1};
  scene->patches[int(p.firstShapePair + slot)] = SdkContactPatch{SdkOf(normal), first, uint32_t(n)};
}

// Two passes over the manifolds: the first finds the pairs and counts their manifolds and
// points, the second writes each pair's patches and points side by side.
void SdkGatherContacts(SdkScene* scene) {
  scene->touchingBefore = scene->touching;
  scene->touching.clear();
  scene->pairs.resize(0);
  btDispatcher* disp = scene->dispatcher;
  int nm = disp->getNumManifolds();
  btAlignedObjectArray<int> owner;
  owner.resize(nm);
  for (int i = 0; i < nm; i++) {
    const btPersistentManifold* m = disp->getManifoldByIndexInternal(i);
    SdkActor *a0, *a1;
    owner[i] = SdkManifoldActors(m, &a0, &a1) ? SdkPairRecord(scene, a0, a1) : -1;
    if (owner[i] < 0) continue;
    SdkGatheredPair& p = scene->pairs[owner[i]];
    p.shapePairCount++;
    p.pointCount += uint32_t(m->getNumContacts());
  }
  uint32_t shapePairs = 0, points = 0;
  for (int i = 0; i < scene->pairs.size(); i++) {
    SdkGatheredPair& p = scene->pairs[i];
    p.firstShapePair = shapePairs;
    p.firstPoint = points;
    shapePairs += p.shapePairCount;
    points += p.pointCount;
    p.shapePairCount = 0;
    p.pointCount = 0;
  }
  scene->shapePairs.resize(int(shapePairs));
  scene->patches.resize(int(shapePairs));
  scene->points.resize(int(points));
  for (int i = 0; i < nm; i++) {
    if (owner[i] < 0) continue;
    const btPersistentManifold* m = disp->getManifoldByIndexInternal(i);
    SdkGatheredPair& p = scene->pairs[owner[i]];
    SdkFillPatch(scene, m, p, p.shapePairCount, p.pointCount);
    p.shapePairCount++;
    p.pointCount += uint32_t(m->getNumContacts());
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
    if (p.actors[0]->released || p.actors[1]->released || !p.actors[0]->shape || !p.actors[1]->shape) continue;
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
