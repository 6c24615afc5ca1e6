// Cameras as the renderer uses them: loading one into GL for a pass with the viewport of its
// picture, the sphere-against-frustum test of culling, view depths, the fixed projections of the
// full-screen passes, the billboard, and the depth state an overlay layer takes from its camera.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/wnd.h"
#include "objects/xform.h"
#include "render/render.h"

namespace {

constexpr float kGizmoArrowSize = 1.0f;

// The window extents an orthographic camera with no half extents of its own stands for, as the
// camera update builds its projection.
void WindowExtents(float* w, float* h) {
  WndState* s = WndGetState();
  bool ok = s && s->width > 0 && s->height > 0;
  *w = ok ? float(s->width) : 640.0f;
  *h = ok ? float(s->height) : 480.0f;
}

// The rectangle (view x and y) an orthographic camera shows.
void OrthoBounds(const ObjCam* cam, float* x0, float* x1, float* y0, float* y1) {
  float w, h;
  if (cam->camFlags & CAMF_PIXELS) {
    // x from 0 to W - 1 rightwards, y from 0 to H - 1 downwards (view y = screen y).
    WindowExtents(&w, &h);
    *x0 = 0, *x1 = w - 1, *y0 = 0, *y1 = h - 1;
    return;
  }
  float hw = cam->orthoHalfWidth, hh = cam->orthoHalfHeight;
  if (hw == 0 || hh == 0) WindowExtents(&w, &h);
  if (hw == 0) hw = w - 1;
  if (hh == 0) hh = h - 1;
  *x0 = -hw, *x1 = hw, *y0 = -hh, *y1 = hh;
}

}  // namespace

float CamFrameAspect(const ObjCam* cam) {
  if (!cam) return 0;
  if (cam->camFlags & CAMF_ORTHO) {
    if (cam->camFlags & CAMF_PIXELS) return 0;
    float x0, x1, y0, y1;
    OrthoBounds(cam, &x0, &x1, &y0, &y1);
    return y1 > y0 ? (x1 - x0) / (y1 - y0) : 0;
  }
  return cam->aspect;
}

void CamViewport(const ObjCam* cam, int targetWidth, int targetHeight, int* out) {
  VidFitRect(targetWidth, targetHeight, CamFrameAspect(cam), out);
}

void CamToView(const ObjCam* cam, const float* p, float* out) {
  const float* v = cam->view;
  float x = v[3] * p[0] + v[6] * p[1] + v[9] * p[2] + v[0];
  float y = v[4] * p[0] + v[7] * p[1] + v[10] * p[2] + v[1];
  float z = v[5] * p[0] + v[8] * p[1] + v[11] * p[2] + v[2];
  out[0] = x, out[1] = y, out[2] = z;
}

void CamApply(ObjCam* cam, DrawState* ds) {
  int tw = 0, th = 0, vp[4];
  DrawBoundTargetSize(&tw, &th);
  CamViewport(cam, tw, th, vp);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixf(cam->projection);
  if (cam->camFlags & CAMF_ORTHO) ds->flags |= DRAWF_ORTHO;
  else ds->flags &= uint16_t(~DRAWF_ORTHO);
  float view[16];
  XformToGL(cam->view, view);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMultMatrixf(view);
  if (VidGetDisplayFlags() & VID_DISPLAY_GRID) {
    DrawGizmo(GIZMO_GRID, VidGetState()->gridCellSize);
    DrawGizmo(GIZMO_ARROWS, kGizmoArrowSize);
  }
  ds->pass++;
  ds->camera = cam;
}

int CamCullViewSphere(const ObjCam* cam, const float* v, float r) {
  if (v[2] > r - cam->nearClip) return -1;
  if (v[2] < -cam->farClip - r) return -1;
  float x0, x1, y0, y1;
  if (cam->camFlags & CAMF_ORTHO) {
    OrthoBounds(cam, &x0, &x1, &y0, &y1);
    x0 -= r, x1 += r, y0 -= r, y1 += r;
  } else {
    float ly = std::fabs(v[2] * cam->tanHalfFov) + r;
    float lx = ly * cam->aspect;
    x0 = -lx, x1 = lx, y0 = -ly, y1 = ly;
  }
  if (v[1] > y1 || v[1] < y0) return -1;
  if (v[0] > x1 || v[0] < x0) return -1;
  return 0;
}

int CamCullSphere(const ObjCam* cam, const float* centre, float radius, float* outView) {
  float v[3];
  CamToView(cam, centre, v);
  if (outView) outView[0] = v[0], outView[1] = v[1], outView[2] = v[2];
  return CamCullViewSphere(cam, v, radius);
}

float CamViewDepth(const ObjCam* cam, Obj* obj) {
  float p[3] = {0, 0, 0};
  if (obj && obj->lnk.sub == OBJ_DISP) {
    const ObjRenderData& rd = reinterpret_cast<ObjDisp*>(obj)->rd;
    const float* t = rd.matrixValid ? rd.world : rd.boundCentre;
    p[0] = t[0], p[1] = t[1], p[2] = t[2];
  } else if (obj) {
    float x[12];
    ObjGetWorldTransform(0, obj, x, p, nullptr, nullptr);
  }
  float v[3];
  CamToView(cam, p, v);
  return v[2];
}

static void FixedOrtho(double right, double top) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, right, 0, top, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
}

void DrawSetFullscreenOrtho() { FixedOrtho(1, 1); }
void DrawSetPixelOrtho(int width, int height) { FixedOrtho(width, height); }

void DrawPushBillboard() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) m[4 * c + r] = c == r ? 1.0f : 0.0f;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(m);
}

void DrawDepthStateForCamera(const ObjCam* cam) {
  if (cam->camFlags & CAMF_NO_DEPTH) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
  }
  if (cam->camFlags & CAMF_CLEAR_DEPTH) glClear(GL_DEPTH_BUFFER_BIT);
}
