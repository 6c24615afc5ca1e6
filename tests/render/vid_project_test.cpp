// World and screen points through the stored camera matrices (no GL context), the copy of a camera
// into a render list, and a pick through the renderer's own unprojection.
#include <gtest/gtest.h>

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
