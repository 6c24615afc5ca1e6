// The bloom over the main target: its bright parts blurred at half and at an eighth of the screen
// and added back. The frame runs both blurs of a small target as one pass, the bright pass inside
// the first: under a software driver every change of target hands the work to its render threads
// and waits for them, which costs the main thread far more than the extra taps cost the render
// threads. Kernels too wide to nest take one pass per step.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "render/render.h"
#include "render/shader.h"

namespace {

constexpr float kBrightSumMax = 3.0f;  // r + g + b of full white: no hot spot passes a threshold there
constexpr int kNestedTapsMax = 8;      // taps each way up to which both blurs of a target nest

struct Bloom {
  DrawPostFxValues fx;
  int taps;  // of each blur direction
  RenderTarget* main;
  RenderTarget* high;
  RenderTarget* low;
};

Bloom BloomSetUp() {
  Bloom b;
  b.fx = DrawGetPostFx();
  b.taps = int(b.fx.bloomKernelSize);
  b.main = DrawGetTarget(DRAW_TARGET_MAIN);
  b.high = DrawGetTarget(DRAW_TARGET_BLUR_HIGH);
  b.low = DrawGetTarget(DRAW_TARGET_BLUR_LOW);
  return b;
}

bool ProgramsLoaded() {
  return ShaderPayload(ShaderSlotProgram(SHADER_ROW_102)) && ShaderPayload(ShaderSlotProgram(SHADER_ROW_103B));
}

void Texture(DrawState* ds, uint32_t texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  ds->boundTexture = texture;
}

void Use(DrawState* ds, int row) {
  ShaderUse(ShaderSlotProgram(row), nullptr, ds, 0);
  ShaderSetUniformI("uInnerCount", 0);  // one blur per pass unless a nested kernel is set
}

void Begin(DrawState* ds, const Bloom& b) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  ds->blendOn = 0;
  glActiveTexture(GL_TEXTURE0);
  DrawBindRenderTarget(b.high);
  DrawSetFullscreenOrtho();
  Use(ds, SHADER_ROW_102);
  ShaderSetUniformF("uThreshold", b.fx.bloomThreshold);
}

// The bright pass reads the main target at the small target's texel centres straight from its
// first level: the composite leaves its minification linear after every frame, so a mip chain
// built for the pass would never be read.
void MainLevelZero(DrawState* ds, const Bloom& b) {
  Texture(ds, b.main->colour[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Where taps may land to read a target as sampling it clamps: its outer texel centres.
void TexelCentres(const RenderTarget* t, float* box) {
  box[0] = 0.5f / float(t->width);
  box[1] = 0.5f / float(t->height);
  box[2] = 1.0f - box[0];
  box[3] = 1.0f - box[1];
}

void ClampTo(const RenderTarget* outer, const RenderTarget* inner) {
  float o[4], i[4];
  TexelCentres(outer, o);
  TexelCentres(inner, i);
  ShaderSetUniform4F("uOuterClamp", o);
  ShaderSetUniform4F("uInnerClamp", i);
}

// Blur_High texture 1: the vertical blur of the horizontal blur of the hot spots; Blur_Low texture
// 1: the horizontal blur of the vertical blur of that, each read at the size it is written.
void NestedPasses(DrawState* ds, const Bloom& b) {
  const int n = b.taps;
  const float sigma = b.fx.bloomSTD;
  ShaderSetKernelOffsets(1, n, b.high->width, b.high->height);
  ShaderSetGaussKernel(1, n, sigma);
  ShaderSetInnerKernel(n, 1, b.high->width, b.high->height, sigma);
  ClampTo(b.high, b.high);
  glDrawBuffer(GL_COLOR_ATTACHMENT1);
  MainLevelZero(ds, b);
  DrawFullscreenQuad();
  Use(ds, SHADER_ROW_103B);
  ShaderSetUniformF("uScale", b.fx.bloomScale);
  DrawBindRenderTarget(b.low);
  ShaderSetKernelOffsets(n, 1, b.low->width, b.low->height);
  ShaderSetGaussKernel(n, 1, sigma);
  ShaderSetInnerKernel(1, n, b.low->width, b.low->height, sigma);
  ClampTo(b.low, b.high);
  glDrawBuffer(GL_COLOR_ATTACHMENT1);
  Texture(ds, b.high->colour[1]);
  DrawFullscreenQuad();
}

void Blur(DrawState* ds, GLenum buffer, uint32_t source, int kw, int kh, const RenderTarget* t,
          const float* sigma) {
  glDrawBuffer(buffer);
  Texture(ds, source);
  ShaderSetKernelOffsets(kw, kh, t->width, t->height);
  if (sigma) ShaderSetGaussKernel(kw, kh, *sigma);
  DrawFullscreenQuad();
}

// The same results one pass per step, the intermediate ones in the targets' texture 0.
void StepPasses(DrawState* ds, const Bloom& b, bool rebuildMips) {
  const int n = b.taps;
  float sigma = b.fx.bloomSTD;
  glDrawBuffer(GL_COLOR_ATTACHMENT1);
  if (rebuildMips) {
    Texture(ds, b.main->colour[0]);
    if (b.main->ready) glGenerateMipmap(GL_TEXTURE_2D);
  } else {
    MainLevelZero(ds, b);
  }
  DrawFullscreenQuad();
  Use(ds, SHADER_ROW_103B);
  ShaderSetUniformF("uScale", 1.0f);
  Blur(ds, GL_COLOR_ATTACHMENT0, b.high->colour[1], n, 1, b.high, &sigma);
  Blur(ds, GL_COLOR_ATTACHMENT1, b.high->colour[0], 1, n, b.high, &sigma);
  ShaderSetUniformF("uScale", b.fx.bloomScale);
  DrawBindRenderTarget(b.low);
  Blur(ds, GL_COLOR_ATTACHMENT0, b.high->colour[1], 1, n, b.low, nullptr);  // the weights of the last pass
  Blur(ds, GL_COLOR_ATTACHMENT1, b.low->colour[0], n, 1, b.low, &sigma);
}

// Both blurs added in one pass: the convolver's pair mode sums them already weighted, so the blend
// adds that as it stands. The weight is clamped as the fixed pipeline clamps a colour's alpha.
void AddOntoMain(DrawState* ds, const Bloom& b) {
  Use(ds, SHADER_ROW_103B);
  ShaderSetUniformI("uPairSum", 1);
  ShaderSetUniformF("uScale", std::fmin(std::fmax(b.fx.bloomAlpha, 0.0f), 1.0f));
  DrawBindRenderTarget(b.main);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glBlendEquation(GL_FUNC_ADD);
  glDepthMask(GL_FALSE);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, b.low->colour[1]);
  glActiveTexture(GL_TEXTURE0);
  Texture(ds, b.high->colour[1]);
  DrawFullscreenQuad();
  ShaderSetUniformI("uPairSum", 0);  // other users of the program never see the mode
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

void End(DrawState* ds) {
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  for (uint8_t& c : ds->colour) c = 0;  // the colour cache no longer holds what GL has
}

}  // namespace

void DrawBloom(DrawState* ds, int addToMain) {
  // Without its programs the passes would copy and add the whole picture, not its bright parts.
  if (!ProgramsLoaded()) return;
  Bloom b = BloomSetUp();
  // No strength, or a threshold that no colour passes: the main target would stay as it is.
  if (addToMain && !(b.fx.bloomAlpha > 0 && b.fx.bloomThreshold < kBrightSumMax)) return;
  Begin(ds, b);
  bool nested = b.taps >= 1 && b.taps <= kNestedTapsMax && b.main->ready && b.high->ready && b.low->ready;
  if (nested) NestedPasses(ds, b);
  else StepPasses(ds, b, false);
  if (addToMain) AddOntoMain(ds, b);
  End(ds);
}

void DrawBloomReference(DrawState* ds, int addToMain) {
  if (!ProgramsLoaded()) return;
  Bloom b = BloomSetUp();
  Begin(ds, b);
  StepPasses(ds, b, true);
  if (addToMain) AddOntoMain(ds, b);
  End(ds);
}
