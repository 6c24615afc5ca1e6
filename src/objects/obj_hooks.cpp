// The services of the layers above the object tree, with the least each caller needs until the
// layer that owns the service installs its own.
#include "core/hooks.h"
#include "objects/col.h"
#include "objects/obj_local.h"

namespace {

// These two report 0 and leave their arguments alone, so an object's text counts as run although
// nothing happened.
int LeastExecStringEx(Obj*, intptr_t*, void*, const char*) { return 0; }
int LeastExecObjString(ObjSeq*, void*, const char*) { return 0; }
// Says out of range for whatever entry is asked for. The text pointer is not written, so a caller
// has to go by the return value before reading it.
int LeastSeqSignalEntry(void*, int, int, const char**) { return OBJ_SIGNAL_OUT_OF_RANGE; }
// The record is cleared as a whole, so no field keeps an earlier value. Unlike the other out
// parameters here, out is written without a null test and has to point to a record.
int LeastSeqInfo(Res*, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  return 0;
}
int LeastSeqRun(ObjSeq*, void*, uint64_t) { return 1; }
// With this in place ObjSwapGeometry finds neither a d2 nor a d3, returns UTIL_ERR_NOT_FOUND and
// leaves the object's geometry as it was.
Res* LeastResFind(const char*, int) { return nullptr; }
// Shared by the two set-up hooks, drawListsInit and camUtilInit; 0 lets them pass as done.
int LeastZero() { return 0; }
int LeastListRemove(int, Obj*) { return 0; }
// Shared by the hooks that only take an object and return nothing. ObjRelease and ObjSetGeometry
// call theirs without a null test, so an empty function has to stand here and not a null pointer.
void LeastObjVoid(Obj*) {}
int LeastObjZero(Obj*) { return 0; }
uint32_t LeastRenderFlags() { return 0; }
void LeastSndPlayVol(const char*, int) {}
void LeastSndPlayAtObject(const char*, uint32_t) {}
void LeastFxgroupLaunchAtNode(const char*, const char*, const float*, uint32_t) {}
int LeastListAdd(int, Obj*) { return 0; }
int LeastBindTextures(Obj*, int) { return 0; }
int LeastVideoPlanes(int, uint32_t*, int) { return 0; }  // no video: no planes
int LeastFxgroupCreate(const char*, Obj*, Obj** out, const float*, int) {
  // Cleared even though the call fails, so a caller that ignores the -1 holds null and not a
  // pointer left from before.
  if (out) *out = nullptr;
  return -1;  // no effect groups
}
void LeastSetLightValue(float) {}
// Serves both the standard and the overlay shader, so a caller gets null for either.
void* LeastShader() { return nullptr; }
// No trigger system: nothing can be fired, none is fired, none can be marked.
int LeastTrigFire(uint32_t, const char*) { return -1; }
int LeastTrigIsFired(uint32_t, const char*) { return 0; }
int LeastTrigMarkDone(uint32_t, const char*) { return -1; }
// No command being run: no arguments, no string registers.
int LeastGetParam(RespCtx*, int, void* out) {
  // Writes a whole pointer through out, whatever kind of argument was asked for, so out must have
  // room for one.
  if (out) *static_cast<void**>(out) = nullptr;
  return -1;
}
// Touches none of its arguments, unlike LeastGetParam: after the -1 the caller's storage still
// holds what it held before.
int LeastGetArg(RespCtx*, int, int, void*) { return -1; }
const char* LeastStrVar(int) { return nullptr; }
// No resource tree: nothing is made or found.
int LeastResAlloc(Res** out, int, size_t, int, const char*) {
  if (out) *out = nullptr;
  return -1;
}
Res* LeastResFindByName(N2*, const char*, int*, int) { return nullptr; }
// The strictest word: letters, digits and '_' only.
bool LeastIsWord(const char* text) {
  // Null and empty text are no word; without this test the loop would run zero times and let an
  // empty text pass.
  if (!text || !*text) return false;
  for (const char* p = text; *p; p++) {
    char c = *p;
    // Plain ranges keep the answer independent of the locale, and bytes above 127 fail whether
    // char is signed or not. "door_2" passes; "door-2" fails at the '-'.
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}
// ObjPlayRandomSound ignores this result: it still stores the sound it drew as the last one and
// returns its number, even though nothing is heard.
int LeastSndPlayNum(int) { return 0; }
int LeastVideoUnbind(const char*) { return 0; }  // no video is bound to anything
// No physics scene: nothing is added or joined.
int LeastPhysAddDynamic(Obj*, float) { return -1; }
int LeastPhysGroup(Obj*, int) { return -1; }
int LeastPhysJoint(Obj*, Obj*, float, float) { return -1; }
int LeastSceneCount(const char*) { return 0; }  // no current scene
float LeastScreenAspect() { return kObjScreenAspect; }
// Out takes three floats and is zeroed, so the point is defined, but only the -1 tells it from a
// real point at the origin.
int LeastUnproject(const float*, float* out) {
  if (out) out[0] = out[1] = out[2] = 0;
  return -1;  // no camera matrices
}
// No command language to run texts; every shader fits.
int LeastExecString(const char*) { return 0; }
int LeastRunTextFrom(Res*, const char*, const char**) { return 0; }
// Null here means no shader was picked, while the 0 of LeastCheckShaderData means the data fits;
// the two results must not be read alike.
Res* LeastPickShader(Res*) { return nullptr; }
int LeastCheckShaderData(const char*, Res*) { return 0; }
// No renderer, particles, zone sensors or physics scene: no slot to fill, nothing to advance,
// and no joint exists.
void LeastCamCopy(int, ObjCam*) {}
int LeastEmitterUpdate(PartEmitter*, float) { return 0; }
void LeastZoneSensor(Obj*) {}
int LeastHasJoint(Obj*) { return 0; }
// No font layer: no text can be made or measured.
int LeastCreateText(const char*, const char*, uint32_t, float, float, float, float, ObjStr** out) {
  if (out) *out = nullptr;
  return -1;
}
int LeastMeasureText(const char*, const char*, uint32_t, float, float, float* w, float* h, int) {
  // Width and height are each optional and set to 0, so a layout that ignores the -1 works with an
  // empty box instead of uninitialised floats.
  if (w) *w = 0;
  if (h) *h = 0;
  return -1;
}

// Designated initialisers have to follow the order in which ObjHooks declares its members, and a
// member left out becomes null without an error. That matters because callers such as ObjRelease
// call straight through the table. strMove is the one entry set to null here, so a call through it
// needs a null test first. probePreFrame is the one entry that names a function from outside this
// namespace instead of a least one.
const ObjHooks kLeast = {
    .execStringEx = LeastExecStringEx,
    .execObjString = LeastExecObjString,
    .seqSignalEntry = LeastSeqSignalEntry,
    .seqInfo = LeastSeqInfo,
    .seqRun = LeastSeqRun,
    .resFind = LeastResFind,
    .drawListsInit = LeastZero,
    .drawListRemove = LeastListRemove,
    .deleteDisplayLists = LeastObjVoid,
    .camUtilInit = LeastZero,
    .particleEmitterFree = LeastObjZero,
    .physJointsRelease = LeastObjZero,
    .smInstanceRelease = LeastObjVoid,
    .fxplaneClear = LeastObjVoid,
    .probePreFrame = ObjColaPreFrame,
    .strMove = nullptr,        // likewise: nothing moves
    .renderFlags = LeastRenderFlags,
    .sndPlayVol = LeastSndPlayVol,
    .sndPlayAtObject = LeastSndPlayAtObject,
    .fxgroupLaunchAtNode = LeastFxgroupLaunchAtNode,
    .drawListAdd = LeastListAdd,
    .bindTextures = LeastBindTextures,
    .attachAnimations = LeastObjZero,
    .videoPlaneTextures = LeastVideoPlanes,
    .fxgroupCreate = LeastFxgroupCreate,
    .setLightValue = LeastSetLightValue,
    .shaderStandard = LeastShader,
    .shaderOverlay = LeastShader,
    .trigFire = LeastTrigFire,
    .trigIsFired = LeastTrigIsFired,
    .trigMarkDone = LeastTrigMarkDone,
    .getParam = LeastGetParam,
    .getArg = LeastGetArg,
    .strVar = LeastStrVar,
    .resAlloc = LeastResAlloc,
    .resFindByName = LeastResFindByName,
    .isWord = LeastIsWord,
    .sndPlayNum = LeastSndPlayNum,
    .videoUnbind = LeastVideoUnbind,
    .physAddDynamic = LeastPhysAddDynamic,
    .physSetNonCollideGroup = LeastPhysGroup,
    .physJointCreate = LeastPhysJoint,
    .sceneCountMatches = LeastSceneCount,
    .screenAspect = LeastScreenAspect,
    .unprojectScreen = LeastUnproject,
    .execString = LeastExecString,
    .runTextFrom = LeastRunTextFrom,
    .resPickShader = LeastPickShader,
    .resCheckShaderData = LeastCheckShaderData,
    .camCopy = LeastCamCopy,
    .particleEmitterUpdate = LeastEmitterUpdate,
    .zoneSensorUpdate = LeastZoneSensor,
    .physXObjHasJoint = LeastHasJoint,
    .fontCreateTextEx = LeastCreateText,
    .fontMeasureText = LeastMeasureText,
};

}  // namespace

// Starts as a copy of the least table, so the object code can call its hooks before ObjSetHooks
// has run.
ObjHooks gObjHooks = kLeast;

// Hands HookInstall the live table, the least one, the caller's and then the members one by one. A
// hook added to ObjHooks has to be added both to kLeast and to this list, as a member not named
// here is not passed on.
void ObjSetHooks(const ObjHooks* h) {
  HookInstall(gObjHooks, kLeast, h, &ObjHooks::execStringEx, &ObjHooks::execObjString,
              &ObjHooks::seqSignalEntry, &ObjHooks::seqInfo, &ObjHooks::seqRun,
              &ObjHooks::resFind, &ObjHooks::drawListsInit, &ObjHooks::drawListRemove,
              &ObjHooks::deleteDisplayLists, &ObjHooks::camUtilInit,
              &ObjHooks::particleEmitterFree, &ObjHooks::physJointsRelease,
              &ObjHooks::smInstanceRelease, &ObjHooks::fxplaneClear, &ObjHooks::probePreFrame,
              &ObjHooks::strMove, &ObjHooks::renderFlags, &ObjHooks::sndPlayVol,
              &ObjHooks::sndPlayAtObject, &ObjHooks::fxgroupLaunchAtNode, &ObjHooks::drawListAdd,
              &ObjHooks::bindTextures, &ObjHooks::attachAnimations, &ObjHooks::videoPlaneTextures,
              &ObjHooks::fxgroupCreate, &ObjHooks::setLightValue, &ObjHooks::shaderStandard,
              &ObjHooks::shaderOverlay,
              &ObjHooks::trigFire, &ObjHooks::trigIsFired, &ObjHooks::trigMarkDone,
              &ObjHooks::getParam, &ObjHooks::getArg, &ObjHooks::strVar, &ObjHooks::resAlloc,
              &ObjHooks::resFindByName, &ObjHooks::isWord, &ObjHooks::sndPlayNum,
              &ObjHooks::videoUnbind, &ObjHooks::physAddDynamic,
              &ObjHooks::physSetNonCollideGroup, &ObjHooks::physJointCreate,
              &ObjHooks::sceneCountMatches, &ObjHooks::screenAspect, &ObjHooks::unprojectScreen,
              &ObjHooks::execString, &ObjHooks::runTextFrom, &ObjHooks::resPickShader,
              &ObjHooks::resCheckShaderData, &ObjHooks::camCopy, &ObjHooks::particleEmitterUpdate,
              &ObjHooks::zoneSensorUpdate, &ObjHooks::physXObjHasJoint,
              &ObjHooks::fontCreateTextEx, &ObjHooks::fontMeasureText);
}

// Gives the live table itself and not a copy, so a pointer kept by the caller shows hooks
// installed later too.
const ObjHooks* ObjGetHooks() { return &gObjHooks; }
