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

enum { ARRAY_UNITS = 8 };

Res* gCurrent;

void Arrays(int32_t mask, bool on) {
  auto set = [on](GLenum a) { on ? glEnableClientState(a) : glDisableClientState(a); };
  if (mask & DRAW_ARRAY_VERTEX) set(GL_VERTEX_ARRAY);
  if (mask & DRAW_ARRAY_COLOUR) set(GL_COLOR_ARRAY);
  if (mask & DRAW_ARRAY_NORMAL) set(GL_NORMAL_ARRAY);
  for (int i = 0; i < ARRAY_UNITS; i++) {
    if (!(mask & (DRAW_ARRAY_ATTRIB0 << i))) continue;
    on ? glEnableVertexAttribArray(GLuint(i)) : glDisableVertexAttribArray(GLuint(i));
  }
  for (int i = 0; i < ARRAY_UNITS; i++) {
    if (!(mask & (DRAW_ARRAY_TEXCOORD0 << i))) continue;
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
  if (!mask) mask = ds ? ds->arrays : DRAW_ARRAY_ALL;
  Arrays(mask, false);
  if (ds) ds->arrays &= ~mask;
}

void ShaderUseNone() { glUseProgram(0); }
Res* ShaderCurrent() { return gCurrent; }
void ShaderResetCurrent() { gCurrent = nullptr; }

void ShaderUse(Res* program, Obj* bindArg, DrawState* ds, intptr_t extra) {
  if (ShaderProgram* current = ShaderPayload(gCurrent); current && current->unbind)
    current->unbind(gCurrent, nullptr, ds, extra);
  ShaderProgram* next = ShaderPayload(program);
  glUseProgram(next ? next->glProgram : 0);
  if (!next) {
    DrawDisableArrays(0, nullptr);
    if (ds) ds->arrays = 0;
  }
  gCurrent = program;
  if (next && next->bind) next->bind(program, bindArg, ds, extra);
  if (ds) ds->lightGroup = -1;
}
