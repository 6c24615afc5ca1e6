// Hands the resource tree to the layers below that need it: the object layer finds sequence
// resources through it, the state machines make, register and unload their records in it. The
// command words reach the object layer's animation control through their own hooks.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

Res* FindByNameType(const char* name, int type) { return ResFind(nullptr, name, type, nullptr); }

void KeepFolders(Res* machines, Res* programs) {
  ResGetState()->smFolder = machines;
  ResGetState()->programsFolder = programs;
}

}  // namespace

void respInstallObjHooks();

void ResInstallHooks() {
  respInstallObjHooks();
  const ObjHooks obj = {.resFind = FindByNameType};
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
