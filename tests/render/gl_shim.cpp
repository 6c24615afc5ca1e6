// The GL entry points of the shim, forwarding to the next definition (the driver's).
#include "render/gl_shim.h"

#include <GL/gl.h>
#include <dlfcn.h>

namespace glshim {
namespace {
// The wrappers below write these without a lock, so the counts hold only while one thread at a
// time calls GL.
Counts gCalls;
int gInjected;
uint32_t gError;

// RTLD_NEXT searches the objects loaded after this one, so a wrapper gets the driver's function
// and not itself, which would recurse. Each wrapper keeps the result, so a library with the name
// must be loaded before its first call.
template <typename F>
F Next(const char* name) {
  static_assert(sizeof(F) == sizeof(void*));
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Other fog names, such as GL_FOG_START, are forwarded uncounted.
bool FogSetting(GLenum name) { return name == GL_FOG_MODE || name == GL_FOG_COLOR || name == GL_FOG_DENSITY; }
}  // namespace

Counts& Calls() { return gCalls; }
// Also drops errors still pending. gError may keep its old value, as it is read only while
// gInjected is above 0.
void Reset() { gCalls = Counts{}; gInjected = 0; }
// Replaces what is pending instead of adding to it: 3 and then 2 leaves 2.
void InjectErrors(int n, uint32_t error) {
  gInjected = n;
  gError = error;
}
int PendingInjected() { return gInjected; }

}  // namespace glshim

extern "C" {

GLenum glGetError(void) {
  static auto next = glshim::Next<GLenum (*)()>("glGetError");
  // The driver isn't asked while injected errors remain, so an error of its own stays recorded
  // there. After InjectErrors(2, e) two calls return e and the third reaches the driver.
  if (glshim::gInjected > 0) {
    glshim::gInjected--;
    return GLenum(glshim::gError);
  }
  return next();
}

void glUseProgram(GLuint program) {
  static auto next = glshim::Next<void (*)(GLuint)>("glUseProgram");
  glshim::gCalls.useProgram++;
  // 0 is a valid argument too, so useProgram tells a glUseProgram(0) from no call since Reset.
  glshim::gCalls.lastProgram = program;
  next(program);
}

void glClear(GLbitfield mask) {
  static auto next = glshim::Next<void (*)(GLbitfield)>("glClear");
  glshim::gCalls.clear++;
  glshim::gCalls.lastClearMask = mask;
  next(mask);
}

void glFogi(GLenum name, GLint value) {
  static auto next = glshim::Next<void (*)(GLenum, GLint)>("glFogi");
  if (glshim::FogSetting(name)) glshim::gCalls.fog++;
  next(name, value);
}

void glFogf(GLenum name, GLfloat value) {
  static auto next = glshim::Next<void (*)(GLenum, GLfloat)>("glFogf");
  if (glshim::FogSetting(name)) glshim::gCalls.fog++;
  next(name, value);
}

void glFogfv(GLenum name, const GLfloat* values) {
  static auto next = glshim::Next<void (*)(GLenum, const GLfloat*)>("glFogfv");
  if (glshim::FogSetting(name)) glshim::gCalls.fog++;
  next(name, values);
}

void glEnable(GLenum cap) {
  static auto next = glshim::Next<void (*)(GLenum)>("glEnable");
  // Switching on and off share one counter, and redundant calls count as well: an enable and a
  // disable of GL_BLEND add 2.
  if (cap == GL_BLEND) glshim::gCalls.blend++;
  if (cap == GL_CULL_FACE) glshim::gCalls.cull++;
  next(cap);
}

void glDisable(GLenum cap) {
  static auto next = glshim::Next<void (*)(GLenum)>("glDisable");
  if (cap == GL_BLEND) glshim::gCalls.blend++;
  if (cap == GL_CULL_FACE) glshim::gCalls.cull++;
  next(cap);
}

void glBindTexture(GLenum target, GLuint texture) {
  static auto next = glshim::Next<void (*)(GLenum, GLuint)>("glBindTexture");
  glshim::gCalls.bindTexture++;
  next(target, texture);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  static auto next = glshim::Next<void (*)(GLint, GLenum, GLsizei, const void*)>("glVertexPointer");
  glshim::gCalls.vertexPointer++;
  next(size, type, stride, data);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static auto next = glshim::Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  glshim::gCalls.draws++;
  next(mode, first, count);
}

void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                         const void* indices) {
  static auto next = glshim::Next<void (*)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*)>(
      "glDrawRangeElements");
  glshim::gCalls.draws++;
  next(mode, start, end, count, type, indices);
}

void glCallList(GLuint list) {
  static auto next = glshim::Next<void (*)(GLuint)>("glCallList");
  // Adds one per call, however many draws the list holds.
  glshim::gCalls.callList++;
  next(list);
}

void glColor4fv(const GLfloat* v) {
  static auto next = glshim::Next<void (*)(const GLfloat*)>("glColor4fv");
  glshim::gCalls.colour++;
  next(v);
}

}  // extern "C"
