/*
 * Opens a GL window through the program's own window code and reads back what was drawn, as single
 * pixels, textures or whole offscreen images. The reading and offscreen parts need a current
 * context, which GlOpenWindow brings up. An offscreen target binds itself when made, so later
 * drawing lands in it until another framebuffer is bound or it is destroyed.
 */
#include "gl_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/core.h"

namespace qtest {

bool GlDisplayUp() {
  const char* name = getenv("DISPLAY");
  if (!name || !name[0]) return false;
  Display* d = XOpenDisplay(name);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

void GlPinDriver() {
  static bool pinned = false;
  if (pinned) return;
  // Set before the attempts, so a failed load isn't tried again.
  pinned = true;
  for (const char* lib : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"})
    if (dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) return;
}

bool GlOpenWindow(int width, int height) {
  if (!GlDisplayUp()) return false;
  GlPinDriver();
  // Cleared ahead of FbInit and WndInit, so that whatever they store there survives.
  memset(SysGetState(), 0, sizeof(SysState));
  FbInit();
  WndInit();
  if (WndOpen(width, height, 0) != 0) return false;
  glViewport(0, 0, width, height);
  // Errors left by the opening would otherwise show up in a test's own first check.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

Rgba GlPixel(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> GlTextureRgba(uint32_t texture, int* width, int* height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  // A texture with no image has size 0 and gives an empty vector.
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  // Stops padding between rows: at alignment 8 a row of 3 pixels, 12 bytes, would take 16 and
  // overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

// Compares the first n channels, so 3 leaves alpha out; n may be at most 4. A difference equal to
// tolerance still passes.
bool Near(const Rgba& a, const Rgba& b, int tolerance, int n) {
  for (int i = 0; i < n; i++)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

GlOffscreen::GlOffscreen(int width, int height) : width_(width), height_(height) {
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GlOffscreen::~GlOffscreen() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteRenderbuffers(1, &colour_);
  glDeleteFramebuffers(1, &fbo_);
}

std::vector<uint8_t> GlOffscreen::Read() const {
  const size_t row = size_t(width_) * 4;
  std::vector<uint8_t> up(row * size_t(height_)), down(up.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  // GL hands over the bottom row first: with height 3, row 0 of the result is row 2 of the read.
  for (int y = 0; y < height_; y++)
    std::copy_n(up.data() + size_t(height_ - 1 - y) * row, row, down.data() + size_t(y) * row);
  return down;
}

}  // namespace qtest
