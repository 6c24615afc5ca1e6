// The scene record: making, clearing and freeing it, the current scene, its entries, and the
// look-ups of the objects it made. The lists hold copies and allocate through the memory module.
#include <cstring>

#include "core/hooks.h"
#include "core/mem.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "scene/scene.h"
#include "scene/particle.h"
#include "scene/scene_local.h"

namespace {

// Borrowed, not owned; SceneDestroy clears it when it frees the scene it points to.
Scene* gCurrent;

// Gives the scene's lists by index, and null past the last, which ends the loops in
// SceneInitRecord and SceneFreeContents. A list added to Scene has to be added here too, or it is
// neither initialised nor cleared.
DList* DescriptionLists(Scene* s, int i) {
  DList* lists[] = {&s->resources, &s->actors, &s->actorGroups, &s->dispatchers, &s->triggers,
                    &s->pendingPrograms, &s->objects, &s->emitterDefs, &s->fxGroups};
  return i < int(sizeof lists / sizeof lists[0]) ? lists[i] : nullptr;
}

void InitList(DList* l) {
  DListInit(l);
  DListSetAllocator(l, MemAlloc, MemFree);
}

void InitTables(Scene* s) {
  HashInit(&s->emitterDefsByName, SCENE_TABLE_BUCKETS, MemAlloc, MemFree);
  HashInit(&s->fxGroupsByName, SCENE_TABLE_BUCKETS, MemAlloc, MemFree);
}

int FreeEffects(DListNode* n, void*) {
  // Each group owns a nested list of effects. Clearing the outer list frees only the groups
  // themselves, so this has to run first.
  DListClear(&static_cast<FxGroupDef*>(n->data)->effects);
  return 0;
}

// Frees definitions the scene owns. The tables' values point into the two lists' nodes, so lists
// and tables go together; InitTables is needed before the tables are filled again.
void FreeDefs(Scene* s) {
  DListForEach(&s->fxGroups, FreeEffects, nullptr);
  DListClear(&s->fxGroups);
  DListClear(&s->emitterDefs);
  HashFree(&s->emitterDefsByName);
  HashFree(&s->fxGroupsByName);
}

// Whether an object id names a live display object of that kind.
Obj* LiveObj(uint32_t id) {
  Obj* o = ObjFindById(id);
  return o && !(o->lnk.flags & (OBJF_INACTIVE | OBJF_KILLED)) ? o : nullptr;
}

// Some C libraries print a null string as "(null)", so a name formatted from null counts as no
// name.
bool NoName(const char* name) { return !name || !*name || strcmp(name, "(null)") == 0; }

bool ShowsRes(const Obj* o, const char* resName) {
  const Res* r = reinterpret_cast<const ObjHead*>(o)->res;
  return r && strcmp(r->name, resName) == 0;
}

void ActOn(Obj* target, int kill, const char* eventName) {
  // When both are asked for, the event actions run on an object that has already been passed to
  // ObjKill.
  if (kill) ObjKill(target);
  if (eventName) ObjDoEventActions(target, eventName, nullptr);
}

// The members of a display group's member group that show resName.
int MatchMembers(Obj* group, const char* resName, int kill, const char* eventName) {
  Obj* members = ObjFindKid(group, OBJ_GRP);
  if (!members || !ObjHasKids(&members->lnk)) return 0;
  int count = 0;
  // The members form a ring whose head is no member: the walk starts after the head and ends on
  // returning to it.
  N2* head = ObjKids(members);
  for (N2* n = head->next; n != head;) {
    N2* next = n->next;  // an event may rearrange the members
    Obj* m = reinterpret_cast<Obj*>(n);
    if (ObjIsObj(n) && n->sub == OBJ_DISP && ShowsRes(m, resName)) {
      count++;
      // The action goes to the group, not to the member. Two matching members count as 2 and run
      // the event twice on the same group.
      ActOn(group, kill, eventName);
    }
    n = next;
  }
  return count;
}

int MatchOne(Obj* o, const char* resName, int kill, const char* eventName) {
  auto* d = reinterpret_cast<ObjDisp*>(o);
  int count = 0;
  if (ShowsRes(o, resName)) {
    count++;
    ActOn(o, kill, eventName);
  }
  // The object's own match and its members' matches add up: one that shows resName itself and has
  // two members showing it counts as 3.
  if (d->dispKind == 1) count += MatchMembers(o, resName, kill, eventName);
  return count;
}

// ---- Hooks --------------------------------------------------------------------------------------

int LeastPlayers() { return 0; }
int LeastAdj(int) { return 0; }
int StartFxPlanes(Scene*) { return SceneCreateFxPlanes(); }
int LeastSound(const char*, const float*) { return 0; }  // nothing plays
// The defaults gHooks starts with, so callers of SceneGetHooks can call a hook before anything is
// installed. A new hook needs an entry here and in the member list of SceneSetHooks.
const SceneHooks kLeast = {
    .playerCount = LeastPlayers,
    .adjGet = LeastAdj,
    .createFxPlanes = StartFxPlanes,
    .SndPlayAtPoint = LeastSound,
};
SceneHooks gHooks = kLeast;

}  // namespace

void SceneSetHooks(const SceneHooks* h) {
  HookInstall(gHooks, kLeast, h, &SceneHooks::playerCount, &SceneHooks::adjGet,
              &SceneHooks::createFxPlanes, &SceneHooks::SndPlayAtPoint);
}
const SceneHooks* SceneGetHooks() { return &gHooks; }


// ---- Record -------------------------------------------------------------------------------------

int SceneCreate(Scene** out) {
  if (!out) return SCENE_ERR_ARGS;
  auto* s = static_cast<Scene*>(MemAllocZero(sizeof(Scene)));
  *out = s;
  // *out has already been set, so after a failed allocation the caller holds null, not an old
  // pointer.
  if (!s) return SCENE_ERR_NO_MEMORY;
  SceneInitRecord(s);
  return 0;
}

int SceneInitRecord(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  // Wipes the record without freeing anything, so it suits a fresh record or one whose contents
  // were freed first.
  memset(s, 0, sizeof *s);
  for (int i = 0; DList* l = DescriptionLists(s, i); i++) InitList(l);
  InitTables(s);
  // The trigger SceneStart fires, listed ahead of those the description adds. The entry has the
  // same fixed size as the ones ReadTrigger stores.
  char start[SCENE_NAME_SIZE] = "SCENE_START";
  DListPushBack(&s->triggers, start, sizeof start);
  return 0;
}

int SceneFreeContents(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  // Listeners carry pointers to entries of the actor list, and their keys are built from those
  // entries, so they must go before the list is cleared.
  SceneForgetActorListeners(s);
  // Shared definitions belong to another scene. Resetting the lists and zeroing the tables lets go
  // of them, so FreeDefs below finds nothing to free.
  if (s->sharedDefs) {
    InitList(&s->emitterDefs);
    InitList(&s->fxGroups);
    memset(&s->emitterDefsByName, 0, sizeof s->emitterDefsByName);
    memset(&s->fxGroupsByName, 0, sizeof s->fxGroupsByName);
    s->sharedDefs = 0;
  }
  // Must come before the loop, which would clear the groups without their nested effects. The loop
  // then finds both definition lists empty.
  FreeDefs(s);
  for (int i = 0; DList* l = DescriptionLists(s, i); i++) DListClear(l);
  return 0;
}

int SceneDestroy(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  SceneFreeContents(s);
  if (gCurrent == s) gCurrent = nullptr;
  MemFree(s);
  return 0;
}

Scene* SceneGetCurrent() { return gCurrent; }
void SceneSetCurrent(Scene* s) { gCurrent = s; }
int SceneGetState(const Scene* s) { return s ? s->state : SCENE_NEW; }

// Copies the list heads and tables, not the definitions. Both scenes then point at the same nodes,
// so from must keep its definitions unchanged for as long as s uses them.
int SceneShareDefs(Scene* s, const Scene* from) {
  if (!s || !from || s == from) return SCENE_ERR_ARGS;
  // Definitions that are themselves shared are simply overwritten, since they are not this scene's
  // to free.
  if (!s->sharedDefs) FreeDefs(s);
  s->emitterDefs = from->emitterDefs;
  s->fxGroups = from->fxGroups;
  s->emitterDefsByName = from->emitterDefsByName;
  s->fxGroupsByName = from->fxGroupsByName;
  s->sharedDefs = 1;
  return 0;
}

// ---- Entries ------------------------------------------------------------------------------------

int SceneAddResource(Scene* s, const SceneResource* e) {
  if (!s || !e) return SCENE_ERR_ARGS;
  return DListPushBack(&s->resources, e, sizeof *e) ? 0 : SCENE_ERR_COPY;
}

int SceneRemoveResource(Scene* s, const SceneResource* e) {
  if (!s || !e) return SCENE_ERR_ARGS;
  DListNode* n = DListUnlinkByData(&s->resources, e);
  if (!n) return SCENE_ERR_NOT_FOUND;
  DListFreeNode(n);
  return 0;
}

// The entry handed out lies inside the list node and is valid until the objects list is cleared,
// as SceneEnd may do. A null name is stored as empty, which SceneFindNamedObj never finds.
int SceneAddObject(Scene* s, uint32_t id, const char* name, SceneObject** out) {
  if (out) *out = nullptr;
  if (!s) return SCENE_ERR_ARGS;
  SceneObject o = {};
  StrCopy(o.name, name ? name : "", sizeof o.name);
  o.objectId = id;
  DListNode* n = DListPushBack(&s->objects, &o, sizeof o);
  if (!n) return SCENE_ERR_NO_MEMORY;
  if (out) *out = static_cast<SceneObject*>(n->data);
  return 0;
}

void SceneFindNamedObj(const Scene* s, const char* name, uint32_t* outId) {
  if (outId) *outId = 0;
  if (!s || NoName(name)) return;
  for (DListNode* n = s->objects.first; n; n = n->next) {
    const auto* o = static_cast<const SceneObject*>(n->data);
    // Several entries may have the same name; those whose object is gone, killed or inactive are
    // skipped, and the first live one wins.
    if (strcmp(o->name, name) == 0 && LiveObj(o->objectId)) {
      if (outId) *outId = o->objectId;
      return;
    }
  }
}

// Counts matches, not objects, and acts on each match as it is found. Entries whose id finds no
// object, or one that is no display object, are passed over.
int SceneMatchObjs(const Scene* s, const char* resName, int* outCount, int kill,
                   const char* eventName) {
  if (outCount) *outCount = 0;
  if (!s || NoName(resName)) return 0;
  int count = 0;
  for (DListNode* n = s->objects.first; n; n = n->next) {
    Obj* o = ObjFindById(static_cast<const SceneObject*>(n->data)->objectId);
    if (!o || o->lnk.sub != OBJ_DISP) continue;
    count += MatchOne(o, resName, kill, eventName);
  }
  if (outCount) *outCount = count;
  return count;
}

// Makes both name tables anew from the lists. The tables point at the list nodes' data, so
// definitions added to the lists are not found by name until this has run.
int SceneRebuildIndexes(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  HashFree(&s->emitterDefsByName);
  HashFree(&s->fxGroupsByName);
  InitTables(s);
  for (DListNode* n = s->emitterDefs.first; n; n = n->next)
    HashSetName(&s->emitterDefsByName, static_cast<PartEmitterDef*>(n->data)->name, n->data, 0);
  for (DListNode* n = s->fxGroups.first; n; n = n->next)
    HashSetName(&s->fxGroupsByName, static_cast<FxGroupDef*>(n->data)->name, n->data, 0);
  return 0;
}

// The result points into the scene's definitions and lasts only as long as they do.
const PartEmitterDef* SceneFindEmitterDef(const Scene* s, const char* name) {
  if (!s || !name) return nullptr;
  return static_cast<const PartEmitterDef*>(HashGetName(&s->emitterDefsByName, name, nullptr));
}

const FxGroupDef* SceneFindFxGroup(const Scene* s, const char* name) {
  if (!s || !name) return nullptr;
  return static_cast<const FxGroupDef*>(HashGetName(&s->fxGroupsByName, name, nullptr));
}
