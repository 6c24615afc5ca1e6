// Stand-in display-resource instantiation: makes the bare part group (kind 1) of a group resource
// found by name, named, with its group name, flags and draw order, placed by the anchor or at the
// "3dz" marker, with its "parts" group and, when asked and the group has a skeleton of its name,
// a skeleton child and joint-animation channel 0. It builds no geometry (kind 0 gives -1), no
// parts, sequence, program, collision child or shader.
#include <cstdio>

#include "objects/anim.h"
#include "objects/control.h"
#include "objects/dispres.h"
#include "objects/obj_local.h"

namespace {

void Place(Obj* o, N2* anchor, int insert) {
  if (anchor) {
    if (insert) NodeListInsertAfter(anchor, &o->lnk);
    else NodeListAppend(anchor, &o->lnk);
    return;
  }
  N2* mark = gObjWorld.mark3dz ? &gObjWorld.mark3dz->h.o.lnk : nullptr;
  if (!mark) NodeListAppend(&gObjWorld.root, &o->lnk);
  else if (insert) NodeListInsertAfter(mark, &o->lnk);
  else NodeListAppend(mark, &o->lnk);
}

int Skeleton(ObjDisp* d, Res* skel, int channel) {
  const auto* data = static_cast<const SkData*>(skel->data);
  ObjSk* sk = nullptr;
  int r = ObjSkAlloc(&sk, data->jointCount, OBJA_UNLINKED);
  if (r < 0) return r;
  sk->h.res = skel;
  NodeListAppend(ObjKids(&d->h.o), &sk->h.o.lnk);
  return channel ? ObjAddAniChannel(sk, skel, 0) : 0;
}

}  // namespace

int ObjCreateDispRes(int kind, const char* objName, const char* resName, const char* groupName,
                     uint32_t dispFlags, int, N2* anchor, int insert, const char*, int drawOrder,
                     int skinned, int channel, int, int, const char*, const char*, const char*, int,
                     ObjDisp** outDisp, ObjSeq**, ObjVel**, ObjColr**, ObjAniRes**, uint32_t* outId) {
  Res* group = resName ? gObjHooks.resFind(resName, RES_GROUP) : nullptr;
  if (kind != DISP_KIND_GROUP || !group) return OBJ_ERR_NOT_FOUND;
  ObjEnsureWorld();
  ObjDisp* d = nullptr;
  int r = ObjAllocT(&d, OBJ_DISP, OBJA_UNLINKED | OBJA_KIDS | OBJA_KIDS_FIRST);
  if (r < 0) return r;
  snprintf(d->h.name, sizeof(d->h.name), "%s", objName ? objName : group->name);
  snprintf(d->groupName, sizeof(d->groupName), "%s", groupName ? groupName : "");
  d->h.res = group;
  d->dispKind = DISP_KIND_GROUP;
  d->dispFlags = dispFlags | 0x8 | 0x10;
  d->drawGroup = uint8_t(drawOrder);
  Place(&d->h.o, anchor, insert);
  ObjGrp* parts = nullptr;
  r = ObjAllocT(&parts, OBJ_GRP, OBJA_UNLINKED | OBJA_KIDS);
  if (r < 0) return r;
  snprintf(parts->h.name, sizeof(parts->h.name), "parts");
  NodeListAppend(ObjKids(&d->h.o), &parts->h.o.lnk);
  Res* skel = skinned ? gObjHooks.resFind(group->name, RES_SKELETON) : nullptr;
  if (skel && skel->data) {
    d->dispFlags |= DISPF_SKINNED;
    Skeleton(d, skel, channel);
  }
  if (outDisp) *outDisp = d;
  if (outId) *outId = d->h.o.oid;
  return 0;
}
