// Gizmos: the immediate-mode shapes that make invisible things visible (axes, arrows, the ground
// grid, a sphere, markers of object placements), the drawing routines of the compiled-in resource
// image, and the conversions between eye-space depth and window depth of a perspective camera.
#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

#include "cmdlang/res.h"
#include "core/qmath.h"
#include "render/render.h"

namespace {

constexpr float kRadToDeg = 180.0f / kMathPi;

enum { NUB_KINDS = 8 };

void Rgb(int r, int g, int b) { glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b)); }
void Line(float x0, float y0, float z0, float x1, float y1, float z1) {
  glVertex3f(x0, y0, z0);
  glVertex3f(x1, y1, z1);
}

void Axes(float s, const int (*colours)[3]) {
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  Rgb(colours[0][0], colours[0][1], colours[0][2]);
  Line(0, 0, 0, s, 0, 0);
  Rgb(colours[1][0], colours[1][1], colours[1][2]);
  Line(0, 0, 0, 0, s, 0);
  Rgb(colours[2][0], colours[2][1], colours[2][2]);
  Line(0, 0, 0, 0, 0, s);
  glEnd();
}

// One arrow along an axis: the shaft, then two crossing heads back to the tip.
void Arrow(int axis, float s) {
  const float q = 0.25f * s, t = 0.75f * s;
  // Along the axis, then the two axes the heads open in, in the order the arrows are drawn.
  static const int kHeads[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  float tip[3] = {0, 0, 0}, head[3];
  tip[axis] = s;
  glBegin(GL_LINE_STRIP);
  glVertex3f(0, 0, 0);
  glVertex3fv(tip);
  for (int h = 0; h < 2; h++) {
    for (float sign : {1.0f, -1.0f}) {
      head[0] = head[1] = head[2] = 0;
      head[axis] = t;
      head[kHeads[axis][h]] = sign * q;
      glVertex3fv(head);
    }
    glVertex3fv(tip);
  }
  glEnd();
}

void Arrows(float s) {
  glDisable(GL_TEXTURE_2D);
  Rgb(255, 0, 0);
  Arrow(0, s);
  Rgb(0, 255, 0);
  Arrow(1, s);
  Rgb(0, 0, 255);
  Arrow(2, s);
}

void Grid(float s) {
  glDisable(GL_TEXTURE_2D);
  int n = VidGetState()->gridCells;
  if (n <= 0) n = 1;
  float half = s * float(n) / 2;
  Rgb(190, 190, 190);
  glBegin(GL_LINES);
  for (int i = 0; i <= n; i++) {
    float h = -half + float(i) * s;
    Line(-half, 0, h, half, 0, h);
    Line(h, 0, -half, h, 0, half);
  }
  float c = s / (2 * float(n));
  Rgb(255, 255, 255);
  Line(-c, 0, 0, c, 0, 0);
  Line(0, 0, -c, 0, 0, c);
  Line(0, -c, 0, 0, c, 0);
  glEnd();
}

// For each band a quad strip from longitude 2 pi down to 0, the upper point before the lower.
void Sphere(float s) {
  const float (*band)[18][3] = ResGetState()->unitSphere;
  for (int b = 0; b < 4; b++) {
    glBegin(GL_QUAD_STRIP);
    for (int k = 8; k >= 0; k--) {
      for (int p = 0; p < 2; p++) {
        const float* u = band[b][2 * k + p];
        glNormal3fv(u);
        glVertex3f(s * u[0], s * u[1], s * u[2]);
      }
    }
    glEnd();
  }
}

// ---- The marker routine ----------------------------------------------------------------------------

void Rotate(const float* a) {
  if (a[2] != 0) glRotatef(a[2] * kRadToDeg, 0, 0, 1);
  if (a[1] != 0) glRotatef(a[1] * kRadToDeg, 0, 1, 0);
  if (a[0] != 0) glRotatef(a[0] * kRadToDeg, 1, 0, 0);
}

void OntoVel(const ObjVel* v, bool withScale) {
  glTranslatef(v->translation[0], v->translation[1], v->translation[2]);
  Rotate(v->angles);
  if (withScale && (v->velFlags & VELF_SCALE)) glScalef(v->scale[0], v->scale[1], v->scale[2]);
}

void OntoAni(const ObjAniRes* a) {
  glTranslatef(a->pose.translation[0], a->pose.translation[1], a->pose.translation[2]);
  Rotate(a->pose.angles);
}

bool IsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }

// From n on along its list, the first member of that kind.
N2* NextOfKind(N2* n, int kind) {
  for (; n && n->type != N2_HEAD; n = n->next)
    if (IsKind(n, kind)) return n;
  return nullptr;
}

// The skeleton met first at the object's level, and the placement after it (its root
// animation or a position object).
void OntoSkeleton(Obj* obj) {
  N2* sk = NextOfKind(&obj->lnk, OBJ_SK);
  if (!sk) return;
  for (N2* n = sk->next; n && n->type != N2_HEAD; n = n->next) {
    if (IsKind(n, OBJ_ANI)) return OntoAni(reinterpret_cast<ObjAniRes*>(n));
    if (IsKind(n, OBJ_VEL)) return OntoVel(reinterpret_cast<ObjVel*>(n), true);
  }
}

void OntoFirstVel(Obj* obj) {
  if (Obj* v = ObjFindVel(obj)) OntoVel(reinterpret_cast<ObjVel*>(v), false);
}

// A small solid ball in a colour of its own; the next textured object binds its texture again.
void Ball(DrawState* ds, int r, int g, int b) {
  glShadeModel(GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  if (ds) {
    ds->shadeModel = GL_FLAT;
    ds->textureEnable = ds->lighting = ds->colourMaterial = 0;
    ds->boundTexture = ds->texture0 = 0;
  }
  Rgb(r, g, b);
  DrawGizmo(GIZMO_SPHERE, 0.2f);
}

// The position object a kind-5 marker points along: the object itself or the one it lies under.
const ObjVel* OwnVel(Obj* obj) {
  if (IsKind(&obj->lnk, OBJ_VEL)) return reinterpret_cast<ObjVel*>(obj);
  N2* parent = ObjGetParent(&obj->lnk);
  return IsKind(parent, OBJ_VEL) ? reinterpret_cast<ObjVel*>(parent) : nullptr;
}

void Pointer(Obj* obj) {
  const ObjVel* v = OwnVel(obj);
  if (!v) return;
  float a[3];
  Vec3DirToAngles(v->velocity, a);
  glPushMatrix();
  glTranslatef(v->translation[0], v->translation[1], v->translation[2]);
  Rotate(a);
  Rgb(0, 255, 255);
  DrawGizmo(GIZMO_LINE, 1);
  glPopMatrix();
}

int MarkerKind(Obj* obj) {
  if (!obj || ObjValidate(obj, OBJ_FUNC) < 0) return 0;
  int kind = reinterpret_cast<ObjFunc*>(obj)->number;
  return kind > NUB_KINDS ? 0 : kind;
}

void Pushed(void (*onto)(Obj*), Obj* obj, int gizmo, float size) {
  glPushMatrix();
  onto(obj);
  DrawGizmo(gizmo, size);
  glPopMatrix();
}

}  // namespace

void DrawGizmo(int kind, float s) {
  static const int kAxes[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  static const int kDimAxes[3][3] = {{190, 50, 50}, {50, 190, 50}, {50, 50, 190}};
  glFrontFace(GL_CCW);
  switch (kind) {
    case GIZMO_AXES: Axes(s, kAxes); break;
    case GIZMO_ARROWS: Arrows(s); break;
    case GIZMO_GRID: Grid(s); break;
    case GIZMO_DIM_AXES: Axes(0.25f * s, kDimAxes); break;
    case GIZMO_SPHERE: Sphere(s); break;
    case GIZMO_LINE:
      glBegin(GL_LINES);
      Line(0, 0, 0, 0, 0, s);
      glEnd();
      break;
    case GIZMO_POINTER:
      Rgb(255, 0, 0);
      DrawGizmo(GIZMO_SPHERE, s / 8);
      glDisable(GL_TEXTURE_2D);
      Rgb(0, 0, 255);
      Arrow(2, s);
      break;
    default: break;
  }
  Rgb(255, 255, 0);
}

void GizmoAxis() { DrawGizmo(GIZMO_ARROWS, 1); }

void GizmoQuads() {
  struct V {
    float x, y, z, u, v;
  };
  static const V kQuads[12] = {
      {-2, 1, 0, 0, 0},          {0, 1, 0, 1, 0},         {0, -1, 0, 1, 1},
      {-2, -1, 0, 0, 1},         {-1, 3.5f, -1, 0, 0},    {1, 3.5f, -1, 0.1f, 0},
      {1, 1.5f, -1, 0.1f, 0.1f}, {-1, 1.5f, -1, 0, 0.1f}, {1, -1, 0, 0, 0},
      {1, 1, 0, 0, 1},           {2.41421f, 1, -1.41421f, 1, 1}, {2.41421f, -1, -1.41421f, 1, 0},
  };
  glBegin(GL_QUADS);
  for (const V& p : kQuads) {
    glTexCoord2f(p.u, p.v);
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
}

void GizmoNub(Obj* obj, DrawState* ds) {
  switch (MarkerKind(obj)) {
    case 0: DrawGizmo(GIZMO_DIM_AXES, 1); break;
    case 1: Pushed(OntoSkeleton, obj, GIZMO_ARROWS, 1); break;
    case 2: Pushed(OntoFirstVel, obj, GIZMO_ARROWS, 1); break;
    case 3: DrawGizmo(GIZMO_ARROWS, 5); break;
    case 4: Ball(ds, 255, 0, 0); break;
    case 5: Pointer(obj); break;
    case 6: Ball(ds, 0, 115, 28); break;
    case 7: Ball(ds, 255, 114, 0); break;
    case 8: Pushed(OntoFirstVel, obj, GIZMO_POINTER, 1); break;
    default: break;
  }
}

int DrawRegisterRoutines(DrawRoutineAddFn add) {
  if (!add) return 0;
  add("axis", GizmoAxis);
  add("quads", GizmoQuads);
  add("nub", reinterpret_cast<void (*)()>(GizmoNub));
  return 3;
}

// ---- Camera depth ----------------------------------------------------------------------------------

void CamDepthConstants(const ObjCam* cam, float* outA, float* outB) {
  float n = cam->nearClip, f = cam->farClip;
  if (outA) *outA = n * f / (f - n);
  if (outB) *outB = 0.5f * (f + n) / (f - n) + 0.5f;
}

float CamDepthFromEye(float z, const ObjCam* cam) {
  float a, b;
  CamDepthConstants(cam, &a, &b);
  return a * (1 / z) + b;
}

float CamEyeFromDepth(float d, const ObjCam* cam) {
  float a, b;
  CamDepthConstants(cam, &a, &b);
  return a / (d - b);
}

int CamAdded(Obj*) { return 0; }
