// Render textures, the off-screen targets, the bloom and the composite, the lights and the screen
// capture under Xvfb and Mesa, read back from GL.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmdlang/rentex.h"
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/fs.h"
#include "objects/objects.h"
#include "render/render.h"
#include "render/shader.h"
#include "gl_window.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;
// The window, the frame buffer mode and the expected sizes of the main target all rest on these
// two numbers, so a change here also breaks the literal sizes in the target tests.
constexpr int kWidth = 640, kHeight = 480;
// Relative to the temporary root; Log() joins the two.
const char* const kLog = "ordwynuser/log/syslog_tz5.txt";

// Asks about whatever frame buffer is bound at the time, so the caller binds the one it means
// first. A query that GL rejects leaves v untouched and gives 0.
GLint Attachment(GLenum point, GLenum what) {
  GLint v = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, what, &v);
  return v;
}

// For state that is a single integer. GL_VIEWPORT writes four, which would run past v, so the
// tests that need it pass an array of their own.
GLint Integer(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

// Level 0 of a texture as RGB bytes.
std::vector<uint8_t> TextureRgb(uint32_t texture, int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 3);
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL pads each row to a multiple of 4 bytes by default. A 5-pixel RGB row is 15 bytes and would
  // take 16, shifting the rows and overrunning the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  // The 2D binding ends at 0, not at what it was, so a caller that had a texture bound must bind
  // it again.
  glBindTexture(GL_TEXTURE_2D, 0);
  return p;
}

// The values sit in static storage because Get is a plain function with no object behind it. A
// test can change a field after the hook is installed, and the next call of Get hands out the new
// value.
struct PostFxFixed {
  static DrawPostFxValues values;
  static void Get(DrawPostFxValues* out) { *out = values; }
};
DrawPostFxValues PostFxFixed::values;

// Members are destroyed in reverse order, after TearDown, so the display lock outlives the
// temporary root. gtest builds a new fixture for each test, which is why ds starts zeroed every
// time.
class TargetGl : public ::testing::Test {
 protected:
  qtest::XLock xlock;
  qtest::TempRoot root;
  DrawState ds = {};

  void SetUp() override {
    // The skip returns from SetUp and the test body does not run, but gtest still calls TearDown,
    // so the releases there also run with none of the start-up below done.
    if (!qtest::GlDisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    qtest::GlPinDriver();
    // The state is global to the process and would otherwise carry values over from the previous
    // test. It has to be cleared before the init calls below, not after them.
    memset(SysGetState(), 0, sizeof(SysState));
    // The programs come from the built data tree.
    fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
    fs::path mine = fs::path(root.path()) / "q7" / "ordwyndata";
    fs::create_directories(mine);
    // The entries are linked one by one rather than the directory as a whole, so ordwyndata itself
    // is a real directory and a new file made directly in it stays in the temporary root.
    for (const auto& entry : fs::directory_iterator(data))
      fs::create_symlink(entry.path(), mine / entry.path().filename());
    ObjSetHooks(nullptr);
    DrawSetHooks(nullptr);
    DrawSetPostFxHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(VidInit(), 0);
    FbInit();
    WndInit();
    // The mode has to agree with kWidth and kHeight, since the tests compare the main target with
    // the window pixel by pixel.
    ASSERT_EQ(FbSetMode(FbModeByName("640x480")), 0);
    ASSERT_EQ(WndOpen(kWidth, kHeight, 0), 0);
    VidSetViewport(0, 0, kWidth, kHeight);
    ASSERT_EQ(VidStart(), 0);
    ShaderResetCurrent();
    ShaderResetCaches();
  }
  // The program is deselected before ResFreeAll frees the resource records, so none is in use
  // while its record goes. ResFreeAll must stand a second call, because one test has already made
  // it in its body.
  void TearDown() override {
    ShaderUse(nullptr, nullptr, nullptr, 0);
    ShaderResetCurrent();
    DrawTargetsRelease();
    DrawSetPostFxHooks(nullptr);
    ObjClose();
    ObjSetHooks(nullptr);
    DrawListsFree();
    ResFreeAll();
    respWordsReset();
  }
  // Reads the whole log afresh on each call. A log that does not exist yet gives an empty string,
  // in which a search finds nothing.
  std::string Log() {
    std::ifstream f(fs::path(root.path()) / kLog);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // An ASSERT inside a helper returns only from the helper: the failure is recorded, yet the
  // calling test goes on to its next line.
  void Programs() { ASSERT_EQ(ShaderInitAll(), 0); }
  void Fx(float alpha, float kernel = 4, float sigma = 4) {
    // Starting from the defaults drops whatever an earlier call or test had changed. Other fields,
    // such as bloomScale or globalLightMult, must therefore be set after Fx and not before it.
    PostFxFixed::values = DrawPostFxDefaults();
    PostFxFixed::values.bloomAlpha = alpha;
    PostFxFixed::values.bloomKernelSize = kernel;
    PostFxFixed::values.bloomSTD = sigma;
    const DrawPostFxHooks h = {.values = PostFxFixed::Get};
    DrawSetPostFxHooks(&h);
  }
  // MainRT cleared black with a white square of side n pixels in the middle.
  void MainSquare(int n) {
    RenderTarget* m = DrawGetTarget(DRAW_TARGET_MAIN);
    // For n = 40 on a 640x480 target the corner is (300, 220) and the square covers x 300 to 339
    // and y 220 to 259.
    MainRect(m->width / 2 - n / 2, m->height / 2 - n / 2, n);
  }
  // ... with its lower left corner at (x, y).
  void MainRect(int x, int y, int n) {
    RenderTarget* m = DrawGetTarget(DRAW_TARGET_MAIN);
    DrawBindRenderTarget(m);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor rectangle, so a second clear paints the square without any
    // program, matrix or geometry.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, n, n);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor would clip every later clear and draw to the square. The target itself
    // stays bound on return.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
  }
};

// ---- Render textures ------------------------------------------------------------------------------

TEST_F(TargetGl, RenderTextureShapes) {
  EXPECT_EQ(ObjInitializeRenderTexture(nullptr, 4, 4, 1, 0, 0, 0, 0, 0), RENTEX_ERR_TARGET);
  EXPECT_NE(Log().find("ResInitializeRenderTexture: Invalid resource pointer. \n"), std::string::npos);

  RenderTarget depthOnly, stencil, three;
  // After the size come the colour count, the depth and stencil switches, the flags and the colour
  // format. This one has no colour texture, a depth texture and flags 0x55.
  ASSERT_EQ(ObjInitializeRenderTexture(&depthOnly, 32, 16, 0, 1, 0, 0x55, 0, 0), 0);
  EXPECT_EQ(depthOnly.ready, 1);
  EXPECT_EQ(depthOnly.flags, 0x55u);
  EXPECT_EQ(depthOnly.depthFormat, uint32_t(GL_DEPTH_COMPONENT24));
  glBindFramebuffer(GL_FRAMEBUFFER, depthOnly.frameBuffer);
  // With no colour attachment there is nothing to draw to or read from, and older GL rules call a
  // frame buffer incomplete when its draw or read buffer names a missing attachment.
  EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_NONE);
  EXPECT_EQ(Integer(GL_READ_BUFFER), GL_NONE);

  ASSERT_EQ(ObjInitializeRenderTexture(&stencil, 32, 16, 1, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(stencil.depthFormat, uint32_t(GL_DEPTH24_STENCIL8));
  // The format was passed as 0, which selects GL_RGBA.
  EXPECT_EQ(stencil.colourFormat[0], uint32_t(GL_RGBA));
  glBindFramebuffer(GL_FRAMEBUFFER, stencil.frameBuffer);
  // Depth and stencil share one packed texture, so both attachment points must report the same
  // name.
  EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GLint(stencil.depth));
  EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GLint(stencil.depth));

  ASSERT_EQ(ObjInitializeRenderTexture(&three, 8, 8, 3, 0, 0, 0, GL_RGB, 0), 0);
  glBindFramebuffer(GL_FRAMEBUFFER, three.frameBuffer);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(Attachment(GLenum(GL_COLOR_ATTACHMENT0 + i), GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              GLint(three.colour[i]));
  EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
  EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_NONE);  // one draw buffer left selected
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TargetGl, AnIncompleteFrameBufferIsNotReadyAndBindsTheScreen) {
  RenderTarget t;
  // A compressed colour format cannot be rendered to.
  ASSERT_EQ(ObjInitializeRenderTexture(&t, 16, 16, 1, 0, 0, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0), 0);
  // GL can hold more than one error flag and returns one per call, hence the loop.
  while (glGetError() != GL_NO_ERROR) {}
  // The call above returned 0 although the frame buffer failed, so a caller has to look at ready
  // and not at the result.
  EXPECT_EQ(t.ready, 0);
  EXPECT_NE(Log().find("ObjInitializeRenderTexture: Failed creating frame buffer. \n"), std::string::npos);
  // Binding a target that is not ready falls back to the window: frame buffer 0, the full window
  // viewport, and bound stays 0.
  DrawBindRenderTarget(&t);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(t.bound, 0);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], kWidth);
  EXPECT_EQ(vp[3], kHeight);
}

TEST_F(TargetGl, CreatertMakesANamedRentex) {
  // The last argument is read as hexadecimal: 1F comes back as 0x1F, while the sizes are decimal.
  ASSERT_EQ(respExecString("creatert(shot, 128, 64, 1F)"), 0);
  Res* r = ResFind(nullptr, "shot", RES_RENTEX, nullptr);
  ASSERT_NE(r, nullptr);
  RenderTarget* t = ResRenderTarget(r);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 128);
  EXPECT_EQ(t->height, 64);
  EXPECT_EQ(t->flags, 0x1Fu);
  EXPECT_EQ(t->colourCount, 1);
  EXPECT_EQ(t->hasDepth, 1);
  EXPECT_EQ(t->hasStencil, 0);
  EXPECT_EQ(t->ready, 1);
  EXPECT_EQ(t->depthFormat, uint32_t(GL_DEPTH_COMPONENT24));
  // Without "(" the word is a syntax fault, which does not end the run.
  EXPECT_EQ(respExecString("creatert shot"), 0);
  // Freeing the record deletes its frame buffer.
  GLuint fb = t->frameBuffer;
  // The GL name was copied out first, because t belongs to the record freed here and must not be
  // read afterwards.
  ResFreeAll();
  EXPECT_FALSE(glIsFramebuffer(fb));
}

// ---- Targets, bloom, composite ----------------------------------------------------------------------

TEST(TargetSize, TheSizeRule) {
  // 0 keeps the full size. A negative value divides the largest power of two that is not above the
  // size: for -2 and 768 that is 512 / 2 = 256, for -8 and 480 it is 256 / 8 = 32.
  EXPECT_EQ(DrawTargetSize(0, 768), 768);
  EXPECT_EQ(DrawTargetSize(-2, 768), 256);
  EXPECT_EQ(DrawTargetSize(-2, 1366), 512);
  EXPECT_EQ(DrawTargetSize(-8, 768), 64);
  EXPECT_EQ(DrawTargetSize(-8, 1366), 128);
  EXPECT_EQ(DrawTargetSize(-2, 640), 256);
  EXPECT_EQ(DrawTargetSize(-8, 480), 32);
  EXPECT_EQ(DrawTargetSize(-2, 512), 256);  // a power of two is its own largest
}

TEST_F(TargetGl, TheListsMakeTheThreeTargetsAt640By480) {
  ASSERT_EQ(DrawListsInit(), 0);
  // The blur sizes follow the size rule on each axis: 640 and 480 go down to 512 and 256, which
  // gives 256x128 when halved and 64x32 when divided by 8.
  const int sizes[3][2] = {{640, 480}, {256, 128}, {64, 32}};
  const char* names[3] = {"MainRT", "Blur_High", "Blur_Low"};
  for (int n = 0; n < DRAW_TARGETS; n++) {
    RenderTarget* t = DrawGetTarget(n);
    EXPECT_STREQ(DrawTargetName(n), names[n]);
    EXPECT_EQ(t->ready, 1) << n;
    EXPECT_EQ(t->width, sizes[n][0]) << n;
    EXPECT_EQ(t->height, sizes[n][1]) << n;
    // The blur targets carry two colour textures and no depth; the main target has one colour
    // texture and a depth.
    EXPECT_EQ(t->colourCount, n == 0 ? 1 : 2);
    EXPECT_EQ(t->hasDepth, n == 0 ? 1 : 0);
  }
  EXPECT_EQ(ShaderGetInputs()->mainColourTexture, DrawGetTarget(DRAW_TARGET_MAIN)->colour[0]);
  glBindTexture(GL_TEXTURE_2D, DrawGetTarget(DRAW_TARGET_MAIN)->colour[0]);
  GLint minf = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minf);
  EXPECT_EQ(minf, GL_NEAREST_MIPMAP_LINEAR);
  // Binding a target also sets the viewport to its size, so a draw into it covers the whole
  // texture.
  DrawBindRenderTarget(DrawGetTarget(DRAW_TARGET_BLUR_LOW));
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 64);
  EXPECT_EQ(vp[3], 32);
  EXPECT_EQ(DrawGetTarget(DRAW_TARGET_BLUR_LOW)->bound, 1);
  DrawBindRenderTarget(nullptr);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(TargetGl, AWhiteSquareGainsAHaloAndAlphaZeroLeavesTheMainTarget) {
  Programs();
  ASSERT_EQ(DrawListsInit(), 0);
  RenderTarget* m = DrawGetTarget(DRAW_TARGET_MAIN);
  const int cx = m->width / 2, cy = m->height / 2, half = 20;
  // Returns only the red byte, which is enough for a white square on black. Row 0 is the bottom
  // row, as GL returns it.
  auto at = [&](const std::vector<uint8_t>& p, int x, int y) { return int(p[(size_t(y) * m->width + x) * 3]); };

  // With alpha 0 the bloom adds nothing. The pixel at cx + 26 lies 6 outside the square's edge and
  // would light up if any glow were added.
  Fx(0.0f);
  MainSquare(2 * half);
  DrawBloom(&ds, 1);
  std::vector<uint8_t> unchanged = TextureRgb(m->colour[0], m->width, m->height);
  EXPECT_EQ(at(unchanged, cx, cy), 255);
  EXPECT_EQ(at(unchanged, cx + half + 6, cy), 0);

  Fx(0.33f);
  // The square is drawn again because DrawBloom writes its result into the main target, and a
  // second run must not start from the first one's picture.
  MainSquare(2 * half);
  DrawBloom(&ds, 1);
  std::vector<uint8_t> glow = TextureRgb(m->colour[0], m->width, m->height);
  EXPECT_EQ(at(glow, cx, cy), 255);
  EXPECT_GT(at(glow, cx + half + 4, cy), 8);   // the halo past the edge
  EXPECT_GT(at(glow, cx + half + 4, cy), at(glow, cx + half + 30, cy));  // fading outwards
  EXPECT_EQ(at(glow, 2, 2), 0);                // far corners stay black
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The frame's bloom (both blurs of a target in one pass) gives the picture of the sequence it
// replaced, a pass per step: squares in the middle and at the edges, where the taps clamp, with
// strong scales, a one-tap kernel and one too wide to nest.
TEST_F(TargetGl, TheFrameBloomGivesThePictureOfTheStepwiseOne) {
  Programs();
  ASSERT_EQ(DrawListsInit(), 0);
  RenderTarget* m = DrawGetTarget(DRAW_TARGET_MAIN);
  struct Case {
    float kernel, sigma, scale, threshold;
    int x, y, side;  // -1: centred
  };
  const Case cases[] = {
      {4, 4, 1.0f, 2.0f, -1, -1, 40},
      {4, 4, 1.5f, 0.6f, 0, 0, 50},                       // a corner, the low target's sums clamped
      {7, 2, 1.2f, 1.0f, m->width - 30, m->height - 30, 30},  // the opposite corner
      {1, 4, 1.0f, 2.0f, -1, -1, 40},                     // one tap: the hot spots themselves
      {12, 5, 1.0f, 2.0f, -1, -1, 40},                    // too wide to nest: a pass per step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kernel " + std::to_string(c.kernel) + " at " + std::to_string(c.x));
    Fx(1.0f, c.kernel, c.sigma);
    // Set after Fx, which has just put every field back to its default.
    PostFxFixed::values.bloomScale = c.scale;
    PostFxFixed::values.bloomThreshold = c.threshold;
    // Both passes start from a freshly painted main target, so any difference between the two
    // pictures comes from the pass alone.
    auto draw = [&](DrawBloomPass pass) {
      // Only x decides whether the square is centred; y is not looked at in that case.
      if (c.x < 0) MainSquare(c.side);
      else MainRect(c.x, c.y, c.side);
      pass(&ds, 1);
      return TextureRgb(m->colour[0], m->width, m->height);
    };
    std::vector<uint8_t> frame = draw(DrawBloom);
    // Read between the two draws, so that it holds what DrawBloom left and not what the reference
    // leaves.
    std::vector<uint8_t> high = TextureRgb(DrawGetTarget(DRAW_TARGET_BLUR_HIGH)->colour[1],
                                           DrawGetTarget(DRAW_TARGET_BLUR_HIGH)->width,
                                           DrawGetTarget(DRAW_TARGET_BLUR_HIGH)->height);
    std::vector<uint8_t> reference = draw(DrawBloomReference);
    int worst = 0;
    for (size_t i = 0; i < frame.size(); i++) worst = std::max(worst, std::abs(int(frame[i]) - int(reference[i])));
    // Two steps out of 255 are allowed for rounding, as the passes reach the result by different
    // sums.
    EXPECT_LE(worst, 2);
    if (c.kernel == 1) {  // a single weight of 1: the hot spot's white, not an address read as a weight
      const RenderTarget* h = DrawGetTarget(DRAW_TARGET_BLUR_HIGH);
      // The red byte of the centre pixel: in a 256x128 target that is (64 * 256 + 128) * 3 =
      // 49536.
      EXPECT_EQ(high[(size_t(h->height / 2) * h->width + h->width / 2) * 3], 255);
    }
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TargetGl, KernelSizesAreTruncated) {
  Programs();
  ASSERT_EQ(DrawListsInit(), 0);
  // 5.9 tells truncation from rounding: the count must be 5, where rounding would give 6.
  Fx(0.33f, 5.9f, 2);
  DrawBloom(&ds, 0);
  Res* blur = ShaderSlotProgram(SHADER_ROW_103B);
  ASSERT_NE(ShaderPayload(blur), nullptr);
  GLuint prog = ShaderPayload(blur)->glProgram;
  GLint count = 0;
  // A uniform's value is kept in the program object, so it can still be read after the draw, when
  // the program is no longer in use. The bloom has to run first, since that is what sets it.
  glGetUniformiv(prog, glGetUniformLocation(prog, "uCount"), &count);
  EXPECT_EQ(count, 5);
}

TEST_F(TargetGl, TheCompositeAtLevelsZeroAndOneEqualsTheMainTarget) {
  Programs();
  ASSERT_EQ(DrawListsInit(), 0);
  MainSquare(60);
  // Black at 0 and white at 1 make the level adjustment an identity, so the composite should pass
  // the main target through unchanged.
  ShaderGetInputs()->inBlack = 0;
  ShaderGetInputs()->inWhite = 1;
  // The composite samples the main target, so that target must not be the one drawn to. GL_BACK on
  // the next line is also valid only while the window's frame buffer is bound.
  DrawBindRenderTarget(nullptr);
  glDrawBuffer(GL_BACK);
  DrawSetFullscreenOrtho();
  ShaderUse(ShaderSlotProgram(SHADER_ROW_105), nullptr, &ds, 0);
  DrawFullscreenQuad();
  ShaderUse(nullptr, nullptr, &ds, 0);
  glFinish();
  std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, screen.data());
  // The main target has the window's size and both reads return the bottom row first, so the two
  // buffers can be compared byte by byte.
  std::vector<uint8_t> main = TextureRgb(DrawGetTarget(DRAW_TARGET_MAIN)->colour[0], kWidth, kHeight);
  int worst = 0;
  for (size_t i = 0; i < screen.size(); i++) worst = std::max(worst, std::abs(int(screen[i]) - int(main[i])));
  EXPECT_LE(worst, 2);
}

// ---- Lights -----------------------------------------------------------------------------------------

class LightGl : public TargetGl {
 protected:
  ObjLit* Make(uint8_t kind, float r, float g, float b, int group = 0) {
    ObjLit* l = nullptr;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS), 0);
    l->lightType = kind;
    l->colour[0] = r, l->colour[1] = g, l->colour[2] = b;
    l->intensity = 1;
    l->attenuation[0] = 1;
    // The light was allocated unlinked, so it joins its group by hand. Group n sits at index n +
    // 1, which makes group 0 the second list.
    NodeListAppend(ObjGetWorldRecord()->lightGroup[1 + group], &l->h.o.lnk);
    return l;
  }
  static std::array<float, 4> Get(GLenum light, GLenum what) {
    // Starts at zero since GL fills only as many values as the parameter has: one for a cutoff or
    // an exponent, three for a spot direction, four for a colour or a position.
    std::array<float, 4> v{};
    glGetLightfv(light, what, v.data());
    return v;
  }
  static std::array<float, 4> Ambient() {
    std::array<float, 4> v{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v.data());
    return v;
  }
  void SetUp() override {
    TargetGl::SetUp();
    // The skip in the base SetUp returns only from that function, so without this check the set-up
    // here would go on with no display.
    if (IsSkipped()) return;
    ASSERT_EQ(ObjWorldSetup(), 0);
    // GL transforms light positions and spot directions by the current modelview matrix when they
    // are set. With the identity, the values read back are the ones that were passed in.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void LightsOn(bool on) {
    uint32_t f = VidGetDisplayFlags();
    // Changes one bit and keeps the other display flags as they were.
    VidSetDisplayFlags(on ? f | VID_DISPLAY_LIGHTS : f & ~VID_DISPLAY_LIGHTS);
  }
};

TEST_F(LightGl, AmbientSumsAndTheLightsSwitch) {
  Make(DRAW_LIGHT_AMBIENT, 0.2f, 0.2f, 0.2f);
  Make(DRAW_LIGHT_AMBIENT, 0.2f, 0.2f, 0.2f);
  LightsOn(false);
  // The result counts the group's lights even while the switch is off; only the ambient colour
  // drops to black, with its alpha still 1.
  EXPECT_EQ(DrawSetupLightGroup(0, &ds), 2);
  EXPECT_EQ(Ambient(), (std::array<float, 4>{0, 0, 0, 1}));
  LightsOn(true);
  EXPECT_EQ(DrawSetupLightGroup(0, &ds), 2);
  std::array<float, 4> a = Ambient();
  // Two ambient lights of 0.2 add up to 0.4, and neither needs a GL light slot.
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a[i], 0.4f, 1e-6);
  EXPECT_EQ(a[3], 1);
  EXPECT_EQ(ds.lightGroup, 0);
}

TEST_F(LightGl, SlotsFollowTheProgramsMap) {
  LightsOn(true);
  static const int8_t kDirFirst[8] = {2, -1, -1, -1, -1, -1, -1, -1};
  // A record built by hand with no GL program behind it: the test needs only its slot map.
  Res prog = {};
  ShaderProgram sp = {};
  prog.lnk.type = N2_RES;
  prog.lnk.sub = RES_SHADERPROGRAM;
  prog.data = &sp;
  memcpy(sp.lightSlots, kDirFirst, sizeof(kDirFirst));
  // The program has to be selected before the group is set up, as the slots are handed out by the
  // current program's map.
  ShaderUse(&prog, nullptr, &ds, 0);
  ObjLit* point = Make(DRAW_LIGHT_POINT, 1, 0.5f, 0.25f);
  point->position[0] = 2;
  ObjLit* spot = Make(DRAW_LIGHT_SPOT, 1, 1, 1);
  spot->cone[0] = 60;
  spot->exponent = 10;
  spot->direction[2] = -2;
  DrawSetupLightGroup(0, &ds);
  EXPECT_EQ(ds.lightKind[0], DRAW_LIGHT_FREE);
  EXPECT_EQ(ds.lightKind[1], DRAW_LIGHT_POINT);
  EXPECT_EQ(ds.lightKind[2], DRAW_LIGHT_SPOT);
  // Slot 0 stays free because its map entry, 2, suits neither light, while the entries of -1 take
  // them in order. The point light gets slot 1 and the spot slot 2: 0x2 | 0x4 = 0x6.
  EXPECT_EQ(ds.lightMask, 0x6u);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_EQ(Get(GL_LIGHT1, GL_DIFFUSE), (std::array<float, 4>{1, 0.5f, 0.25f, 0}));
  EXPECT_EQ(Get(GL_LIGHT1, GL_POSITION), (std::array<float, 4>{2, 0, 0, 1}));
  // The cone is the full angle and GL wants the half angle, so 60 becomes 30. The exponent is
  // halved too, from 10 to 5, and the direction is normalised from -2 to -1.
  EXPECT_EQ(Get(GL_LIGHT2, GL_SPOT_CUTOFF)[0], 30);
  EXPECT_EQ(Get(GL_LIGHT2, GL_SPOT_EXPONENT)[0], 5);
  std::array<float, 4> dir = Get(GL_LIGHT2, GL_SPOT_DIRECTION);
  EXPECT_NEAR(dir[2], -1, 1e-6);
  // The release of the group's owner class frees both.
  EXPECT_EQ(DrawReleaseLights(&ds, DRAW_OWNER_GROUP), 2);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  EXPECT_EQ(ds.lightMask, 0u);
  // prog and sp are locals, so they must be deselected before the test returns, or the current
  // program would point into a dead stack frame.
  ShaderUse(nullptr, nullptr, &ds, 0);
}

TEST_F(LightGl, DirectionalIntensityFactorAndGroupLimit) {
  LightsOn(true);
  Fx(0.33f);
  PostFxFixed::values.globalLightMult = 0.5f;
  ObjLit* sun = Make(DRAW_LIGHT_DIRECTIONAL, 1, 0.8f, 0.6f);
  sun->direction[1] = -3;
  sun->lightFlags = LIGHTO_NO_SPECULAR;
  DrawSetupLightGroup(0, &ds);
  // The global factor scales each channel: 1, 0.8 and 0.6 times 0.5 give 0.5, 0.4 and 0.3.
  EXPECT_EQ(Get(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{0.5f, 0.4f, 0.3f, 0}));
  EXPECT_EQ(Get(GL_LIGHT0, GL_SPECULAR), (std::array<float, 4>{0, 0, 0, 0}));
  // A directional light is given to GL as a position with w = 0 that points towards the light, so
  // the direction (0, -3, 0) is negated and normalised to (0, 1, 0).
  EXPECT_EQ(Get(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{0, 1, 0, 0}));
  // 180 is GL's value for a light without a cone.
  EXPECT_EQ(Get(GL_LIGHT0, GL_SPOT_CUTOFF)[0], 180);
  // 202 is refused as 203 is: the groups end at 201.
  for (int group : {202, 203, -1}) {
    // A refused group returns 0 and leaves ds alone, so group 0 and its directional light stay in
    // force.
    EXPECT_EQ(DrawSetupLightGroup(group, &ds), 0);
    EXPECT_EQ(ds.lightGroup, 0);
    EXPECT_EQ(ds.lightKind[0], DRAW_LIGHT_DIRECTIONAL);
  }
  // A ninth light finds no slot; an excluded one takes none.
  DrawResetLights(&ds);
  for (int i = 0; i < 9; i++) Make(DRAW_LIGHT_POINT, 1, 1, 1, 7);
  Make(DRAW_LIGHT_POINT, 1, 1, 1, 7)->lightFlags = LIGHTO_EXCLUDED;
  // All ten lights of the group are counted, the excluded one and the one without a slot included;
  // the mask shows that just eight were placed.
  EXPECT_EQ(DrawSetupLightGroup(7, &ds), 10);
  EXPECT_EQ(ds.lightMask, 0xFFu);
}

// ---- Capture and fixed screens ------------------------------------------------------------------------

TEST_F(TargetGl, CaptureFlipsTheRowsTopFirst) {
  glDrawBuffer(GL_BACK);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The top 10 rows of the window red, the rest black.
  glEnable(GL_SCISSOR_TEST);
  // Scissor coordinates start at the bottom left, so the top ten rows begin at y = 470.
  glScissor(0, kHeight - 10, kWidth, 10);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ObjCapture c = {};
  // Twenty rows take in the ten red ones and ten black ones below them, so a capture that was not
  // flipped would have black in its first row.
  c.x = 0, c.y = 0, c.width = 4, c.height = 20;  // from the top
  c.format = CAPTURE_RGB;
  glGenTextures(1, &c.texture);
  ASSERT_EQ(ObjCaptureScreen(&c), 0);
  std::vector<uint8_t> t = TextureRgb(c.texture, 4, 20);
  EXPECT_EQ(t[0], 255);                      // texture row 0 = the window's top row
  // Row 19 of a 4-pixel-wide texture starts at byte 19 * 4 * 3 = 228.
  EXPECT_EQ(t[(19 * 4) * 3], 0);             // the last row is below the red band
  glDeleteTextures(1, &c.texture);
  c.format = 3;  // no such format: nothing read
  EXPECT_EQ(ObjCaptureScreen(&c), 0);
  DrawFatalScreen();
  DrawTestTriangle();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TargetGl, TgaWriterHeader) {
  // The same file by two routes: FsOpen resolves /shot.tga inside the temporary root, while the
  // stream below needs the full path.
  std::string path = std::string(root.path()) + "/shot.tga";
  FsFile f;
  ASSERT_EQ(FsOpen(&f, "/shot.tga", FS_WRITE | FS_CREATE), 0);
  // Eighteen different values, for 3 by 2 pixels of 3 bytes, so that any swapped channel or row
  // would show.
  const uint8_t px[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(TgaWrite(&f, px, 3, 2, 3), 0);
  // Closed before the file is read back, so that no written bytes are still held in a buffer.
  FsClose(&f);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(b.size(), 18u + sizeof(px));
  // The size is stored low byte first: width 3 at bytes 12 and 13, height 2 at 14 and 15, followed
  // by 24 bits per pixel.
  const uint8_t head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 8};
  EXPECT_EQ(memcmp(b.data(), head, 18), 0);
  // The pixels must follow the 18-byte header exactly as given, with no channel swap or row flip
  // by the writer.
  EXPECT_EQ(memcmp(b.data() + 18, px, sizeof(px)), 0);
}

}  // namespace
