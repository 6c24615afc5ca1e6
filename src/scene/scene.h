// Subsystem 5, scenes, particles and effects: the module hooks of the start-up chain, and scenes:
// the Scene record that holds one loaded description, its life (load, load step by step, start,
// end), the look-ups of the objects it made, the readers of scene and emitter descriptions, and
// the scene actors.
#pragma once
#include <cstdint>

#include "core/base/dlist.h"
#include "core/base/hash.h"
#include "objects/partemitter.h"
#include "scene/postfx.h"
#include "scene/tagtext.h"
#include "scene/tevent.h"
#include "scene/trig.h"

int TriggersInit();
int particle_init(int arg);

// ---- Records ------------------------------------------------------------------------------------

enum {
  SCENE_NAME_SIZE = 32,
  SCENE_FILE_SIZE = 64,
  SCENE_TABLE_BUCKETS = 256,
  SCENE_PATH_SIZE = 256,
  SCENE_INCLUDE_DEPTH = 8,  // actor-group and emitter-group files read inside one another
};

enum SceneState : int {
  SCENE_NEW = 0,
  SCENE_LOADING = 1,
  SCENE_LOADED = 2,
  SCENE_STARTED = 3,
  SCENE_END_REQUESTED = 4,
  SCENE_ENDED = 5,
};

enum SceneResult : int {
  SCENE_ERR_ARGS = -1,       // a null record or name; SceneStart: not in SCENE_LOADED
  SCENE_ERR_EMPTY_NAME = -2,
  SCENE_ERR_COPY = -2,       // SceneAddResource: the copy cannot be made
  SCENE_ERR_NOT_FOUND = -2,  // SceneRemoveResource
  SCENE_ERR_DESCRIPTION = -3,  // SceneLoad: the description cannot be read or parsed
  SCENE_ERR_NO_MEMORY = Q7_ERR_NO_MEMORY,
  SCENE_ERR_READ = -1,       // SceneReadXml, SceneReadEmitterList: no file or no element tree
};

enum SceneActorType : int {
  ACTOR_DISPGROUP = 0, ACTOR_DISP3 = 1, ACTOR_DISP2 = 2, ACTOR_LIGHT = 3, ACTOR_FXGROUP = 4,
  ACTOR_OBJGROUP = 5,
};

struct Scene;

struct SceneResource {
  char file[SCENE_FILE_SIZE];
  int loaded;
  int add;
  int requestId;
};

struct SceneDispatcher {
  char trigger[SCENE_NAME_SIZE];
  char program[SCENE_NAME_SIZE];
};

struct SceneObject {
  char name[SCENE_NAME_SIZE];
  uint32_t objectId;
};

struct SceneActor {
  char name[SCENE_NAME_SIZE];
  char trigger[SCENE_NAME_SIZE];
  char obj_name[SCENE_NAME_SIZE];
  char col_name[SCENE_NAME_SIZE];
  char prog_name[SCENE_NAME_SIZE];
  char shader_name[SCENE_NAME_SIZE];
  char group_name[SCENE_NAME_SIZE];
  int obj_type;
  int light_group;
  int flag_fog;
  int flag_shadow_recieve;
  int flag_shadow_cast;
  int flag_forcedg;
  int flag_nophysx;
  int flag_noanisfx;
  int playermode;
  int violencemode;
  Scene* scene;  // borrowed, set by SceneStart
};

struct PartEmitterDef {
  char name[SCENE_NAME_SIZE];
  char trigger[SCENE_NAME_SIZE];
  char offTrigger[SCENE_NAME_SIZE];
  PartEmitter body;
  int unused;
};

struct FxGroupEffect {
  char emitter[64];
  char soundname[64];
  int unused;
  int delay;
  float scale;
  float pos[3], pvar[3];
  float vel[3], vvar[3];
  float acc[3];
  float rvel[3];
  int forceveldir;
};

struct FxGroupDef {
  char name[SCENE_NAME_SIZE];
  char group[SCENE_NAME_SIZE];
  DList effects;  // FxGroupEffect copies
  int unused;
};

struct Scene {
  char name[SCENE_NAME_SIZE];
  char loadTag[2];
  DList resources;        // SceneResource
  DList actors;           // SceneActor
  DList actorGroups;      // texts
  DList dispatchers;      // SceneDispatcher
  DList triggers;         // char[32]
  DList pendingPrograms;  // char[32]
  DList objects;          // SceneObject
  DList emitterDefs;      // PartEmitterDef
  DList fxGroups;         // FxGroupDef
  HashTable emitterDefsByName;  // name -> the definition in emitterDefs (borrowed)
  HashTable fxGroupsByName;     // name -> the group in fxGroups (borrowed)
  int state;
  uint64_t loadTime;
  int autoStart;
  // Not the scene's own: the definitions are borrowed from another record (SceneShareDefs).
  int sharedDefs;
  // Actor listeners registered by SceneStart and not yet known to be gone.
  int actorsRegistered;
};

// ---- Record and current scene -------------------------------------------------------------------

int SceneCreate(Scene** out);       // 0; SCENE_ERR_ARGS; SCENE_ERR_NO_MEMORY
int SceneInitRecord(Scene* scene);  // 0
int SceneFreeContents(Scene* scene);  // 0
int SceneDestroy(Scene* scene);     // 0; SCENE_ERR_ARGS
Scene* SceneGetCurrent();
void SceneSetCurrent(Scene* scene);
int SceneGetState(const Scene* scene);
// Gives scene the emitter definitions and effects groups of from, borrowed: freeing scene's
// contents leaves them to from. 0; SCENE_ERR_ARGS.
int SceneShareDefs(Scene* scene, const Scene* from);

// ---- Loading ------------------------------------------------------------------------------------

int SceneLoad(Scene* scene, const char* name, int withEmitters);
int SceneLoadPrograms(Scene* scene);
int SceneLoadStep(Scene* scene, int count);
int SceneListPrograms(const char* folder, DList* list);
// The load name of a resource entry's file text: after the last '/', before the first ".q7";
// empty without ".q7". out holds SCENE_FILE_SIZE characters.
void SceneLoadName(const char* file, char* out);

// ---- Running ------------------------------------------------------------------------------------

int SceneStart(Scene* scene);
int SceneEnd(Scene* scene, int fireEnd, int killObjects, int clearTriggers, int unloadResources);
int SceneKillObjects(Scene* scene);

// ---- Entries ------------------------------------------------------------------------------------

int SceneAddResource(Scene* scene, const SceneResource* entry);
int SceneRemoveResource(Scene* scene, const SceneResource* entry);
int SceneAddObject(Scene* scene, uint32_t objectId, const char* name, SceneObject** out);
void SceneFindNamedObj(const Scene* scene, const char* name, uint32_t* outId);
int SceneMatchObjs(const Scene* scene, const char* resName, int* outCount, int kill,
                   const char* eventName);
int SceneRebuildIndexes(Scene* scene);
const PartEmitterDef* SceneFindEmitterDef(const Scene* scene, const char* name);
const FxGroupDef* SceneFindFxGroup(const Scene* scene, const char* name);

// ---- Descriptions -------------------------------------------------------------------------------

#define SCENE_FOLDER "/q7/ordwyndata/etool2/scenes"
#define SCENE_EMITTER_FOLDER "/q7/ordwyndata/etool2/pemitters"
#define SCENE_EMITTER_FILE "/q7/ordwyndata/etool2/pemitters/pemitters.xml"
#define SCENE_PROGRAM_FOLDER "/q7/ordwyndata/eprograms"

int SceneReadXml(Scene* scene, const char* name, const char* path);
int SceneLoadEmitters(Scene* scene, const char* path);
int SceneReadEmitterList(Scene* scene, const char* text);
int SceneReadFxGroups(Scene* scene, const char* text);
int EmitterDefFromFields(const HashTable* fields, PartEmitterDef* def);
// The description text of an element tree (already deciphered), read into the scene as
// SceneReadXml reads its file; for the readers' own tests and fuzzing. 0 or SCENE_ERR_READ.
int SceneReadXmlText(Scene* scene, const char* name, const char* text, int length);

// ---- Actors -------------------------------------------------------------------------------------

int ActorOnTrigger(Trigger* trigger, TriggerEvent* listener);
struct Obj;
int ActorCreateDisplay(SceneActor* actor, Obj** out);
int ActorCreateObjGroup(SceneActor* actor);
int ActorCreateFxGroup(SceneActor* actor);

// ---- Services of the layers above ---------------------------------------------------------------

enum { SCENE_ADJ_VIOLENCE = 13 };
struct SceneHooks {
  // Game: the number of players when the scene was started (0 to 2).
  int (*playerCount)();
  // Adjustments: the value of an adjustment by id.
  int (*adjGet)(int id);
  // Effect planes of the scene: made at its start. 0.
  int (*createFxPlanes)(Scene* scene);
  // Sound: plays the named playlist at a world point (an effects group's sound member). 0, or
  // negative.
  int (*SndPlayAtPoint)(const char* name, const float* point);
};
// Each non-null member replaces its hook; null restores every default: no players, every
// adjustment 0, no effect planes, no sound.
void SceneSetHooks(const SceneHooks* hooks);
// The subsystem's services in the hook tables of the layers below, each table once; TriggersInit
// calls it.
void SceneInstallHooks();
const SceneHooks* SceneGetHooks();
