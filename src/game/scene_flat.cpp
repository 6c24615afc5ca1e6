// The flat picture of the scene: the game's render hook draws a stand-in for every visible display
// object of the scene's level that the renderer does not draw (no program, or its picture not
// found), behind the world, from its geometry's bound and first colour; a d3 mesh is drawn as its
// own triangles, flattened.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/wnd.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/render.h"
#include "render/shader.h"
#include "render/vid.h"

namespace {

enum { DRAW_LEVEL = 2 };
// Just in front of the cleared far plane: the flat picture shows only where the world drew
// nothing, so that its pieces never cover what the world draws.
constexpr float kFlatDepth = -0.999f;
constexpr float kMeshColour[3] = {0.85f, 0.7f, 0.45f};  // d3 meshes carry no colours of their own

struct Bound {
  float x, y, r;
  const float* colour;  // rgba, or null
};

bool BoundOf(const Res* r, Bound* b) {
  if (!r || !r->data) return false;
  if (r->lnk.sub == RES_D2) {
    const auto* d = static_cast<const D2Data*>(r->data);
    *b = {d->boundCentre[0], d->boundCentre[1], d->boundRadius,
          d->quad.colours ? d->quad.colours : d->tri.colours};
    return true;
  }
  if (r->lnk.sub == RES_D3) {
    const auto* d = static_cast<const D3Data*>(r->data);
    *b = {d->boundCentre[0], d->boundCentre[1], d->boundRadius, nullptr};
    return true;
  }
  return false;
}

void DrawDisp(const ObjDisp* d) {
  Bound b;
  if ((d->dispFlags & DISPF_HIDDEN) || !BoundOf(d->h.res, &b)) return;
  float h = b.r * 0.7071f;
  if (b.colour) glColor3f(b.colour[0], b.colour[1], b.colour[2]);
  else glColor3f(0.9f, 0.9f, 0.9f);
  glBegin(GL_QUADS);
  glVertex3f(b.x - h, b.y - h, kFlatDepth);
  glVertex3f(b.x + h, b.y - h, kFlatDepth);
  glVertex3f(b.x + h, b.y + h, kFlatDepth);
  glVertex3f(b.x - h, b.y + h, kFlatDepth);
  glEnd();
}

// A d3 mesh is drawn as itself, flattened onto the view: its triangles turned and moved by its
// placement, where physics writes the pose of a body that has no vel child.
bool DrawMesh(const ObjDisp* d) {
  const Res* r = d->h.res;
  if (!r || !r->data || r->lnk.sub != RES_D3) return false;
  const auto* m = static_cast<const D3Data*>(r->data);
  if ((m->flags & GEO_STRIP) || !m->faces || !m->positions) return false;
  if (d->dispFlags & DISPF_HIDDEN) return true;
  // The turn Rx Ry Rz of the placement's angles, then its move; depth is dropped.
  const GeoPlacement& p = m->place;
  float cx = std::cos(p.angles[0]), sx = std::sin(p.angles[0]), cy = std::cos(p.angles[1]);
  float sy = std::sin(p.angles[1]), cz = std::cos(p.angles[2]), sz = std::sin(p.angles[2]);
  const float row0[3] = {cy * cz, -cy * sz, sy};
  const float row1[3] = {sx * sy * cz + cx * sz, -sx * sy * sz + cx * cz, -sx * cy};
  glColor3f(kMeshColour[0], kMeshColour[1], kMeshColour[2]);
  glBegin(GL_TRIANGLES);
  for (int f = 0; f < m->faceCount; f++)
    for (const D3Corner& c : m->faces[f].corners) {
      if (c.vertex < 0 || c.vertex >= m->vertexCount) continue;
      const float* v = m->positions + 3 * c.vertex;
      float x = row0[0] * v[0] + row0[1] * v[1] + row0[2] * v[2] + p.translation[0];
      float y = row1[0] * v[0] + row1[1] * v[1] + row1[2] * v[2] + p.translation[1];
      glVertex3f(x, y, kFlatDepth);
    }
  glEnd();
  return true;
}

// The objects of the world list that the renderer draws: those with a program and their
// picture, sorted. They need no stand-in, also when the camera culls them this frame (the far
// side of the tile wall), and a blended one writes no depth, so a stand-in would show through it.
std::vector<const Obj*> DrawnByWorld() {
  std::vector<const Obj*> drawn;
  RenderList* l = DrawGetList(0);
  for (int i = 0; l && l->entries && i < l->count; i++) {
    const Obj* o = l->entries[i].object;
    if (!o || o->lnk.sub != OBJ_DISP) continue;
    const auto* d = reinterpret_cast<const ObjDisp*>(o);
    if (ShaderPayload(static_cast<Res*>(d->shader)) && d->rd.textures[0]) drawn.push_back(o);
  }
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

// The world's part of the tree: the root up to its second camera, from where on the objects
// belong to the overlays (the 2-D screens), which draw them themselves.
void DrawList(N2* head, const std::vector<const Obj*>& drawn, bool root = false) {
  int cameras = 0;
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_OBJ || (n->flags & (OBJF_KILLED | OBJF_INACTIVE))) continue;
    if (root && n->sub == OBJ_CAM && ++cameras == 2) return;
    auto* o = reinterpret_cast<Obj*>(n);
    if (n->sub == OBJ_DISP && ObjGetLevel(o) == DRAW_LEVEL &&
        !std::binary_search(drawn.begin(), drawn.end(), static_cast<const Obj*>(o))) {
      auto* d = reinterpret_cast<ObjDisp*>(o);
      if (!DrawMesh(d)) DrawDisp(d);
    }
    if (ObjHasKids(n)) DrawList(ObjKids(n), drawn);
  }
}

}  // namespace

void GameSceneDrawFlat(DrawState* ds) {
  WndState* w = WndGetState();
  ObjWorld* world = ObjGetWorldRecord();
  if (!w->ready || !world || !world->root.next) return;
  ShaderUse(nullptr, nullptr, ds, 0);  // fixed function, through the draw state's cache
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The proportions of the picture the world's camera draws into, bars left out.
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  float aspect = vp[3] > 0 ? float(vp[2]) / float(vp[3]) : 1.0f;
  double halfWidth = 4.0 * aspect, halfHeight = 4.0;
  // The display's roll turns the flat picture as it turns every camera: the view's halves swap
  // and its up goes to the window's right, so that the pieces keep their place in the world.
  if (VidGetDisplayFlags() & VID_DISPLAY_ROLL) {
    std::swap(halfWidth, halfHeight);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
  }
  glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  DrawList(&world->root, DrawnByWorld(), true);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}
