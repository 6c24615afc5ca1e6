// Starting and ending a scene: placing its resources, registering its dispatcher programs and
// actors under their triggers, firing "SCENE_START"; and at the end killing what it made,
// clearing the triggers and unloading its resources.
#include <cstdio>
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

void KillAndFlush() {
  ObjKillLevel(2);
  ObjKillLights();
  ObjSweep();
  ResFlushUnloaded();
}

void AddResources(Scene* s) {
  for (DListNode* n = s->resources.first; n; n = n->next) {
    const auto* r = static_cast<const SceneResource*>(n->data);
    if (!r->add) continue;
    char name[SCENE_FILE_SIZE];
    SceneLoadName(r->file, name);
    Obj* group = nullptr;
    int rc = ResAddByName(name, 0, 0, 0, &group);
    if (rc < 0) SysLog("Scene %s: could not place %s (%d)\n", s->name, name, rc);
    if (group) SceneAddObject(s, group->oid, ObjGetName(group), nullptr);
  }
}

void RegisterDispatchers(Scene* s) {
  for (DListNode* n = s->dispatchers.first; n; n = n->next) {
    const auto* d = static_cast<const SceneDispatcher*>(n->data);
    TeventCancelRunProg(d->trigger, d->program);
    TeventRunProg(d->trigger, d->program, 0);
  }
}

void RegisterActors(Scene* s) {
  for (DListNode* n = s->actors.first; n; n = n->next) {
    auto* a = static_cast<SceneActor*>(n->data);
    char key[SCENE_KEY_SIZE];
    SceneActorKey(s, a, key);
    if (TrigFindListenerKey(a->trigger, key)) TrigRemoveListener(a->trigger, key);
    a->scene = s;
    TrigAddListener(nullptr, 0, a->trigger, key, ActorOnTrigger, 1, a);
  }
  s->actorsRegistered = 1;
}

}  // namespace

void SceneActorKey(const Scene* s, const SceneActor* a, char out[SCENE_KEY_SIZE]) {
  if (snprintf(out, SCENE_KEY_SIZE, "actorEvent.%s.%s", s->name, a->name) < 0) out[0] = 0;
  out[TRIG_NAME_SIZE - 1] = 0;  // the listener keeps this much of it
}

void SceneForgetActorListeners(Scene* s) {
  if (!s->actorsRegistered) return;
  for (DListNode* n = s->actors.first; n; n = n->next) {
    auto* a = static_cast<SceneActor*>(n->data);
    char key[SCENE_KEY_SIZE];
    SceneActorKey(s, a, key);
    TriggerEvent* ev = TrigFindListener(a->trigger, key);
    if (ev && ev->data == a) TrigRemoveListener(a->trigger, key);
  }
  s->actorsRegistered = 0;
}

int SceneStart(Scene* s) {
  if (!s || s->state != SCENE_LOADED) return SCENE_ERR_ARGS;
  KillAndFlush();
  respExecString("set(level 2)");
  // The previous scene's triggers go before placing: placement registers this scene's own
  // deferred pieces, kill triggers and bindings, which must stay.
  TrigClearAll();
  AddResources(s);
  RegisterDispatchers(s);
  RegisterActors(s);
  SceneGetHooks()->createFxPlanes(s);
  // Started before its start listeners run, so that one of them may end it.
  s->state = SCENE_STARTED;
  TrigFire(0, "SCENE_START");
  return 0;
}

int SceneEnd(Scene* s, int fireEnd, int killObjects, int clearTriggers, int unloadResources) {
  if (!s) return SCENE_ERR_ARGS;
  if (fireEnd) TrigFire(0, "SCENE_END");
  if (killObjects) {
    ObjKillLevel(2);
    ObjKillAllOfType(nullptr, OBJ_EXECONTEXT, 1);
    ObjKillLights();
    DListClear(&s->objects);
  }
  if (clearTriggers) {
    TrigClearAll();
    s->actorsRegistered = 0;
  }
  if (unloadResources && s->loadTag[0]) ResUnloadByTag(s->loadTag[0], s->loadTag[1]);
  s->state = SCENE_ENDED;
  return 0;
}

int SceneKillObjects(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  TrigClearAll();
  s->actorsRegistered = 0;
  ObjKillAllOfType(nullptr, OBJ_EXECONTEXT, 1);
  for (DListNode* n = s->objects.first; n; n = n->next)
    if (Obj* o = ObjFindById(static_cast<const SceneObject*>(n->data)->objectId)) ObjKill(o);
  DListClear(&s->objects);
  s->state = SCENE_ENDED;
  return 0;
}
