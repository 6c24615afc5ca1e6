// Actors from objects: the builders and their refusals, welding and scales, poses both ways,
// the setters and getters, materials, removal and release.
#include "physics/physx_geom.h"
#include "physx_fixture.h"

namespace physxtest {
namespace {

using PhysXActorTest = PhysXTest;

// Runs fn with standard output captured and returns the printed text. The expectations inside fn
// still run, so one call can check a return code and its message together. Calls must not nest,
// because googletest allows one stdout capture at a time.
std::string Captured(std::function<void()> fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

TEST_F(PhysXActorTest, EachBuilderRefusesASecondActorAndKeepsTheFirst) {
  using Builder = int (*)(Obj*);
  // Lambdas without captures convert to plain function pointers, which gives builders with
  // different parameter lists one common signature.
  const Builder kBuilders[] = {
      [](Obj* o) { return PhysXAddStatic(o); },
      [](Obj* o) { return PhysXBuildDynamicActor(o, 100, 5, 0); },
      [](Obj* o) { return PhysXBuildSimpleActor(o, 100, 5, 0); },
  };
  for (Builder b : kBuilders) {
    // A fresh box per round means the first call meets an object without an actor, so the refusal
    // that follows can only come from the builder's own first result.
    Obj* box = Box(0, 3, 0);
    ASSERT_EQ(b(box), 0);
    SdkActor* first = Actor(box);
    std::string out = Captured([&] { EXPECT_EQ(b(box), -1); });
    EXPECT_EQ(out, "Physx Error! Attempting to add obj to physx twice! OID: " + std::to_string(box->oid) + "\n");
    // The same pointer as before shows that the refused call neither replaced nor released the
    // actor.
    EXPECT_EQ(Actor(box), first);
  }
}

TEST_F(PhysXActorTest, TriStrippedOrMissingGeometryGetsNoActor) {
  ObjDisp* strip = Disp(Geometry(BoxTriangles(0.5f, 0.5f, 0.5f), GEO_STRIP));
  Obj* o = &strip->h.o;
  std::string want = "PhysX Error: Cannot add tri-stripped mesh to physx world! OID: " + std::to_string(o->oid) + "\n";
  EXPECT_EQ(Captured([&] { EXPECT_EQ(PhysXAddStatic(o), -1); }), want);
  EXPECT_EQ(Captured([&] { EXPECT_EQ(PhysXBuildDynamicActor(o, 100, 5, 0), -1); }), want);
  // Only the return codes count here. The captured text is dropped, so these two calls leave their
  // wording unchecked.
  Captured([&] {
    EXPECT_EQ(PhysXBuildSimpleActor(o, 100, 5, 0), -1);
    EXPECT_EQ(PhysXAddStaticMesh(o, 1, 50), -1);
  });
  EXPECT_EQ(Actor(o), nullptr);
  // A refusal must also leave the mode untouched, or the object would claim an actor that does not
  // exist.
  EXPECT_EQ(strip->physMode, DISP_PHYS_NONE);
  ObjDisp* bare = Disp(nullptr);
  EXPECT_EQ(Captured([&] { EXPECT_EQ(PhysXAddStatic(&bare->h.o), -1); }), "PhysX Error: No geometry to add from Obj!\n");
  EXPECT_EQ(PhysXAddStatic(nullptr), -1);
  EXPECT_EQ(PhysXBuildDynamicActor(nullptr, 100, 5, 0), -1);
}

// Add takes three floats at a time. A box of 12 triangles passes 36 corners, which weld to 8
// points while all 36 indices stay.
TEST_F(PhysXActorTest, WeldingKeepsOnePointPerDistinctCorner) {
  PhysXMeshPoints m;
  std::vector<float> box = BoxTriangles(0.5f, 0.5f, 0.5f);
  for (size_t i = 0; i < box.size(); i += 3) m.Add(&box[i], nullptr);
  EXPECT_EQ(m.Count(), 8u);
  EXPECT_EQ(m.indices.size(), 36u);
  // The two offsets bracket the welding tolerance: 0.000005 still joins the existing corner,
  // 0.00002 makes a ninth point.
  const float close[3] = {0.5f + 0.000005f, 0.5f, 0.5f};
  const float apart[3] = {0.5f + 0.00002f, 0.5f, 0.5f};
  m.Add(close, nullptr);
  EXPECT_EQ(m.Count(), 8u);
  m.Add(apart, nullptr);
  EXPECT_EQ(m.Count(), 9u);
  // Scaled points weld among themselves, never with a point at the unscaled place.
  PhysXMeshPoints s;
  // Scaled by 2, a lands on (2, 0, 0), which is exactly b's unscaled place, and b lands on (4, 0,
  // 0). Comparing a scaled place with an unscaled one would merge them; the expected result is two
  // points, with the repeated a finding index 0 again.
  const float two[3] = {2, 2, 2}, a[3] = {1, 0, 0}, b[3] = {2, 0, 0};
  s.Add(a, two);
  s.Add(b, two);
  s.Add(a, two);
  EXPECT_EQ(s.Count(), 2u);
  EXPECT_EQ(s.points[0], 2.0f);
  EXPECT_EQ(s.raw[0], 1.0f);
  EXPECT_EQ(s.indices, (PhysXArray<uint32_t>{0, 1, 0}));
}

// The box has an edge of 1, so its extent equals the scale used. The geometry has scale 3 in each
// case. A Vel with VELF_SCALE gives 2; a Vel without the flag gives 1, not the geometry's 3;
// without a Vel the geometry's 3 applies.
TEST_F(PhysXActorTest, StaticScaleComesFromTheVelOrTheGeometry) {
  struct Case {
    bool vel, velFlag;
    float expected;
  } kCases[] = {{true, true, 2}, {true, false, 1}, {false, false, 3}};
  for (const Case& c : kCases) {
    ObjDisp* d = Disp(Geometry(BoxTriangles(0.5f, 0.5f, 0.5f)));
    d3_.back().place.scale[0] = d3_.back().place.scale[1] = d3_.back().place.scale[2] = 3;
    if (c.vel) {
      ObjVel* v = Vel(&d->h.o);
      for (float& s : v->scale) s = 2;
      if (c.velFlag) v->velFlags |= VELF_SCALE;
    }
    ASSERT_EQ(PhysXAddStatic(&d->h.o), 0);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(PhysXGetExtents(&d->h.o, &x, &y, &z), 0);
    EXPECT_NEAR(x, c.expected, 1e-4f);
    EXPECT_NEAR(z, c.expected, 1e-4f);
    EXPECT_EQ(d->physMode, DISP_PHYS_STATIC);
  }
}

TEST_F(PhysXActorTest, OneAxisPosesRoundTripAndTwoAxesDoNot) {
  float out[3];
  PhysXMatrixToAngles(PhysXAnglesToMatrix(0, 0.7f, 0), out);
  EXPECT_NEAR(out[0], 0, 1e-5f);
  EXPECT_NEAR(out[1], 0.7f, 1e-5f);
  EXPECT_NEAR(out[2], 0, 1e-5f);
  // With two axes turned, the angles read back are not the ones put in: the summed error exceeds
  // 0.01. Code that needs an exact round trip can rely on one axis only.
  PhysXMatrixToAngles(PhysXAnglesToMatrix(0.3f, 0.5f, 0), out);
  EXPECT_GT(std::fabs(out[0] - 0.3f) + std::fabs(out[1] - 0.5f) + std::fabs(out[2]), 0.01f);
  // Through an actor: written by the build, read back by the step.
  ObjVel* v = nullptr;
  Obj* box = Box(0, 5, 0, &v);
  v->angles[1] = 0.7f;
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  // Cleared after the build, so the 0.7 seen below can only have come back from the actor's pose.
  v->angles[1] = 0;
  Frame(0);
  EXPECT_NEAR(v->angles[1], 0.7f, 1e-5f);
}

// Velocities are per millisecond in the Vel and per second in the actor: 0.001 set here reads as 1
// on the actor, and 0.002 as 2. Acceleration is scaled by a million, so a gravity of 24.5 becomes
// 24.5 / 1000000.
TEST_F(PhysXActorTest, SettersWithoutActorFillTheVelAndTheBuildTakesThem) {
  ObjVel* v = nullptr;
  Obj* box = Box(0, 0, 0, &v);
  EXPECT_EQ(PhysXSetVelocity(box, 0.001f, 0, 0), 0);
  EXPECT_EQ(PhysXSetAngularVelocity(box, 0, 0.002f, 0), 0);
  EXPECT_EQ(PhysXSetPose(box, 1, 20, 3, 0, 0.5f, 0), 0);
  EXPECT_EQ(PhysXSetNonCollideGroup(box, 7), 0);
  EXPECT_EQ(v->physGroup, 7);
  float x;
  // Without an actor the setters for velocity, pose and group succeed on the Vel, but the getters,
  // the damping and the magnitude need an actor and refuse.
  EXPECT_EQ(PhysXGetVelocity(box, &x, &x, &x), -1);
  EXPECT_EQ(PhysXGetAngularVelocity(box, &x, &x, &x), -1);
  EXPECT_EQ(PhysXSetDamping(box, 1), -1);
  EXPECT_EQ(PhysXSetVelocityMagnitude(box, 1), -1);
  // The speed is the return value itself, so a missing actor or object is reported by a special
  // value instead of -1.
  EXPECT_EQ(PhysXGetSpeed(box), PHYSX_NO_VALUE);
  EXPECT_EQ(PhysXGetSpeed(nullptr), PHYSX_NO_VALUE);
  // This only queues the build. The actor exists after the next frame and takes the values the Vel
  // holds.
  EXPECT_EQ(PhysXAddDynamic(box, 100), 0);
  EXPECT_FLOAT_EQ(v->acceleration[1], -24.5f / 1000000);
  Frame(0);
  SdkActor* a = Actor(box);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(SdkActorGlobalPosition(a).y, 20);
  EXPECT_NEAR(SdkActorLinearVelocity(a).x, 1, 1e-4f);
  EXPECT_NEAR(SdkActorAngularVelocity(a).y, 2, 1e-4f);
  EXPECT_EQ(SdkShapeGroup(SdkActorShape(a)), 7);
  // Members of a non-colliding group ignore one another, so the group's flag against itself is
  // off.
  EXPECT_FALSE(SdkSceneGetGroupCollisionFlag(PhysXGetScene(), 7, 7));
  float vx = 0, vy = 0, vz = 0;
  ASSERT_EQ(PhysXGetVelocity(box, &vx, &vy, &vz), 0);
  EXPECT_NEAR(vx, 0.001f, 1e-7f);
}

TEST_F(PhysXActorTest, VelocityMagnitudeScalesAMovingActorAndLeavesARestingOne) {
  Obj* box = Box(0, 5, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  ASSERT_EQ(PhysXSetVelocityMagnitude(box, 0.005f), 0);
  // A resting actor has no direction to scale, so the call succeeds and the speed stays 0.
  EXPECT_EQ(PhysXGetSpeed(box), 0.0f);
  PhysXSetVelocity(box, 0.003f, 0.004f, 0);
  ASSERT_EQ(PhysXSetVelocityMagnitude(box, 0.01f), 0);
  EXPECT_NEAR(PhysXGetSpeed(box), 0.01f, 1e-6f);
  SdkVec3 lv = SdkActorLinearVelocity(Actor(box));
  // The speed was 0.005 (a 3-4-5 triangle), so 0.01 doubles each component: x goes from 0.003 to
  // 0.006 per millisecond, 6 per second on the actor.
  EXPECT_NEAR(lv.x, 6, 1e-3f);
  // The clamp takes its limit per second, unlike the object calls: 5 here is 0.005 in
  // PhysXGetSpeed.
  PhysXClampSpeed(Actor(box), 5);
  EXPECT_NEAR(PhysXGetSpeed(box), 0.005f, 1e-6f);
  PhysXForEachActor(PhysXClampSpeedWord, PhysXSpeedWord(1));
  EXPECT_NEAR(PhysXGetSpeed(box), 0.001f, 1e-6f);
}

TEST_F(PhysXActorTest, MaterialsOfIdZeroReuseAndQueuedObjects) {
  SdkScene* s = PhysXGetScene();
  Obj* box = Box(0, 5, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  SdkShape* shape = SdkActorShape(Actor(box));
  Obj zero{};  // the object of id 0 stands for the default material
  ASSERT_EQ(PhysXSetMaterial(&zero, 0.9f, 0.8f, 0.7f), 0);
  EXPECT_EQ(SdkShapeMaterial(shape), 0);
  // The shape keeps index 0 and the material behind it changes, so this reaches shapes that were
  // built earlier with the default.
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(SdkSceneMaterial(s, 0)), 0.9f);
  // The search stops short of the highest index: the second call makes another material, the
  // third finds the first.
  const uint16_t kExpected[] = {1, 2, 1};
  // The first call makes 1. The second stops before 1 and makes 2. The third can reach 1 and
  // reuses it.
  for (uint16_t want : kExpected) {
    EXPECT_EQ(PhysXSetMaterial(box, 0, 1, 1), 0);
    EXPECT_EQ(SdkShapeMaterial(shape), want);
  }
  EXPECT_EQ(SdkSceneHighestMaterialIndex(s), 2);
  // Without an actor: a new material each call, taken by the queued command.
  Obj* later = Box(0, 9, 0);
  // The -1 does not mean that nothing happened: the material is made before the queue is found
  // empty, as the highest index shows.
  EXPECT_EQ(PhysXSetMaterial(later, 0.2f, 1, 1), -1);  // nothing queued for it
  EXPECT_EQ(SdkSceneHighestMaterialIndex(s), 3);
  PhysXAddDynamic(later, 100);
  EXPECT_EQ(PhysXSetMaterial(later, 0.2f, 1, 1), 0);
  Frame(0);
  SdkMaterial* m = SdkSceneMaterial(s, SdkShapeMaterial(SdkActorShape(Actor(later))));
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(m), 0.2f);
  EXPECT_EQ(PhysXSetMaterial(nullptr, 0, 0, 0), -1);
}

TEST_F(PhysXActorTest, RemoveLeavesTheObjectWhereTheSimulationPutIt) {
  ObjVel* v = nullptr;
  Obj* box = Box(0, 5, 0, &v);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  Frames(10);
  SdkVec3 p = SdkActorGlobalPosition(Actor(box));
  float vy = SdkActorLinearVelocity(Actor(box)).y;
  ASSERT_EQ(PhysXRemove(box), 0);
  EXPECT_EQ(Actor(box), nullptr);
  EXPECT_FLOAT_EQ(v->translation[1], p.y);
  // The actor's speed per second goes back into the Vel per millisecond.
  EXPECT_FLOAT_EQ(v->velocity[1], vy / 1000);
  EXPECT_EQ(v->velFlags & VELF_FROZEN, 0u);
  EXPECT_TRUE(v->velFlags & VELF_PIVOT);
  EXPECT_FLOAT_EQ(v->acceleration[1], -24.5f / 1000000);
  // The Vel is stamped with the time of removal, which matches the position and velocity just
  // handed over.
  EXPECT_EQ(v->updateMs, clock_);
  EXPECT_EQ(PhysXRemove(box), -1);
  // Removal takes away the actor only; the object lives on.
  EXPECT_FALSE(ObjFindById(box->oid)->lnk.flags & OBJF_KILLED);
}

TEST_F(PhysXActorTest, StepReleasesActorsOfModeZeroAndOfObjectsGone) {
  Obj* a = Box(0, 5, 0);
  Obj* b = Box(3, 5, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  ASSERT_EQ(PhysXBuildDynamicActor(b, 100, 5, 0), 0);
  // One box stays alive with its mode cleared, the other is killed and swept. The step must
  // release both actors, and since b can no longer be looked up, the scene's count checks it.
  reinterpret_cast<ObjDisp*>(a)->physMode = DISP_PHYS_NONE;
  ObjKill(b);
  ObjSweep();
  Frame();
  EXPECT_EQ(Actor(a), nullptr);
  EXPECT_EQ(SdkSceneActorCount(PhysXGetScene()), 1u);
}

TEST_F(PhysXActorTest, AKinematicHullFollowsItsVel) {
  ObjVel* v = nullptr;
  Obj* box = Box(0, 5, 0, &v);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 1), 0);
  EXPECT_TRUE(SdkActorReadBodyFlag(Actor(box), SDK_BF_KINEMATIC));
  // For a kinematic actor the direction is reversed: the Vel is the source and the actor follows
  // it.
  v->translation[0] = 2;
  Frames(2);
  EXPECT_NEAR(SdkActorGlobalPosition(Actor(box)).x, 2, 1e-4f);
  EXPECT_NEAR(SdkActorGlobalPosition(Actor(box)).y, 5, 1e-4f);  // no fall
  EXPECT_EQ(PhysXSetKinematic(box, 0), 0);
  Frames(10);
  EXPECT_LT(v->translation[1], 5);
  // Before the actor exists the flag goes into the queued command.
  ObjVel* w = nullptr;
  Obj* later = Box(0, 9, 0, &w);
  EXPECT_EQ(PhysXSetKinematic(later, 1), -1);  // nothing queued
  PhysXAddDynamic(later, 100);
  // Gives the Vel a motion to lose. Turning kinematic must clear both this velocity and the
  // gravity that PhysXAddDynamic stored.
  w->velocity[1] = 1;
  EXPECT_EQ(PhysXSetKinematic(later, 1), 0);
  EXPECT_EQ(w->velocity[1], 0);
  EXPECT_EQ(w->acceleration[1], 0);
  Frame();
  EXPECT_TRUE(SdkActorReadBodyFlag(Actor(later), SDK_BF_KINEMATIC));
}

TEST_F(PhysXActorTest, AVellessHullWritesItsPoseIntoItsGeometry) {
  const float at[3] = {0, 4, 0};
  ObjDisp* d = Disp(Geometry(BoxTriangles(0.5f, 0.5f, 0.5f), 0, at));
  ASSERT_EQ(PhysXBuildDynamicActor(&d->h.o, 100, 5, 0), 0);
  // Without a Vel the start position comes from the geometry's placement, and the simulated pose
  // is written back there.
  EXPECT_FLOAT_EQ(SdkActorGlobalPosition(Actor(&d->h.o)).y, 4);
  Frames(10);
  EXPECT_LT(d3_.back().place.translation[1], 4);
  EXPECT_FLOAT_EQ(d3_.back().place.translation[1], SdkActorGlobalPosition(Actor(&d->h.o)).y);
}

TEST_F(PhysXActorTest, ASphereTakesTheMeanCornerDistance) {
  PhysXSetGroundLevel(0);
  Obj* box = Box(0, 3, 0);
  ASSERT_EQ(PhysXBuildSimpleActor(box, 100, 5, 0), 0);
  EXPECT_EQ(SdkShapeGetType(SdkActorShape(Actor(box))), SDK_SHAPE_SPHERE);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(PhysXGetExtents(box, &x, &y, &z), 0);
  // Each corner lies sqrt(3 * 0.25), about 0.866, from the centre. That is the radius, so the
  // extent is about 1.732.
  EXPECT_NEAR(x, 2 * std::sqrt(0.75f), 1e-3f);
  Frames(120);
  // At rest on the ground at 0, the centre stands one radius high.
  EXPECT_NEAR(VelOf(box)->translation[1], std::sqrt(0.75f), 0.03f);
}

TEST_F(PhysXActorTest, StaticPartsGiveEveryMemberOfTheGroupAnActor) {
  ObjDisp* owner = Disp(Geometry(BoxTriangles(0.5f, 0.5f, 0.5f)));
  Obj* group = nullptr;
  ASSERT_EQ(ObjAlloc(&group, OBJ_GRP, sizeof(ObjGrp), OBJA_UNLINKED | OBJA_KIDS), 0);
  // The tree is owner, then group, then two parts; the parts hang below the group, not directly
  // below the owner.
  NodeListAppend(ObjKids(&owner->h.o), &group->lnk);
  std::vector<Obj*> parts;
  for (int i = 0; i < 2; i++) {
    Obj* p = nullptr;
    ASSERT_EQ(ObjAlloc(&p, OBJ_DISP, sizeof(ObjDisp), OBJA_UNLINKED | OBJA_KIDS), 0);
    reinterpret_cast<ObjDisp*>(p)->h.res = Geometry(BoxTriangles(0.5f, 0.5f, 0.5f));
    NodeListAppend(ObjKids(group), &p->lnk);
    parts.push_back(p);
  }
  ASSERT_EQ(PhysXAddStaticParts(&owner->h.o, 3, 50), 0);
  for (Obj* p : parts) {
    SdkActor* a = Actor(p);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(SdkActorReadBodyFlag(a, SDK_BF_KINEMATIC));
    EXPECT_TRUE(SdkActorReadActorFlag(a, SDK_AF_DISABLE_COLLISION));
    EXPECT_EQ(reinterpret_cast<ObjDisp*>(p)->physMode, DISP_PHYS_SKELETON);
  }
  // The owner has geometry of its own, yet only the members of its group get actors.
  EXPECT_EQ(Actor(&owner->h.o), nullptr);
  Frame();  // collisions come back on at the first step
  EXPECT_FALSE(SdkActorReadActorFlag(Actor(parts[0]), SDK_AF_DISABLE_COLLISION));
  EXPECT_EQ(PhysXAddStaticParts(group, 3, 50), -1);  // not a display object
  EXPECT_EQ(PhysXAddStaticMesh(&owner->h.o, 0, 50), 0);  // type 0 does nothing
  EXPECT_EQ(Actor(&owner->h.o), nullptr);
}

}  // namespace
}  // namespace physxtest
