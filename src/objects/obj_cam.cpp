// Camera placement and matrices: each frame a camera takes its position and angles from its
// transform chain (or reads them back from a view it was given), then derives its view,
// placement, projection and view-projection matrices.
#include <cstring>

#include "core/qmath.h"
#include "core/wnd.h"
#include "objects/anim.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/xform.h"

namespace {

constexpr float kRollAngle = -1.57f;

// Angles read from a composed matrix are normalised into the camera's own convention: the
// camera's view builder turns by the negated angles the other way round.
void NormaliseAngles(float* a) {
  float m[9];
  Mat3FromEulerB(m, -a[0], -a[1], -a[2]);
  Mat3ToEuler(m, a);
  for (int i = 0; i < 3; i++) a[i] = -a[i];
}

void FromChain(ObjCam* cam, ObjAniRes* lookAt) {
  float X[12], p[3], a[3];
  int n = ObjGetWorldTransform(0, &cam->h.o, X, p, a, nullptr);
  if (n <= 0) {
    memset(cam->velocity, 0, sizeof(cam->velocity));
    return;
  }
  if (FrameStepMs != 0) {
    for (int i = 0; i < 3; i++) cam->velocity[i] = (p[i] - cam->position[i]) / float(FrameStepMs);
    if (lookAt) ObjAniVelocity(lookAt, cam->velocity, nullptr);
  }
  memcpy(cam->position, p, sizeof(p));
  NormaliseAngles(a);
  if ((gObjHooks.renderFlags() & OBJ_RENDER_ROLL) || (cam->camFlags & CAMF_ROLL)) ObjCamRollAngles(a);
  memcpy(cam->angles, a, sizeof(a));
}

// Angles and position read back from a view transform that someone else set.
void FromView(ObjCam* cam) {
  Mat3ToEuler(cam->view + 3, cam->angles);
  for (float& a : cam->angles) a = -a;
  float p[3] = {-cam->view[0], -cam->view[1], -cam->view[2]};
  Vec3RotateEuler(p, cam->angles);
  memcpy(cam->position, p, sizeof(p));
}

void Projection(ObjCam* cam) {
  WndState* s = WndGetState();
  bool ok = s && s->width > 0 && s->height > 0;
  float w = ok ? float(s->width) : 640.0f, h = ok ? float(s->height) : 480.0f;
  if ((cam->camFlags & CAMF_ORTHO) && (cam->camFlags & CAMF_PIXELS)) {
    Mat4Ortho(0, w - 1, h - 1, 0, 0, 1, cam->projection);
  } else if (cam->camFlags & CAMF_ORTHO) {
    float a = cam->orthoHalfWidth != 0 ? cam->orthoHalfWidth : w - 1;
    float b = cam->orthoHalfHeight != 0 ? cam->orthoHalfHeight : h - 1;
    Mat4Ortho(-a, a, -b, b, cam->nearClip, cam->farClip, cam->projection);
  } else {
    Mat4Perspective(cam->fov, cam->aspect, cam->nearClip, cam->farClip, cam->projection);
  }
}

ObjAniRes* LookAtAnimation(ObjCam* cam) {
  if (!ObjHasKids(&cam->h.o.lnk) || (cam->camFlags & CAMF_FIXED)) return nullptr;
  for (N2* n = ObjKids(&cam->h.o)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    if (a->h.res && a->h.res->lnk.sub == RES_KAN) return a;
  }
  return nullptr;
}

}  // namespace

void ObjCamRollAngles(float* a) {
  float roll[9], m[9];
  Mat3FromAxisAngle(roll, kRollAngle, 2);
  Mat3FromEulerB(m, -a[0], -a[1], -a[2]);
  Mat3Mul(m, roll, m);
  Mat3ToEuler(m, a);
  for (int i = 0; i < 3; i++) a[i] = -a[i];
}

int ObjCamPlace(ObjCam* cam, ObjAniRes* lookAt) {
  if (!cam) return 0;
  if (cam->camFlags & CAMF_FIXED) memset(cam->velocity, 0, sizeof(cam->velocity));
  else FromChain(cam, lookAt);
  if (cam->camFlags & CAMF_FROM_VIEW) FromView(cam);
  else XformCameraView(cam->view, cam->angles, cam->position, cam->eyeOffset[0], cam->eyeOffset[1]);
  return 0;
}

void ObjCamUpdate(ObjCam* cam) {
  if (!cam) return;
  ObjCamPlace(cam, LookAtAnimation(cam));
  XformInvert(cam->world, cam->view);
  XformToGL(cam->view, cam->viewMatrix);
  Projection(cam);
  if (Mat4Invert(cam->inverseProjection, cam->projection) < 0) {
    static const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(cam->inverseProjection, id, sizeof(id));
  }
  Mat4Mul(cam->viewProjection, cam->projection, cam->viewMatrix);
}
