// Scene actors: what an actor's trigger makes at its first firing, filtered by the player count
// and the violence adjustment: a display object from a geometry group, a light, an effects
// group, or an object group that collects the display objects of other actors.
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "core/text.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

enum { PLAYERS_NOT_TWO = 1, PLAYERS_NOT_ONE = 2 };        // playermode
enum { VIOLENCE_NOT_ON = 1, VIOLENCE_NOT_OFF = 2 };       // violencemode
enum : uint32_t {
  ACTOR_NO_FOG = 0x80, ACTOR_NO_SHADOW_CAST = 0x100, ACTOR_NO_SHADOW_RECEIVE = 0x200,
  ACTIVE_ANI = ANIF_APPLIED,  // the root animation places its owner
  CONTEXT_ACTOR = 0x1,        // the context's flag an actor's display object sets
};
enum { FX_NAME_PREFIX = 4 };  // "fxg_"
constexpr char kActorMark[] = "3dz";
constexpr char kRootName[] = "root";

bool FilteredOut(const SceneActor* a) {
  const SceneHooks* h = SceneGetHooks();
  int players = h->playerCount();
  if ((a->playermode == PLAYERS_NOT_TWO && players == 2) ||
      (a->playermode == PLAYERS_NOT_ONE && players == 1))
    return true;
  int violence = h->adjGet(SCENE_ADJ_VIOLENCE);
  return (a->violencemode == VIOLENCE_NOT_ON && violence == 1) ||
         (a->violencemode == VIOLENCE_NOT_OFF && violence == 0);
}

struct GroupShape {
  int skinned;              // "d3" children
  const char* lastSkinned;  // the last one's name
  const char* col;          // the last "col" child's name
};

GroupShape ShapeOf(const char* groupName) {
  GroupShape g = {0, nullptr, nullptr};
  Res* group = ResFind(nullptr, groupName, RES_GROUP, nullptr);
  if (!group || !ResHasKids(group)) return g;
  N2* head = ResKids(group);
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_RES) continue;
    Res* r = reinterpret_cast<Res*>(n);
    if (n->sub == RES_D3) g.skinned++, g.lastSkinned = r->name;
    if (n->sub == RES_COL) g.col = r->name;
  }
  return g;
}

const char* OrNull(const char* s) { return s && *s ? s : nullptr; }

void NameChild(Obj* o, const char* name) {
  StrCopy(reinterpret_cast<ObjHead*>(o)->name, name, SCENE_NAME_SIZE);
}

// An animation child named "root" with its active bit, appended to the object's children.
int AddRootAni(Obj* owner) {
  ObjAniRes* ani = nullptr;
  if (int e = ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED)) return e;
  NameChild(&ani->h.o, kRootName);
  ani->aniFlags |= ACTIVE_ANI;
  // Until a resource plays on it, the root animation holds the identity pose: a pose of zero
  // scale would collapse whatever the owner places (an effects group's emitters).
  for (int i = 0; i < 3; i++) ani->pose.scale[i] = ani->prevPose.scale[i] = 1.0f;
  NodeListAppend(ObjKids(owner), &ani->h.o.lnk);
  return 0;
}

int AddRootVel(Obj* owner) {
  ObjVel* vel = nullptr;
  if (int e = ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED)) return e;
  NameChild(&vel->h.o, kRootName);
  vel->scale[0] = vel->scale[1] = vel->scale[2] = 1.0f;
  NodeListAppend(ObjKids(owner), &vel->h.o.lnk);
  return 0;
}

bool IsDisplayType(int type) { return type >= ACTOR_DISPGROUP && type <= ACTOR_LIGHT; }

void MakeMember(Obj* group, SceneActor* b) {
  Obj* o = nullptr;
  ActorCreateDisplay(b, &o);
  if (!o) return;
  NodeListUnlink(&o->lnk);
  NodeListAppend(ObjKids(group), &o->lnk);
  o->flags |= OBJO_INHERIT;  // moves with the group
}

}  // namespace

int ActorOnTrigger(Trigger*, TriggerEvent* ev) {
  auto* a = ev ? static_cast<SceneActor*>(ev->data) : nullptr;
  if (!a || FilteredOut(a)) return 0;
  if (a->obj_type == ACTOR_FXGROUP) return ActorCreateFxGroup(a);
  if (a->obj_type == ACTOR_OBJGROUP) return ActorCreateObjGroup(a);
  Obj* o = nullptr;
  ActorCreateDisplay(a, &o);
  if (!o) return -1;
  SceneAddObject(a->scene, o->oid, a->name, nullptr);
  return 0;
}

int ActorCreateDisplay(SceneActor* a, Obj** out) {
  if (out) *out = nullptr;
  if (!a) return 0;
  GroupShape g = ShapeOf(a->obj_name);
  uint32_t flags = 0;
  if (!a->flag_fog) flags |= ACTOR_NO_FOG;
  if (!a->flag_shadow_cast) flags |= ACTOR_NO_SHADOW_CAST;
  if (!a->flag_shadow_recieve) flags |= ACTOR_NO_SHADOW_RECEIVE;
  respExecString("set(level 2)");
  bool group = g.skinned > 1 || a->flag_forcedg;
  bool single = g.skinned == 1 && !group;
  int kind = group ? DISPRES_PART_GROUP : DISPRES_GEOMETRY;
  const char* res = single ? g.lastSkinned : a->obj_name;
  int rigged = g.skinned > 0 || group ? 1 : 0;
  const char* col = g.skinned == 0 ? OrNull(a->col_name)
                    : single       ? (g.col ? g.col : OrNull(a->col_name))
                                   : g.col;
  ObjDisp* d = nullptr;
  ObjCreateDispRes(kind, a->name, res, OrNull(a->group_name), flags, 0, nullptr, 0,
                   OrNull(a->shader_name), 0, rigged, rigged, 1, rigged, nullptr,
                   OrNull(a->prog_name), col, 1, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!d) return 0;
  d->lightGroup = uint8_t(a->light_group);
  if (a->flag_noanisfx)
    if (Obj* act = ObjFindAniAction(&d->h.o)) reinterpret_cast<ObjAniAction*>(act)->options |= ANIACT_NO_SOUND;
  if (Obj* ctx = ObjFindExeContext(&d->h.o)) reinterpret_cast<ObjExeContext*>(ctx)->ctxFlags |= CONTEXT_ACTOR;
  if (out) *out = &d->h.o;
  return 0;
}

int ActorCreateObjGroup(SceneActor* a) {
  if (!a) return 0;
  ObjSetMark(kActorMark);
  respExecString("set(level 2)");
  ObjGrp* g = nullptr;
  if (int e = ObjAllocT(&g, OBJ_GRP, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_BEFORE_MARK)) return e;
  NameChild(&g->h.o, a->name);
  AddRootAni(&g->h.o);
  AddRootVel(&g->h.o);
  if (a->prog_name[0]) {
    int r = ObjRunProgram(nullptr, &g->h.o, a->prog_name, nullptr, nullptr);
    if (r < 0) return r;
  }
  if (!a->scene) return 0;
  for (DListNode* n = a->scene->actors.first; n; n = n->next) {
    auto* b = static_cast<SceneActor*>(n->data);
    if (b != a && IsDisplayType(b->obj_type) && strcmp(b->group_name, a->group_name) == 0)
      MakeMember(&g->h.o, b);
  }
  return 0;
}

int ActorCreateFxGroup(SceneActor* a) {
  if (!a) return 0;
  ObjSetMark(kActorMark);
  respExecString("set(level 2)");
  ObjFxGroup* fx = nullptr;
  if (ObjAllocT(&fx, OBJ_FXGROUP, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_AFTER_MARK) < 0) return 0;
  // The name without its "fxg_" prefix; a shorter name has nothing left.
  size_t n = strlen(a->obj_name);
  NameChild(&fx->h.o, n >= FX_NAME_PREFIX ? a->obj_name + FX_NAME_PREFIX : "");
  StrCopy(fx->name2, a->group_name, sizeof fx->name2);
  SceneAddObject(a->scene, fx->h.o.oid, fx->h.name, nullptr);
  AddRootAni(&fx->h.o);
  if (a->prog_name[0]) ObjRunProgram(nullptr, &fx->h.o, a->prog_name, nullptr, nullptr);
  return 0;
}
