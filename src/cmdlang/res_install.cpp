// Hands the resource tree and the command language to the layers below that need them: the object
// layer finds sequence resources, makes and renames records and reads a command's arguments
// through it, the state machines make, register and unload their records in it. The command
// words reach the object layer's animation control through their own hooks.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

Res* FindByNameType(const char* name, int type) { return ResFind(nullptr, name, type, nullptr); }

// The object utilities read a command's arguments with the context they are handed.
int GetParam(void* ctx, int kind, void* out) { return respGetParam(static_cast<RespCtx*>(ctx), kind, out); }
int GetArg(void* ctx, int letter, int size, void* out) {
  return respGetArg(static_cast<RespCtx*>(ctx), letter, size, out);
}
const char* StrVar(int n) { return respStrVar(n); }

void KeepFolders(Res* machines, Res* programs) {
  ResGetState()->smFolder = machines;
  ResGetState()->programsFolder = programs;
}

}  // namespace

void respInstallObjHooks();

void ResInstallHooks() {
  respInstallObjHooks();
  const ObjHooks obj = {
      .resFind = FindByNameType,
      .getParam = GetParam,
      .getArg = GetArg,
      .strVar = StrVar,
      .resAlloc = ResAlloc,
      .resFindByName = ResFindByName,
      .isWord = respIsWord,
  };
  ObjSetHooks(&obj);
  const SmResHooks sm = {
      .alloc = ResAlloc,
      .registerRes = ResRegister,
      .markUnload = ResMarkUnload,
      .find = FindByNameType,
      .setFolders = KeepFolders,
  };
  SmSetResHooks(&sm);
  ResSetReleaseHook(RES_PROGRAM, SmReleaseProgramRes);
  const RespHooks resp = {.aniControl = ObjAniControl};
  respSetHooks(&resp);
}
