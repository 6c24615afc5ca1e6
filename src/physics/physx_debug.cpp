// Debug views of the physics world: the actor listing and the debug picture in fixed-function GL.
#include <GL/glew.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

#include "physics/physx_local.h"

namespace {

// Appends to a terminated buffer; false once the text no longer fits (what fits is kept).
bool Append(char* out, size_t size, size_t* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool Append(char* out, size_t size, size_t* used, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(out + *used, size - *used, format, ap);
  va_end(ap);
  // vsnprintf returns the length the whole text needs, terminator excluded, so n equal to the room
  // left is already a cut: with 10 bytes left, 9 characters fit.
  if (n < 0 || (size_t)n >= size - *used) {
    *used = size - 1;
    return false;
  }
  *used += (size_t)n;
  return true;
}

// False means either that the actor's id finds no object or that the text is full. PhysXListActors
// turns both into -1, and the lines already written stay in out.
bool ListOne(SdkActor* a, char* out, size_t size, size_t* used) {
  intptr_t id = SdkActorUserData(a);
  Obj* o = ObjFindById((uint32_t)id);
  if (!o) {
    printf("Cannot find obj associated with physx actor to print!\n");
    return false;
  }
  const char* name = ObjGetName(o);
  if (!name) name = "";
  if (!SdkActorIsDynamic(a)) return Append(out, size, used, "S - %i - %s\n", (int)id, name);
  SdkVec3 p = SdkActorGlobalPosition(a);
  return Append(out, size, used, "D - %i - %s - (%f,%f,%f)\n", (int)id, name, p.x, p.y, p.z);
}

// Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 gives 1.0, about
// 0.5 and 0. The top byte is ignored and alpha is fixed at 1.
void Colour(uint32_t rgb) {
  glColor4f(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f);
}

void Vertex(const SdkVec3& p) { glVertex3f(p.x, p.y, p.z); }

}  // namespace

int PhysXListActors(char* out, size_t size, int skip, int count) {
  if (!out || size == 0) return -1;
  out[0] = 0;
  size_t used = 0;
  int index = 0, listed = 0;
  for (SdkActor* a : PhysXActorsNow()) {
    if (listed >= count + 1) break;
    // index advances for every actor reached, so those with user data -1 use up skip places
    // although they are not listed.
    if (index++ < skip || SdkActorUserData(a) == -1) continue;
    if (!ListOne(a, out, size, &used)) return -1;
    listed++;
  }
  return 0;
}

void PhysXSetDebugColour(int rgb) { Colour((uint32_t)rgb); }

void PhysXDebugRender() {
  const SdkDebugRenderable* r = gPhysX.debug;
  if (!gPhysX.debugDraw || !r) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  // GLEW exposes this as a function pointer, which is null when the entry point was not loaded.
  if (glActiveTexture) glActiveTexture(GL_TEXTURE0);
  glLineWidth(1.0f);
  glBegin(GL_POINTS);
  // GL stamps the current colour on a vertex as it is issued, so Colour must come first. One call
  // then serves both ends of a line or all three corners of a triangle.
  for (uint32_t i = 0; i < r->pointCount; i++) Colour(r->points[i].colour), Vertex(r->points[i].p);
  glEnd();
  glBegin(GL_LINES);
  for (uint32_t i = 0; i < r->lineCount; i++)
    Colour(r->lines[i].colour), Vertex(r->lines[i].p0), Vertex(r->lines[i].p1);
  glEnd();
  glBegin(GL_TRIANGLES);
  for (uint32_t i = 0; i < r->triangleCount; i++) {
    const SdkDebugTriangle& t = r->triangles[i];
    Colour(t.colour), Vertex(t.p0), Vertex(t.p1), Vertex(t.p2);
  }
  glEnd();
}
