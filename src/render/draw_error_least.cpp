// Stand-in GL error report: the pending errors are taken from GL and dropped.
#include <GL/gl.h>

#include "render/shader_local.h"

enum { GL_ERRORS_TAKEN_MAX = 100 };

int DrawCheckGLError(const char*) {
  for (int i = 0; i < GL_ERRORS_TAKEN_MAX && glGetError() != GL_NO_ERROR; i++) {
  }
  return 0;
}
