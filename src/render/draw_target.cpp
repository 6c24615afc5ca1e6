// The off-screen targets the frame binds (made after the render lists) and the small operations
// of full-screen drawing.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cmath>
#include <cstring>

#include "core/hooks.h"
#include "core/mem.h"
#include "core/qmath.h"
#include "core/rand.h"
#include "core/wnd.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

// A row of size specs and formats paired with the target made from it. DrawTargetsInit replaces
// width and height in the working copy with real pixel sizes, so after it has run they no longer
// hold the specs.
struct RenderTargetDesc {
  char name[32];
  int32_t colourTextures;
  int32_t colourFormat;
  int32_t depth;
  int32_t stencil;
  int32_t depthFormat;  // 0: the render texture's default
  int32_t width, height;  // 0 the screen's; -k the largest power of two not above it, over k
  RenderTarget target;
};

// The rows keep the order of the DRAW_TARGET_* indices, since DrawTargetsInit treats row
// DRAW_TARGET_MAIN as the main target. This constant copy preserves the size specs, which gDescs
// loses once sizes are worked out.
constexpr RenderTargetDesc kDescs[DRAW_TARGETS] = {
    {"MainRT", 1, GL_RGB, 1, 0, 0, 0, 0, {}},
    {"Blur_High", 2, GL_RGB, 0, 0, 0, -2, -2, {}},
    {"Blur_Low", 2, GL_RGB, 0, 0, 0, -8, -8, {}},
};
RenderTargetDesc gDescs[DRAW_TARGETS] = {kDescs[0], kDescs[1], kDescs[2]};
// The size of what DrawBindRenderTarget bound last, in which a camera fits its frame; 0 the screen.
int gBoundWidth, gBoundHeight;

// ---- Post-effect values ----------------------------------------------------------------------------

void LeastPostFxValues(DrawPostFxValues* out) { *out = DrawPostFxDefaults(); }
const DrawPostFxHooks kPostFxDefaults = {.values = LeastPostFxValues};
DrawPostFxHooks gPostFx = kPostFxDefaults;

// Deletes whatever GL names the target holds and zeroes it, which also clears ready. A zeroed
// target makes no GL call, so releasing twice, or before the first init, does nothing.
void ReleaseTarget(RenderTarget* t) {
  if (t->frameBuffer) glDeleteFramebuffers(1, &t->frameBuffer);
  for (int i = 0; i < t->colourCount; i++)
    if (t->colour[i]) glDeleteTextures(1, &t->colour[i]);
  if (t->depth) glDeleteTextures(1, &t->depth);
  memset(t, 0, sizeof(*t));
}

// The main target's mip chain, so that its texture is complete for the mipmapped filter. The target
// is empty when made: its levels are set to black directly (whole rows of four bytes, whatever the
// unpack alignment), which is what a chain generated from it holds, and the driver's software
// rasterizer need not build its mipmap program for it at start-up (tens of ms).
void MainMipmaps(const RenderTarget* t) {
  glBindTexture(GL_TEXTURE_2D, t->colour[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
  // The levels below must have the internal format of level 0, or the texture would be incomplete,
  // so format and size are asked of GL rather than taken from the descriptor.
  GLint format = GL_RGB, w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  constexpr size_t kRgbaBytes = 4;
  // One buffer serves every level because level 1 is the largest written. The + 1 keeps a side of
  // 1 from giving a size of 0: 1 / 2 + 1 is 1.
  void* black = w > 1 || h > 1 ? MemAllocZero(size_t(w / 2 + 1) * size_t(h / 2 + 1) * kRgbaBytes) : nullptr;
  if (black) {
    // Each side halves, rounding down and stopping at 1, until both are 1: 5 x 3 gives levels of 2
    // x 1 and 1 x 1.
    for (GLint level = 1; w > 1 || h > 1; level++) {
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      glTexImage2D(GL_TEXTURE_2D, level, format, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    }
    MemFree(black);
  } else {
    // Reached when the buffer could not be had, or when level 0 is 1 x 1 and has no smaller
    // levels.
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

DrawPostFxValues DrawPostFxDefaults() {
  return {.bloomThreshold = 2.0f, .bloomScale = 1.0f, .bloomKernelSize = 4.0f, .bloomSTD = 4.0f,
          .bloomAlpha = 0.33f, .levelsInBlack = 0.0f, .levelsInWhite = 1.0f,
          .globalLightMult = 1.0f, .glowThresholdFactor = 0.75f, .glowRampFactor = 0.25f,
          .glowLevel = 2.0f};
}

void DrawSetPostFxHooks(const DrawPostFxHooks* h) { HookInstall(gPostFx, kPostFxDefaults, h, &DrawPostFxHooks::values); }

// The defaults are filled in before the hook runs, so a hook that sets only some fields leaves the
// others at their default values.
DrawPostFxValues DrawGetPostFx() {
  DrawPostFxValues v = DrawPostFxDefaults();
  gPostFx.values(&v);
  return v;
}

// The pointer is into static storage and stays the same over a new DrawTargetsInit, though the GL
// names and size behind it change. An index out of range gives null.
RenderTarget* DrawGetTarget(int n) { return n >= 0 && n < DRAW_TARGETS ? &gDescs[n].target : nullptr; }

const char* DrawTargetName(int n) { return n >= 0 && n < DRAW_TARGETS ? gDescs[n].name : nullptr; }

// A spec of 0 or more gives the screen's size. With spec -2 and a screen side of 1080, the next
// power of two, 2048, is too large and is halved to 1024, and the result is 512.
int DrawTargetSize(int spec, int screen) {
  if (spec >= 0) return screen;
  int p = int(MathNextPow2(screen));
  if (p > screen) p /= 2;
  return p / -spec;
}

int DrawTargetsInit() {
  if (!glXGetCurrentContext()) return 0;  // no GL yet: every target stays not ready
  int sw = 0, sh = 0;
  FbGetSize(&sw, &sh);
  for (int n = 0; n < DRAW_TARGETS; n++) {
    RenderTargetDesc& d = gDescs[n];
    // Releasing first lets init run again, for instance at a new screen size, without leaking the
    // earlier textures.
    ReleaseTarget(&d.target);
    // The spec is read from kDescs because d.width may already hold a pixel size from an earlier
    // run.
    d.width = DrawTargetSize(kDescs[n].width, sw);
    d.height = DrawTargetSize(kDescs[n].height, sh);
    int rc = ObjInitializeRenderTexture(&d.target, d.width, d.height, d.colourTextures, d.depth,
                                        d.stencil, 0, uint32_t(d.colourFormat), uint32_t(d.depthFormat));
    if (rc < 0) return rc;
    if (n == DRAW_TARGET_MAIN && d.target.ready) MainMipmaps(&d.target);
  }
  // The shaders take the main target's textures by GL name, so the names are handed over after the
  // loop has remade them; 0 stands for a target that is not ready.
  ShaderInputs* in = ShaderGetInputs();
  const RenderTarget* main = &gDescs[DRAW_TARGET_MAIN].target;
  in->mainColourTexture = main->ready ? main->colour[0] : 0;
  in->mainDepthTexture = main->ready ? main->depth : 0;
  return 0;
}

void DrawTargetsRelease() {
  for (RenderTargetDesc& d : gDescs) ReleaseTarget(&d.target);
  // The names were just deleted, so the shader inputs must not go on holding them.
  ShaderGetInputs()->mainColourTexture = ShaderGetInputs()->mainDepthTexture = 0;
}

// Binds the target and sets the viewport to all of it. A null target, or one that is not ready,
// falls back to the screen, with a bound size of 0 that DrawBoundTargetSize turns into the
// screen's size.
void DrawBindRenderTarget(RenderTarget* t) {
  if (t && t->ready) {
    glBindFramebuffer(GL_FRAMEBUFFER, t->frameBuffer);
    t->bound = 1;
    glViewport(0, 0, t->width, t->height);
    gBoundWidth = t->width, gBoundHeight = t->height;
    return;
  }
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  gBoundWidth = gBoundHeight = 0;
}

void DrawBoundTargetSize(int* width, int* height) {
  if (gBoundWidth > 0 && gBoundHeight > 0) {
    *width = gBoundWidth, *height = gBoundHeight;
    return;
  }
  FbGetSize(width, height);
}

// Unlike DrawBindRenderTarget, a null target here leaves the viewport as the caller set it.
void DrawBindObjectTarget(RenderTarget* t) {
  if (t) {
    DrawBindRenderTarget(t);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gBoundWidth = gBoundHeight = 0;
}

// The quad is the unit square, so the current matrices must map 0 to 1 onto the area to be
// covered.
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

// On a bad size or a failed allocation *out is left untouched, so the caller should set it
// beforehand.
void DrawMakeNoiseTexture(int width, int height, uint32_t* out) {
  if (width <= 0 || height <= 0 || !out) return;
  size_t bytes = size_t(width) * size_t(height);
  auto* buffer = static_cast<uint8_t*>(MemAllocZero(bytes));
  if (!buffer) return;
  for (size_t i = 0; i < bytes; i++) buffer[i] = uint8_t(RandInt(255));
  glGenTextures(1, out);
  glBindTexture(GL_TEXTURE_2D, *out);
  // Rows are packed without padding. At GL's default alignment of 4, a row of width 5 would be
  // read as 8 bytes, skewing the image and running past the buffer.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, buffer);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // A filter without mipmaps is needed: only level 0 exists, and GL's default minifying filter
  // would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  RenderStats* s = RenderGetStats();
  s->texAllocs++;
  s->texMem += int32_t(bytes);
  MemFree(buffer);
}
