// Effect groups and particle emitters (restart, move, kill what is attached to a target, find by
// name), the effect pool, random sounds of a set and the count of a scene's matching objects.
#include <cstring>

#include "core/mem.h"
#include "core/rand.h"
#include "objects/util_local.h"

namespace {

enum { SOUND_REDRAWS = 32 };  // draws before a set of two or more falls back to the next sound

PartBatch gPool;

PartEmitter* EmitterOf(N2* n) {
  return UtilIsKind(n, OBJ_PARTEMITTER) ? &reinterpret_cast<ObjPartEmitter*>(n)->e : nullptr;
}

bool AttachedTo(Obj* group, uint32_t targetId) {
  if (!ObjHasKids(&group->lnk)) return false;
  for (N2* n = ObjKids(group)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_ATTACHMENT) && reinterpret_cast<ObjAttachment*>(n)->targetId == targetId) return true;
  return false;
}

// The ids of the effect groups attached to the target, collected before anything is killed.
struct FxIds {
  uint32_t target;
  uint32_t* ids;
  int count, capacity;
  bool failed;
};

int CollectFx(Obj* o, void* data) {
  auto* c = static_cast<FxIds*>(data);
  if (o->lnk.sub != OBJ_FXGROUP || !AttachedTo(o, c->target)) return 0;
  if (c->count == c->capacity) {
    int capacity = c->capacity ? 2 * c->capacity : 16;
    auto* ids = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * size_t(capacity)));
    if (!ids) {
      c->failed = true;
      return -1;
    }
    if (c->ids) memcpy(ids, c->ids, sizeof(uint32_t) * size_t(c->count));
    MemFree(c->ids);
    c->ids = ids;
    c->capacity = capacity;
  }
  c->ids[c->count++] = o->oid;
  return 0;
}

// Kills the group's emitters whose slot bit is in the mask; true when another emitter is left.
bool KillMasked(Obj* group, uint32_t mask) {
  bool left = false;
  int slot = 0;
  for (N2* n = ObjKids(group)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_PARTEMITTER)) continue;
    bool inMask = slot < 32 && (mask & (1u << slot));
    slot++;
    if (n->flags & OBJF_KILLED) continue;
    if (inMask) ObjKill(reinterpret_cast<Obj*>(n));
    else left = true;
  }
  return left;
}

}  // namespace

void FxGroupRestart(PartEmitter* e) {
  if (!e) return;
  e->emitted = 0;
  e->lastEmit = 0;
  e->elapsed = 0;
  e->carryDistance = 0;
}

int ObjRestartEmitters(Obj* obj) {
  if (!obj || !ObjHasKids(&obj->lnk)) return 0;
  int count = 0;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (PartEmitter* e = EmitterOf(n)) {
      FxGroupRestart(e);
      count++;
    }
  return count;
}

void EmitterMove(PartEmitter* e, const float* offset) {
  if (!e || !offset) return;
  for (int i = 0; i < 3; i++) e->pos[i] += offset[i];
}

int ObjMoveEmitters(Obj* obj, const float* offset) {
  if (!obj || !offset || !ObjHasKids(&obj->lnk)) return 0;
  int count = 0;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (PartEmitter* e = EmitterOf(n)) {
      EmitterMove(e, offset);
      count++;
    }
  return count;
}

int ObjKillAttachedFx(uint32_t targetId, uint32_t mask) {
  FxIds c = {targetId, nullptr, 0, 0, false};
  ObjWalkWorld(CollectFx, &c);
  int killed = 0;
  for (int i = 0; i < c.count; i++) {
    Obj* g = ObjFindById(c.ids[i]);
    if (!g || (g->lnk.flags & OBJF_KILLED)) continue;
    if (mask && KillMasked(g, mask)) continue;
    ObjKill(g);
    killed++;
  }
  MemFree(c.ids);
  return killed;
}

int ObjFindEmitterByName(const char* name, ObjPartEmitter** out) {
  if (out) *out = nullptr;
  if (!name) return 0;
  ObjFindCtx ctx = {};
  const uint32_t mask = OBJFIND_KIND | uint32_t(OBJ_PARTEMITTER);
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n)) {
    auto* e = reinterpret_cast<ObjPartEmitter*>(n);
    if ((n->flags & OBJF_KILLED) || strncmp(e->e.name, name, sizeof(e->e.name)) != 0) continue;
    if (out) *out = e;
    return 1;
  }
  return 0;
}

int ObjEffectPoolInit() {
  // A second set-up keeps the buffer it has: it is never allocated twice.
  if (!gPool.vertices) {
    gPool.vertices = MemAlloc(size_t(PART_BATCH_QUADS) * PART_QUAD_BYTES);
    if (!gPool.vertices) return UTIL_ERR_NO_MEMORY;
  }
  gPool.capacity = PART_BATCH_QUADS;
  gPool.capacityBytes = PART_BATCH_QUADS * PART_QUAD_BYTES;
  ObjEffectPoolReset();
  return 0;
}

void ObjEffectPoolReset() {
  gPool.unused = 0;
  gPool.texture = 0;
  gPool.blendmode = gPool.shaderFX = gPool.twoSided = 0;
  gPool.count = 0;
}

void ObjEffectPoolFree() {
  MemFree(gPool.vertices);
  memset(&gPool, 0, sizeof(gPool));
}

PartBatch* ObjGetEffectPool() { return &gPool; }

int PartBatchInit() { return ObjEffectPoolInit(); }
void PartBatchReset() { ObjEffectPoolReset(); }

int ObjPlayRandomSound(ObjSoundSet* set) {
  if (!set || set->count <= 0 || !set->numbers) return UTIL_ERR_NOT_FOUND;
  int i = 0;
  if (set->count > 1) {
    i = int(RandInt(uint32_t(set->count)));
    for (int tries = 0; i == set->last && tries < SOUND_REDRAWS; tries++) i = int(RandInt(uint32_t(set->count)));
    if (i == set->last) i = (i + 1) % set->count;
  }
  set->last = i;
  gObjHooks.sndPlayNum(set->numbers[i]);
  return set->numbers[i];
}

int SceneCountMatches(const char* pattern) { return pattern ? gObjHooks.sceneCountMatches(pattern) : 0; }
