// The shots' hit handlers: the hit object is told through its event actions, the impact effect
// is chosen by what was hit, grenades and missiles burst and splash, and the probe ends.
#include "gunshell/hitfx.h"

#include <cstdio>
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/base/dlist.h"
#include "core/base/settings.h"
#include "core/qmath.h"
#include "core/sys.h"
#include "gunshell/shots.h"
#include "gunshell/weapons.h"
#include "objects/cam.h"
#include "objects/control.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/sm.h"
#include "objects/util.h"
#include "objects/xform.h"

// Turns a probe's hit event into its consequences. Every handler takes the same path: WrongEvent
// turns away other events with -1, Tell fills the player's slot in GunHitRecords and runs the hit
// object's actions, an optional middle step makes lights, effects or splash, and End kills the
// probe. Tell has to come before SceneryImpact, which passes on the record it filled. The slots
// are reused, so a later hit by the same player overwrites the record that event receivers were
// given a pointer to. The debris and gun pop functions at the end share no state with the
// handlers.
GunHitRecord GunHitRecords[GUN_PLAYERS];
GunExplosionRecord GunSplashRecord[GUN_PLAYERS];

namespace {

constexpr float kBurstOffset = 2.0f;  // hit normals away from the surface
constexpr float kShotLightLift = 0.3f;  // world units out from the struck face
enum { HITFX_TEXT = 160 };

// The values index kFormats in SceneryImpact, so a new member needs a format string at the same
// position.
enum class Impact { Turret, Mgun, Proj };

// An owner of GUN_PLAYERS or more falls back to slot 0. With two slots, owner 5 writes record 0,
// while HitRecord still stores 5 as the tag.
int Player(const ObjCola* p) { return p->owner < GUN_PLAYERS ? p->owner : 0; }

// The event data of the hit, filled from the probe.
GunHitRecord* HitRecord(ObjCola* p) {
  GunHitRecord& r = GunHitRecords[Player(p)];
  r.tag = p->owner;
  r.weapon = p->damageKind;
  std::memcpy(r.point, p->hitPoint, sizeof r.point);
  std::memcpy(r.direction, p->direction, sizeof r.direction);
  r.object = p->hitObj;
  return &r;
}

// Null gives false, so a ground hit, where hitObj is null, passes through the kind tests without a
// check of its own.
bool IsKind(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }

// Compares the low byte alone, so the higher bits of the event may carry anything. On a mismatch
// the handlers return before Tell and End: nobody is told and the probe lives on.
bool WrongEvent(int event) {
  if ((event & HITFX_EVENT_KIND_MASK) == COLA_CALLBACK_HIT) return false;
  SysLockup(HITFX_FAULT_EVENT);
  return true;
}

// The event goes to the object hit; a hit on the ground has none to tell.
void Tell(ObjCola* p, const char* event) {
  // Filled before the null test, so the slot is also up to date after a ground hit.
  GunHitRecord* rec = HitRecord(p);
  if (p->hitObj) ObjDoEventActions(p->hitObj, event, rec);
}

void End(ObjCola* p) { ObjKill(&p->h.o); }

// The "hitfx" template of a scenery object's collision resource.
bool Template(Obj* scenery, char* out) {
  // The cast and the ColData below hold for collision objects, so the caller tests for OBJ_COLR
  // first. A missing resource, data block, option text or value means no template, and then
  // SceneryImpact launches nothing, not even the default "shot".
  auto* res = reinterpret_cast<ObjHead*>(scenery)->res;
  auto* data = res ? static_cast<const ColData*>(res->data) : nullptr;
  if (!data || !data->optionText) return false;
  return respFindKeyValue(data->optionText, "hitfx", out, HITFX_KEY_SIZE + 1) > 0 && out[0];
}

void SceneryImpact(ObjCola* p, Impact which) {
  char tmpl[HITFX_KEY_SIZE + 1] = {};
  if (!Template(p->hitObj, tmpl)) return;
  static const char* const kFormats[] = {"%s.HITFX.turret", "%s.HITFX.mgun", "%s.HITFX.proj"};
  const HashTable* table = SmGetActionHooks()->damageTemplates();
  char key[HITFX_TEXT];
  // The lookup goes from special to general. For a template "metal" hit by the machine gun it
  // tries "metal.HITFX.mgun", then "metal.HITFX", and settles for the group "shot" when neither is
  // set.
  snprintf(key, sizeof key, kFormats[int(which)], tmpl);
  const char* fx = CfgGetString(table, key, "");
  if (!fx[0]) {
    snprintf(key, sizeof key, "%s.HITFX", tmpl);
    fx = CfgGetString(table, key, "shot");
  }
  if (fx[0]) SmGetActionHooks()->fxgroupLaunchRvel(fx, p->hitPoint, &GunHitRecords[Player(p)], 0);
}

int Projectile(int event, ObjCola* p, Impact which) {
  if (WrongEvent(event)) return -1;
  Tell(p, "shot");
  if (IsKind(p->hitObj, OBJ_DISP)) {
    HitFxShotLight(p->hitObj, p);
  } else if (IsKind(p->hitObj, OBJ_COLR)) {
    SceneryImpact(p, which);
  }
  End(p);
  return 0;
}

// A sign of 1 moves the point out from the surface and -1 moves it inside. For a hit at height 10
// on a face whose normal points straight up, that gives 12 or 8.
void BurstPoint(const ObjCola* p, float sign, float* out) {
  for (int i = 0; i < 3; i++) out[i] = p->hitPoint[i] + sign * kBurstOffset * p->hitNormal[i];
}

Obj* PartOwnerOrSelf(Obj* o) {
  Obj* owner = ObjGetPartOwner(o);
  return owner ? owner : o;
}

// Shared by grenade and missile. A display object gets a shot light and a burst placed inside it;
// anything else gets the background burst in front of the surface. The amount follows the weapon
// in both cases.
int Burst(int event, ObjCola* p, bool missile) {
  if (WrongEvent(event)) return -1;
  Tell(p, missile ? "missile" : "grenade");
  const int amount = missile ? GUN_EXPLOSION_MISSILE : GUN_EXPLOSION_GRENADE;
  float at[3];
  if (IsKind(p->hitObj, OBJ_DISP)) {
    HitFxShotLight(p->hitObj, p);
    BurstPoint(p, -1, at);
    // The hit may have landed on a part, so distance and splash exclusion go by the object that
    // owns the part.
    Obj* owner = PartOwnerOrSelf(p->hitObj);
    const char* fx = "fxgGrenade";
    if (missile)
      fx = ObjCamDistance(owner) > float(GunWeaponTable.missileLargeDistance) ? "fxgMissileHitLg" : "fxgMissileHit";
    SmGetActionHooks()->fxgroupLaunchAt(fx, at, nullptr);
    // The owner is left out of the splash, because the direct hit was already reported through
    // Tell above.
    GunSplashDamage(owner, p, float(missile ? HITFX_MISSILE_RADIUS : HITFX_GRENADE_RADIUS), amount);
  } else {
    // Scenery and the ground burst alike.
    BurstPoint(p, 1, at);
    SmGetActionHooks()->fxgroupLaunchAt("fxgGrenadeBG", at, nullptr);
    // Nothing is excluded here, and the reach is the grenade's 20 for a missile as well; the
    // amount alone still tells the two apart.
    GunSplashDamage(nullptr, p, float(HITFX_GRENADE_RADIUS), amount);
  }
  ObjRunProgram(nullptr, nullptr, "grenadePostFX", nullptr, nullptr);
  HitFxGrenadeLight();
  if (missile) {
    // A missile's probe can hang under a display object of its own, which has to be killed
    // separately from the probe. The parent is fetched while the probe is still linked, before
    // End.
    N2* parent = ObjGetParent(&p->h.o.lnk);
    if (IsKind(reinterpret_cast<Obj*>(parent), OBJ_DISP)) ObjKill(reinterpret_cast<Obj*>(parent));
  }
  End(p);
  return 0;
}

// The light comes back unlinked, so the caller has to put it into a list before use. Null means
// the allocation failed.
ObjLit* NewLight(Res* res) {
  ObjLit* l = nullptr;
  if (ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS) < 0 || !l) return nullptr;
  snprintf(l->h.name, sizeof l->h.name, "%s", res->name);
  l->h.res = res;
  return l;
}

// The light ends with its animation, when it has one.
void EndWithAnimation(ObjLit* l) { GunLightEndsWithAnimation(l); }

Res* LightRes(const char* name) { return name ? ResFind(nullptr, name, GUN_LIGHT_RES_TYPE, nullptr) : nullptr; }

}  // namespace

int HitFxTurret(int event, ObjCola* p) { return Projectile(event, p, Impact::Turret); }
int HitFxMgun(int event, ObjCola* p) { return Projectile(event, p, Impact::Mgun); }
int HitFxProj(int event, ObjCola* p) { return Projectile(event, p, Impact::Proj); }

int HitFxShotgunCentre(int event, ObjCola* p) {
  if (WrongEvent(event)) return -1;
  Tell(p, "shot");
  End(p);
  return 0;
}

// Fixes the bomb, the probe's parent, to the object it struck. Without a display object on both
// sides the bomb is left as it is; the event is sent and the probe ends either way.
int HitFxStickyBomb(int event, ObjCola* p) {
  if (WrongEvent(event)) return -1;
  Tell(p, "sbomb");
  N2* parent = ObjGetParent(&p->h.o.lnk);
  Obj* bomb = IsKind(reinterpret_cast<Obj*>(parent), OBJ_DISP) ? reinterpret_cast<Obj*>(parent) : nullptr;
  if (IsKind(p->hitObj, OBJ_DISP) && bomb) {
    Obj* owner = PartOwnerOrSelf(p->hitObj);
    // The bomb's own motion and offset are cleared first, since from here on the attachment gives
    // its place; leftover velocity would make it drift off the target.
    if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(bomb))) {
      std::memset(v->velocity, 0, sizeof v->velocity);
      std::memset(v->acceleration, 0, sizeof v->acceleration);
      std::memset(v->angVelocity, 0, sizeof v->angVelocity);
      std::memset(v->translation, 0, sizeof v->translation);
    }
    ObjAttachment* a = nullptr;
    if (ObjAttach(&a, owner->oid, ATTACH_JOINT_MODEL, p->hitJoint, nullptr, 1, 0, ObjKids(bomb)) == 0 && a) {
      a->attachFlags |= ATTACHF_KILL_OWNER;
      float own[3] = {0, 0, 0};
      ObjGetWorldTransform(OBJ_CHANNEL_PLACE, owner, nullptr, own, nullptr, nullptr);
      if (auto* av = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o))) {
        // The offset is the hit point relative to the owner's world position: a hit at (5, 3, 0)
        // on an owner at (4, 1, 0) gives (1, 2, 0).
        for (int i = 0; i < 3; i++) av->translation[i] = p->hitPoint[i] - own[i];
        av->scale[0] = av->scale[1] = av->scale[2] = 1;
      }
    }
  }
  End(p);
  return 0;
}

int HitFxGrenade(int event, ObjCola* p) { return Burst(event, p, false); }
int HitFxMissile(int event, ObjCola* p) { return Burst(event, p, true); }

// Sends "splashDam" to the grouped objects within the radius. They share one record, and the
// amount in its kind is not reduced with distance. The tag here is the slot number, not the raw
// owner as in the hit record.
int GunSplashDamage(Obj* exclude, ObjCola* p, float radius, int amount) {
  const int player = Player(p);
  GunExplosionRecord& s = GunSplashRecord[player];
  s.tag = uint8_t(player);
  std::memcpy(s.point, p->hitPoint, sizeof s.point);
  s.kind = amount;
  s.hit = HitRecord(p);
  DList ids;
  DListInit(&ids);
  ObjCollectInRadius(p->hitPoint, radius, &ids);
  for (DListNode* n = ids.first; n; n = n->next) {
    // The list holds ids, not pointers, and each is looked up just before use. An action run
    // earlier in the loop may have removed an object, and its id is then skipped if the lookup
    // finds nothing.
    uint32_t id = uint32_t(*static_cast<const uint64_t*>(n->data));
    if (exclude && id == exclude->oid) continue;
    Obj* o = ObjFindById(id);
    if (o && ObjFindGrp(o)) ObjDoEventActions(o, "splashDam", &s);
  }
  DListClear(&ids);
  return 0;
}

// Hangs a light on the struck object, or on its owner when a part was hit. The test for children
// is made on the struck object itself, before the switch to the owner.
int HitFxShotLight(Obj* object, ObjCola* p) {
  Res* res = LightRes("shotlight");
  if (!res) return HITFX_NO_RESOURCE;
  if (!object || !ObjHasKids(&object->lnk)) return HITFX_NO_RESOURCE;
  if (Obj* owner = ObjGetPartOwner(object)) object = owner;
  ObjLit* l = NewLight(res);
  if (!l) return OBJ_ERR_NO_MEMORY;
  ObjLit* before = ObjFindLightChild(object, "shotlight");
  // A new shot light goes directly ahead of the one already there; the first one goes to the end
  // of the children.
  if (before) {
    NodeListInsertAfter(before->h.o.lnk.prev, &l->h.o.lnk);
  } else {
    NodeListAppend(ObjKids(object), &l->h.o.lnk);
  }
  ObjLightInit(l);
  ObjAttachment* a = nullptr;
  // A skinned object moves by joints, so the light follows the struck joint with an offset in
  // joint terms. Otherwise it is attached to the object as a whole and placed from world
  // positions.
  if (ObjFindSk(object)) {
    if (ObjAttach(&a, object->oid, ATTACH_JOINT_SKIN, p->hitJoint, nullptr, 1, 0, ObjKids(&l->h.o)) == 0 && a)
      if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o)))
        for (int i = 0; i < 3; i++) v->translation[i] = p->hitPointJoint[i] + p->hitPointBind[i];
  } else if (ObjAttach(&a, object->oid, ATTACH_JOINT_NONE, 0, nullptr, 1, 0, ObjKids(&l->h.o)) == 0 && a) {
    float own[3] = {0, 0, 0};
    ObjGetWorldTransform(OBJ_CHANNEL_PLACE, object, nullptr, own, nullptr, nullptr);
    if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o))) {
      // A point light on the struck face itself lights none of that face (its light runs along
      // the face): it stands a little out from the hit point along the hit normal.
      for (int i = 0; i < 3; i++) v->translation[i] = p->hitPoint[i] + kShotLightLift * p->hitNormal[i] - own[i];
      Vec3DirToAngles(p->hitNormal, v->angles);
      v->scale[0] = v->scale[1] = v->scale[2] = 1;
    }
  }
  EndWithAnimation(l);
  // The object may have become the part's owner above, so its kind is tested again before the
  // cast.
  if (object->lnk.sub == OBJ_DISP) reinterpret_cast<ObjDisp*>(object)->dispFlags |= DISPF_LIGHT_ATTACHED;
  return 0;
}

// Adds a free light to the world's light list. With a null position no velocity object is made,
// which is how HitFxGrenadeLight uses it.
int HitFxLightAt(const char* name, const float* position) {
  Res* res = LightRes(name);
  ObjWorld* w = ObjGetWorldRecord();
  if (!res || !w || !w->lights) return HITFX_NO_RESOURCE;
  ObjLit* l = NewLight(res);
  if (!l) return OBJ_ERR_NO_MEMORY;
  NodeListInsertAfter(ObjKids(&w->lights->h.o), &l->h.o.lnk);
  ObjLightInit(l);
  if (position) {
    ObjVel* v = nullptr;
    if (ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED) == 0 && v) {
      std::memcpy(v->translation, position, 3 * sizeof(float));
      v->scale[0] = v->scale[1] = v->scale[2] = 1;
      NodeListAppend(ObjKids(&l->h.o), &v->h.o.lnk);
    }
  }
  EndWithAnimation(l);
  return 0;
}

int HitFxGrenadeLight() { return HitFxLightAt("grenlight", nullptr); }

namespace {
constexpr float kHalfPi = 1.5707963f;
// The random draws of a debris bit: spin bounds about each axis, a discarded draw, the scale and
// its range, sideways drift, the upward throw and the fall.
struct DebrisDraws {
  float spin[3];
  float discard[2];
  float scale;
  float scaleRange[2];
  float drift;
  float lift[2];
  float fall;
};
constexpr DebrisDraws kDebris = {{0.001f, 0.015f, 0.007f}, {0.1f, 0.3f}, 2.2f, {0.2f, 1.2f}, 0.02f, {0.02f, 0.06f}, -0.0001f};
const char kPopText[] = "create(gunpop .f=d2 .s=gpopXLG .v .nsr .nsc .shader=shader1)";
}  // namespace

// Makes the pop where the sequence owner's path meets height 0, then throws three debris bits from
// it. Without an owner the pop appears at the origin.
int GunPop(Obj* seqObject) {
  auto* mover = seqObject ? reinterpret_cast<ObjVel*>(ObjSeqGetOwnerVel(seqObject)) : nullptr;
  ObjPlacement place = {{0, 0, 0}, {-kHalfPi, 0, 0}, {1, 1, 1}};
  if (mover) {
    const float* t = mover->translation;
    const float* v = mover->velocity;
    // Carried along the velocity down to height 0; a mover that does not fall pops below itself.
    float k = v[1] != 0 ? t[1] / v[1] : 0;
    // With the mover at (10, 6, 0) and velocity (1, -2, 0), k is 6 / -2 = -3 and x becomes 10 + 3
    // = 13. Height keeps its initial 0.
    place.translation[0] = t[0] - k * v[0];
    place.translation[2] = t[2] - k * v[2];
  }
  ObjVel* made = nullptr;
  ObjExecStringSetVel(kPopText, &place, &made, nullptr);
  Obj* pop = made ? reinterpret_cast<Obj*>(ObjGetParent(&made->h.o.lnk)) : nullptr;
  if (pop && ObjIsObj(&pop->lnk)) {
    GunDebrisBit(pop, "smallpart1");
    GunDebrisBit(pop, "smallpart2");
    GunDebrisBit(pop, "smallpart3");
  }
  return 0;
}

int GunDebrisBit(Obj* parentRef, const char* name) { return GunDebrisBitSeq(parentRef, name, "bitSeq"); }

// Returns -1 when the bit could not be made, but 0 when it exists without a velocity object; such
// a bit just stays unthrown.
int GunDebrisBitSeq(Obj* parentRef, const char* name, const char* seq) {
  if (!name || !seq) return -1;
  char text[HITFX_TEXT];
  snprintf(text, sizeof text, "create(%s .f=d2 .v .s=%s .shader=shader1)", name, seq);
  Obj* made = nullptr;
  if (ObjExecString(text, nullptr, &made) < 0 || !made) return -1;
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  if (!v) return 0;
  if (parentRef) ObjGetWorldTransform(OBJ_CHANNEL_PLACE, parentRef, nullptr, v->translation, v->angles, nullptr);
  const DebrisDraws& k = kDebris;
  v->updateMs = GameClockMs;
  for (int i = 0; i < 3; i++) v->angVelocity[i] = RandFloatRange(-k.spin[i], k.spin[i]);
  RandFloatRange(k.discard[0], k.discard[1]);  // a draw the sequence of bits keeps
  // Drawn separately per axis, so bits come out unevenly stretched, from 2.2 * 0.2 = 0.44 to 2.2 *
  // 1.2 = 2.64.
  for (float& s : v->scale) s = k.scale * RandFloatRange(k.scaleRange[0], k.scaleRange[1]);
  v->velFlags |= VELF_SCALE;
  v->velocity[0] = RandFloatRange(-k.drift, k.drift);
  v->velocity[1] = RandFloatRange(k.lift[0], k.lift[1]);
  v->velocity[2] = RandFloatRange(-k.drift, k.drift);
  v->acceleration[1] = k.fall;
  return 0;
}
