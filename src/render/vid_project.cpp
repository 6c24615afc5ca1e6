// Conversions between world and screen points through the matrices of the frame's camera, kept
// as GLU takes them, and the copy of a camera into a render list.
#include <GL/glu.h>

#include <cstring>

#include "core/wnd.h"
#include "render/render.h"

namespace {

// Beside the display settings' viewport (set with the camera: the camera's picture on the
// screen), the matrices of the frame's camera, its proportions and the second viewport.
struct Projection {
  double view[16];
  double projection[16];
  float frameAspect;      // CamFrameAspect of the frame's camera
  int secondViewport[4];  // VidSetViewport's
};

Projection gVid;

int* StoredViewport() { return VidGetState()->viewport; }

enum { SCREEN_UNIT = 10 };  // VidProjectScreen works in units of ten pixels

// The camera's picture in a viewport of a tenth of the screen mode's size; the height of that
// screen in *rows.
void ScreenViewport(int* vp, int* rows) {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  *rows = h / SCREEN_UNIT;
  VidFitRect(w / SCREEN_UNIT, *rows, gVid.frameAspect, vp);
}

int ScreenRows() {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  return h;
}

void Zero(float* out) { out[0] = out[1] = out[2] = 0; }

// Screen y counts from the top of the whole screen (rows high), of which the viewport may be a
// part.
int Project(const float* world, const int* vp, int rows, float* out) {
  double x, y, z;
  if (gluProject(world[0], world[1], world[2], gVid.view, gVid.projection, vp, &x, &y, &z) != GL_TRUE) {
    Zero(out);
    return -1;
  }
  out[0] = float(x);
  out[1] = float(rows - y - 1);
  out[2] = float(z);
  return 0;
}

int Unproject(const float* screen, const int* vp, int rows, float* out) {
  double x, y, z;
  double wy = double(rows) - screen[1] - 1;
  if (gluUnProject(screen[0], wy, screen[2], gVid.view, gVid.projection, vp, &x, &y, &z) != GL_TRUE) {
    Zero(out);
    return -1;
  }
  out[0] = float(x);
  out[1] = float(y);
  out[2] = float(z);
  return 0;
}

}  // namespace

int VidSetViewport(int x, int y, int width, int height) {
  int* v = gVid.secondViewport;
  v[0] = x, v[1] = y, v[2] = width, v[3] = height;
  return 0;
}

void VidSetCamera(const ObjCam* cam) {
  if (!cam) return;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  gVid.frameAspect = CamFrameAspect(cam);
  VidFitRect(w, h, gVid.frameAspect, StoredViewport());
  for (int i = 0; i < 16; i++) {
    gVid.projection[i] = cam->projection[i];
    gVid.view[i] = cam->viewMatrix[i];
  }
}

void VidCaptureMatrices() {
  glGetIntegerv(GL_VIEWPORT, StoredViewport());
  glGetDoublev(GL_PROJECTION_MATRIX, gVid.projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, gVid.view);
}

int VidProject(const float* world, float* out) { return Project(world, StoredViewport(), ScreenRows(), out); }
int VidUnproject(const float* screen, float* out) {
  const int* vp = gVid.secondViewport;
  return Unproject(screen, vp, vp[1] + vp[3], out);
}
int VidUnprojectStored(const float* screen, float* out) {
  return Unproject(screen, StoredViewport(), ScreenRows(), out);
}

int VidProjectScreen(const float* world, float* out) {
  int vp[4], rows = 0;
  ScreenViewport(vp, &rows);
  return Project(world, vp, rows, out);
}

int VidUnprojectScreen(const float* screen, float* out) {
  int vp[4], rows = 0;
  ScreenViewport(vp, &rows);
  return Unproject(screen, vp, rows, out);
}

int CamCopy(RenderList* list, const ObjCam* cam) {
  if (!list || !cam) return DRAW_ERR_ARG;
  memcpy(&list->camera, cam, sizeof(ObjCam));
  ObjCam& c = list->camera;
  // The copy has no child list in front of it and belongs to no list: nothing may follow its
  // links or take it for a member of the tree.
  c.h.o.lnk.next = c.h.o.lnk.prev = nullptr;
  c.h.o.lnk.flags = 0;
  c.h.o.flags = 0;
  c.h.o.oid = 0;
  c.h.link2.next = c.h.link2.prev = nullptr;
  return 0;
}
