// Making emitters (by default, from the current scene's definitions, attached to a target),
// configuring and scaling them, emitting one more particle at a named emitter, finding the
// geometry a texture reference names, and freeing what an emitter holds.
#include <cstring>
#include <initializer_list>

#include "cmdlang/res.h"
#include "core/mem.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/util.h"
#include "scene/particle.h"
#include "scene/scene.h"

namespace {

constexpr char kWorldFolder[] = "3dz";
enum { REF_SIZE = 64 };

// Translation first, then three unit axes, the layout the quad builder reads.
const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// A null source means zero, so callers may pass null for vectors they do not use.
void Copy3(float* to, const float* from) {
  if (from) memcpy(to, from, 3 * sizeof(float));
  else to[0] = to[1] = to[2] = 0;
}

// Starts an empty list without freeing earlier nodes, so it must not be run on an emitter that
// still holds particles.
void InitList(PartEmitter* e) {
  DListInit(&e->particles);
  DListSetAllocator(&e->particles, MemAllocParticle, MemFree);
}

int MakeObject(Obj** out, int unplaced) {
  *out = nullptr;
  ObjSetMark(kWorldFolder);
  Obj* o = nullptr;
  // An unplaced object is left unlinked instead of going after the mark set above. Both kinds ask
  // for a list of kids, which particle_emitter_attach later appends to.
  uint32_t flags = OBJA_KIDS | uint32_t(unplaced ? OBJA_UNLINKED : OBJA_AFTER_MARK);
  if (ObjAlloc(&o, OBJ_PARTEMITTER, sizeof(ObjPartEmitter), flags) < 0 || !o) return PART_ERR_ARGS;
  *out = o;
  return 0;
}

void Mul3(float* v, float f) {
  for (int i = 0; i < 3; i++) v[i] *= f;
}

}  // namespace

// Checks both type and subtype before the cast, so callers can pass any object and test for null,
// as particle_emitter_scale_children does for each kid.
PartEmitter* PartEmitterOf(Obj* o) {
  if (!o || o->lnk.type != N2_OBJ || o->lnk.sub != OBJ_PARTEMITTER) return nullptr;
  return &reinterpret_cast<ObjPartEmitter*>(o)->e;
}

// Meant for a fresh emitter: it drops the particle list and buffer pointer without freeing them.
// Colour, transforms and selfObject are left for the caller to set, as
// particle_emitter_create_default does.
int particle_emitter_setup(PartEmitter* e, const float* pos, const float* posVar, const float* vel,
                           const float* velVar, const float* acc, const float* accVar, float size,
                           float sizeVar, float sizeVel, float sizeVelVar, float thetaVel,
                           float thetaVelVar, float lifetime, float lifetimeVar, float alphaIn,
                           float alphaOut, float ejectionRate, uint32_t maxParticles,
                           Res* textureNode) {
  if (!e) return PART_ERR_ARGS;
  Copy3(e->pos, pos);
  Copy3(e->posVar, posVar);
  Copy3(e->vel, vel);
  Copy3(e->velVar, velVar);
  Copy3(e->acc, acc);
  Copy3(e->accVar, accVar);
  e->size = size;
  e->sizeVar = sizeVar;
  e->sizeVel = sizeVel;
  e->sizeVelVar = sizeVelVar;
  e->thetaVel = thetaVel;
  e->thetaVelVar = thetaVelVar;
  e->lifetime = lifetime;
  e->lifetimeVar = lifetimeVar;
  e->alphaIn = alphaIn;
  e->alphaOut = alphaOut;
  e->ejectionRate = ejectionRate;
  e->maxParticles = maxParticles;
  e->textureNode = textureNode;
  e->elapsed = e->lastEmit = 0;
  e->renderBuffer = nullptr;
  InitList(e);
  return 0;
}

int particle_emitter_set_color(PartEmitter* e, float r, float g, float b, float a) {
  if (!e) return PART_ERR_ARGS;
  e->color[0] = r;
  e->color[1] = g;
  e->color[2] = b;
  e->color[3] = a;
  return 0;
}

int particle_emitter_scale(PartEmitter* e, float f) {
  if (!e) return PART_ERR_ARGS;
  // Positions, velocities and accelerations take the same factor because times stay unchanged. A
  // path of pos + vel * t + acc * t * t / 2 then keeps its shape at the new size. Repeated calls
  // multiply: 2 followed by 3 scales by 6.
  for (float* v : {e->pos, e->posVar, e->vel, e->velVar, e->acc, e->accVar}) Mul3(v, f);
  e->size *= f;
  e->sizeVel *= f;
  return 0;
}

// Reaches direct kids only, skips those that are not emitters, and returns how many were scaled.
int particle_emitter_scale_children(Obj* obj, float f) {
  if (!obj || !ObjHasKids(&obj->lnk)) return 0;
  int n = 0;
  // The list runs back to its head node, so the walk starts after the head and stops on meeting it
  // again.
  for (N2* k = ObjKids(obj)->next; k && k->type != N2_HEAD; k = k->next)
    if (PartEmitter* e = PartEmitterOf(reinterpret_cast<Obj*>(k))) {
      particle_emitter_scale(e, f);
      n++;
    }
  return n;
}

int particle_emitter_create_default(Obj** out) {
  if (!out) return PART_ERR_ARGS;
  Obj* o = nullptr;
  if (MakeObject(&o, 0) < 0) return PART_ERR_ARGS;
  PartEmitter* e = PartEmitterOf(o);
  if (!e) return PART_ERR_ARGS;
  const float posVar[3] = {1, 0, 1}, vel[3] = {0, 0.2f, 0}, velVar[3] = {0.01f, 0, 0.01f};
  // With these values particles start at size 0 and grow, spread over x and z, and drift along +y
  // without acceleration. The arguments are positional, so their order must follow
  // particle_emitter_setup.
  particle_emitter_setup(e, nullptr, posVar, vel, velVar, nullptr, nullptr, 0, 0, 0.1f, 0.1f, 0.5f,
                         1.0f, 7500, 0.2f, 0.25f, 0.75f, 250, 50, nullptr);
  particle_emitter_set_color(e, 1, 1, 1, 0.5f);
  memcpy(e->transform, kIdentity, sizeof kIdentity);
  memcpy(e->prevTransform, kIdentity, sizeof kIdentity);
  // The way back from emitter to object, which particle_emitter_attach needs to reach the kids or
  // to kill the object.
  e->selfObject = o;
  *out = o;
  return 0;
}

// Copies the whole definition, then replaces what must belong to the new emitter alone. The
// definition itself is not changed.
int particle_emitter_create(Obj** out, const PartEmitter* def, int unplaced) {
  if (!out || !def) return PART_ERR_ARGS;
  Obj* o = nullptr;
  if (MakeObject(&o, unplaced) < 0) return PART_ERR_ARGS;
  PartEmitter* e = PartEmitterOf(o);
  if (!e) return PART_ERR_ARGS;
  memcpy(e, def, sizeof *e);
  // What the definition carries of a live emitter is not the new one's.
  InitList(e);
  // Keeping the copied pointer would leave two emitters freeing the same block.
  e->renderBuffer = nullptr;
  e->renderCapacity = e->renderCount = 0;
  e->textureId = 0;
  memcpy(e->transform, kIdentity, sizeof kIdentity);
  memcpy(e->prevTransform, kIdentity, sizeof kIdentity);
  e->selfObject = o;
  e->textureNode = nullptr;
  // The result is ignored on purpose of the flow: a texture that is not found leaves textureNode
  // null and the emitter is still created.
  particle_find_texture(e->res_name, &e->textureNode);
  *out = o;
  return 0;
}

// Builds an emitter from a named definition of the current scene. No scene and no matching
// definition return different errors, and out is null after either.
int particle_emitter_from_def(const char* name, const float* offset, PartEmitter** out, int unplaced) {
  if (out) *out = nullptr;
  Scene* s = SceneGetCurrent();
  if (!s) return PART_ERR_NO_SCENE;
  const PartEmitterDef* def = name ? SceneFindEmitterDef(s, name) : nullptr;
  if (!def) return PART_ERR_NO_DEF;
  Obj* o = nullptr;
  if (particle_emitter_create(&o, &def->body, unplaced) < 0) return PART_ERR_ARGS;
  PartEmitter* e = PartEmitterOf(o);
  // Recorded before the offset is added, so later offsets start from the definition's centre. With
  // pos 10 and offset 2, pos becomes 12 but baseCentre stays 10.
  Copy3(e->baseCentre, e->pos);
  if (offset)
    for (int i = 0; i < 3; i++) e->pos[i] += offset[i];
  if (out) *out = e;
  return 0;
}

int particle_emitter_from_def_unplaced(const char* name, const float* offset, PartEmitter** out) {
  return particle_emitter_from_def(name, offset, out, 1);
}

int particle_emitter_from_def_placed(const char* name, const float* offset, PartEmitter** out) {
  return particle_emitter_from_def(name, offset, out, 0);
}

// Returns null when any step fails. The emitter lies inside its object, so the pointer is good
// only while that object lives.
PartEmitter* particle_emitter_attach(const char* name, Obj* target) {
  if (!target) return nullptr;
  PartEmitter* e = nullptr;
  if (particle_emitter_from_def_placed(name, nullptr, &e) < 0 || !e) return nullptr;
  ObjAttachment* a = nullptr;
  if (ObjAttach(&a, target->oid, 0, 0, nullptr, 0, 0, nullptr) < 0 || !a) {
    // Without its attachment the new emitter would stay in the world unconnected to the target, so
    // its object is removed.
    ObjKill(e->selfObject);
    return nullptr;
  }
  // The attachment becomes a kid of the emitter's object, not of the target, which it was given by
  // id.
  NodeListAppend(ObjKids(e->selfObject), &a->h.o.lnk);
  return e;
}

// Returns 1 when a particle was requested, otherwise 0. An emitter that is animating or has not
// emitted yet is left alone.
int particle_emitter_emit_at(const char* name, const float* offset, PartEmitter** out) {
  if (out) *out = nullptr;
  ObjPartEmitter* found = nullptr;
  if (!ObjFindEmitterByName(name, &found) || !found) return 0;
  PartEmitter* e = &found->e;
  if (e->animating == 1 || e->emitted == 0) return 0;
  // Raised together with emitted below, so the difference between the two is kept for this extra
  // particle. It is not lowered again here.
  e->maxParticles++;
  // Starts from baseCentre, so offsets do not add up over calls: with a centre of 10, offsets 5
  // and then 3 give 15 and then 13. It must come before the spawn to take effect for this
  // particle.
  for (int i = 0; i < 3; i++) e->pos[i] = e->baseCentre[i] + (offset ? offset[i] : 0);
  particle_emitter_spawn(e, nullptr, nullptr);
  e->emitted++;
  if (out) *out = e;
  return 1;
}

int particle_emitter_free(PartEmitter* e) {
  if (!e) return PART_ERR_ARGS;
  while (DListNode* n = DListPopFront(&e->particles)) {
    auto* p = static_cast<Particle*>(n->data);
    // A particle may stand for a world object. It is held by id, so an object that has already
    // gone is simply not found.
    if (p && p->objectId)
      if (Obj* o = ObjFindById(p->objectId)) ObjKill(o);
    DListFreeNode(n);
  }
  MemFree(e->renderBuffer);
  e->renderBuffer = nullptr;
  // Buffer and capacity are cleared together, so a later build allocates again instead of writing
  // to freed memory.
  e->renderCapacity = 0;
  return 0;
}

int particle_find_texture(const char* reference, Res** out) {
  if (out) *out = nullptr;
  if (!reference || !reference[0]) return PART_ERR_ARGS;
  // Only the part after the first dot is looked up: "a.b" searches for "b", "a.b.c" for "b.c", and
  // a name without a dot is used whole.
  const char* dot = strchr(reference, '.');
  const char* name = dot ? dot + 1 : reference;
  // RES_D3 is tried first, so it wins when both kinds hold the same name.
  Res* r = ResFind(nullptr, name, RES_D3, nullptr);
  if (!r) r = ResFind(nullptr, name, RES_D2, nullptr);
  if (out) *out = r;
  return r ? 0 : PART_ERR_ARGS;
}

int particle_init(int) { return 0; }
