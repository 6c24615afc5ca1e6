// The services the actions take from the layers above, with the least each needs until its
// layer installs its own, and the helpers every action file shares.
#include <cstdio>

#include "core/hooks.h"
#include "objects/actions/sm_act_local.h"

namespace {

// No resource loader, shader loader or command files: every load fails.
int LeastLoad(const char*) { return -1; }
// The buffer is emptied even though the lookup fails, so a caller that ignores the result reads an
// empty string.
int LeastKeyValue(const char*, const char*, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  return -1;
}
// No sound, effects or post effects: nothing plays, launches or blends.
int LeastName(const char*) { return 0; }
int LeastVolume(const char*, int, float) { return -1; }
int LeastLaunch(Obj*, Obj*, int) { return 0; }
int LeastLaunchAt(const char*, const float*, Obj*) { return 0; }
int LeastLaunchRvel(const char*, const float*, const GunHitRecord*, int) { return 0; }
int LeastPostFx(const char*, float) { return 0; }
// An empty string, not null, so the result can be read as text without a test.
const char* LeastBasePreset() { return ""; }
// No scene is current: nothing matches, no actor has an id.
int LeastSceneMatch(const char*, int, const char*) { return 0; }
// Zero is the id that Actor takes as "not found", so SendActorEvent fails and KillActor kills
// nothing.
uint32_t LeastSceneId(const char*) { return 0; }
void LeastInt(int) {}
void LeastFloat(float) {}
void LeastVoid() {}
// No player is in the game.
int LeastPlaying(int) { return 0; }
int LeastSlotWord(int) { return 0; }
void LeastTapout(Proc*) {}
const HashTable* LeastTable() { return nullptr; }
void LeastCamMotion(const float*) {}
float LeastDamage(int) { return 1.0f; }
void LeastReticle(Obj*) {}
// The point is zeroed along with the failure, so no uninitialised coordinates reach the caller.
int LeastAim(int, float* xy) {
  if (xy) xy[0] = xy[1] = 0;
  return -1;
}

// Handlers call hooks without testing for null, so every member needs an entry here: one left out
// would be a null pointer. Designated initialisers must also keep the order in which the struct
// declares its members.
const SmActionHooks kLeast = {
    .resLoadGroup = LeastLoad,
    .resAddByName = LeastLoad,
    .shaderLoad = LeastLoad,
    .runCF = LeastLoad,
    .findKeyValue = LeastKeyValue,
    .kfxPlayName = LeastName,
    .kfxStopName = LeastName,
    .sndSetVolumeByName = LeastVolume,
    .sndSetTracksVolume = LeastVolume,
    .fxgroupLaunch = LeastLaunch,
    .fxgroupLaunchAt = LeastLaunchAt,
    .fxgroupLaunchRvel = LeastLaunchRvel,
    .postFxSelect = LeastPostFx,
    .postFxBasePreset = LeastBasePreset,
    .sceneMatchObjs = LeastSceneMatch,
    .sceneObjIdByName = LeastSceneId,
    .setSceneLightsOff = LeastInt,
    .setGameSpeed = LeastFloat,
    .sceneHook = LeastVoid,
    .playerIsPlaying = LeastPlaying,
    .playerSlotLastWord = LeastSlotWord,
    .tapoutEntry = LeastTapout,
    .gameConf = LeastTable,
    .damageTemplates = LeastTable,
    .setGunSpeed = LeastFloat,
    .gunSetCamMotion = LeastCamMotion,
    .setProjLightGroup = LeastInt,
    .weaponDamage = LeastDamage,
    .reticleCallback = LeastReticle,
    .aimPoint = LeastAim,
    .setShotLight = LeastInt,
};

}  // namespace

// Starts as a copy of the defaults, so actions can run before any layer has installed its hooks.
SmActionHooks gSmAct = kLeast;

void SmSetActionHooks(const SmActionHooks* h) {
  // HookInstall learns of the hooks through this list, so a new member has to be added here as
  // well as to kLeast.
  HookInstall(gSmAct, kLeast, h, &SmActionHooks::resLoadGroup, &SmActionHooks::resAddByName,
              &SmActionHooks::shaderLoad, &SmActionHooks::runCF, &SmActionHooks::findKeyValue,
              &SmActionHooks::kfxPlayName, &SmActionHooks::kfxStopName,
              &SmActionHooks::sndSetVolumeByName, &SmActionHooks::sndSetTracksVolume,
              &SmActionHooks::fxgroupLaunch, &SmActionHooks::fxgroupLaunchAt,
              &SmActionHooks::fxgroupLaunchRvel, &SmActionHooks::postFxSelect,
              &SmActionHooks::postFxBasePreset, &SmActionHooks::sceneMatchObjs,
              &SmActionHooks::sceneObjIdByName, &SmActionHooks::setSceneLightsOff,
              &SmActionHooks::setGameSpeed, &SmActionHooks::sceneHook,
              &SmActionHooks::playerIsPlaying, &SmActionHooks::playerSlotLastWord,
              &SmActionHooks::tapoutEntry, &SmActionHooks::gameConf,
              &SmActionHooks::damageTemplates, &SmActionHooks::setGunSpeed,
              &SmActionHooks::gunSetCamMotion, &SmActionHooks::setProjLightGroup,
              &SmActionHooks::weaponDamage, &SmActionHooks::reticleCallback,
              &SmActionHooks::aimPoint, &SmActionHooks::setShotLight);
}

// Points at the live table and not at a copy, so a later install shows through a pointer obtained
// earlier.
const SmActionHooks* SmGetActionHooks() { return &gSmAct; }

namespace smact {

// Handlers return this result directly, so a failed load is not reported as an error. A Sleep in a
// class without MSLEEP goes straight on without waiting.
int Load(SM_Instance* inst, uns32 id, const char* name, const void* arg, uns32 size) {
  // A class without the instruction passes the line over, as it would an unknown word.
  return sm_load_instruction(inst, id, name, arg, size) == SM_OK ? kJumped : kDone;
}

int LoadJump(SM_Instance* inst, uns32 id, const char* label) {
  DNDataSmallString target = {};
  // The target starts as zeros and its last byte is never written, so an overlong label is cut but
  // still terminated. A null label leaves the target empty.
  if (label) strncpy(target.string, label, sizeof(target.string) - 1);
  return Load(inst, id, id == SM_GOSUB ? "GOSUB" : "GOTO", &target, sizeof(target));
}

// The table is fetched on each call, so a newly installed one applies from the next read.
int ConfInt(const char* key, int def) { return CfgGetInt(gSmAct.gameConf(), key, def); }
float ConfFloat(const char* key, float def) { return CfgGetFloat(gSmAct.gameConf(), key, def); }

static bool TemplateKey(char* key, size_t size, const char* templ, const char* suffix) {
  int n = snprintf(key, size, "%s%s", templ, suffix);
  // snprintf returns the length it needed, so n equal to size or above means the key was cut. With
  // 80 bytes, 79 characters fit. A cut key is refused because it might match a different entry.
  return n > 0 && size_t(n) < size;
}

float TemplateFloat(const char* templ, const char* suffix, float def) {
  char key[80];
  // A key that does not fit gives the default, just as a missing one does.
  return TemplateKey(key, sizeof(key), templ, suffix) ? CfgGetFloat(gSmAct.damageTemplates(), key, def)
                                                      : def;
}

const char* TemplateText(const char* templ, const char* suffix) {
  char key[80];
  if (!TemplateKey(key, sizeof(key), templ, suffix)) return nullptr;
  const char* v = CfgGetString(gSmAct.damageTemplates(), key, nullptr);
  // An empty value is treated like a missing one, so callers need only test for null.
  return v && v[0] ? v : nullptr;
}

N2* LightGroupHead(int n) {
  if (n < 0 || n > kGlobalLightGroup) return nullptr;
  // Slot 0 holds the global group and the numbered ones follow it: 0 maps to slot 1, 201 to slot
  // 202, and 202 back to slot 0.
  return gObjWorld.lightGroup[n == kGlobalLightGroup ? 0 : n + 1];
}

}  // namespace smact

int SmWaitedTooLong(const SM_Instance* inst) {
  // Reaching the limit exactly is not yet too long, and a null instance never is. The cast makes a
  // negative setting a huge limit: -1 becomes 4294967295.
  return inst && inst->instrMs > uns32(smact::ConfInt("MAX_WAITFOR_TIME", SM_MAX_WAITFOR_MS)) ? 1 : 0;
}
