// DrawBloom at 768 x 1366 (under its own Xvfb when DISPLAY is unset) against its peers: the
// reference sequence it replaced (the main target's mip chain rebuilt, then bright pass, four
// blurs and two additive quads, a pass each), and those seven quads with bare GL calls, the same
// programs, textures, targets and uniforms set directly. CPU is the main thread's: what the
// frame pays, while the driver's render threads do the pixels.
#include <benchmark/benchmark.h>

// The macro must come before the GL headers: glext.h declares the framebuffer, shader and uniform
// functions called directly below only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "cmdlang/res.h"
#include "bench_display.h"
#include "core/core.h"
#include "objects/obj.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

// Sets up display, window, shaders and targets at most once per process. The state turns to -1
// before the work starts, so an early return is remembered as a failure and later benchmarks skip
// at once instead of initialising again.
bool Ready() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  if (!bench::EnsureDisplay()) return false;
  setenv("QUENDLE_ROOT", QUENDLE_BENCH_DATA_ROOT, 1);
  memset(SysGetState(), 0, sizeof(SysState));
  FbInit();
  WndInit();
  if (FbSetMode(FbModeByName("768x1366")) != 0 || WndOpen(768, 1366, 0) != 0) return false;
  ObjWorldReset(0);
  ResInit();
  DrawInit();
  VidInit();
  VidStart();
  if (ShaderInitAll() != 0 || !ShaderSlotProgram(SHADER_ROW_102) || DrawListsInit() != 0) return false;
  state = DrawGetTarget(DRAW_TARGET_MAIN)->ready ? 1 : -1;
  return state == 1;
}

void RunBloom(benchmark::State& state, DrawBloomPass pass) {
  if (!Ready()) return state.SkipWithError("no X display or no programs");
  DrawState ds = {};
  for (auto _ : state) {
    pass(&ds, 1);
    // GL calls may only queue work; waiting here keeps one iteration's rendering from piling up
    // into the next.
    glFinish();
  }
}

void BM_DrawBloom(benchmark::State& state) { RunBloom(state, DrawBloom); }
BENCHMARK(BM_DrawBloom)->Unit(benchmark::kMillisecond);

void BM_DrawBloomReference(benchmark::State& state) { RunBloom(state, DrawBloomReference); }
BENCHMARK(BM_DrawBloomReference)->Unit(benchmark::kMillisecond);

GLuint Program(int row) { return ShaderPayload(ShaderSlotProgram(row))->glProgram; }

// glDrawBuffer acts on the framebuffer bound at the time, so the caller binds framebuffer,
// viewport and program first.
void Quad(GLenum buffer, GLuint texture) {
  glDrawBuffer(buffer);
  glBindTexture(GL_TEXTURE_2D, texture);
  DrawFullscreenQuad();
}

// Loads w * h sample offsets, and optionally their weights, into prog, which must be the program
// in use because glUniform writes to the current one. The product may not exceed
// SHADER_KERNEL_MAX; 4 by 1 gives 4 offset pairs, or 8 floats.
void Kernel(GLuint prog, int w, int h, const RenderTarget* t, float sigma, bool weights) {
  float pairs[2 * SHADER_KERNEL_MAX], k[SHADER_KERNEL_MAX];
  int n = w * h;
  ShaderKernelOffsets(w, h, t->width, t->height, pairs);
  glUniform2fv(glGetUniformLocation(prog, "uOffsets"), n, pairs);
  glUniform1i(glGetUniformLocation(prog, "uCount"), n);
  // Uniform values stay in the program object, so skipping the weights leaves those of the
  // previous call in force.
  if (!weights) return;
  ShaderGaussWeights(w, h, sigma, k);
  glUniform1fv(glGetUniformLocation(prog, "uKernel"), n, k);
}

void BM_BareSevenQuads(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no X display or no programs");
  RenderTarget* m = DrawGetTarget(DRAW_TARGET_MAIN);
  RenderTarget* hi = DrawGetTarget(DRAW_TARGET_BLUR_HIGH);
  RenderTarget* lo = DrawGetTarget(DRAW_TARGET_BLUR_LOW);
  GLuint bright = Program(SHADER_ROW_102), blur = Program(SHADER_ROW_103B), plain = Program(SHADER_ROW_0);
  const int n = 4;
  const float sigma = 4;
  for (auto _ : state) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, hi->frameBuffer);
    glViewport(0, 0, hi->width, hi->height);
    DrawSetFullscreenOrtho();
    glUseProgram(bright);
    glUniform1f(glGetUniformLocation(bright, "uThreshold"), 2.0f);
    glUniform1i(glGetUniformLocation(bright, "uInnerCount"), 0);
    glBindTexture(GL_TEXTURE_2D, m->colour[0]);
    // The lower mip levels are derived from level 0, so they are rebuilt before the bright pass
    // samples this texture.
    glGenerateMipmap(GL_TEXTURE_2D);
    Quad(GL_COLOR_ATTACHMENT1, m->colour[0]);
    glUseProgram(blur);
    glUniform1f(glGetUniformLocation(blur, "uScale"), 1.0f);
    glUniform1i(glGetUniformLocation(blur, "uInnerCount"), 0);
    Kernel(blur, n, 1, hi, sigma, true);
    // The blurs alternate between the two attachments, since sampling a texture while drawing into
    // it is undefined. The bright pass wrote 1, this quad reads 1 and writes 0, and the next reads
    // 0 and writes 1.
    Quad(GL_COLOR_ATTACHMENT0, hi->colour[1]);
    Kernel(blur, 1, n, hi, sigma, true);
    Quad(GL_COLOR_ATTACHMENT1, hi->colour[0]);
    glBindFramebuffer(GL_FRAMEBUFFER, lo->frameBuffer);
    glViewport(0, 0, lo->width, lo->height);
    // Offsets depend on the target's size and are computed again for the low target; the weights
    // are still those of the 1 by n call above, with the same sigma.
    Kernel(blur, 1, n, lo, sigma, false);
    Quad(GL_COLOR_ATTACHMENT0, hi->colour[1]);
    Kernel(blur, n, 1, lo, sigma, true);
    Quad(GL_COLOR_ATTACHMENT1, lo->colour[0]);
    glUseProgram(plain);
    glBindFramebuffer(GL_FRAMEBUFFER, m->frameBuffer);
    glViewport(0, 0, m->width, m->height);
    glEnable(GL_BLEND);
    // The source is scaled by its alpha and added, so the image already in the main target is kept
    // beneath both quads.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 0.33f);
    Quad(GL_COLOR_ATTACHMENT0, hi->colour[1]);
    Quad(GL_COLOR_ATTACHMENT0, lo->colour[1]);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glFinish();
  }
}
BENCHMARK(BM_BareSevenQuads)->Unit(benchmark::kMillisecond);

}  // namespace
