// Shots from a screen point: the ray and the start behind the near plane, scales, the probe, its
// end of life and its own step with homing, the shot lights, picking on the screen and the
// radius search.
#include "core/base/dlist.h"
#include "core/qmath.h"
#include "cmdlang/res.h"
#include "objects/col.h"
#include "objects/res.h"
#include "support/payload_fixture.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using ShotFx = ShellTest;

::testing::AssertionResult Near3(const float* a, const float* b, float eps = 1e-3f) {
  for (int i = 0; i < 3; i++)
    if (!(std::fabs(a[i] - b[i]) <= eps))
      return ::testing::AssertionFailure() << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

Obj* FireOne(int options, ObjColaHitFn handler = HitFxProj, int dx = 0, int dy = 0) {
  GunFireProjectile(CabGetPlayer(0), 0, dx, dy, "p1b3d", "p2b3d", "projSeq", nullptr, GUN_DAMAGE_GUN, handler,
                    options, 1.0f);
  return gCalls.made.empty() ? nullptr : gCalls.made.back();
}

TEST_F(ShotFx, AShotStartsAFramesMotionBehindTheNearPointAndFliesAlongTheRay) {
  ObjSetFrameClock(32, 5000);
  CabPlayer* rec = CabGetPlayer(0);
  rec->scale = 3;
  float a[3] = {683 + 10, 384, 0.9f}, b[3] = {683 + 10, 384, 1.0f}, n[3], f[3], d[3];
  ASSERT_EQ(VidUnproject(a, n), 0);
  ASSERT_EQ(VidUnproject(b, f), 0);
  for (int i = 0; i < 3; i++) d[i] = f[i] - n[i];
  Vec3SetLength(d, 3);
  Obj* shot = FireOne(GUN_SHOT_BRIGHT, HitFxProj, 10, 0);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(gCalls.commands.back(),
            "create(p1b3d .f=d2 .v .lb .s=projSeq .shader=shader108 .nsr .nsc .lg=0)");
  ObjVel* v = VelOf(shot);
  float start[3] = {n[0] - 2 * d[0], n[1] - 2 * d[1], n[2] - 2 * d[2]};
  EXPECT_TRUE(Near3(v->translation, start));
  EXPECT_TRUE(Near3(v->velocity, d));
  EXPECT_EQ(v->updateMs, 5000u);
  EXPECT_FLOAT_EQ(v->scale[0], 1.25f);
  EXPECT_TRUE(v->velFlags & VELF_SCALE);
  EXPECT_TRUE(reinterpret_cast<ObjDisp*>(shot)->dispFlags & DISPF_BLENDED);
  EXPECT_FLOAT_EQ(reinterpret_cast<ObjDisp*>(shot)->rd.colour[4], 2.5f);  // its glow
  // The probe rides on it.
  ObjCola* p = ProbeOf(shot);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->groundFlags, GUN_PROBE_CLASS);
  EXPECT_EQ(p->probeFlags, GUN_PROBE_FLAGS);
  EXPECT_EQ(p->expiryMs, 5000u + GUN_PROBE_LIFE_MS);
  EXPECT_EQ(p->owner, 0);
  EXPECT_EQ(p->damageKind, GUN_DAMAGE_GUN);
  EXPECT_EQ(p->vel, v);
  EXPECT_TRUE(v->velFlags & VELF_SECOND_STEP);
  EXPECT_TRUE(Near3(p->position, v->translation));
  EXPECT_EQ(ObjColList(GUN_PROBE_LIST), &p->h.link2);

  // Options 0x20 and 0x10 together: the later one wins. Without 0x1 the plain shader.
  Obj* big = FireOne(GUN_SHOT_SMALL | GUN_SHOT_LARGE, nullptr);
  EXPECT_FLOAT_EQ(VelOf(big)->scale[0], 2.0f);
  EXPECT_FALSE(reinterpret_cast<ObjDisp*>(big)->dispFlags & DISPF_BLENDED);
  EXPECT_NE(gCalls.commands.back().find(".shader=shader5 "), std::string::npos);
  EXPECT_EQ(ProbeOf(big), nullptr);  // purely visual
  // A lob tumbles, is thrown up and falls.
  Obj* lob = FireOne(GUN_SHOT_LOB, nullptr);
  EXPECT_FLOAT_EQ(VelOf(lob)->acceleration[1], -0.001f);
  EXPECT_NEAR(VelOf(lob)->velocity[1], d[1] + 0.05f, 1e-4f);
  // A failed creation leaves out the rest.
  gCalls.failCreate = true;
  size_t made = gCalls.made.size();
  EXPECT_LT(GunFireProjectile(CabGetPlayer(0), 0, 0, 0, "p1b3d", "p2b3d", "projSeq", nullptr, 0, HitFxProj, 0, 1.0f), 0);
  EXPECT_EQ(gCalls.made.size(), made);
}

TEST_F(ShotFx, AMissEndsAt1920Ms) {
  ObjSetFrameClock(16, 1000);
  Obj* shot = FireOne(GUN_SHOT_BRIGHT);
  ObjSetFrameClock(16, 1000 + GUN_PROBE_LIFE_MS);
  ObjExecAll();
  EXPECT_FALSE(shot->lnk.flags & OBJF_KILLED);
  ObjSetFrameClock(16, 1000 + GUN_PROBE_LIFE_MS + 16);
  ObjExecAll();
  EXPECT_TRUE(shot->lnk.flags & OBJF_KILLED);
}

TEST_F(ShotFx, TheProbesStepHomesFarAndSlowsNear) {
  Obj* target = MakeDisp("target", {0, 0, -100});
  Obj* shot = MakeDisp("shot", {0, 0, 0});
  ObjVel* v = VelOf(shot);
  v->velocity[0] = 1;  // across, at speed 1
  ObjCola* p = nullptr;
  ASSERT_EQ(GunAttachProbe(shot, 1, GUN_DAMAGE_MISSILE, HitFxMissile, v, &p), 0);
  EXPECT_EQ(p->owner, 1);
  p->targetId = target->oid;
  p->steerRate = 0.5f;
  ObjSetFrameClock(10, 2000);
  ObjColaUpdate(p, nullptr);
  // Turned towards the target at its old speed, then stepped t * velocity from the vel.
  float want[3] = {1, 0, -0.5f};
  Vec3SetLength(want, 1);
  EXPECT_TRUE(Near3(v->velocity, want));
  float at[3] = {10 * want[0], 0, 10 * want[2]};
  EXPECT_TRUE(Near3(p->position, at));
  EXPECT_NEAR(p->length, 10, 1e-3f);
  // Within 15 units of the previous position: 0.25 units per ms straight at the target.
  VelOf(target)->translation[2] = -10;
  ObjColaUpdate(p, nullptr);
  float slow[3] = {0, 0, -0.25f};
  EXPECT_TRUE(Near3(v->velocity, slow));
  // A gone target leaves the course as it is.
  ObjKill(target);
  ObjSweep();
  ObjColaUpdate(p, nullptr);
  EXPECT_TRUE(Near3(v->velocity, slow));
  // No bound vel: nothing moves.
  ObjCola loose = {};
  ObjColaUpdate(&loose, nullptr);
  EXPECT_EQ(loose.length, 0);
  EXPECT_EQ(GunAttachProbe(nullptr, 0, 0, HitFxProj, nullptr, nullptr), GUN_ATTACH_NO_OBJECT);
}

TEST_F(ShotFx, PickingTakesTheNearestOwnerOnTheScreenAndTheSearchListsOwnersOnce) {
  uint32_t id = 77;
  EXPECT_EQ(ObjPickNearestOnScreen(683, 384, &id), GUN_PICK_NONE);
  EXPECT_EQ(id, 0u);
  // A homing shot with nothing on the screen flies straight.
  Obj* straight = FireOne(GUN_SHOT_HOMING);
  EXPECT_EQ(ProbeOf(straight)->targetId, 0u);
  std::vector<Obj*> parts;
  Obj* ahead = Vehicle("ahead", {0, 0, -50}, {{1, 0, 0}, {-1, 0, 0}}, &parts);
  Obj* aside = Vehicle("aside", {10, 0, -50}, {{0, 0, 0}});
  Vehicle("behind", {0, 0, 50}, {{0, 0, 0}});  // off the screen: never picked
  MakeDisp("loose", {0, 0, -40});               // no part of anything
  ASSERT_EQ(ObjPickNearestOnScreen(683, 384, &id), 0);
  EXPECT_EQ(id, ahead->oid);
  float left[3] = {10, 0, -50}, s[3];
  ASSERT_EQ(VidProjectScreen(left, s), 0);
  ASSERT_EQ(ObjPickNearestOnScreen(int(s[0] * 10), int(s[1] * 10), &id), 0);
  EXPECT_EQ(id, aside->oid);
  Obj* homing = FireOne(GUN_SHOT_HOMING);
  EXPECT_EQ(ProbeOf(homing)->targetId, ahead->oid);
  EXPECT_FLOAT_EQ(ProbeOf(homing)->steerRate, kGunHomingGain);

  DList list;
  DListInit(&list);
  float centre[3] = {0, 0, -50};
  ASSERT_EQ(ObjCollectInRadius(centre, 3, &list), 0);
  std::vector<uint64_t> ids;
  for (DListNode* n = list.first; n; n = n->next) ids.push_back(*static_cast<uint64_t*>(n->data));
  EXPECT_EQ(ids, std::vector<uint64_t>{ahead->oid});  // the owner itself and its two parts: once
  DListClear(&list);
  ASSERT_EQ(ObjCollectInRadius(centre, 11, &list), 0);
  EXPECT_EQ(list.count, 3);  // and the loose object 10 away
  DListClear(&list);
}

TEST_F(ShotFx, ThreeShotsLeaveTwoShotLights) {
  Res* light = nullptr;
  ASSERT_EQ(ResAlloc(&light, GUN_LIGHT_RES_TYPE, sizeof(Res) + sizeof(LightData), 0, "gunlight"), 0);
  auto* data = reinterpret_cast<LightData*>(light + 1);
  *data = LightData{};
  data->intensity = 1;
  light->data = data;
  // Its animation ends it.
  qtest::PayloadFixture pay;
  Res* kan = nullptr;
  ASSERT_EQ(ResAlloc(&kan, RES_KAN, sizeof(Res), 0, "gunlight"), 0);
  kan->data = pay.Kan({qtest::PayloadFixture::Key(100)}, false);
  GunSetShotLight(1);
  auto lit = [] {
    int n = 0;
    N2* head = ObjKids(&ObjGetWorldRecord()->lights->h.o);
    for (N2* x = head->next; x != head; x = x->next)
      n += !(x->flags & OBJF_KILLED) && strcmp(reinterpret_cast<ObjHead*>(x)->name, "gunlight") == 0;
    return n;
  };
  ASSERT_EQ(ResFind(nullptr, "gunlight", GUN_LIGHT_RES_TYPE, nullptr), light);
  ASSERT_EQ(ResFind(nullptr, "gunlight", RES_KAN, nullptr), kan);
  for (int i = 0; i < 3; i++) FireOne(GUN_SHOT_BRIGHT);
  EXPECT_EQ(lit(), 2);
  // Switched off, shots make none.
  GunSetShotLight(0);
  ObjSweep();
  FireOne(GUN_SHOT_BRIGHT);
  EXPECT_EQ(lit(), 2);
}

}  // namespace
}  // namespace shelltest
