// The life of particles: spawning one (its random start values, the emission volume, the
// velocity modes, the atlas cell), the emitter's step (delay, texture, emission by time or by
// distance, closed-form motion, colour, fade, size and spin), and killing a particle, with the
// emitter and its effects group when that was the last of them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmdlang/res.h"
#include "core/mem.h"
#include "core/qmath.h"
#include "core/rand.h"
#include "objects/dispres.h"
#include "objects/payload.h"
#include "scene/particle.h"

namespace {

// Ages are in milliseconds, so an age of 160 becomes a motion time of 10, and a velocity of 2
// carries the particle 20 units in that time.
constexpr float kMotionScale = 0.0625f;  // units per 16 ms
constexpr float kObjectMotionScale = 0.0625f;
constexpr float kObjectSpinScale = 0.03125f;
constexpr float kTwoPi = 6.2831855f;
constexpr long kMostDue = 1L << 20;  // emissions one step may schedule
constexpr char kWorldFolder[] = "3dz";
constexpr char kObjectShader[] = "shader1";
enum : uint32_t { OBJ_PART_FLAGS_FOG = 768, OBJ_PART_FLAGS = 896 };

// A drawn value with a spread relative to it.
float Relative(float v, float spread) { return v + RandRange(-v * spread, v * spread); }

bool Odd() { return rand() & 1; }

// Row vector times the transform: the translation added to the rotated point.
void XformPoint(const float* x, const float* v, float* out) {
  // The result is built in a local array because callers pass the same array as input and output.
  // Elements 0 to 2 of x are the translation, 3 to 11 the three rows.
  float r[3];
  for (int c = 0; c < 3; c++) r[c] = x[c] + v[0] * x[3 + c] + v[1] * x[6 + c] + v[2] * x[9 + c];
  memcpy(out, r, sizeof r);
}
// Leaves the translation out, as a velocity must turn with the transform but not shift with it.
void XformDir(const float* x, const float* v, float* out) {
  float r[3];
  for (int c = 0; c < 3; c++) r[c] = v[0] * x[3 + c] + v[1] * x[6 + c] + v[2] * x[9 + c];
  memcpy(out, r, sizeof r);
}

// Mode 0 draws from a box around the emitter's position with posVar as half extents, mode 1 from
// the surface of an ellipsoid with posVar as radii. Another mode starts at zero and ignores the
// position.
void SpawnOrigin(const PartEmitter* e, float* o) {
  if (e->dispersionMode == 0) {
    for (int i = 0; i < 3; i++) o[i] = e->pos[i] + RandRange(-e->posVar[i], e->posVar[i]);
  } else if (e->dispersionMode == 1) {
    float theta = RandRange(0, kTwoPi);
    float phi = std::acos(RandRange(-1, 1));
    // This vector has length 1 for every pair of angles, since the squares of y and z add up to
    // sin(theta) squared. Only the scaling by posVar gives the shape its size.
    float u[3] = {std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta)};
    for (int i = 0; i < 3; i++) o[i] = u[i] * e->posVar[i] + e->pos[i];
  } else {
    o[0] = o[1] = o[2] = 0;
  }
}

// The spreads here are absolute amounts per axis, unlike those given to Relative, which are
// fractions of the value.
void SpawnMotion(const PartEmitter* e, Particle* p) {
  for (int i = 0; i < 3; i++) {
    p->velocity[i] = e->vel[i] + RandRange(-e->velVar[i], e->velVar[i]);
    p->acceleration[i] = e->acc[i] + RandRange(-e->accVar[i], e->accVar[i]);
  }
}

// The sum of the absolute components, not the Euclidean length: (1, -2, 3) gives 6.
float Abs3(const float* v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

// The radial modes: a particle at the very centre has no direction and gets no speed and no
// life, so that it neither moves nor ages.
void Radial(const PartEmitter* e, Particle* p, int mode) {
  // Both points are still in the emitter's own space, because spawning applies the transform only
  // after the velocity modes.
  float d[3] = {p->origin[0] - e->pos[0], p->origin[1] - e->pos[1], p->origin[2] - e->pos[2]};
  float len = Vec3Length(d);
  float s = Abs3(e->velVar);
  float speed = Abs3(e->vel) + RandRange(-s, s);
  if (len <= 0) {
    p->velocity[0] = p->velocity[1] = p->velocity[2] = 0;
    if (mode == PART_VEL_RADIAL_IN) p->life = 0;
    return;
  }
  Vec3Normalize(d);
  float sign = mode == PART_VEL_RADIAL_IN ? -1.0f : 1.0f;
  for (int i = 0; i < 3; i++) p->velocity[i] = sign * speed * d[i];
  if (mode == PART_VEL_RADIAL_IN) {
    // The time in milliseconds to reach the centre: a distance of 10 at speed 2 gives 10 / 0.125 =
    // 80. The lifetime caps it and stands in for a speed of 0, which would divide by zero. The
    // result replaces the life drawn earlier.
    float reach = speed != 0 ? len / (speed * kMotionScale) : e->lifetime;
    p->life = std::min(reach, e->lifetime);
  }
}

// The first two modes work on each axis alone and only flip signs, so the speed stays as drawn.
// With the origin at 3, the emitter at 5 and a velocity of +1, the away mode makes it -1. An axis
// on which both coordinates are equal is left alone.
void VelDir(const PartEmitter* e, Particle* p) {
  int mode = e->forceveldir;
  if (mode == PART_VEL_AWAY || mode == PART_VEL_TOWARDS) {
    for (int i = 0; i < 3; i++) {
      bool below = p->origin[i] < e->pos[i], above = p->origin[i] > e->pos[i];
      float& v = p->velocity[i];
      bool towards = (below && v > 0) || (above && v < 0);
      if (mode == PART_VEL_AWAY ? towards : (below && v < 0) || (above && v > 0)) v = -v;
    }
  } else if (mode == PART_VEL_RADIAL_OUT || mode == PART_VEL_RADIAL_IN) {
    Radial(e, p, mode);
  }
}

void CameraTurn(const PartEmitter* e, Particle* p) {
  if (!e->useCameraIVM) return;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!cam) return;
  float r[9];
  Mat3FromEulerVec(r, cam->angles);
  // The three leading zeros fill the translation slots, so that the rotation lands at elements 3
  // to 11, where XformDir reads it.
  float x[12] = {0, 0, 0, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
  XformDir(x, p->origin, p->origin);
  XformDir(x, p->velocity, p->velocity);
}

void AtlasCell(const PartEmitter* e, Particle* p) {
  if (e->animating != 0) {
    p->uOrigin = p->vOrigin = 0;
  } else {
    int frame = 0;
    // The count is capped before it bounds the index into frames, and a count of 0 keeps frame 0
    // and avoids a modulo by zero.
    uint32_t n = std::min<uint32_t>(e->numFrames, PART_FRAMES);
    if (n > 0) frame = e->frames[uint32_t(rand()) % n];
    int cols = int(e->frameDim[0]), rows = int(e->frameDim[1]);
    int column = 0, row = 0;
    if (cols > 0) {
      // Cells are numbered row by row: with 4 columns, frame 5 is column 1 of row 1.
      column = frame % cols;
      row = frame / cols;
    } else if (rows > 0) {
      row = frame;
    }
    p->uOrigin = float(column) * e->cellW;
    p->vOrigin = float(row) * e->cellH;
  }
  p->du = e->cellW;
  p->dv = e->cellH;
  if (e->uv_flipx && Odd()) {
    // A flip starts at the cell's far edge and runs backwards, so the same cell is covered: 0.25
    // with a width of 0.25 becomes 0.5 with -0.25.
    p->uOrigin += e->cellW;
    p->du = -e->cellW;
  }
  if (e->uv_flipy && Odd()) {
    p->vOrigin += e->cellH;
    p->dv = -e->cellH;
  }
}

void SpawnObject(const PartEmitter* e, Particle* p) {
  if (!e->textureNode) return;
  ObjSetMark(kWorldFolder);
  ObjDisp* d = nullptr;
  ObjVel* vel = nullptr;
  uint32_t flags = e->shaderFX == PART_FX_FOG ? OBJ_PART_FLAGS_FOG : OBJ_PART_FLAGS;
  const char* shader = e->shader[0] ? e->shader : kObjectShader;
  ObjCreateDispRes(DISPRES_GEOMETRY, "bits", e->res_name, nullptr, flags, 0, nullptr, 0, shader, 0,
                   0, 0, 0, 0, nullptr, nullptr, nullptr, 1, &d, nullptr, &vel, nullptr, nullptr,
                   nullptr);
  // Without an object the id stays 0, which the stepping and killing code takes as nothing to look
  // up.
  if (!d) return;
  d->lightGroup = uint8_t(e->lightgroup);
  p->objectId = d->h.o.oid;
  if (!vel) return;
  for (int i = 0; i < 3; i++) {
    // The motion is handed to the object's vel child, so this must run after the origin and
    // velocity have their final space.
    vel->translation[i] = p->origin[i];
    vel->velocity[i] = p->velocity[i] * kObjectMotionScale;
    vel->acceleration[i] = p->acceleration[i] * kObjectMotionScale;
    vel->angVelocity[i] =
        (e->disp2rvel[i] + RandRange(-e->disp2rvelvar[i], e->disp2rvelvar[i])) * kObjectSpinScale;
  }
  vel->velFlags |= VELF_SCALE;
  vel->scale[0] = p->startSize * e->xsize;
  vel->scale[1] = p->startSize * e->ysize;
  vel->scale[2] = p->startSize;
}

void SetColour(const PartEmitter* e, Particle* p, float t) {
  // Indexing from r relies on the four colour channels lying next to each other as floats.
  for (int i = 0; i < 4; i++) (&p->r)[i] = (1 - t) * e->color[i] + t * e->colorb[i];
}

// ---- The step -----------------------------------------------------------------------------------

// The launch holds back every vel child of a delayed emitter (its spin and its own motion), so
// the end of the delay releases all of them, not the first alone.
void ReleaseVels(Obj* o) {
  if (!o || !ObjHasKids(&o->lnk)) return;
  for (N2* k = ObjKids(o)->next; k && k->type != N2_HEAD; k = k->next)
    if (k->type == N2_OBJ && k->sub == OBJ_VEL) reinterpret_cast<ObjVel*>(k)->velFlags &= ~PART_VEL_WAITING;
}

// True while the delay holds the emitter back. A delay that reaches exactly 0 ends as one that
// goes below it: with a step that divides the delay the waiting children are released too.
bool Waiting(PartEmitter* e, float dt) {
  if (e->delay == 0) return false;
  // The cast drops the fraction: a delay of 10 less a step of 3.5 leaves 6.
  e->delay = int32_t(float(e->delay) - dt);
  if (e->delay > 0) return true;
  e->delay = 0;
  ReleaseVels(e->selfObject);
  // The step that ends the delay still counts as waiting, so emission begins with the next one.
  return true;
}

void ResolveTexture(PartEmitter* e) {
  // Runs again on each step until a geometry is found, so one that appears late is still picked
  // up.
  if (!e->textureNode && e->res_name[0]) particle_find_texture(e->res_name, &e->textureNode);
  Res* r = e->textureNode;
  if (e->textureId || e->type == PART_STREAKS || !r || !r->data) return;
  GeoTextures* t = nullptr;
  if (r->lnk.sub == RES_D2) t = &static_cast<D2Data*>(r->data)->textures;
  else if (r->lnk.sub == RES_D3) t = &static_cast<D3Data*>(r->data)->textures;
  if (!t) return;
  if (!t->texture) {
    Res* img = nullptr;
    uint32_t name = 0;
    // The name is stored in the geometry's own record, so a later lookup through the same record
    // finds it ready. A failed search leaves 0 and is tried again on the next step.
    if (ResFindById(int(t->imageId), &img, &name) == 0) t->texture = name;
  }
  e->textureId = t->texture;
}

void EmitByTime(PartEmitter* e, float dt) {
  float motion[3] = {0, 0, 0};
  if (e->lastEmit != 0)
    for (int i = 0; i < 3; i++) {
      // Points back along the emitter's path, per millisecond once divided by dt, so that a
      // particle due t ms ago can be set where the emitter was then.
      motion[i] = e->prevTransform[i] - e->transform[i];
      if (dt != 0) motion[i] /= dt;
    }
  long due, skip = 0;
  long left = long(e->totalParticles) - long(e->emitted);
  if (e->ejectionRate != 0) {
    // Bounded: a rate near 0 must not overflow the count.
    double ratio = double(e->elapsed - e->lastEmit) / double(e->ejectionRate);
    // The clamp comes before the cast, as converting a double too large for long is undefined. 100
    // ms at a rate of 30 gives 3, and a negative ratio gives no turns of the loop.
    due = long(std::clamp(ratio, -1.0, double(kMostDue)));
    // More than maxParticles would only push each other out, so with 50 due and room for 20 the
    // first 30 are counted and timed but not spawned.
    if (e->looping) skip = due > long(e->maxParticles) ? due - long(e->maxParticles) : 0;
    else due = std::min(due, left);
  } else {
    // A rate of 0 emits in bulk: a looping emitter sends maxParticles each step, another sends all
    // it has left.
    due = e->looping ? long(e->maxParticles) : left;
  }
  for (long i = 0; i < due; i++) {
    Particle* p = nullptr;
    if (i >= skip && particle_emitter_spawn(e, nullptr, &p) == 0 && p) {
      // The time since this particle was due. With lastEmit 100, elapsed 200 and a rate of 30, the
      // three get 70, 40 and 10.
      float t = float(e->elapsed - e->lastEmit) - e->ejectionRate;
      for (int k = 0; k < 3; k++) p->origin[k] += t * motion[k];
      // StepParticles adds dt later in the same update, so it is taken off here and the age comes
      // out as t.
      p->age = t - dt;
    }
    // Counted even when the spawn fails or is skipped, so an emitter with a limit still reaches
    // its total and can finish.
    e->emitted++;
    if (e->ejectionRate != 0) e->lastEmit = int32_t(float(e->lastEmit) + e->ejectionRate);
    else e->lastEmit = int32_t(float(e->elapsed) - float(long(e->maxParticles) - 1 - i) * dt / float(e->maxParticles));
  }
}

void EmitByDistance(PartEmitter* e, float dt) {
  float dist = 0, dir[3] = {0, 0, 0};
  if (dt > 0) {
    for (int i = 0; i < 3; i++) dir[i] = e->prevTransform[i] - e->transform[i];
    dist = Vec3Length(dir);
    if (dist > 0) Vec3Normalize(dir);
  }
  float step = e->ejectionRate;
  // Without a rate, the path of this step is divided evenly among maxParticles.
  if (step <= 0) step = e->maxParticles ? dist / float(e->maxParticles) : 0;
  float d = dist + e->carryDistance;
  // Written as a negation so that NaN is turned away too. A step of 0 would never bring d below
  // it, and the loop would not end.
  if (!(step > 0)) return;
  for (uint32_t i = 1; d >= step; i++) {
    bool more = e->looping ? d > 0 : e->emitted < e->totalParticles;
    // With a rate, any non-zero maxParticles is room enough, since spawning evicts the oldest.
    // Without one, a single step emits at most maxParticles.
    bool room = e->ejectionRate > 0 ? e->maxParticles > 0 : i - 1 < e->maxParticles;
    Particle* p = nullptr;
    if (more && room && particle_emitter_spawn(e, nullptr, &p) == 0 && p) {
      for (int k = 0; k < 3; k++) p->origin[k] += d * dir[k];
      e->emitted++;
      e->carryDistance = 0;
      e->lastEmit = e->elapsed;
    }
    d -= step;
  }
  // The rest counts towards the next step: a path of 21 plus 4 carried, at a spacing of 10, makes
  // two turns and carries 5.
  if (d > 0) e->carryDistance = d;
}

float EasedSize(const PartEmitter* e, const Particle* p) {
  if (e->sizeVelEnd > 0 && e->sizeVelEnd < 1) {
    // Growth slows to a stop at age b and the size then holds. With a life of 1000 and an end of
    // 0.5, b is 500, and at age 250 d is 0.5, so 75 percent of the growth is done.
    float b = e->sizeVelEnd * p->life;
    if (b <= 0) return p->startSize;
    float d = (b - std::min(p->age, b)) / b;
    return p->startSize + e->sizeVel * b * kMotionScale * (1 - d * d);
  }
  return p->startSize + p->age * p->growth * kMotionScale;
}

bool OneShotOver(const PartEmitter* e, const Particle* p) {
  if (e->animating != 1 || !e->frameTimeMS || !e->killondone || !e->numFrames || e->type == PART_STREAKS)
    return false;
  // With 8 frames of 50 ms the particle ends at age 400, once the last frame has had its full
  // time.
  return std::floor(p->age / float(e->frameTimeMS)) >= float(e->numFrames);
}

void Move(const PartEmitter* e, Particle* p, float dt) {
  if (e->type != PART_STREAKS) {
    // The position is computed from the origin and the age each time, so errors don't build up
    // over steps. The rotation below is accumulated instead.
    float t = p->age * kMotionScale;
    for (int i = 0; i < 3; i++)
      p->position[i] = p->origin[i] + p->velocity[i] * t + p->acceleration[i] * t * t * 0.5f;
  }
  if (e->blendColor == 1 && p->life > 0) SetColour(e, p, p->age / p->life);
  p->fade = PartFade(e, p);
  p->curSize = EasedSize(e, p);
  if (e->type != PART_SCALED) p->rotation += dt * kMotionScale * p->spin;
  if (e->type == PART_OBJECTS && p->objectId)
    if (Obj* o = ObjFindById(p->objectId))
      if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(o))) v->scale[0] = v->scale[1] = v->scale[2] = p->startSize;
}

// 1 when the kill of a particle took the emitter with it.
int StepParticles(PartEmitter* e, float dt) {
  DListNode* n = e->particles.first;
  while (n) {
    // Read before the kill, which frees the node.
    DListNode* next = n->next;
    auto* p = static_cast<Particle*>(n->data);
    bool dies = false;
    if (p->life > 0) {
      p->age += dt;
      dies = p->age > p->life;
    }
    if (!dies) dies = OneShotOver(e, p);
    if (dies) {
      // The walk stops here because the emitter's object has just been killed along with its last
      // particle.
      if (particle_emitter_kill_particle(e, p)) return 1;
    } else {
      Move(e, p, dt);
    }
    n = next;
  }
  return 0;
}

// The other live emitters and the programs still running under the owner.
int OthersAlive(Obj* owner, Obj* self) {
  int count = 0;
  for (N2* k = ObjKids(owner)->next; k && k->type != N2_HEAD; k = k->next) {
    if (k->type != N2_OBJ) continue;
    // Emitters already marked as killed don't count, so they can't keep the owner alive.
    if (k->sub == OBJ_PARTEMITTER && reinterpret_cast<Obj*>(k) != self && !(k->flags & OBJF_KILLED)) count++;
    else if (k->sub == OBJ_EXECONTEXT) count++;
  }
  return count;
}

void KillFinished(PartEmitter* e) {
  Obj* owner = e->ownerGroupId ? ObjFindById(e->ownerGroupId) : nullptr;
  if (e->selfObject) ObjKill(e->selfObject);
  if (!owner) return;
  if (ObjHasKids(&owner->lnk) && !NodeListIsEmpty(ObjKids(owner)) && OthersAlive(owner, e->selfObject) != 0)
    return;
  ObjKill(owner);
}

}  // namespace

float PartFade(const PartEmitter* e, const Particle* p) {
  if (p->life == 0) return 1;
  // Both limits are fractions of the life. With a life of 1000, alphaIn 0.1 and alphaOut 0.8, the
  // fade is 0.5 at age 50 and again at age 900.
  float m = e->alphaIn * p->life, l = e->alphaOut * p->life;
  if (p->age < m) return p->age / m;
  if (p->age > l) return 1 - (p->age - l) / (p->life - l);
  return 1;
}

int particle_emitter_spawn(PartEmitter* e, const float*, Particle** out) {
  if (out) *out = nullptr;
  if (!e) return PART_ERR_ARGS;
  if (e->maxParticles == 0) return PART_ERR_NO_ROOM;
  // New particles go in at the front, so the back holds the oldest. A full emitter gives that one
  // up, with its object, instead of refusing the new one.
  while (e->particles.count > 0 && uint32_t(e->particles.count) >= e->maxParticles) {
    DListNode* old = DListPopBack(&e->particles);
    auto* p = static_cast<Particle*>(old->data);
    if (p && p->objectId)
      if (Obj* o = ObjFindById(p->objectId)) ObjKill(o);
    DListFreeNode(old);
  }
  Particle p = {};
  // A size of 10 with a spread of 0.2 gives 8 to 12.
  p.startSize = Relative(e->size, e->sizeVar);
  p.growth = Relative(e->sizeVel, e->sizeVelVar);
  p.life = Relative(e->lifetime, e->lifetimeVar);
  p.rotation = e->type != PART_SCALED && e->randtheta ? RandRange(0, 360) : 0;
  p.spin = Relative(e->thetaVel, e->thetaVelVar);
  if (e->type == PART_SPRITES && e->randthetavelsign && Odd()) p.spin = -p.spin;
  // The order matters: the velocity modes need the origin and the drawn velocity, and both must be
  // in emitter space until the transform below.
  SpawnOrigin(e, p.origin);
  SpawnMotion(e, &p);
  VelDir(e, &p);
  CameraTurn(e, &p);
  if (e->orientation == PART_EMITTER_FIXED) {
    // A non-zero vm_mode skips the transform, so the particle's coordinates stay in the emitter's
    // own space.
    e->vm_mode = 1;
  } else if (e->vm_mode == 0) {
    XformPoint(e->transform, p.origin, p.origin);
    XformDir(e->transform, p.velocity, p.velocity);
  }
  AtlasCell(e, &p);
  p.phase = e->killondone ? 0 : RandRange(0, p.life);
  // Must come before the push, since the list keeps a copy and the object's id has to be in it.
  if (e->type == PART_OBJECTS) SpawnObject(e, &p);
  memcpy(p.position, p.origin, sizeof p.origin);
  float t = 0;
  // Mode 2 fixes the colour by place in the sequence: with 25 of 100 already emitted, t is 0.25.
  // Mode 1 starts at the first colour and is blended by age in Move.
  if (e->blendColor == 2 && e->totalParticles) t = float(e->emitted) / float(e->totalParticles);
  SetColour(e, &p, e->blendColor == 2 ? t : 0);
  p.fade = 1;
  DListNode* n = DListPushFront(&e->particles, &p, sizeof p);
  if (!n) return PART_ERR_ARGS;
  // The caller gets the list's copy, which is valid only until that particle is killed or evicted.
  if (out) *out = static_cast<Particle*>(n->data);
  return 0;
}

int particle_emitter_update(PartEmitter* e, float dt) {
  if (!e) return PART_ERR_ARGS;
  if (e->orientation == PART_FLAT) e->twoSided = 1;
  if (Waiting(e, dt)) return 0;
  ResolveTexture(e);
  e->elapsed += int32_t(dt);
  // Emission comes before stepping, because EmitByTime sets ages that count on this step's dt
  // being added.
  if (e->ejectionMode == 0) EmitByTime(e, dt);
  else if (e->ejectionMode == 1) EmitByDistance(e, dt);
  // The result can be dropped, as nothing after this call uses the emitter.
  StepParticles(e, dt);
  return 0;
}

int particle_emitter_kill_particle(PartEmitter* e, Particle* p) {
  if (!e || !p) return 0;
  // A particle that isn't in this emitter's list is left untouched and 0 is returned.
  DListNode* n = DListUnlinkByData(&e->particles, p);
  if (!n) return 0;
  if (p->objectId)
    if (Obj* o = ObjFindById(p->objectId)) ObjKill(o);
  // The particle lives in the node, so its objectId has to be read before this.
  DListFreeNode(n);
  // A total of 0 means no limit, so such an emitter never finishes here, and neither does a
  // looping one.
  bool finished = e->totalParticles && e->emitted >= e->totalParticles && !e->looping &&
                  e->particles.count == 0;
  if (!finished) return 0;
  KillFinished(e);
  return 1;
}
