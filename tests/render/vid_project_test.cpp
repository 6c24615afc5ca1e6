// World and screen points through the stored camera matrices (no GL context), the copy of a camera
// into a render list, and a pick through the renderer's own unprojection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "core/wnd.h"
#include "objects/anim.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/xform.h"
#include "render/render.h"
#include "support/payload_fixture.h"
#include "support/testroot.h"

namespace {

class VidProjection : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(FbSetMode(FbModeByName("1366x768")), 0);
    VidSetViewport(0, 0, 1366, 768);
  }
  void TearDown() override {
    ObjClose();
    ObjSetHooks(nullptr);
    FbInit();
  }
  // A camera at eye looking down -z (turned by angles), perspective with the screen's aspect.
  ObjCam* Camera(qtest::V3 eye, qtest::V3 angles = {0, 0, 0}) {
    ObjCam* c = nullptr;
    EXPECT_EQ(ObjAllocT(&c, OBJ_CAM, OBJA_ROOT | OBJA_KIDS), 0);
    c->camFlags = CAMF_FIXED;
    c->fov = 1.0471976f;
    c->aspect = 1 / VidGetAspect();
    c->nearClip = 1;
    c->farClip = 1000;
    memcpy(c->position, eye.data(), sizeof(float) * 3);
    memcpy(c->angles, angles.data(), sizeof(float) * 3);
    ObjCamUpdate(c);
    VidSetCamera(c);
    return c;
  }
};

::testing::AssertionResult Near3(const float* a, qtest::V3 b, float eps) {
  for (int i = 0; i < 3; i++)
    if (!(std::fabs(a[i] - b[i]) <= eps))
      return ::testing::AssertionFailure() << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

TEST_F(VidProjection, TheCentreOfTheViewIsCell68_37) {
  EXPECT_FLOAT_EQ(VidGetAspect(), 0.5622255f);
  Camera({0, 0, 0});
  const float ahead[3] = {0, 0, -50};
  float s[3];
  ASSERT_EQ(VidProjectScreen(ahead, s), 0);
  EXPECT_NEAR(s[0], 68, 0.01);  // of 136 x 76 cells
  EXPECT_NEAR(s[1], 37, 0.01);  // y from the top: 76 - 38 - 1
  ASSERT_EQ(VidProject(ahead, s), 0);
  EXPECT_NEAR(s[0], 683, 0.01);
  EXPECT_NEAR(s[1], 383, 0.01);
}

TEST_F(VidProjection, RoundTripsThroughEachViewport) {
  Camera({3, -2, 40}, {0.2f, -0.4f, 0.1f});
  const qtest::V3 points[] = {{0, 0, 0}, {10, 5, -20}, {-7, 3, 12}, {1, -1, -300}};
  for (const qtest::V3& p : points) {
    float s[3], back[3];
    ASSERT_EQ(VidProjectScreen(p.data(), s), 0);
    ASSERT_EQ(VidUnprojectScreen(s, back), 0);
    EXPECT_TRUE(Near3(back, p, 0.02f * (1 + std::fabs(p[2])))) << "screen";
    ASSERT_EQ(VidProject(p.data(), s), 0);
    ASSERT_EQ(VidUnprojectStored(s, back), 0);
    EXPECT_TRUE(Near3(back, p, 0.01f * (1 + std::fabs(p[2])))) << "stored";
    ASSERT_EQ(VidUnproject(s, back), 0);  // the second viewport is the whole screen too
    EXPECT_TRUE(Near3(back, p, 0.01f * (1 + std::fabs(p[2])))) << "second";
  }
  // The second viewport of half the screen puts the same screen point elsewhere.
  VidSetViewport(0, 0, 683, 384);
  float s[3], back[3];
  ASSERT_EQ(VidProject(points[1].data(), s), 0);
  ASSERT_EQ(VidUnproject(s, back), 0);
  EXPECT_FALSE(Near3(back, points[1], 0.5f));
}

// The picture keeps its proportions in every screen mode: the largest centred rectangle of the
// camera's proportions, bars where the window's differ.
TEST(VidFrame, TheFrameIsTheLargestCentredRectangleOfThePicturesProportions) {
  const float turned = 1 / kObjScreenAspect, upright = kObjScreenAspect;
  struct Case {
    int w, h;
    float aspect;
    std::array<int, 4> rect;
  };
  const Case cases[] = {
      {1366, 768, turned, {0, 0, 1366, 768}},   // the cabinet's panel: the whole screen
      {640, 480, turned, {0, 60, 640, 360}},    // bars above and below
      {1024, 768, turned, {0, 96, 1024, 576}},
      {384, 683, upright, {0, 0, 384, 683}},    // within a pixel: the whole screen
      {768, 1366, upright, {0, 0, 768, 1366}},
      {768, 1360, upright, {1, 0, 765, 1360}},  // bars beside
      {512, 512, upright, {112, 0, 288, 512}},
      {640, 480, 0, {0, 0, 640, 480}},          // no proportions of its own (a pixel camera)
      {640, 480, std::nanf(""), {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    std::array<int, 4> r{};
    VidFitRect(c.w, c.h, c.aspect, r.data());
    EXPECT_EQ(r, c.rect) << c.w << "x" << c.h << " aspect " << c.aspect;
  }
}

// The roll turns the portrait picture onto landscape modes only; portrait and square ones draw
// it upright. Without a mode (before the window) it stands as on the cabinet.
TEST(VidFrame, TheRollFollowsTheScreenMode) {
  qtest::TempRoot root;
  ObjSetHooks(nullptr);
  const struct {
    const char* mode;
    bool rolled;
  } cases[] = {{"1366x768", true}, {"640x480", true}, {"384x683", false}, {"768x1366", false},
               {"512x512", false}, {nullptr, true}};
  for (const auto& c : cases) {
    FbInit();
    if (c.mode) ASSERT_EQ(FbSetMode(FbModeByName(c.mode)), 0);
    VidSetDisplayFlags(c.rolled ? 0 : VID_DISPLAY_ROLL);  // the reset decides, whatever was set
    ASSERT_EQ(DrawResetState(0), 0);
    EXPECT_EQ((VidGetDisplayFlags() & VID_DISPLAY_ROLL) != 0, c.rolled) << (c.mode ? c.mode : "no mode");
  }
  VidSetDisplayFlags(0);
  FbInit();
}

// A camera draws into its frame; a pixel camera covers its target.
TEST(VidFrame, ACameraDrawsIntoItsFrame) {
  ObjCam persp = {}, ortho = {}, pixels = {};
  persp.aspect = 1 / kObjScreenAspect;
  ortho.camFlags = CAMF_ORTHO;
  ortho.orthoHalfWidth = 38.4f, ortho.orthoHalfHeight = 68.3f;
  pixels.camFlags = CAMF_ORTHO | CAMF_PIXELS;
  std::array<int, 4> r{};
  CamViewport(&persp, 640, 480, r.data());
  EXPECT_EQ(r, (std::array<int, 4>{0, 60, 640, 360}));
  CamViewport(&ortho, 640, 480, r.data());
  EXPECT_EQ(r, (std::array<int, 4>{185, 0, 270, 480}));
  CamViewport(&pixels, 640, 480, r.data());
  EXPECT_EQ(r, (std::array<int, 4>{0, 0, 640, 480}));
}

// In a letterboxed mode the projections go through the frame: the view's centre is the window's,
// the top of the frustum the frame's top edge (60 rows below the window's), and screen points
// still count from the window's top.
TEST_F(VidProjection, ALetterboxedFrameProjectsThroughItsRectangle) {
  ASSERT_EQ(FbSetMode(FbModeByName("640x480")), 0);
  Camera({0, 0, 0});
  float s[3], back[3];
  const float ahead[3] = {0, 0, -50};
  ASSERT_EQ(VidProject(ahead, s), 0);
  EXPECT_NEAR(s[0], 320, 0.01);
  EXPECT_NEAR(s[1], 239, 0.01);
  const float top[3] = {0, 50 * std::tan(1.0471976f / 2), -50};
  ASSERT_EQ(VidProject(top, s), 0);
  EXPECT_NEAR(s[1], 60 - 1, 0.05);
  ASSERT_EQ(VidUnprojectStored(s, back), 0);
  EXPECT_TRUE(Near3(back, {top[0], top[1], top[2]}, 0.05f));
  ASSERT_EQ(VidProjectScreen(top, s), 0);
  EXPECT_NEAR(s[1], 6 - 1, 0.05);  // ten-pixel units
  ASSERT_EQ(VidUnprojectScreen(s, back), 0);
  EXPECT_TRUE(Near3(back, {top[0], top[1], top[2]}, 0.5f));
}

TEST_F(VidProjection, NoCameraNoProjection) {
  ObjCam zero = {};  // all-zero matrices cannot be inverted
  VidSetCamera(&zero);
  const float p[3] = {1, 2, 3};
  float s[3] = {9, 9, 9};
  EXPECT_EQ(VidUnprojectScreen(p, s), -1);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(VidProjectScreen(p, s), -1);
}

TEST_F(VidProjection, CamCopyKeepsTheLensAndDropsTheLinks) {
  ObjCam* c = Camera({1, 2, 3});
  c->h.o.flags = OBJO_LISTED;
  ASSERT_EQ(DrawListsInit(), 0);
  RenderList* l = DrawGetList(2);
  ASSERT_EQ(CamCopy(l, c), 0);
  const ObjCam& k = l->camera;
  EXPECT_EQ(k.h.o.lnk.next, nullptr);
  EXPECT_EQ(k.h.o.lnk.prev, nullptr);
  EXPECT_EQ(k.h.o.lnk.flags, 0);
  EXPECT_EQ(k.h.o.flags, 0u);
  EXPECT_EQ(k.h.o.oid, 0u);
  EXPECT_EQ(k.h.o.lnk.type, N2_OBJ);
  EXPECT_EQ(k.camFlags, c->camFlags);
  EXPECT_FLOAT_EQ(k.fov, c->fov);
  EXPECT_EQ(memcmp(k.projection, c->projection, sizeof(k.projection)), 0);
  EXPECT_EQ(memcmp(k.viewMatrix, c->viewMatrix, sizeof(k.viewMatrix)), 0);
  EXPECT_EQ(memcmp(k.position, c->position, sizeof(k.position)), 0);
  EXPECT_NE(c->h.o.oid, 0u);  // the original is untouched
  EXPECT_EQ(CamCopy(nullptr, c), DRAW_ERR_ARG);
  EXPECT_EQ(CamCopy(l, nullptr), DRAW_ERR_ARG);
  DrawListsFree();
}

// The pick through the renderer's unprojection: the nearer of two skinned squares on the centre
// ray, 100 units past the 0.95 depth point.
TEST_F(VidProjection, PickThroughTheCamera) {
  qtest::PayloadFixture pay;
  Camera({0, 0, 0});
  auto square = [&](const char* name, float z) {
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
    snprintf(d->h.name, sizeof(d->h.name), "%s", name);
    d->h.res = pay.D3Res(name, pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    ObjVel* v = nullptr;
    EXPECT_EQ(ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED), 0);
    v->translation[2] = z;
    NodeListAppend(ObjKids(&d->h.o), &v->h.o.lnk);
    ObjSk* sk = nullptr;
    EXPECT_EQ(ObjSkAlloc(&sk, 1, 0), 0);
    const float id[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(sk->skin[0], id, sizeof(id));
    NodeListAppend(ObjKids(&d->h.o), &sk->h.o.lnk);
    ObjColr* colr = nullptr;
    EXPECT_EQ(ObjAllocT(&colr, OBJ_COLR, OBJA_UNLINKED), 0);
    qtest::PayloadFixture::Cell cell = {};
    cell.tris = {{{{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}}}, {{{-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}}};
    colr->h.res = pay.ColRes(name, COL_KIND_SKINNED, {cell});
    NodeListAppend(ObjKids(&d->h.o), &colr->h.o.lnk);
    return d;
  };
  // The depth-0.95 point lies about 19.6 units ahead, so the origin about 119.6.
  ObjDisp* close = square("close", -30);
  ObjDisp* atOrigin = square("atorigin", -125);
  uint32_t oid = 0;
  ASSERT_EQ(ObjPickScreenRay(683, 384, &oid), 0);
  EXPECT_EQ(oid, atOrigin->h.o.oid);
  ObjKill(&atOrigin->h.o);
  ASSERT_EQ(ObjPickScreenRay(683, 384, &oid), 0);
  EXPECT_EQ(oid, close->h.o.oid);
  EXPECT_EQ(ObjPickScreenRay(100, 100, &oid), PICK_NOTHING);
}

}  // namespace
