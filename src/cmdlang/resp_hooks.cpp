// The services of the layers above that the command words call, with the least each caller needs
// until the layer that owns the service installs its own.
#include "cmdlang/resp.h"
#include "core/hooks.h"

namespace {

// Holds the one table of service functions through which command words reach the clock, sound,
// physics, video, fonts and timed events. It starts as a copy of built-in defaults, and
// respSetHooks installs a higher layer's functions over it. Callers fetch the table with
// respGetHooks and call its entries without testing them for null, as the trigger word does. A few
// defaults keep what they are given in plain globals, so that a later read returns it; the others
// do nothing and report failure or nothing done.
uint32_t gFrameFlags;  // the display callback's pause bits until the game keeps its own
int gFrameClockMs;

// The meaning of value depends on op: for RESP_CLOCK_SET it is the time itself, for RESP_CLOCK_GET
// the address of a uint32_t to fill. Setting 1500 and then getting writes 1500 through that
// address. A get with 0 stores nothing, and other operations change nothing; the result is 0 in
// each case.
int LeastClockOp(int op, intptr_t value) {
  if (op == RESP_CLOCK_SET) gFrameClockMs = int(value);
  if (op == RESP_CLOCK_GET && value) *reinterpret_cast<uint32_t*>(value) = uint32_t(gFrameClockMs);
  return 0;
}
uint32_t LeastGetFrameFlags() { return gFrameFlags; }
// The whole word is replaced, so a caller that changes one bit must read the flags first and write
// the others back with it.
void LeastSetFrameFlags(uint32_t f) { gFrameFlags = f; }
void LeastGunSpeed(int, float) {}
int LeastSndNum(int) { return 0; }
int LeastSndNumVol(int, int) { return 0; }
// Fills both the load and the unload entry for sound banks, which share this signature.
int LeastSndName(const char*) { return 0; }
int LeastSndVolume(int) { return 0; }
// The output is cleared as well as -1 returned, so a caller that looks only at the object does not
// pick up a stale pointer.
int LeastAniControl(Obj*, Res*, int, int, Obj** out) {
  if (out) *out = nullptr;
  return -1;
}
// The uint32_t output is left untouched, so it means nothing after a -1.
int LeastInputCount(int, uint32_t*) { return -1; }  // no input state: nothing breaks a wait
// No fonts: no text object can be laid out.
int LeastFontCreateText(const char*, const char*, int, float, float, Obj** out) {
  if (out) *out = nullptr;
  return -1;
}
// No timed events: nothing is registered and nothing cancelled.
int LeastTeventObjSignal(const char*, Obj*, int, int) { return 0; }
int LeastTeventCancelObjSignal(const char*, Obj*, int) { return 0; }
// The 0 returned here and by the signal default is not a usable id: TriggerSeq and TriggerSignal
// store only ids above 0, so the script's slot stays 0.
int LeastTeventStartSeq(const char*, const char*, int) { return 0; }
int LeastTeventCancelStartSeq(const char*, const char*) { return 0; }
int LeastTeventAddRes(const char*, const char*, const char*) { return 0; }
int LeastTeventKillObj(const char*, uint32_t) { return 0; }
// No physics scene: nothing is added.
int LeastPhysAddStatic(Obj*) { return 0; }
int LeastPhysAddDynamic(Obj*, float) { return 0; }
int LeastPhysAddStaticParts(Obj*, int, float) { return 0; }
int LeastPhysSetMaterial(Obj*, float, float, float) { return 0; }
int LeastCheckGl(const char*) { return 0; }
// The name is written without a null test, so the caller must pass a valid pointer. It gets 0
// along with the error code, which leaves no old buffer name behind.
int LeastBufferUpload(int, const void*, size_t, uint32_t* name) {  // no renderer: no buffers
  *name = 0;
  return RESP_BUFFER_NO_NAME;
}
void LeastBufferDelete(uint32_t) {}
void LeastCountBuffers(int, int) {}
// Unlike the buffer default, this one accepts a null output pointer.
int LeastShaderLoad(Res** out, const char*) {
  if (out) *out = nullptr;
  return -1;
}
// The fog values are kept here until a renderer keeps them.
float gFog[6];
// Copies exactly six floats, so the caller's array must hold at least that many. The values are
// copied, and the array may be reused afterwards.
void LeastFogSet(const float* v) {
  for (int i = 0; i < 6; i++) gFog[i] = v[i];
}
// Before the first set this yields six zeros, because gFog has static storage.
void LeastFogGet(float* v) {
  for (int i = 0; i < 6; i++) v[i] = gFog[i];
}
// The output array is not written; a caller must go by the count of 0 and not read the entries.
int LeastPlanes(uint32_t, uint32_t*, int) { return 0; }  // no video is shown
int LeastSplineSpeed(const char*, Obj*, float) { return 0; }  // no timed events: never fires
// The display flags are kept here until a renderer keeps them; the other settings go nowhere.
uint32_t gDisplayFlags;
// Reads 0 until flags are first set. This word is separate from gFrameFlags, and setting one does
// not affect the other.
uint32_t LeastGetDisplayFlags() { return gDisplayFlags; }
void LeastSetDisplayFlags(uint32_t f) { gDisplayFlags = f; }
void LeastDisplayValue(int, int) {}
void LeastFindName(const char*) {}
// Both outputs are written without a test, so neither pointer may be null.
void LeastTextureCounts(int32_t* count, int32_t* bytes) { *count = *bytes = 0; }
// The text buffer is not written, not even with a terminator, so only the returned 0 tells the
// caller that it holds no list.
int LeastListBanks(char*, int) { return 0; }  // no sound layer: no banks to list
// No physics world: "physx" changes nothing.
int LeastGravity(float, float, float) { return 0; }
// One function stands in for three entries with the same signature: adding a simple body, damping
// and velocity magnitude.
int LeastPhysObjFloat(Obj*, float) { return 0; }
int LeastPhysObj(Obj*) { return 0; }
int LeastPhysObjInt(Obj*, int) { return 0; }
int LeastPhysObjVec(Obj*, float, float, float) { return 0; }
int LeastPhysReset() { return 0; }
// No video module: no object has a video.
int LeastVideoAttach(const char*) { return -1; }
// With no handle ever given out, the play, ready and end-text defaults below ignore the handle
// they receive.
void* LeastVideoFind(const char*) { return nullptr; }
void LeastVideoPlay(void*, uint32_t) {}
void LeastVideoReady(void*) {}
void LeastVideoEndText(void*, const char*) {}
// Linking fails with -1 like attaching, while the scan below returns 0, an empty result and not an
// error.
int LeastVideoLink(const char*, const char*) { return -1; }
int LeastVideoScan(const char*) { return 0; }

// Designated initialisers have to follow the order in which RespHooks declares its members. A new
// service needs a default here and its member in the list in respSetHooks; without the default its
// pointer would be null unless the struct supplies one, and callers do not test for that.
const RespHooks kLeast = {
    .gameClockOp = LeastClockOp,
    .getFrameFlags = LeastGetFrameFlags,
    .setFrameFlags = LeastSetFrameFlags,
    .setGunSpeed = LeastGunSpeed,
    .sndPlayNum = LeastSndNum,
    .sndPlayNumVol = LeastSndNumVol,
    .sndLoadBank = LeastSndName,
    .sndUnloadBank = LeastSndName,
    .sndSetVolume = LeastSndVolume,
    .aniControl = LeastAniControl,
    .inputCount = LeastInputCount,
    .fontCreateText = LeastFontCreateText,
    .teventObjSignal = LeastTeventObjSignal,
    .teventCancelObjSignal = LeastTeventCancelObjSignal,
    .teventStartSeq = LeastTeventStartSeq,
    .teventCancelStartSeq = LeastTeventCancelStartSeq,
    .teventAddRes = LeastTeventAddRes,
    .teventKillObj = LeastTeventKillObj,
    .physAddStatic = LeastPhysAddStatic,
    .physAddDynamic = LeastPhysAddDynamic,
    .physAddStaticParts = LeastPhysAddStaticParts,
    .physSetMaterial = LeastPhysSetMaterial,
    .checkGlError = LeastCheckGl,
    .bufferUpload = LeastBufferUpload,
    .bufferDelete = LeastBufferDelete,
    .countBuffers = LeastCountBuffers,
    .shaderLoadProgram = LeastShaderLoad,
    .fogSet = LeastFogSet,
    .fogGet = LeastFogGet,
    .videoPlaneTextures = LeastPlanes,
    .teventSetSplineSpeed = LeastSplineSpeed,
    .getDisplayFlags = LeastGetDisplayFlags,
    .setDisplayFlags = LeastSetDisplayFlags,
    .setDisplayValue = LeastDisplayValue,
    .setFindName = LeastFindName,
    .textureCounts = LeastTextureCounts,
    .sndListBanks = LeastListBanks,
    .physSetGravity = LeastGravity,
    .physAddSimple = LeastPhysObjFloat,
    .physRemove = LeastPhysObj,
    .physSetNonCollideGroup = LeastPhysObjInt,
    .physSetDamping = LeastPhysObjFloat,
    .physSetVelocity = LeastPhysObjVec,
    .physSetVelocityMagnitude = LeastPhysObjFloat,
    .physReset = LeastPhysReset,
    .videoAttach = LeastVideoAttach,
    .videoFind = LeastVideoFind,
    .videoPlay = LeastVideoPlay,
    .videoReady = LeastVideoReady,
    .videoSetEndText = LeastVideoEndText,
    .videoSetObjectTexture = LeastVideoLink,
    .videoScanObjects = LeastVideoScan,
};

// The live table is a separate, writable copy. kLeast stays const, so the defaults remain at hand
// for every later install.
RespHooks gHooks = kLeast;

}  // namespace

// HookInstall receives the live table, the defaults, the caller's table and the members to handle.
// The members are listed by hand, so one added to RespHooks is not covered until it is named here
// too.
void respSetHooks(const RespHooks* h) {
  HookInstall(gHooks, kLeast, h, &RespHooks::gameClockOp, &RespHooks::getFrameFlags,
              &RespHooks::setFrameFlags, &RespHooks::setGunSpeed, &RespHooks::sndPlayNum,
              &RespHooks::sndPlayNumVol, &RespHooks::sndLoadBank, &RespHooks::sndUnloadBank,
              &RespHooks::sndSetVolume, &RespHooks::aniControl, &RespHooks::inputCount,
              &RespHooks::fontCreateText, &RespHooks::teventObjSignal,
              &RespHooks::teventCancelObjSignal, &RespHooks::teventStartSeq,
              &RespHooks::teventCancelStartSeq, &RespHooks::teventAddRes,
              &RespHooks::teventKillObj, &RespHooks::physAddStatic, &RespHooks::physAddDynamic,
              &RespHooks::physAddStaticParts, &RespHooks::physSetMaterial,
              &RespHooks::checkGlError, &RespHooks::bufferUpload, &RespHooks::bufferDelete,
              &RespHooks::countBuffers, &RespHooks::shaderLoadProgram, &RespHooks::fogSet,
              &RespHooks::fogGet, &RespHooks::videoPlaneTextures, &RespHooks::teventSetSplineSpeed,
              &RespHooks::getDisplayFlags, &RespHooks::setDisplayFlags,
              &RespHooks::setDisplayValue, &RespHooks::setFindName, &RespHooks::textureCounts,
              &RespHooks::sndListBanks, &RespHooks::physSetGravity, &RespHooks::physAddSimple,
              &RespHooks::physRemove, &RespHooks::physSetNonCollideGroup,
              &RespHooks::physSetDamping, &RespHooks::physSetVelocity,
              &RespHooks::physSetVelocityMagnitude, &RespHooks::physReset,
              &RespHooks::videoAttach, &RespHooks::videoFind, &RespHooks::videoPlay,
              &RespHooks::videoReady, &RespHooks::videoSetEndText,
              &RespHooks::videoSetObjectTexture, &RespHooks::videoScanObjects);
}

// The address is the same for the whole run, but the entries behind it can change with
// respSetHooks. Code that saves a single function pointer from the table would go on calling the
// old one after an install.
const RespHooks* respGetHooks() { return &gHooks; }
