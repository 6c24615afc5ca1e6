// Display-resource instantiation: a geometry resource (or a group of them) becomes a display
// object with the companions its group provides, found in the group's lookup table or by name.
#include <cstdio>
#include <cstring>

#include "core/base/hash.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/disp_local.h"
#include "objects/dispres.h"
#include "objects/obj_local.h"
#include "objects/payload.h"
#include "objects/sm.h"

namespace {

enum { NAME_TEXT = 64, SHADER_NAME = 32 };
enum : uint32_t {
  DISPF_ALWAYS = 0x18,          // every display object made here
  DISPF_PART_KEEP = 0x380,      // the flags a part added later takes from its group
};
enum { CHANNEL_BLEND_REPLACE = 3 };

struct Args {
  int kind;
  const char* objName;
  const char* resName;
  const char* groupName;
  uint32_t dispFlags;
  N2* anchor;
  int insertAfter;
  const char* shaderName;
  int drawOrder;
  int skinned, channel, rootAni, parts;
  const char* seqName;
  const char* programName;
  const char* colName;
  int rootVel;
};

// The resources a build reads: the geometry (or the group of a part group), the group holding
// the companions, its lookup table, and the name companions are found by.
struct Source {
  Res* geometry;
  Res* group;
  const HashTable* lookup;
  char name[NAME_TEXT];
};

struct Made {
  bool ended;  // the build stopped early: the object goes
  ObjDisp* disp;
  ObjSeq* seq;
  ObjVel* vel;
  ObjColr* colr;
  ObjAniRes* ani;
};

bool Empty(const char* s) { return !s || !*s; }
bool IsRes(const N2* n, int type) { return n && n->type == N2_RES && n->sub == type; }
bool Loaded(const Res* r) { return r && r->data; }

Res* FindAnywhere(const char* name, int type) { return name ? gObjHooks.resFind(name, type) : nullptr; }

// The first record of that type and name in the group's list or below it.
Res* FindInGroup(Res* group, const char* name, int type) {
  if (!group || !name || !(group->lnk.flags & RESF_KIDS)) return nullptr;
  N2* head = &group->lnk - 1;
  if (NodeListIsEmpty(head)) return nullptr;
  return RdFindBeside(reinterpret_cast<Res*>(head->next), name, type);
}

Res* GroupOf(Res* r) {
  N2* owner = ObjGetParent(&r->lnk);
  return IsRes(owner, RES_GROUP) ? reinterpret_cast<Res*>(owner) : nullptr;
}

// A companion of the geometry: the lookup table's entry for the type, else the record of that
// type named like the geometry in its group.
Res* Companion(const Source& s, int type) {
  if (s.lookup)
    if (auto* r = static_cast<Res*>(HashGetInt(s.lookup, uint32_t(type), nullptr))) return r;
  return FindInGroup(s.group, s.name, type);
}

// The lookup table: the record right after the geometry, else the one named like it in the group.
const HashTable* LookupOf(Res* geometry, Res* group, const char* name) {
  Res* t = IsRes(geometry->lnk.next, RES_LOOKUP_HASH) ? reinterpret_cast<Res*>(geometry->lnk.next)
                                                       : FindInGroup(group, name, RES_LOOKUP_HASH);
  return Loaded(t) ? static_cast<const HashTable*>(t->data) : nullptr;
}

// Splits "group.name" (the text before the first point names the group) and finds the geometry.
int FindSource(const Args& a, Source* s) {
  *s = Source{};
  if (!a.resName) return DISPRES_ERR_NO_RESOURCE;
  const char* point = strchr(a.resName, '.');
  const char* name = point ? point + 1 : a.resName;
  if (point) {
    char group[NAME_TEXT];
    if (point - a.resName >= NAME_TEXT) return DISPRES_ERR_NO_RESOURCE;
    snprintf(group, sizeof(group), "%.*s", int(point - a.resName), a.resName);
    s->group = FindAnywhere(group, RES_GROUP);
  }
  snprintf(s->name, sizeof(s->name), "%s", name);
  if (a.kind == DISPRES_PART_GROUP) {
    s->geometry = FindAnywhere(s->name, RES_GROUP);
    if (!s->geometry) return DISPRES_ERR_NO_RESOURCE;
    if (!s->group) s->group = s->geometry;  // a part group's companions lie in the group itself
    return 0;
  }
  if (s->group) {
    s->geometry = FindInGroup(s->group, s->name, RES_D3);
    if (!s->geometry) s->geometry = FindInGroup(s->group, s->name, RES_D2);
  } else {
    s->geometry = FindAnywhere(s->name, RES_D3);
    if (!s->geometry) s->geometry = FindAnywhere(s->name, RES_D2);
    if (s->geometry) s->group = GroupOf(s->geometry);
  }
  if (!Loaded(s->geometry)) return DISPRES_ERR_NO_RESOURCE;
  s->lookup = LookupOf(s->geometry, s->group, s->name);
  return 0;
}

int Allocate(const Args& a, ObjDisp** out) {
  const uint32_t kids = OBJA_KIDS | OBJA_KIDS_FIRST;
  if (a.anchor) {
    int r = ObjAllocT(out, OBJ_DISP, OBJA_UNLINKED | kids);
    if (r < 0) return r;
    if (a.insertAfter) NodeListInsertAfter(a.anchor, &(*out)->h.o.lnk);
    else NodeListAppend(a.anchor, &(*out)->h.o.lnk);
    return 0;
  }
  if (ObjMrk* z = gObjWorld.mark3dz) ObjSetMarkObj(&z->h.o);
  return ObjAllocT(out, OBJ_DISP, (a.insertAfter ? OBJA_AFTER_MARK : OBJA_BEFORE_MARK) | kids);
}

template <typename T>
int AppendKid(ObjDisp* d, int kind, const char* name, T** out) {
  int r = ObjAllocT(out, kind, OBJA_UNLINKED);
  if (r < 0) return r;
  if (name) snprintf((*out)->h.name, sizeof((*out)->h.name), "%s", name);
  NodeListAppend(ObjKids(&d->h.o), &(*out)->h.o.lnk);
  return 0;
}

void UnitScale(float* s) { s[0] = s[1] = s[2] = 1.0f; }

int RootChildren(const Args& a, Made* m) {
  if (a.rootAni) {
    int r = AppendKid(m->disp, OBJ_ANI, "root", &m->ani);
    if (r < 0) return r;
    m->ani->aniFlags |= ANIF_APPLIED;
    UnitScale(m->ani->pose.scale);
  }
  if (a.rootVel) {
    int r = AppendKid(m->disp, OBJ_VEL, "root_vel", &m->vel);
    if (r < 0) return r;
    UnitScale(m->vel->scale);
  }
  return 0;
}

// Channel 0 replaces the joints' poses at full weight; a watcher follows its animation's events
// on behalf of the display object.
int JointChannel(ObjDisp* d, ObjSk* sk, Res* skel) {
  if (ObjAddAniChannel(sk, skel, 0) < 0) return 0;
  if (auto* c = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(&d->h.o, 0))) {
    c->blendMode = CHANNEL_BLEND_REPLACE;
    c->weight = 1.0f;
  }
  Obj* watched = ObjFindChannelJointAni(&d->h.o);
  if (!watched) return 0;
  ObjAniAction* w = nullptr;
  int r = ObjAddAniAction(&w, watched, ObjKids(&d->h.o)->prev);
  if (r < 0) return r;
  w->eventObjId = d->h.o.oid;
  return 0;
}

// The skeleton: DISPRES_ERR_NO_SKELETON (the build goes on) without a loaded one.
int Skeleton(const Args& a, const Source& s, ObjDisp* d) {
  Res* skel = Companion(s, RES_SKELETON);
  if (!IsRes(skel ? &skel->lnk : nullptr, RES_SKELETON) || !Loaded(skel)) return DISPRES_ERR_NO_SKELETON;
  auto* data = static_cast<SkData*>(skel->data);
  ObjSk* sk = nullptr;
  int r = ObjSkAlloc(&sk, data->jointCount, OBJA_UNLINKED);
  if (r < 0) return r;
  NodeListAppend(ObjKids(&d->h.o), &sk->h.o.lnk);
  sk->h.res = skel;
  sk->skw = Companion(s, RES_SKW);
  SkInvertBindPose(data);
  if (a.channel) {
    r = JointChannel(d, sk, skel);
    if (r < 0) return r;
  }
  d->dispFlags |= DISPF_SKINNED;
  return 0;
}

// A collision child at the front of the child list, inactive: the display object tests it.
int CollisionKid(ObjDisp* d, Res* col, const char* name, ObjColr** out) {
  int r = ObjAllocT(out, OBJ_COLR, OBJA_UNLINKED);
  if (r < 0) return r;
  (*out)->h.o.lnk.flags |= OBJF_INACTIVE;
  (*out)->h.res = col;
  snprintf((*out)->h.name, sizeof((*out)->h.name), "%s", name ? name : "");
  NodeListInsertAfter(ObjKids(&d->h.o), &(*out)->h.o.lnk);
  return 0;
}

int Fault(int code) {
  SysLockup(code);
  return code;
}

// A skinned object's own collision: a skinned mesh named like the geometry. 0 when there is none.
int OwnCollision(const Args& a, const Source& s, Made* m) {
  Res* col = Companion(s, RES_COL);
  if (!col) return 0;
  if (!Loaded(col)) return Fault(DISPRES_ERR_OWN_COL_LOAD);
  if (static_cast<const ColData*>(col->data)->kind != COL_KIND_SKINNED) return Fault(DISPRES_ERR_OWN_COL_KIND);
  int r = CollisionKid(m->disp, col, a.groupName, &m->colr);
  if (r < 0) return r;
  m->disp->dispFlags |= DISPF_SKIN_COLLIDE;
  return 0;
}

int NamedCollision(const Args& a, const Source& s, Made* m) {
  Res* col = FindInGroup(s.group, a.colName, RES_COL);
  if (!col) col = FindAnywhere(a.colName, RES_COL);
  if (!col) return Fault(DISPRES_ERR_NO_COL);
  if (!Loaded(col)) return Fault(DISPRES_ERR_COL_LOAD);
  int r = CollisionKid(m->disp, col, a.groupName, &m->colr);
  if (r < 0) return r;
  uint8_t kind = static_cast<const ColData*>(col->data)->kind;
  if (kind == COL_KIND_SKINNED) m->disp->dispFlags |= DISPF_SKIN_COLLIDE;
  else if (kind == COL_KIND_RIGID) m->disp->dispFlags |= DISPF_RIGID_COLLIDE;
  return 0;
}

int Program(const Args& a, ObjDisp* d) {
  int r = ObjRunProgram(nullptr, &d->h.o, a.programName, nullptr, nullptr);
  if (r >= 0) return r;
  SysLog("COULD NOT FIND PROGRAM %s\n", a.programName);
  SysLockup(DISPRES_FAULT_PROGRAM);
  return r;
}

bool EndsWith(const char* s, const char* tail) {
  size_t n = strlen(s), t = strlen(tail);
  return n >= t && strcmp(s + n - t, tail) == 0;
}

// The shader of a geometry object: the named one (or "shaderS" where it does not fit, with
// "_sk" for a skinned object), else the one the resource tree picks for the geometry.
Res* GeometryShader(const Args& a, const ObjDisp* d, Res* geometry) {
  Res* shader = nullptr;
  if (a.shaderName) {
    char name[SHADER_NAME];
    snprintf(name, sizeof(name), "%s", a.shaderName);
    if (gObjHooks.resCheckShaderData(name, geometry) < 0) snprintf(name, sizeof(name), "%s", kDispShaderFallback);
    // A name that already names the skinned form (a part group's own shader) keeps it.
    if ((d->dispFlags & DISPF_SKINNED) && !EndsWith(name, kDispSkinSuffix))
      strncat(name, kDispSkinSuffix, sizeof(name) - strlen(name) - 1);
    shader = FindAnywhere(name, RES_SHADERPROGRAM);
  }
  return shader ? shader : gObjHooks.resPickShader(geometry);
}

Res* ShaderOf(const ObjDisp* d) { return static_cast<Res*>(d->shader); }

// A part group draws with the shader of its parts, or with "shaderS" when they differ.
void MergePartShader(ObjDisp* group, const ObjDisp* part) {
  if (!group->shader) {
    group->shader = part->shader;
  } else if (part->shader != group->shader) {
    bool skinned = group->dispFlags & DISPF_SKINNED;
    char name[SHADER_NAME];
    snprintf(name, sizeof(name), "%s%s", kDispShaderFallback, skinned ? kDispSkinSuffix : "");
    if (Res* s = FindAnywhere(name, RES_SHADERPROGRAM)) group->shader = s;
  }
}

void MarkPart(ObjDisp* part) {
  part->dispFlags |= DISPF_FROM_OWNER;
  part->h.o.lnk.flags |= OBJF_INACTIVE;  // the group draws and steps its parts
  part->partFlags |= DISPP_PART;
}

// Every d3 member of the group resource becomes a part in the "parts" group; a part that
// fails is left out.
int BuildParts(const Args& a, const Source& s, ObjDisp* d) {
  ObjGrp* parts = nullptr;
  int r = ObjAllocT(&parts, OBJ_GRP, OBJA_UNLINKED | OBJA_KIDS);
  if (r < 0) return r;
  snprintf(parts->h.name, sizeof(parts->h.name), "parts");
  NodeListAppend(ObjKids(&d->h.o), &parts->h.o.lnk);
  if (!a.parts || !(s.geometry->lnk.flags & RESF_KIDS)) return 0;
  N2* head = &s.geometry->lnk - 1;
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next) {
    if (!IsRes(n, RES_D3)) continue;
    Res* member = reinterpret_cast<Res*>(n);
    char member16[17], full[NAME_TEXT];
    snprintf(member16, sizeof(member16), "%.16s", member->name);
    snprintf(full, sizeof(full), "%.16s.%s", s.geometry->name, member16);
    ObjDisp* part = nullptr;
    ObjCreateDispRes(DISPRES_GEOMETRY, member16, full, a.groupName, a.dispFlags, 0, ObjKids(&parts->h.o),
                     0, a.shaderName, a.drawOrder, a.skinned, 0, 0, 0, nullptr, nullptr, nullptr,
                     a.rootVel, &part, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!part) continue;
    MarkPart(part);
    MergePartShader(d, part);
  }
  return 0;
}

void Fill(const Args& a, const Source& s, ObjDisp* d) {
  snprintf(d->h.name, sizeof(d->h.name), "%.31s", a.objName ? a.objName : s.name);
  snprintf(d->groupName, sizeof(d->groupName), "%s", a.groupName ? a.groupName : "");
  d->h.res = s.geometry;
  if (a.kind == DISPRES_GEOMETRY) d->vbo = Companion(s, RES_VBO);
  d->dispKind = uint8_t(a.kind);
  d->dispFlags |= a.dispFlags;
  d->part = nullptr;
}

int End(Made* m, int code) {
  m->ended = true;
  return code;
}

// The build over an allocated object, up to its shader: the result so far; a step that fails
// ends it (m->ended) with its code.
int Build(const Args& a, const Source& s, Made* m) {
  ObjDisp* d = m->disp;
  int r = RootChildren(a, m);
  if (r < 0) return End(m, r);
  int result = 0;
  if (a.skinned) {
    result = Skeleton(a, s, d);
    if (result < 0 && result != DISPRES_ERR_NO_SKELETON) return End(m, result);
  }
  if (a.kind == DISPRES_GEOMETRY && a.skinned && Empty(a.colName)) {
    r = OwnCollision(a, s, m);
    if (r < 0) return End(m, r);
  }
  d->drawGroup = uint8_t(a.drawOrder);
  if (Res* seq = a.seqName ? FindAnywhere(a.seqName, RES_SEQUENCE) : nullptr) {
    result = ObjCreateSeq(ObjKids(&d->h.o), seq, &m->seq);
    if (result < 0) return End(m, result);
  }
  if (!Empty(a.programName)) {
    result = Program(a, d);
    if (result < 0) return End(m, result);
  }
  if (!Empty(a.colName)) {
    r = NamedCollision(a, s, m);
    if (r < 0) return End(m, r);
  }
  d->dispFlags |= DISPF_ALWAYS;
  d->h.o.lnk.flags |= OBJF_ANIMS_ATTACHED;  // once per display object: the executor need not
  gObjHooks.attachAnimations(&d->h.o);
  if (a.kind == DISPRES_GEOMETRY) d->shader = GeometryShader(a, d, s.geometry);
  else if (!a.parts) d->shader = FindAnywhere(a.shaderName, RES_SHADERPROGRAM);
  return result;
}

int Create(const Args& a, Made* m) {
  Source s;
  int r = FindSource(a, &s);
  if (r < 0) return r;
  r = Allocate(a, &m->disp);
  if (r < 0) return r;
  Fill(a, s, m->disp);
  int result = Build(a, s, m);
  if (!m->ended && a.kind == DISPRES_PART_GROUP) {
    r = BuildParts(a, s, m->disp);
    if (r < 0) result = End(m, r);
  }
  // A geometry object that ends with a failure goes too; a part group stays without a skeleton.
  if (m->ended || (result < 0 && a.kind == DISPRES_GEOMETRY)) {
    ObjKill(&m->disp->h.o);
    *m = Made{};
  }
  return result;
}

}  // namespace

int ObjCreateDispRes(int kind, const char* objName, const char* resName, const char* groupName,
                     uint32_t dispFlags, int, N2* anchor, int insertAfter, const char* shaderName,
                     int drawOrder, int skinned, int channel, int rootAni, int parts,
                     const char* seqName, const char* programName, const char* colName, int rootVel,
                     ObjDisp** outDisp, ObjSeq** outSeq, ObjVel** outVel, ObjColr** outColr,
                     ObjAniRes** outAni, uint32_t* outId) {
  const Args a = {kind, objName, resName, groupName, dispFlags, anchor, insertAfter, shaderName,
                  drawOrder, skinned, channel, rootAni, parts, seqName, programName, colName, rootVel};
  Made m = {};
  int r = Create(a, &m);
  if (!m.disp) return r;
  if (outDisp) *outDisp = m.disp;
  if (outSeq && m.seq) *outSeq = m.seq;
  if (outVel && m.vel) *outVel = m.vel;
  if (outColr && m.colr) *outColr = m.colr;
  if (outAni && m.ani) *outAni = m.ani;
  if (outId) *outId = m.disp->h.o.oid;
  return r;
}

Obj* ObjFindChannelJointAni(Obj* disp) { return ObjFindChannelAni(disp, 0); }

namespace {

Obj* FindPart(Obj* parts, const char* name) {
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP || (n->flags & OBJF_KILLED)) continue;
    if (strcmp(reinterpret_cast<ObjDisp*>(n)->h.name, name) == 0) return reinterpret_cast<Obj*>(n);
  }
  return nullptr;
}

int AddPart(ObjDisp* d, Obj* parts, const char* resName, const char* objName) {
  char shader[17];
  Res* own = ShaderOf(d);
  if (own) snprintf(shader, sizeof(shader), "%.16s", own->name);
  ObjDisp* part = nullptr;
  ObjCreateDispRes(DISPRES_GEOMETRY, objName, resName, d->groupName,
                   (d->dispFlags & DISPF_PART_KEEP) | DISPF_FROM_OWNER, 0, ObjKids(parts), 0,
                   own ? shader : nullptr, d->drawGroup, 1, 0, 0, 0, nullptr, nullptr, nullptr, 1,
                   &part, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!part) return DISPRES_ERR_NO_PART;
  MarkPart(part);
  return 0;
}

}  // namespace

int ObjEditPart(Obj* obj, int op, const char* resName, const char* objName) {
  if (!obj || obj->lnk.type != N2_OBJ || obj->lnk.sub != OBJ_DISP || !resName) return DISPRES_ERR_NO_PART;
  Obj* parts = ObjFindGrp(obj);
  if (!parts || !ObjHasKids(&parts->lnk)) return DISPRES_ERR_NO_PART;
  // An added part is what the call asked for, whatever name it took.
  if (op == DISPRES_PART_ADD) return AddPart(reinterpret_cast<ObjDisp*>(obj), parts, resName, objName);
  Obj* part = FindPart(parts, resName);
  if (!part) return DISPRES_ERR_NO_PART;
  if (op == DISPRES_PART_REMOVE) ObjKill(part);
  return 0;
}
