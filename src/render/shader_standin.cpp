// Stand-in for the shader programs' module: ShaderUse makes a program record current (its GL
// program, or the fixed pipeline for null or a record of another type), running the unbind and
// bind callbacks; the vertex-array calls enable and disable GL's client arrays by mask and keep
// the draw state's record of them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "render/render.h"
#include "render/shader.h"

namespace {

enum : int32_t {
  ARRAY_POSITIONS = 0x1, ARRAY_COLOURS = 0x2, ARRAY_NORMALS = 0x4, ARRAY_TEXCOORD0 = 0x8,
  ARRAY_ATTRIB0 = 0x800, ARRAY_ALL = 0x7FFFF, ARRAY_UNITS = 8,
};

void Arrays(int32_t mask, bool on) {
  auto set = [on](GLenum a) { on ? glEnableClientState(a) : glDisableClientState(a); };
  if (mask & ARRAY_POSITIONS) set(GL_VERTEX_ARRAY);
  if (mask & ARRAY_COLOURS) set(GL_COLOR_ARRAY);
  if (mask & ARRAY_NORMALS) set(GL_NORMAL_ARRAY);
  for (int i = 0; i < ARRAY_UNITS; i++) {
    if (!(mask & (ARRAY_ATTRIB0 << i))) continue;
    on ? glEnableVertexAttribArray(GLuint(i)) : glDisableVertexAttribArray(GLuint(i));
  }
  for (int i = 0; i < ARRAY_UNITS; i++) {
    if (!(mask & (ARRAY_TEXCOORD0 << i))) continue;
    glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
    set(GL_TEXTURE_COORD_ARRAY);
  }
  glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace

void DrawEnableArrays(int32_t mask, DrawState* ds) {
  Arrays(mask, true);
  if (ds) ds->arrays |= mask;
}

void DrawDisableArrays(int32_t mask, DrawState* ds) {
  if (!mask) mask = ds ? ds->arrays : ARRAY_ALL;
  Arrays(mask, false);
  if (ds) ds->arrays &= ~mask;
}

void ShaderUseNone() { glUseProgram(0); }

void ShaderUse(Res* program, intptr_t bindArg, DrawState* ds, intptr_t extra) {
  VidState* v = VidGetState();
  if (ShaderProgram* current = ShaderProgramOf(v->currentProgram))
    if (current->unbind) current->unbind(current, nullptr, ds, extra);
  ShaderProgram* next = ShaderProgramOf(program);
  glUseProgram(next ? next->glProgram : 0);
  if (!next) DrawDisableArrays(0, nullptr);
  v->currentProgram = program;
  if (next && next->bind) next->bind(next, reinterpret_cast<Obj*>(bindArg), ds, extra);
  if (ds) ds->lightGroup = -1;
}
