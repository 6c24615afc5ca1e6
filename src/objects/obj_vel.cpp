// Motion: the per-frame integration of velocity objects with their delays, life times, the
// texture-channel wrap and the twelve limits; and the motion queries of animations and vels.
#include <algorithm>
#include <cmath>

#include "objects/anim.h"
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/xform.h"

namespace {

// The limits in the order they apply: the flag, the limit vector and the vector it bounds.
struct Limit {
  uint32_t flag;
  int index;
  // A pointer to member lets one loop bound any of the vectors in place.
  float (ObjVel::*field)[3];
  bool minimum;
};
// Each minimum stands before its maximum, so the maximum wins if the two cross: with minimum 5 and
// maximum 2, a value of 3 is raised to 5 and then lowered to 2.
const Limit kLimits[] = {
    {VELF_MIN_TRANSLATION, VEL_MIN_TRANSLATION, &ObjVel::translation, true},
    {VELF_MAX_TRANSLATION, VEL_MAX_TRANSLATION, &ObjVel::translation, false},
    {VELF_MIN_ANGLES, VEL_MIN_ANGLES, &ObjVel::angles, true},
    {VELF_MAX_ANGLES, VEL_MAX_ANGLES, &ObjVel::angles, false},
    {VELF_MIN_SCALE, VEL_MIN_SCALE, &ObjVel::scale, true},
    {VELF_MAX_SCALE, VEL_MAX_SCALE, &ObjVel::scale, false},
    {VELF_MIN_VELOCITY, VEL_MIN_VELOCITY, &ObjVel::velocity, true},
    {VELF_MAX_VELOCITY, VEL_MAX_VELOCITY, &ObjVel::velocity, false},
    {VELF_MIN_ANG_VELOCITY, VEL_MIN_ANG_VELOCITY, &ObjVel::angVelocity, true},
    {VELF_MAX_ANG_VELOCITY, VEL_MAX_ANG_VELOCITY, &ObjVel::angVelocity, false},
    {VELF_MIN_SCALE_VELOCITY, VEL_MIN_SCALE_VELOCITY, &ObjVel::scaleVelocity, true},
    {VELF_MAX_SCALE_VELOCITY, VEL_MAX_SCALE_VELOCITY, &ObjVel::scaleVelocity, false},
};
// Bits 12 to 23, a quick test that spares most of the work when no limit is set. A limit flag
// outside this mask would be ignored unless one inside it were set too.
constexpr uint32_t kAnyLimit = 0xFFF000;

// The position must be advanced before the velocity, because the formula uses the speed at the
// start of the step. With x 0, v 2, a 1 and dt 2, x becomes 4 + 2 = 6 and v becomes 4.
inline void Integrate(float* x, float* v, const float* a, float dt) {
  float half = 0.5f * dt * dt;
  for (int i = 0; i < 3; i++) {
    x[i] += v[i] * dt + a[i] * half;
    v[i] += a[i] * dt;
  }
}

// Into [-1, 1] by whole steps of 1, as many as it takes.
inline float Wrap(float t) {
  // 2.5 loses ceil(1.5) = 2 and becomes 0.5; exactly 1 is left alone. Below the range, -1.25 gains
  // 1 and becomes -0.25.
  if (t > 1) return t - std::ceil(t - 1);
  if (t < -1) return t + std::ceil(-1 - t);
  return t;
}

void ApplyLimits(ObjVel* v) {
  for (const Limit& l : kLimits) {
    if (!(v->velFlags & l.flag)) continue;
    float* x = v->*l.field;
    const float* lim = v->limits[l.index];
    for (int i = 0; i < 3; i++) x[i] = l.minimum ? std::max(x[i], lim[i]) : std::min(x[i], lim[i]);
  }
}

bool IsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }

// The motion source of obj: a display object's applied ani, else its vel, else its ani; any
// other object is its own.
Obj* MotionSource(Obj* obj) {
  // The result is null when a display object has none of the three, so callers test it.
  if (obj->lnk.sub != OBJ_DISP) return obj;
  if (Obj* a = ObjFindActiveAni(obj)) return a;
  if (Obj* v = ObjFindVel(obj)) return v;
  return ObjFindKid(obj, OBJ_ANI);
}

// A null out means the caller does not want that vector.
void Copy3(float* out, const float* in) {
  if (out) std::copy(in, in + 3, out);
}

}  // namespace

void ObjVelStep(ObjVel* v) {
  if (!v || (v->velFlags & VELF_FROZEN)) return;
  // Steps are in milliseconds, so velocities are per millisecond and accelerations per millisecond
  // squared.
  float dt = float((v->velFlags & VELF_SECOND_STEP) ? FrameStepSecondMs : FrameStepMs);
  // A zero step leaves before the time stamp and the delay count, so a paused clock uses up no
  // delay.
  if (dt == 0) return;
  v->updateMs = GameClockMs;
  // The last step is cut to the life that remains: with life 100, elapsed 90 and a step of 16,
  // only 10 is integrated. After that dt is 0 and motion stops. A life of 0 or less sets no end.
  if (v->life > 0) dt = std::max(0.0f, std::min(dt, v->life - v->elapsed));
  // The delay counts calls, not milliseconds, and elapsed stands still while it runs.
  if (v->delay > 0) {
    v->delay--;
  } else if (dt != 0) {
    v->lastStep = dt;
    v->elapsed += dt;
    Integrate(v->translation, v->velocity, v->acceleration, dt);
    Integrate(v->angles, v->angVelocity, v->angAcceleration, dt);
    Integrate(v->scale, v->scaleVelocity, v->scaleAcceleration, dt);
  }
  // Wrapping and limits apply even during the delay or after the life has ended. A velocity limit
  // acts after integration, so it first affects the movement of the next step.
  if (v->channel == OBJ_CHANNEL_TEXTURE)
    for (float& t : v->translation) t = Wrap(t);
  if (v->velFlags & kAnyLimit) ApplyLimits(v);
}

void ObjVelReset(ObjVel* v) {
  if (!v) return;
  // The angles and scale are not in this list and keep their values, as do the delay, life and
  // limits.
  for (float* x : {v->translation, v->velocity, v->acceleration, v->angVelocity, v->angAcceleration,
                   v->scaleVelocity, v->scaleAcceleration})
    std::fill(x, x + 3, 0.0f);
}

// Any output may be null. An animation answers with its stored pose and a velocity object with its
// accumulated vectors; nothing is evaluated or composed with parents here.
int ObjGetMotion(Obj* obj, float* angles, float* position, float* scale) {
  if (!obj || obj->lnk.type != N2_OBJ) return CTL_ERR_NOT_FOUND;
  Obj* src = MotionSource(obj);
  if (!src) return CTL_ERR_NOT_FOUND;
  if (IsKind(&src->lnk, OBJ_ANI)) {
    const ObjPose& p = reinterpret_cast<ObjAniRes*>(src)->pose;
    Copy3(angles, p.angles), Copy3(position, p.translation), Copy3(scale, p.scale);
    return 0;
  }
  if (IsKind(&src->lnk, OBJ_VEL)) {
    auto* v = reinterpret_cast<ObjVel*>(src);
    Copy3(angles, v->angles), Copy3(position, v->translation), Copy3(scale, v->scale);
    return 0;
  }
  return CTL_ERR_OTHER_KIND;
}

// An animation stores no speed here, so it is taken as the pose one millisecond ahead minus the
// stored pose: a translation going from 10 to 10.5 gives 0.5. That is the per-millisecond unit
// velocity objects use. The stored pose must belong to the current clock, or the difference spans
// more than one millisecond.
int ObjGetMotionVel(Obj* obj, float* angVelocity, float* velocity) {
  if (!obj || obj->lnk.type != N2_OBJ) return CTL_ERR_NOT_FOUND;
  Obj* src = MotionSource(obj);
  if (!src) return CTL_ERR_NOT_FOUND;
  if (IsKind(&src->lnk, OBJ_ANI)) {
    auto* a = reinterpret_cast<ObjAniRes*>(src);
    float angles[3], position[3];
    int r = ObjAniPoseAt(a, GameClockMsFloat + 1.0f, angles, position);
    if (r < 0) return r;
    for (int i = 0; i < 3; i++) {
      if (angVelocity) angVelocity[i] = angles[i] - a->pose.angles[i];
      if (velocity) velocity[i] = position[i] - a->pose.translation[i];
    }
    return 0;
  }
  if (IsKind(&src->lnk, OBJ_VEL)) {
    auto* v = reinterpret_cast<ObjVel*>(src);
    Copy3(angVelocity, v->angVelocity), Copy3(velocity, v->velocity);
    return 0;
  }
  return CTL_ERR_OTHER_KIND;
}

// The evaluation runs on a copy whose kill outcomes are switched off, so neither the
// animation nor anything it could kill changes.
int ObjAniPoseAt(const ObjAniRes* ani, float timeMs, float* angles, float* position) {
  if (!ani || !ani->h.res) return CTL_ERR_NOT_FOUND;
  ObjAniRes copy = *ani;
  copy.aniFlags &= ~(ANIF_KILL_SELF | ANIF_KILL_OWNER);
  int r = ObjAniEvaluate(&copy, copy.h.res, timeMs);
  // The pose is copied out even when the evaluation failed, so callers must check the result
  // before using it.
  Copy3(angles, copy.pose.angles);
  Copy3(position, copy.pose.translation);
  // Positive evaluation results are folded into 0; only errors pass through.
  return r < 0 ? r : 0;
}
