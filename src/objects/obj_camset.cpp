// Camera lenses from camera resources, with their path animations, and the distance from an
// object to its camera.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/qmath.h"
#include "objects/anim.h"
#include "objects/cam.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/xform.h"

namespace {

constexpr uint16_t kResLoop = 0x100;  // Res::dataFlags: the resource was loaded to loop
constexpr char kPathName[] = "cam";

bool IsAni(const N2* n) { return n && n->type == N2_OBJ && n->sub == OBJ_ANI; }

// Every animation child is stopped, loses its resources and is killed.
void KillPaths(ObjCam* cam) {
  if (!ObjHasKids(&cam->h.o.lnk)) return;
  for (N2* n = ObjKids(&cam->h.o)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!IsAni(n)) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    a->aniFlags |= ANIF_DONE;
    a->h.res = a->playRes = a->secondRes = nullptr;
    a->playKan = nullptr;
    ObjKill(&a->h.o);
  }
}

// The first animation child stays, its time offset cleared; every further one is killed.
ObjAniRes* KeepFirstPath(ObjCam* cam) {
  if (!ObjHasKids(&cam->h.o.lnk)) return nullptr;
  ObjAniRes* first = nullptr;
  for (N2* n = ObjKids(&cam->h.o)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!IsAni(n) || (n->flags & OBJF_KILLED)) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    if (!first) {
      first = a;
      first->timeOffset = 0;
    } else {
      ObjKill(&a->h.o);
    }
  }
  return first;
}

void Lens(ObjCam* cam, Res* res, const CamData* p, uint32_t flags) {
  float aspect = gObjHooks.screenAspect();
  if (!(aspect > 0)) aspect = kObjScreenAspect;
  cam->h.res = res;
  cam->camFlags = uint16_t((flags & ~uint32_t(CAMF_ORTHO)) | ((p->flags & CAMDATA_ORTHO) ? CAMF_ORTHO : 0));
  cam->orthoHalfWidth = p->orthoWidth * 0.5f;
  cam->orthoHalfHeight = cam->orthoHalfWidth / aspect;
  memcpy(cam->angles, p->angles, sizeof(cam->angles));
  memcpy(cam->position, p->position, sizeof(cam->position));
  snprintf(cam->lensName, sizeof(cam->lensName), "%.*s", int(sizeof(cam->lensName) - 1), res->name);
  cam->fov = p->fov;
  cam->nearClip = cam->nearClipRes = p->nearClip;
  cam->farClip = cam->farClipRes = p->farClip;
  if ((gObjHooks.renderFlags() & OBJ_RENDER_ROLL) || (cam->camFlags & CAMF_ROLL)) {
    float t = cam->orthoHalfWidth;
    cam->orthoHalfWidth = cam->orthoHalfHeight;
    cam->orthoHalfHeight = t;
    cam->fov *= aspect;
    ObjCamRollAngles(cam->angles);
    cam->aspect = 1.0f / aspect;
  } else {
    // Upright, the same frustum stands on its short side: as wide as the rolled one is high
    // (fov x aspect), and 1 / aspect times as high.
    cam->fov = 2.0f * std::atan(std::tan(cam->fov * aspect * 0.5f) / aspect);
    cam->aspect = aspect;
  }
  cam->tanHalfFov = std::tan(cam->fov * 0.5f);
  cam->tanHalfFovAspect = cam->tanHalfFov / aspect;
}

// The attached command text runs with the camera as owner, from a terminated copy.
void RunText(ObjCam* cam, const CamData* p) {
  if (!p->textLength || !p->text) return;
  size_t n = strnlen(p->text, p->textLength);
  char* text = static_cast<char*>(MemAlloc(n + 1));
  if (!text) return;
  memcpy(text, p->text, n);
  text[n] = 0;
  intptr_t run[16] = {16, 2};
  gObjHooks.execStringEx(&cam->h.o, run, nullptr, text);
  MemFree(text);
}

int NewPath(ObjCam* cam, ObjAniRes** out) {
  int r = ObjAllocT(out, OBJ_ANI, OBJA_UNLINKED);
  if (r < 0) return r;
  ObjAniRes* a = *out;
  snprintf(a->h.name, sizeof(a->h.name), "%s", kPathName);
  a->pose.scale[0] = a->pose.scale[1] = a->pose.scale[2] = 1;
  ObjCopyLevel(&a->h.o, &cam->h.o);
  NodeListAppend(ObjKids(&cam->h.o), &a->h.o.lnk);
  return 0;
}

void StartPath(ObjAniRes* a, Res* kan, uint32_t flags, float pathSpeed) {
  if (pathSpeed > 0) a->speed = 1.0f / pathSpeed;
  a->aniFlags = flags | ((kan->dataFlags & kResLoop) ? uint32_t(ANIF_LOOP) : 0u) | ANIF_START_SNAP;
  // The second set finds the first one's start pending and starts it at once.
  ObjAniSetRes(a, kan);
  ObjAniSetRes(a, kan);
  ObjAniEvaluate(a, kan, GameClockMsFloat);
  a->aniFlags |= ANIF_APPLIED;
}

}  // namespace

int ObjCamSet(ObjCam* cam, Res* res, uint32_t flags, float pathSpeed) {
  if (!cam) return CAM_CLEARED;
  cam->h.res = nullptr;
  if (!res) {
    memset(cam->lensName, 0, sizeof(cam->lensName));
    KillPaths(cam);
    return CAM_CLEARED;
  }
  if (res->lnk.sub != RES_CAMERA || !res->data) return CAM_ERR_RESOURCE;
  const auto* p = static_cast<const CamData*>(res->data);
  Lens(cam, res, p, flags);
  RunText(cam, p);
  ObjAniRes* path = KeepFirstPath(cam);
  Res* kan = (cam->camFlags & CAMF_FIXED) ? nullptr : gObjHooks.resFind(res->name, RES_KAN);
  if (kan && ObjHasKids(&cam->h.o.lnk)) {
    if (!path) {
      int r = NewPath(cam, &path);
      if (r < 0) return r;
    }
    StartPath(path, kan, flags, pathSpeed);
    return CAM_DONE;
  }
  if (path) {
    // A stale pose would go on placing the camera: it now stands where the lens puts it.
    path->h.res = nullptr;
    path->aniFlags &= ~ANIF_APPLIED;
  }
  return CAM_DONE;
}

float ObjCamDistance(Obj* obj) {
  if (!obj) return kObjCamNoCamera;
  Obj* c = ObjFindCam(obj);
  if (!c) c = ObjFindFirstCam();
  if (!c) return kObjCamNoCamera;
  float p[3];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, obj, nullptr, p, nullptr, nullptr);
  // The eye: the camera update keeps it from the transform chain, the view or the lens.
  return Vec3Distance(reinterpret_cast<ObjCam*>(c)->position, p);
}
