// The probe's own step along its vel, with homing; the nearest target on the screen; the objects
// within a radius.
#include <cstring>

#include "core/base/dlist.h"
#include "core/qmath.h"
#include "core/wnd.h"
#include "gunshell/shots.h"
#include "objects/objects.h"
#include "objects/xform.h"
#include "render/render.h"

namespace {

// A probe is moved one step at a time, and two searches walk the display objects. ObjColaUpdate is
// called with a vel to attach the probe and with null to advance it, steering first if it has a
// target. The searches hand ObjForEach a callback and a struct on the stack that gathers the
// result, and they report a part's owner rather than the part.
constexpr float kPickFar = 9999.0f;
constexpr float kScreenUnit = 10.0f;  // VidProjectScreen's units are ten pixels

bool WorldPosition(Obj* o, float* out) {
  return ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, nullptr, out, nullptr, nullptr) > 0;
}

void Steer(ObjCola* p, Obj* target) {
  ObjVel* v = p->vel;
  float to[3] = {0, 0, 0};
  WorldPosition(target, to);
  if (auto* tv = reinterpret_cast<ObjVel*>(ObjFindVel(target)))
    for (int i = 0; i < 3; i++) to[i] += tv->velocity[i];
  for (int i = 0; i < 3; i++) to[i] -= p->origin[i];
  float d = Vec3Length(to);
  // On top of the aim point there is no direction, and dividing by d would fail, so the course
  // stays as it is.
  if (d <= 0) return;
  float unit[3] = {to[0] / d, to[1] / d, to[2] / d};
  Vec3DirToAngles(unit, v->angles);
  if (d > kGunHomingNear) {
    // The speed is saved and put back after the pull towards the target, so far homing turns the
    // probe without speeding it up.
    float speed = Vec3Length(v->velocity);
    for (int i = 0; i < 3; i++) v->velocity[i] += p->steerRate * unit[i];
    Vec3SetLength(v->velocity, speed);
  } else {
    // Close to the target the old velocity is dropped for a straight run at a fixed speed.
    for (int i = 0; i < 3; i++) v->velocity[i] = kGunHomingSlow * unit[i];
  }
}

// Where a vel will be after one collision step.
void Ahead(const ObjVel* v, float t, float* out) {
  // A frozen vel stays put; otherwise velocity 2 and acceleration 1 over t = 3 add 6 + 4.5 = 10.5.
  bool moves = !(v->velFlags & VELF_FROZEN);
  for (int i = 0; i < 3; i++)
    out[i] = v->translation[i] + (moves ? t * v->velocity[i] + t * t / 2 * v->acceleration[i] : 0.0f);
}

struct Pick {
  float x, y;
  int width, height;
  float best;
  uint32_t id;
};

int PickOne(Obj* o, void* data) {
  auto* k = static_cast<Pick*>(data);
  if (o->lnk.sub != OBJ_DISP) return 0;
  Obj* owner = ObjGetPartOwner(o);
  if (!owner) return 0;
  float world[3], s[3];
  if (!WorldPosition(owner, world) || VidProjectScreen(world, s) < 0) return 0;
  float px = s[0] * kScreenUnit, py = s[1] * kScreenUnit;
  if (px < 0 || px > float(k->width) || py < 0 || py > float(k->height)) return 0;
  // Depth counts too: of two objects at the same screen point, the one with the smaller depth
  // value in size wins.
  float d[3] = {px - k->x, py - k->y, s[2]};
  float dist = Vec3Length(d);
  if (dist < k->best) {
    k->best = dist;
    k->id = owner->oid;
  }
  return 0;
}

struct Collect {
  const float* centre;
  float radius;
  DList* list;
};

bool Holds(const DList* list, uint64_t id) {
  for (DListNode* n = list->first; n; n = n->next)
    if (n->size == int(sizeof id) && *static_cast<const uint64_t*>(n->data) == id) return true;
  return false;
}

int CollectOne(Obj* o, void* data) {
  auto* c = static_cast<Collect*>(data);
  if (o->lnk.sub != OBJ_DISP) return 0;
  float world[3];
  if (!WorldPosition(o, world) || Vec3Distance(world, c->centre) > c->radius) return 0;
  Obj* owner = ObjGetPartOwner(o);
  // The id is widened to 64 bits because Holds compares entries of exactly that size; an owner
  // with several parts in range is listed once.
  uint64_t id = owner ? owner->oid : o->oid;
  if (!Holds(c->list, id)) DListPushBack(c->list, &id, int(sizeof id));
  return 0;
}

}  // namespace

void ObjColaUpdate(ObjCola* p, ObjVel* vel) {
  if (!p) return;
  if (vel) {
    vel->velFlags |= VELF_SECOND_STEP;
    p->vel = vel;
    std::memcpy(p->origin, vel->translation, sizeof p->origin);
    std::memcpy(p->position, vel->translation, sizeof p->position);
    // Attaching does not move the probe: its segment starts and ends at the vel's position.
    p->length = 0;
    return;
  }
  if (!p->vel) return;
  if (p->targetId)
    if (Obj* target = ObjFindById(p->targetId)) Steer(p, target);
  const float t = float(FrameStepSecondMs);
  // The new segment starts where the last one ended, so no gap opens between steps.
  std::memcpy(p->origin, p->position, sizeof p->origin);
  Ahead(p->vel, t, p->position);
  if (p->carrier) {
    float c[3];
    Ahead(p->carrier, t, c);
    // The carrier's whole predicted position is added, so the probe's own vel counts as relative
    // to it.
    for (int i = 0; i < 3; i++) p->position[i] += c[i];
  }
  for (int i = 0; i < 3; i++) p->direction[i] = p->position[i] - p->origin[i];
  p->length = Vec3ScaleTo(p->direction, 1.0f);
}

int ObjPickNearestOnScreen(int x, int y, uint32_t* outId) {
  Pick k = {float(x), float(y), 0, 0, kPickFar, 0};
  FbGetSize(&k.width, &k.height);
  ObjForEach(PickOne, &k, OBJWALK_LEVELS, OBJWALK_SKIP_KILLED);
  // The id is written even when nothing was found, as 0.
  if (outId) *outId = k.id;
  return k.id ? 0 : GUN_PICK_NONE;
}

int ObjCollectInRadius(const float* centre, float radius, DList* list) {
  if (!centre || !list) return 0;
  Collect c = {centre, radius, list};
  ObjForEach(CollectOne, &c, OBJWALK_LEVELS, OBJWALK_SKIP_KILLED);
  return 0;
}
