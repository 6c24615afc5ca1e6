// Hands the resource tree and the command language to the layers below that need them: the
// object layer finds sequences and shaders, makes and finds records and runs command text
// through them, the state machines make, register, unload and load their records in the tree.
// The command words reach the object layer's animation control through their own hooks. Also
// the tree's own release steps of the types whose payload lives in the layers below, the
// command language's fix-ups, and the resource words of the dispatcher's table.
#include "cmdlang/obj_bind.h"
#include "cmdlang/rentex.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "cmdlang/resp_render.h"
#include "core/base/hash.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "objects/util.h"

namespace {

Res* FindByNameType(const char* name, int type) { return ResFind(nullptr, name, type, nullptr); }

const char* StrVar(int n) { return respStrVar(n); }

void KeepFolders(Res* machines, Res* programs) {
  ResGetState()->smFolder = machines;
  ResGetState()->programsFolder = programs;
}

// A freed group may be one of the engine's folders: neither the tree nor the state machines may
// go on naming it.
void ReleaseGroup(Res* res) {
  ResState* st = ResGetState();
  if (st->smFolder == res) st->smFolder = nullptr;
  if (st->programsFolder == res) st->programsFolder = nullptr;
  SmForgetFolder(res);
}

// A freed skeleton may be the payload a cached joint look-up remembers.
void ReleaseSkeleton(Res*) { SkelJointCacheClear(); }

void ReleaseMachine(Res* res) {
  if (SM_Machine* m = SmResMachine(res)) sm_machine_clear(m);
}

void ReleaseLookupHash(Res* res) {
  if (res->data) HashFree(static_cast<HashTable*>(res->data));
}

int LoadGroupByName(const char* name) {
  Res* group = nullptr;
  return ResLoadGroup(&group, name);
}

// The LOADSHADER action: a program and its shader object, as "loadshader" makes them.
int LoadShaderByName(const char* name) {
  Res* program = nullptr;
  return ShaderLoad(&program, name);
}

int AddByName(const char* name) { return ResAddByName(name, 0, 0, 0, nullptr); }

// The object layer's view of a compiled sequence. Offsets outside the text (a record that was not
// made by the compiler) make it no usable sequence.
int SeqInfo(Res* res, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  RespSeqHead h;
  if (!respSeqHead(res, &h)) return -1;
  if (!h.textSize || h.beforeAt >= h.textSize || h.cleanupAt >= h.textSize ||
      h.bodyAt >= h.textSize)
    return -1;
  const char* text = respSeqText(res);
  out->startText = h.beforeAt ? text + h.beforeAt : nullptr;
  out->killText = h.cleanupAt ? text + h.cleanupAt : nullptr;
  out->text = text + h.bodyAt;  // no body: the stored text from its start
  out->program = res->data;
  out->programFlags = h.flags;
  out->localsSize = h.localsSize;
  out->signalCount = h.signalCount;
  return 0;
}

// 1 once the text has finished, 0 while it runs or waits, or the run's error.
int SeqRun(ObjSeq* seq, void* program, uint64_t elapsedMs) {
  int r = ObjSeqRun(seq, program, elapsedMs);
  if (r < 0) return r;
  return (seq->seqFlags & SEQF_FINISHED) ? 1 : 0;
}

// The object layer's run record is the result block: the last command's value and object come
// back whole in its cells.
int ExecStringEx(Obj* owner, intptr_t* run, void*, const char* text) {
  return respExecStringEx(owner, run, nullptr, text, nullptr);
}

int ExecObjString(ObjSeq* seq, void*, const char* text) {
  return respExecObjString(seq ? &seq->h.o : nullptr, seq ? seq->h.res : nullptr, text);
}

enum { RW_KILL = 32, RW_LOAD = 39, RW_RESTAG = 104 };

}  // namespace

void ResInstallHooks() {
  respInstallSeqWord();
  respInstallObjWords();
  const ObjHooks obj = {
      .execStringEx = ExecStringEx,
      .execObjString = ExecObjString,
      .seqSignalEntry = respSeqSignalEntry,
      .seqInfo = SeqInfo,
      .seqRun = SeqRun,
      .resFind = FindByNameType,
      .bindTextures = ObjBindTextures,
      .attachAnimations = ObjAttachAnimations,
      .getParam = respGetParam,
      .getArg = respGetArg,
      .strVar = StrVar,
      .resAlloc = ResAlloc,
      .resFindByName = ResFindByName,
      .isWord = respIsWord,
      .execString = respExecString,
      .runTextFrom = respRunTextFrom,
      .resPickShader = ResPickShader,
      .resCheckShaderData = ResCheckShaderData,
  };
  ObjSetHooks(&obj);
  const SmResHooks sm = {
      .alloc = ResAlloc,
      .registerRes = ResRegister,
      .markUnload = ResMarkUnload,
      .find = FindByNameType,
      .setFolders = KeepFolders,
      .loadGroup = ResLoadGroup,
  };
  SmSetResHooks(&sm);
  ResSetReleaseHook(RES_GROUP, ReleaseGroup);
  ResSetReleaseHook(RES_SKELETON, ReleaseSkeleton);
  ResSetReleaseHook(RES_STATEMACHINE, ReleaseMachine);
  ResSetReleaseHook(RES_PROGRAM, SmReleaseProgramRes);
  ResSetReleaseHook(RES_LOOKUP_HASH, ReleaseLookupHash);
  ResInstallCmdFixups();
  respSetHandler(RW_KILL, respKill);
  respSetHandler(RW_LOAD, respLoad);
  respSetHandler(RW_RESTAG, respResTag);
  const SmActionHooks act = {
      .resLoadGroup = LoadGroupByName,
      .resAddByName = AddByName,
      .shaderLoad = LoadShaderByName,
      .runCF = resRunCF,
      .findKeyValue = respFindKeyValue,
  };
  SmSetActionHooks(&act);
  respRenderWordsInstall();
  respRenderTextureInstall();
  respLightWordsInstall();
  respDispInstall();
  respValueWordsInstall();
  respPhysXInstall();
  respFcInstall();
  respVideoWordsInstall();
  const RespHooks resp = {.aniControl = ObjAniControl};
  respSetHooks(&resp);
  respInstallAddWords();
}
