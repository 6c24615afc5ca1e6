// Camera lenses from camera resources with their path animations, the distance to the governing
// camera, and the pick by screen point through skinned collision meshes.
#include <cmath>

#include "objects/anim.h"
#include "util_fixture.h"

namespace objtest {
namespace {

class CamSet : public UtilTest {
 protected:
  CamData* Lens(bool ortho = false, const char* text = nullptr) {
    auto* d = pay.New<CamData>();
    d->flags = ortho ? CAMDATA_ORTHO : 0;
    d->angles[0] = 0.1f, d->angles[1] = 0.2f, d->angles[2] = 0.3f;
    d->position[0] = 1, d->position[1] = 2, d->position[2] = 3;
    d->fov = 0.8f;
    d->orthoWidth = 40;
    d->nearClip = 2;
    d->farClip = 500;
    if (text) {
      d->text = text;
      d->textLength = uint16_t(strlen(text));
    }
    return d;
  }
  Res* CamRes(const char* name, CamData* d) { return Keep(pay.Resource(RES_CAMERA, name, d)); }
  Res* Path(const char* name, bool loopTag = false) {
    Res* r = Keep(pay.KanRes(name, {qtest::PayloadFixture::Key(100, {0, 0, 0}, {5, 6, 7}),
                                    qtest::PayloadFixture::Key(100, {0, 0, 0}, {9, 9, 9})}, false));
    if (loopTag) r->dataFlags |= 0x100;
    return r;
  }
  static std::vector<ObjAniRes*> Paths(ObjCam* cam) {
    std::vector<ObjAniRes*> v;
    for (N2* n = ObjKids(O(cam->h))->next; n->type != N2_HEAD; n = n->next)
      if (n->sub == OBJ_ANI && !(n->flags & OBJF_KILLED)) v.push_back(reinterpret_cast<ObjAniRes*>(n));
    return v;
  }
};

TEST_F(CamSet, LensFromTheResource) {
  ObjCam* cam = Cam();
  Res* res = CamRes("wide", Lens(true));
  ASSERT_EQ(ObjCamSet(cam, res, CAMF_ORTHO | CAMF_CLEAR_DEPTH, 0), CAM_DONE);
  EXPECT_EQ(cam->h.res, res);
  EXPECT_EQ(cam->camFlags, CAMF_ORTHO | CAMF_CLEAR_DEPTH);
  EXPECT_STREQ(cam->lensName, "wide");
  EXPECT_FLOAT_EQ(cam->orthoHalfWidth, 20);
  EXPECT_FLOAT_EQ(cam->orthoHalfHeight, 20 / kObjScreenAspect);
  EXPECT_FLOAT_EQ(cam->nearClip, 2);
  EXPECT_FLOAT_EQ(cam->nearClipRes, 2);
  EXPECT_FLOAT_EQ(cam->farClip, 500);
  EXPECT_FLOAT_EQ(cam->farClipRes, 500);
  EXPECT_TRUE(Near3(cam->angles, {0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(Near3(cam->position, {1, 2, 3}));
  // Unrolled, the picture stands upright: a portrait frustum.
  EXPECT_FLOAT_EQ(cam->aspect, kObjScreenAspect);
  EXPECT_FLOAT_EQ(cam->tanHalfFov, std::tan(cam->fov * 0.5f));
  EXPECT_FLOAT_EQ(cam->tanHalfFovAspect, cam->tanHalfFov / kObjScreenAspect);
  // The orthographic bit comes from the resource alone.
  ASSERT_EQ(ObjCamSet(cam, CamRes("narrow", Lens(false)), CAMF_ORTHO, 0), CAM_DONE);
  EXPECT_EQ(cam->camFlags, 0);
}

TEST_F(CamSet, RollSwapsTheHalfExtentsAndScalesTheFieldOfView) {
  for (int viaRenderer = 0; viaRenderer < 2; viaRenderer++) {
    ObjCam* cam = Cam();
    gMotion.renderFlags = viaRenderer ? uint32_t(OBJ_RENDER_ROLL) : 0u;
    ASSERT_EQ(ObjCamSet(cam, CamRes("roll", Lens(true)), viaRenderer ? 0u : uint32_t(CAMF_ROLL), 0), CAM_DONE);
    EXPECT_FLOAT_EQ(cam->orthoHalfWidth, 20 / kObjScreenAspect) << viaRenderer;
    EXPECT_FLOAT_EQ(cam->orthoHalfHeight, 20);
    EXPECT_FLOAT_EQ(cam->fov, 0.8f * 0.5622255f);
    float rolled[3] = {0.1f, 0.2f, 0.3f};
    ObjCamRollAngles(rolled);
    EXPECT_TRUE(Near(cam->angles, rolled, 3));
    EXPECT_FALSE(Near3(cam->angles, {0.1f, 0.2f, 0.3f}));
  }
}

// The rolled lens turns the portrait picture onto a landscape screen; the upright one shows the
// same picture standing: its width is the rolled one's height and its height the rolled one's
// width, for the perspective frustum and the orthographic extents alike.
TEST_F(CamSet, UprightAndRolledLensesFrameTheSamePicture) {
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    ObjCam* upright = Cam();
    ObjCam* rolled = Cam();
    gMotion.renderFlags = 0;
    ASSERT_EQ(ObjCamSet(upright, CamRes("up", Lens(ortho)), 0, 0), CAM_DONE);
    gMotion.renderFlags = OBJ_RENDER_ROLL;
    ASSERT_EQ(ObjCamSet(rolled, CamRes("turned", Lens(ortho)), 0, 0), CAM_DONE);
    gMotion.renderFlags = 0;
    if (ortho) {
      EXPECT_FLOAT_EQ(upright->orthoHalfWidth, rolled->orthoHalfHeight);
      EXPECT_FLOAT_EQ(upright->orthoHalfHeight, rolled->orthoHalfWidth);
      EXPECT_LT(upright->orthoHalfWidth, upright->orthoHalfHeight);
      continue;
    }
    float upHigh = upright->tanHalfFov, upWide = upright->tanHalfFov * upright->aspect;
    float turnedHigh = rolled->tanHalfFov, turnedWide = rolled->tanHalfFov * rolled->aspect;
    EXPECT_NEAR(upWide, turnedHigh, 1e-6f);
    EXPECT_NEAR(upHigh, turnedWide, 1e-6f);
    EXPECT_LT(upWide, upHigh);
    // Its projection draws the same width-to-height proportions that the viewport gets.
    ObjCamUpdate(upright);
    EXPECT_NEAR(upright->projection[5] / upright->projection[0], kObjScreenAspect, 1e-4f);
  }
}

TEST_F(CamSet, NullsAndOtherResources) {
  EXPECT_EQ(ObjCamSet(nullptr, nullptr, 0, 0), CAM_CLEARED);
  ObjCam* cam = Cam();
  ASSERT_EQ(ObjCamSet(cam, CamRes("lens", Lens()), 0, 0), CAM_DONE);
  float fov = cam->fov;
  // Not a camera resource, or not loaded: -1, the resource field cleared, the lens kept.
  EXPECT_EQ(ObjCamSet(cam, Path("lens"), 0, 0), CAM_ERR_RESOURCE);
  EXPECT_EQ(cam->h.res, nullptr);
  EXPECT_FLOAT_EQ(cam->fov, fov);
  EXPECT_EQ(ObjCamSet(cam, CamRes("empty", nullptr), 0, 0), CAM_ERR_RESOURCE);
  EXPECT_STREQ(cam->lensName, "lens");
}

TEST_F(CamSet, APathAnimationStartsAtOnceAndIsReused) {
  ObjSetFrameClock(0, 1000);
  ObjCam* cam = Cam();
  Res* path = Path("lens1", true);
  ASSERT_EQ(ObjCamSet(cam, CamRes("lens1", Lens()), ANIF_KILL_SELF, 2.0f), CAM_DONE);
  auto paths = Paths(cam);
  ASSERT_EQ(paths.size(), 1u);
  ObjAniRes* a = paths[0];
  EXPECT_STREQ(a->h.name, "cam");
  EXPECT_EQ(a->playRes, path);
  EXPECT_FLOAT_EQ(a->speed, 0.5f);
  EXPECT_EQ(a->aniFlags & (ANIF_KILL_SELF | ANIF_LOOP | ANIF_APPLIED), ANIF_KILL_SELF | ANIF_LOOP | ANIF_APPLIED);
  EXPECT_TRUE(Near3(a->pose.translation, {5, 6, 7}));  // placed at its first key at once
  EXPECT_EQ(ObjGetLevel(O(a->h)), ObjGetLevel(O(cam->h)));
  uint32_t oid = a->h.o.oid;

  // Another resource with a path of its own: the same "cam" child plays it; an extra animation
  // child is killed.
  Ani(O(cam->h));
  Res* second = Path("lens2");
  ASSERT_EQ(ObjCamSet(cam, CamRes("lens2", Lens()), 0, 0), CAM_DONE);
  paths = Paths(cam);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->h.o.oid, oid);
  EXPECT_EQ(paths[0]->playRes, second);
  EXPECT_FLOAT_EQ(paths[0]->speed, 0.5f);  // no speed given: the last one stays
  EXPECT_EQ(paths[0]->aniFlags & ANIF_LOOP, 0u);

  // A lens without a path: the child stays but no longer places the camera.
  ASSERT_EQ(ObjCamSet(cam, CamRes("still", Lens()), 0, 0), CAM_DONE);
  ASSERT_EQ(Paths(cam).size(), 1u);
  EXPECT_EQ(Paths(cam)[0]->h.res, nullptr);
  EXPECT_EQ(ObjGetWorldTransform(0, O(cam->h), nullptr, nullptr, nullptr, nullptr), 0);

  // No resource: every path animation is done and killed, the lens name cleared.
  ASSERT_EQ(ObjCamSet(cam, nullptr, 0, 0), CAM_CLEARED);
  EXPECT_TRUE(Paths(cam).empty());
  EXPECT_TRUE(a->aniFlags & ANIF_DONE);
  EXPECT_EQ(a->playRes, nullptr);
  EXPECT_STREQ(cam->lensName, "");
}

TEST_F(CamSet, AFixedCameraGetsNoPath) {
  ObjCam* cam = Cam();
  Path("lens");
  ASSERT_EQ(ObjCamSet(cam, CamRes("lens", Lens()), CAMF_FIXED, 1), CAM_DONE);
  EXPECT_TRUE(Paths(cam).empty());
  EXPECT_EQ(cam->camFlags, CAMF_FIXED);
}

TEST_F(CamSet, TheAttachedTextRunsWithTheCameraAsOwner) {
  ObjCam* cam = Cam();
  static const char text[] = "mark(cam3)garbage";
  CamData* d = Lens(false, text);
  d->textLength = 10;  // the length bounds the text, which need not be terminated there
  ASSERT_EQ(ObjCamSet(cam, CamRes("lens", d), 0, 0), CAM_DONE);
  ASSERT_EQ(gUtil.calls.size(), 1u);
  EXPECT_EQ(gUtil.calls[0], "mark(cam3)");
  EXPECT_EQ(gUtil.owners[0], O(cam->h));
}

using CamDistance = UtilTest;

TEST_F(CamDistance, ToTheGoverningCamera) {
  EXPECT_EQ(ObjCamDistance(O(Disp()->h)), kObjCamNoCamera);  // no camera at all
  ObjDisp* before = Disp();
  Vel(O(before->h), {0, 0, 0}, {0, 3, 0});
  ObjCam* first = Cam();
  first->position[0] = 0;
  ObjDisp* a = Disp();
  Vel(O(a->h), {0, 0, 0}, {4, 0, 0});
  ObjCam* second = Cam();
  second->position[2] = 10;
  ObjDisp* owner = Disp();
  ObjDisp* kid = Disp(O(owner->h));
  Vel(O(kid->h), {0, 0, 0}, {0, 0, 4});
  struct Case {
    Obj* obj;
    float distance;
  } cases[] = {
      {O(a->h), 4},       // after the first camera
      {O(kid->h), 6},     // in a child list: the camera before its owner
      {O(before->h), 3},  // before every camera: the world's first
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ObjCamDistance(c.obj), c.distance) << Name(&c.obj->lnk);
  EXPECT_EQ(ObjCamDistance(nullptr), kObjCamNoCamera);
}

// ---- Picking --------------------------------------------------------------------------------------

// A screen point (x, y) of the ten-pixel screen at depth d lies at (x, y, -1000 d): every pick ray
// runs down -z from z = -1050 through (x, y).
class Pick : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    ObjHooks h = {};
    h.unprojectScreen = [](const float* s, float* out) {
      out[0] = s[0], out[1] = s[1], out[2] = -1000 * s[2];
      return 0;
    };
    ObjSetHooks(&h);
  }
};

TEST_F(Pick, TheHitNearestTheRayOriginWins) {
  // The ray through pixel (500, 300) meets x = 50, y = 30; its origin lies at z = -1050.
  ObjDisp* far = SkinnedDisp("far", {50, 30, -900});
  ObjDisp* nearer = SkinnedDisp("near", {50, 30, -1100});
  SkinnedDisp("aside", {80, 30, -1050});  // not on the ray
  uint32_t oid = 99;
  ASSERT_EQ(ObjPickScreenRay(500, 300, &oid), 0);
  EXPECT_EQ(oid, nearer->h.o.oid);
  // Behind the origin counts as well: only the distance matters.
  ObjKill(O(nearer->h));
  ASSERT_EQ(ObjPickScreenRay(500, 300, &oid), 0);
  EXPECT_EQ(oid, far->h.o.oid);
  // A miss writes 0.
  EXPECT_EQ(ObjPickScreenRay(1000, 700, &oid), PICK_NOTHING);
  EXPECT_EQ(oid, 0u);
  EXPECT_EQ(ObjPickScreenRay(500, 300, nullptr), 0);
}

TEST_F(Pick, APartHitNamesThePartGroup) {
  ObjDisp* g = PartGroup("tower", {50, 30, -1000}, {"left", "right"});
  // The second part is bound to joint 1, which the skeleton moves aside.
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(g->h)));
  sk->skin[1][0] = 30;
  SkinnedDisp("behind", {50, 30, -700});
  uint32_t oid = 0;
  ASSERT_EQ(ObjPickScreenRay(500, 300, &oid), 0);
  EXPECT_EQ(oid, g->h.o.oid);
  ASSERT_EQ(ObjPickScreenRay(800, 300, &oid), 0);  // the moved part
  EXPECT_EQ(oid, g->h.o.oid);
}

TEST_F(Pick, WhatIsNotTested) {
  ObjDisp* noSk = Disp();
  noSk->h.res = MeshRes("bare");
  Vel(O(noSk->h), {0, 0, 0}, {50, 30, -1000});
  SkinnedColr(O(noSk->h), "bare");  // a collision mesh but no skeleton
  ObjDisp* d2 = SkinnedDisp("flat", {50, 30, -1000});
  d2->h.res = pay.D2Res("flat", pay.D2());
  ObjDisp* rigid = SkinnedDisp("rigid", {50, 30, -1000});
  reinterpret_cast<ObjColr*>(ObjFindColr(O(rigid->h)))->h.res =
      pay.ColRes("rigid", COL_KIND_RIGID, {});
  uint32_t oid = 5;
  EXPECT_EQ(ObjPickScreenRay(500, 300, &oid), PICK_NOTHING);
  EXPECT_EQ(oid, 0u);
  // Without a camera to unproject through there is no ray.
  SkinnedDisp("hit", {50, 30, -1000});
  ObjHooks h = {};
  h.unprojectScreen = [](const float*, float*) { return -1; };
  ObjSetHooks(&h);
  EXPECT_EQ(ObjPickScreenRay(500, 300, &oid), PICK_NOTHING);
}

TEST_F(Pick, RaySkinnedMeshEdgesAndParallels) {
  ObjDisp* d = SkinnedDisp("m", {0, 0, 0});
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(d->h)));
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(O(d->h)));
  memcpy(ObjPickTransform(), Identity(), sizeof(float) * 12);
  const float down[3] = {0, 0, -1};
  struct Case {
    qtest::V3 origin;
    qtest::V3 dir;
    int hit;
  } cases[] = {
      {{0.5f, 0.5f, 10}, {0, 0, -1}, 1},
      {{1, 1, 10}, {0, 0, -1}, 1},     // a corner: on the edges counts
      {{1.01f, 0, 10}, {0, 0, -1}, 0},
      {{0, 0, 10}, {1, 0, 0}, 0},      // along the plane
      {{0, 0, -10}, {0, 0, -1}, 1},    // the plane lies behind the origin
  };
  for (const Case& c : cases) {
    float hit[3] = {};
    EXPECT_EQ(ObjRaySkinnedMesh(sk, colr, c.dir.data(), c.origin.data(), hit), c.hit)
        << c.origin[0] << "," << c.origin[1] << "," << c.origin[2];
    if (c.hit) {
      EXPECT_TRUE(Near3(hit, {c.origin[0], c.origin[1], 0}));
    }
  }
  // The joint's skin transform and the pick transform both move the mesh.
  sk->skin[0][2] = -5;
  ObjPickTransform()[0] = 3;
  float hit[3];
  const float o[3] = {3.5f, 0, 10};
  ASSERT_EQ(ObjRaySkinnedMesh(sk, colr, down, o, hit), 1);
  EXPECT_TRUE(Near3(hit, {3.5f, 0, -5}));
  const float missed[3] = {0.5f, 0, 10};
  EXPECT_EQ(ObjRaySkinnedMesh(sk, colr, down, missed, hit), 0);
  // A cell bound to a joint the skeleton lacks is passed over.
  auto* bad = SkinnedColr(O(d->h), "bad", 7);
  EXPECT_EQ(ObjRaySkinnedMesh(sk, bad, down, o, hit), 0);
  EXPECT_EQ(ObjRaySkinnedMesh(nullptr, colr, down, o, hit), 0);
}

TEST_F(Pick, ThePointScalesFromTheLogicalScreenToTheWindow) {
  // On a 683 x 384 window the logical point (1000, 600) is pixel (500, 300): cell (50, 30).
  FbSetMode(FbModeByName("683x384"));
  ObjDisp* d = SkinnedDisp("m", {50, 30, -1000});
  uint32_t oid = 0;
  ASSERT_EQ(ObjPickScreenRay(1000, 600, &oid), 0);
  EXPECT_EQ(oid, d->h.o.oid);
  FbInit();  // no screen mode: no window to scale to
  EXPECT_EQ(ObjPickScreenRay(1000, 600, &oid), PICK_NOTHING);
}

}  // namespace
}  // namespace objtest
