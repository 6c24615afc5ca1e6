// Levels of detail, display flags by group name, and the option text of a display object's
// geometry.
#include <strings.h>

#include <cstdio>

#include "core/sys.h"
#include "objects/anim.h"
#include "objects/disp_local.h"
#include "objects/obj_local.h"

namespace {

// Gives a display object alternative meshes by distance, and changes or reads a display object's
// flags and option text. ObjAddLOD fills one level at a time in a single lod child, which MakeLod
// creates on first use and seeds with the object's own mesh and skeleton as level 0. That
// skeleton's joint count becomes the capacity which the skeletons of added levels must fit, so it
// is 0 for an object without one.
int MakeLod(ObjDisp* d, ObjLod** out) {
  *out = reinterpret_cast<ObjLod*>(ObjFindKid(&d->h.o, OBJ_LOD));
  if (*out) return 0;
  ObjLod* lod = nullptr;
  int r = ObjAllocT(&lod, OBJ_LOD, OBJA_UNLINKED);
  if (r < 0) return r;
  NodeListAppend(ObjKids(&d->h.o), &lod->h.o.lnk);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(&d->h.o));
  lod->level[0].distance = kLodDistances[0];
  lod->level[0].mesh = lod->mesh = RdD3Of(d);
  lod->level[0].skeleton = lod->skeleton = sk ? sk->h.res : nullptr;
  lod->jointCapacity = sk ? sk->jointCount : 0;
  *out = lod;
  return 0;
}

// The mesh's textures are resolved as though it were the object's geometry.
void BindMeshTextures(ObjDisp* d, Res* mesh) {
  Res* geometry = d->h.res;
  uint32_t list = d->rd.displayList;
  // The hook is handed only the object, so the mesh stands in as its resource during the call;
  // both fields must be put back afterwards.
  d->h.res = mesh;
  d->rd.displayList = 0;
  gObjHooks.bindTextures(&d->h.o, 0);
  d->h.res = geometry;
  d->rd.displayList = list;
}

void SetLevelSkeleton(ObjLod* lod, int level, Res* mesh) {
  ObjLodLevel& L = lod->level[level];
  Res* skel = RdFindBeside(mesh, mesh->name, RES_SKELETON);
  if (!skel) skel = gObjHooks.resFind(mesh->name, RES_SKELETON);
  auto* data = skel ? static_cast<SkData*>(skel->data) : nullptr;
  if (!data) return;
  SkInvertBindPose(data);
  // With a capacity of 20, a skeleton of 24 joints is refused and the level loses its mesh, though
  // ObjAddLOD still returns 0.
  if (data->jointCount > lod->jointCapacity) {
    SysLog("ObjAddLOD: level %d skeleton: %.16s too many joints\n", level, skel->name);
    SysLockup(RD_FAULT_LOD_JOINTS);
    L.distance = 0;
    L.mesh = nullptr;
    return;
  }
  L.skeleton = skel;
}

}  // namespace

int ObjAddLOD(ObjDisp* d, Res* mesh, int level) {
  if (!d || d->h.o.lnk.type != N2_OBJ || d->h.o.lnk.sub != OBJ_DISP) return OBJ_ERR_NOT_FOUND;
  // Set before the level is checked, so a level out of range, such as -1, just turns the flag on
  // and returns 0.
  d->dispFlags |= DISPF_LOD;
  if (level < 0 || level >= OBJ_LOD_LEVELS) return 0;
  if (!mesh || mesh->lnk.sub != RES_D3 || !mesh->data || !ObjHasKids(&d->h.o.lnk)) return OBJ_ERR_NOT_FOUND;
  ObjLod* lod = nullptr;
  int r = MakeLod(d, &lod);
  if (r < 0) return r;
  ObjLodLevel& L = lod->level[level];
  L.distance = kLodDistances[level];
  L.mesh = static_cast<const D3Data*>(mesh->data);
  BindMeshTextures(d, mesh);
  SetLevelSkeleton(lod, level, mesh);
  return 0;
}

int ObjDispSetFlagsByName(Obj* obj, const ObjDispFlagsOp* op) {
  if (!obj || !op || !op->name) return -1;
  if (obj->lnk.type != N2_OBJ || obj->lnk.sub != OBJ_DISP) return 0;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  if (strcasecmp(d->groupName, op->name) != 0) return 0;
  // From flags 5, bits 4 give 1 when clearing, and bits 2 give 7 when setting.
  d->dispFlags = op->clear ? d->dispFlags & ~op->bits : d->dispFlags | op->bits;
  return 0;
}

const char* ObjDispGetUserText(Obj* obj) {
  if (!obj || obj->lnk.type != N2_OBJ || obj->lnk.sub != OBJ_DISP) return nullptr;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  if (const D2Data* p = RdD2Of(d)) return p->optionText;
  if (const D3Data* p = RdD3Of(d)) return p->optionText;
  return nullptr;
}
