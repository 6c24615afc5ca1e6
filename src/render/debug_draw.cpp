// Collision probes, convex hulls, skinned collision meshes, outlines and light markers drawn in
// the current camera's space for inspection. The debug collision flags of the display settings
// say what is drawn.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <initializer_list>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/payload.h"
#include "objects/xform.h"
#include "render/debug.h"
#include "render/draw.h"
#include "render/vid.h"

namespace {

// Turns collision objects and their data into immediate-mode GL geometry. DrawDebugColliders picks
// the route by display kind and resource type, the object routines find the shown collision child
// and push the object's matrix when it is valid, and the path ends in DrawDebugHull for rigid data
// or DrawDebugSkinnedCollider for data bound to joints. Those two start from MeshState and set the
// front polygon mode back to filled after drawing. Probes, the quad and the light marker stand
// apart: they read no debug flags and draw straight into the current matrix.
constexpr float kRadToDeg = 180.0f / kMathPi;
constexpr int kCylinderSides = 16;
// Sides times step has to stay 360 (16 * 22.5), or the rings of Cylinder no longer close.
constexpr float kCylinderStep = 22.5f;  // degrees between two sides
constexpr float kTickLength = 0.3f;     // normals and corner ticks of skinned triangles
const int kHullTextureUnits[] = {0, 1, 2, 6, 7};

uint32_t DebugFlags() { return VidGetState()->debugCollision; }

void Rgb(int r, int g, int b) { glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b)); }
void Rgba(int r, int g, int b, int a) { glColor4ub(GLubyte(r), GLubyte(g), GLubyte(b), GLubyte(a)); }

const ColData* DataOf(const ObjColr* colr) {
  return colr && colr->h.res ? static_cast<const ColData*>(colr->h.res->data) : nullptr;
}

// The GL state both mesh drawings start from: wire or filled, unlit, untextured, in yellow.
void MeshState() {
  glPolygonMode(GL_FRONT, (DebugFlags() & VID_DEBUG_COL_FILLED) ? GL_FILL : GL_LINE);
  glDisable(GL_LIGHTING);
  for (int unit : kHullTextureUnits) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glDisable(GL_TEXTURE_2D);
  }
  glActiveTexture(GL_TEXTURE0);
  Rgb(255, 255, 0);
}

// Runs from z = 0 down to -length around the z axis, so the caller has to position and turn it
// first. Each side adds one line along the length and one edge of both end rings.
void Cylinder(float radius, float length) {
  glBegin(GL_LINES);
  for (int k = 0; k < kCylinderSides; k++) {
    float a0 = float(k) * kCylinderStep / kRadToDeg, a1 = float(k + 1) * kCylinderStep / kRadToDeg;
    float x0 = radius * std::cos(a0), y0 = radius * std::sin(a0);
    float x1 = radius * std::cos(a1), y1 = radius * std::sin(a1);
    glVertex3f(x0, y0, 0);
    glVertex3f(x0, y0, -length);
    for (float z : {0.0f, -length}) {
      glVertex3f(x0, y0, z);
      glVertex3f(x1, y1, z);
    }
  }
  glEnd();
}

ObjCola* ProbeOf(N2* link) {
  // The link type has to be checked before the subtraction, which holds only for a link2 node
  // embedded in an ObjHead; for another node the computed address would not be a head.
  if (!link || link->type != N2_LINK2) return nullptr;
  auto* head = reinterpret_cast<ObjHead*>(reinterpret_cast<char*>(link) - offsetof(ObjHead, link2));
  if (head->o.lnk.type != N2_OBJ || head->o.lnk.sub != OBJ_COLA) return nullptr;
  return reinterpret_cast<ObjCola*>(head);
}

bool ListEmpty(N2* first) { return !first || first->type == N2_HEAD; }

void HullPart(const ColCell& cell, float s) {
  Rgb(255, 255, 255);
  glTranslatef(cell.centre[0], cell.centre[1], cell.centre[2]);
  DrawGizmo(GIZMO_SPHERE, s * cell.radius);
  glTranslatef(-cell.centre[0], -cell.centre[1], -cell.centre[2]);
  for (int f = 0; f < cell.polygonCount; f++) {
    const ColPolygon& poly = cell.polygons[f];
    Rgb(255, 255, 0);
    glBegin(GL_POLYGON);
    for (int v = 0; v < poly.vertexCount; v++) glVertex3fv(poly.vertices[v].position);
    glEnd();
  }
}

// out = the bone's translation + its rotation (rows, as the Xform holds it) times p.
void BonePoint(const float* bone, const float* p, float* out) {
  // A bone is 12 floats: translation in 0 to 2, rotation rows in 3 to 11. p and out must not
  // overlap, as out[0] is written before p[0] is read for the next row.
  const float* R = bone + 3;
  for (int r = 0; r < 3; r++) out[r] = bone[r] + R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2];
}

void Sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}
void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
void Segment(const float* from, const float* d) {
  glVertex3fv(from);
  glVertex3f(from[0] + d[0], from[1] + d[1], from[2] + d[2]);
}

// The face normal from the centroid in grey, and at each corner a tick perpendicular to the
// normal and to the edge leaving that corner (A red, B green, C blue).
void TriangleNormals(const float* t) {
  const float* c[3] = {t, t + 3, t + 6};
  float ab[3], bc[3], n[3];
  // Both differences are reversed, which cancels in the product: A (0,0,0), B (1,0,0), C (0,1,0)
  // give ab (-1,0,0), bc (1,-1,0) and n (0,0,1), towards the side from which the corners run
  // anticlockwise.
  Sub(c[0], c[1], ab);
  Sub(c[1], c[2], bc);
  Cross(ab, bc, n);
  Vec3SetLength(n, kTickLength);
  float centroid[3];
  for (int i = 0; i < 3; i++) centroid[i] = (c[0][i] + c[1][i] + c[2][i]) / 3.0f;
  static const int kCorner[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  glBegin(GL_LINES);
  Rgb(128, 128, 128);
  Segment(centroid, n);
  for (int k = 0; k < 3; k++) {
    float edge[3], tick[3];
    // The modulo closes the triangle: for k = 2 the edge runs from C back to A. The tick then
    // points to the inner side of that edge.
    Sub(c[(k + 1) % 3], c[k], edge);
    Cross(n, edge, tick);
    Vec3ScaleTo(tick, kTickLength);
    Rgb(kCorner[k][0], kCorner[k][1], kCorner[k][2]);
    Segment(c[k], tick);
  }
  glEnd();
}

// Skins on the CPU: nine floats a triangle, moved by the one bone of the cell. Each triangle has
// its own glBegin because TriangleNormals opens another and GL does not let them nest; the white
// is set again because the ticks leave their blue.
void SkinnedPart(const ColCell& cell, const float* bone, bool normals) {
  for (int t = 0; t < cell.triangleCount; t++) {
    float moved[9];
    for (int k = 0; k < 3; k++) BonePoint(bone, cell.triangles + 9 * t + 3 * k, moved + 3 * k);
    Rgba(255, 255, 255, 255);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) glVertex3fv(moved + 3 * k);
    glEnd();
    if (normals) TriangleNormals(moved);
  }
}

// True only when a matrix was pushed; the caller must pop in that case and in no other. Without a
// valid display matrix the object is drawn in the current space.
bool PushWorld(Obj* obj) {
  if (!obj || obj->lnk.sub != OBJ_DISP) return false;
  const ObjDisp* d = reinterpret_cast<const ObjDisp*>(obj);
  if (!d->rd.matrixValid) return false;
  glPushMatrix();
  glMultMatrixf(d->rd.glModel);
  return true;
}

// The collision child to draw: none, or one hidden from the tests (its flags' hidden bit).
ObjColr* ShownColr(Obj* obj) {
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(obj));
  return colr && !(colr->colrFlags & COLRF_NOT_TESTED) ? colr : nullptr;
}

}  // namespace

void DrawDebugProbe(const ObjCola* p) {
  if (!p) return;
  float dir[3] = {p->direction[0], p->direction[1], p->direction[2]};
  Vec3Normalize(dir);
  float start[3], end[3];
  // The direction is already a unit vector, so length alone sets the reach: start (0,0,6),
  // direction (0,0,-2) and length 3 end at (0,0,3). A length of zero or less takes the default.
  float length = p->length > 0 ? p->length : float(DRAW_DEBUG_PROBE_DEFAULT_LENGTH);
  for (int i = 0; i < 3; i++) {
    start[i] = p->origin[i] + p->offset[i];
    end[i] = start[i] + dir[i] * length;
  }
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 1, 0, 1);
  glLineWidth(4);
  glBegin(GL_LINES);
  glVertex3fv(start);
  glVertex3fv(end);
  glEnd();
  glColor4f(0, 0, 1, 1);
  glPointSize(8);
  glBegin(GL_POINTS);
  glVertex3fv(start);
  glVertex3fv(end);
  glEnd();
  glLineWidth(1);
  glPointSize(1);
  if (p->radius <= 0) return;
  float angles[3];
  Vec3DirToAngles(dir, angles);
  glPushMatrix();
  glTranslatef(start[0], start[1], start[2]);
  // GL applies the last rotation to the vertices first, so the cylinder turns about x, then y,
  // then z. The angles are radians and GL wants degrees.
  glRotatef(angles[2] * kRadToDeg, 0, 0, 1);
  glRotatef(angles[1] * kRadToDeg, 0, 1, 0);
  glRotatef(angles[0] * kRadToDeg, 1, 0, 0);
  glColor4f(0, 1, 1, 1);
  glLineWidth(3);
  Cylinder(p->radius, Vec3Distance(end, start));
  glLineWidth(1);
  glPopMatrix();
}

void DrawDebugProbes() {
  N2* first = ObjColList(0);
  // List 1 is a fallback for an empty list 0; the two are never drawn together.
  if (ListEmpty(first)) first = ObjColList(1);
  if (ListEmpty(first)) return;
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next)
    if (ObjCola* p = ProbeOf(n)) DrawDebugProbe(p);
}

int DrawDebugHull(ObjColr* colr, const float* scale) {
  int rc = 0;
  const ColData* data = DataOf(colr);
  if (!data) rc = DRAW_DEBUG_ERR_NO_DATA;
  else if (data->kind != COL_KIND_RIGID) rc = DRAW_DEBUG_ERR_KIND;
  else if (!DebugFlags()) rc = DRAW_DEBUG_ERR_OFF;
  // The codes have to stay negative: this test is what keeps null or non-rigid data out of the
  // drawing branch.
  if (rc < 0) {
    SysLockup(rc);  // the LOCKUP codes repeat the results
  } else {
    MeshState();
    float s = scale ? std::fmax(scale[0], std::fmax(scale[1], scale[2])) : 1.0f;
    for (int c = 0; c < data->cellCount; c++) HullPart(data->cells[c], s);
  }
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_DEPTH_TEST);
  return rc;
}

void DrawDebugColliderXform(ObjColr* colr) {
  const ColData* data = DataOf(colr);
  bool own = data && (data->flags & COL_OWN_PLACEMENT);
  float xform[12], gl[16];
  const float* scale = nullptr;
  if (own) {
    // One zero component makes the whole scale count as unset: (2, 0, 2) is passed on as null.
    bool scaled = data->scale[0] != 0 && data->scale[1] != 0 && data->scale[2] != 0;
    scale = scaled ? data->scale : nullptr;
    XformCompose(xform, data->angles, data->translation, scale);
  }
  // Checked here because DrawDebugHull reports cleared flags as an error through SysLockup.
  if (!DebugFlags()) return;
  if (!own) {
    DrawDebugHull(colr, nullptr);
    return;
  }
  XformToGL(xform, gl);
  glPushMatrix();
  glMultMatrixf(gl);
  DrawDebugHull(colr, scale);
  glPopMatrix();
}

int DrawDebugSkinnedCollider(Obj*, const ObjSk* sk, ObjColr* colr) {
  if (!(DebugFlags() & VID_DEBUG_COL_SKINNED)) return DRAW_DEBUG_NOT_ASKED;
  const ColData* data = DataOf(colr);
  if (!data || !sk) {
    SysLockup(DRAW_LOCKUP_DEBUG_NO_DATA);
    return DRAW_DEBUG_ERR_NO_DATA;
  }
  if (data->kind != COL_KIND_SKINNED) {
    SysLockup(DRAW_LOCKUP_DEBUG_KIND);
    return DRAW_DEBUG_ERR_KIND;
  }
  MeshState();
  bool normals = DebugFlags() & VID_DEBUG_COL_NORMALS;
  for (int c = 0; c < data->cellCount; c++) {
    const ColCell& cell = data->cells[c];
    // The joint indexes sk->skin, so with 20 joints only 0 to 19 pass. A bad one ends the loop,
    // but the polygon mode below is still put back.
    if (cell.joint < 0 || cell.joint >= sk->jointCount) {
      SysLockup(DRAW_LOCKUP_DEBUG_BONE);
      break;
    }
    SkinnedPart(cell, sk->skin[cell.joint], normals);
  }
  glPolygonMode(GL_FRONT, GL_FILL);
  return 0;
}

void DrawDebugObjCollider(Obj* obj) {
  ObjColr* colr = obj ? ShownColr(obj) : nullptr;
  if (!colr) return;
  bool pushed = PushWorld(obj);
  DrawDebugColliderXform(colr);
  if (pushed) glPopMatrix();
}

void DrawDebugObjCollider2(Obj* obj, const ObjSk* sk) {
  ObjColr* colr = obj ? ShownColr(obj) : nullptr;
  if (!colr) return;
  if (!sk) sk = reinterpret_cast<const ObjSk*>(ObjFindSk(obj));
  bool pushed = PushWorld(obj);
  // The presence of a skin decides the route, whatever the kind of the collision data; the callee
  // reports a kind it does not draw.
  if (sk) DrawDebugSkinnedCollider(obj, sk, colr);
  else DrawDebugColliderXform(colr);
  if (pushed) glPopMatrix();
}

void DrawDebugGroupColliders(Obj* obj) {
  if (!obj) return;
  auto* sk = reinterpret_cast<const ObjSk*>(ObjFindKid(obj, OBJ_SK));
  Obj* group = ObjFindKid(obj, OBJ_GRP);
  // The early returns come before the push, so the matrix stack stays balanced. The skin found on
  // obj is handed to each display child; when it is null, the child looks for its own.
  if (!group || !ObjHasKids(&group->lnk)) return;
  bool pushed = PushWorld(obj);
  N2* head = ObjKids(group);
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next)
    if (ObjIsObj(n) && n->sub == OBJ_DISP) DrawDebugObjCollider2(reinterpret_cast<Obj*>(n), sk);
  if (pushed) glPopMatrix();
}

void DrawDebugColliders(Obj* obj) {
  if (!obj || obj->lnk.sub != OBJ_DISP) return;
  const ObjDisp* d = reinterpret_cast<const ObjDisp*>(obj);
  if (d->dispKind == DISP_KIND_GROUP) {
    DrawDebugGroupColliders(obj);
    return;
  }
  int type = d->h.res ? d->h.res->lnk.sub : 0;
  if (type == RES_D2) DrawDebugObjCollider(obj);
  else if (type == RES_D3) DrawDebugObjCollider2(obj, nullptr);
}

void DrawDebugQuad(const float* p1, const float* p2, const float* p3, const float* p4) {
  Rgba(255, 255, 0, 255);
  glLineWidth(3);
  glBegin(GL_LINE_LOOP);
  // The corners come row by row, so the last two swap places to walk round the edge: (0,0), (1,0),
  // (0,1), (1,1) would otherwise cross in a bow tie.
  for (const float* p : {p1, p2, p4, p3}) glVertex3fv(p);
  glEnd();
  glPointSize(16);
  glBegin(GL_POINTS);
  Rgba(255, 0, 0, 255);
  glVertex3fv(p2);
  Rgba(0, 255, 0, 255);
  glVertex3fv(p1);
  Rgba(0, 0, 255, 255);
  glVertex3fv(p3);
  Rgba(0, 255, 255, 255);
  glVertex3fv(p4);
  glEnd();
  glPointSize(1);
  glLineWidth(1);
}

int DrawDebugLight(Obj* obj) {
  if (!obj || obj->lnk.sub != OBJ_LIT) return 0;
  const ObjLit* l = reinterpret_cast<const ObjLit*>(obj);
  glPointSize(50);
  glBegin(GL_POINTS);
  glColor4fv(l->colour);
  glVertex3fv(l->position);
  glEnd();
  return 0;
}
