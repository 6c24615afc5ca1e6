// Effect planes: a horizontal rectangle at the height of a water mesh, made for every display
// object drawn with a water program when a scene starts, and stepped each frame: the skinned
// models crossing it, the probes passing through it and the tracked objects touching it start
// splash groups (the scene's own "<group>_<scene>" when it defines one).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/mem.h"
#include "core/qmath.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/xform.h"
#include "scene/particle.h"
#include "scene/scene.h"

namespace {

constexpr char kWaterProgram[] = "shader101";
constexpr char kSkipNext[] = "tempwater3";
// Bounds start inverted, so that the first vertex replaces them. A mesh without vertices keeps
// minimum above maximum, and Inside then rejects each point.
constexpr float kBoundStart = 65536.0f;
// World distances: below kNear a contact counts as resting, from kMoved on its displacement is
// recorded, and kAboveLevel lifts the contact point over the surface.
constexpr float kNear = 0.1f, kMoved = 0.5f, kAboveLevel = 0.1f;
enum : uint32_t { PLANE_FLAGS = 0x62, PAUSED = 0x1 };
enum { PERIODIC = 4 };

// One list of object ids shared by the planes. It is set up by the first FxPlaneTrackObject, and
// gTrackedReady guards its use before that.
DList gTracked;
bool gTrackedReady;
// Holds the result of FxGroupScopedName, so each call overwrites the name returned by the previous
// one.
char gScoped[FXPLANE_NAME_SIZE];

// ---- Standard callbacks ---------------------------------------------------------------------------

void Splash(const char* group, const float* point) {
  // Prefers the scene's own variant of the group. Only emitter members matter here; sound members
  // are passed over.
  const FxGroupDef* def = nullptr;
  if (SceneFindFxGroupDef(FxGroupScopedName(group), &def) < 0 || !def) return;
  for (const DListNode* n = def->effects.first; n; n = n->next) {
    const auto* fx = static_cast<const FxGroupEffect*>(n->data);
    if (!fx->emitter[0]) continue;
    // A zero result from emitting through the named emitter leads to a new one placed at the
    // point.
    if (!particle_emitter_emit_at(fx->emitter, point, nullptr))
      particle_emitter_from_def_placed(fx->emitter, point, nullptr);
  }
}

void OnSmall(FxPlane*, const float* p, uint32_t) { Splash("fxgWaterSmall", p); }
void OnBig(FxPlane*, const float* p, uint32_t) { Splash("fxgWaterBig", p); }
void OnInOut(FxPlane*, const float* p, uint32_t) { Splash("fxgWaterInOut", p); }
void OnGun(FxPlane*, const float* p, uint32_t) { Splash("fxgWaterGun", p); }

// Must run before a contact is added: the lists need their allocator. Entering and leaving share
// one splash.
void InitPlane(FxPlane* p) {
  for (DList* l : {&p->current, &p->previous}) {
    DListInit(l);
    DListSetAllocator(l, MemAlloc, MemFree);
  }
  p->onSmall = OnSmall;
  p->onBig = OnBig;
  p->onEnter = OnInOut;
  p->onLeave = OnInOut;
  p->onGun = OnGun;
}

// Checks node type and kind before the cast, so null and foreign objects yield null.
FxPlane* PlaneOf(Obj* o) {
  if (!o || o->lnk.type != N2_OBJ || o->lnk.sub != OBJ_FXPLANE) return nullptr;
  return &reinterpret_cast<ObjFxPlane*>(o)->p;
}

// ---- Making the planes ----------------------------------------------------------------------------

const char* OptionText(const Res* r) {
  if (r->lnk.sub == RES_D2) return static_cast<const D2Data*>(r->data)->optionText;
  if (r->lnk.sub == RES_D3) return static_cast<const D3Data*>(r->data)->optionText;
  return nullptr;
}

// Admits just the two mesh kinds with data present. PlaceOf and Bounds rely on it, as they take
// whatever is not RES_D2 for RES_D3.
bool IsMesh(const Res* r) { return r && r->data && (r->lnk.sub == RES_D2 || r->lnk.sub == RES_D3); }

bool IsWater(const ObjDisp* d) {
  const Res* r = d->h.res;
  if (d->dispKind != DISP_KIND_MESH || !IsMesh(r)) return false;
  const char* text = OptionText(r);
  const auto* program = static_cast<const Res*>(d->shader);
  // Substring matches: the water program may appear anywhere in the mesh's option text or in the
  // name of the shader resource.
  return (text && strstr(text, kWaterProgram)) || (program && strstr(program->name, kWaterProgram));
}

void Widen(FxPlane* p, const GeoPlacement& g, const float* v) {
  // Scale before translation: x 3 with scale 2 and translation 5 gives 11. Height plays no part in
  // the rectangle.
  float x = v[0] * g.scale[0] + g.translation[0], z = v[2] * g.scale[2] + g.translation[2];
  p->minX = std::min(p->minX, x);
  p->maxX = std::max(p->maxX, x);
  p->minZ = std::min(p->minZ, z);
  p->maxZ = std::max(p->maxZ, z);
}

const GeoPlacement& PlaceOf(const Res* r) {
  if (r->lnk.sub == RES_D2) return static_cast<const D2Data*>(r->data)->place;
  return static_cast<const D3Data*>(r->data)->place;
}

void Bounds(FxPlane* p, const Res* r) {
  p->minX = p->minZ = kBoundStart;
  p->maxX = p->maxZ = -kBoundStart;
  if (r->lnk.sub == RES_D2) {
    const auto* d = static_cast<const D2Data*>(r->data);
    // RES_D2 keeps triangle and quad vertices in separate arrays, and both must widen the
    // rectangle. A null array ends its loop at once.
    for (int i = 0; d->tri.positions && i < d->triVertexCount; i++) Widen(p, d->place, d->tri.positions + 3 * i);
    for (int i = 0; d->quad.positions && i < d->quadVertexCount; i++) Widen(p, d->place, d->quad.positions + 3 * i);
  } else {
    const auto* d = static_cast<const D3Data*>(r->data);
    for (int i = 0; d->positions && i < d->vertexCount; i++) Widen(p, d->place, d->positions + 3 * i);
  }
}

void MakePlane(ObjDisp* d) {
  Obj* o = nullptr;
  if (FxPlaneCreate(&o) < 0 || !o) return;
  FxPlane* p = PlaneOf(o);
  // The water height is the mesh placement's y translation; vertex heights are not looked at.
  p->level = PlaceOf(d->h.res).translation[1];
  // Also records the display object as the plane's source, which FxPlaneUpdate needs to keep the
  // plane alive.
  ZoneSetRectFromMesh(p, d->h.o.oid);
  if (Scene* s = SceneGetCurrent()) {
    char name[SCENE_NAME_SIZE + 16];
    snprintf(name, sizeof name, "fxplane:%s", d->h.name);
    SceneAddObject(s, o->oid, name, nullptr);
  }
}

// ---- Contacts -------------------------------------------------------------------------------------

// The transform of a bone of the skeleton, or null.
const float* Bone(const ObjSk* sk, int joint) {
  if (!sk || !sk->model || joint < 0 || joint >= sk->jointCount) return nullptr;
  return sk->model[joint];
}

// A transform is twelve floats, translation first and then three axis rows. With identity rows and
// translation (1, 2, 3), the point (4, 5, 6) becomes (5, 7, 9).
void Apply(const float* x, const float* v, float* out) {
  for (int c = 0; c < 3; c++) out[c] = x[c] + v[0] * x[3 + c] + v[1] * x[6 + c] + v[2] * x[9 + c];
}

// Points on the edge count as inside.
bool Inside(const FxPlane* p, float x, float z) {
  return x >= p->minX && x <= p->maxX && z >= p->minZ && z <= p->maxZ;
}

// Adds at most one contact per collision object, at the mean of the triangles that cross the
// water. Crossing cells at x 2 and 4 give one contact at x 3. Returns 1 if a contact was added.
int FxPlaneTestMesh(FxPlane* p, const ObjSk* sk, const ObjColr* colr, const float* transform) {
  const Res* r = colr->h.res;
  const auto* col = r ? static_cast<const ColData*>(r->data) : nullptr;
  if (!col || col->kind != COL_KIND_SKINNED || !col->cells) return 0;
  int count = 0;
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < col->cellCount; i++) {
    const ColCell& cell = col->cells[i];
    const float* bone = Bone(sk, cell.joint);
    float m[12], c[3];
    // The bone applies first, then the object's world transform. A cell without a valid joint
    // moves with the object alone.
    if (bone) XformMul(m, transform, bone);
    else memcpy(m, transform, sizeof m);
    Apply(m, cell.centre, c);
    // Decided by the cell's centre alone, which spares the triangle work for cells elsewhere.
    if (!Inside(p, c[0], c[2])) continue;
    for (int t = 0; t < cell.triangleCount && cell.triangles; t++) {
      const float* tri = cell.triangles + 9 * t;
      float w[3][3];
      bool above = false, below = false;
      for (int k = 0; k < 3; k++) {
        Apply(m, tri + 3 * k, w[k]);
        (w[k][1] > p->level ? above : below) = true;
      }
      if (!above || !below) continue;
      count++;
      sum[0] += (w[0][0] + w[1][0] + w[2][0]) / 3;
      sum[1] += p->level + kAboveLevel;
      sum[2] += (w[0][2] + w[1][2] + w[2][2]) / 3;
      // One crossing triangle per cell is enough; a finely divided cell thus weighs no more in the
      // mean than a coarse one.
      break;
    }
  }
  if (count == 0) return 0;
  for (float& s : sum) s /= float(count);
  FxPlaneAddContact(p, sum, colr->h.o.oid);
  return 1;
}

bool IsD3(const ObjDisp* d) { return d->h.res && d->h.res->lnk.sub == RES_D3 && d->h.res->data; }

// Members are tested with the group's skeleton and the group's world transform, not their own.
void ScanGroup(FxPlane* p, ObjDisp* g) {
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(&g->h.o));
  Obj* members = ObjFindKid(&g->h.o, OBJ_GRP);
  if (!sk || !members || !ObjHasKids(&members->lnk)) return;
  float world[12];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &g->h.o, world, nullptr, nullptr, nullptr);
  // The child list closes on its head node, so the walk ends there as well as on null.
  for (N2* k = ObjKids(members)->next; k && k->type != N2_HEAD; k = k->next) {
    if (k->type != N2_OBJ || k->sub != OBJ_DISP) continue;
    auto* m = reinterpret_cast<ObjDisp*>(k);
    auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(&m->h.o));
    if (IsD3(m) && colr) FxPlaneTestMesh(p, sk, colr, world);
  }
}

// Object walk callback with the plane as data. Groups go through ScanGroup; a single object needs
// OBJO_LISTED, a RES_D3 mesh, a skeleton and a collision child.
int ScanOne(Obj* o, void* data) {
  if (o->lnk.sub != OBJ_DISP || (o->lnk.flags & OBJF_KILLED)) return 0;
  auto* p = static_cast<FxPlane*>(data);
  auto* d = reinterpret_cast<ObjDisp*>(o);
  if (d->dispKind == DISP_KIND_GROUP) {
    ScanGroup(p, d);
    return 0;
  }
  if (!(o->flags & OBJO_LISTED) || !IsD3(d)) return 0;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(o));
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(o));
  if (!sk || !colr) return 0;
  float world[12];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, world, nullptr, nullptr, nullptr);
  FxPlaneTestMesh(p, sk, colr, world);
  return 0;
}

// The probe list is threaded through link2 inside the object head, so the object starts that many
// bytes before the link.
ObjCola* ProbeOf(N2* link) {
  return reinterpret_cast<ObjCola*>(reinterpret_cast<char*>(link) - offsetof(ObjHead, link2));
}

void CheckProbes(FxPlane* p) {
  N2* n = ObjColList(0);
  while (n && n->type != N2_HEAD) {
    // Taken before the probe is handled, since the probe may be killed below.
    N2* next = n->next;
    ObjCola* c = ProbeOf(n);
    n = next;
    if (c->length < 0 || !c->vel || !Inside(p, c->position[0], c->position[2])) continue;
    float p0[3], p1[3];
    memcpy(p0, c->position, sizeof p0);
    // The segment tested is the way the probe covers in this frame's step; only its start has to
    // lie inside the rectangle.
    for (int i = 0; i < 3; i++) p1[i] = p0[i] + c->vel->velocity[i] * float(FrameStepMs);
    if ((p->level > p0[1]) == (p->level > p1[1]) || p1[1] == p0[1]) continue;
    // Measured from the end point, so t is negative: from y 2 to y -2 with level 1 it is 3 / -4 =
    // -0.75, and -2 + -0.75 * -4 gives 1 again.
    float t = (p->level - p1[1]) / (p1[1] - p0[1]);
    for (int i = 0; i < 3; i++) c->hitPoint[i] = p1[i] + t * (p1[i] - p0[i]);
    if (p->onGun) {
      p->onGun(p, c->hitPoint, c->h.o.oid);
      ObjKill(&c->h.o);
    }
  }
}

void CheckTracked(FxPlane* p) {
  if (!gTrackedReady) return;
  DListNode* n = gTracked.first;
  while (n) {
    DListNode* next = n->next;
    uint32_t id = *static_cast<uint32_t*>(n->data);
    Obj* o = ObjFindById(id);
    if (!o) {
      // The list holds ids, not pointers, so an object that has gone is noticed here and its entry
      // dropped.
      DListFreeNode(DListUnlink(&gTracked, n));
    } else {
      float at[3] = {0, 0, 0}, radius = 0;
      ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, nullptr, at, nullptr, nullptr);
      // Other kinds keep radius 0 and touch only when exactly at the level.
      if (o->lnk.sub == OBJ_DISP) radius = reinterpret_cast<ObjDisp*>(o)->rd.largestScale;
      if (Inside(p, at[0], at[2]) && std::fabs(p->level - at[1]) <= radius) {
        float point[3] = {at[0], p->level, at[2]};
        // No contact is remembered for tracked objects: the small splash starts on each update
        // while they touch.
        p->onSmall(p, point, id);
      }
    }
    n = next;
  }
}

const FxPlaneContact* FindContact(const DList* l, uint32_t id) {
  for (const DListNode* n = l->first; n; n = n->next)
    if (static_cast<const FxPlaneContact*>(n->data)->id == id) return static_cast<const FxPlaneContact*>(n->data);
  return nullptr;
}

bool Paused() { return respGetHooks()->getFrameFlags() & PAUSED; }

// Compares last frame's contacts with this frame's: one that is missing now has left, and a
// persisting one carries its frame count on. It must follow the scan, which still reads the
// previous list.
void EndFrame(FxPlane* p) {
  for (DListNode* n = p->previous.first; n; n = n->next) {
    auto* prev = static_cast<FxPlaneContact*>(n->data);
    auto* cur = const_cast<FxPlaneContact*>(FindContact(&p->current, prev->id));
    float point[3] = {prev->x, prev->y, prev->z};
    if (cur) {
      if (!Paused()) cur->frames = prev->frames + 1;
    } else if (p->onLeave) {
      p->onLeave(p, point, prev->id);
    }
  }
  for (DListNode* n = p->previous.first; n; n = n->next) {
    auto* prev = static_cast<FxPlaneContact*>(n->data);
    float point[3] = {prev->x, prev->y, prev->z};
    // Long contacts splash again when their count is 4, 8, 12 and so on.
    if (prev->frames > 3 && prev->frames % PERIODIC == 0 && p->onSmall) p->onSmall(p, point, prev->id);
  }
  // Emptied before the exchange, so this frame's contacts become the previous ones and the next
  // frame starts with an empty current list.
  DListClear(&p->previous);
  DList swap = p->previous;
  p->previous = p->current;
  p->current = swap;
}

}  // namespace

int FxPlaneCreate(Obj** out) {
  if (out) *out = nullptr;
  Obj* o = nullptr;
  if (ObjAlloc(&o, OBJ_FXPLANE, sizeof(ObjFxPlane), PLANE_FLAGS) < 0 || !o) return FXPLANE_ERR_ARGS;
  InitPlane(PlaneOf(o));
  if (out) *out = o;
  return 0;
}

int SceneCreateFxPlanes() {
  ObjFindCtx ctx = {};
  const uint32_t mask = OBJFIND_KIND | uint32_t(OBJ_DISP);
  N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld());
  while (n) {
    auto* d = reinterpret_cast<ObjDisp*>(n);
    // An object with this name is itself tested for water, but the display object found after it
    // is passed over: of tempwater3, B and C, only B goes untested.
    bool skipNext = strcmp(d->h.name, kSkipNext) == 0;
    if (IsWater(d)) MakePlane(d);
    n = ObjFind(&ctx, mask, n);
    if (skipNext && n) n = ObjFind(&ctx, mask, n);
  }
  return 0;
}

// Returns 1 on success and -1 otherwise, in which case the plane is unchanged.
int ZoneSetRectFromMesh(FxPlane* sensor, uint32_t id) {
  Obj* o = ObjFindById(id);
  if (!sensor || !o) return -1;
  const Res* mesh = o->lnk.sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(o)->h.res : nullptr;
  if (!IsMesh(mesh)) return -1;
  sensor->mesh = mesh;
  Bounds(sensor, mesh);
  sensor->sourceId = id;
  return 1;
}

void ZoneSensorUpdate(Obj* plane) { FxPlaneUpdate(plane); }

// Early returns skip EndFrame too, so the contact lists stay as they were until the next full
// update.
int FxPlaneUpdate(Obj* o) {
  FxPlane* p = PlaneOf(o);
  if (!p) return FXPLANE_ERR_ARGS;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  Obj* source = ObjFindById(p->sourceId);
  if (!source) {
    // A plane does not outlive the object it was made from.
    ObjKill(o);
    return FXPLANE_SOURCE_GONE;
  }
  if (source->lnk.sub == OBJ_DISP && (reinterpret_cast<ObjDisp*>(source)->dispFlags & DISPF_HIDDEN))
    return FXPLANE_SOURCE_HIDDEN;
  // Nothing is scanned while the camera is below the water level; without a camera the scan goes
  // ahead.
  if (cam && p->level > cam->world[1]) return 0;
  ObjForEach(ScanOne, p, 0, OBJWALK_SKIP_KILLED);
  CheckProbes(p);
  CheckTracked(p);
  EndFrame(p);
  return 0;
}

// Records the contact, then picks callbacks by comparing it with the same id in the previous
// frame. A move of 0.05 starts nothing, 0.3 the small splash, 0.8 the small and the big one.
void FxPlaneAddContact(FxPlane* p, const float* point, uint32_t id) {
  if (!p || !point) return;
  FxPlaneContact c = {point[0], point[1], point[2], 1.0f, id, 0};
  DListPushBack(&p->current, &c, sizeof c);
  // With no contacts in the last frame the id must be new, so only the enter callback runs.
  if (p->previous.count == 0) {
    if (p->onEnter) p->onEnter(p, point, id);
    return;
  }
  bool near = false, found = false;
  float move[3] = {0, 0, 0};
  for (const DListNode* n = p->previous.first; n; n = n->next) {
    const auto* e = static_cast<const FxPlaneContact*>(n->data);
    if (e->id != id) continue;
    float at[3] = {e->x, e->y, e->z};
    float d = Vec3Distance(at, point);
    found = true;
    if (d < kNear) near = true;
    else if (d >= kMoved)
      for (int i = 0; i < 3; i++) move[i] = at[i] - point[i];
  }
  if (!near) {
    if (p->onSmall) p->onSmall(p, point, id);
    if (Vec3Length(move) > kMoved && p->onBig) {
      // The big callback receives six floats: the point, then the displacement from the new point
      // back to the old one.
      float six[6] = {point[0], point[1], point[2], move[0], move[1], move[2]};
      p->onBig(p, six, id);
    }
  }
  // An id not seen last frame, while others were, gets the small splash above and the enter
  // callback as well.
  if (!found && p->onEnter) p->onEnter(p, point, id);
}

// Ids are not checked for duplicates: one added twice is tested twice per update.
int FxPlaneTrackObject(uint32_t id) {
  if (!gTrackedReady) {
    DListInit(&gTracked);
    DListSetAllocator(&gTracked, MemAlloc, MemFree);
    gTrackedReady = true;
  }
  return DListPushBack(&gTracked, &id, sizeof id) ? 0 : FXPLANE_ERR_ARGS;
}

void FxPlaneForgetTracked() {
  if (gTrackedReady) DListClear(&gTracked);
}

// Uses the name as given, without trying the scene's variant. Success means the group was found,
// even if it has no emitter members.
int FxGroupSpawnAt(const char* name, const float* point) {
  const FxGroupDef* def = nullptr;
  if (SceneFindFxGroupDef(name, &def) < 0 || !def) return FXG_ERR_ARGS;
  for (const DListNode* n = def->effects.first; n; n = n->next) {
    const auto* fx = static_cast<const FxGroupEffect*>(n->data);
    if (fx->emitter[0] && !particle_emitter_emit_at(fx->emitter, point, nullptr))
      particle_emitter_from_def_placed(fx->emitter, point, nullptr);
  }
  return 0;
}

// For fxgWaterBig in a scene named lake, returns fxgWaterBig_lake if the scene defines it,
// otherwise fxgWaterBig. A null name gives an empty string. The text lasts until the next call.
const char* FxGroupScopedName(const char* name) {
  Scene* s = SceneGetCurrent();
  snprintf(gScoped, sizeof gScoped, "%s", name ? name : "");
  if (!s || !name) return gScoped;
  char scoped[FXPLANE_NAME_SIZE];
  snprintf(scoped, sizeof scoped, "%s_%s", name, s->name);
  if (SceneFindFxGroup(s, scoped)) snprintf(gScoped, sizeof gScoped, "%s", scoped);
  return gScoped;
}

// Empties both contact lists; rectangle, source and callbacks stay. Objects that are not effect
// planes are ignored.
void FxPlaneClear(Obj* o) {
  FxPlane* p = PlaneOf(o);
  if (!p) return;
  DListClear(&p->current);
  DListClear(&p->previous);
}
