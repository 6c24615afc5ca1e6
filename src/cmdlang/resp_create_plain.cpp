// The create word's plain path: a bare object of a kind (.t=), or the object a resource's type
// makes (a function holder, a display object, a light, a shader holder), linked and given the
// children its options ask for: the skeleton or "root" animation, shadow geometry, vel,
// collision, sequence, second animation, levels of detail, shader, program and physics.
#include <cstring>

#include "cmdlang/res_load.h"
#include "cmdlang/resp_create_local.h"
#include "core/text.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/disp.h"
#include "objects/obj.h"
#include "objects/partemitter.h"
#include "objects/payload.h"
#include "objects/sm.h"
#include "objects/util.h"

namespace {

enum : uint16_t { CREATE_OBJF_PP = 0x400 };   // ".pp": the object flag the executor reads
enum : uint32_t { CREATE_VELF_MS = 0x8 };     // ".ms": the vel flag the executor reads
enum { CREATE_SHADOW_WORDS = 6 };             // ".sh=": room kept at the record's end
enum { CREATE_MAX_DEPTH = RES_WALK_DEPTH };

// A bare light carries its own light record: a resource header and its payload behind the object.
struct ObjLitOwn {
  ObjLit lit;
  Res res;
  LightData light;
};

// Record sizes of bare objects by kind: the native records. A kind whose record belongs to a
// layer above this one (effect planes) has none here and cannot be made bare.
const size_t kKindSize[OBJ_KIND_COUNT] = {
    0,                       sizeof(ObjHead),        sizeof(ObjCam),        sizeof(ObjStr),
    sizeof(ObjStr),          sizeof(ObjFunc),        sizeof(ObjDisp),       sizeof(ObjHead),
    sizeof(ObjHead),         sizeof(ObjAniRes),      sizeof(ObjHead),       sizeof(ObjSk),
    sizeof(ObjColr),         sizeof(ObjBuf),         sizeof(ObjSeq),        sizeof(ObjLitOwn),
    sizeof(ObjMrk),          sizeof(ObjVel),         sizeof(ObjCola),       sizeof(ObjGrp),
    sizeof(ObjHead),         sizeof(ObjHead),        sizeof(ObjLod),        sizeof(ObjHead),
    sizeof(ObjHead),         sizeof(ObjExeContext),  sizeof(ObjPartEmitter), sizeof(ObjAttachment),
    0,                       sizeof(ObjHead),        sizeof(ObjFxGroup),    sizeof(ObjAniAction),
    sizeof(ObjHead),         sizeof(ObjAniChannel),  sizeof(ObjDndtData),   sizeof(ObjUvAnim),
};

// The name word's group and record names ("group.name"), and the group record when there is one.
struct Names {
  char group[CREATE_NAME_SIZE];
  const char* record;  // inside the request's name
  bool qualified;
};

Names SplitName(const CreateReq& q) {
  Names n = {};
  const char* dot = strchr(q.name, '.');
  n.qualified = dot && dot > q.name;
  n.record = n.qualified ? dot + 1 : q.name;
  if (n.qualified) StrCopyRange(n.group, q.name, dot, sizeof(n.group));
  return n;
}

Res* FindGroupRes(const char* name) { return ResFind(nullptr, name, RES_GROUP, nullptr); }
N2* FirstKid(Res* group) {
  return ResHasKids(group) && !NodeListIsEmpty(ResKids(group)) ? ResKids(group)->next : nullptr;
}
// A record of a type among a group's children (the whole tree without a group).
Res* FindIn(Res* group, const char* name, int type) {
  if (!group) return ResFind(nullptr, name, type, nullptr);
  N2* first = FirstKid(group);
  return first ? ResFind(first, name, type, nullptr) : nullptr;
}

// ---- The resource and the kind it makes ------------------------------------------------------

int MissingResource(const char* name, bool logged) {
  if (logged) SysLog("respCreate(): obj could not find resource '%s'\n", name);
  return respFault(RESP_LOCKUP_CREATE_MISSING);
}

int FindResource(const CreateReq& q, Res** out) {
  Names n = SplitName(q);
  if (n.qualified) {
    Res* group = FindGroupRes(n.group);
    if (!group) return RESP_NOTHING_MADE;
    N2* first = FirstKid(group);
    if (first) *out = q.type ? ResFind(first, n.record, q.type, nullptr)
                             : ResFindByName(first, n.record, nullptr, 0);
    return *out ? 0 : MissingResource(q.name, false);
  }
  *out = q.type ? ResFind(nullptr, q.name, q.type, nullptr)
                : ResFindByName(nullptr, q.name, nullptr, CREATE_MAX_DEPTH);
  return *out ? 0 : MissingResource(q.name, true);
}

struct Plan {
  Res* res = nullptr;
  int kind = 0;
  int callForm = 0;  // func objects
  size_t size = 0;
  Res* shader = nullptr;
  bool shaderUsed = false;
};

int KindOf(Res* res, Plan* p) {
  switch (res->lnk.sub) {
    case RES_F1: p->callForm = FUNC_CALL_PLAIN, p->kind = OBJ_FUNC; break;
    case RES_F2: p->callForm = FUNC_CALL_OBJECT, p->kind = OBJ_FUNC; break;
    case RES_F3: p->callForm = FUNC_CALL_OBJECT_STATE, p->kind = OBJ_FUNC; break;
    case RES_D1:
    case RES_D2:
    case RES_D3: p->kind = OBJ_DISP; break;
    case RES_LIGHT: p->kind = OBJ_LIT, p->size = sizeof(ObjLit); return 0;
    case RES_SHADER:
    case RES_SHADERPROGRAM: p->kind = OBJ_SHADER; break;
    default: return respFault(RESP_LOCKUP_CREATE_KIND);
  }
  if (!res->data && p->kind != OBJ_SHADER) return RESP_NOTHING_MADE;
  return 0;
}

int MakePlan(const CreateReq& q, Plan* p) {
  if (q.kind) {
    p->kind = q.kind;
    p->size = kKindSize[q.kind];
    return 0;
  }
  if (int r = FindResource(q, &p->res)) return r;
  if (int r = KindOf(p->res, p)) return r;
  if (!p->size) p->size = kKindSize[p->kind] + (p->kind == OBJ_FUNC ? ResCompiledBlockSize(p->res) : 0);
  if (p->kind == OBJ_DISP) {
    p->shaderUsed = q.shader.given;
    p->shader = q.shader.given ? ResFind(nullptr, q.shader.text, RES_SHADERPROGRAM, nullptr)
                               : ResPickShader(p->res);
  }
  return 0;
}

// ---- Linking ---------------------------------------------------------------------------------

N2* LightGroupHead(int group) {
  ObjWorld* w = ObjGetWorldRecord();
  int i = group == CREATE_LIGHT_GROUP_GLOBAL ? 0 : 1 + group;
  return (i >= 0 && i < OBJ_LIGHT_GROUPS) ? w->lightGroup[i] : nullptr;
}

// A register's object, else a light's group, else the current mark. With no anchor at all the
// object goes to the end of the world's root list rather than staying in no list.
void Link(const CreateReq& q, Obj* o) {
  N2* anchor = nullptr;
  bool after = q.atMark == CREATE_AFTER_MARK;
  if (q.regAnchor) {
    anchor = (q.regKids && ObjHasKids(&q.regAnchor->lnk)) ? ObjKids(q.regAnchor) : &q.regAnchor->lnk;
    after = q.regAfter;
  } else if (o->lnk.sub == OBJ_LIT && (anchor = LightGroupHead(q.lightGroup))) {
    after = true;
  } else if (Obj* mark = ObjGetMark()) {
    anchor = &mark->lnk;
  }
  if (!anchor) NodeListAppend(&ObjGetWorldRecord()->root, &o->lnk);
  else if (after) NodeListInsertAfter(anchor, &o->lnk);
  else NodeListAppend(anchor, &o->lnk);
}

// ---- Setting up by kind ----------------------------------------------------------------------

const char* ObjectName(const CreateReq& q) { return q.objName.given ? q.objName.text : q.name; }
void Name(Obj* o, const char* name, int size) {
  StrCopy(reinterpret_cast<ObjHead*>(o)->name, name, size);
}
void UnitScale(float* s) { s[0] = s[1] = s[2] = 1.0f; }

void ColaHit(ObjCola* probe, int code) { respColaCallback(code, &probe->h.o, probe->hitId); }

void SetUpDisp(const CreateReq& q, const Plan& p, ObjDisp* d) {
  Name(&d->h.o, ObjectName(q), CREATE_OBJ_NAME_SIZE);
  d->dispFlags |= CREATE_DISPF_NACOL;
  if (!(q.ownAni && !q.ani)) d->dispFlags |= CREATE_DISPF_NAANI;
  if (q.shadow.given) d->dispFlags |= CREATE_DISPF_SHADOW_GEO;
  d->h.res = p.res;
  d->shader = p.shader;
  d->lightGroup = uint8_t(q.lightGroup);
  d->h.o.lnk.flags |= OBJF_ANIMS_ATTACHED;  // once per display object: the executor need not
  ObjGetHooks()->attachAnimations(&d->h.o);
}

void SetUpOwnLight(const CreateReq& q, ObjLitOwn* own) {
  own->res.lnk.type = N2_RES;
  own->res.lnk.sub = RES_LIGHT;
  StrCopy(own->res.name, ObjectName(q), sizeof(own->res.name));
  own->res.data = &own->light;
  own->lit.h.res = &own->res;
}

void SetUp(const CreateReq& q, const Plan& p, Obj* o) {
  switch (o->lnk.sub) {
    case OBJ_STR:
    case OBJ_MRK: Name(o, ObjectName(q), CREATE_SHORT_NAME_SIZE); break;
    case OBJ_FUNC: {
      auto* f = reinterpret_cast<ObjFunc*>(o);
      Name(o, ObjectName(q), CREATE_SHORT_NAME_SIZE);
      f->callKind = uint8_t(p.callForm);
      f->fn = p.res ? reinterpret_cast<ObjCallbackFn>(p.res->data) : nullptr;
      f->number = q.funcNumber;
      // An f1 is a drawing routine: the renderer calls it from the render list.
      if (p.res && p.res->lnk.sub == RES_F1) f->drawFlags = FUNCF_DRAWS;
      f->h.res = p.res;
      break;
    }
    case OBJ_DISP: SetUpDisp(q, p, reinterpret_cast<ObjDisp*>(o)); break;
    case OBJ_LIT:
      if (p.res) reinterpret_cast<ObjLit*>(o)->h.res = p.res;
      else SetUpOwnLight(q, reinterpret_cast<ObjLitOwn*>(o));
      break;
    case OBJ_VEL: {
      auto* v = reinterpret_cast<ObjVel*>(o);
      UnitScale(v->scale);
      if (q.velMs) v->velFlags |= CREATE_VELF_MS;
      break;
    }
    case OBJ_COLA: {
      auto* c = reinterpret_cast<ObjCola*>(o);
      c->probeFlags |= COLAF_CALLBACK;
      c->hitCallback = ColaHit;
      break;
    }
    case OBJ_GRP:
    case OBJ_FCPY: Name(o, ObjectName(q), CREATE_OBJ_NAME_SIZE); break;
    case OBJ_SHADER: reinterpret_cast<ObjHead*>(o)->res = p.res; break;
    default: break;
  }
}

// ---- Children --------------------------------------------------------------------------------

template <typename T>
int AppendKid(Obj* o, int kind, T** out) {
  int r = ObjAllocT(out, kind, OBJA_UNLINKED);
  if (r < 0) return r;
  NodeListAppend(ObjKids(o), reinterpret_cast<N2*>(*out));
  return 0;
}

int RootAni(RespCtx* ctx, Obj* o, ObjAniRes** out) {
  int r = AppendKid(o, OBJ_ANI, out);
  if (r < 0) return r;
  StrCopy((*out)->h.name, "root", sizeof((*out)->h.name));
  (*out)->aniFlags |= ANIF_APPLIED;
  UnitScale((*out)->pose.scale);
  respSlot(ctx, CREATE_SLOT_ANI, reinterpret_cast<RespCell>(*out));
  return 0;
}

bool IsDisp(const Obj* o) { return o->lnk.sub == OBJ_DISP; }

// The name an option gives, "-" standing for the name word's record name; and the group it is
// looked for in (a qualified name's group, which must exist).
int Scope(const CreateReq& q, const CreateText& t, char* name, int size, Res** group) {
  Names n = SplitName(q);
  StrCopy(name, strcmp(t.text, "-") == 0 ? n.record : t.text, size);
  *group = nullptr;
  if (!n.qualified) return 0;
  *group = FindGroupRes(n.group);
  return *group ? 0 : respFault(RESP_LOCKUP_CREATE_NO_DATA);
}

// A collision mesh named like the skeleton: a skinned one goes in front of the children.
int SkeletonCollision(Obj* o, Res* group, const char* name) {
  Res* col = FindIn(group, name, RES_COL);
  if (!col) return 0;
  if (!col->data) return respFault(RESP_LOCKUP_CREATE_NO_DATA);
  if (static_cast<const ColData*>(col->data)->kind != COL_KIND_SKINNED)
    return respFault(RESP_LOCKUP_CREATE_COL_KIND);
  ObjColr* colr = nullptr;
  int r = ObjAllocT(&colr, OBJ_COLR, OBJA_UNLINKED);
  if (r < 0) return r;
  colr->h.res = col;
  colr->h.o.lnk.flags |= OBJF_INACTIVE;  // the display object tests it
  NodeListInsertAfter(ObjKids(o), &colr->h.o.lnk);
  if (IsDisp(o)) reinterpret_cast<ObjDisp*>(o)->dispFlags |= DISPF_SKIN_COLLIDE;
  return 0;
}

int Skeleton(RespCtx* ctx, const CreateReq& q, Obj* o) {
  ObjAniRes* root = nullptr;
  if (!q.sk.given) return RootAni(ctx, o, &root);
  char name[CREATE_NAME_SIZE];
  Res* group;
  if (int r = Scope(q, q.sk, name, sizeof(name), &group)) return r;
  Res* skel = FindIn(group, name, RES_SKELETON);
  if (!skel) return respFault(RESP_LOCKUP_CREATE_KIND);
  Res* skw = FindIn(group, name, RES_SKW);
  if (!skel->data) return respFault(RESP_LOCKUP_CREATE_NO_DATA);
  auto* data = static_cast<SkData*>(skel->data);
  ObjSk* sk = nullptr;
  int r = ObjSkAlloc(&sk, data->jointCount, OBJA_UNLINKED);
  if (r < 0) return r;
  NodeListAppend(ObjKids(o), &sk->h.o.lnk);
  sk->h.res = skel;
  sk->skw = skw;
  SkInvertBindPose(data);
  ObjAddAniChannel(sk, skel, 0);
  if ((r = SkeletonCollision(o, group, skel->name)) < 0) return r;
  return RootAni(ctx, o, &root);
}

int ShadowGeometry(const CreateReq& q) {
  if (!q.shadow.given) return 0;
  char name[CREATE_NAME_SIZE];
  Res* group;
  if (int r = Scope(q, q.shadow, name, sizeof(name), &group)) return r;
  Res* d4 = FindIn(group, name, RES_D4);
  if (!d4) return respFault(RESP_LOCKUP_CREATE_KIND);
  return d4->data ? 0 : respFault(RESP_LOCKUP_CREATE_NO_DATA);
}

// The geometry's rest placement, unless its record places it by a full transform.
void RestPlacement(const Obj* o, ObjVel* v) {
  if (!IsDisp(o)) return;
  Res* g = reinterpret_cast<const ObjDisp*>(o)->h.res;
  if (!g || !g->data || (g->lnk.sub != RES_D2 && g->lnk.sub != RES_D3)) return;
  const GeoPlacement& pl = g->lnk.sub == RES_D2 ? static_cast<const D2Data*>(g->data)->place
                                                : static_cast<const D3Data*>(g->data)->place;
  uint16_t flags = *static_cast<const uint16_t*>(g->data);
  if (flags & GEO_FULL_XFORM) return;
  memcpy(v->translation, pl.translation, sizeof(v->translation));
  memcpy(v->angles, pl.angles, sizeof(v->angles));
  memcpy(v->scale, pl.scale, sizeof(v->scale));
}

int Vel(RespCtx* ctx, const CreateReq& q, Obj* o) {
  if (!q.vel) return 0;
  ObjVel* v = nullptr;
  int r = AppendKid(o, OBJ_VEL, &v);
  if (r < 0) return r;
  UnitScale(v->scale);
  RestPlacement(o, v);
  if (q.velMs) v->velFlags |= CREATE_VELF_MS;
  respSlot(ctx, CREATE_SLOT_VEL, reinterpret_cast<RespCell>(v));
  return 0;
}

// 1 when the named collision is missing: the sequence and the second animation are not made.
int Collision(RespCtx* ctx, const CreateReq& q, Obj* o) {
  if (!q.colWanted) return 0;
  if (!q.col.given) {
    SysLockup(RESP_LOCKUP_CREATE_COL_NAME);
    return 0;
  }
  Res* col = ResFind(nullptr, q.col.text, RES_COL, nullptr);
  if (!col) {
    SysLockup(RESP_LOCKUP_CREATE_COL);
    return 1;
  }
  if (!col->data) return respFault(RESP_LOCKUP_CREATE_NO_DATA);
  if (IsDisp(o)) reinterpret_cast<ObjDisp*>(o)->dispFlags |= DISPF_RIGID_COLLIDE;
  ObjColr* colr = nullptr;
  int r = AppendKid(o, OBJ_COLR, &colr);
  if (r < 0) return r;
  colr->h.res = col;
  colr->h.o.lnk.flags |= OBJF_INACTIVE;
  respSlot(ctx, CREATE_SLOT_COLR, reinterpret_cast<RespCell>(colr));
  return 0;
}

void Sequence(RespCtx* ctx, const CreateReq& q, Obj* o) {
  if (!q.seq.given) return;
  Res* seq = ResFind(nullptr, q.seq.text, RES_SEQUENCE, nullptr);
  if (!seq) {
    SysLockup(RESP_LOCKUP_CREATE_SEQ);
    return;
  }
  ObjSeq* s = nullptr;
  if (ObjCreateSeq(ObjKids(o), seq, &s) >= 0 && s)
    respSlot(ctx, CREATE_SLOT_SEQ, reinterpret_cast<RespCell>(s));
}

int SecondAni(RespCtx* ctx, const CreateReq& q, Obj* o) {
  if (!q.ani) return 0;
  ObjAniRes* ani = nullptr;
  int r = RootAni(ctx, o, &ani);
  if (r < 0) return r;
  ObjCopyLevel(&ani->h.o, o);
  if (!q.kan.given) return 0;
  Res* kan = ResFind(nullptr, q.kan.text, RES_KAN, nullptr);
  if (kan) ObjAniSetRes(ani, kan);
  else SysLockup(RESP_LOCKUP_CREATE_KAN);
  return 0;
}

void Levels(const CreateReq& q, Obj* o) {
  if (!q.lod1.given) return;
  Res* lod1 = ResFind(nullptr, q.lod1.text, RES_D3, nullptr);
  if (!lod1) {
    SysLockup(RESP_LOCKUP_CREATE_LOD1);
    return;
  }
  ObjAddLOD(reinterpret_cast<ObjDisp*>(o), lod1, 1);
  if (!q.lod2.given) return;
  Res* lod2 = ResFind(nullptr, q.lod2.text, RES_D3, nullptr);
  if (!lod2) SysLockup(RESP_LOCKUP_CREATE_LOD2);
  else ObjAddLOD(reinterpret_cast<ObjDisp*>(o), lod2, 2);
}

int ShaderKid(const CreateReq& q, const Plan& p, Obj* o) {
  if (!q.shader.given || p.shaderUsed) return 0;
  ObjHead* s = nullptr;
  int r = AppendKid(o, OBJ_SHADER, &s);
  if (r < 0) return r;
  s->o.lnk.flags |= OBJF_INACTIVE;
  s->res = ResFind(nullptr, q.shader.text, RES_SHADERPROGRAM, nullptr);
  return 0;
}

void Program(const CreateReq& q, Obj* o) {
  if (!q.program.given) return;
  if (ObjRunProgram(nullptr, o, q.program.text, nullptr, nullptr) < 0)
    SysLockup(RESP_LOCKUP_CREATE_LOD2);
}

// The children in their order; an early return leaves what was made in the tree.
int Children(RespCtx* ctx, const CreateReq& q, const Plan& p, Obj* o) {
  if (int r = Skeleton(ctx, q, o)) return r;
  if (int r = ShadowGeometry(q)) return r;
  if (int r = Vel(ctx, q, o)) return r;
  int col = Collision(ctx, q, o);
  if (col < 0) return col;
  if (col == 0) {
    Sequence(ctx, q, o);
    if (int r = SecondAni(ctx, q, o)) return r;
  }
  Levels(q, o);
  if (int r = ShaderKid(q, p, o)) return r;
  Program(q, o);
  if (IsDisp(o)) respCreatePhysics(q, o);
  return 0;
}

}  // namespace

size_t respObjKindSize(int kind) {
  return (kind > 0 && kind < OBJ_KIND_COUNT) ? kKindSize[kind] : 0;
}

int respCreatePlain(RespCtx* ctx, CreateReq* q) {
  Plan p;
  if (int r = MakePlan(*q, &p)) return r;
  if (q->atMark == CREATE_AT_3DZ) ObjSetMark("3dz");
  if (q->shadow.given) p.size += CREATE_SHADOW_WORDS * sizeof(intptr_t);
  Obj* o = nullptr;
  uint32_t flags = OBJA_UNLINKED | OBJA_KIDS | (q->noKidsFirst ? 0u : uint32_t(OBJA_KIDS_FIRST));
  int r = ObjAlloc(&o, p.kind, p.size, flags);
  if (r < 0 || !o) return r < 0 ? r : int(OBJ_ERR_NO_MEMORY);
  if (q->pp) o->lnk.flags |= CREATE_OBJF_PP;
  Link(*q, o);
  SetUp(*q, p, o);
  respSlot(ctx, CREATE_SLOT_OBJ, reinterpret_cast<RespCell>(o));
  respSlot(ctx, CREATE_SLOT_ID, RespCell(o->oid));
  return Children(ctx, *q, p, o);
}

int respColaCallback(int kind, Obj* obj, intptr_t value) {
  if (kind != RESP_COLA_REPORT) return -1;
  if (!obj || !value) return -2;
  N2* parent = ObjGetParent(&obj->lnk);
  if (parent && parent->type == N2_OBJ)
    ObjSignal(reinterpret_cast<Obj*>(parent), RESP_SIGNAL_NOW | int(value & RESP_SIGNAL_NUMBER),
              value);
  return 0;
}
