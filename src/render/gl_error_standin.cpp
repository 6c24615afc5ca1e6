// The GL error report: the pending errors are logged, one line each, and cleared.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/sys.h"
#include "render/img_local.h"

enum { GL_ERRORS_LOGGED_MAX = 100 };

int DrawCheckGLError(const char* label) {
  for (int i = 0; i < GL_ERRORS_LOGGED_MAX; i++) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    SysLog("%s - glError(%u): %s\n", label, unsigned(e), reinterpret_cast<const char*>(gluErrorString(e)));
  }
  return 0;
}
