// Hands the resource tree and the command language to the layers below that need them: the
// object layer finds sequences and shaders, makes and finds records and runs command text
// through them, the state machines make, register and unload their records in the tree. The
// command words reach the object layer's animation control through their own hooks.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

Res* FindByNameType(const char* name, int type) { return ResFind(nullptr, name, type, nullptr); }

const char* StrVar(int n) { return respStrVar(n); }

void KeepFolders(Res* machines, Res* programs) {
  ResGetState()->smFolder = machines;
  ResGetState()->programsFolder = programs;
}

}  // namespace

void respInstallObjHooks();
void respInstallObjWords();

void ResInstallHooks() {
  respInstallObjHooks();
  respInstallObjWords();
  const ObjHooks obj = {
      .resFind = FindByNameType,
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
  };
  SmSetResHooks(&sm);
  ResSetReleaseHook(RES_PROGRAM, SmReleaseProgramRes);
  const RespHooks resp = {.aniControl = ObjAniControl};
  respSetHooks(&resp);
}
