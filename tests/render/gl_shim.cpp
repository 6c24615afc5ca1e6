// The GL entry points of the shim, forwarding to the next definition (the driver's).
#include "render/gl_shim.h"

#include <GL/gl.h>
#include <dlfcn.h>

namespace glshim {
namespace {
Counts gCalls;
int gInjected;
uint32_t gError;

template <typename F>
F Next(const char* name) {
  static_assert(sizeof(F) == sizeof(void*));
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool FogSetting(GLenum name) { return name == GL_FOG_MODE || name == GL_FOG_COLOR || name == GL_FOG_DENSITY; }
}  // namespace

Counts& Calls() { return gCalls; }
void Reset() { gCalls = Counts{}; gInjected = 0; }
void InjectErrors(int n, uint32_t error) {
  gInjected = n;
  gError = error;
}
int PendingInjected() { return gInjected; }

}  // namespace glshim

extern "C" {

GLenum glGetError(void) {
  static auto next = glshim::Next<GLenum (*)()>("glGetError");
  if (glshim::gInjected > 0) {
    glshim::gInjected--;
    return GLenum(glshim::gError);
  }
  return next();
}

void glUseProgram(GLuint program) {
  static auto next = glshim::Next<void (*)(GLuint)>("glUseProgram");
  glshim::gCalls.useProgram++;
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

}  // extern "C"
