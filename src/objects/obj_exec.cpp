// The per-frame object executor: the probes' segments, then up to three walks of the world root
// list and four levels of child lists, running every live object by its kind. Objects made
// during a walk run in the same frame when a later pass reaches them.
#include <algorithm>
#include <cstddef>

#include "core/qmath.h"
#include "objects/obj_exec_local.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/xform.h"

namespace {

struct Resume {
  N2* node;
  bool resumed;  // the node is a children-first object whose children have run
};

bool HasKidsToWalk(N2* n) { return (n->flags & OBJF_KIDS) && !NodeListIsEmpty(ObjKids(n)); }

// Pass 0 runs every object; later passes only those that have never run.
bool TakeTurn(Obj* o, int pass) {
  bool ran = o->lnk.flags & OBJF_EXECUTED;
  o->lnk.flags |= OBJF_EXECUTED;
  return pass == 0 || !ran;
}

void WalkPass(int pass) {
  ObjExecPass state = {0};
  Resume stack[EXEC_DEPTH];
  int depth = 0;
  N2* n = gObjWorld.root.next;
  bool resumed = false;
  for (;;) {
    if (!n) break;  // a broken list: nothing more can be walked safely
    if (n->type == N2_HEAD) {
      if (depth == 0) break;
      depth--;
      n = stack[depth].node;
      resumed = stack[depth].resumed;
      continue;
    }
    if (n->type != N2_OBJ || (n->flags & (OBJF_INACTIVE | OBJF_KILLED))) {
      n = n->next;
      resumed = false;
      continue;
    }
    if (!resumed && (n->flags & OBJF_KIDS_FIRST) && depth < EXEC_DEPTH && HasKidsToWalk(n)) {
      stack[depth++] = {n, true};
      n = ObjKids(n)->next;
      continue;
    }
    auto* o = reinterpret_cast<Obj*>(n);
    if (n->sub == OBJ_CAM) state.cameras++;
    N2* next = n->next;
    bool ran = TakeTurn(o, pass);
    if (ran) ObjExecRun(o, &state);
    // Read again: the step may have given the object children or changed its flags.
    if (ran && !(n->flags & OBJF_KIDS_FIRST) && depth < EXEC_DEPTH && HasKidsToWalk(n)) {
      stack[depth++] = {next, false};
      n = ObjKids(n)->next;
    } else {
      n = next;
    }
    resumed = false;
  }
  ObjExecEndPass(&state);
}

// The ridden object turns towards the target's centre and steers its velocity onto it, at its
// old speed; close to the target it heads straight for it, slowly.
void Home(ObjCola* p, Obj* target) {
  ObjVel* v = p->vel;
  float speed = Vec3Length(v->velocity);
  float to[3];
  if (target->lnk.sub == OBJ_DISP) {
    std::copy_n(reinterpret_cast<ObjDisp*>(target)->rd.boundCentre, 3, to);
  } else {
    ObjGetWorldTransform(0, target, nullptr, to, nullptr, nullptr);
  }
  if (auto* tv = reinterpret_cast<ObjVel*>(ObjFindVel(target)))
    for (int i = 0; i < 3; i++) to[i] += tv->velocity[i];
  for (int i = 0; i < 3; i++) to[i] -= p->origin[i];
  float d = Vec3Length(to);
  Vec3Normalize(to);
  Vec3DirToAngles(to, v->angles);
  if (d > kExecHomingNear) {
    for (int i = 0; i < 3; i++) v->velocity[i] += p->steerRate * to[i];
    Vec3Normalize(v->velocity);
    for (float& c : v->velocity) c *= speed;
  } else {
    for (int i = 0; i < 3; i++) v->velocity[i] = to[i] * kExecHomingSlow;
  }
}

void Segment(ObjCola* p) {
  std::copy_n(p->position, 3, p->origin);
  for (int i = 0; i < 3; i++)
    p->position[i] = p->vel->translation[i] + (p->carrier ? p->carrier->translation[i] : 0.0f);
  for (int i = 0; i < 3; i++) p->direction[i] = p->position[i] - p->origin[i];
  p->length = Vec3ScaleTo(p->direction, 1.0f);
}

void StepProbe(ObjCola* p) {
  p->probeFlags &= uint16_t(~COLAF_HIT);
  p->hitDistance = 0;
  if ((p->h.o.lnk.flags & OBJF_KILLED) || !p->vel) return;
  if (p->targetId)
    if (Obj* target = ObjFindById(p->targetId)) Home(p, target);
  Segment(p);
}

}  // namespace

// A probe list links its probes through their second link.
void ObjExecProbes() {
  for (int list = 0; list < EXEC_PROBE_LISTS; list++) {
    N2* head = &gObjWorld.probe[list];
    for (N2* n = head->next; n && n != head; n = n->next) {
      auto* h = reinterpret_cast<ObjHead*>(reinterpret_cast<char*>(n) - offsetof(ObjHead, link2));
      if (h->o.lnk.type == N2_OBJ && h->o.lnk.sub == OBJ_COLA) StepProbe(reinterpret_cast<ObjCola*>(h));
    }
  }
}

int ObjExecAll() {
  ObjEnsureWorld();
  ObjExecProbes();
  // The walk keeps the next node and its ancestors while an object runs, and a run may kill and
  // ask for a sweep ("kill(*=n)"): the killed go with the frame's sweep, after the walk.
  ObjSweepHold();
  for (int pass = 0; pass < EXEC_PASSES; pass++) {
    gObjWorld.created = 0;
    WalkPass(pass);
    if (int32_t(gObjWorld.created) <= 0) break;
  }
  ObjSweepRelease();
  return 0;
}
