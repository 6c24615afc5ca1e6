// Motion of the owner's vel child: moves at a speed and timed moves with easing, direct settings
// of the translation, angles, scale, their velocities and accelerations, their bounds, and random
// values.
#include <cmath>

#include "core/qmath.h"
#include "core/rand.h"
#include "objects/actions/sm_act_local.h"

namespace smact {

namespace {

// QuarterSine scales its 0..1 input by this, so the curve covers the rising quarter of a sine.
constexpr float kHalfPi = 1.57079632679489661923f;
// MoveToStep converts target angles with this, so they are given in degrees while the stored
// angles are in radians: 90 becomes about 1.5708.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Rises quickly and then flattens: 0 gives 0, 0.5 gives about 0.707 and 1 gives 1. The clamp keeps
// inputs past 1 from running down the far side of the sine.
float QuarterSine(float u) { return std::sin(std::min(1.0f, u) * kHalfPi); }

// A multiplier for the start of a move: below 1 inside the ease-in time and exactly 1 after it, or
// when there is none. The division is reached only with t < e, so e is not zero for a time that
// starts at 0.
float EaseIn(float t, int easeIn) {
  float e = float(TicksMs(easeIn));
  return easeIn > 0 && t < e ? QuarterSine(t / e) : 1.0f;
}

// ---- Direct settings ----

using Field = float (ObjVel::*)[3];

// Writes or adds to the chosen axes of one vector of the vel; an axis whose use flag is clear
// keeps its value. With add set, a current 5 and an argument of 2 give 7, otherwise 2.
int SetField(void* params, void* arg, Field field, uint32_t flag) {
  if (!arg) return kFail;
  ObjVel* v = VelOf(params);
  if (!v) return kWait;  // tried again every frame until the owner has a vel
  auto* a = static_cast<SM_OV_Params*>(arg);
  const int use[3] = {a->useX, a->useY, a->useZ};
  const float value[3] = {a->x, a->y, a->z};
  float* f = v->*field;
  for (int i = 0; i < 3; i++)
    if (use[i]) f[i] = a->add ? f[i] + value[i] : value[i];
  v->velFlags |= flag;
  return kDone;
}

// Stores one limit vector and raises its flag. Unlike SetField there are no per-axis switches, so
// x, y and z are all overwritten. If both setUpper and setLower are set, the upper limit wins;
// with neither, nothing changes.
int SetBounds(void* params, void* arg, int lower, uint32_t lowerFlag, int upper, uint32_t upperFlag) {
  if (!arg) return kFail;
  ObjVel* v = VelOf(params);
  if (!v) return kWait;
  auto* a = static_cast<SM_OV_Bounds_Params*>(arg);
  const float value[3] = {a->x, a->y, a->z};
  int index = a->setUpper ? upper : a->setLower ? lower : -1;
  if (index < 0) return kDone;
  for (int i = 0; i < 3; i++) v->limits[index][i] = value[i];
  v->velFlags |= a->setUpper ? upperFlag : lowerFlag;
  return kDone;
}

int SetRandom(void* params, void* arg, Field field) {
  if (!arg) return kFail;
  ObjVel* v = VelOf(params);
  if (!v) return kWait;
  auto* a = static_cast<SM_OVRand_Params*>(arg);
  // A value is drawn for each axis, even one that is not used below, so the use flags do not alter
  // how many range draws are made.
  float value[3] = {RandRange(a->minX, a->maxX), RandRange(a->minY, a->maxY), RandRange(a->minZ, a->maxZ)};
  const int sign[3] = {a->randSignX, a->randSignY, a->randSignZ};
  const int use[3] = {a->useX, a->useY, a->useZ};
  // The sign is flipped after the range draw, so a range of 2 to 5 with a random sign gives values
  // from 2 to 5 or from -5 to -2, and nothing between -2 and 2.
  for (int i = 0; i < 3; i++)
    if (sign[i] && RandInt(2) == 0) value[i] = -value[i];
  float* f = v->*field;
  for (int i = 0; i < 3; i++)
    if (use[i]) f[i] = a->add ? f[i] + value[i] : value[i];
  return kDone;
}

}  // namespace

}  // namespace smact

// Gives the share of the way covered after ms, from 0 to exactly 1. It is the linear share t / d,
// damped by EaseIn at the start and replaced by a quarter sine in the ease-out phase. For d = 1000
// and an ease-in of 500, t = 250 gives 0.25 * 0.707, about 0.177.
float SmMoveFactor(uns32 ms, int dur, int easeIn, int easeOut) {
  using namespace smact;
  if (dur <= 0) return 1.0f;
  float d = float(TicksMs(dur)), t = float(ms);
  if (easeOut > 0) {
    // The phase is cut to the whole duration, so begin cannot fall below 0 when the ease-out is
    // longer than the move.
    float phase = std::min(float(TicksMs(easeOut)), d);
    float begin = d - phase;
    if (t >= d) return 1.0f;
    if (t > begin) {
      // The curve starts from the share already reached at begin, so there is no jump. With d =
      // 1000, a phase of 250 and no ease-in, from is 0.75, and t = 875 gives 0.75 + 0.25 * 0.707,
      // about 0.927.
      float from = std::min(1.0f, EaseIn(begin, easeIn) * (begin / d));
      return from + (1.0f - from) * QuarterSine((t - begin) / phase);
    }
  }
  return std::min(1.0f, EaseIn(t, easeIn) * std::min(1.0f, t / d));
}

namespace smact {

// One frame of a timed move, shared by MoveTo and MoveCamera. The start values are written through
// the spec's pointers into the action's argument, because the spec itself is rebuilt on every
// call.
int MoveToStep(SM_Instance* inst, const MoveToSpec& s, float* position, float* angles) {
  if (inst->instrCalls == 0) {
    for (int i = 0; i < 3; i++) {
      s.startPos[i] = position[i];
      s.startAng[i] = angles[i];
      // Converted in place, so this must happen on the first call only; a second pass would scale
      // the angles down again.
      s.targetAngles[i] *= kDegToRad;
    }
  }
  // A part that is switched off counts as finished, so it cannot hold back the end of the other.
  float a = s.movePos ? SmMoveFactor(inst->instrMs, s.dur, s.easeIn, s.easeOut) : 1.0f;
  float b = s.rotate ? SmMoveFactor(inst->instrMs, s.rotDur, s.rotEaseIn, s.rotEaseOut) : 1.0f;
  for (int i = 0; i < 3; i++) {
    if (s.movePos) position[i] = s.startPos[i] + a * (s.target[i] - s.startPos[i]);
    if (s.rotate) angles[i] = MathLerpAngle(s.startAng[i], s.targetAngles[i], b);
  }
  // The exact comparison works because SmMoveFactor returns 1.0f itself once its time is up. The
  // final values have been written by then.
  return a == 1.0f && b == 1.0f ? kDone : kWait;
}

// A target where the vel already is ends at once: no distance is ever passed there.
SMACT_HANDLER(Move) {
  ObjVel* v = VelOf(params);
  if (!arg || !Owner(params) || !v) return kFail;
  auto* a = static_cast<SM_Move_Params*>(arg);
  float* target = &a->x;
  if (inst->instrCalls == 0) {
    // A relative target is turned into an absolute one inside the argument, so later calls can
    // compare with it directly.
    if (!a->absolute)
      for (int i = 0; i < 3; i++) target[i] += v->translation[i];
    float dir[3] = {target[0] - v->translation[0], target[1] - v->translation[1], target[2] - v->translation[2]};
    a->distance = Vec3Length(dir);
    Vec3Normalize(dir);
    for (int i = 0; i < 3; i++) {
      v->velocity[i] = a->speed * dir[i];
      v->acceleration[i] = 0;
    }
  }
  float d = Vec3Distance(target, v->translation);
  // Waits while the distance does not grow, which catches an overshoot. With a target at 10 and
  // steps of 3, the distances run 10, 7, 4, 1, then 2: the growth from 1 to 2 ends the move, and
  // the position is set to 10.
  if (d <= a->distance && d > 0) {
    a->distance = d;
    return kWait;
  }
  for (int i = 0; i < 3; i++) {
    v->translation[i] = target[i];
    v->velocity[i] = v->acceleration[i] = 0;
  }
  return kDone;
}

SMACT_HANDLER(MoveTo) {
  ObjVel* v = VelOf(params);
  // A missing vel fails here and in Move, whereas the direct settings below wait for one.
  if (!arg || !Owner(params) || !v) return kFail;
  auto* a = static_cast<SM_MoveTo_Params*>(arg);
  MoveToSpec s = {a->movePos, &a->x, a->dur, a->easeIn, a->easeOut, a->rotate, &a->ax,
                  a->rotDur, a->rotEaseIn, a->rotEaseOut, a->startPos, a->startAng};
  return MoveToStep(inst, s, v->translation, v->angles);
}

// Each of these names the vector that SetField changes. Scale is the one that also raises a vel
// flag.
SMACT_HANDLER(Trans) { return SetField(params, arg, &ObjVel::translation, 0); }
SMACT_HANDLER(TransVel) { return SetField(params, arg, &ObjVel::velocity, 0); }
SMACT_HANDLER(TransAcc) { return SetField(params, arg, &ObjVel::acceleration, 0); }
SMACT_HANDLER(Rot) { return SetField(params, arg, &ObjVel::angles, 0); }
SMACT_HANDLER(RotVel) { return SetField(params, arg, &ObjVel::angVelocity, 0); }
SMACT_HANDLER(RotAcc) { return SetField(params, arg, &ObjVel::angAcceleration, 0); }
SMACT_HANDLER(Scale) { return SetField(params, arg, &ObjVel::scale, VELF_SCALE); }
SMACT_HANDLER(ScaleVel) { return SetField(params, arg, &ObjVel::scaleVelocity, 0); }
SMACT_HANDLER(ScaleAcc) { return SetField(params, arg, &ObjVel::scaleAcceleration, 0); }

// In each bounds handler the lower index and flag come first and the upper pair second; SetBounds
// relies on that order to match a limit with its flag.
SMACT_HANDLER(TransBounds) {
  return SetBounds(params, arg, VEL_MIN_TRANSLATION, VELF_MIN_TRANSLATION, VEL_MAX_TRANSLATION,
                   VELF_MAX_TRANSLATION);
}
SMACT_HANDLER(TransVelBounds) {
  return SetBounds(params, arg, VEL_MIN_VELOCITY, VELF_MIN_VELOCITY, VEL_MAX_VELOCITY, VELF_MAX_VELOCITY);
}
SMACT_HANDLER(RotBounds) {
  return SetBounds(params, arg, VEL_MIN_ANGLES, VELF_MIN_ANGLES, VEL_MAX_ANGLES, VELF_MAX_ANGLES);
}
SMACT_HANDLER(RotVelBounds) {
  return SetBounds(params, arg, VEL_MIN_ANG_VELOCITY, VELF_MIN_ANG_VELOCITY, VEL_MAX_ANG_VELOCITY,
                   VELF_MAX_ANG_VELOCITY);
}
SMACT_HANDLER(ScaleBounds) {
  return SetBounds(params, arg, VEL_MIN_SCALE, VELF_MIN_SCALE, VEL_MAX_SCALE, VELF_MAX_SCALE);
}
SMACT_HANDLER(ScaleVelBounds) {
  return SetBounds(params, arg, VEL_MIN_SCALE_VELOCITY, VELF_MIN_SCALE_VELOCITY, VEL_MAX_SCALE_VELOCITY,
                   VELF_MAX_SCALE_VELOCITY);
}

SMACT_HANDLER(TransRand) { return SetRandom(params, arg, &ObjVel::translation); }
SMACT_HANDLER(TransVelRand) { return SetRandom(params, arg, &ObjVel::velocity); }
SMACT_HANDLER(RotVelRand) { return SetRandom(params, arg, &ObjVel::angVelocity); }

}  // namespace smact
