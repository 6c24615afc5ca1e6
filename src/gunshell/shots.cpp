// The shot builders: a screen point un-projected into a ray from the camera, a display object
// made at its near end flying along it, a probe riding on it and the shot's light.
#include "gunshell/shots.h"

#include <cstdio>
#include <cstring>

#include "cmdlang/res.h"
#include "core/qmath.h"
#include "gunshell/gun_state.h"
#include "gunshell/hitfx.h"
#include "gunshell/weapons.h"
#include "objects/col.h"
#include "objects/control.h"
#include "objects/objects.h"
#include "objects/res.h"
#include "objects/util.h"
#include "render/render.h"
#include "scene/particle.h"

// A shot starts as a point on the screen, the player's aim plus an offset, which is un-projected
// at two depths to give a start and a direction. The public builders pack their choices into a
// ShotSpec and pass it to Fire, which creates the display object by script text, launches it
// through its vel, then adds the probe, homing and trails. The probe carries the hit handler, and
// a target id when homing finds one. GunShotLightOn gates the light that some shots leave at their
// starting point.
int GunShotLightOn = 0;
void GunSetShotLight(int on) { GunShotLightOn = on ? 1 : 0; }

namespace {

// These are the two depths at which the same screen point is un-projected; their difference gives
// the ray's direction.
constexpr float kNearDepth = 0.9f;
constexpr float kFarDepth = 1.0f;
constexpr float kFrameUnitMs = 16;  // a shot starts a frame's motion of this many ms behind
constexpr float kScaleDefault = 1.25f, kScaleSmall = 0.75f, kScaleLarge = 2.0f;
constexpr float kSpinA = 0.01f, kSpinB = 0.02f;
constexpr float kLobLift = 0.05f, kLobFall = -0.001f;
constexpr float kMissileSpeed = 0.5f;
constexpr float kShotGlow = 2.5f;  // the shader's glow of a shot
enum { GLOW_PARAM = 4 };           // the render data's colour slot the glow is kept in
enum { SHOT_TEXT = 192 };

struct Ray {
  float nearPt[3];
  float dir[3];  // far - near, at the gun record's shot length
};

// The ray is usable only when 0 is returned; if either un-projection fails, dir is not set.
int MakeRay(const CabPlayer* rec, int dx, int dy, Ray* ray) {
  float x = rec->aim[0][0] + float(dx), y = rec->aim[0][1] + float(dy);
  float a[3] = {x, y, kNearDepth}, b[3] = {x, y, kFarDepth};
  float farPt[3];
  if (VidUnproject(a, ray->nearPt) < 0 || VidUnproject(b, farPt) < 0) return -1;
  for (int i = 0; i < 3; i++) ray->dir[i] = farPt[i] - ray->nearPt[i];
  // From here dir's length is the gun record's scale, so Launch's speed is a multiplier: scale 10
  // at speed 0.5 gives a velocity of length 5.
  Vec3SetLength(ray->dir, rec->scale);
  // The first frame's motion brings the shot to the near plane.
  float back = float(FrameStepMs / int(kFrameUnitMs));
  for (int i = 0; i < 3; i++) ray->nearPt[i] -= back * ray->dir[i];
  return 0;
}

// Runs the creation text in the "3dz" area; the display object and its vel, or null.
Obj* Create(const char* name, const char* seq, const char* shader, ObjVel** vel) {
  *vel = nullptr;
  ObjSetMark("3dz");
  char text[SHOT_TEXT];
  snprintf(text, sizeof text, "create(%s .f=d2 .v .lb .s=%s .shader=%s .nsr .nsc .lg=%d)", name, seq,
           shader, ProjLightGroup);
  Obj* made = nullptr;
  // The display object can come back with a null vel, so callers must test both.
  if (ObjExecString(text, nullptr, &made) < 0 || !made) return nullptr;
  *vel = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  return made;
}

// The glow is set whatever the options; only the blended flag depends on GUN_SHOT_BRIGHT, and it
// is cleared explicitly when that is absent.
void SetBright(Obj* made, int options) {
  if (made->lnk.sub != OBJ_DISP) return;
  auto* d = reinterpret_cast<ObjDisp*>(made);
  d->rd.colour[GLOW_PARAM] = kShotGlow;
  if (options & GUN_SHOT_BRIGHT) {
    d->dispFlags |= DISPF_BLENDED;
  } else {
    d->dispFlags &= ~uint32_t(DISPF_BLENDED);
  }
}

void SetScale(ObjVel* v, float s) {
  v->scale[0] = v->scale[1] = v->scale[2] = s;
  // The flag goes with the values, marking that this vel carries a scale.
  v->velFlags |= VELF_SCALE;
}

void Launch(ObjVel* v, const Ray& ray, float speed, int options, bool defaultScale) {
  std::memcpy(v->translation, ray.nearPt, sizeof ray.nearPt);
  // The vel's clock starts now, so its motion is counted from the launch.
  v->updateMs = GameClockMs;
  float dir[3];
  for (int i = 0; i < 3; i++) {
    v->velocity[i] = speed * ray.dir[i];
    dir[i] = ray.dir[i];
  }
  // Only the copy is normalised for the angles; the velocity above needs the ray's full length.
  Vec3Normalize(dir);
  Vec3DirToAngles(dir, v->angles);
  // The later setting wins: a default-scaled shot with GUN_SHOT_SMALL ends at 0.75, and with both
  // size options at 2.0. With none of the three the vel's scale is untouched.
  if (defaultScale) SetScale(v, kScaleDefault);
  if (options & GUN_SHOT_SMALL) SetScale(v, kScaleSmall);
  if (options & GUN_SHOT_LARGE) SetScale(v, kScaleLarge);
  if (options & GUN_SHOT_LOB) {
    v->angVelocity[0] = RandFloatRange(-kSpinA, kSpinA);
    v->angVelocity[1] = RandFloatRange(-kSpinB, kSpinB);
    // The lift is added to the aimed velocity, so it must follow the loop that assigns it.
    v->velocity[1] += kLobLift;
    v->acceleration[1] = kLobFall;
  }
}

// Bridges the two signatures: the probe system passes the probe first, the shot's handler takes
// the code first. A probe without a handler ignores its hits.
void ProbeCallback(ObjCola* probe, int code) {
  if (probe->hitHandler) probe->hitHandler(code, probe);
}

// When nothing is picked the probe's target and steering stay as they were made, and the shot is
// not steered by this step.
void Home(ObjCola* probe, int x, int y, float gain) {
  uint32_t target = 0;
  if (ObjPickNearestOnScreen(x, y, &target) == 0 && target) {
    probe->targetId = target;
    probe->steerRate = gain;
  }
}

bool Named(N2* n, const char* name) {
  // The type tests come first because the name may be read only from a real light; killed lights
  // are passed over so they do not count as the one kept.
  return ObjIsObj(n) && n->sub == OBJ_LIT && !(n->flags & OBJF_KILLED) &&
         strcmp(reinterpret_cast<ObjHead*>(n)->name, name) == 0;
}

// The newest shot light goes to the front of the world's lights; of the older ones only the
// first stays, so at most two are ever lit.
void ShotLight(const float* at) {
  Res* res = ResFind(nullptr, "gunlight", GUN_LIGHT_RES_TYPE, nullptr);
  ObjWorld* w = ObjGetWorldRecord();
  if (!res || !w || !w->lights) return;
  ObjLit* l = nullptr;
  if (ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS) < 0 || !l) return;
  N2* head = ObjKids(&w->lights->h.o);
  bool kept = false;
  // The walk runs before the new light is linked, so it sees older ones only. With A, B and C
  // listed, A stays, B and C are killed, and the new light then goes in ahead of A.
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (!Named(n, "gunlight")) continue;
    if (kept) ObjKill(reinterpret_cast<Obj*>(n));
    kept = true;
  }
  snprintf(l->h.name, sizeof l->h.name, "%s", "gunlight");
  NodeListInsertAfter(head, &l->h.o.lnk);
  l->h.res = res;
  ObjLightInit(l);
  // A light without an animation would have nothing to end it, so it is killed straight away.
  if (!GunLightEndsWithAnimation(l)) {
    ObjKill(&l->h.o);
    return;
  }
  ObjVel* v = nullptr;
  if (ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED) < 0 || !v) return;
  std::memcpy(v->translation, at, 3 * sizeof(float));
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  NodeListAppend(ObjKids(&l->h.o), &v->h.o.lnk);
}

// The builders fill this by position, so a change in the order of the fields must be repeated in
// both initialisers.
struct ShotSpec {
  const char* name;
  const char* seq;
  const char* shader;
  const char* trail1;
  const char* trail2;
  int damageKind;
  ObjColaHitFn handler;
  int options;
  float speed;
  float homingGain;
  bool defaultScale;
  bool light;
};

// Returns -1 without a record, ray or object, otherwise the probe's attach result, or 0 when there
// is no handler. Trails are attached even if the probe failed.
int Fire(CabPlayer* rec, int player, int dx, int dy, const ShotSpec& s) {
  if (!rec) return -1;
  Ray ray;
  // The ray comes before the object, so a failed projection leaves nothing created.
  if (MakeRay(rec, dx, dy, &ray) < 0) return -1;
  ObjVel* v = nullptr;
  Obj* made = Create(s.name, s.seq, s.shader, &v);
  int result = made ? 0 : -1;
  if (made) {
    SetBright(made, s.options);
    // Launch precedes the probe because GunAttachProbe binds the probe to this vel, which should
    // by then hold the start and velocity.
    if (v) Launch(v, ray, s.speed, s.options, s.defaultScale);
    if (s.handler) {
      ObjCola* probe = nullptr;
      result = GunAttachProbe(made, player, s.damageKind, s.handler, v, &probe);
      if (probe && (s.options & GUN_SHOT_HOMING))
        Home(probe, int(rec->aim[0][0] + float(dx)), int(rec->aim[0][1] + float(dy)), s.homingGain);
    }
    if (s.trail1) particle_emitter_attach(s.trail1, made);
    if (s.trail2) particle_emitter_attach(s.trail2, made);
  }
  // The light does not depend on the display object: it is made even if creation failed.
  if (s.light && GunShotLightOn) ShotLight(ray.nearPt);
  return result;
}

}  // namespace

bool GunLightEndsWithAnimation(ObjLit* l) {
  if (!ObjFindActiveAni(&l->h.o)) {
    // A light resource plays the animation of its own name.
    Res* kan = l->h.res ? ResFind(nullptr, l->h.res->name, RES_KAN, nullptr) : nullptr;
    ObjAniRes* a = nullptr;
    if (kan && ObjAllocT(&a, OBJ_ANI, OBJA_UNLINKED) == 0 && a) {
      a->h.res = kan;
      // Without looping the animation reaches an end, which is what lets the owner be killed with
      // it.
      a->aniFlags = ANIF_APPLIED | ANIF_NO_LOOP;
      a->pose.scale[0] = a->pose.scale[1] = a->pose.scale[2] = 1;
      a->start = GameClockMsFloat;
      NodeListAppend(ObjKids(&l->h.o), &a->h.o.lnk);
    }
  }
  // Looked up again, since the animation may have been linked just above; null here means none was
  // running and none could be started.
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&l->h.o));
  if (!ani) return false;
  ani->aniFlags |= ANIF_KILL_OWNER;
  return true;
}

// Player 0 takes name0, any other name1. This builder gives the default 1.25 scale, the weak
// homing gain of 0.05 and a light if lights are on.
int GunFireProjectile(CabPlayer* rec, int player, int dx, int dy, const char* name0, const char* name1,
                      const char* seq, const char* trail, int damageKind, ObjColaHitFn hitHandler,
                      int options, float speed) {
  ShotSpec s = {player == 0 ? name0 : name1,
                seq,
                (options & GUN_SHOT_BRIGHT) ? "shader108" : "shader5",
                trail,
                nullptr,
                damageKind,
                hitHandler,
                options,
                speed,
                kGunHomingGain,
                true,
                true};
  return Fire(rec, player, dx, dy, s);
}

// Differs from GunFireProjectile in allowing a second trail, homing with a gain of 1.0, leaving
// the scale to the options and making no light.
int GunFireProjectileEx(CabPlayer* rec, int player, int dx, int dy, const char* name0,
                        const char* name1, const char* seq, const char* trail1, const char* trail2,
                        int damageKind, ObjColaHitFn hitHandler, int options, float speed) {
  ShotSpec s = {player == 0 ? name0 : name1,
                seq,
                (options & GUN_SHOT_BRIGHT) ? "shader108" : "shader4",
                trail1,
                trail2,
                damageKind,
                hitHandler,
                options,
                speed,
                kGunHomingGainEx,
                false,
                false};
  return Fire(rec, player, dx, dy, s);
}

// Both players share one object name, and the missile leaves exactly at the aim point, with no
// offset.
int GunLaunchMissile(CabPlayer* rec, int player, int options) {
  return GunFireProjectileEx(rec, player, 0, 0, "missproj", "missproj", "MissileProjSeq",
                             "missSmokeTrailHot", "missileSmokeTrail", GUN_DAMAGE_MISSILE, HitFxMissile, options,
                             kMissileSpeed);
}

int GunAttachProbe(Obj* object, int player, int damageKind, ObjColaHitFn hitHandler, ObjVel* vel,
                   ObjCola** outProbe) {
  // Cleared first, so on every failure the caller sees a null probe and can test that alone.
  if (outProbe) *outProbe = nullptr;
  if (!object || !ObjHasKids(&object->lnk)) return GUN_ATTACH_NO_OBJECT;
  ObjCola* p = nullptr;
  int r = ObjAllocT(&p, OBJ_COLA, OBJA_UNLINKED);
  if (r < 0 || !p) return r < 0 ? r : OBJ_ERR_NO_MEMORY;
  NodeListAppend(ObjKids(object), &p->h.o.lnk);
  p->groundFlags = GUN_PROBE_CLASS;
  p->probeFlags = GUN_PROBE_FLAGS;
  // The probe's life is counted from now: attached at clock 10000, it expires at 11920.
  p->expiryMs = GameClockMs + GUN_PROBE_LIFE_MS;
  p->hitHandler = hitHandler;
  p->hitCallback = ProbeCallback;
  p->owner = uint8_t(player);
  p->damageKind = damageKind;
  if (vel) ObjColaUpdate(p, vel);
  // Listed last, once its handler, owner and expiry are set and any vel is bound, so the list does
  // not receive a half-filled probe.
  ObjColListAdd(GUN_PROBE_LIST, p);
  if (outProbe) *outProbe = p;
  return r;
}
