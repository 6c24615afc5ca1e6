// Particle batches drawn under Xvfb and Mesa: one quad over a grey screen in each blend mode
// against the colour it must leave, a textured batch, a batch of no quads that leaves GL and the
// draw state as they were, and the draw state told that blending is off after a batch.
#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its templates.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "render/gl_window.h"
#include "render/render.h"
#include "scene/particle.h"

namespace {

constexpr int kSize = 64;
constexpr float kGrey = 0.2f;

class BatchGl : public ::testing::Test {
 protected:
  void SetUp() override {
    QTEST_NEED_GL(kSize, kSize);
    DrawStateDefaults(&ds_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(kGrey, kGrey, kGrey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch_.capacity = PART_BATCH_QUADS;
    batch_.vertices = vertices_.data();
  }
  void TearDown() override {
    if (texture_) glDeleteTextures(1, &texture_);
  }
  // A quad over [8, 40) x [8, 40), counter-clockwise towards the viewer.
  void Quad(const float* rgba) {
    const float corners[4][2] = {{8, 8}, {40, 8}, {40, 40}, {8, 40}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    float* v = vertices_.data() + size_t(batch_.count) * 4 * PART_VERTEX_FLOATS;
    for (int i = 0; i < 4; i++, v += PART_VERTEX_FLOATS) {
      const float q[PART_VERTEX_FLOATS] = {corners[i][0], corners[i][1], 0, rgba[0], rgba[1], rgba[2], rgba[3], uv[i][0], uv[i][1]};
      memcpy(v, q, sizeof q);
    }
    batch_.count++;
  }
  DrawState ds_{};
  PartBatch batch_{};
  std::vector<float> vertices_ = std::vector<float>(size_t(16) * 4 * PART_VERTEX_FLOATS);
  GLuint texture_ = 0;
};

TEST_F(BatchGl, EachBlendModeLeavesItsColour) {
  const float red[4] = {1, 0, 0, 0.5f};
  struct Row {
    int mode;
    qtest::Rgba expected;
  } rows[] = {
      {PART_BLEND_ALPHA, {153, 26, 26, 255}},  // half red over grey
      {PART_BLEND_ADD, {179, 51, 51, 255}},    // grey plus half red
      {PART_BLEND_REVSUB, {0, 51, 51, 255}},   // grey less half red
  };
  for (const Row& r : rows) {
    glClear(GL_COLOR_BUFFER_BIT);
    batch_.count = 0;
    batch_.blendmode = r.mode;
    Quad(red);
    uint32_t calls = RenderGetStats()->drawCalls;
    ASSERT_EQ(particle_draw_batch(&batch_, &ds_), 0);
    EXPECT_EQ(RenderGetStats()->drawCalls, calls + 1);
    EXPECT_TRUE(qtest::Near(qtest::GlPixel(20, 20), r.expected, 2, 3)) << "mode " << r.mode;
    EXPECT_TRUE(qtest::Near(qtest::GlPixel(50, 50), {51, 51, 51, 255}, 1, 3)) << "outside the quad";
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BatchGl, ATexturedBatchModulatesItsTexture) {
  const uint8_t texels[4 * 4] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
  const float green[4] = {0, 1, 0, 1};
  Quad(green);
  batch_.texture = texture_;
  batch_.blendmode = PART_BLEND_ADD;
  ASSERT_EQ(particle_draw_batch(&batch_, &ds_), 0);
  EXPECT_EQ(ds_.boundTexture, texture_);
  // Texel rows run from v 0 at the top of the quad: white at its top left, black beside it.
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(16, 32), {51, 255, 51, 255}, 2, 3));
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(32, 32), {51, 51, 51, 255}, 2, 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BatchGl, NoQuadsDrawNothingAndChangeNoState) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_CULL_FACE);
  ds_.blendOn = 1;
  DrawState before = ds_;
  uint32_t calls = RenderGetStats()->drawCalls;
  batch_.blendmode = PART_BLEND_ADD;
  batch_.texture = 99;
  ASSERT_EQ(particle_draw_batch(&batch_, &ds_), 0);
  EXPECT_EQ(memcmp(&before, &ds_, sizeof ds_), 0);
  EXPECT_EQ(RenderGetStats()->drawCalls, calls);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint src = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(particle_draw_batch(nullptr, &ds_), PART_ERR_ARGS);
}

TEST_F(BatchGl, AfterABatchTheDrawStateKnowsBlendingIsOff) {
  // A blended object drawn before the batch left blending on in GL and in the draw state; the
  // batch switches it off, so the next blended object must switch it on again.
  glEnable(GL_BLEND);
  ds_.blendOn = 1;
  const float red[4] = {1, 0, 0, 1};
  Quad(red);
  batch_.twoSided = 1;
  ASSERT_EQ(particle_draw_batch(&batch_, &ds_), 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(ds_.blendOn, 0);
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "culling back as the frame expects it";
}

}  // namespace
