// Screen capture into a texture, and the two fixed screens drawn without the render lists.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstring>

#include "core/mem.h"
#include "core/wnd.h"
#include "render/render.h"

namespace {

constexpr char kFatalMessage[] = "Contact Velquar";

// The fixed screen's message in white with GLUT's bitmap font, from (x, y) of a y-down
// projection; the font's own lines end at the text's end.
void FatalText(int x, int y) {
  glColor3f(1, 1, 1);
  glRasterPos2i(x, y);
  for (const char* p = kFatalMessage; *p; p++) glutBitmapCharacter(GLUT_BITMAP_9_BY_15, *p);
}

}  // namespace

int ObjCaptureScreen(ObjCapture* c) {
  if (!c || (c->format != CAPTURE_RGB && c->format != CAPTURE_RGBA)) return 0;
  if (c->width == 0 || c->height == 0) return 0;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  GLenum format = c->format == CAPTURE_RGB ? GL_RGB : GL_RGBA;
  size_t row = size_t(c->width) * (c->format == CAPTURE_RGB ? 3 : 4);
  size_t bytes = row * c->height;
  auto* pixels = static_cast<uint8_t*>(MemAllocCapture(bytes));
  auto* flipped = static_cast<uint8_t*>(MemAllocCapture(bytes));
  if (pixels && flipped) {
    glReadBuffer(c->buffer == 0 ? GL_BACK : GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(c->x, h - c->y - c->height, c->width, c->height, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL reads bottom row first; the texture takes the top row first.
    for (int r = 0; r < c->height; r++) memcpy(flipped + r * row, pixels + (c->height - 1 - r) * row, row);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, c->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), c->width, c->height, 0, format, GL_UNSIGNED_BYTE, flipped);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPopAttrib();
    if (c->buffer == 0) {
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  MemFree(pixels);
  MemFree(flipped);
  if (c->h.o.lnk.type == N2_OBJ) ObjKill(&c->h.o);
  return 0;
}

void DrawFatalScreen() {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  glClearColor(0.3f, 0.3f, 0.3f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glShadeModel(GL_FLAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_ALWAYS, 1);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 0, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  FatalText(w / 3, h / 2);
  glFlush();
  WndSwapBuffers();
}

void DrawTestTriangle() {
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glVertex3f(-0.5f, -0.5f, 2);
  glVertex3f(0.5f, 0, 2);
  glVertex3f(0, 0.5f, 2);
  glEnd();
}
