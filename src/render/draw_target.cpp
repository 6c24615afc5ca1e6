// The off-screen targets the frame binds, and the small operations of full-screen drawing.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "core/wnd.h"
#include "render/render.h"

namespace {

RenderTexture gTargets[DRAW_TARGETS];

}  // namespace

RenderTexture* DrawGetTarget(int n) { return n >= 0 && n < DRAW_TARGETS ? &gTargets[n] : nullptr; }

void DrawBindRenderTarget(RenderTexture* t) {
  if (t && t->valid) {
    glBindFramebuffer(GL_FRAMEBUFFER, t->frameBuffer);
    t->bound = 1;
    glViewport(0, 0, t->width, t->height);
    return;
  }
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
}

void DrawFullscreenQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(0, 0, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, 0, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 1);
  glVertex3f(0, 1, 0);
  glEnd();
}

float DrawQuantize255(float v) {
  double t = std::trunc(double(v) * 255.0);
  if (!std::isfinite(t)) return 0;
  double m = std::fmod(t, 256.0);
  return float(m / 255.0);
}
