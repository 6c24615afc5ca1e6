// The engine's state-machine actions: the argument structures of the general-purpose,
// scene-dispatch, particle and destructable tables, the records the gun shell hands the
// destructables, the services of the layers above that the actions reach through one hook table,
// and the entry that gives the engine classes their tables.
//
// data/ordwyndata/eheaders/core_statemachines_datatypes.h declares every argument structure here
// with the same members in the same order; static_asserts in sm_act_tables.cpp tie the two, and a
// test compares the parsed header with these layouts member by member.
#pragma once
#include <cstdint>

#include "core/base/hash.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/sm.h"

// ---- Argument structures --------------------------------------------------------------------------

enum { SM_LIST_NAMES = 10, SM_BRANCH_PATH = 256, SM_REQUEST_PATH = 128 };

struct SM_Name { char name[32]; };
struct SM_Speed { float speed; };
struct SM_Flag { int on; };
struct SM_Frame { int frame; };  // 16-ms ticks
struct SM_Time { float ms; };
struct SM_Channel { int channel; };
struct SM_intAB { int a; int b; };

// Program flow, events and kills.
struct SM_RunProgram_Params { char program[32]; int wait; uns32 contextId; };
struct SM_RunProgWithParamsPtr_Params {
  char program[32];
  int wait;
  int free;
  void* params;
  uns32 contextId;
};
struct SM_SleepRnd_Params { int ticksA; int ticksB; };
struct SM_GosubRnd_Params { char labels[SM_LIST_NAMES][32]; };
struct SM_BrOnFlag_Params { char path[SM_BRANCH_PATH]; int value; char label[32]; };
struct SM_BrOnTrig_Params { char trigger[32]; char label[32]; };
struct SM_SendActorEvent_Params { char actor[32]; char event[32]; };
struct SM_ActorNames_Params { char names[SM_LIST_NAMES][32]; };
// The request EA_GET_SM_PARAM answers, handed over as an event's data.
struct SM_ParamRequest {
  char path[SM_REQUEST_PATH];
  char typeName[32];
  void* dest;
  int len;
};

// Motion, appearance, attachment and sound.
struct SM_Move_Params { float x, y, z; float speed; int absolute; float distance; };
struct SM_MoveTo_Params {
  int movePos;
  float x, y, z;
  int dur, easeIn, easeOut;  // ticks
  int rotate;
  float ax, ay, az;          // degrees
  int rotDur, rotEaseIn, rotEaseOut;
  int unused;
  float startPos[3];
  float startAng[3];
};
enum { SM_OUTLINE_VALUES = 9 };
struct SM_SetOutline_Params { int on; float values[SM_OUTLINE_VALUES]; };
struct SM_OV_Params { int useX; float x; int useY; float y; int useZ; float z; int add; };
struct SM_OV_Bounds_Params { int setLower; int setUpper; float x, y, z; };
struct SM_OVRand_Params {
  int useX, randSignX;
  float minX, maxX;
  int useY, randSignY;
  float minY, maxY;
  int useZ, randSignZ;
  float minZ, maxZ;
  int add;
};
struct SM_Blend_Params { int mode; float alpha; int relative; };
struct SM_SndPlayRnd_Params { int sounds[10]; };
struct SM_SndPlayNameVol_Params { char name[32]; int volume; };
struct SM_SndVolAdjustName_Params { char name[32]; int volume; float time; };
struct SM_SndVolAdjCMask_Params { char mask[32]; int volume; float time; };
struct SM_AttachLight_Params { char light[32]; char joint[32]; float speed; };
struct SM_AttachFXGroup_Params {
  char group[32];
  char joint[32];
  int useOffset;
  int skin;
  float offset[3];
  int option;
};
struct SM_KillFXGroup_Params { char group[32]; int ownOnly; };
struct SM_CreateFXGroup_Params { char group[32]; };

// Waits.
struct SM_WaitForTrigger_Params { char trigger[32]; float timeout; int fireOnTimeout; };
struct SM_WaitForActor_Params {
  char names[SM_LIST_NAMES][32];
  float timeout;
  int forceKill;
  int forceKillStarted;
};
struct SM_WaitForBr_Params {
  float timeout;
  char names[SM_LIST_NAMES][32];
  char labelDone[32];
  char trigger[32];
  char labelTrigger[32];
  int forceKill;
  int fireOnTimeout;
  int forceKillStarted;
};
struct SM_WaitFor_Params {
  float timeout;
  char names[SM_LIST_NAMES][32];
  int forceKill;
  int forceKillStarted;
};

// Destructables.
struct SM_Destruct_SetDam_Params { char piece[32]; int stage; };

// Scene dispatch.
struct SM_Create_Params { char name[32]; };
struct SM_Cam_GMotion_Params { float extents[4]; };
struct SM_PostFx_Params { char preset[32]; float blendTime; };
struct SM_MoveCamera_Params {
  int movePos;
  float x, y, z;
  int dur, easeIn, easeOut;
  int rotate;
  float ax, ay, az;
  int rotDur, rotEaseIn, rotEaseOut;
  float startPos[3];
  float startAng[3];
};
struct SM_GlobalAmbient_Params { int on; float r, g, b, intensity; };
// Colour, intensity, the two cone values, the linear and quadratic attenuation, and the
// intensity of the "_sp" partner.
struct SM_GunLightsOn_Params {
  float r, g, b;
  float intensity;
  float cone[2];
  float attenuation[2];
  float partnerIntensity;
};

// Cameras, splines and animations.
struct SM_AniSeq_Params { char seq[32]; int wait; uns32 seqId; };
struct SM_Camera_Params { char cam[32]; float value; };
struct SM_CamSpline2_Params { char kan[32]; float speed; int loop; };
struct SM_Spline_Params { char kan[32]; float speed; int loop; int ground; int killOwner; };
struct SM_Channel_Blend { float weight; float time; };
struct SM_Channel_BlendMode { int f0, f1, f2, f3; };
struct SM_BAN_Params { char ban[32]; float speed; int loop; int bridge; int snap; int sync; };
struct SM_tBAN_Params {
  char ban[32];
  float speed;
  float time;  // ticks
  int loop, bridge, snap, sync;
};
struct SM_BanBlend_Params { char ban[32]; int restartTime; float blendTime; };

// ---- Records of the gun shell and the damage event ------------------------------------------------

// The event data of "shot", "grenade" and "missile": only these members are read here.
struct GunHitRecord {
  uint8_t tag;        // copied into explosions
  int32_t weapon;     // weapon kind, the index of the damage table
  float point[3];
  float direction[3];
  Obj* object;        // the object hit
};
enum { GUN_EXPLOSION_MISSILE = 8, GUN_EXPLOSION_GRENADE = 3, GUN_WEAPON_KINDS = 6 };
// The event data of "splashDam".
struct GunExplosionRecord {
  uint8_t tag;
  float point[3];
  int32_t kind;       // GUN_EXPLOSION_MISSILE, anything else a grenade
  const GunHitRecord* hit;  // whose object is the one struck directly
};

enum { SM_DAMAGE_HIT = 0, SM_DAMAGE_SPLASH = 1 };
enum { SM_DAMAGE_RESULT_HIT = 0, SM_DAMAGE_RESULT_STAGE = 1, SM_DAMAGE_RESULT_DESTROYED = 2 };
// The event a destructable sends its receiver. A native record: the design's 36 bytes assume
// 4-byte pointers; here the pointers are the machine's.
struct SM_DamageEvent {
  int32_t kind;          // SM_DAMAGE_*
  uint32_t ownerId;
  uint32_t hitObjectId;
  int32_t pieceIndex;
  int32_t result;        // SM_DAMAGE_RESULT_*
  const GunHitRecord* hit;
  const GunExplosionRecord* explosion;
  float damage;
  void* params;          // the destructable's parameter block
};

// ---- Services of the layers above ---------------------------------------------------------------
// The command language, sound, effects, scenes, renderer, game and gun shell install these; the
// defaults are the least the actions need: loads fail, effects and sounds do nothing, no scene is
// current, no player is in the game, the configuration tables are empty.

struct SmActionHooks {
  // Command language: a resource group loaded, resources added to the world as objects ("group.
  // name"), a shader program loaded, a command file run: negative on failure. The value of a key
  // in a resource's text (respFindKeyValue): its length, or -1.
  int (*resLoadGroup)(const char* name);
  int (*resAddByName)(const char* name);
  int (*shaderLoad)(const char* name);
  int (*runCF)(const char* name);
  int (*findKeyValue)(const char* text, const char* key, char* out, int size);
  // Sound: every playlist of that name at full volume; its players stopped; the volume of the
  // tracks playing a playlist, or of a hex track mask, set or ramped over time.
  int (*kfxPlayName)(const char* name);
  int (*kfxStopName)(const char* name);
  int (*sndSetVolumeByName)(const char* name, int volume, float time);
  int (*sndSetTracksVolume)(const char* mask, int volume, float time);
  // Effects: an effect group object launched; a named group launched at a point (link: the
  // object it stays with, or null); at a hit with a relative velocity, linked to the object hit
  // when link is set.
  int (*fxgroupLaunch)(Obj* group, Obj* target, int options);
  int (*fxgroupLaunchAt)(const char* name, const float* point, Obj* link);
  int (*fxgroupLaunchRvel)(const char* name, const float* point, const GunHitRecord* hit, int link);
  // Post effects: a preset selected with a blend time; the remembered base preset.
  int (*postFxSelect)(const char* name, float blendTime);
  const char* (*postFxBasePreset)();
  // Scenes, on the current scene: the objects whose resource name matches counted, each killed
  // (kill) or sent the event action (event non-null); the id of the live object of that name.
  int (*sceneMatchObjs)(const char* pattern, int kill, const char* event);
  uint32_t (*sceneObjIdByName)(const char* name);
  // Renderer: the scene-lights-off flag.
  void (*setSceneLightsOff)(int off);
  // Game: the frame-time factor; the scene hook of the scene INIT; whether player 0 or 1 is in
  // the game; the last word of the player's slot record; the tap-out process entry; the
  // "gameconf.txt" and "dtemplates.txt" tables (null: empty).
  void (*setGameSpeed)(float factor);
  void (*sceneHook)();
  int (*playerIsPlaying)(int index);
  int (*playerSlotLastWord)(int index);
  void (*tapoutEntry)(Proc* proc);
  const HashTable* (*gameConf)();
  const HashTable* (*damageTemplates)();
  // Gun shell: its speed factor, the aim-driven camera motion (four extents), the light group
  // of its projectiles, the damage of a weapon kind, the per-frame reticle callback (called with
  // its callback object, whose SmPlayerCallback::player is 1 or 2), and a player's aim point on
  // the screen (0, or negative when there is none).
  void (*setGunSpeed)(float factor);
  void (*gunSetCamMotion)(const float* extents);
  void (*setProjLightGroup)(int group);
  float (*weaponDamage)(int kind);
  void (*reticleCallback)(Obj* callback);
  int (*aimPoint)(int player, float* xy);
  // The shot light's switch: on with the gun lights, off when they go.
  void (*setShotLight)(int on);
};
// Each non-null member replaces its hook; null restores every default.
void SmSetActionHooks(const SmActionHooks* hooks);
const SmActionHooks* SmGetActionHooks();

// A callback object (kind 5) that carries a player number.
struct SmPlayerCallback {
  ObjFunc f;
  int32_t player;
};

// ---- Tables and operations ------------------------------------------------------------------------

// The rows of the four engine tables, for the tests and the vocabulary.
const SM_ActionDef* SmGPActionRows(int* count);
const SM_ActionDef* SmSceneActionRows(int* count);
const SM_ActionDef* SmParticleActionRows(int* count);
const SM_ActionDef* SmDestructActionRows(int* count);
// Hands the four tables to the set-up (SmSetActionTable); call before SmInit.
void SmInstallEngineActions();

// Replace a context's current instruction by RUN_PROGRAM of that name, or by
// RUN_PROGRAM_WITH_PARAMS_PTR with the context's own parameter block. 0, or SM_ERR_FAILED.
int SmLoadRunProgram(ObjExeContext* ctx, const char* program);
int SmLoadRunProgramWithParams(ObjExeContext* ctx, const char* program);
// The factor of one part of MOVE_TO and MOVE_CAMERA at ms into the instruction: the linear
// progress over dur ticks times a quarter-sine ease-in over easeIn ticks; over the last easeOut
// ticks a quarter-sine ease-out from the value reached there, exactly 1 from the end of the
// duration on (and for dur <= 0).
float SmMoveFactor(uns32 ms, int dur, int easeIn, int easeOut);
// 1 when the current instruction has run longer than MAX_WAITFOR_TIME (default 60000 ms).
int SmWaitedTooLong(const SM_Instance* inst);

// The configuration defaults.
enum {
  SM_FORCEKILL_DELAY_MS = 15000,  // WAITFOR_TIMEOUT_FORCEKILL_DELAY
  SM_MAX_WAITFOR_MS = 60000,      // MAX_WAITFOR_TIME
  SM_TICK_MS = 16,
};
