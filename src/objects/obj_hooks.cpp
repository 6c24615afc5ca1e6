// The services of the layers above the object tree, with the least each caller needs until the
// layer that owns the service installs its own.
#include "objects/obj_local.h"

namespace {

int LeastExecStringEx(Obj*, intptr_t*, void*, const char*) { return 0; }
int LeastExecObjString(ObjSeq*, void*, const char*) { return 0; }
int LeastSeqSignalEntry(void*, int, int, const char**) { return -1; }
int LeastSeqInfo(Res*, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  return 0;
}
int LeastSeqRun(ObjSeq*, void*, uint64_t) { return 1; }
Res* LeastResFind(const char*, int) { return nullptr; }
int LeastZero() { return 0; }
int LeastListRemove(int, Obj*) { return 0; }
void LeastObjVoid(Obj*) {}
int LeastObjZero(Obj*) { return 0; }
uint32_t LeastRenderFlags() { return 0; }
void LeastSndPlayVol(const char*, int) {}
void LeastSndPlayAtObject(const char*, uint32_t) {}
void LeastFxgroupLaunchAtNode(const char*, const char*, const float*, uint32_t) {}

const ObjHooks kLeast = {
    LeastExecStringEx, LeastExecObjString, LeastSeqSignalEntry, LeastSeqInfo, LeastSeqRun,
    LeastResFind,      LeastZero,          LeastListRemove,     LeastObjVoid, LeastZero,
    LeastObjZero,      LeastObjZero,       LeastObjVoid,        LeastObjVoid, nullptr,
    nullptr,           LeastRenderFlags,   LeastSndPlayVol,     LeastSndPlayAtObject,
    LeastFxgroupLaunchAtNode,
};

template <typename F>
void Take(F& slot, F fn) {
  if (fn) slot = fn;
}

}  // namespace

ObjHooks gObjHooks = kLeast;

void ObjSetHooks(const ObjHooks* h) {
  if (!h) {
    gObjHooks = kLeast;
    return;
  }
  Take(gObjHooks.execStringEx, h->execStringEx);
  Take(gObjHooks.execObjString, h->execObjString);
  Take(gObjHooks.seqSignalEntry, h->seqSignalEntry);
  Take(gObjHooks.seqInfo, h->seqInfo);
  Take(gObjHooks.seqRun, h->seqRun);
  Take(gObjHooks.resFind, h->resFind);
  Take(gObjHooks.drawListsInit, h->drawListsInit);
  Take(gObjHooks.drawListRemove, h->drawListRemove);
  Take(gObjHooks.deleteDisplayLists, h->deleteDisplayLists);
  Take(gObjHooks.camUtilInit, h->camUtilInit);
  Take(gObjHooks.particleEmitterFree, h->particleEmitterFree);
  Take(gObjHooks.physJointsRelease, h->physJointsRelease);
  Take(gObjHooks.smInstanceRelease, h->smInstanceRelease);
  Take(gObjHooks.fxplaneClear, h->fxplaneClear);
  Take(gObjHooks.probePreFrame, h->probePreFrame);
  Take(gObjHooks.strMove, h->strMove);
  Take(gObjHooks.renderFlags, h->renderFlags);
  Take(gObjHooks.sndPlayVol, h->sndPlayVol);
  Take(gObjHooks.sndPlayAtObject, h->sndPlayAtObject);
  Take(gObjHooks.fxgroupLaunchAtNode, h->fxgroupLaunchAtNode);
}

const ObjHooks* ObjGetHooks() { return &gObjHooks; }
