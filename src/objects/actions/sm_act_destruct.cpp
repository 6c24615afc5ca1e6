// Destructables: display objects that take the gun shell's shots and explosions, swap in damaged
// models stage by stage, launch hit, damage and destruction effects and report each hit to a
// receiver. Their whole state is the context's parameter block.
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "core/qmath.h"
#include "core/rand.h"
#include "objects/actions/sm_act_local.h"
#include "objects/control.h"
#include "objects/disp.h"
#include "objects/dispres.h"
#include "objects/util.h"
#include "objects/xform.h"

namespace smact {

namespace {

using Params = SM_DestructSM_Params;

// Turns shots and explosions into staged damage on a display object. DestructInit fills the
// parameter block with piece names, hit limits and effects, and binds the gun events to the
// handlers here. ProjHit sends a shot to the struck piece, while Splash applies one amount to all
// pieces; both go through Advance, which picks the next model, and end with a report to the
// receiver. Stages are stored from 0 but named from 1, so stage 0 is the "_s1" model. A piece
// without a further model is tinted, kept or destroyed.
constexpr char kDefaultTemplate[] = "default";
constexpr char kDefaultFx[] = "shot";
constexpr char kFirstStage[] = "_s1";
constexpr float kFxAhead = 0.25f;     // effects start this far along the shot's direction
constexpr uint32_t kTintBase = 50, kTintSpread = 177;

Params* DParams(SM_Instance* inst, void* params) {
  // The block belongs to the state machine, so it is used only if the machine declares at least
  // the size of Params.
  bool fits = params && inst->machine && inst->machine->paramSize >= sizeof(Params);
  return fits ? static_cast<Params*>(params) : nullptr;
}

bool IsParted(const Obj* owner) {
  return IsKind(owner, OBJ_DISP) && reinterpret_cast<const ObjDisp*>(owner)->dispKind == DISP_KIND_GROUP;
}

// Bounds the count to the size of the piece arrays, so the loops that use it as a limit stay
// inside them.
int PieceCount(const Params* p) { return p->pieceCount < 0 ? 0 : std::min(p->pieceCount, int(SM_DESTRUCT_PIECES)); }

// With keep set this is never true, so such an object goes on taking damage. With no pieces at
// all, 0 of 0 counts as destroyed.
bool AllDestroyed(const Params* p) { return !p->keep && p->destroyedCount >= p->pieceCount; }

bool StageName(char* out, size_t size, const Params* p, int stage) {
  // A name that was cut off is refused, since it could match some other resource.
  int n = snprintf(out, size, "%s_s%d", p->baseName, stage);
  return n > 0 && size_t(n) < size;
}

// The live part of that name in the owner's parts group.
Obj* PartOf(Obj* owner, const char* name) {
  Obj* parts = ObjFindGrp(owner);
  if (!parts || !ObjHasKids(&parts->lnk)) return nullptr;
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_DISP && !(n->flags & OBJF_KILLED) &&
        strcmp(Head(reinterpret_cast<Obj*>(n))->name, name) == 0)
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

// The plain model of stage s: a d2 resource of that name, else a d3 one.
Res* PlainModel(const Params* p, int stage) {
  char name[48];
  if (!StageName(name, sizeof(name), p, stage)) return nullptr;
  Res* r = gObjHooks.resFind(name, RES_D2);
  return r ? r : gObjHooks.resFind(name, RES_D3);
}

// Whether the group of stage s holds a d3 resource named as the piece.
bool PartedModel(const Params* p, int stage, const char* piece) {
  char name[48];
  if (!StageName(name, sizeof(name), p, stage)) return false;
  Res* group = gObjHooks.resFind(name, RES_GROUP);
  if (!group || !ObjHasKids(&group->lnk)) return false;
  // The group's list head is the node directly before its link in memory. The list comes round to
  // it, which ends the walk.
  N2* head = &group->lnk - 1;
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_RES && n->sub == RES_D3 &&
        strncasecmp(reinterpret_cast<Res*>(n)->name, piece, sizeof(Res::name) - 1) == 0)
      return true;
  return false;
}

void SwapPart(Obj* owner, const Params* p, int stage, const char* piece) {
  char name[96];
  int n = snprintf(name, sizeof(name), "%s_s%d.%s", p->baseName, stage, piece);
  // If the name does not fit, the old part stays; removing it first would leave a hole. The
  // replacement is added under the piece's own name so that PartOf still finds it.
  if (n <= 0 || size_t(n) >= sizeof(name)) return;
  ObjEditPart(owner, DISPRES_PART_REMOVE, piece, nullptr);
  ObjEditPart(owner, DISPRES_PART_ADD, name, piece);
}

// The collision object follows the model's "colname".
void FollowCollision(Obj* owner) {
  char colName[32];
  const char* text = ObjDispGetUserText(owner);
  if (!text || gSmAct.findKeyValue(text, "colname", colName, sizeof(colName)) <= 0) return;
  Res* col = gObjHooks.resFind(colName, RES_COL);
  if (!col) return;
  auto* old = reinterpret_cast<ObjColr*>(ObjFindColr(owner));
  // The new stage uses the same collision resource, so the existing object stays.
  if (old && old->h.res == col) return;
  // The flags and the inactive bit are saved before the kill and handed to the new object, so
  // collision that was switched off does not come back on with a new model.
  uint32_t bits = old ? old->colrFlags : 0;
  uint16_t linkBit = old ? uint16_t(old->h.o.lnk.flags & OBJF_INACTIVE) : 0;
  if (old) ObjKill(&old->h.o);
  ObjColr* made = nullptr;
  if (ObjAllocT(&made, OBJ_COLR, OBJA_UNLINKED) != 0 || !made) return;
  made->h.res = col;
  SmCopyName(made->h.name, colName, sizeof(made->h.name));
  made->colrFlags = bits;
  made->h.o.lnk.flags |= linkBit;
  NodeListAppend(ObjKids(owner), &made->h.o.lnk);
  const auto* data = static_cast<const ColData*>(col->data);
  auto* d = reinterpret_cast<ObjDisp*>(owner);
  if (data && data->kind == COL_KIND_SKINNED) d->dispFlags |= DISPF_SKIN_COLLIDE;
  if (data && data->kind == COL_KIND_RIGID) d->dispFlags |= DISPF_RIGID_COLLIDE;
}

// Counted once: the owner goes with the last piece.
int Destroy(Obj* owner, Params* p, int i) {
  // Advance and SetDam both refuse a piece with its bit set, which keeps the count from rising
  // twice for one piece.
  p->destroyedMask |= 1u << i;
  p->destroyedCount++;
  if (p->destroyedCount >= p->pieceCount) ObjKill(owner);
  return SM_DAMAGE_RESULT_DESTROYED;
}

// A piece whose next model is missing: tinted, or destroyed.
int NoModel(Obj* owner, Params* p, int i) {
  // A tint comes before keep and destruction: a tinted piece counts as staged and is never
  // destroyed on this path.
  if (p->randomTint) {
    Obj* target = IsParted(owner) ? PartOf(owner, p->pieceNames[i]) : owner;
    float c[4];
    for (float& v : c) v = float(RandInt(kTintSpread) + kTintBase) / 255.0f;
    if (target) ObjSetColor(target, COLOR_SET, c[0], c[1], c[2], c[3]);
    return SM_DAMAGE_RESULT_STAGE;
  }
  // With keep set the piece holds its last model, and the hit is still reported as a stage.
  return p->keep ? SM_DAMAGE_RESULT_STAGE : Destroy(owner, p, i);
}

// Damage towards the next stage; the result of the hit.
int Advance(Obj* owner, Params* p, int i, float amount) {
  // Takes the piece index, which must be within PieceCount. A destroyed piece still reports a
  // plain hit but gathers no more damage.
  if (p->destroyedMask & (1u << i)) return SM_DAMAGE_RESULT_HIT;
  p->damage[i] += amount;
  float h = p->hitsPerStage[i];
  // A limit of 0 means the piece never changes stage. The negated comparison also stops a NaN,
  // which would otherwise reach the conversion to int.
  if (h == 0 || !(p->damage[i] >= h)) return SM_DAMAGE_RESULT_HIT;
  float passed = std::floor(p->damage[i] / h);
  // Clamped before the conversion, because a float too large for int has no defined result. With a
  // limit of 2 and damage 7, three stages pass and 1 is carried over to the next hit.
  int n = passed < 1 ? 1 : passed > 1e6f ? 1000000 : int(passed);
  p->damage[i] -= float(n) * h;
  int old = p->stage[i];
  p->stage[i] += n;
  // Turns the stored stage into the number in the model name: stored stage 1 asks for "_s2".
  int s = p->stage[i] + 1;
  if (IsParted(owner)) {
    if (!PartedModel(p, s, p->pieceNames[i])) return NoModel(owner, p, i);
    SwapPart(owner, p, s, p->pieceNames[i]);
    return SM_DAMAGE_RESULT_STAGE;
  }
  Res* model = PlainModel(p, s);
  // If the exact model is missing after a jump, the skipped stages are tried in rising order and
  // the first one found is shown. Going from stored stage 0 to 3 asks for "_s4", then "_s2", then
  // "_s3".
  for (int k = old + 2; !model && k < s; k++)
    if (Res* r = PlainModel(p, k)) model = r;
  if (!model) return NoModel(owner, p, i);
  ObjSetGeometry(owner, model);
  FollowCollision(owner);
  return SM_DAMAGE_RESULT_STAGE;
}

// Yields the world position, at the first joint if the object has a skeleton. Without a world
// transform the result is 0, 0, 0.
void Position(Obj* owner, float* out) {
  float world[12];
  out[0] = out[1] = out[2] = 0;
  if (ObjGetWorldTransform(OBJ_CHANNEL_PLACE, owner, world, nullptr, nullptr, nullptr) < 0) return;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(owner));
  if (sk && sk->model && sk->jointCount > 0) {
    float combined[12];
    XformMul(combined, world, sk->model[0]);
    memcpy(out, combined, sizeof(float) * 3);
  } else {
    memcpy(out, world, sizeof(float) * 3);
  }
}

void Report(Params* p, Obj* owner, const SM_DamageEvent& e) {
  // The receiver is kept as an id and looked up for each report, so one that has gone is simply
  // skipped.
  if (!p->receiverId) return;
  Obj* receiver = ObjFindById(p->receiverId);
  if (!receiver) return;
  // The copy lets the owner and parameter fields be filled in without changing the caller's event.
  // Its params pointer leads to the live block, not to a snapshot.
  SM_DamageEvent copy = e;
  copy.ownerId = owner ? owner->oid : 0;
  copy.params = p;
  ObjDoEventActions(receiver, Term(p->damageEvent), &copy);
}

void TemplateFx(char (&out)[32], const char* templ, const char* suffix) {
  const char* v = TemplateText(templ, suffix);
  SmCopyName(out, v ? v : kDefaultFx, sizeof(out));
}

// Weapons 2 and 3 may have their own effect in the template; if it is absent, or for other
// weapons, the general hit effect is used.
const char* HitFx(Params* p, int weapon) {
  const char* special = weapon == 2 ? ".HITFX.mgun" : weapon == 3 ? ".HITFX.turret" : nullptr;
  const char* v = special ? TemplateText(p->templateName, special) : nullptr;
  return v ? v : p->hitFx;
}

void Launch(const char* fx, const float* point, const GunHitRecord* hit, int link) {
  if (!Empty(fx)) gSmAct.fxgroupLaunchRvel(fx, point, hit, link);
}

// The piece a shot struck: by the hit object's display resource among several pieces.
int PieceOf(const Params* p, Obj* hitObj) {
  // With fewer than two pieces there is nothing to tell apart, so the hit goes to piece 0 whatever
  // part was struck.
  if (PieceCount(p) < 2) return 0;
  Res* res = Head(hitObj)->res;
  if (!res) return -1;
  for (int i = 0; i < PieceCount(p); i++)
    if (strncmp(p->pieceNames[i], res->name, sizeof(res->name)) == 0) return i;
  return -1;
}

void InitPieces(Obj* owner, Params* p) {
  auto* d = reinterpret_cast<ObjDisp*>(owner);
  SmCopyName(p->baseName, d->h.res->name, sizeof(p->baseName));
  // Cuts the name back to its stem: "crate_s1" becomes "crate", from which StageName builds
  // "crate_s2".
  if (char* cut = strstr(p->baseName, kFirstStage)) *cut = 0;
  if (d->dispKind == DISP_KIND_MESH) {
    p->pieceCount = 1;
    SmCopyName(p->pieceNames[0], d->h.res->name, sizeof(p->pieceNames[0]));
  } else if (d->dispKind == DISP_KIND_GROUP) {
    Obj* parts = ObjFindGrp(owner);
    if (!parts || !ObjHasKids(&parts->lnk)) return;
    for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD && p->pieceCount < SM_DESTRUCT_PIECES;
         n = n->next)
      if (n->type == N2_OBJ && n->sub == OBJ_DISP)
        SmCopyName(p->pieceNames[p->pieceCount++], Head(reinterpret_cast<Obj*>(n))->name, 32);
  }
}

// Earlier bindings of each event are all removed before the new one is added, so running the init
// again does not make one shot count twice.
void BindEvents(SM_Instance* inst) {
  struct Bind {
    const char* event;
    uns32 id;
    const char* action;
  };
  static const Bind kBinds[] = {{"shot", 119, "PROJ_HIT"},
                                {"splashDam", 121, "SPLASH_DAM"},
                                {"grenade", 122, "GRENADE"},
                                {"missile", 123, "MISSILE"}};
  for (const Bind& b : kBinds) {
    while (sm_find_event_action(inst, b.event)) sm_context_remove_event_action(inst, b.event);
    SM_EventAction ea = {};
    SmCopyName(ea.event, b.event, SM_NAME_MAX);
    SmCopyName(ea.instr.name, b.action, SM_NAME_MAX);
    ea.instr.id = b.id;
    sm_context_add_event_actions(inst, &ea, 1);
  }
}

int Splash(Params* p, const GunExplosionRecord* ex) {
  Obj* owner = p->owner;
  if (AllDestroyed(p)) return kDone;
  float pos[3];
  Position(owner, pos);
  float d = Vec3Distance(pos, ex->point);
  const char* w = ex->kind == GUN_EXPLOSION_MISSILE ? "MISSILE" : "GRENADE";
  char key[48];
  // Builds keys such as "GRENADE_DAM_2_HITS"; a key that is not configured falls back to 1.
  auto conf = [&](const char* what) {
    snprintf(key, sizeof(key), "%s_%s", w, what);
    return ConfFloat(key, 1.0f);
  };
  float maxZone = conf("MAX_DAMAGE_ZONE"), zone2 = conf("DAMAGE_2_ZONE");
  float maxHits = conf("MAX_DAM_HITS"), hits2 = conf("DAM_2_HITS");
  Obj* struck = ex->hit ? ex->hit->object : nullptr;
  // A shot that struck a part counts as a direct hit on the object the part belongs to.
  if (Obj* partOwner = ObjGetPartOwner(struck)) struck = partOwner;
  float amount;
  // A direct hit does full damage at any distance, otherwise distance decides. With zones of 2 and
  // 5, a blast at 3 does the second amount and one at 6 ends here without a report.
  if (struck && struck == owner) amount = maxHits;
  else if (d <= maxZone) amount = maxHits;
  else if (d <= zone2) amount = hits2;
  else return kDone;
  // A configured amount of 0 or less has no effect and sends no report.
  if (!(amount > 0)) return kDone;
  int result = SM_DAMAGE_RESULT_HIT;
  for (int i = 0; i < PieceCount(p); i++) {
    int r = Advance(owner, p, i, amount);
    // The report carries one result for the whole blast, the highest code among the pieces.
    result = std::max(result, r);
    if (PieceCount(p) == 1 && r == SM_DAMAGE_RESULT_DESTROYED && !Empty(Term(p->dieFx)))
      gSmAct.fxgroupLaunchAt(p->dieFx, pos, nullptr);
  }
  SM_DamageEvent e = {};
  e.kind = SM_DAMAGE_SPLASH;
  e.hitObjectId = ex->hit && ex->hit->object ? ex->hit->object->oid : 0;
  e.result = result;
  e.hit = ex->hit;
  e.explosion = ex;
  e.damage = amount;
  Report(p, owner, e);
  return kDone;
}

int Explode(SM_Instance* inst, void* params, int kind) {
  Params* p = DParams(inst, params);
  auto* hit = static_cast<const GunHitRecord*>(inst->eventData);
  if (!p || !p->owner || !hit) return kFail;
  // The record lives on this stack frame, so the explosion pointer in the report is good only
  // during the call; a receiver must copy what it wants to keep.
  GunExplosionRecord ex = {};
  ex.tag = hit->tag;
  memcpy(ex.point, hit->point, sizeof(ex.point));
  ex.kind = kind;
  ex.hit = hit;
  return Splash(p, &ex);
}

}  // namespace

SMACT_HANDLER(DestructInit) {
  Params* p = DParams(inst, params);
  if (!p) return kFail;
  if (ObjExeContext* ctx = SmContextOf(inst)) ctx->ctxFlags |= SMCTX_KEEP_AFTER_END;
  // Called for its effect on the buffer, which the lines below read as a string.
  Term(p->baseName);
  // Pieces are collected only into an untouched block. A piece count or base name that is already
  // set is kept, so a second init does not append the parts again.
  if (p->pieceCount == 0 && Empty(p->baseName)) {
    Obj* owner = p->owner;
    if (!IsKind(owner, OBJ_DISP) || !Head(owner)->res) return kFail;
    InitPieces(owner, p);
  }
  if (Empty(Term(p->templateName))) SmCopyName(p->templateName, kDefaultTemplate, sizeof(p->templateName));
  // All pieces share the template's hit limit, which is 1 if the template does not give one.
  for (int i = 0; i < PieceCount(p); i++) p->hitsPerStage[i] = TemplateFloat(p->templateName, ".HITS", 1.0f);
  TemplateFx(p->dmgFx, p->templateName, ".DMGFX");
  TemplateFx(p->hitFx, p->templateName, ".HITFX");
  TemplateFx(p->dieFx, p->templateName, ".DIEFX");
  if (!Empty(Term(p->receiverName))) {
    Obj* r = ObjFindByTypeName(nullptr, 0, p->receiverName, 0);
    p->receiverId = r ? r->oid : 0;
  }
  BindEvents(inst);
  return kDone;
}

SMACT_HANDLER(ProjHit) {
  Params* p = DParams(inst, params);
  auto* hit = static_cast<const GunHitRecord*>(inst->eventData);
  if (!p || !hit || !hit->object) return kFail;
  Obj* owner = p->owner;
  int piece = PieceOf(p, hit->object);
  // A negative piece means that the struck object is none of the known pieces; the shot is ignored
  // without effect or report.
  if (piece < 0 || !owner) return kDone;
  int weapon = hit->weapon;
  // Weapon kinds outside the table count as one unit of damage, which also keeps a bad index away
  // from weaponDamage.
  float amount = weapon >= 0 && weapon < GUN_WEAPON_KINDS ? gSmAct.weaponDamage(weapon) : 1.0f;
  p->totalDamage += amount;
  int result = Advance(owner, p, piece, amount);
  float at[3];
  // Moves the effect along the shot: with x at 4 and a direction of 1, it starts at 4.25.
  for (int i = 0; i < 3; i++) at[i] = hit->point[i] + kFxAhead * hit->direction[i];
  if (result == SM_DAMAGE_RESULT_DESTROYED) Launch(Term(p->dieFx), at, hit, 0);
  else if (result == SM_DAMAGE_RESULT_STAGE) Launch(Term(p->dmgFx), at, hit, 1);
  else Launch(HitFx(p, weapon), at, hit, 1);
  SM_DamageEvent e = {};
  e.kind = SM_DAMAGE_HIT;
  e.hitObjectId = hit->object->oid;
  e.pieceIndex = piece;
  e.result = result;
  e.hit = hit;
  e.damage = amount;
  Report(p, owner, e);
  return kDone;
}

SMACT_HANDLER(SplashDam) {
  Params* p = DParams(inst, params);
  auto* ex = static_cast<const GunExplosionRecord*>(inst->eventData);
  if (!p || !p->owner || !ex) return kFail;
  return Splash(p, ex);
}

SMACT_HANDLER(Grenade) { return Explode(inst, params, GUN_EXPLOSION_GRENADE); }
SMACT_HANDLER(Missile) { return Explode(inst, params, GUN_EXPLOSION_MISSILE); }

// Sets a piece to a stage from the script, with no effect launched and no report. A stage of 0 or
// less is ignored.
SMACT_HANDLER(SetDam) {
  Params* p = DParams(inst, params);
  if (!p || !arg) return kFail;
  auto* a = static_cast<SM_Destruct_SetDam_Params*>(arg);
  Term(a->piece);
  if (AllDestroyed(p) || a->stage <= 0 || !p->owner) return kDone;
  int i = 0;
  while (i < PieceCount(p) && strcmp(Term(p->pieceNames[i]), a->piece) != 0) i++;
  // Stages only move forward. The argument counts from 1, so stage 3 is refused if the stored
  // value is already 2. Pieces that are unknown, destroyed or without a hit limit are left alone
  // too.
  if (i == PieceCount(p) || p->stage[i] >= a->stage - 1 || p->hitsPerStage[i] == 0 ||
      (p->destroyedMask & (1u << i)))
    return kDone;
  p->stage[i] = a->stage - 1;
  // Damage gathered towards the old stage is dropped, so the new one starts with its full limit.
  p->damage[i] = 0;
  Obj* owner = p->owner;
  if (IsParted(owner)) {
    if (PartedModel(p, a->stage, p->pieceNames[i])) SwapPart(owner, p, a->stage, p->pieceNames[i]);
    else if (!p->keep) Destroy(owner, p, i);
  } else if (Res* model = PlainModel(p, a->stage)) {
    ObjSetGeometry(owner, model);
  } else if (!p->keep) {
    // A missing model destroys the piece unless keep is set; the random tint of NoModel plays no
    // part here.
    Destroy(owner, p, i);
  }
  return kDone;
}

}  // namespace smact
