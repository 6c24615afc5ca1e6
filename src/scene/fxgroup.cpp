// Effects groups: the group object made at a point, near an object, at a joint or at a hit, and
// its launch: one emitter under it per emitter member (delay, scale, spin and a motion of its
// own), a sound at the launch point per sound member.
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "core/rand.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/smact.h"
#include "objects/util.h"
#include "objects/xform.h"
#include "scene/particle.h"
#include "scene/scene.h"

namespace {

constexpr char kWorldFolder[] = "3dz";
constexpr char kFxVelName[] = "fxg_vel";
constexpr char kRvelName[] = "rvel";

bool Zero3(const float* v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// Allocated unlinked, so that name and unit scale are set before the node joins the owner's
// children. With front set it becomes the first child, otherwise the last. Null when the
// allocation fails; the callers must test for it.
ObjVel* NewVel(Obj* owner, const char* name, bool front) {
  ObjVel* v = nullptr;
  if (ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED) < 0 || !v) return nullptr;
  if (name) StrCopy(v->h.name, name, sizeof v->h.name);
  v->scale[0] = v->scale[1] = v->scale[2] = 1.0f;
  if (front) NodeListInsertAfter(ObjKids(owner), &v->h.o.lnk);
  else NodeListAppend(ObjKids(owner), &v->h.o.lnk);
  return v;
}

// Rolls the start point first, because the radial modes take their direction from the rolled
// point. A forceveldir outside the three tested modes leaves the velocity as allocated.
void OwnMotion(const FxGroupEffect& fx, ObjVel* v) {
  for (int i = 0; i < 3; i++) {
    v->translation[i] = fx.pos[i] + RandFloatRange(-fx.pvar[i], fx.pvar[i]);
    v->acceleration[i] = fx.acc[i];
  }
  if (fx.forceveldir == PART_VEL_AS_DRAWN) {
    for (int i = 0; i < 3; i++) v->velocity[i] = fx.vel[i] + RandFloatRange(-fx.vvar[i], fx.vvar[i]);
  } else if (fx.forceveldir == PART_VEL_RADIAL_OUT || fx.forceveldir == PART_VEL_RADIAL_IN) {
    float d[3] = {v->translation[0], v->translation[1], v->translation[2]};
    // A point exactly on the origin has no direction: d stays zero and so does the velocity.
    if (Vec3Length(d) > 0) Vec3Normalize(d);
    float s = std::fabs(fx.vvar[0]) + std::fabs(fx.vvar[1]) + std::fabs(fx.vvar[2]);
    // Radial speed uses sums of sizes, not a vector length: vel (3, 0, -4) gives 7, and vvar (1,
    // 0, 1) gives a spread of 2, so the speed falls between 5 and 9.
    float speed = std::fabs(fx.vel[0]) + std::fabs(fx.vel[1]) + std::fabs(fx.vel[2]) + RandRange(-s, s);
    if (fx.forceveldir == PART_VEL_RADIAL_IN) speed = -speed;
    for (int i = 0; i < 3; i++) v->velocity[i] = d[i] * speed;
  }
}

// Makes one emitter as a child of the group. When the definition yields no emitter the member is
// skipped and the launch goes on with the next one.
void LaunchEmitter(Obj* group, const FxGroupEffect& fx, const float* point, int keepCentre) {
  PartEmitter* e = nullptr;
  if (particle_emitter_from_def_unplaced(fx.emitter, nullptr, &e) < 0 || !e) return;
  Obj* o = e->selfObject;
  e->delay = fx.delay;
  e->ownerGroupId = group->oid;
  NodeListAppend(ObjKids(group), &o->lnk);
  o->flags |= OBJO_INHERIT;
  // A scale of 0 means none was given: the emitter keeps the size of its definition.
  if (fx.scale != 0) particle_emitter_scale(e, fx.scale);
  if (!keepCentre && point) memcpy(e->pos, point, sizeof e->pos);
  // A delayed emitter has its motions marked as waiting too, so the flag must go on both velocity
  // children made below.
  uint32_t waiting = e->delay ? uint32_t(PART_VEL_WAITING) : 0u;
  if (!Zero3(fx.rvel))
    if (ObjVel* v = NewVel(o, nullptr, false)) {
      memcpy(v->angVelocity, fx.rvel, sizeof v->angVelocity);
      v->velFlags |= waiting;
    }
  // The velocity child is made only if one of the five vectors is nonzero; an effect without
  // motion gets no node.
  if (!Zero3(fx.pos) || !Zero3(fx.pvar) || !Zero3(fx.vel) || !Zero3(fx.vvar) || !Zero3(fx.acc))
    if (ObjVel* v = NewVel(o, kFxVelName, false)) {
      OwnMotion(fx, v);
      v->velFlags |= waiting;
    }
  // Placed with its children, so that the first step sees no movement.
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, e->transform, nullptr, nullptr, nullptr);
  // Equal current and previous transforms are what give the first step a zero displacement.
  memcpy(e->prevTransform, e->transform, sizeof e->transform);
}

const FxGroupDef* DefOf(const char* name) {
  Scene* s = SceneGetCurrent();
  return s && name ? SceneFindFxGroup(s, name) : nullptr;
}

// With near, the group is inserted directly behind that object; without it, the world folder is
// marked and the group allocated after the mark. *out is written only on success.
int MakeGroup(const FxGroupDef* def, Obj* near, Obj** out) {
  ObjFxGroup* g = nullptr;
  if (near) {
    if (ObjAllocT(&g, OBJ_FXGROUP, OBJA_KIDS | OBJA_UNLINKED) < 0 || !g) return FXG_ERR_NO_OBJECT;
    NodeListInsertAfter(&near->lnk, &g->h.o.lnk);
  } else {
    ObjSetMark(kWorldFolder);
    if (ObjAllocT(&g, OBJ_FXGROUP, OBJA_KIDS | OBJA_AFTER_MARK) < 0 || !g) return FXG_ERR_NO_OBJECT;
  }
  // The name is more than a label: fxgroup_launch finds the definition again through it.
  StrCopy(g->h.name, def->name, sizeof g->h.name);
  *out = &g->h.o;
  return 0;
}

// The attachment becomes the last child of the group, so it is the group that follows the target.
// *out is left alone on failure.
int AttachTo(Obj* group, Obj* target, int mode, int joint, ObjAttachment** out) {
  ObjAttachment* a = nullptr;
  if (ObjAttach(&a, target->oid, mode, joint, nullptr, 1, 0, nullptr) < 0 || !a) return -1;
  NodeListAppend(ObjKids(group), &a->h.o.lnk);
  if (out) *out = a;
  return 0;
}

}  // namespace

// Once out is known to be valid it is cleared, so each later failure leaves null there. A null
// name counts as not found.
int SceneFindFxGroupDef(const char* name, const FxGroupDef** out) {
  if (!out) return FXG_ERR_ARGS;
  *out = nullptr;
  Scene* s = SceneGetCurrent();
  if (!s) return FXG_ERR_NO_SCENE;
  *out = name ? SceneFindFxGroup(s, name) : nullptr;
  return *out ? 0 : FXG_ERR_NOT_FOUND;
}

// Looks the definition up by the group's name in the current scene, so it fails if that scene has
// no such group. The object must be an effects group with a child list, since the emitters are
// linked into it.
int fxgroup_launch(Obj* group, const float* point, int keepCentre) {
  if (!group || group->lnk.sub != OBJ_FXGROUP || !ObjHasKids(&group->lnk)) return FXG_ERR_ARGS;
  auto* g = reinterpret_cast<ObjFxGroup*>(group);
  const FxGroupDef* def = DefOf(g->h.name);
  if (!def) return FXG_ERR_ARGS;
  float at[3] = {0, 0, 0};
  if (point) memcpy(at, point, sizeof at);
  else ObjGetWorldTransform(OBJ_CHANNEL_PLACE, group, nullptr, at, nullptr, nullptr);
  for (const DListNode* n = def->effects.first; n; n = n->next) {
    const auto* fx = static_cast<const FxGroupEffect*>(n->data);
    // A member that names both an emitter and a sound only launches the emitter. The sound plays
    // at the resolved point, which without a given point is the group's own world position.
    if (fx->emitter[0]) LaunchEmitter(group, *fx, point, keepCentre);
    else if (fx->soundname[0]) SceneGetHooks()->SndPlayAtPoint(fx->soundname, at);
  }
  g->groupFlags |= FXGROUPF_LAUNCHED;
  return 0;
}

int fxgroup_create(const char* name, Obj* near, Obj** out, const float* point, int noPointChild) {
  if (out) *out = nullptr;
  const FxGroupDef* def = DefOf(name);
  if (!def) return FXG_ERR_ARGS;
  Obj* g = nullptr;
  if (int r = MakeGroup(def, near, &g)) return r;
  // The point child goes in before the launch and at the front, because the launch reads world
  // transforms of the emitters it places.
  if (!noPointChild && point)
    if (ObjVel* v = NewVel(g, nullptr, true)) memcpy(v->translation, point, sizeof v->translation);
  // With keepCentre set the emitters keep their own pos; the point passed here only serves the
  // sounds.
  fxgroup_launch(g, point, 1);
  if (out) *out = g;
  return 0;
}

int fxgroup_spawn(const char* name, Obj** out, const float* point, int noPointChild) {
  return fxgroup_create(name, nullptr, out, point, noPointChild);
}

int fxgroup_launch_at(const char* name, const float* point, Obj* target) {
  Obj* g = nullptr;
  if (int r = fxgroup_spawn(name, &g, point, 0)) return r;
  if (!g) return FXG_ERR_ARGS;
  if (target) AttachTo(g, target, ATTACH_JOINT_NONE, 0, nullptr);
  return 0;
}

// Builds the spawn point in up to three steps: the object's world transform, the joint's model
// transform, then the offset in the resulting frame. An object that is not a display object starts
// from identity.
int fxgroup_launch_at_node(const char* name, const char* joint, const float* offset, uint32_t oid) {
  Obj* o = ObjFindById(oid);
  if (!o) return FXG_ERR_ARGS;
  float x[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (o->lnk.sub == OBJ_DISP) ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, x, nullptr, nullptr, nullptr);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(o));
  if (sk && joint && sk->h.res && sk->h.res->data && sk->model) {
    int j = SkelFindJoint(static_cast<const SkData*>(sk->h.res->data), joint);
    // The index comes from the skeleton resource while the matrices belong to the object, so it is
    // also checked against the object's own joint count.
    if (j >= 0 && j < sk->jointCount) XformMul(x, x, sk->model[j]);
  }
  if (offset) {
    float t[12] = {offset[0], offset[1], offset[2], 1, 0, 0, 0, 1, 0, 0, 0, 1};
    XformMul(x, x, t);
  }
  // The translation is the first three floats of a transform, so x itself serves as the point:
  // identity with offset (1, 2, 3) passes (1, 2, 3).
  fxgroup_spawn(name, nullptr, x, 0);
  return 0;
}

// Spawns without the point child, since the placing comes from the hit: a world-space rvel child
// when no display object was struck, otherwise an attachment to that object.
int fxgroup_launch_rvel(const char* name, const float* point, const GunHitRecord* hit) {
  Obj* g = nullptr;
  if (fxgroup_spawn(name, &g, point, 1) < 0 || !g) return FXG_ERR_ARGS;
  if (!hit) return 0;
  float angles[3];
  Vec3DirToAngles(hit->direction, angles);
  Obj* target = hit->object;
  if (!target || target->lnk.sub != OBJ_DISP) {
    ObjVel* v = NewVel(g, kRvelName, false);
    if (!v) return FXG_ERR_NO_CHILD;
    memcpy(v->translation, hit->point, sizeof v->translation);
    memcpy(v->angles, angles, sizeof v->angles);
    return 0;
  }
  // A struck part is replaced by its owner, before the inverse transform is taken, so that
  // attachment and local point refer to the same object.
  if (Obj* owner = ObjGetPartOwner(target)) target = owner;
  ObjAttachment* a = nullptr;
  if (AttachTo(g, target, ATTACH_JOINT_NONE, 0, &a) < 0) return 0;
  // The hit carried into the target's own frame, so that the splash follows the target.
  float world[12], inv[12], local[3], dir[3];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, target, world, nullptr, nullptr, nullptr);
  XformInvert(inv, world);
  for (int c = 0; c < 3; c++) {
    // Point times the inverse rows plus the inverse translation. For an unrotated target at (10,
    // 0, 0), a hit at (12, 1, 0) becomes (2, 1, 0).
    local[c] = inv[c] + hit->point[0] * inv[3 + c] + hit->point[1] * inv[6 + c] + hit->point[2] * inv[9 + c];
    // A direction is only rotated; adding the translation would bend it.
    dir[c] = hit->direction[0] * inv[3 + c] + hit->direction[1] * inv[6 + c] + hit->direction[2] * inv[9 + c];
  }
  if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o))) {
    memcpy(v->translation, local, sizeof local);
    Vec3DirToAngles(dir, v->angles);
  }
  return 0;
}

// The named child is appended behind those the launch linked. A null point still makes it, with
// its translation as allocated.
int fxgroup_launch_at_vel(const char* name, const float* point) {
  Obj* g = nullptr;
  if (int r = fxgroup_spawn(name, &g, point, 0)) return r;
  if (!g) return FXG_ERR_ARGS;
  ObjVel* v = NewVel(g, kRvelName, false);
  if (!v) return FXG_ERR_NO_OBJECT;
  if (point) memcpy(v->translation, point, sizeof v->translation);
  return 0;
}
