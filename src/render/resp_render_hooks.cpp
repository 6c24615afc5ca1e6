// What the renderer hands the command language: GL error reports, the GL buffers of the vertex
// buffer builds with their statistics, and the fog settings. Without a current GL context no
// buffer is made.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "cmdlang/res_vbo.h"
#include "cmdlang/resp.h"
#include "render/img_local.h"
#include "render/render.h"
#include "render/res_fixup.h"
#include "render/resp_render.h"
#include "render/shader.h"
#include "render/vid.h"

namespace {

// Makes one static GL buffer and fills it. The name is set to 0 first, so each failure return
// leaves the caller with no buffer.
int BufferUpload(int target, const void* data, size_t size, uint32_t* name) {
  *name = 0;
  if (!ImgGlCurrent()) return RESP_BUFFER_NO_NAME;
  GLenum t = target == RESP_BUFFER_ELEMENT ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  // Drains errors left by earlier calls, so that the check after the upload reports only this
  // buffer's own.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint b = 0;
  glGenBuffers(1, &b);
  if (!b) return RESP_BUFFER_NO_NAME;
  glBindBuffer(t, b);
  glBufferData(t, GLsizeiptr(size), data, GL_STATIC_DRAW);
  // Read before the unbind, so the result belongs to the creation and upload. Only a bad size or
  // lack of memory discards the buffer.
  GLenum e = glGetError();
  glBindBuffer(t, 0);
  if (e == GL_INVALID_VALUE || e == GL_OUT_OF_MEMORY) {
    glDeleteBuffers(1, &b);
    return RESP_BUFFER_UPLOAD;
  }
  *name = b;
  return 0;
}

void BufferDelete(uint32_t name) {
  // Without a current context the name is dropped with no GL call.
  if (name && ImgGlCurrent()) glDeleteBuffers(1, &name);
}

// Both arguments are signed changes: 1 and 4096 add a record of 4096 bytes, -1 and -4096 take it
// away again.
void CountBuffers(int records, int bytes) {
  RenderStats* s = RenderGetStats();
  s->vboCount += records;
  s->vboBytes += bytes;
}

int CheckGl(const char* label) { return ImgGlCurrent() ? DrawCheckGLError(label) : 0; }

}  // namespace

// Stores the values and raises the fog flags without calling GL. Colour comes from v[3] to v[5],
// the same order RenderFogGet returns.
void RenderFogSet(const float* v) {
  VidState* s = VidGetState();
  s->fogStart = v[0];
  s->fogEnd = v[1];
  s->fogDensity = v[2];
  for (int i = 0; i < 3; i++) s->fogColour[i] = v[3 + i];
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_FOG | VID_DISPLAY_FOG_CHANGED);
}
void RenderFogGet(float* v) {
  const VidState* s = VidGetState();
  const float values[6] = {s->fogStart, s->fogEnd, s->fogDensity, s->fogColour[0], s->fogColour[1], s->fogColour[2]};
  for (int i = 0; i < 6; i++) v[i] = values[i];
}

void RenderInstallCommandHooks() {
  // Starts zeroed, so a hook not assigned below is null.
  RespHooks h = {};
  h.checkGlError = CheckGl;
  h.bufferUpload = BufferUpload;
  h.bufferDelete = BufferDelete;
  h.countBuffers = CountBuffers;
  h.fogSet = RenderFogSet;
  h.fogGet = RenderFogGet;
  h.shaderLoadProgram = ShaderLoadProgram;
  respSetHooks(&h);
}
